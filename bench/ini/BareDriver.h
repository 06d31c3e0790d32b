// The floor every loader is measured against: read() the file through a
// 64 KiB buffer and count its line ends with memchr, keeping nothing.
#pragma once

#include <string>

namespace inibench {

// Returns the number of line feeds in the file; throws on an I/O error.
long long barePass(const std::string& path);

// The same, but read() whole into one new buffer of the file's size, as a
// store that keeps the file's text must at least do: the difference to
// barePass is the cost of fresh memory (page faults) for the text.
long long wholeFilePass(const std::string& path);

// The same over a read-only private mapping of the file: the page cache's
// own pages, no copy and no fresh memory for the text.
long long mappedPass(const std::string& path);

} // namespace inibench
