#pragma once
// One launch: every start the bar makes, of a slot's command line, of the
// files dropped on its button or of a desktop entry, goes through Launch.
// The command line is split once, by the caller (SplitCommandLine).

#include "host/Process.h"

#include <string>
#include <vector>

// The folder part of the program word, up to and including its last "/";
// empty when it has none or there is no word.
std::string ProgramFolder(const TCommandWords& Words);

// Starts Words, with each of Files as one more word of its own (beyond the
// 255 bytes of a stored command line). Checked in this order, and nothing
// starts after a failure:
// - no word: Exception 'Cannot start "": the command line is blank';
// - an unclosed quote: Exception 'Cannot start "<program word>": a quote in
//   the command line is not closed'; the directory is not changed.
// - A program word naming a desktop entry starts the application it
//   describes: the other words and Files, taken against the current
//   directory, fill its file field codes (DesktopEntry.h). It starts in the
//   entry's Path, else in the user's home folder (HOME, else the account's;
//   one that cannot be entered leaves the current directory), never in
//   StartDir, and each program it starts gets a startup notification when
//   the entry asks for one. Failure: Exception "<entry>: <what is wrong>";
//   a Path that cannot be entered: "<entry>: its Path "<path>" cannot be
//   entered (<the error>)".
// - Any other program word with a relative folder is taken from the current
//   directory; then StartDir (empty: unchanged) becomes the current
//   directory, EInOutError when it cannot ("Invalid filename" for a missing
//   one); then the program starts detached, its launch announced to the
//   desktop (StartupNotify.h: named after the program file, the id in
//   DESKTOP_STARTUP_ID, watched until its window shows). Failure: Exception
//   'Cannot start "<program word>": <reason>' (TStartResult's message).
// The directory changed to stays current.
void Launch(const TCommandWords& Words, const std::vector<std::string>& Files, const std::string& StartDir);
