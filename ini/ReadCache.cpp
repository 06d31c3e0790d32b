#include "ini/ReadCache.h"

#include "ini/HugePages.h"
#include "ini/NameIndex.h"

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
constexpr size_t MaxKey = 255;                  // fits TagKey

// Hash of section and key in the upper 24 bits (never 0), Key's length in the
// lower 8: one comparison tells a slot of another key from a candidate.
uint32_t TagKey(uint32_t SectionHash, uint32_t KeyHash, size_t KeyLen) noexcept
{
    uint64_t x = (static_cast<uint64_t>(SectionHash) << 32 | KeyHash) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    uint32_t t = static_cast<uint32_t>(x >> 40);
    t = t ? t : 1;
    return t << 8 | static_cast<uint32_t>(KeyLen);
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
    if (!FWatch)
        FWatch = std::make_shared<uint64_t>(0);
    Sections.Watch(FWatch); // its objects: which lines each section has
    FSections.resize(n);
    FNameStart.reserve(n + 1);
    size_t total = 0;
    for (size_t sec = 0; sec < n; ++sec) {
        FNameStart.push_back(static_cast<uint32_t>(FNames.size()));
        FNames += Sections.StringView(static_cast<int>(sec));
        if (FNames.size() > UINT32_MAX)
            throw std::bad_alloc(); // no table for names this long
        TStringList* lines = Sections.GetSectionItems(static_cast<int>(sec));
        FSections[sec] = {lines, lines ? lines->Stamp() : 0};
        if (lines)
            lines->Watch(FWatch);
        total += lines ? static_cast<size_t>(lines->Count()) : 0;
    }
    FNameStart.push_back(static_cast<uint32_t>(FNames.size()));
    size_t cap = 16;
    while (cap < total * 2 + 2)
        cap <<= 1;

    // Fresh anonymous memory reads as zeros: every slot empty.
    const size_t bytes = IniMemory::RoundToHugePages(cap * sizeof(TSlot));
    void* block = IniMemory::MapHugeAligned(bytes);
    if (!block)
        throw std::bad_alloc();
    FSlots = std::unique_ptr<TSlot[], TUnmap>(static_cast<TSlot*>(block), TUnmap{bytes});
    FMask = static_cast<uint32_t>(cap - 1);

    // Every line with a key goes in, in list order, so that the first line
    // of each key (ignoring case) is the one kept. Each waits in a short
    // queue while its slot is fetched; a list of every line's entry would be
    // as many fresh pages more to fault in and zero as the lines need.
    struct TItem {
        const char* Line;
        uint32_t TagKey;
        uint32_t SecLen;
    };
    auto insert = [this](const TItem& item) {
        for (size_t i = (item.TagKey >> 8) & FMask;; i = (i + 1) & FMask) {
            TSlot& s = FSlots[i];
            if (s.TagKey == 0) {
                s = {item.Line, item.TagKey, item.SecLen};
                return;
            }
            if (s.TagKey != item.TagKey || (s.SecLen >> 8) != (item.SecLen >> 8))
                continue;
            // The same tag in the same section: the same key, unless a line
            // not kept hides which (then the key keeps the slot it has, and
            // the later one is left to the ordinary search).
            if (!s.Line || !item.Line)
                return;
            std::string_view held;
            KeyOf(std::string_view(s.Line, s.SecLen & 0xFF), held);
            if (SameText(held, std::string_view(item.Line, item.TagKey & 0xFF)))
                return; // a later line of a key held already
        }
    };
    constexpr size_t Ahead = 8;
    TItem queue[Ahead];
    size_t queued = 0; // items made so far; the last min(queued, Ahead) wait
    for (size_t sec = 0; sec < n; ++sec) {
        const TStringList* lines = FSections[sec].Lines;
        if (!lines)
            continue;
        const uint32_t sectionHash = TSectionList::NameHash(Sections.StringView(static_cast<int>(sec)));
        for (int i = 0, m = lines->Count(); i < m; ++i) {
            const std::string_view line = lines->StringView(i);
            std::string_view key;
            // A key too long for the table is never looked up in it, nor
            // any other line of that key (the same length).
            if (!KeyOf(line, key) || key.size() > MaxKey)
                continue;
            const bool kept = line.size() <= MaxKeptLine;
            const TItem item{kept ? line.data() : nullptr, TagKey(sectionHash, FoldHash(key), key.size()),
                             static_cast<uint32_t>(sec << 8 | (kept ? line.size() : 0))};
            __builtin_prefetch(&FSlots[(item.TagKey >> 8) & FMask], 1);
            TItem& place = queue[queued % Ahead];
            if (queued >= Ahead)
                insert(place);
            place = item;
            ++queued;
        }
    }
    for (size_t j = queued > Ahead ? queued - Ahead : 0; j < queued; ++j)
        insert(queue[j % Ahead]);
    FSectionsStamp = Sections.Stamp();
    FWatchedAtBuild = *FWatch;
    FBuilt = true;
}

TReadCache::TAnswer TReadCache::FindUnbuilt(TSectionList& Sections, int Start, std::string_view Section,
                                            std::string_view Key, int& SectionIndex, std::string_view& Line) noexcept
{
    if (SameText(Sections.StringView(Start), Section))
        return TAnswer::InRun;
    if (!Usable(Sections))
        return TAnswer::Ask;
    return Probe(Sections, Section, Key, SectionIndex, Line);
}

TReadCache::TAnswer TReadCache::Probe(TSectionList& Sections, std::string_view Section, std::string_view Key,
                                      int& SectionIndex, std::string_view& Line) noexcept
{
    const bool checked = *FWatch != FWatchedAtBuild;
    const size_t k = Key.size();
    if (k > MaxKey)
        return TAnswer::Ask;
    const uint32_t want = TagKey(TSectionList::NameHash(Section), FoldHash(Key), k);
    for (size_t i = (want >> 8) & FMask;; i = (i + 1) & FMask) {
        const TSlot& s = FSlots[i];
        if (s.TagKey == 0)
            return TAnswer::Ask; // not known here: the ordinary search decides
        if (s.TagKey != want)
            continue;
        // The line's first and last bytes are fetched at once (a line often
        // spans two cache lines), while the section's name is compared.
        const size_t len = s.SecLen & 0xFF;
        if (s.Line) {
            __builtin_prefetch(s.Line);
            __builtin_prefetch(s.Line + len - 1);
        }
        const size_t sec = s.SecLen >> 8;
        if (checked) {
            // A list changed since the build: this section's lines must be
            // the ones the slot was taken from.
            const TSection& known = FSections[sec];
            if (Sections.Objects(static_cast<int>(sec)) != known.Lines || known.Lines->Stamp() != known.Stamp) {
                if (++FMisses >= Threshold(Sections))
                    FBuilt = false; // built again at the next read that misses
                return TAnswer::Ask;
            }
        }
        if (!NameIs(sec, Section))
            continue;
        if (!s.Line)
            return TAnswer::Ask;
        // The slot's key is as long as Key and holds no "=": the line
        // begins with Key + "=" when the texts are equal.
        const std::string_view line(s.Line, len);
        if (!SameText(line.substr(0, k), Key))
            continue;
        if (!SameBytes(line.data(), Key.data(), k))
            return TAnswer::Ask; // the key's first line holds it in another letter case
        SectionIndex = static_cast<int>(sec);
        Line = line;
        return TAnswer::Line;
    }
}
