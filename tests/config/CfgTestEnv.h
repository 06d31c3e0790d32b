#pragma once
// The two windows as the program builds them, in a scratch folder that is
// the current directory, with dialogs and the error box answered by a
// recorder.

#include "app/Tools1.h"
#include "bar/Main.h"
#include "config/Config.h"
#include "platform/Vcl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& Path, const std::string& Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Bytes;
}

// Ten section names, one a line.
inline std::string tenSections()
{
    std::string s;
    for (int i = 1; i <= 10; ++i)
        s += "Section name " + std::to_string(i) + "\r\n";
    return s;
}

// The settings file of this program: the test binary's path with ".ini".
inline fs::path settingsFile()
{
    fs::path p = fs::read_symlink("/proc/self/exe");
    return p.replace_extension(".ini");
}

// The program folder here is the test binary's folder.
inline fs::path programDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class CfgWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test of this binary uses the one settings file beside it;
        // the tests run as parallel processes, so each holds a lock on it.
        FLock = ::open((settingsFile().string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        ASSERT_GE(FLock, 0);
        ASSERT_EQ(::flock(FLock, LOCK_EX), 0);
        removeSettings();
        FOldDir = fs::current_path();
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');  // "Name/Case" of a table
        FDir = fs::temp_directory_path() / ("tovra-cfg-" + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        fs::current_path(FDir);
        for (int i = 0; i <= 100; ++i) {
            Programs[i].clear();
            Captions[i].clear();
        }
    }

    void TearDown() override
    {
        closeWindows();
        if (!FOldDir.empty())
            fs::current_path(FOldDir);
        fs::remove_all(FDir);
        removeSettings();
        if (FLock >= 0)
            ::close(FLock);
    }

    static void removeSettings()
    {
        std::error_code ec;
        fs::remove(settingsFile(), ec);
    }

    // Creates the bar, then the configuration window, as the program does.
    void openWindows()
    {
        FApp = std::make_unique<TApplication>();
        FApp->CreateForm(BarFrm);
        FApp->CreateForm(CfgFrm);
    }

    void closeWindows()
    {
        if (FApp) {
            FApp->DestroyForms();
            FApp.reset();
        }
    }

    TDialogRecorder Rec;
    fs::path FDir;

private:
    int FLock = -1;
    fs::path FOldDir;
    std::unique_ptr<TApplication> FApp;
};
