#include "ReadCache.h"

#include "HugePages.h"
#include "NameIndex.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

// Reads left to the ordinary search (outside a run in one section) before
// the table is built, or built again when sections it knew have changed: at
// least this many, and at least so many for each section. The fuzzing build
// lowers both so that its short inputs reach the table.
#ifndef TOVRA_INI_READ_CACHE_MISSES
#define TOVRA_INI_READ_CACHE_MISSES 64
#endif
#ifndef TOVRA_INI_READ_CACHE_MISSES_PER_SECTION
#define TOVRA_INI_READ_CACHE_MISSES_PER_SECTION 2
#endif

namespace {

constexpr size_t MaxSections = size_t{1} << 24; // fits SecLen
constexpr size_t MaxKeptLine = 255;             // fits SecLen

uint32_t Tag(uint32_t SectionHash, uint32_t KeyHash) noexcept
{
    uint64_t x = (static_cast<uint64_t>(SectionHash) << 32 | KeyHash) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    const uint32_t t = static_cast<uint32_t>(x >> 32);
    return t ? t : 1;
}

size_t Threshold(const TSectionList& Sections) noexcept
{
    return std::max<size_t>(TOVRA_INI_READ_CACHE_MISSES,
                            TOVRA_INI_READ_CACHE_MISSES_PER_SECTION * static_cast<size_t>(Sections.Count()));
}

// The line's key: the text before its first "=", or false.
bool KeyOf(std::string_view Line, std::string_view& Key) noexcept
{
    const void* eq = Line.empty() ? nullptr : std::memchr(Line.data(), '=', Line.size());
    if (!eq)
        return false;
    Key = Line.substr(0, static_cast<size_t>(static_cast<const char*>(eq) - Line.data()));
    return true;
}

} // namespace

// The table is read at random: on huge pages, a probe costs the slot's fetch
// but no walk of the page tables on top of it.
void TReadCache::TUnmap::operator()(TSlot* Slots) const noexcept
{
    if (Slots)
        ::munmap(Slots, Bytes);
}

void TReadCache::Clear() noexcept
{
    FSlots.reset();
    FMask = 0;
    FSections.clear();
    FSections.shrink_to_fit();
    FNames.clear();
    FNames.shrink_to_fit();
    FNameStart.clear();
    FNameStart.shrink_to_fit();
    FBuilt = false;
}

bool TReadCache::Usable(TSectionList& Sections) noexcept
{
    if (FBuilt && Sections.Stamp() == FSectionsStamp)
        return true;
    if (FBuilt) {
        Clear();
        FMisses = 0;
    }
    if (++FMisses < Threshold(Sections))
        return false;
    FMisses = 0;
    try {
        Build(Sections);
    } catch (...) {
        Clear(); // no memory for it: the ordinary search serves
    }
    return FBuilt;
}

void TReadCache::Build(TSectionList& Sections)
{
    Clear();
    const size_t n = static_cast<size_t>(Sections.Count());
    // Only where every name is held once is the section a name finds the
    // same whichever section the search starts from.
    if (n == 0 || n >= MaxSections || !Sections.NamesUnique())
        return;
    FSections.resize(n);
    FNameStart.reserve(n + 1);
    size_t total = 0;
    for (size_t sec = 0; sec < n; ++sec) {
        FNameStart.push_back(static_cast<uint32_t>(FNames.size()));
        FNames += Sections.StringView(static_cast<int>(sec));
        if (FNames.size() > UINT32_MAX)
            throw std::bad_alloc(); // no table for names this long
        const TStringList* lines = Sections.GetSectionItems(static_cast<int>(sec));
        FSections[sec] = {lines, lines ? lines->Stamp() : 0};
        total += lines ? static_cast<size_t>(lines->Count()) : 0;
    }
    FNameStart.push_back(static_cast<uint32_t>(FNames.size()));
    size_t cap = 16;
    while (cap < total * 2 + 2)
        cap <<= 1;

    // Every line with a key, in list order, so that the first line of each
    // key (ignoring case) is the one kept; the slots are then filled with
    // the next ones' fetched ahead.
    struct TItem {
        const char* Line;
        uint32_t Tag;
        uint32_t SecLen;
        uint32_t KeyLen;
    };
    std::vector<TItem> items;
    items.reserve(total);
    for (size_t sec = 0; sec < n; ++sec) {
        const TStringList* lines = FSections[sec].Lines;
        if (!lines)
            continue;
        const uint32_t sectionHash = TSectionList::NameHash(Sections.StringView(static_cast<int>(sec)));
        for (int i = 0, m = lines->Count(); i < m; ++i) {
            const std::string_view line = lines->StringView(i);
            std::string_view key;
            if (!KeyOf(line, key))
                continue;
            const bool kept = line.size() <= MaxKeptLine;
            items.push_back({kept ? line.data() : nullptr, Tag(sectionHash, FoldHash(key)),
                             static_cast<uint32_t>(sec << 8 | (kept ? line.size() : 0)),
                             static_cast<uint32_t>(key.size())});
        }
    }

    // Fresh anonymous memory reads as zeros: every slot empty.
    const size_t bytes = IniMemory::RoundToHugePages(cap * sizeof(TSlot));
    void* block = IniMemory::MapHugeAligned(bytes);
    if (!block)
        throw std::bad_alloc();
    FSlots = std::unique_ptr<TSlot[], TUnmap>(static_cast<TSlot*>(block), TUnmap{bytes});
    FMask = static_cast<uint32_t>(cap - 1);
    constexpr size_t Ahead = 8;
    for (size_t j = 0; j < items.size(); ++j) {
        if (j + Ahead < items.size())
            __builtin_prefetch(&FSlots[items[j + Ahead].Tag & FMask], 1);
        const TItem& item = items[j];
        for (size_t i = item.Tag & FMask;; i = (i + 1) & FMask) {
            TSlot& s = FSlots[i];
            if (s.Tag == 0) {
                s = {item.Line, item.Tag, item.SecLen};
                break;
            }
            if (s.Tag != item.Tag || (s.SecLen >> 8) != (item.SecLen >> 8))
                continue;
            // The same tag in the same section: the same key, unless a line
            // not kept hides which (then the key keeps the slot it has, and
            // the later one is left to the ordinary search).
            if (!s.Line || !item.Line)
                break;
            std::string_view held;
            KeyOf(std::string_view(s.Line, s.SecLen & 0xFF), held);
            if (SameText(held, std::string_view(item.Line, item.KeyLen)))
                break; // a later line of a key held already
        }
    }
    FSectionsStamp = Sections.Stamp();
    FBuilt = true;
}

bool TReadCache::NameIs(const TSectionList& Sections, int Index, std::string_view Section) const noexcept
{
    if (FBuilt && Sections.Stamp() == FSectionsStamp) {
        const size_t i = static_cast<size_t>(Index);
        return SameText(std::string_view(FNames.data() + FNameStart[i], FNameStart[i + 1] - FNameStart[i]), Section);
    }
    return SameText(Sections.StringView(Index), Section);
}

bool TReadCache::Find(TSectionList& Sections, std::string_view Section, uint32_t SectionHash, std::string_view Key,
                      int& SectionIndex, std::string_view& Line) noexcept
{
    if (!Usable(Sections))
        return false;
    const uint32_t tag = Tag(SectionHash, FoldHash(Key));
    for (size_t i = tag & FMask;; i = (i + 1) & FMask) {
        const TSlot& s = FSlots[i];
        if (s.Tag == 0)
            return false; // not known here: the ordinary search decides
        if (s.Tag != tag)
            continue;
        // The line and the section's list are fetched side by side; the
        // line is read only once its list is known unchanged.
        if (s.Line)
            __builtin_prefetch(s.Line);
        const size_t sec = s.SecLen >> 8;
        const TSection& known = FSections[sec];
        __builtin_prefetch(known.Lines);
        const std::string_view name(FNames.data() + FNameStart[sec], FNameStart[sec + 1] - FNameStart[sec]);
        if (Sections.Objects(static_cast<int>(sec)) != known.Lines || known.Lines->Stamp() != known.Stamp) {
            if (++FMisses >= Threshold(Sections))
                FBuilt = false; // built again at the next read that misses
            return false;
        }
        if (!SameText(name, Section))
            continue;
        if (!s.Line)
            return false;
        const std::string_view line(s.Line, s.SecLen & 0xFF);
        const size_t k = Key.size();
        if (line.size() <= k || line[k] != '=' || !SameText(line.substr(0, k), Key))
            continue;
        if (!SameBytes(line.data(), Key.data(), k))
            return false; // the key's first line holds it in another letter case
        SectionIndex = static_cast<int>(sec);
        Line = line;
        return true;
    }
}
