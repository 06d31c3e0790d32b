// Loading, step by step: the line scanner. It finds the line ends of a
// stretch of text and turns each line into an entry of a section, applying
// the load flags; the lines stay in the text buffer as views, edited in place
// (only ever shortened).
#pragma once

#include "ini/SectionList.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

namespace IniLoad {

// The store's load flags, as one load reads them.
struct TLoadFlags {
    bool DropComments = false;
    bool DropWhiteSpace = false;
    bool DropApostrophes = false;
    bool TrimRight = false;
    bool FilterOutInvalid = false;

    bool None() const noexcept
    {
        return !DropComments && !DropWhiteSpace && !DropApostrophes && !TrimRight && !FilterOutInvalid;
    }
};

// Where lines go while a stretch of text is scanned. The stretch read on the
// loading thread adds sections straight to the store; a stretch scanned on
// another thread collects its sections, and the lines before its first
// header, for the store to take in order afterwards (Spans.h).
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
    bool stopped = false;      // met a Ctrl-Z
    std::exception_ptr error;

    TSink() = default;
    TSink(const TSink&) = delete;
    TSink& operator=(const TSink&) = delete;
    ~TSink()
    {
        for (auto& f : found)
            delete f.lines;
    }
};

class TLineScanner {
public:
    // Lines are views into Buffer, which the caller may replace by a bigger
    // one between scans. Sections found while not collecting go to Sections;
    // with KeepDuplicates clear a section whose name is held already is
    // dropped at its header (the section held first survives).
    TLineScanner(const TLoadFlags& Flags, const Classes::TTextBuffer& Buffer, TSectionList& Sections,
                 bool KeepDuplicates) noexcept
        : FFlags(Flags), FPlain(Flags.None()), FBuffer(Buffer), FSections(Sections), FKeepDuplicates(KeepDuplicates)
    {
    }

    // Takes into Sink every line of [LineStart, End) whose end is there,
    // found 64 bytes at a time; at the end of the text (AtEof) also the bytes
    // after the last full block and the last line. CR, LF and CR LF all end a
    // line: CR LF reads as a line end followed by an empty line, which is
    // ignored anyway. LineStart and ScanPos move on to where the next scan
    // goes on. Returns true at a Ctrl-Z: the text ends there.
    bool Scan(TSink& Sink, char*& LineStart, char*& ScanPos, char* End, bool AtEof);

    const Classes::TTextBuffer& Buffer() const noexcept { return FBuffer; }
    TSectionList& Sections() const noexcept { return FSections; }
    bool KeepDuplicates() const noexcept { return FKeepDuplicates; }
    // Some section was dropped because its name was held already.
    bool DroppedDuplicate() const noexcept { return FDroppedDuplicate; }
    void NoteDroppedDuplicate() noexcept { FDroppedDuplicate = true; }

private:
    void AddLine(TSink& Sink, char* S, size_t RawLength);
    void AddAnyLine(TSink& Sink, char* S, size_t RawLength);
    void AddHeader(TSink& Sink, std::string_view Name);
    size_t ApplyFlags(char* S, size_t L) const noexcept;

    const TLoadFlags FFlags;
    const bool FPlain; // no flag set: most lines of most files take the short way
    const Classes::TTextBuffer& FBuffer;
    TSectionList& FSections;
    const bool FKeepDuplicates;
    bool FDroppedDuplicate = false;
};

} // namespace IniLoad
