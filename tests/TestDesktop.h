#pragma once
// The desktop of the widget tests: the offscreen platform with the screens
// of a file, by default one 1024 x 768 screen, the desktop the bar's fixed
// positions were made for (the platform's own default is 800 x 600). The
// file is handed to Qt as "-platform offscreen:configfile=FILE", which
// takes the place of a plain "offscreen" in QT_QPA_PLATFORM; another
// platform chosen there is left alone.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef TOVRA_TEST_DESKTOP
#define TOVRA_TEST_DESKTOP TOVRA_TESTS_ROOT "/data/desktop-1024x768.json"
#endif

// Arguments for QApplication: argv with the platform option added; ArgC is
// updated. The strings live as long as the returned holder.
struct TTestDesktopArgs {
    TTestDesktopArgs(int& ArgC, char** ArgV, const char* ConfigFile = TOVRA_TEST_DESKTOP)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Platform = std::string("offscreen:configfile=") + ConfigFile;
        for (int i = 0; i < ArgC; ++i)
            Args.push_back(ArgV[i]);
        if (std::strcmp(std::getenv("QT_QPA_PLATFORM"), "offscreen") == 0) {
            Args.push_back(const_cast<char*>("-platform"));
            Args.push_back(Platform.data());
        }
        Count = static_cast<int>(Args.size());
        Args.push_back(nullptr);
    }
    std::string Platform;
    std::vector<char*> Args;
    int Count = 0;
};
