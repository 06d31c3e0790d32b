/*
 * Defines the launch table, the settings store and the window pointers other units share, and
 * starts programs from a joined command line.
 */
#include "app/Tools1.h"

#include "host/Launch.h"
#include "platform/SysUtils.h"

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
    // The limit covers name, space and parameters together: a 250-byte name leaves 4 bytes for
    // parameters.
    if (!ExeParms.empty())
        ExeName = CutUtf8(ExeName + " " + ExeParms, kCommandLineMax);
    Launch(SplitCommandLine(ExeName), {}, Initialdir);
}
