// Loading, step by step: the text source. A file's text comes into one buffer
// the store keeps (its lines stay there as views): a big file is used in
// place under a lease where one can be had (LeasedMap.h), its pages read in
// first on several threads where they are not in the page cache; any other
// big file is read in spans on several threads, and a small one chunk by
// chunk, each chunk scanned while it is still in the processor's cache.
#pragma once

#include "ini/StringList.h"
#include "ini/LeasedMap.h"
#include "ini/UniqueFd.h"

#include <cstddef>
#include <functional>
#include <string>

class TStringList;

namespace IniLoad {

class TLineScanner;

class TTextSource {
public:
    // Opens the file Name for loading. false: nothing to load (no such
    // file). A folder: EInOutError EISDIR; a FIFO, a device or anything else
    // that is no regular file: EInOutError EINVAL; other errors: EInOutError.
    bool Open(const std::string& Name);

    // The file's size when it was opened.
    size_t Size() const noexcept { return FSize; }

    // How the text comes in, and so how it is scanned.
    enum class TWay {
        InPlace,            // used in place, Data() and Length() hold it: one scan
        InPlaceInSpans,     // the same, scanned in spans on several threads
        ReadInPlaceInSpans, // used in place, its pages read in by ReadInSpans
        ReadInSpans,        // read into a buffer by ReadInSpans
        ReadInChunks,       // read into a buffer by ReadAll
    };
    // Chooses the way, the one place that does: a big file is used in place
    // where a lease can be had, else read into a buffer made here; a big one
    // is handled in spans on several threads where that is worth it.
    void Prepare();
    TWay Way() const noexcept { return FWay; }
    char* Data() const noexcept { return FData; }
    size_t Length() const noexcept { return FLength; }
    // The buffer the text lies in.
    const Classes::TTextBuffer& Buffer() const noexcept { return FBuffer; }
    // Of a text used in place: set once the text is no longer the file's
    // (LeasedMap.h); nullptr for a text read.
    const LeasedMap::TLostFlag& Lost() const noexcept { return FLost; }

    // Ways ReadInPlaceInSpans and ReadInSpans: reads the file in spans on
    // several threads at once, up to its size when opened, each span
    // scanned as it comes (Spans.h); Last is the section the text ends in. A
    // file used in place is read in through its mapping so, and into a
    // buffer of the store's own should that fail. false (a read error, a
    // file cut short meanwhile): nothing was added, and ReadAll reads the
    // file from its start.
    bool ReadInSpans(TLineScanner& Scanner, TStringList*& Last);

    // Scans the text read so far, from LineStart and ScanPos on up to End,
    // moving both on; AtEof at the end of the file. true: the text ends here.
    using TScan = std::function<bool(char*& LineStart, char*& ScanPos, char* End, bool AtEof)>;
    // Reads the file into the buffer, up to its end or its size when opened,
    // scanning each chunk as it comes. Read error: EInOutError, the lines
    // read whole so far stay.
    void ReadAll(const TScan& Scan);

    // Closes the file. Error: EInOutError.
    void Close();

private:
    bool ReadInPlaceInSpans(TLineScanner& Scanner, TStringList*& Last);

    TUniqueFd FFile;
    size_t FSize = 0;
    TWay FWay = TWay::ReadInChunks;
    Classes::TTextBuffer FBuffer;
    LeasedMap::TLostFlag FLost;
    char* FData = nullptr;
    size_t FLength = 0;
};

} // namespace IniLoad
