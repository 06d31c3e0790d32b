// The layer's controls from the keyboard: Tab reaches them in order, Space
// and Enter press them, the notebook's page keys, Esc.

#include "tests/platform/LayerTestEnv.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The object names Tab (forward) or Shift+Tab (back) gives the focus to,
// from the focused widget of Window until it comes back there (at most Limit
// steps), the start left out.
std::vector<std::string> tabWalk(QWidget* Window, bool Forward, int Limit = 60)
{
    // The key goes to whichever widget holds the focus at that step, so the walk follows the
    // window's real focus chain and not a list of children.
    std::vector<std::string> names;
    QWidget* start = Window->focusWidget();
    // Without a focused widget there is nothing to send the key to. The empty result then differs
    // from any list of expected stops.
    if (!start)
        return names;
    for (int i = 0; i < Limit; ++i) {
        // Qt takes Tab with the Shift modifier as a step back, so one key code serves both
        // directions.
        QTest::keyClick(Window->focusWidget(), Qt::Key_Tab, Forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* now = Window->focusWidget();
        // The check comes before the push, which keeps the start out of the names when the walk
        // comes round.
        if (!now || now == start)
            break;
        names.push_back(now->objectName().toStdString());
    }
    return names;
}

// A widget has the keyboard focus only while its window is active, so tests call this before they
// set or check focus. The ASSERT returns from this helper alone: the test is marked as failed, but
// its body runs on.
void showActive(TForm& Form)
{
    Form.Show();
    Form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
}

} // namespace

TEST_F(LayerTest, TabGoesThroughEachControlsPartsThenItsChildrenInTheOrderMade)
{
    TForm form(*FApp, "Form");
    form.SetBounds(0, 0, 400, 300);
    // A group made before its neighbour holds a control made after it: Tab
    // finishes the group first.
    TGroupBox group(&form, "Group");
    group.SetBounds(0, 0, 200, 100);
    TButton after(&form, "After");
    after.SetBounds(220, 0, 80, 25);
    // InGroup is made after After but belongs to the group, so order of making alone would put
    // After first. Starting from InGroup, the next stop must be After.
    TEdit inGroup(&group, "InGroup");
    inGroup.SetBounds(10, 20, 80, 20);
    // One spin button gives two stops, UpButton and then DownButton.
    TSpinButton spin(&form, "Spin");
    spin.SetBounds(220, 40, 17, 60);
    TSpeedButton tool(&form, "Tool");
    tool.SetBounds(260, 40, 25, 25);
    TProUrlLabel link(&form, "Link");
    link.SetBounds(10, 120, 100, 16);
    link.SetCaption("https://example.org/");
    // The plain label is made between the link and the notebook, and its name is missing from the
    // expected lists: Tab passes it by.
    TLabel plain(&form, "Plain");
    plain.SetCaption("not a stop");
    plain.MoveTo(10, 150);
    TTabbedNotebook book(&form, "Book");
    book.SetBounds(0, 170, 300, 120);
    book.SetPages({"One", "Two", "Three"});
    // The pages must exist before a control can be put on one, so this follows SetPages.
    TButton onPage(book.Page(1), "OnPage");
    onPage.SetBounds(10, 10, 80, 25);
    // With page 1 selected, Tab1 is the only one of the three tabs that Tab stops at, and OnPage
    // follows it as that page's child.
    book.SetPageIndex(1);
    showActive(form);
    // The walk starts here, so InGroup is in neither list. Forward it ends after OnPage, when the
    // next Tab comes back to InGroup.
    inGroup.SetFocus();
    const std::vector<std::string> forward{"After", "UpButton", "DownButton", "Tool", "Link", "Tab1", "OnPage"};
    EXPECT_EQ(tabWalk(form.Widget(), true), forward);
    EXPECT_EQ(tabWalk(form.Widget(), false), std::vector<std::string>(forward.rbegin(), forward.rend()));
    // Another page selected: its tab takes the selected one's place.
    book.SetPageIndex(2);
    inGroup.SetFocus();
    // Page 1 is now hidden and takes OnPage with it, and page 2 holds no controls. Six stops
    // remain of the seven.
    EXPECT_EQ(tabWalk(form.Widget(), true),
              (std::vector<std::string>{"After", "UpButton", "DownButton", "Tool", "Link", "Tab2"}));
}

TEST_F(LayerTest, SpaceAndEnterPressTheFocusedGlyphButtonSpinArrowAndLink)
{
    TForm form(*FApp, "Form");
    TButton save(&form, "Save");
    // Save is the default button, there to catch any Enter that the focused control fails to take
    // for itself.
    save.SetDefault(true);
    TSpeedButton tool(&form, "Tool");
    tool.SetBounds(100, 0, 25, 25);
    TSpinButton spin(&form, "Spin");
    spin.SetBounds(140, 0, 17, 60);
    TProUrlLabel link(&form, "Link");
    link.SetBounds(10, 80, 150, 16);
    link.SetCaption("https://example.org/");
    std::vector<std::string> pressed;
    save.OnClick = [&](TObject*) { pressed.push_back("save"); };
    tool.OnClick = [&](TObject*) { pressed.push_back("tool"); };
    spin.OnUpClick = [&](TObject*) { pressed.push_back("up"); };
    spin.OnDownClick = [&](TObject*) { pressed.push_back("down"); };
    showActive(form);
    struct Case {
        QWidget* Widget;
        const char* Expected;
    };
    // Each arrow is a widget of its own and is focused separately, so the spin button needs two
    // rows.
    const Case cases[] = {{tool.Widget(), "tool"}, {spin.UpButton(), "up"}, {spin.DownButton(), "down"}};
    for (const Case& c : cases) {
        // Qt has separate codes for the main Enter key (Key_Return) and the one on the keypad
        // (Key_Enter).
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            pressed.clear();
            c.Widget->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(c.Widget->hasFocus()) << c.Expected;
            QTest::keyClick(c.Widget, key);
            // Comparing the whole list also catches a key that presses twice, or one that presses
            // Save as well.
            EXPECT_EQ(pressed, std::vector<std::string>{c.Expected}) << c.Expected << " key " << key;
        }
    }
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        FRec.ShellTargets.clear();
        pressed.clear();
        link.Widget()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link.Widget(), key);
        // The link's caption is its target. It is recorded in FRec, and the exact list means one
        // key opens it once.
        EXPECT_EQ(FRec.ShellTargets, std::vector<std::string>{"https://example.org/"}) << "key " << key;
        EXPECT_TRUE(pressed.empty()) << "Enter on a link is the link's, not the default button's";
    }
}

TEST_F(LayerTest, NotebookPageKeysTurnPagesFromAnywhereInItsWindow)
{
    TForm form(*FApp, "Form");
    form.SetBounds(0, 0, 400, 300);
    TTabbedNotebook book(&form, "Book");
    book.SetBounds(0, 0, 300, 200);
    book.SetPages({"Main", "One", "Two", "Three"});
    TEdit field(book.Page(1), "Field");
    field.SetBounds(10, 10, 80, 20);
    TButton outside(&form, "Outside");
    outside.SetBounds(10, 220, 80, 25);
    int clicks = 0;
    // Counts the notebook's clicks, to show that a turn by key is reported once and a key that
    // turns nothing is not reported.
    book.OnClick = [&](TObject*) { ++clicks; };
    showActive(form);
    struct Case {
        const char* Name;
        int From;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int To;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The pages run from 0 to 3 and Ctrl+Tab goes round: from 3 it leads to 0, and backwards from
    // 0 to 3. The last row shows that Page Down without Ctrl leaves page 1 selected.
    const Case cases[] = {
        {"CtrlTabNext", 1, Qt::Key_Tab, ctrl, 2},
        {"CtrlTabFromLastToFirst", 3, Qt::Key_Tab, ctrl, 0},
        {"CtrlShiftTabBack", 1, Qt::Key_Tab, ctrlShift, 0},
        // X reports Shift+Tab as Backtab.
        {"CtrlShiftBacktabFromFirstToLast", 0, Qt::Key_Backtab, ctrlShift, 3},
        {"CtrlPageDownNext", 2, Qt::Key_PageDown, ctrl, 3},
        {"CtrlPageUpBack", 2, Qt::Key_PageUp, ctrl, 1},
        {"PlainPageDownNothing", 1, Qt::Key_PageDown, Qt::NoModifier, 1},
    };
    for (const Case& c : cases) {
        for (TControl* at : {static_cast<TControl*>(&outside), static_cast<TControl*>(&field)}) {
            book.SetPageIndex(c.From);
            // Zeroed after SetPageIndex, so that only what the key does is counted.
            clicks = 0;
            // The field sits on page 1 and can take the focus only while that page shows. For the
            // other starting pages the second pass uses the outside button again.
            QWidget* target = at == &field && c.From == 1 ? field.Widget() : outside.Widget();
            target->setFocus();
            QTest::keyClick(target, c.Key, c.Modifiers);
            EXPECT_EQ(book.PageIndex(), c.To) << c.Name << " from " << target->objectName().toStdString();
            EXPECT_EQ(clicks, c.To != c.From ? 1 : 0) << c.Name;
            // Turning from page 1 hides the field that had the focus. For CtrlTabNext the focus
            // must land on Tab(2), the tab of the page turned to.
            if (target == field.Widget() && c.To != c.From) {
                EXPECT_EQ(form.Widget()->focusWidget(), book.Tab(c.To)) << c.Name << ": the focus left with its page";
            }
        }
    }
    // Left and Right on the focused tab; no wrap at the ends.
    book.SetPageIndex(0);
    book.Tab(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(book.Tab(0), Qt::Key_Left);
    EXPECT_EQ(book.PageIndex(), 0);
    QTest::keyClick(book.Tab(0), Qt::Key_Right);
    EXPECT_EQ(book.PageIndex(), 1);
    // The focus moves with the selection, so the next arrow key is sent to Tab(1).
    EXPECT_EQ(form.Widget()->focusWidget(), book.Tab(1));
    QTest::keyClick(book.Tab(1), Qt::Key_Left);
    EXPECT_EQ(book.PageIndex(), 0);
    EXPECT_EQ(form.Widget()->focusWidget(), book.Tab(0));
    // The program turns the page: the focus goes along to the tab Tab
    // stops at.
    book.SetPageIndex(2);
    EXPECT_EQ(form.Widget()->focusWidget(), book.Tab(2));
    // Page 2 holds no controls and the field's page is hidden, so a single Tab leaves the notebook
    // for the outside button.
    QTest::keyClick(book.Tab(2), Qt::Key_Tab);
    EXPECT_EQ(form.Widget()->focusWidget(), outside.Widget());
    // A tab of a page not shown never keeps the focus.
    book.Tab(1)->setFocus(Qt::ActiveWindowFocusReason);
    // Page 2 is still selected, so focus given to Tab(1) is passed on to Tab(2).
    EXPECT_EQ(form.Widget()->focusWidget(), book.Tab(2));
}

TEST_F(LayerTest, EscPressesTheCancelButtonElseClosesOnlyAModalForm)
{
    TForm form(*FApp, "Form");
    TEdit edit(&form, "Edit");
    TButton close(&form, "Close");
    close.SetBounds(0, 40, 80, 25);
    int closes = 0;
    close.OnClick = [&](TObject*) { ++closes; };
    showActive(form);
    edit.SetFocus();
    QTest::keyClick(edit.Widget(), Qt::Key_Escape);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(form.Visible()) << "a window without a cancel button stays";
    // Once Close is the cancel button, Esc presses it although the edit keeps the focus.
    close.SetCancel(true);
    EXPECT_TRUE(close.Cancel());
    QTest::keyClick(edit.Widget(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    close.SetCancel(false);
    EXPECT_EQ(form.CancelButton(), nullptr);

    TForm dialog(*FApp, "Dialog");
    TButton ok(&dialog, "OK");
    // The only button gives mrOk, so a result of mrCancel can come only from Esc.
    ok.SetModalResult(mrOk);
    SetDialogHost(nullptr); // the real modal loop
    // ShowModal doesn't return until the dialog ends, so the key press is queued beforehand and
    // runs inside the modal loop.
    QTimer::singleShot(0, dialog.Widget(), [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
        // If nothing in the dialog has the focus, the key goes to the dialog's own window.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.Widget(), Qt::Key_Escape);
    });
    // If Esc has no effect, this ends the dialog with mrOk after five seconds, and the test fails
    // on the result instead of hanging.
    QTimer::singleShot(5000, dialog.Widget(), [&] { dialog.SetModalResult(mrOk); }); // a watchdog
    const TModalResult r = dialog.ShowModal();
    SetDialogHost(&FRec);
    EXPECT_EQ(r, mrCancel);
}

// Qt styles may hold back the focus frame until a key has moved the focus in the window. Comparing
// pictures of each control with and without focus shows that the mark is there from the start.
TEST_F(LayerTest, FocusShowsOnAControlBeforeAnyTabInItsWindow)
{
    TForm form(*FApp, "Form");
    form.SetBounds(0, 0, 300, 200);
    TCheckBox check(&form, "Check");
    check.SetBounds(10, 10, 120, 17);
    check.SetCaption("Check");
    TButton button(&form, "Button");
    button.SetBounds(10, 40, 80, 25);
    button.SetCaption("Button");
    TComboBox combo(&form, "Combo");
    combo.SetBounds(10, 80, 120, 21);
    combo.Items().SetStrings({"Right", "Left"});
    TSpeedButton tool(&form, "Tool");
    tool.SetBounds(150, 10, 25, 25);
    showActive(form);
    for (TControl* c : std::initializer_list<TControl*>{&check, &button, &combo, &tool}) {
        const std::string name = c->Name();
        // All four controls give up the focus first, so the plain picture can't already contain
        // the mark.
        tool.Widget()->clearFocus();
        for (TControl* o : std::initializer_list<TControl*>{&check, &button, &combo})
            o->Widget()->clearFocus();
        const QImage plain = c->Widget()->grab().toImage();
        // The focus that a window's activation or the program gives.
        c->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        ASSERT_TRUE(c->Widget()->hasFocus()) << name;
        const QImage focused = c->Widget()->grab().toImage();
        EXPECT_NE(plain, focused) << name << " shows no focus";
        // A click elsewhere on the window does not hide it.
        QTest::mouseClick(form.ClientWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
        // The clicked point (250, 150) lies clear of all four controls, and the picture must stay
        // the same to the pixel.
        EXPECT_EQ(c->Widget()->grab().toImage(), focused) << name << " after a click";
    }
}
