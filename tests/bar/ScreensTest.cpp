// The bar on screens smaller than its design's desktop, and on a second
// screen: a desktop of two screens, the primary one 640 x 400 (1280 x 800
// at a scale factor of 2) and a 1920 x 1080 one to its right.

#include "tests/bar/BarTestEnv.h"
#include "host/Process.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int SmallWidth = 640, SmallHeight = 400;
constexpr int WideLeft = 640, WideWidth = 1920, WideHeight = 1080;

struct ScreenPlaceCase {
    const char* Name;
    int Horizontal, Vertical;  // ComboBox2, ComboBox3
    int BarHeight;
    int Left, Top;             // expected
};

void PrintTo(const ScreenPlaceCase& c, std::ostream* os) { *os << c.Name; }

// Right (673) and the lower tops do not fit the small screen and move just
// enough; what fits stays as designed.
const ScreenPlaceCase kSmallScreen[] = {
    {"RightUp", 0, 0, 78, SmallWidth - 128, 10},
    {"RightDownFull", 0, 1, 270, SmallWidth - 128, SmallHeight - 270},
    {"LeftDownSmallFits", 1, 1, 78, 10, 305},
    {"LeftDownAfterLaunch", 1, 1, 80, 10, SmallHeight - 80},
    {"CenterMiddleAfterLaunchFits", 2, 2, 80, 348, 269},
    {"CenterMiddleFull", 2, 2, 270, 348, SmallHeight - 270},
};

class ScreensTest : public BarTest {
protected:
    void clickSave() { click(CfgFrm->SaveBt); }
    bool inside(const TRect& Area) const
    {
        return BarFrm->Left() >= Area.Left && BarFrm->Top() >= Area.Top &&
               BarFrm->Left() + BarFrm->Width() <= Area.Left + Area.Width &&
               BarFrm->Top() + BarFrm->Height() <= Area.Top + Area.Height;
    }
};

class SmallScreenPlace : public ScreensTest, public ::testing::WithParamInterface<ScreenPlaceCase> {};

} // namespace

TEST_F(ScreensTest, TheDesktopIsTheSmallPrimaryAndAWideScreen)
{
    const std::vector<TMonitor> screens = Monitors();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].BoundsRect.Width, SmallWidth);
    EXPECT_EQ(screens[1].BoundsRect.Left, WideLeft);
}

TEST_P(SmallScreenPlace, AppearenceKeepsTheBarWholeOnItsScreen)
{
    const ScreenPlaceCase& c = GetParam();
    openWindows();
    BarFrm->SetHeight(c.BarHeight);
    CfgFrm->ComboBox2->SetItemIndex(c.Horizontal);
    CfgFrm->ComboBox3->SetItemIndex(c.Vertical);
    clickSave();
    EXPECT_EQ(BarFrm->Left(), c.Left);
    EXPECT_EQ(BarFrm->Top(), c.Top);
    EXPECT_EQ(BarFrm->Height(), c.BarHeight);
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenPlace, ::testing::ValuesIn(kSmallScreen),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScreensTest, StartPlacesTheBarWholeOnThePrimaryScreen)
{
    writeFile(settingsFile(), "[Config]\r\nPos1=0\r\nPos2=1\r\n");  // Right, Down
    openWindows();
    EXPECT_EQ(BarFrm->Left(), SmallWidth - 128);
    EXPECT_EQ(BarFrm->Top(), 305);  // created 78 high: 305 + 78 fits
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(ScreensTest, ToggleTopsAndGrowingAfterALaunchStayOnTheScreen)
{
    openWindows();
    BarFrm->Show();
    CfgFrm->ComboBox3->SetItemIndex(1);  // Down
    CfgFrm->CheckSmall->SetChecked(false);
    BarFrm->SwHiBtn->SetHint("Show Bar");
    click(BarFrm->SwHiBtn);                // full: 305 -> moved up
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->Top(), SmallHeight - 270);
    click(BarFrm->SwHiBtn);                // small: 495 -> moved up
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->Top(), SmallHeight - 78);

    // A launch makes it full again, down there: it grows upwards.
    Programs[1] = "/bin/true";
    BarFrm->ComboBox1Change(nullptr);
    TStartRecorder exec;
    click(BarFrm->Button1);
    ASSERT_EQ(exec.Calls.size(), 1u);
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->Top(), SmallHeight - 270);
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(ScreensTest, PositionsAreTakenOnTheScreenTheBarIsOn)
{
    openWindows();
    BarFrm->SetBounds(WideLeft + 1000, 500, 128, 270);
    CfgFrm->ComboBox2->SetItemIndex(0);  // Right
    CfgFrm->ComboBox3->SetItemIndex(1);  // Down
    clickSave();
    // The wide screen holds the design's positions whole.
    EXPECT_EQ(BarFrm->Left(), WideLeft + 673);
    EXPECT_EQ(BarFrm->Top(), 305);
    CfgFrm->ComboBox2->SetItemIndex(1);  // Left
    clickSave();
    EXPECT_EQ(BarFrm->Left(), WideLeft + 10);
}

TEST_F(ScreensTest, ABarLeftOutsideEveryScreenMovesBackWhenTheScreensChange)
{
    openWindows();
    BarFrm->Show();
    // What a screen that went away leaves: the window where it was.
    BarFrm->Widget()->move(WideLeft + WideWidth + 300, WideHeight + 200);
    FApp->ScreensChanged();
    FApp->ScreensChanged();  // a burst of changes acts once
    QCoreApplication::processEvents();
    EXPECT_EQ(BarFrm->Left(), WideLeft + WideWidth - 128);
    EXPECT_EQ(BarFrm->Top(), WideHeight - BarFrm->Height());
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(ScreensTest, TheConfigurationWindowFitsTheSmallScreenAndItsSaveIsReachable)
{
    openWindows();
    CfgFrm->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(CfgFrm->Widget()));
    QWidget* window = CfgFrm->Widget();
    EXPECT_GE(CfgFrm->Left(), 0);
    EXPECT_GE(CfgFrm->Top(), 0);
    EXPECT_LE(CfgFrm->Left() + window->width() + FormFrameWidth, SmallWidth);
    EXPECT_LE(CfgFrm->Top() + window->height() + FormFrameHeight, SmallHeight);
    // The design's geometry holds.
    EXPECT_EQ(CfgFrm->Width(), 565);
    EXPECT_EQ(CfgFrm->Height(), 497);
    EXPECT_EQ(CfgFrm->SaveBt->Top(), 432);
    ASSERT_TRUE(CfgFrm->Scrolled());

    QScrollArea* scroll = CfgFrm->ScrollArea();
    QWidget* save = CfgFrm->SaveBt->Widget();
    auto inView = [&] {
        return scroll->viewport()->rect().contains(QRect(save->mapTo(scroll->viewport(), QPoint(0, 0)), save->size()));
    };
    EXPECT_FALSE(inView());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(inView());
    ASSERT_FALSE(fs::exists(settingsFile()));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, save->mapTo(window, save->rect().center()));
    EXPECT_TRUE(fs::exists(settingsFile()));
    EXPECT_TRUE(FRec.Errors.empty());
}
