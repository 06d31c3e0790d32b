// Unit BigIni: a section's line list, a string list with the key lookups of
// the store's reads, served by a key index kept in step with its lines.
#pragma once

#include "ini/NameIndex.h"
#include "ini/RunTime.h"
#include "ini/StringList.h"

#include <cstdint>
#include <string>
#include <string_view>

// Line list of one section.
class TStringList : public Classes::TStringList {
public:
    TStringList();
    ~TStringList() override;

    // Text of line Index before its first "="; "" when the line has no "=".
    std::string GetName(int Index) const;
    std::string Names(int Index) const { return GetName(Index); }

    // Position of the first line that begins with Name immediately followed by
    // "=", compared exactly (case included); -1 when none, always -1 for "".
    int IndexOfName(std::string_view Name);

    // Both key scans of ReadString in one: Exact = IndexOfName(Key), Folded =
    // IndexOfValueName(Key) (the line Values(Key) reads); each -1 when none.
    void FindKey(std::string_view Key, int& Exact, int& Folded)
    {
        // A valid index answers a key it holds before the key is searched
        // for "=": a name of the index holds none, so such a key holds none
        // either.
        if (!Key.empty() && KeyIndexValid()) {
            if (const TNameIndex::TSlot* slot = FKeyIndex.Find(FoldHash(Key), Key)) {
                Folded = slot->First.Pos;
                Exact = SameBytes(slot->First.Text, Key.data(), Key.size()) ? Folded : ExactAfterFirst(*slot, Key);
                return;
            }
        }
        FindKeySearched(Key, Exact, Folded);
    }

    // Changes so far of the lines' texts or order: equal counts, the same lines.
    uint64_t Stamp() const noexcept { return ChangeCount(); }

    // Store-internal changes that keep the key index valid.
    int AddLine(std::string_view S);
    void ReplaceLine(int Index, std::string_view S); // same text before "="
    void DeleteLine(int Index);

private:
    bool IndexReady();
    // FindKey without the answer of a valid index that holds Key.
    void FindKeySearched(std::string_view Key, int& Exact, int& Folded);
    // The first of the entries after Slot.First whose key is Key byte for
    // byte, or -1.
    int ExactAfterFirst(const TNameIndex::TSlot& Slot, std::string_view Key) const noexcept;
    bool KeyIndexValid() const noexcept { return FKeyIndexStamp == ChangeCount() + 1; }

    TNameIndex FKeyIndex;
    uint64_t FKeyIndexStamp = 0; // ChangeCount() + 1 while the index is valid
    uint64_t FScannedStamp = 0;  // ChangeCount() + 1 after a scan without index
};
