// Widget tests run without a display; discovery runs this binary without the
// test environment, so the platform is chosen here before Qt starts.
#include "tests/ProcessTestUtil.h"
#include "tests/TestDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// This binary, for the tests that start it as a probe.
std::string barTestsExe;

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--launch-probe")
        return runStartProbe(argv[2]);
    barTestsExe = std::filesystem::canonical("/proc/self/exe").string();
    TTestDesktopArgs desktop(argc, argv);
    QApplication app(desktop.Count, desktop.Args.data());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
