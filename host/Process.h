#pragma once
// Program start and change of directory, the two system services a launch
// uses (host/Launch.h puts them together).
//
// A command line is split into words as a POSIX shell splits them (blanks
// separate words; single quotes, double quotes and backslash escapes work as
// in a shell) but nothing is expanded, globbed or substituted and no shell
// ever sees it: ";", "|", "&", "<", ">", "$", "*", "~" and "#" are ordinary
// characters. The first word is the program, searched on PATH when it holds
// no "/"; the other words are its arguments. It starts detached: a session
// of its own, every signal at its default and none blocked, no descriptor of
// the bar beyond 0, 1 and 2. The bar does not wait for it; it stays the bar's
// child until it ends, when the event loop reaps it through a pidfd, so it
// never lingers as a zombie, and it runs on when the bar ends first.

#include <string>
#include <vector>

// Result of splitting a command line. Words holds every word read; with an
// unbalanced quote (a ' or " that is never closed) Balanced is false and the
// last word holds what followed the open quote.
struct TCommandWords {
    std::vector<std::string> Words;
    bool Balanced = true;
};

// Splits a command line into words as described above. Never fails. (GLib's
// g_shell_parse_argv would split otherwise: it reads a "#" that begins a
// word as the start of a comment and refuses a trailing backslash.)
TCommandWords SplitCommandLine(const std::string& CmdLine);

// Outcome of a start: Error is 0 when the program runs, otherwise the errno
// why it does not (EISDIR for a folder given as the program) and Message says
// so in plain words, naming the program word: Cannot start "x": no such
// program.
struct TStartResult {
    int Error = 0;
    std::string Message;
    int Pid = 0; // the started program's process; 0 when none (or recorded)
    explicit operator bool() const { return Error == 0; }
};

// Starts Words (the program, then its arguments) detached, in the folder Dir
// (empty: the current directory). A program word holding a "/" is taken from
// the current directory when it is relative, before the start goes into Dir;
// one without a "/" is searched on PATH. Nothing is split or expanded. On
// failure nothing is left running and the result says why; an empty Words
// or program word is "no such program", a Dir that cannot be entered names
// the folder. A StartupId is the program's DESKTOP_STARTUP_ID (its
// environment is the bar's otherwise): it is handed to the program alone,
// never set in the bar, whose other threads may be reading the environment.
TStartResult StartDetached(const std::vector<std::string>& Words, const std::string& Dir,
                           const std::string& StartupId = {});

// The program word made absolute against the current directory when it holds
// a "/" but does not begin with one; any other word as it is.
std::string ResolveProgramWord(const std::string& Program);

// The run time's change of directory: makes Dir the current directory.
// Failure: EInOutError, code 3 "Invalid filename" for a folder that does not
// exist, otherwise the host error's code with "I/O error %d".
void ChDir(const std::string& Dir);

// For tests: while a recorder exists, StartDetached starts nothing; each call
// is appended to Calls and fails with Error when that is not 0. Recorders do
// not nest.
class TStartRecorder {
public:
    struct Call {
        std::vector<std::string> Words; // the words that would start
        std::string Dir;                // the folder it would start in
    };
    TStartRecorder();
    ~TStartRecorder();
    TStartRecorder(const TStartRecorder&) = delete;
    TStartRecorder& operator=(const TStartRecorder&) = delete;

    std::vector<Call> Calls;
    int Error = 0;
};
