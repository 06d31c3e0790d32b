#include "BigIni.h"

#include "LeasedMap.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <random>
#include <system_error>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Lists shorter than this are searched in order, longer ones through an index.
// The fuzzing build lowers both so that its short inputs reach the indexes.
#ifndef TOVRA_INI_INDEX_MIN_LINES
#define TOVRA_INI_INDEX_MIN_LINES 16
#endif
#ifndef TOVRA_INI_INDEX_MIN_SECTIONS
#define TOVRA_INI_INDEX_MIN_SECTIONS 8
#endif

namespace {

constexpr size_t MaxLine = 255;        // bytes kept of a line, key and "=" included
constexpr size_t MaxSectionName = 253; // "[" name "]" fits in one line
constexpr size_t WriteBufferSize = 1 << 20;

std::string Cut255(std::string_view S)
{
    return std::string(S.substr(0, MaxLine));
}

// Section names the callers pass are cut so that every section held can be
// written as a header line and read back under the same name.
std::string_view SectionArg(const std::string& aSection)
{
    return std::string_view(aSection).substr(0, MaxSectionName);
}

// Text before the first "=", or npos-sized marker when there is none.
inline bool SplitName(std::string_view Line, std::string_view& Name) noexcept
{
    const void* eq = Line.empty() ? nullptr : std::memchr(Line.data(), '=', Line.size());
    if (!eq)
        return false;
    Name = Line.substr(0, static_cast<size_t>(static_cast<const char*>(eq) - Line.data()));
    return true;
}

// Hash of a name folded as CompareText folds it (A-Z as a-z), 8 bytes at a time.
uint32_t FoldHash(std::string_view S) noexcept
{
    auto load64 = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load32 = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    constexpr uint64_t mul = 0xFF51AFD7ED558CCDull;
    const char* p = S.data();
    const size_t n = S.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * mul);
    if (n >= 8) {
        // Whole words, the last one overlapping the one before when needed.
        size_t i = 0;
        for (; i + 8 < n; i += 8) {
            h = (h ^ FoldWord(load64(p + i))) * mul;
            h ^= h >> 32;
        }
        h = (h ^ FoldWord(load64(p + n - 8))) * mul;
    } else if (n >= 4) {
        h = (h ^ FoldWord(load32(p) | static_cast<uint64_t>(load32(p + n - 4)) << 32)) * mul;
    } else if (n > 0) {
        const uint64_t w = static_cast<unsigned char>(p[0]) | static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8
            | static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
        h = (h ^ FoldWord(w)) * mul;
    }
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

// Line ends of the 64 bytes at p: bit i set when byte i is CR or LF; Eof gets
// the bits of the bytes 26 (Ctrl-Z).
inline uint64_t LineEnds64(const char* p, uint64_t& Eof) noexcept
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i sub = _mm_set1_epi8(26);
    uint64_t ends = 0;
    __m128i anyEof = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i e = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
        ends |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(e))) << (16 * k);
        anyEof = _mm_or_si128(anyEof, _mm_cmpeq_epi8(v, sub));
    }
    Eof = 0;
    if (_mm_movemask_epi8(anyEof)) {
        for (int i = 0; i < 64; ++i)
            if (p[i] == 26)
                Eof |= uint64_t{1} << i;
    }
    return ends;
#else
    uint64_t ends = 0;
    Eof = 0;
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '\r' || p[i] == '\n')
            ends |= uint64_t{1} << i;
        else if (p[i] == 26)
            Eof |= uint64_t{1} << i;
    }
    return ends;
#endif
}

inline bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

} // namespace

void TNameIndex::Reset(size_t Expected)
{
    size_t cap = 16;
    while (cap < Expected * 2 + 2)
        cap <<= 1;
    FSlots.reset(new TSlot[cap]);
    for (size_t i = 0; i < cap; ++i)
        FSlots[i] = TSlot{{nullptr, 0, -1}, 0, -1, nullptr};
    FMore.reset();
    FMask = static_cast<uint32_t>(cap - 1);
    FSize = 0;
}

void TNameIndex::Clear() noexcept
{
    FSlots.reset();
    FMore.reset();
    FMask = 0;
    FSize = 0;
}

std::vector<std::vector<TNameIndex::TEntry>>& TNameIndex::More()
{
    if (!FMore)
        FMore = std::make_unique<std::vector<std::vector<TEntry>>>();
    return *FMore;
}

TNameIndex::TSlot* TNameIndex::FindSlot(uint32_t Hash, std::string_view Name) noexcept
{
    if (!FSlots)
        return nullptr;
    for (size_t i = Hash & FMask;; i = (i + 1) & FMask) {
        TSlot& s = FSlots[i];
        if (s.First.Pos < 0)
            return nullptr;
        if (s.Hash == Hash && s.First.Len == Name.size()
            && SameText(std::string_view(s.First.Text, s.First.Len), Name))
            return &s;
    }
}

const TNameIndex::TSlot* TNameIndex::Find(uint32_t Hash, std::string_view Name) const noexcept
{
    return const_cast<TNameIndex*>(this)->FindSlot(Hash, Name);
}

std::pair<const TNameIndex::TEntry*, const TNameIndex::TEntry*>
TNameIndex::Rest(const TSlot& Slot) const noexcept
{
    if (Slot.More < 0)
        return {nullptr, nullptr};
    const std::vector<TEntry>& more = (*FMore)[static_cast<size_t>(Slot.More)];
    return {more.data(), more.data() + more.size()};
}

int TNameIndex::Insert(uint32_t Hash, std::string_view Name, int Pos, const void* Hint)
{
    const TEntry entry{Name.data(), static_cast<uint32_t>(Name.size()), Pos};
    if (TSlot* s = FindSlot(Hash, Name)) {
        const int first = s->First.Pos;
        std::vector<std::vector<TEntry>>& groups = More();
        if (s->More < 0) {
            groups.emplace_back();
            s->More = static_cast<int32_t>(groups.size() - 1);
        }
        std::vector<TEntry>& more = groups[static_cast<size_t>(s->More)];
        TEntry e = entry;
        if (e.Pos < s->First.Pos) {
            std::swap(e, s->First);
            s->Hint = Hint;
        }
        // Entries come in position order as the list grows; keep it anyway.
        auto at = std::upper_bound(more.begin(), more.end(), e.Pos,
                                   [](int pos, const TEntry& x) { return pos < x.Pos; });
        more.insert(at, e);
        return first;
    }
    if ((size_t{FSize} + 1) * 2 > Capacity())
        Grow();
    Place(TSlot{entry, Hash, -1, Hint});
    ++FSize;
    return -1;
}

TNameIndex::TEntry* TNameIndex::EntryOf(uint32_t Hash, std::string_view Name, int Pos) noexcept
{
    TSlot* s = FindSlot(Hash, Name);
    if (!s)
        return nullptr;
    if (s->First.Pos == Pos)
        return &s->First;
    if (s->More < 0)
        return nullptr;
    std::vector<TEntry>& more = (*FMore)[static_cast<size_t>(s->More)];
    auto at = std::lower_bound(more.begin(), more.end(), Pos,
                               [](const TEntry& x, int pos) { return x.Pos < pos; });
    return at != more.end() && at->Pos == Pos ? &*at : nullptr;
}

void TNameIndex::ErasePos(uint32_t Hash, std::string_view Name, int Pos, bool Stored)
{
    if (Stored) {
        if (TSlot* found = FindSlot(Hash, Name)) {
            std::vector<TEntry>* more = found->More >= 0 ? &(*FMore)[static_cast<size_t>(found->More)] : nullptr;
            if (found->First.Pos != Pos) {
                if (more) {
                    auto at = std::lower_bound(more->begin(), more->end(), Pos,
                                               [](const TEntry& x, int pos) { return x.Pos < pos; });
                    if (at != more->end() && at->Pos == Pos)
                        more->erase(at);
                }
            } else if (more && !more->empty()) {
                found->First = more->front();
                found->Hint = nullptr;
                more->erase(more->begin());
            } else {
                // The name's last entry: backward-shift deletion keeps every
                // probe sequence unbroken.
                size_t i = static_cast<size_t>(found - FSlots.get());
                size_t j = i;
                for (;;) {
                    j = (j + 1) & FMask;
                    if (FSlots[j].First.Pos < 0)
                        break;
                    const size_t k = FSlots[j].Hash & FMask;
                    const bool movable = (i <= j) ? (k <= i || k > j) : (k <= i && k > j);
                    if (movable) {
                        FSlots[i] = FSlots[j];
                        i = j;
                    }
                }
                FSlots[i].First.Pos = -1;
                FSlots[i].More = -1;
                FSlots[i].Hint = nullptr;
                --FSize;
            }
        }
    }
    for (size_t i = 0, n = Capacity(); i < n; ++i)
        if (FSlots[i].First.Pos > Pos)
            --FSlots[i].First.Pos;
    if (FMore)
        for (std::vector<TEntry>& more : *FMore)
            for (TEntry& e : more)
                if (e.Pos > Pos)
                    --e.Pos;
}

void TNameIndex::Place(const TSlot& Slot)
{
    size_t i = Slot.Hash & FMask;
    while (FSlots[i].First.Pos >= 0)
        i = (i + 1) & FMask;
    FSlots[i] = Slot;
}

void TNameIndex::Grow()
{
    const size_t oldCap = Capacity();
    std::unique_ptr<TSlot[]> old = std::move(FSlots);
    const size_t cap = oldCap ? oldCap * 2 : 16;
    FSlots.reset(new TSlot[cap]);
    for (size_t i = 0; i < cap; ++i)
        FSlots[i] = TSlot{{nullptr, 0, -1}, 0, -1, nullptr};
    FMask = static_cast<uint32_t>(cap - 1);
    for (size_t i = 0; i < oldCap; ++i)
        if (old[i].First.Pos >= 0)
            Place(old[i]);
}

int AnsiPos(std::string_view Substr, std::string_view S) noexcept
{
    if (Substr.empty())
        return 0;
    const size_t p = S.find(Substr);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// ---------------------------------------------------------------------------
// TStringList: a section's lines

TStringList::TStringList() = default;
TStringList::~TStringList() = default;

std::string TStringList::GetName(int Index) const
{
    std::string_view name;
    return SplitName(StringView(Index), name) ? std::string(name) : std::string();
}

// Key lookups in a section of many lines go through a hash index of the
// keys, built at the second lookup after a change that it cannot follow (a
// section searched once, as by a single write, is cheaper to scan).
bool TStringList::IndexReady()
{
    if (FKeyIndexStamp == ChangeCount() + 1)
        return true;
    constexpr int MinLines = TOVRA_INI_INDEX_MIN_LINES;
    if (FKeyIndexStamp) {
        FKeyIndex.Clear();
        FKeyIndexStamp = 0;
    }
    if (Count() < MinLines)
        return false;
    if (FScannedStamp != ChangeCount() + 1) {
        FScannedStamp = ChangeCount() + 1; // scanned once since the last change
        return false;
    }
    FKeyIndex.Reset(static_cast<size_t>(Count()));
    for (int i = 0, n = Count(); i < n; ++i) {
        std::string_view name;
        if (SplitName(StringView(i), name))
            FKeyIndex.Insert(FoldHash(name), name, i);
    }
    FKeyIndexStamp = ChangeCount() + 1;
    return true;
}

bool TStringList::KeyIndexValid() const noexcept
{
    return FKeyIndexStamp == ChangeCount() + 1;
}

void TStringList::FindKey(std::string_view Key, int& Exact, int& Folded)
{
    Exact = -1;
    Folded = -1;
    const bool keyHasEq = Key.find('=') != std::string_view::npos;
    if (!keyHasEq && IndexReady()) {
        // A name of the index holds no "=" and ends where the line's first
        // "=" stands, so equal text means the line begins with Key + "=".
        if (const TNameIndex::TSlot* slot = FKeyIndex.Find(FoldHash(Key), Key)) {
            Folded = slot->First.Pos;
            if (SameBytes(slot->First.Text, Key.data(), Key.size())) {
                Exact = Folded;
            } else {
                auto [it, end] = FKeyIndex.Rest(*slot);
                for (; it != end; ++it)
                    if (SameBytes(it->Text, Key.data(), Key.size())) {
                        Exact = it->Pos;
                        break;
                    }
            }
        }
        if (Key.empty())
            Exact = -1;
        return;
    }
    for (int i = 0, n = Count(); i < n && (Exact < 0 || Folded < 0); ++i) {
        const std::string_view s = StringView(i);
        if (Exact < 0 && !Key.empty() && s.size() > Key.size() && s[Key.size()] == '='
            && SameBytes(s.data(), Key.data(), Key.size()))
            Exact = i;
        std::string_view name;
        if (Folded < 0 && SplitName(s, name) && SameText(name, Key))
            Folded = i;
    }
}

int TStringList::IndexOfName(std::string_view Name)
{
    if (Name.empty())
        return -1;
    int exact, folded;
    FindKey(Name, exact, folded);
    return exact;
}

int TStringList::AddLine(std::string_view S)
{
    const bool keep = KeyIndexValid();
    const int pos = Add(S);
    if (keep) {
        // The line is in; an index that cannot follow (no memory) is dropped
        // and built again when needed.
        try {
            std::string_view name;
            if (SplitName(StringView(pos), name))
                FKeyIndex.Insert(FoldHash(name), name, pos);
            FKeyIndexStamp = ChangeCount() + 1;
        } catch (...) {
            FKeyIndex.Clear();
            FKeyIndexStamp = 0;
        }
    }
    return pos;
}

void TStringList::ReplaceLine(int Index, std::string_view S)
{
    const bool keep = KeyIndexValid();
    std::string_view oldName, newName;
    const bool oldHas = SplitName(StringView(Index), oldName);
    const bool newHas = SplitName(S, newName);
    const bool sameKey = oldHas == newHas && (!oldHas || oldName == newName);
    TNameIndex::TEntry* entry = keep && sameKey && oldHas ? FKeyIndex.EntryOf(FoldHash(oldName), oldName, Index) : nullptr;
    SetStrings(Index, S);
    if (keep && sameKey) {
        // The key stays; only the text moved.
        if (entry)
            entry->Text = StringView(Index).data();
        FKeyIndexStamp = ChangeCount() + 1;
    }
}

void TStringList::DeleteLine(int Index)
{
    const bool keep = KeyIndexValid();
    if (keep) {
        std::string_view name;
        const bool has = SplitName(StringView(Index), name);
        FKeyIndex.ErasePos(has ? FoldHash(name) : 0, name, Index, has);
    }
    Delete(Index);
    if (keep)
        FKeyIndexStamp = ChangeCount() + 1;
}

// ---------------------------------------------------------------------------
// TSectionList

TSectionList::TSectionList() = default;
TSectionList::~TSectionList() = default;

// Searches of few sections compare names in order; beyond that a hash index
// of the names, built on demand and kept in step by the store's own changes,
// finds the same section.
bool TSectionList::IndexReady()
{
    if (FNameIndexBuilt && FNameIndexStamp == ChangeCount())
        return true;
    if (FNameIndexBuilt) {
        FNameIndex.Clear();
        FNameIndexBuilt = false;
    }
    constexpr int MinSections = TOVRA_INI_INDEX_MIN_SECTIONS;
    if (Count() < MinSections)
        return false;
    BuildIndex(static_cast<size_t>(Count()));
    return true;
}

void TSectionList::BuildIndex(size_t Room)
{
    FNameIndex.Reset(Room);
    FRepeatedNames = false;
    for (int i = 0, n = Count(); i < n; ++i) {
        const std::string_view name = StringView(i);
        if (FNameIndex.Insert(FoldHash(name), name, i, Objects(i)) >= 0)
            FRepeatedNames = true;
    }
    FNameIndexBuilt = true;
    FNameIndexStamp = ChangeCount();
}

void TSectionList::KeepIndex(size_t Expected)
{
    const size_t room = static_cast<size_t>(Count()) + Expected;
    if (!NameIndexValid() || FNameIndex.Capacity() < room * 2 + 2)
        BuildIndex(room);
}

bool TSectionList::NameIndexValid() const noexcept
{
    return FNameIndexBuilt && FNameIndexStamp == ChangeCount();
}

int TSectionList::FindLinear(std::string_view S, int Start)
{
    const int n = Count();
    for (int i = Start; i < n; ++i)
        if (SameText(StringView(i), S))
            return i;
    for (int i = 0; i < Start; ++i)
        if (SameText(StringView(i), S))
            return i;
    return -1;
}

int TSectionList::FindFrom(std::string_view S, int Start)
{
    const int n = Count();
    if (n == 0)
        return -1;
    if (Start < 0 || Start >= n)
        Start = 0;
    if (SameText(StringView(Start), S))
        return Start; // a run of lookups in one section costs one comparison
    if (!IndexReady())
        return FindLinear(S, Start);
    // The first match in the order Start, ..., last, 0, ..., Start - 1: the
    // smallest match from Start on, else the smallest match overall.
    const uint32_t hash = FoldHash(S);
    const TNameIndex::TSlot* slot = FNameIndex.Candidate(hash, S.size());
    if (!slot)
        return -1;
    // Fetch the section's line list and its entry in the list of objects
    // while the name is compared; the slot's hint starts the first without
    // waiting on the second.
    if (slot->Hint)
        __builtin_prefetch(slot->Hint);
    __builtin_prefetch(Objects(slot->First.Pos));
    if (!SameText(std::string_view(slot->First.Text, slot->First.Len), S))
        slot = FNameIndex.Find(hash, S);
    if (!slot)
        return -1;
    int found = slot->First.Pos;
    if (found < Start) {
        auto [it, end] = FNameIndex.Rest(*slot);
        it = std::lower_bound(it, end, Start, [](const TNameIndex::TEntry& e, int pos) { return e.Pos < pos; });
        if (it != end)
            found = it->Pos;
    }
    return found;
}

int TSectionList::IndexOf(std::string_view S)
{
    if (Count() == 0)
        return -1;
    const int start = FPrevIndex >= 0 && FPrevIndex < Count() ? FPrevIndex : 0;
    const int found = FindFrom(S, start);
    if (found >= 0)
        FPrevIndex = found;
    return found;
}

TStringList* TSectionList::GetSectionItems(int Index) const
{
    return static_cast<TStringList*>(Objects(Index));
}

int TSectionList::AddSection(std::string_view Name, TStringList* Lines)
{
    const bool keep = NameIndexValid();
    const int pos = AddObject(Name, Lines);
    if (keep)
        IndexAppended(pos);
    return pos;
}

void TSectionList::IndexAppended(int Pos) noexcept
{
    IndexAppended(Pos, FoldHash(StringView(Pos)));
}

void TSectionList::IndexAppended(int Pos, uint32_t Hash) noexcept
{
    // The section is in; an index that cannot follow (no memory) is dropped
    // and built again when needed.
    try {
        const std::string_view name = StringView(Pos);
        if (FNameIndex.Insert(Hash, name, Pos, Objects(Pos)) >= 0)
            FRepeatedNames = true;
        FNameIndexStamp = ChangeCount();
    } catch (...) {
        FNameIndex.Clear();
        FNameIndexBuilt = false;
    }
}

int TSectionList::AddSectionShared(std::string_view Name, TStringList* Lines,
                                   const Classes::TTextBuffer& Buffer)
{
    return AddSectionShared(Name, Lines, Buffer, std::nullopt);
}

int TSectionList::AddSectionShared(std::string_view Name, TStringList* Lines, const Classes::TTextBuffer& Buffer,
                                   std::optional<uint32_t> Hash)
{
    const bool keep = NameIndexValid();
    const int pos = AddShared(Name, Buffer);
    try {
        SetObjects(pos, Lines);
    } catch (...) {
        Delete(pos); // no entry without its lines; the caller still owns them
        throw;
    }
    if (keep) {
        if (Hash)
            IndexAppended(pos, *Hash);
        else
            IndexAppended(pos);
    }
    return pos;
}

uint32_t TSectionList::NameHash(std::string_view Name) noexcept
{
    return FoldHash(Name);
}

int TSectionList::AddSectionIfNew(std::string_view Name, uint32_t Hash, TStringList* Lines,
                                  const Classes::TTextBuffer& Buffer)
{
    if (!NameIndexValid())
        return FindFrom(Name, 0) >= 0 ? -1 : AddSectionShared(Name, Lines, Buffer);
    if (FNameIndex.Find(Hash, Name))
        return -1;
    return AddSectionShared(Name, Lines, Buffer, Hash);
}

void TSectionList::DeleteSection(int Index)
{
    const bool keep = NameIndexValid();
    if (keep)
        FNameIndex.ErasePos(FoldHash(StringView(Index)), StringView(Index), Index, true);
    Delete(Index);
    if (keep)
        FNameIndexStamp = ChangeCount();
}

bool TSectionList::EraseDuplicates(const TEraseSectionCallback& callBackProc)
{
    const int n = Count();
    if (n < 2 || (NameIndexValid() && !FRepeatedNames))
        return false;

    // Group the sections by name ignoring case: for each section, the first
    // position of its name. A group exists where a later section has an
    // earlier first position.
    TNameIndex index;
    index.Reset(static_cast<size_t>(n));
    std::vector<std::pair<int, int>> dups; // (first position of the name, position)
    for (int i = 0; i < n; ++i) {
        const std::string_view name = StringView(i);
        const uint32_t h = FoldHash(name);
        const int head = index.Insert(h, name, i);
        if (head >= 0)
            dups.emplace_back(head, i);
    }
    if (dups.empty())
        return false;

    // Groups in name order, each group's duplicates in list order.
    std::stable_sort(dups.begin(), dups.end(), [this](const auto& a, const auto& b) {
        if (a.first == b.first)
            return a.second < b.second;
        return CompareText(StringView(a.first), StringView(b.first)) < 0;
    });

    std::vector<bool> marked(static_cast<size_t>(n), false);
    auto drop = [&](int pos) {
        TStringList* lines = GetSectionItems(pos);
        SetObjects(pos, nullptr);
        marked[static_cast<size_t>(pos)] = true;
        if (lines) {
            lines->Clear();
            delete lines;
        }
    };
    try {
        int survivor = -1, group = -1;
        for (const auto& [head, pos] : dups) {
            if (head != group) {
                group = head;
                survivor = head;
            }
            // The survivor so far stands earlier in the list than pos.
            bool accept = true;
            if (callBackProc) {
                TStringList* keep = GetSectionItems(survivor);
                TStringList* gone = GetSectionItems(pos);
                accept = callBackProc(Strings(pos), *keep, *gone);
            }
            if (accept) {
                drop(pos);
            } else {
                drop(survivor);
                survivor = pos;
            }
        }
    } catch (...) {
        // A failing callback: the sections dropped so far are removed, so no
        // entry is left without its line list.
        DeleteMarked(marked);
        throw;
    }
    DeleteMarked(marked);
    return true;
}

// ---------------------------------------------------------------------------
// TBigIniFile

TBigIniFile::TBigIniFile(const std::string& FileName)
    : FSectionList(std::make_unique<TSectionList>())
{
    try {
        SetFileName(FileName);
    } catch (...) {
        ClearSectionList();
        throw;
    }
}

TBigIniFile::~TBigIniFile()
{
    if (FHasChanged) {
        // Freed without Destroy(): one last attempt, and a failure is told
        // rather than lost silently, since a destructor cannot raise it.
        try {
            TBigIniFile::FlushFile();
        } catch (const std::exception& e) {
            std::cerr << "Tovra: unsaved changes to \"" << FFileName
                      << "\" could not be written: " << e.what() << std::endl;
        } catch (...) {
            std::cerr << "Tovra: unsaved changes to \"" << FFileName
                      << "\" could not be written" << std::endl;
        }
    }
    ClearSectionList();
}

void TBigIniFile::Destroy()
{
    FlushFile();
    ClearSectionList();
    FPrevSectionIndex = 0;
    FSectionList->FPrevIndex = 0;
}

void TBigIniFile::ClearSectionList()
{
    if (!FSectionList)
        return;
    for (int i = 0, n = FSectionList->Count(); i < n; ++i)
        delete FSectionList->GetSectionItems(i);
    FSectionList->Clear();
}

void TBigIniFile::SetFileName(const std::string& aName)
{
    FlushFile();
    ClearSectionList();
    FPrevSectionIndex = 0;
    FSectionList->FPrevIndex = 0;
    FFileName = aName;
    if (!aName.empty())
        AppendFromFile(aName);
    FHasChanged = false;
}

namespace {

// Closes a file descriptor on every path out of a scope.
struct TFd {
    int Fd = -1;
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    // Closes now; the host error, or 0.
    int Close() noexcept
    {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }
};

} // namespace

namespace {

constexpr size_t ReadChunk = 256 * 1024; // parsed while still in the cache
constexpr size_t HugePage = 2 * 1024 * 1024;
// A file this big is used in place (LeasedMap.h); smaller ones are read.
// The fuzzing build lowers both sizes so that its short inputs take every
// way of loading.
#ifndef TOVRA_INI_MAP_MIN_SIZE
#define TOVRA_INI_MAP_MIN_SIZE (4 << 20)
#endif
// Text used in place is parsed on up to MaxSpans threads (one a core), each
// given a span of at least this size.
#ifndef TOVRA_INI_SPAN_MIN_SIZE
#define TOVRA_INI_SPAN_MIN_SIZE (4 << 20)
#endif
constexpr size_t MapMinSize = TOVRA_INI_MAP_MIN_SIZE;
constexpr size_t SpanMinSize = TOVRA_INI_SPAN_MIN_SIZE;
#ifndef TOVRA_INI_MAX_SPANS
#define TOVRA_INI_MAX_SPANS 8
#endif
constexpr size_t MaxSpans = TOVRA_INI_MAX_SPANS;

// The C library's allocator grows a thread's own heap by each request's
// shortfall, one mprotect call at a time, and every such call waits for the
// page faults of all other threads: eight parsing threads spent half their
// time so. Asking for the room a span's lists will need in steps just below
// the size it serves by mmap, and handing it back, leaves the heap grown.
void PregrowThreadHeap(size_t Bytes) noexcept
{
    constexpr size_t Step = 120 * 1024;
    constexpr size_t MaxBlocks = 512;
    void* blocks[MaxBlocks];
    size_t n = 0;
    for (size_t done = 0; done < Bytes && n < MaxBlocks; done += Step) {
        blocks[n] = std::malloc(Step);
        if (!blocks[n])
            break;
        ++n;
    }
    while (n > 0)
        std::free(blocks[--n]);
}

size_t SpanCount(size_t Size) noexcept
{
    static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min({cores, Size / SpanMinSize, MaxSpans}));
}

// Memory for a file's text. Big blocks come straight from mmap, aligned to
// 2 MiB and marked for transparent huge pages: faulting a fresh block in
// 4 KiB pages costs more than reading the file into it.
Classes::TTextBuffer NewTextBuffer(size_t Size, char*& Data)
{
    if (Size >= 2 * HugePage) {
        const size_t cap = (Size + HugePage - 1) / HugePage * HugePage;
        void* raw = ::mmap(nullptr, cap + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + HugePage - 1) & ~(HugePage - 1);
            const size_t head = start - reinterpret_cast<uintptr_t>(raw);
            if (head)
                ::munmap(raw, head);
            if (HugePage - head)
                ::munmap(reinterpret_cast<char*>(start) + cap, HugePage - head);
#ifdef MADV_HUGEPAGE
            ::madvise(reinterpret_cast<void*>(start), cap, MADV_HUGEPAGE);
#endif
            Data = reinterpret_cast<char*>(start);
            // Should the buffer's bookkeeping not fit in memory, the deleter
            // runs (and so does delete[] below).
            return Classes::TTextBuffer(Data, [cap](const char* p) { ::munmap(const_cast<char*>(p), cap); });
        }
    }
    Data = new char[Size];
    return Classes::TTextBuffer(Data);
}

} // namespace

void TBigIniFile::AppendFromFile(const std::string& aName)
{
    FPrevSectionIndex = 0;

    TFd file;
    file.Fd = ::open(aName.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.Fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return; // no such file: nothing to add
        RaiseInOutError(errno);
    }
    struct stat st {};
    if (::fstat(file.Fd, &st) != 0)
        RaiseInOutError(errno);
    if (S_ISDIR(st.st_mode))
        return; // a folder is no file

    // The file's text goes into one buffer (a regular file's size is known;
    // anything else, or a file that grows meanwhile, continues in a bigger
    // one), read in chunks and parsed chunk by chunk. Lines stay in the
    // buffer as views; the load flags edit them in place, only shortening.
    // A big file is rather used in place, from the page cache, under a lease
    // that turns it into a copy of our own before anybody may change it
    // (LeasedMap.h); where no lease can be had it is read like any other.
    size_t cap = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
    char* data = nullptr;
    Classes::TTextBuffer buffer;
    const bool mapped = S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) >= MapMinSize
                        && (buffer = LeasedMap::Map(file.Fd, static_cast<size_t>(st.st_size), data));
    if (!mapped)
        buffer = NewTextBuffer(cap, data);
    size_t len = mapped ? static_cast<size_t>(st.st_size) : 0;

    const bool dropComments = FFlagDropCommentLines, dropWhite = FFlagDropWhiteSpace,
               dropQuotes = FFlagDropApostrophes, trimRight = FFlagTrimRight,
               filterInvalid = FFlagFilterOutInvalid;
    TSectionList& sections = *FSectionList;
    // Room for a section per KiB up front spares most of the index's growth
    // (a few per cent of the file's size at most).
    sections.KeepIndex(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) / 1024 : 0);
    const bool keepDuplicates = static_cast<bool>(FEraseSectionCallback); // the callback decides later
    bool droppedDuplicate = false;

    // Where lines go while a stretch of text is parsed. The stretch read
    // here adds sections straight to the store; a stretch parsed on another
    // thread collects its sections, and the lines before its first header,
    // for the store to take in order afterwards.
    struct TSink {
        TStringList* current = nullptr; // the section being filled; none: lines are dropped
        int previousCount = 0;          // lines of the section before, to size the next one
        bool collect = false;
        TStringList prefix;             // collecting: lines before the first header
        struct TFound {
            std::string_view name;
            uint32_t hash;
            TStringList* lines;
        };
        std::vector<TFound> found; // collecting: sections met
        bool stopped = false;           // met a Ctrl-Z
        std::exception_ptr error;
        ~TSink()
        {
            for (auto& f : found)
                delete f.lines;
        }
    };

    auto addAnyLine = [&](TSink& sink, char* s, size_t rawLength) __attribute__((noinline)) {
        size_t L = std::min(rawLength, MaxLine);
        if (L == 0 || (dropComments && s[0] == ';'))
            return;
        if (s[0] == '[' && s[L - 1] == ']') {
            if (sink.current) {
                sink.previousCount = sink.current->Count();
                sink.current->ShrinkToFit();
            }
            const std::string_view name(s + 1, L - 2);
            if (sink.collect) {
                auto* lines = new TStringList;
                try {
                    lines->Reserve(std::min(sink.previousCount, 256));
                    sink.found.push_back({name, TSectionList::NameHash(name), lines});
                } catch (...) {
                    delete lines;
                    throw;
                }
                sink.current = lines;
                return;
            }
            if (!keepDuplicates && sections.FindFrom(name, 0) >= 0) {
                // Without a callback the section held first survives and a
                // later one of its name goes whole: drop it right away.
                sink.current = nullptr;
                droppedDuplicate = true;
                return;
            }
            auto* lines = new TStringList;
            try {
                lines->Reserve(std::min(sink.previousCount, 256));
                sections.AddSectionShared(name, lines, buffer);
            } catch (...) {
                delete lines;
                throw;
            }
            sink.current = lines;
            return;
        }
        if (dropWhite) {
            char* eq = static_cast<char*>(std::memchr(s, '=', L));
            if (eq && eq > s) {
                char* b = eq;
                while (b > s && IsBlank(b[-1]))
                    --b;
                if (b < eq) {
                    std::memmove(b, eq, static_cast<size_t>(s + L - eq));
                    L -= static_cast<size_t>(eq - b);
                    eq = b;
                }
                if (eq > s) {
                    char* after = eq + 1;
                    while (after < s + L && IsBlank(*after))
                        ++after;
                    if (after > eq + 1) {
                        std::memmove(eq + 1, after, static_cast<size_t>(s + L - after));
                        L -= static_cast<size_t>(after - (eq + 1));
                    }
                }
            }
        }
        if (dropQuotes) {
            if (const char* eq = static_cast<const char*>(std::memchr(s, '=', L))) {
                const size_t pos = static_cast<size_t>(eq - s) + 1; // 1-based
                if (pos > 1 && L - 1 > pos && s[pos] == s[L - 1] && (s[pos] == '"' || s[pos] == '\'')) {
                    --L;
                    std::memmove(s + pos, s + pos + 1, L - pos - 1);
                    --L;
                }
            }
        }
        if (trimRight)
            while (L > 0 && static_cast<unsigned char>(s[L - 1]) <= 32)
                --L;
        if (filterInvalid && (L == 0 || !std::memchr(s, '=', L)))
            return;
        if (sink.current)
            sink.current->AddShared(std::string_view(s, L), buffer);
    };
    // Most lines of most files: an ordinary line, no flags, within 255 bytes.
    const bool plain = !dropComments && !dropWhite && !dropQuotes && !trimRight && !filterInvalid;
    auto addLine = [&](TSink& sink, char* s, size_t rawLength) __attribute__((always_inline)) {
        if (plain && sink.current && rawLength - 1 < MaxLine && s[0] != '[') { // 1 to 255 bytes
            sink.current->AddShared(std::string_view(s, rawLength), buffer);
            return;
        }
        addAnyLine(sink, s, rawLength);
    };

    // Takes into Sink every line of [lineStart, end) whose end is there,
    // found 64 bytes at a time; at the end of the text (atEof) also the bytes
    // after the last full block and the last line. CR, LF and CR LF all end a
    // line: CR LF reads as a line end followed by an empty line, which is
    // ignored anyway. Returns true at a Ctrl-Z: the text ends there.
    auto parseSpan = [&](TSink& sink, char*& lineStart, char*& scanPos, char* const end, bool atEof) {
        while (end - scanPos >= 64) {
            uint64_t eof;
            uint64_t ends = LineEnds64(scanPos, eof);
            const int stop = eof ? __builtin_ctzll(eof) : 64;
            if (stop < 64)
                ends &= stop == 0 ? 0 : ~uint64_t{0} >> (64 - stop);
            while (ends) {
                char* e = scanPos + __builtin_ctzll(ends);
                ends &= ends - 1;
                if (e != lineStart)
                    addLine(sink, lineStart, static_cast<size_t>(e - lineStart));
                lineStart = e + 1;
            }
            if (stop < 64) {
                addLine(sink, lineStart, static_cast<size_t>(scanPos + stop - lineStart));
                return true;
            }
            scanPos += 64;
        }
        if (!atEof)
            return false;
        for (char* q = scanPos; q < end; ++q) {
            if (*q == 26) {
                addLine(sink, lineStart, static_cast<size_t>(q - lineStart));
                return true;
            }
            if (*q == '\r' || *q == '\n') {
                if (q != lineStart)
                    addLine(sink, lineStart, static_cast<size_t>(q - lineStart));
                lineStart = q + 1;
            }
        }
        scanPos = end;
        if (lineStart < end)
            addLine(sink, lineStart, static_cast<size_t>(end - lineStart));
        lineStart = end;
        return false;
    };

    TSink main;
    if (mapped && SpanCount(len) > 1) {
        // Spans cut after a line end, each parsed on a thread of its own;
        // the store then takes their sections in order, just as reading the
        // whole text in one go adds them.
        const size_t spans = SpanCount(len);
        char* const end = data + len;
        std::vector<char*> cut{data};
        for (size_t i = 1; i < spans; ++i) {
            char* p = std::max(cut.back(), data + len / spans * i);
            const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
            const void* cr = std::memchr(p, '\r', static_cast<size_t>((lf ? static_cast<const char*>(lf) : end) - p));
            const char* e = cr ? static_cast<const char*>(cr) : lf ? static_cast<const char*>(lf) : end;
            cut.push_back(e < end ? const_cast<char*>(e) + 1 : end);
        }
        cut.push_back(end);
        std::unique_ptr<TSink[]> sinks(new TSink[spans]);
        auto work = [&](size_t i) noexcept {
            TSink& sink = sinks[i];
            sink.collect = true;
            sink.current = &sink.prefix;
            try {
                if (i > 0)
                    PregrowThreadHeap(static_cast<size_t>(cut[i + 1] - cut[i]) / 2);
                char* lineStart = cut[i];
                char* scanPos = cut[i];
                sink.stopped = parseSpan(sink, lineStart, scanPos, cut[i + 1], true);
                if (sink.current)
                    sink.current->ShrinkToFit();
            } catch (...) {
                sink.error = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(spans - 1);
        size_t started = 1;
        try {
            for (; started < spans; ++started)
                threads.emplace_back(work, started);
        } catch (const std::system_error&) {
            // No more threads to be had: this one parses the rest.
        }
        work(0);
        for (size_t i = started; i < spans; ++i)
            work(i);
        for (std::thread& t : threads)
            t.join();
        for (size_t i = 0; i < spans; ++i)
            if (sinks[i].error)
                std::rethrow_exception(sinks[i].error);

        TStringList* into = nullptr; // the section the next lines belong to
        for (size_t i = 0; i < spans; ++i) {
            TSink& sink = sinks[i];
            if (into) {
                for (int j = 0; j < sink.prefix.Count(); ++j)
                    into->AddShared(sink.prefix.StringView(j), buffer);
            }
            const size_t count = sink.found.size();
            for (size_t j = 0; j < count; ++j) {
                // The index slots of the next few names are fetched while
                // this one is added: the names are spread over the whole file.
                constexpr size_t Ahead = 8;
                if (j + Ahead < count)
                    sections.PrefetchName(sink.found[j + Ahead].hash);
                auto& f = sink.found[j];
                if (into)
                    into->ShrinkToFit();
                TStringList* lines = std::exchange(f.lines, nullptr);
                try {
                    if (keepDuplicates)
                        sections.AddSectionShared(f.name, lines, buffer);
                    else if (sections.AddSectionIfNew(f.name, f.hash, lines, buffer) < 0) {
                        delete lines;
                        droppedDuplicate = true;
                        into = nullptr;
                        continue;
                    }
                } catch (...) {
                    delete lines;
                    throw;
                }
                into = lines;
            }
            if (sink.stopped)
                break;
        }
        main.current = into;
    } else if (mapped) {
        char* lineStart = data;
        char* scanPos = data;
        parseSpan(main, lineStart, scanPos, data + len, true);
    } else {
        char* lineStart = data; // first byte of the line being read
        char* scanPos = data;   // where the search for its end goes on
        int readError = 0;
        bool stopped = false;
        for (;;) {
            if (len == cap) {
                // Full before the end: go on in a bigger buffer with the line
                // being read; lines taken so far keep the old one alive.
                const size_t keep = static_cast<size_t>(data + len - lineStart);
                const size_t scanned = static_cast<size_t>(scanPos - lineStart);
                const size_t bigger = std::max(cap * 2, keep + ReadChunk);
                char* grown = nullptr;
                Classes::TTextBuffer next = NewTextBuffer(bigger, grown);
                std::memcpy(grown, lineStart, keep);
                buffer = std::move(next);
                data = grown;
                cap = bigger;
                len = keep;
                lineStart = data;
                scanPos = data + scanned;
            }
            const ssize_t got = ::read(file.Fd, data + len, std::min(ReadChunk, cap - len));
            if (got > 0) {
                len += static_cast<size_t>(got);
                if (parseSpan(main, lineStart, scanPos, data + len, false)) {
                    stopped = true;
                    break;
                }
                continue;
            }
            if (got == 0)
                break;
            if (errno == EINTR)
                continue;
            readError = errno; // the lines read whole so far stay
            break;
        }
        if (readError)
            RaiseInOutError(readError);
        if (!stopped)
            parseSpan(main, lineStart, scanPos, data + len, true);
    }
    if (main.current)
        main.current->ShrinkToFit();

    if (FSectionList->EraseDuplicates(FEraseSectionCallback) || droppedDuplicate)
        FHasChanged = true;
    if (const int err = file.Close())
        RaiseInOutError(err);
}

int TBigIniFile::FindItemIndex(const std::string& aSection, const std::string& aKey,
                               bool CreateNew, TStringList*& FoundStringList)
{
    const std::string_view section = SectionArg(aSection);
    FoundStringList = nullptr;
    const int n = FSectionList->Count();
    int SectionIndex = -1;
    if (n > 0) {
        const int start = FPrevSectionIndex >= 0 && FPrevSectionIndex < n ? FPrevSectionIndex : 0;
        SectionIndex = FSectionList->FindFrom(section, start);
        // Found: the search stops there. Not found: it stops just before
        // where it began.
        FPrevSectionIndex = SectionIndex >= 0 ? SectionIndex : (start > 0 ? start - 1 : n - 1);
    }
    if (SectionIndex < 0) {
        if (CreateNew) {
            auto* lines = new TStringList;
            try {
                FPrevSectionIndex = FSectionList->AddSection(section, lines);
            } catch (...) {
                delete lines;
                throw;
            }
            FoundStringList = lines;
        }
        return -1;
    }
    FoundStringList = FSectionList->GetSectionItems(SectionIndex);
    return FoundStringList->IndexOfName(aKey);
}

std::string TBigIniFile::ReadString(const std::string& aSection, const std::string& aKey,
                                    const std::string& aDefault)
{
    TStringList* lines = nullptr;
    // FindItemIndex without its key lookup: both key scans run together.
    FindItemIndex(aSection, std::string(), false, lines);
    if (!lines || aKey.empty())
        return Cut255(aDefault);
    int exact, folded;
    lines->FindKey(aKey, exact, folded);
    if (exact < 0)
        return Cut255(aDefault);
    if (folded < 0)
        return std::string(); // a key holding "=": Values never matches
    // That line's key equals aKey ignoring case, so its first "=" follows it.
    const std::string_view s = lines->StringView(folded);
    return std::string(s.substr(aKey.size() + 1));
}

void TBigIniFile::WriteString(const std::string& aSection, const std::string& aKey,
                              const std::string& aValue)
{
    if (aKey.empty()) {
        if (aSection.empty() && aValue.empty())
            FlushFile();
        else
            EraseSection(aSection);
        return;
    }
    std::string newLine = aKey;
    newLine += '=';
    newLine += aValue;
    if (newLine.size() > MaxLine)
        newLine.resize(MaxLine);
    TStringList* lines = nullptr;
    const int ItemIndex = FindItemIndex(aSection, aKey, true, lines);
    if (ItemIndex < 0) {
        lines->AddLine(newLine);
        FHasChanged = true;
    } else if (lines->StringView(ItemIndex) != newLine) {
        FHasChanged = true;
        lines->ReplaceLine(ItemIndex, newLine);
    }
}

namespace {

// The number conversion ReadInteger uses: leading blanks (32), one optional
// sign, then "$" and hexadecimal digits (32 bits, taken as signed) or decimal
// digits within the signed 32-bit range; the whole text must be used.
bool StrToInt32(std::string_view S, int32_t& Value)
{
    size_t i = 0;
    while (i < S.size() && S[i] == ' ')
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-'))
        negative = S[i++] == '-';
    if (i < S.size() && S[i] == '$') {
        ++i;
        if (i == S.size())
            return false;
        uint64_t v = 0;
        for (; i < S.size(); ++i) {
            const char c = S[i];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else
                return false;
            v = v * 16 + d;
            if (v > 0xFFFFFFFFull)
                return false;
        }
        uint32_t u = static_cast<uint32_t>(v);
        if (negative)
            u = 0u - u;
        Value = static_cast<int32_t>(u);
        return true;
    }
    if (i == S.size())
        return false;
    uint64_t v = 0;
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > limit)
            return false;
    }
    Value = negative ? static_cast<int32_t>(0 - static_cast<int64_t>(v)) : static_cast<int32_t>(v);
    return true;
}

} // namespace

int32_t TBigIniFile::ReadInteger(const std::string& aSection, const std::string& aKey,
                                 int32_t aDefault)
{
    std::string IStr = ReadString(aSection, aKey, "");
    if (IStr.size() >= 2 && IStr[0] == '0' && (IStr[1] == 'x' || IStr[1] == 'X'))
        IStr = "$" + IStr.substr(2);
    int32_t value;
    return StrToInt32(IStr, value) ? value : aDefault;
}

void TBigIniFile::WriteInteger(const std::string& aSection, const std::string& aKey, int32_t aValue)
{
    WriteString(aSection, aKey, std::to_string(aValue));
}

bool TBigIniFile::ReadBool(const std::string& aSection, const std::string& aKey, bool aDefault)
{
    return ReadInteger(aSection, aKey, aDefault ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(const std::string& aSection, const std::string& aKey, bool aValue)
{
    static const char* const BoolText[2] = {"0", "1"};
    WriteString(aSection, aKey, BoolText[aValue ? 1 : 0]);
}

void TBigIniFile::ReadSection(const std::string& aSection, Classes::TStrings& aStrings)
{
    const int SectionIndex = FSectionList->IndexOf(SectionArg(aSection));
    if (SectionIndex < 0)
        return;
    TStringList* lines = FSectionList->GetSectionItems(SectionIndex);
    for (int i = 0, n = lines->Count(); i < n; ++i) {
        std::string_view name;
        aStrings.Add(SplitName(lines->StringView(i), name) ? name : std::string_view());
    }
}

void TBigIniFile::ReadSections(Classes::TStrings& Strings)
{
    Strings.Assign(*FSectionList);
}

void TBigIniFile::ReadSectionValues(const std::string& aSection, Classes::TStrings& aStrings)
{
    const int SectionIndex = FSectionList->IndexOf(SectionArg(aSection));
    if (SectionIndex >= 0)
        aStrings.AddStrings(*FSectionList->GetSectionItems(SectionIndex));
}

void TBigIniFile::EraseSection(const std::string& aSection)
{
    const int SectionIndex = FSectionList->IndexOf(SectionArg(aSection));
    if (SectionIndex < 0)
        return;
    TStringList* lines = FSectionList->GetSectionItems(SectionIndex);
    FSectionList->DeleteSection(SectionIndex);
    delete lines;
    FSectionList->FPrevIndex = 0;
    FHasChanged = true;
    if (FPrevSectionIndex >= FSectionList->Count())
        FPrevSectionIndex = 0;
}

void TBigIniFile::DeleteKey(const std::string& aSection, const std::string& aKey)
{
    TStringList* lines = nullptr;
    const int ItemIndex = FindItemIndex(aSection, aKey, true, lines);
    if (ItemIndex >= 0) {
        FHasChanged = true;
        lines->DeleteLine(ItemIndex);
    }
}

void TBigIniFile::ReadAll(Classes::TStrings& aStrings)
{
    for (int i = 0, n = FSectionList->Count(); i < n; ++i) {
        TStringList* lines = FSectionList->GetSectionItems(i);
        if (!lines || lines->Count() == 0)
            continue;
        aStrings.Add(Cut255("[" + FSectionList->Strings(i) + "]"));
        aStrings.AddStrings(*lines);
        aStrings.Add("");
    }
}

namespace {

// Buffered writer of the new file; every failure raises EInOutError.
class TFileWriter {
public:
    TFileWriter(int Fd, size_t Total)
        : FFd(Fd), FSize(std::max<size_t>(1, std::min(Total, WriteBufferSize))), FBuf(new char[FSize])
    {
    }

    void Put(std::string_view S)
    {
        while (!S.empty()) {
            if (FUsed == FSize)
                Flush();
            const size_t n = std::min(S.size(), FSize - FUsed);
            std::memcpy(FBuf.get() + FUsed, S.data(), n);
            FUsed += n;
            S.remove_prefix(n);
        }
    }

    void Flush()
    {
        const char* p = FBuf.get();
        size_t left = FUsed;
        while (left > 0) {
            const ssize_t n = ::write(FFd, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                RaiseInOutError(errno);
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        FUsed = 0;
    }

private:
    int FFd;
    size_t FSize;
    std::unique_ptr<char[]> FBuf;
    size_t FUsed = 0;
};

std::string DirName(const std::string& Path)
{
    const size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return Path.substr(0, slash);
}

// The file a flush replaces: FileName itself, or the file its symbolic links
// lead to, so the link stays a link.
std::string FlushTarget(const std::string& FileName)
{
    std::string path = FileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return path;
        if (static_cast<size_t>(n) >= link.size()) { // grew meanwhile
            link.resize(PATH_MAX);
            const ssize_t m = ::readlink(path.c_str(), link.data(), link.size());
            if (m < 0 || static_cast<size_t>(m) >= link.size())
                return path;
            link.resize(static_cast<size_t>(m));
        } else {
            link.resize(static_cast<size_t>(n));
        }
        if (!link.empty() && link[0] != '/') {
            const size_t slash = path.rfind('/');
            link = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
        }
        path = link;
    }
    return path; // a loop of links: the open below reports it
}

} // namespace

void TBigIniFile::FlushFile()
{
    if (!FHasChanged)
        return;
    if (!FFileName.empty()) {
        const std::string target = FlushTarget(FFileName);
        struct stat old {};
        const bool replacing = ::stat(target.c_str(), &old) == 0;
        // A file we may not write stays as it is, as if it were opened for
        // writing in place, although the new file would only replace it.
        if (replacing && ::access(target.c_str(), W_OK) != 0)
            RaiseInOutError(errno);

        // The new file is written beside the old one under a unique name and
        // renamed over it once complete.
        const size_t slash = target.rfind('/');
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        const std::string dirPrefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        std::random_device rd;
        std::string temp;
        TFd file;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
            temp = dirPrefix + "." + base.substr(0, 200) + suffix;
            file.Fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (file.Fd >= 0 || errno != EEXIST)
                break;
        }
        if (file.Fd < 0)
            RaiseInOutError(errno);

        try {
            if (replacing) {
                if (::fchmod(file.Fd, old.st_mode & 07777) != 0)
                    RaiseInOutError(errno);
                // Keeping the owner needs the right to give files away; without
                // it the new file belongs to us, as a newly created one would.
                if (::fchown(file.Fd, old.st_uid, old.st_gid) != 0) {
                }
            }
            size_t total = 0; // the buffer need not be bigger than the file
            for (int i = 0, n = FSectionList->Count(); i < n && total < WriteBufferSize; ++i) {
                TStringList* lines = FSectionList->GetSectionItems(i);
                if (!lines || lines->Count() == 0)
                    continue;
                total += FSectionList->StringView(i).size() + 6;
                for (int j = 0, m = lines->Count(); j < m; ++j)
                    total += lines->StringView(j).size() + 2;
            }
            TFileWriter out(file.Fd, total);
            for (int i = 0, n = FSectionList->Count(); i < n; ++i) {
                TStringList* lines = FSectionList->GetSectionItems(i);
                if (!lines || lines->Count() == 0)
                    continue;
                const std::string_view name = FSectionList->StringView(i);
                std::string header = "[";
                header += name;
                header += ']';
                if (header.size() > MaxLine)
                    header.resize(MaxLine);
                out.Put(header);
                out.Put("\r\n");
                for (int j = 0, m = lines->Count(); j < m; ++j) {
                    out.Put(lines->StringView(j));
                    out.Put("\r\n");
                }
                out.Put("\r\n");
            }
            out.Flush();
            if (::fsync(file.Fd) != 0)
                RaiseInOutError(errno);
            if (const int err = file.Close())
                RaiseInOutError(err);
            if (::rename(temp.c_str(), target.c_str()) != 0)
                RaiseInOutError(errno);
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
        // The new contents are in place; syncing the folder only makes the
        // rename survive a power loss, so its failure changes nothing here.
        TFd dir;
        dir.Fd = ::open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir.Fd >= 0)
            (void)::fsync(dir.Fd);
    }
    FHasChanged = false;
}

// ---------------------------------------------------------------------------
// TAppIniFile

std::string AppIniName()
{
    std::string exe(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0)
        RaiseInOutError(errno);
    exe.resize(static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = exe.rfind('.');
    // A dot that starts the name marks a hidden file, not an extension.
    if (dot != std::string::npos && dot > nameStart)
        exe.resize(dot);
    return exe + ".ini";
}

TAppIniFile::TAppIniFile() : TBiggerIniFile(AppIniName()) {}
