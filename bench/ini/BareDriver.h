// The floor every loader is measured against: read() the file through a
// 64 KiB buffer and count its line ends with memchr, keeping nothing.
#pragma once

#include <string>

namespace inibench {

// Returns the number of line feeds in the file; throws on an I/O error.
long long barePass(const std::string& path);

} // namespace inibench
