// Widget tests run without a display; discovery runs this binary without the
// test environment, so the platform is chosen here before Qt starts.
#include "tests/TestDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    TTestDesktopArgs desktop(argc, argv);
    QApplication app(desktop.Count, desktop.Args.data());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
