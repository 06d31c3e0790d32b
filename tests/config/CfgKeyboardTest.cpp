// The configuration window from the keyboard: Tab's order on each page, the
// page keys, Esc.

#include "tests/config/CfgTestEnv.h"

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// The object names Tab gives the focus to, from the selected page's tab
// until the focus comes back to it.
std::vector<std::string> tabWalk(QWidget* Window, QWidget* Start)
{
    std::vector<std::string> names;
    Start->setFocus(Qt::TabFocusReason);
    // The bound keeps the walk finite if the focus never comes back to Start. The longest list
    // expected here is a slot page's 33 names, so 80 leaves room for stray stops, which then show
    // up in the failed comparison.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(Window->focusWidget(), Qt::Key_Tab);
        QWidget* now = Window->focusWidget();
        // Start ends the walk without being listed, so the result holds just the stops between two
        // visits to the tab. A null focus widget must end it too, as the next key click needs a
        // widget to go to.
        if (!now || now == Start)
            break;
        names.push_back(now->objectName().toStdString());
    }
    return names;
}

// The expected walk over a page of ten slots: page 1 covers slots 1 to 10, page 10 covers (10 - 1)
// * 10 + 1 = 91 to 100. Each slot gives its caption, program and browse button in turn, and the
// three buttons at the bottom come last.
std::vector<std::string> slotPage(int Page)
{
    std::vector<std::string> names;
    for (int n = (Page - 1) * 10 + 1; n <= Page * 10; ++n)
        for (const char* field : {"EditCap", "EditProg", "BrowseBt"})
            names.push_back(field + std::to_string(n));
    for (const char* b : {"CloseBt", "SaveBt", "SavecloseBt"})
        names.push_back(b);
    return names;
}

struct TabOrderCase {
    const char* Name;
    int Page;
    std::vector<std::string> Expected;
};

const TabOrderCase kTabOrder[] = {
    // Group by group, each group's rows left to right; "Title BackColor"'s
    // field is disabled.
    {"Main", 0,
     {"BackColBt", "BtBaclColBt", "EditCol2", "ButColBt", "EditCol3", "ScBtCar", "EditFont1", "DefaultBt",
      "CheckUppercase", "CheckImage", "BitBtn2", "CheckStretch1", "ComboBox2", "ComboBox3", "ComboBox1", "Edit1",
      "ChangeBtn", "EditDir", "SpeedButton1", "CheckSmall", "CheckMin", "CheckResize", "CheckOnTop", "EditKey",
      "CloseBt", "SaveBt", "SavecloseBt"}},
    {"Section1", 1, slotPage(1)},
    {"Section10", 10, slotPage(10)},
};

class CfgTabOrderTest : public CfgWindowTest, public ::testing::WithParamInterface<TabOrderCase> {};

} // namespace

TEST_P(CfgTabOrderTest, TabReachesEveryControlOfThePageInReadingOrder)
{
    const TabOrderCase& c = GetParam();
    writeFile("Items.txt", tenSections());
    openWindows();
    CfgFrm->Show();
    CfgFrm->TabbedNotebook1->SetPageIndex(c.Page);
    QWidget* tab = CfgFrm->TabbedNotebook1->Tab(c.Page);
    EXPECT_EQ(tabWalk(CfgFrm->Widget(), tab), c.Expected);
    // Shift+Tab goes back the same way.
    std::vector<std::string> back;
    // Starts from the tab again, so the way back doesn't depend on where the forward walk stopped.
    tab->setFocus(Qt::TabFocusReason);
    // One step for each expected name: the first Shift+Tab from the tab must land on the last
    // control, SavecloseBt, and the last step on the first control. The tab itself is never
    // reached, so it is missing from the list as it is in the forward one.
    for (size_t i = 0; i < c.Expected.size(); ++i) {
        QTest::keyClick(CfgFrm->Widget()->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.push_back(CfgFrm->Widget()->focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(back, std::vector<std::string>(c.Expected.rbegin(), c.Expected.rend()));
}

INSTANTIATE_TEST_SUITE_P(Cfg, CfgTabOrderTest, ::testing::ValuesIn(kTabOrder),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CfgWindowTest, CtrlTabTurnsThePageAndEscClosesTheWindow)
{
    writeFile("Items.txt", tenSections());
    openWindows();
    CfgFrm->Show();
    TTabbedNotebook* nb = CfgFrm->TabbedNotebook1;
    nb->SetPageIndex(1);
    // Slot 3 lies on page 1, so the key is sent from a field inside the page and not from the tab.
    CfgFrm->EditProg[3]->SetFocus();
    QTest::keyClick(CfgFrm->EditProg[3]->Widget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(nb->PageIndex(), 2);
    // Turning the page moves the focus to the new page's tab. The following keys therefore go to
    // Tab(2) and then Tab(1), stepping from page 2 to 1 to 0.
    EXPECT_EQ(CfgFrm->Widget()->focusWidget(), nb->Tab(2));
    QTest::keyClick(nb->Tab(2), Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(nb->Tab(1), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(nb->PageIndex(), 0);
    CfgFrm->CheckSmall->SetFocus();
    QTest::keyClick(CfgFrm->CheckSmall->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(CfgFrm->Visible());
    EXPECT_TRUE(Rec.Errors.empty());
}
