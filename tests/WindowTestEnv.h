#pragma once
// The fixture of the window tests (the bar's, the configuration window's,
// the program's start): a scratch folder of the test's own that is the
// current directory, no settings file beside the binary to start with, the
// launch table empty, and dialogs and the error box answered by a recorder.
// Each suite opens its windows itself (openWindows) and the fixture frees
// them after the test.

#include "tests/TestFiles.h"

#include "app/Tools1.h"
#include "platform/Vcl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The settings file of this program: the test binary's path with ".ini".
inline fs::path settingsFile()
{
    fs::path p = fs::read_symlink("/proc/self/exe");
    return p.replace_extension(".ini");
}

class TWindowTest : public ::testing::Test {
protected:
    // Folder: the scratch folder's name begins with it ("tovra-bar-").
    explicit TWindowTest(std::string Folder) : FFolder(std::move(Folder)) {}

    void SetUp() override
    {
        // Every test of a binary uses the one settings file beside it; the
        // tests run as parallel processes, so each holds a lock on it.
        FLock = ::open((settingsFile().string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        ASSERT_GE(FLock, 0);
        ASSERT_EQ(::flock(FLock, LOCK_EX), 0);
        removeSettings();
        FOldDir = fs::current_path();
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_'); // "Name/Case" of a table
        FDir = fs::temp_directory_path() / (FFolder + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        fs::current_path(FDir);
        for (size_t i = 0; i <= 100; ++i) {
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

    void closeWindows()
    {
        if (FApp) {
            FApp->DestroyForms();
            FApp.reset();
        }
    }

    TDialogRecorder FRec;
    std::unique_ptr<TApplication> FApp;
    fs::path FDir;
    fs::path FOldDir;
    int FLock = -1;

private:
    std::string FFolder;
};
