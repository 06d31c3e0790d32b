// The store's section list (TSectionList of unit BigIni): its name lookups,
// the changes that keep its name index in step, and the removal of sections
// whose names repeat.
#include "ini/SectionList.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// Lists of fewer sections are searched in order, longer ones through an
// index. The fuzzing build lowers it so that its short inputs reach the index.
#ifndef TOVRA_INI_INDEX_MIN_SECTIONS
#define TOVRA_INI_INDEX_MIN_SECTIONS 8
#endif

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

bool TSectionList::NamesUnique()
{
    return IndexReady() && !FRepeatedNames;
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
