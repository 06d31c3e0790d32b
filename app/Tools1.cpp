#include "app/Tools1.h"

#include "platform/SysUtils.h"
#include "host/Process.h"

std::array<std::string, 101> Programs;
std::array<std::string, 101> Captions;
TBiggerIniFile* IniFile = nullptr;
TBarFrm* BarFrm = nullptr;
TAboutBox* AboutBox = nullptr;
TCfgFrm* CfgFrm = nullptr;

const std::array<std::string, 10> DefaultSections = {
    "SYSTEM UTILITIES", "DESKTOP UTILITIES", "TOOLS",      "DOCUMENTS",  "PROGRAMMING",
    "WEB DESIGN",       "INTERNET",          "GRAPHICS",   "MULTIMEDIA", "GAMES",
};

void ExecuteFile(std::string ExeName, std::string ExeParms, std::string Initialdir, int CmdShow)
{
    (void)CmdShow; // programs show themselves on this host
    if (!ExeParms.empty())
        ExeName = CutUtf8(ExeName + " " + ExeParms, 255);
    // A command that cannot start is refused before the directory changes.
    TCommandWords split = SplitCommandLine(ExeName);
    if (split.Words.empty())
        throw Exception("Cannot start \"\": the command line is blank");
    if (!split.Balanced)
        throw Exception("Cannot start \"" + split.Words.front() + "\": a quote in the command line is not closed");
    // A relative folder in the program word is taken from the directory
    // current before the change, so "sub/prog" starts sub/prog, not sub/sub/prog.
    const std::string program = split.Words.front();
    split.Words.front() = ResolveProgramWord(program);
    if (!Initialdir.empty())
        ChDir(Initialdir);
    const TStartResult rc = StartDetached(split.Words, "");
    if (!rc)
        throw Exception(rc.Message);
}
