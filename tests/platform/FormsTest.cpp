// Forms: geometry, staying on top, closing, activation, Enter, and a form
// bigger than the work area of its screen (the test platform's).

#include "tests/platform/LayerTestEnv.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST_F(LayerTest, FormGeometryIsTheOuterWindowLessTheDesignFrame)
{
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsDialog);
    form.SetBounds(341, 48, 128, 270);
    EXPECT_EQ(form.Width(), 128);
    EXPECT_EQ(form.Height(), 270);
    EXPECT_EQ(form.ClientWidth(), 120);
    EXPECT_EQ(form.ClientHeight(), 242);
    EXPECT_EQ(form.Left(), 341);
    EXPECT_EQ(form.Top(), 48);
    form.SetClientHeight(50);
    EXPECT_EQ(form.Height(), 78);

    // An aligned panel follows the client area.
    TPanel top(&form, "Top");
    top.SetBounds(0, 0, 10, 20);
    top.SetAlign(alTop);
    TPanel rest(&form, "Rest");
    rest.SetAlign(alClient);
    form.SetHeight(270);
    EXPECT_EQ(top.Width(), 120);
    EXPECT_EQ(rest.Top(), 20);
    EXPECT_EQ(rest.Height(), 222);
}

TEST_F(LayerTest, FormsShownWhileTheMainFormStaysOnTopStayOnTopToo)
{
    TPlain* main = nullptr;
    TPlain* other = nullptr;
    FApp->CreateForm(main);
    FApp->CreateForm(other);
    main->SetFormStyle(fsStayOnTop);
    main->Show();
    other->Show();
    EXPECT_TRUE(other->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(other->FormStyle(), fsNormal);
    other->Hide();
    main->SetFormStyle(fsNormal);
    other->Show();
    EXPECT_FALSE(other->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    // A change of the main form's style reaches a form already shown.
    main->SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(other->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(other->Visible());
    FApp->DestroyForms();
}

TEST_F(LayerTest, StayOnTopKeepsTheOtherFlagsAndAShownWindowInPlace)
{
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsDialog);
    form.SetBorderIcons(biSystemMenu);
    form.SetBounds(341, 48, 128, 270);
    const Qt::WindowFlags designed = form.Widget()->windowFlags();

    // Before the first show the flag is simply set.
    form.SetFormStyle(fsStayOnTop);
    EXPECT_EQ(form.Widget()->windowFlags(), designed | Qt::WindowStaysOnTopHint);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QWindow* window = form.Widget()->windowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);

    // On the shown window: neither hidden nor made anew, and where it was.
    int hides = 0;
    TEventCounter counter(QEvent::Hide, hides);
    form.Widget()->installEventFilter(&counter);
    for (TFormStyle style : {fsNormal, fsStayOnTop, fsNormal}) {
        form.SetFormStyle(style);
        const Qt::WindowFlags expected = style == fsStayOnTop ? designed | Qt::WindowStaysOnTopHint : designed;
        EXPECT_EQ(form.Widget()->windowFlags(), expected);
        EXPECT_EQ(form.Widget()->windowHandle(), window);
        EXPECT_EQ(window->flags(), expected);
    }
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Left(), 341);
    EXPECT_EQ(form.Top(), 48);
    EXPECT_EQ(form.Height(), 270);
    form.Widget()->removeEventFilter(&counter);
}

TEST_F(LayerTest, ClosingTheMainFormEndsTheLoopOthersOnlyHide)
{
    TForm* main = nullptr;
    TForm* other = nullptr;
    struct TMain : TForm {
        explicit TMain(TApplication& A) : TForm(A, "Main") {}
    };
    TMain* m = nullptr;
    TMain* o = nullptr;
    FApp->CreateForm(m);
    FApp->CreateForm(o);
    main = m;
    other = o;
    other->Show();
    other->Close();
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(FApp->Terminated());
    QTimer::singleShot(0, [&] { main->Widget()->close(); });
    FApp->Run(); // returns once the main window is closed from outside
    EXPECT_TRUE(FApp->Terminated());
    EXPECT_EQ(FApp->FormCount(), 2);
}

TEST_F(LayerTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton)
{
    TForm form(*FApp, "Form");
    TEdit edit(&form, "Edit");
    TButton save(&form, "Save");
    TButton other(&form, "Other");
    TCheckBox check(&form, "Check");
    check.SetBounds(0, 60, 80, 17);
    TComboBox list(&form, "List");
    list.SetBounds(0, 80, 80, 20);
    list.Items().Add("one");
    TTabbedNotebook book(&form, "Book");
    book.SetBounds(0, 100, 200, 100);
    book.SetPages({"Main", "Section 1"});
    save.SetDefault(true);
    std::vector<std::string> pressed;
    save.OnClick = [&](TObject*) { pressed.push_back("save"); };
    other.OnClick = [&](TObject*) { pressed.push_back("other"); };
    form.Show();
    edit.SetFocus();
    QTest::keyClick(edit.Widget(), Qt::Key_Return);
    other.SetFocus();
    QTest::keyClick(other.Widget(), Qt::Key_Return);
    // A check box, a list and a notebook tab: Save, nothing else changes.
    check.SetFocus();
    QTest::keyClick(check.Widget(), Qt::Key_Return);
    EXPECT_FALSE(check.Checked());
    QTest::keyClick(check.Widget(), Qt::Key_Enter);
    EXPECT_FALSE(check.Checked());
    list.SetFocus();
    QTest::keyClick(list.Widget(), Qt::Key_Return);
    QWidget* tab = book.Widget()->findChild<QWidget*>("Tab1");
    ASSERT_NE(tab, nullptr);
    tab->setFocus();
    QTest::keyClick(tab, Qt::Key_Return);
    EXPECT_EQ(book.PageIndex(), 0);
    EXPECT_EQ(pressed, (std::vector<std::string>{"save", "other", "save", "save", "save", "save"}));
    // Space still toggles the check box.
    check.SetFocus();
    QTest::keyClick(check.Widget(), Qt::Key_Space);
    EXPECT_TRUE(check.Checked());
}

TEST_F(LayerTest, FormActivationFiresWhenItBecomesTheActiveForm)
{
    TForm a(*FApp, "A");
    TForm b(*FApp, "B");
    std::vector<std::string> events;
    a.OnActivate = [&](TObject*) { events.push_back("A"); };
    b.OnActivate = [&](TObject*) { events.push_back("B"); };
    a.Show();
    // The window system's late report of the same activation, and focus
    // coming back after an error box: A is still the active form.
    a.WindowActivated();
    a.WindowActivated();
    b.Show();
    a.WindowActivated();
    // Coming back from another program activates it again.
    FApp->Deactivate();
    a.WindowActivated();
    // A hidden form shown again is activated again.
    a.Hide();
    a.Show();
    EXPECT_EQ(events, (std::vector<std::string>{"A", "B", "A", "A", "A"}));
}

namespace {

// Sizes and places relative to the work area: a size of N + the area's, a
// place at the area's edge (Edge).
constexpr int Edge = -1;

struct FitCase {
    const char* Name;
    int Left, Top;
    int Width, Height;         // design size, added to the area's where Past
    bool WidthPast, HeightPast;
    bool Across, Down;         // a horizontal / vertical scroll bar expected
    int ShownLeft, ShownTop;   // the window's place
};

const FitCase kFit[] = {
    {"FitsUnchanged", 50, 60, 300, 200, false, false, false, false, 50, 60},
    {"AsBigAsTheArea", 0, 0, 0, 0, true, true, false, false, 0, 0},
    {"TooTallScrollsDownOnly", 100, 50, 400, 300, false, true, false, true, 100, Edge},
    {"TooWideScrollsAcrossOnly", 300, 100, 400, 300, true, false, true, false, Edge, 100},
    {"TooBigBoth", -20, -20, 200, 100, true, true, true, true, Edge, Edge},
};

class FormOnScreen : public LayerTest, public ::testing::WithParamInterface<FitCase> {};

} // namespace

TEST_P(FormOnScreen, IsShownWholeAndScrollsOnlyWhatDoesNotFit)
{
    const FitCase& c = GetParam();
    const TRect area = Monitors()[0].WorkareaRect;
    const int width = c.Width + (c.WidthPast ? area.Width : 0);
    const int height = c.Height + (c.HeightPast ? area.Height : 0);
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsSingle);
    form.SetBounds(c.Left, c.Top, width, height);
    const int clientWidth = width - FormFrameWidth, clientHeight = height - FormFrameHeight;
    TButton corner(&form, "Corner");
    corner.SetBounds(clientWidth - 60, clientHeight - 70, 50, 20);
    TPanel bottom(&form, "Bottom");
    bottom.SetBounds(0, 0, 10, 40);
    bottom.SetAlign(alBottom);
    int clicks = 0;
    corner.OnClick = [&](TObject*) { ++clicks; };
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QWidget* window = form.Widget();
    QScrollArea* scroll = form.ScrollArea();

    // The window and the design frame lie inside the screen.
    EXPECT_EQ(form.Left(), c.ShownLeft == Edge ? area.Left : c.ShownLeft);
    EXPECT_EQ(form.Top(), c.ShownTop == Edge ? area.Top : c.ShownTop);
    EXPECT_LE(form.Left() + window->width() + FormFrameWidth, area.Left + area.Width);
    EXPECT_LE(form.Top() + window->height() + FormFrameHeight, area.Top + area.Height);
    // The form keeps its design size and its controls their places.
    EXPECT_EQ(form.Width(), width);
    EXPECT_EQ(form.Height(), height);
    EXPECT_EQ(corner.Left(), clientWidth - 60);
    EXPECT_EQ(bottom.Top(), clientHeight - 40);
    EXPECT_EQ(bottom.Width(), clientWidth);
    EXPECT_EQ(form.Scrolled(), c.Across || c.Down);
    if (!form.Scrolled()) {
        EXPECT_EQ(window->size(), QSize(clientWidth, clientHeight));
    }
    EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.Across);
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.Down);

    // The corner's button is reached by scrolling to it, and a click where
    // the window shows it presses it.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect shown(corner.Widget()->mapTo(scroll->viewport(), QPoint(0, 0)), corner.Widget()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "shown at " << shown.x() << "," << shown.y();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      corner.Widget()->mapTo(window, corner.Widget()->rect().center()));
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, FormOnScreen, ::testing::ValuesIn(kFit),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LayerTest, TabScrollsToTheControlItReachesInAFormBiggerThanTheScreen)
{
    TForm form(*FApp, "Form");
    const int height = Monitors()[0].WorkareaRect.Height + 400;
    form.SetBounds(0, 0, 400, height);
    TButton top(&form, "Top");
    top.SetBounds(10, 10, 80, 25);
    TButton low(&form, "Low");
    low.SetBounds(10, height - 100, 80, 25);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->activateWindow();
    top.SetFocus();
    QScrollArea* scroll = form.ScrollArea();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    QTest::keyClick(top.Widget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), low.Widget());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    const QRect shown(low.Widget()->mapTo(scroll->viewport(), QPoint(0, 0)), low.Widget()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}
