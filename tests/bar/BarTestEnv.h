#pragma once
// The bar and the configuration window as the program builds them (the
// window fixture, WindowTestEnv.h), in a scratch folder that holds
// "Items.txt" and the toggle glyph files.

#include "tests/WindowTestEnv.h"

#include "bar/About.h"
#include "bar/Main.h"
#include "config/Config.h"

#include <QTest>

#include <string>

inline std::string sectionLines(int Count)
{
    std::string s;
    for (int i = 1; i <= Count; ++i)
        s += "Section " + std::to_string(i) + "\r\n";
    return s;
}

class BarTest : public TWindowTest {
protected:
    BarTest() : TWindowTest("tovra-bar-") {}

    void SetUp() override
    {
        TWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* f : {"Show.bmp", "Hide.bmp"})
            fs::copy_file(fs::path(TOVRA_RESOURCES) / f, FDir / f);
        writeFile(FDir / "Items.txt", sectionLines(10));
    }

    // The three windows in the program's order; the program folder set to
    // the scratch folder unless SetUpDone is false.
    void openWindows(bool SetUpDone = true)
    {
        FApp = std::make_unique<TApplication>();
        FApp->CreateForm(BarFrm);
        FApp->CreateForm(AboutBox);
        FApp->CreateForm(CfgFrm);
        if (SetUpDone)
            CfgFrm->EditDir->SetText(FDir.string());
        FRec.Errors.clear();
    }

    void click(TControl* Control) { QTest::mouseClick(Control->Widget(), Qt::LeftButton); }
};
