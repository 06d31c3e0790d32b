// Loading, step by step: a big text used in place is cut after line ends into
// spans, each scanned on a thread of its own; the store then takes their
// sections in order, just as scanning the whole text in one go adds them.
#pragma once

#include "ini/LineScanner.h"

#include <cstddef>
#include <functional>

namespace IniLoad {

// Pieces of at least the span size that a text of Size bytes is handled in,
// one a core and at most eight.
size_t SpanCount(size_t Size) noexcept;

// Runs Work(0) to Work(N - 1), the first on this thread and the others on
// threads of their own while they can be had (the rest then here); returns
// when all have ended. Work must not throw.
void RunInParallel(size_t N, const std::function<void(size_t)>& Work);

// Whether a text of Size bytes is worth scanning in more than one span.
bool WorthSpans(size_t Size) noexcept;

// Fills, on reading thread Thread (0 to SpanCount - 1), the Length bytes at
// At, which stand at the same offset in the file as in the text; false on a
// read error or an early end of the file.
using TReadAt = std::function<bool(size_t Thread, char* At, size_t Length)>;

// Reads the Size bytes at Data (inside Scanner.Buffer()) with Read, in spans
// on SpanCount(Size) threads, each scanning what it has read while it is
// still in the processor's cache. Each thread reads a stretch of the text in
// order, then helps with the others' spans left. If every read succeeded,
// merges the spans' sections into Scanner.Sections() as ScanInSpans does and
// returns true with Last the section the text ends in; false: nothing was
// added. Error: the first span's exception, after every thread ended.
bool ReadAndScanInSpans(TLineScanner& Scanner, char* Data, size_t Size, const TReadAt& Read, TStringList*& Last);

// Scans the Size bytes at Data (inside Scanner.Buffer()) in spans and merges
// their sections into Scanner.Sections(); returns the section the text ends
// in (nullptr when its lines were dropped). Error: the first span's
// exception, after every thread ended.
TStringList* ScanInSpans(TLineScanner& Scanner, char* Data, size_t Size);

} // namespace IniLoad
