#pragma once
// The help file's absolute path, fixed when the program is built: a record
// in the program's data, a mark followed by the path and zeros up to a
// fixed size. The build folder's program names the build folder's help
// file; an install writes the installed help file's path into the record of
// the installed copy (SetHelpFile), as it rewrites the copy's library path.

#include <cstddef>

// A macro, so that only the record itself puts the mark into the program.
#define TOVRA_HELP_FILE_MARK "\x7f" "TOVRA-HELP-FILE:"
inline constexpr std::size_t HelpFileMarkSize = sizeof(TOVRA_HELP_FILE_MARK) - 1;
inline constexpr std::size_t HelpFileRecordSize = 4096;

// The path the record holds.
const char* HelpFilePath();
