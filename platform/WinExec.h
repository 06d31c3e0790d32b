#pragma once
// Program start and change of directory, the two system services a launch
// uses.
//
// WinExec here: the command line is split into words as a POSIX shell splits
// them (blanks separate words; single quotes, double quotes and backslash
// escapes work as in a shell) but nothing is expanded, globbed or
// substituted and no shell ever sees it: ";", "|", "&", "<", ">", "$", "*",
// "~" and "#" are ordinary characters. The first word is the program,
// searched on PATH when it holds no "/"; the other words are its arguments.
// It starts in the current directory, detached (its own session, not a child
// of the bar), so the bar neither waits for it nor leaves a zombie behind,
// and it inherits no descriptor of the bar beyond 0, 1 and 2.

#include <string>
#include <vector>

// Result of splitting a command line. Words holds every word read; with an
// unbalanced quote (a ' or " that is never closed) Balanced is false and the
// last word holds what followed the open quote.
struct TCommandWords {
    std::vector<std::string> Words;
    bool Balanced = true;
};

// Splits a command line into words as described above. Never fails.
TCommandWords SplitCommandLine(const std::string& CmdLine);

// Starts the program of CmdLine. CmdShow (5 = show normally) is accepted for
// the caller's sake and has no effect on this host.
// Result: 33 when the program started; below 32 when it did not:
//   0  out of resources (no process or descriptor could be made)
//   2  file not found (also an empty or unbalanced command line)
//   3  path not found (a part of the program's path is not a folder, or the
//      path is too long or loops)
//   5  access denied (no execute permission, or the program is a folder)
//  11  not an executable file (no format the host can run)
// Nothing is left running when the start fails.
int WinExec(const std::string& CmdLine, int CmdShow);

// The run time's change of directory: makes Dir the current directory.
// Failure: EInOutError, code 3 "Invalid filename" for a folder that does not
// exist, otherwise the host error's code with "I/O error %d".
void ChDir(const std::string& Dir);

// For tests: while a recorder exists, WinExec starts nothing; it appends the
// call, with the current directory at that moment, to Calls and returns
// Result. Recorders do not nest.
class TWinExecRecorder {
public:
    struct Call {
        std::string CmdLine;
        int CmdShow = 0;
        std::string Dir;
    };
    TWinExecRecorder();
    ~TWinExecRecorder();
    TWinExecRecorder(const TWinExecRecorder&) = delete;
    TWinExecRecorder& operator=(const TWinExecRecorder&) = delete;

    std::vector<Call> Calls;
    int Result = 33;
};
