// Reads that jump between sections: one hash table of every section's keys,
// so that such a ReadString costs one probe and the line itself instead of
// the section's index slot, its line list, its key index and its entry.
//
// It is a cache of what the ordinary search finds and never the only way to
// an answer: it is built once reads keep leaving the section found last, and
// an answer is taken only while the section list and the section's lines are
// the ones it was built from, unchanged. The lists it was built from step a
// counter it shares on every change, so while none changed that costs one
// comparison; after a change each answer checks its own section's lines.
// Anything else (a stale section, a key held in another letter case, a key it
// does not know) is left to the ordinary search.
#pragma once

#include "ini/SectionList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TReadCache {
public:
    // What a ReadString of Key in Section (cut as the store cuts it) finds
    // when its search starts at section Start (a valid position). Line: the
    // section's position and the first line whose key equals Key ignoring
    // case, when that line begins with Key + "=" exactly. InRun: section
    // Start is named Section (a run of reads in one section: the search
    // finds it there at once, and its key index serves). Ask: the ordinary
    // search decides; the cache may build itself meanwhile.
    enum class TAnswer { Line, InRun, Ask };
    TAnswer Find(TSectionList& Sections, int Start, std::string_view Section, std::string_view Key,
                 int& SectionIndex, std::string_view& Line) noexcept
    {
        // While the section list is the one the table was built from, the
        // name of section Start comes from the table's own copy (no fetch
        // from the text); a run of reads in one section costs no more.
        if (FBuilt && Sections.Stamp() == FSectionsStamp) {
            if (NameIs(static_cast<size_t>(Start), Section))
                return TAnswer::InRun;
            return Probe(Sections, Section, Key, SectionIndex, Line);
        }
        return FindUnbuilt(Sections, Start, Section, Key, SectionIndex, Line);
    }

    // Frees the table.
    void Clear() noexcept;

private:
    struct TSlot {
        const char* Line; // nullptr: a key's first line that is not kept (too long)
        uint32_t TagKey;  // hash of section and key << 8 | key length; 0: empty slot
        uint32_t SecLen;  // section position << 8 | line length
    };
    struct TSection {
        const TStringList* Lines;
        uint64_t Stamp; // the lines' change count when built
    };

    // Find while the table is not built or the section list changed.
    TAnswer FindUnbuilt(TSectionList& Sections, int Start, std::string_view Section, std::string_view Key,
                        int& SectionIndex, std::string_view& Line) noexcept;
    // Find's answer from the table, once it answers for Sections and
    // Section is not the name of section Start.
    TAnswer Probe(TSectionList& Sections, std::string_view Section, std::string_view Key, int& SectionIndex,
                  std::string_view& Line) noexcept;
    // Whether the table answers for Sections (built now if it is time).
    bool Usable(TSectionList& Sections) noexcept;
    void Build(TSectionList& Sections);
    bool NameIs(size_t Index, std::string_view Section) const noexcept
    {
        return SameText(std::string_view(FNames.data() + FNameStart[Index], FNameStart[Index + 1] - FNameStart[Index]),
                        Section);
    }

    struct TUnmap {
        size_t Bytes;
        void operator()(TSlot* Slots) const noexcept;
    };
    std::unique_ptr<TSlot[], TUnmap> FSlots{nullptr, TUnmap{0}};
    uint32_t FMask = 0;
    std::vector<TSection> FSections;
    // The sections' names side by side (name I from FNameStart[I] to
    // FNameStart[I + 1]): compared here, a name costs no fetch from the text.
    std::string FNames;
    std::vector<uint32_t> FNameStart;
    uint64_t FSectionsStamp = 0;
    // Stepped by every change of the lists the table was built from (they
    // watch it); while it holds FWatchedAtBuild, no answer needs a check of
    // its section's lines, which would cost a fetch from memory of its own.
    std::shared_ptr<uint64_t> FWatch;
    uint64_t FWatchedAtBuild = 0;
    bool FBuilt = false;
    size_t FMisses = 0; // lookups left to the ordinary search since the build
};
