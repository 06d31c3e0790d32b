// Unit BigIni: the store's section list, a string list of the section names
// with each section's line list attached, and its name lookups.
#pragma once

#include "ini/LineList.h"
#include "ini/NameIndex.h"
#include "ini/StringList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Called when two sections have names equal ignoring case: Name is the name
// of the later entry reached, Survivor the line list proposed to stay,
// Dropped the one proposed to go. true accepts the proposal, false swaps it.
// Whatever the dropped list holds afterwards is lost. Must not change the
// section list itself. May be empty.
using TEraseSectionCallback =
    std::function<bool(const std::string& Name, TStringList& Survivor, TStringList& Dropped)>;

// The sections: entry string = section name, attached object = the section's
// line list (a TStringList of this unit), owned by the store.
class TSectionList : public TStringList {
public:
    TSectionList();
    ~TSectionList() override;

    // Remembered start of IndexOf; 0 after construction.
    int FPrevIndex = 0;

    // First section whose name equals S ignoring case, searching from
    // FPrevIndex to the end, then from 0 to FPrevIndex - 1 (from 0 when
    // FPrevIndex is no valid position). The match becomes FPrevIndex;
    // none: -1, FPrevIndex unchanged.
    int IndexOf(std::string_view S) override;

    // First match of S in the order Start, Start + 1, ..., last, 0, ...,
    // Start - 1 (a Start that is no valid position counts as 0), or -1.
    // Changes no remembered position.
    int FindFrom(std::string_view S, int Start);

    // Line list of section Index; bad Index: EStringListError.
    TStringList* GetSectionItems(int Index) const { return static_cast<TStringList*>(Objects(Index)); }
    TStringList* SectionItems(int Index) const { return GetSectionItems(Index); }

    // Builds the name index now, with room for Expected more names, and keeps
    // it in step with the sections appended from here on, so that a load
    // notes repeated names as it goes.
    void KeepIndex(size_t Expected);

    // Store-internal changes that keep the name index valid.
    int AddSection(std::string_view Name, TStringList* Lines);
    int AddSectionShared(std::string_view Name, TStringList* Lines, const Classes::TTextBuffer& Buffer);
    void DeleteSection(int Index); // removes the entry, does not free the list
    // AddSectionShared unless a section of this name (ignoring case) is held
    // already: then -1 and nothing changes. Hash is the name's NameHash.
    int AddSectionIfNew(std::string_view Name, uint32_t Hash, TStringList* Lines, const Classes::TTextBuffer& Buffer);
    // No two sections have names equal ignoring case (builds the name index
    // of a list of many sections; false for a few, whose names go unchecked).
    bool NamesUnique();
    // Starts fetching what AddSectionIfNew will look at first for Hash.
    void PrefetchName(uint32_t Hash) const noexcept { FNameIndex.Prefetch(Hash); }
    static uint32_t NameHash(std::string_view Name) noexcept { return FoldHash(Name); }

    // Removes sections whose names repeat ignoring case. Groups of equal names
    // are handled in name order, each group's sections in list order: the
    // earlier is proposed to survive; callBackProc (when set) may swap that;
    // the dropped section's lines are destroyed. The survivor meets the next
    // duplicate. Without a callback the earliest survives. Returns true when
    // at least one section was removed.
    bool EraseDuplicates(const TEraseSectionCallback& callBackProc);

private:
    bool IndexReady();
    bool NameIndexValid() const noexcept;
    int FindLinear(std::string_view S, int Start);

    void BuildIndex(size_t Room);
    void IndexAppended(int Pos) noexcept;
    void IndexAppended(int Pos, uint32_t Hash) noexcept;
    int AddSectionShared(std::string_view Name, TStringList* Lines, const Classes::TTextBuffer& Buffer,
                         std::optional<uint32_t> Hash);

    TNameIndex FNameIndex;
    bool FNameIndexBuilt = false;
    bool FRepeatedNames = false; // while the index is valid: some name occurs twice
    uint64_t FNameIndexStamp = 0;
};
