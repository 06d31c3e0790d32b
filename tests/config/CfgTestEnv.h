#pragma once
// The two windows as the program builds them, in a scratch folder that is
// the current directory, with dialogs and the error box answered by a
// recorder.

#include "app/Tools1.h"
#include "bar/Main.h"
#include "config/Config.h"
#include "platform/Vcl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

class CfgWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOldDir = fs::current_path();
        FDir = fs::temp_directory_path() /
               ("tovra-cfg-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
        fs::current_path(FOldDir);
        fs::remove_all(FDir);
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
    fs::path FOldDir;
    std::unique_ptr<TApplication> FApp;
};
