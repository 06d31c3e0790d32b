#pragma once
// The program's command line, read before anything else is done: no
// window, no file, no display and no single-instance guard is needed to
// answer --help, --version or --settings, or to refuse a wrong argument.

#include <cstdio>
#include <string>
#include <vector>

// What a command line asks for. Qt's own options (-style, -platform,
// -display, ...) are let through for QApplication, which takes them; Error
// holds the one line (without "tovra: " and the line end) that says what
// is wrong with another option or an argument.
struct TCommandLine {
    enum TAction { caRun, caHelp, caVersion, caSettings, caError };
    TAction Action = caRun;
    std::string Error;
};

// Reads Args (the program's name first, as in argv). Options take one dash
// or two ("-style fusion", "--style=fusion"); "-h", "--help"; "--version";
// "--settings". Help, version and settings win over each other in that
// order. An unknown option, an option without its value, a value given to
// an option that takes none and any argument that is not an option (the
// bar takes no files) are errors.
TCommandLine ParseCommandLine(const std::vector<std::string>& Args);

// Does what Command asks for, other than running the bar: help, version
// and settings go to Out, exit code 0 (1 when the settings file cannot be
// named); an error goes to Err as "tovra: ..." with a hint, exit code 2.
// Nothing is written but to Out and Err: the settings file's name is
// worked out without making its folder.
int AnswerCommandLine(const TCommandLine& Command, std::FILE* Out, std::FILE* Err);
