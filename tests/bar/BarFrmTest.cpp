// The bar window: its states, its handlers and their failure rules.

#include "tests/bar/BarTestEnv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

// One row of the toggle test. A top of -1 means that the toggle must leave Top at the 100 the test
// sets beforehand, so the expected value is chosen with "c.topFull < 0 ? 100 : c.topFull".
struct ToggleCase {
    const char* name;
    int vertical;          // ComboBox3: 0 "Up", 1 "Down", 2 "Middle"
    int topSmall;          // top after hiding; -1: unchanged
    int topFull;           // top after showing; -1: unchanged
};

// GoogleTest finds this by argument-dependent lookup and prints the name in messages instead of
// the raw bytes of the struct. It must stay in the namespace of ToggleCase for that.
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

const ToggleCase kToggleCases[] = {
    {"Up", 0, -1, -1},
    {"Down", 1, 495, 305},
    {"Middle", 2, 269, 162},
};

// BarTest supplies the windows and the recorder, WithParamInterface adds GetParam(). Tests of this
// class run once for each row of kToggleCases.
class BarToggle : public BarTest, public ::testing::WithParamInterface<ToggleCase> {};

} // namespace

// Clicks the toggle twice, from small to full and back, and checks each state completely. The hint
// names what the next click will do, so it reads "Show Bar" while the bar is small.
TEST_P(BarToggle, SwitchesHeightHintGlyphAndTop)
{
    const ToggleCase& c = GetParam();
    openWindows();
    CfgFrm->ComboBox3->SetItemIndex(c.vertical);
    // 100 is none of the tops in the table, so a bar that was moved can be told from one that was
    // left alone.
    BarFrm->SetTop(100);
    ASSERT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");

    click(BarFrm->SwHiBtn);
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Hide Bar");
    EXPECT_EQ(BarFrm->Top(), c.topFull < 0 ? 100 : c.topFull);
    // The frame takes 28 of the height in both states: 270 - 242 here and 78 - 50 after the second
    // click.
    EXPECT_EQ(BarFrm->ClientHeight(), 242);
    EXPECT_EQ(BarFrm->ClientWidth(), 120);

    click(BarFrm->SwHiBtn);
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
    EXPECT_EQ(BarFrm->Top(), c.topSmall < 0 ? 100 : c.topSmall);
    EXPECT_EQ(BarFrm->ClientHeight(), 50);
    EXPECT_TRUE(FRec.Errors.empty());
}

// The row's name becomes the last part of the test name, as in
// "Vertical/BarToggle.SwitchesHeightHintGlyphAndTop/Down". GoogleTest wants these names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vertical, BarToggle, ::testing::ValuesIn(kToggleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarTest, ToggleLoadsTheGlyphFileOfTheNewState)
{
    openWindows();
    // A marker picture as "Hide.bmp": the toggle shows it when the bar opens.
    writeFile(FDir / "Hide.bmp", readFile(fs::path(TOVRA_RESOURCES) / "InfoBtn.bmp"));
    // The file was replaced after the windows were opened, so a width of 40 proves that the click
    // reads it from disk. Closing the bar loads the other picture, which is 32 wide.
    click(BarFrm->SwHiBtn);
    EXPECT_EQ(BarFrm->SwHiBtn->Glyph().Width(), 40);
    click(BarFrm->SwHiBtn);
    EXPECT_EQ(BarFrm->SwHiBtn->Glyph().Width(), 32);
}

// Pins the order of steps in the toggle: the height changes first, then the picture is loaded, and
// only then come the hint and the top. A failed load therefore leaves the bar full with its old
// hint and place.
TEST_F(BarTest, GlyphFileErrorLeavesHintAndTopWithHeightChanged)
{
    openWindows();
    // "Down" would move the top to 305 in a complete toggle, so a top still at 100 shows that this
    // step was not reached.
    CfgFrm->ComboBox3->SetItemIndex(1);
    BarFrm->SetTop(100);
    fs::remove(FDir / "Hide.bmp");

    click(BarFrm->SwHiBtn);
    ASSERT_EQ(FRec.Errors.size(), 1u);
    EXPECT_EQ(FRec.Errors[0], "Cannot open file " + (FDir / "Hide.bmp").string());
    EXPECT_EQ(FRec.ErrorTitles[0], "Tovra");
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
    EXPECT_EQ(BarFrm->Top(), 100);

    // The program goes on: the next click reports again, nothing else.
    click(BarFrm->SwHiBtn);
    // The hint still says "Show Bar", so this click opens the bar once more and needs the same
    // missing picture. Had it closed the bar, the count would have stayed at 1.
    EXPECT_EQ(FRec.Errors.size(), 2u);
}

TEST_F(BarTest, EmptyProgramFolderLooksForGlyphsWhereTheProgramRuns)
{
    openWindows(false);
    // With automatic resizing on, activating the application opens the bar, and that is what asks
    // for "Hide.bmp" here without any click.
    CfgFrm->CheckResize->SetChecked(true);
    FApp->Activate();
    // The test program's folder holds no pictures; the program's own does.
    ASSERT_EQ(FRec.Errors.size(), 1u);
    EXPECT_EQ(FRec.Errors[0], "Cannot open file " + programFolder() + "/Hide.bmp");
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
}

TEST_F(BarTest, SectionPickMakesBarFullButKeepsHint)
{
    openWindows();
    // Keys go to the Qt widget itself because a selection set by SetItemIndex fires no handler.
    QComboBox* list = static_cast<QComboBox*>(BarFrm->ComboBox1->Widget());
    // Fires click, then change: the buttons show the new section.
    Captions[21] = "third section";
    // Each Down moves the selection by one, from 0 to 2. Button n of section s shows slot s * 10 +
    // n, so Button1 now shows slot 21.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 2);
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
    EXPECT_EQ(BarFrm->SwHiBtn->Glyph().Width(), 32);
    EXPECT_EQ(BarFrm->Button1->Caption(), "third section");

    // The next toggle keeps the height and sets the full hint.
    click(BarFrm->SwHiBtn);
    // The toggle goes by the hint and not by the height: with "Show Bar" it opens a bar that is
    // already full, so 270 stays and only the hint catches up.
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Hide Bar");
}

TEST_F(BarTest, DroppedDownSectionListShowsTenRowsOfEleven)
{
    // Ten entries fill the list; the entries of a longer "Items.txt" scroll
    // in the same ten rows.
    for (const int lines : {10, 12}) {
        SCOPED_TRACE(std::to_string(lines) + " sections");
        // The list is filled while the bar is created, so the file has to be written before
        // openWindows().
        writeFile(FDir / "Items.txt", sectionLines(lines));
        openWindows();
        BarFrm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(BarFrm->Widget()));
        auto* list = static_cast<QComboBox*>(BarFrm->ComboBox1->Widget());
        ASSERT_EQ(list->count(), lines);
        list->showPopup();
        QAbstractItemView* view = list->view();
        // The popup is a window of its own, and its rows are measured only after it is on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        for (int i = 0; i < lines; ++i)
            EXPECT_EQ(view->visualRect(list->model()->index(i, 0)).height(), 11) << "entry " << i;
        // Ten rows of 11 make 110 in both rounds. Twelve entries would need 132, hence the scroll
        // bar in the second round.
        EXPECT_EQ(view->viewport()->height(), 110);
        EXPECT_EQ(view->verticalScrollBar()->isVisible(), lines > 10);
        list->hidePopup();
        // The next round needs new windows, as these have already read the shorter file.
        closeWindows();
    }
}

// A pick by the user would make the bar 270 high. As SetItemIndex stays silent, tests that want
// the buttons refilled call ComboBox1Change themselves.
TEST_F(BarTest, SelectionByProgramFiresNoHandler)
{
    openWindows();
    BarFrm->ComboBox1->SetItemIndex(4);
    EXPECT_EQ(BarFrm->Height(), 78);
}

TEST_F(BarTest, SpinStopsAtTheFirstAndLastSection)
{
    openWindows();
    QWidget* up = BarFrm->SpinButton1->UpButton();
    QWidget* down = BarFrm->SpinButton1->DownButton();

    // Up at section 0 does nothing, not even a refill.
    Captions[1] = "changed";
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 0);
    EXPECT_NE(BarFrm->Button1->Caption(), "changed");

    // Nine clicks reach section 9 from section 0; the other three must be held there.
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 9);

    // Down at section 9 keeps it and still refills.
    Captions[91] = "last";
    // The two ends differ: up at the first section leaves the buttons alone, while down at the
    // last one fills them again, here from slot 91.
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 9);
    EXPECT_EQ(BarFrm->Button1->Caption(), "last");

    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 8);
}

// Whether a button is enabled depends on the slot's program alone. Slot 12 has a program but no
// caption and is enabled, slot 13 has only a caption and is disabled.
TEST_F(BarTest, RefillSetsCaptionsAndEnabledStatesOfTheSection)
{
    openWindows();
    // Section 1: slots 11 to 20.
    Captions[11] = "both";
    Programs[11] = "/bin/true";
    Programs[12] = "/bin/true"; // no caption
    Captions[13] = "caption only";
    BarFrm->ComboBox1->SetItemIndex(1);
    BarFrm->ComboBox1Change(nullptr);

    auto& b = BarFrm->TheButtons;
    EXPECT_EQ(b[1]->Caption(), "both");
    EXPECT_TRUE(b[1]->Enabled());
    EXPECT_EQ(b[2]->Caption(), "");
    EXPECT_TRUE(b[2]->Enabled());
    EXPECT_EQ(b[3]->Caption(), "caption only");
    EXPECT_FALSE(b[3]->Enabled());
    EXPECT_FALSE(b[10]->Enabled());

    // The idle pass: "?" for the empty caption, capitals when asked.
    CfgFrm->CheckUppercase->SetChecked(true);
    // The refill copies captions as they are, even empty ones; "?" and capitals come only with the
    // idle pass. That pass changes the buttons and leaves Captions alone, as the last check shows.
    FApp->Idle();
    EXPECT_EQ(b[1]->Caption(), "BOTH");
    EXPECT_EQ(b[2]->Caption(), "?");
    EXPECT_EQ(b[3]->Caption(), "CAPTION ONLY");
    EXPECT_EQ(b[10]->Caption(), "?");
    EXPECT_FALSE(b[3]->Enabled());
    EXPECT_EQ(Captions[11], "both");
}

TEST_F(BarTest, IdleUpperCasesOnlyTheLettersAToZ)
{
    openWindows();
    // The letters outside ASCII are written as UTF-8 bytes, and these must come through unchanged.
    // A hex escape runs on over every following hex digit, so a letter from a to f right after one
    // would need a split literal.
    Captions[1] = "caf\xc3\xa9 m\xc3\xbcller 1-2 x_y";
    Captions[2] = "Mixed";
    BarFrm->ComboBox1Change(nullptr);

    CfgFrm->CheckUppercase->SetChecked(false);
    FApp->Idle();
    EXPECT_EQ(BarFrm->Button2->Caption(), "Mixed");

    CfgFrm->CheckUppercase->SetChecked(true);
    FApp->Idle();
    EXPECT_EQ(BarFrm->Button1->Caption(), "CAF\xc3\xa9 M\xc3\xbcLLER 1-2 X_Y");
    EXPECT_EQ(BarFrm->Button2->Caption(), "MIXED");
    EXPECT_EQ(Captions[1], "caf\xc3\xa9 m\xc3\xbcller 1-2 x_y");
}

TEST_F(BarTest, IdleRunsOnceTheQueueIsEmptyAndThenSleeps)
{
    openWindows();
    BarFrm->Show();
    Captions[1] = "late";
    BarFrm->ComboBox1Change(nullptr);
    CfgFrm->CheckUppercase->SetChecked(true);

    // Count the passes the event loop makes while nothing happens.
    int passes = 0;
    // The bar's own handler is copied before it is replaced, as the counting wrapper still calls
    // it. The wrapper hands on "done" too, so the handler's own answer decides whether the loop
    // may sleep.
    TIdleEvent pass = FApp->OnIdle;
    FApp->OnIdle = [&](TObject* s, bool& done) {
        ++passes;
        pass(s, done);
    };
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    // Nothing here calls Idle() directly, so the capitals prove that the event loop made the pass
    // itself.
    EXPECT_EQ(BarFrm->Button1->Caption(), "LATE");
    EXPECT_GE(passes, 1);
    // A spinning loop would make thousands of passes in that time.
    EXPECT_LT(passes, 50);
}

TEST_F(BarTest, ActivationFollowsTheConfigurationPage)
{
    openWindows();
    Captions[31] = "fourth";
    // Page 0 is "Main", so page p belongs to section p - 1: page 4 selects section 3, whose first
    // slot is 31.
    CfgFrm->TabbedNotebook1->SetPageIndex(4);
    BarFrm->DoActivate();
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 3);
    EXPECT_EQ(BarFrm->Button1->Caption(), "fourth");

    // Page "Main" leaves the section, but the buttons are refilled.
    Captions[31] = "refilled";
    CfgFrm->TabbedNotebook1->SetPageIndex(0);
    BarFrm->DoActivate();
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 3);
    EXPECT_EQ(BarFrm->Button1->Caption(), "refilled");
    EXPECT_FALSE(CfgFrm->Visible());
}

TEST_F(BarTest, ConfigurationFollowsTheBarSection)
{
    openWindows();
    BarFrm->ComboBox1->SetItemIndex(6);
    CfgFrm->Show();
    // The same rule the other way round: section 6 is on page 7.
    EXPECT_EQ(CfgFrm->TabbedNotebook1->PageIndex(), 7);
}

TEST_F(BarTest, EveryActivationPromptsForSetUpWhileProgramFolderIsEmpty)
{
    openWindows(false);
    // Starting from page 5 makes the jump to page 0 visible; it would otherwise prove nothing.
    CfgFrm->TabbedNotebook1->SetPageIndex(5);
    BarFrm->DoActivate();
    EXPECT_TRUE(CfgFrm->Visible());
    EXPECT_EQ(CfgFrm->TabbedNotebook1->PageIndex(), 0);

    CfgFrm->Hide();
    BarFrm->DoActivate();
    EXPECT_TRUE(CfgFrm->Visible());
    EXPECT_EQ(CfgFrm->TabbedNotebook1->PageIndex(), 0);

    CfgFrm->Hide();
    // Once the folder is filled in, activation leaves the configuration window hidden, which ends
    // the prompts.
    CfgFrm->EditDir->SetText(FDir.string());
    BarFrm->DoActivate();
    EXPECT_FALSE(CfgFrm->Visible());
}

TEST_F(BarTest, AutomaticResizeFollowsTheApplication)
{
    openWindows();
    CfgFrm->CheckResize->SetChecked(true);
    BarFrm->SetTop(100);
    FApp->Activate();
    EXPECT_EQ(BarFrm->Height(), 270);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Hide Bar");
    FApp->Deactivate();
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
    EXPECT_EQ(BarFrm->Top(), 100);

    // The bar is small at this point, so an activation that still resized it would show as 270.
    CfgFrm->CheckResize->SetChecked(false);
    FApp->Activate();
    EXPECT_EQ(BarFrm->Height(), 78);
}

TEST_F(BarTest, SizeIsHeldBetweenTheLimits)
{
    openWindows();
    TMinMaxInfo info{};
    BarFrm->WMGetMinMaxInfo(info);
    EXPECT_EQ(info.ptMinTrackSize.X, 128);
    EXPECT_EQ(info.ptMinTrackSize.Y, 78);
    EXPECT_EQ(info.ptMaxTrackSize.X, 128);
    EXPECT_EQ(info.ptMaxTrackSize.Y, 270);

    // Both sizes are clamped to the limits above: 300 by 500 becomes 128 by 270, and a height of
    // 10 becomes 78. Small and full are thus the two ends of the permitted range.
    BarFrm->SetBounds(0, 0, 300, 500);
    EXPECT_EQ(BarFrm->Width(), 128);
    EXPECT_EQ(BarFrm->Height(), 270);
    BarFrm->SetHeight(10);
    EXPECT_EQ(BarFrm->Height(), 78);
    // The user cannot size it: its window has one fixed size.
    EXPECT_EQ(BarFrm->Widget()->minimumSize(), BarFrm->Widget()->maximumSize());
}

TEST_F(BarTest, ToolButtonsOpenTheirWindows)
{
    openWindows();
    click(BarFrm->SetBtn);
    EXPECT_TRUE(CfgFrm->Visible());

    // The answer is queued before the click because the modal form is answered while the click is
    // still being handled.
    FRec.ModalAnswers.push_back(mrOk);
    click(BarFrm->InfoBtn);
    EXPECT_EQ(FRec.ModalForms, std::vector<std::string>{"AboutBox"});

    FApp->SetHelpFile((fs::path(TOVRA_RESOURCES) / "HELP.HLP").string());
    click(BarFrm->HelpBtn);
    ASSERT_NE(FApp->HelpWindow(), nullptr);
    EXPECT_TRUE(FApp->HelpWindow()->isVisible());
}

TEST_F(BarTest, ExitClosesTheBarAndEndsTheLoop)
{
    openWindows();
    BarFrm->Show();
    click(BarFrm->ExitBtn);
    EXPECT_FALSE(BarFrm->Visible());
    EXPECT_TRUE(FApp->Terminated());
}

TEST_F(BarTest, DestroyingTheBarClosesTheHelp)
{
    openWindows();
    FApp->HelpCommand(HELP_INDEX, 0);
    ASSERT_NE(FApp->HelpWindow(), nullptr);
    bool closed = false;
    TNotifyEvent destroy = BarFrm->OnDestroy;
    // The help window is looked at right after the bar's own handler has run and before the rest
    // of the shutdown, so the result can be credited to that handler.
    BarFrm->OnDestroy = [&, destroy](TObject* s) {
        destroy(s);
        closed = FApp->HelpWindow() == nullptr;
    };
    closeWindows();
    EXPECT_TRUE(closed);
}

// "Items.txt" that cannot be read, or with other than ten lines.

TEST_F(BarTest, MissingSectionFileIsReportedAndBuiltInNamesServe)
{
    fs::remove(FDir / "Items.txt");
    // The application and the bar are created by hand, and only the bar, so that the report about
    // "Items.txt" comes first. Later errors are allowed for, hence the check for at least one.
    FApp = std::make_unique<TApplication>();
    FApp->CreateForm(BarFrm);
    ASSERT_GE(FRec.Errors.size(), 1u);
    EXPECT_EQ(FRec.Errors[0], "Cannot open file " + (FDir / "Items.txt").string());
    ASSERT_EQ(BarFrm->ComboBox1->Items().Count(), 10);
    EXPECT_EQ(BarFrm->ComboBox1->Items().Strings(0), "SYSTEM UTILITIES");
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 0);
    // The rest of the creation ran: the idle hook is installed.
    EXPECT_TRUE(static_cast<bool>(FApp->OnIdle));
    EXPECT_EQ(BarFrm->Height(), 78);
}

TEST_F(BarTest, ShortSectionFileKeepsTheSpinOnItsLastEntry)
{
    writeFile(FDir / "Items.txt", sectionLines(3));
    openWindows();
    ASSERT_EQ(BarFrm->ComboBox1->Items().Count(), 3);
    Captions[21] = "third";
    // Two clicks reach the last of three sections and the other three stay there. The limit is the
    // length of the list, not a fixed 9.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(BarFrm->SpinButton1->DownButton(), Qt::LeftButton);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 2);
    EXPECT_EQ(BarFrm->Button1->Caption(), "third");
}

TEST_F(BarTest, LongSectionFileNeverFormsASlotPastTheTable)
{
    writeFile(FDir / "Items.txt", sectionLines(14));
    openWindows();
    ASSERT_EQ(BarFrm->ComboBox1->Items().Count(), 14);
    Captions[91] = "tenth";
    QComboBox* list = static_cast<QComboBox*>(BarFrm->ComboBox1->Widget());
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 13);
    // The list may stand at entry 13, but SectionIndex() stops at 9. Button1 then shows slot 91;
    // without the limit it would ask for slot 131.
    EXPECT_EQ(BarFrm->SectionIndex(), 9);
    EXPECT_EQ(BarFrm->Button1->Caption(), "tenth");
    EXPECT_TRUE(FRec.Errors.empty());
}

// Holds positions, sizes and hints as numbers, so a change of the layout has to be made here as
// well.
TEST_F(BarTest, DesignLayout)
{
    openWindows();
    EXPECT_EQ(BarFrm->Caption(), "Tovra");
    EXPECT_EQ(BarFrm->BorderStyle(), bsDialog);
    EXPECT_EQ(BarFrm->BorderIcons(), biSystemMenu);
    EXPECT_EQ(BarFrm->Panel2->Height(), 53);
    EXPECT_EQ(BarFrm->Panel2->Width(), 120);
    EXPECT_EQ(BarFrm->Panel1->Top(), 53);
    struct Tool {
        TSpeedButton* b;
        int left;
        const char* hint;
    };
    // The tool buttons stand 23 apart, from 2 to 94. The hint is checked again on the Qt widget,
    // where it must arrive as the tool tip.
    for (const Tool& t : {Tool{BarFrm->SwHiBtn, 2, "Show Bar"}, Tool{BarFrm->SetBtn, 25, "Set Bar"},
                          Tool{BarFrm->InfoBtn, 48, "Information..."}, Tool{BarFrm->HelpBtn, 71, "Help"},
                          Tool{BarFrm->ExitBtn, 94, "Exit"}}) {
        EXPECT_EQ(t.b->Left(), t.left) << t.hint;
        EXPECT_EQ(t.b->Top(), 3);
        EXPECT_EQ(t.b->Hint(), t.hint);
        EXPECT_TRUE(t.b->ShowHint());
        EXPECT_EQ(t.b->Widget()->toolTip().toStdString(), t.hint);
    }
    for (int n = 1; n <= 10; ++n) {
        TButton3D* b = BarFrm->TheButtons[static_cast<size_t>(n)];
        EXPECT_EQ(b->Name(), "Button" + std::to_string(n));
        EXPECT_EQ(b->Tag(), n);
        EXPECT_EQ(b->Left(), 8);
        // The step of 18 is one less than the height of 19, so neighbours share one row of pixels:
        // Button1 covers 4 to 22 and Button2 starts at 22. Button10 starts at 166.
        EXPECT_EQ(b->Top(), 4 + 18 * (n - 1));
        EXPECT_EQ(b->Width(), 90);
        EXPECT_EQ(b->Height(), 19);
    }
    EXPECT_EQ(BarFrm->SpinButton1->Left(), 97);
    EXPECT_EQ(BarFrm->SpinButton1->Height(), 180);
    EXPECT_EQ(BarFrm->ComboBox1->DropDownCount(), 10);
}
