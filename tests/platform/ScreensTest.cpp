// Screens: keeping a window inside the work area of its screen.

#include "tests/platform/LayerTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct InsideCase {
    const char* Name;
    TRect Window;
    int Left, Top; // expected
};

// A 1024 x 768 screen with a 24-pixel panel at its top, and a 1280 x 800
// screen to its right whose work area is all of it.
const std::vector<TMonitor> kTwoScreens = {
    {{0, 0, 1024, 768}, {0, 24, 1024, 744}},
    {{1024, 0, 1280, 800}, {1024, 0, 1280, 800}},
};

const InsideCase kInside[] = {
    {"FitsUnchanged", {673, 305, 128, 270}, 673, 305},
    {"PastTheRightEdgeOfTheFirst", {950, 100, 128, 270}, 1024 - 128, 100},
    {"MostlyOnTheSecond", {1000, 100, 128, 270}, 1024, 100},
    {"PastTheBottom", {10, 600, 128, 270}, 10, 768 - 270},
    {"UnderThePanel", {10, 5, 128, 78}, 10, 24},
    {"BiggerThanTheAreaKeepsItsCornerIn", {-50, -50, 1100, 900}, 0, 24},
    {"OutsideEveryScreenGoesToTheNearest", {3000, 2000, 128, 270}, 1024 + 1280 - 128, 800 - 270},
    {"LeftOfEveryScreen", {-500, 300, 128, 78}, 0, 300},
};

class KeepInsideTest : public ::testing::TestWithParam<InsideCase> {};

} // namespace

TEST_P(KeepInsideTest, MovesJustEnough)
{
    const InsideCase& c = GetParam();
    const TPoint p = KeepInside(c.Window, kTwoScreens);
    EXPECT_EQ(p.X, c.Left);
    EXPECT_EQ(p.Y, c.Top);
}

INSTANTIATE_TEST_SUITE_P(Screens, KeepInsideTest, ::testing::ValuesIn(kInside),
                         [](const auto& Info) { return std::string(Info.param.Name); });
