#pragma once
// The bar and the configuration window as the program builds them, in a
// scratch folder that is the current directory and holds "Items.txt" and the
// toggle glyph files; dialogs and the error box answered by a recorder.

#include "app/Tools1.h"
#include "bar/About.h"
#include "bar/Main.h"
#include "config/Config.h"
#include "platform/Vcl.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

inline void writeFile(const fs::path& Path, const std::string& Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Bytes;
}

inline std::string readFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string sectionLines(int Count)
{
    std::string s;
    for (int i = 1; i <= Count; ++i)
        s += "Section " + std::to_string(i) + "\r\n";
    return s;
}

// The settings file of this program: the test binary's path with ".ini".
inline fs::path settingsFile()
{
    fs::path p = fs::read_symlink("/proc/self/exe");
    return p.replace_extension(".ini");
}

class BarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests run as parallel processes sharing the one settings file
        // beside the binary: each starts without one, under a lock.
        FLock = ::open((settingsFile().string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        ASSERT_GE(FLock, 0);
        ASSERT_EQ(::flock(FLock, LOCK_EX), 0);
        fs::remove(settingsFile());
        FOldDir = fs::current_path();
        FDir = fs::temp_directory_path() /
               ("tovra-bar-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        fs::current_path(FDir);
        for (const char* f : {"Show.bmp", "Hide.bmp"})
            fs::copy_file(fs::path(TOVRA_RESOURCES) / f, FDir / f);
        writeFile(FDir / "Items.txt", sectionLines(10));
        for (size_t i = 0; i <= 100; ++i) {
            Programs[i].clear();
            Captions[i].clear();
        }
    }

    void TearDown() override
    {
        closeWindows();
        fs::current_path(FOldDir);
        fs::remove_all(FDir);
        fs::remove(settingsFile());
        if (FLock >= 0)
            ::close(FLock);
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

    void closeWindows()
    {
        if (FApp) {
            FApp->DestroyForms();
            FApp.reset();
        }
    }

    void click(TControl* Control) { QTest::mouseClick(Control->Widget(), Qt::LeftButton); }

    TDialogRecorder FRec;
    std::unique_ptr<TApplication> FApp;
    fs::path FDir;
    fs::path FOldDir;
    int FLock = -1;
};
