// Loading, step by step: a big text used in place is cut after line ends into
// spans, each scanned on a thread of its own; the store then takes their
// sections in order, just as scanning the whole text in one go adds them.
#pragma once

#include "LineScanner.h"

#include <cstddef>

namespace IniLoad {

// Whether a text of Size bytes is worth scanning in more than one span.
bool WorthSpans(size_t Size) noexcept;

// Scans the Size bytes at Data (inside Scanner.Buffer()) in spans and merges
// their sections into Scanner.Sections(); returns the section the text ends
// in (nullptr when its lines were dropped). Error: the first span's
// exception, after every thread ended.
TStringList* ScanInSpans(TLineScanner& Scanner, char* Data, size_t Size);

} // namespace IniLoad
