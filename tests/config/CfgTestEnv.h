#pragma once
// The two windows as the program builds them (the window fixture,
// WindowTestEnv.h).

#include "tests/WindowTestEnv.h"

#include "bar/Main.h"
#include "config/Config.h"

#include <string>
#include <vector>

// Ten section names, one a line.
inline std::string tenSections()
{
    std::string s;
    for (int i = 1; i <= 10; ++i)
        s += "Section name " + std::to_string(i) + "\r\n";
    return s;
}

// The program folder here is the test binary's folder.
inline fs::path programDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class CfgWindowTest : public TWindowTest {
protected:
    CfgWindowTest() : TWindowTest("tovra-cfg-") {}

    // Creates the bar, then the configuration window, as the program does.
    void openWindows()
    {
        FApp = std::make_unique<TApplication>();
        FApp->CreateForm(BarFrm);
        FApp->CreateForm(CfgFrm);
    }

    // The recorder, by the name these tests give it.
    TDialogRecorder& Rec = FRec;
};
