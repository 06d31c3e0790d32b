#pragma once
// Desktop entries: ".desktop" files that describe an application, as the
// desktop's menus list them. GLib's GIO reads them: the key file, the Name in
// the user's language, Type, TryExec and the program of Exec, which must be
// found. The field codes of Exec are filled here, since GIO fills them only
// inside its own launcher, and the bar starts programs with its own detached
// start (host/Process.h); host/Launch.h starts an entry.

#include <string>
#include <vector>

// The file name ends in ".desktop" (any case).
bool IsDesktopEntry(const std::string& FileName);

// What one desktop entry starts.
struct TDesktopCommand {
    // One argument vector per program to start: an Exec that takes a single
    // file (%f, %u) starts once for each of several files. With
    // Terminal=true each vector runs in the user's terminal emulator.
    std::vector<std::vector<std::string>> Instances;
    // The entry's Path (its start directory); empty when it has none.
    std::string Path;
    // The entry's Name in the user's language and its Icon, and whether the
    // program ends the desktop's launch feedback itself (StartupNotify).
    std::string Name;
    std::string Icon;
    bool StartupNotify = false;
};

// Reads the entry FileName and fills the field codes of its Exec with Files
// (local paths; %u and %U take them as file URLs): %f, %F, %u, %U, %i (the
// Icon), %c (the Name), %k (the entry's own file) and %% (a "%"); the
// deprecated codes and a file code without files are removed. An Exec
// without a file code ignores Files.
// Failure (nothing to start): Exception "<file name>: <what is wrong>", for a
// file that cannot be read or is not a regular file of at most 1 MiB, one
// that is no key file or has no [Desktop Entry] group, a Type other than
// Application, no Exec, an Exec that cannot be split, a TryExec or an Exec
// program that is not found, and Terminal=true with no terminal emulator.
TDesktopCommand DesktopEntryCommand(const std::string& FileName, const std::vector<std::string>& Files);

// The entry's Name in the user's language; empty when the file is no
// readable desktop entry of an application.
std::string DesktopEntryName(const std::string& FileName);

// Where the user's and the system's desktop entries are kept, the user's
// first: "applications" in XDG_DATA_HOME and in each of XDG_DATA_DIRS (or
// their defaults), each that exists once.
std::vector<std::string> DesktopEntryFolders();

// The terminal emulator that runs an entry with Terminal=true: the first
// found on PATH of xdg-terminal-exec (the command follows directly),
// x-terminal-emulator, gnome-terminal ("--"), konsole and xterm ("-e"). Its
// words come before the program's; empty when none is found.
std::vector<std::string> TerminalCommand();
