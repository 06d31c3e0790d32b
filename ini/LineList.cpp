// A section's line list (TStringList of unit BigIni): its key lookups and the
// store's changes that keep its key index in step.
#include "ini/LineList.h"

#include "ini/LineFormat.h"

using IniLine::SplitName;

// Lists shorter than this are searched in order, longer ones through an index.
// The fuzzing build lowers it so that its short inputs reach the index.
#ifndef TOVRA_INI_INDEX_MIN_LINES
#define TOVRA_INI_INDEX_MIN_LINES 16
#endif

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

int TStringList::ExactAfterFirst(const TNameIndex::TSlot& Slot, std::string_view Key) const noexcept
{
    auto [it, end] = FKeyIndex.Rest(Slot);
    for (; it != end; ++it)
        if (SameBytes(it->Text, Key.data(), Key.size()))
            return it->Pos;
    return -1;
}

void TStringList::FindKeySearched(std::string_view Key, int& Exact, int& Folded)
{
    Exact = -1;
    Folded = -1;
    const bool keyHasEq = Key.find('=') != std::string_view::npos;
    if (!keyHasEq && IndexReady()) {
        // A name of the index holds no "=" and ends where the line's first
        // "=" stands, so equal text means the line begins with Key + "=".
        if (const TNameIndex::TSlot* slot = FKeyIndex.Find(FoldHash(Key), Key)) {
            Folded = slot->First.Pos;
            Exact = SameBytes(slot->First.Text, Key.data(), Key.size()) ? Folded : ExactAfterFirst(*slot, Key);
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
