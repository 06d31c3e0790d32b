// StdCtrls: combo boxes, check boxes, edit fields and labels, on windows shown
// and not yet shown.

#include "tests/platform/LayerTestEnv.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Drives the controls from both sides: by program calls, and by simulated keys and clicks on the
// Qt widget behind them. On a form not yet shown, combo boxes, check boxes and edit fields keep
// their values without a Qt widget, and Show makes one that has to start with those values. The
// same state is therefore read through the control before Show and through the widget after it.
// The events counted come from simulated input.
TEST_F(LayerTest, ComboUserSelectionFiresClickThenChangeAndProgramChangesNothing)
{
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    std::vector<std::string> events;
    box.OnClick = [&](TObject*) { events.push_back("click " + std::to_string(box.ItemIndex())); };
    box.OnChange = [&](TObject*) { events.push_back("change"); };
    box.Items().SetStrings({"a", "b", "c"});
    // An insert before the selected entry, its removal and an index past the three entries are all
    // program changes, so neither handler may run.
    box.SetItemIndex(0);
    box.Items().Insert(0, "z");
    box.Items().Delete(0);
    box.SetItemIndex(7);
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_TRUE(events.empty());

    box.SetItemIndex(0);
    // Down moves from entry 0 to 1; "click 1" shows that ItemIndex already gives the new entry
    // when OnClick runs.
    QTest::keyClick(box.Widget(), Qt::Key_Down);
    EXPECT_EQ(events, (std::vector<std::string>{"click 1", "change"}));
}

// The box on the shown form has its Qt widget from the start and serves as the reference: both
// boxes get the same steps and must agree after each one.
TEST_F(LayerTest, ComboOfAHiddenWindowChangesItsSelectionAsAShownOneDoes)
{
    TForm hiddenForm(*FApp, "Hidden");
    TComboBox waiting(&hiddenForm, "Box");
    TForm shownForm(*FApp, "Shown");
    shownForm.Show();
    TComboBox made(&shownForm, "Box");
    ASSERT_EQ(hiddenForm.Widget()->findChild<QComboBox*>(), nullptr);
    ASSERT_NE(shownForm.Widget()->findChild<QComboBox*>(), nullptr);

    // Each step works on the list the earlier ones left, so their order matters: z, a, y, b, x
    // after the inserts, B for b after the put, a, y after the three deletes, then w, a, y, where
    // index 9 is past the end, and finally p, q with q selected.
    const std::vector<std::pair<const char*, std::function<void(TComboBox&)>>> steps = {
        {"insert into empty", [](TComboBox& b) { b.Items().Insert(0, "a"); }},
        {"add", [](TComboBox& b) { b.Items().Add("b"); }},
        {"select", [](TComboBox& b) { b.SetItemIndex(1); }},
        {"insert before", [](TComboBox& b) { b.Items().Insert(0, "z"); }},
        {"insert at", [](TComboBox& b) { b.Items().Insert(2, "y"); }},
        {"insert after", [](TComboBox& b) { b.Items().Insert(4, "x"); }},
        {"put", [](TComboBox& b) { b.Items().Put(3, "B"); }},
        {"delete before", [](TComboBox& b) { b.Items().Delete(0); }},
        {"delete after", [](TComboBox& b) { b.Items().Delete(3); }},
        {"delete selected", [](TComboBox& b) { b.Items().Delete(2); }},
        {"insert unselected", [](TComboBox& b) { b.Items().Insert(0, "w"); }},
        {"select past end", [](TComboBox& b) { b.SetItemIndex(9); }},
        {"select", [](TComboBox& b) { b.SetItemIndex(0); }},
        {"set strings", [](TComboBox& b) { b.Items().SetStrings({"p", "q"}); }},
        {"select", [](TComboBox& b) { b.SetItemIndex(1); }},
        {"drop-down count", [](TComboBox& b) { b.SetDropDownCount(12); }},
    };
    for (const auto& [name, step] : steps) {
        step(waiting);
        step(made);
        SCOPED_TRACE(name);
        EXPECT_EQ(waiting.ItemIndex(), made.ItemIndex());
        EXPECT_EQ(waiting.Text(), made.Text());
        EXPECT_EQ(TStrings::ToVector(waiting.Items()), TStrings::ToVector(made.Items()));
        EXPECT_EQ(waiting.DropDownCount(), made.DropDownCount());
    }
    // Neither the steps nor the reads may have made the Qt box; this has to be asked before Show.
    EXPECT_EQ(hiddenForm.Widget()->findChild<QComboBox*>(), nullptr);

    // Shown, the Qt box has the entries and the selection, and the user's
    // choice fires the events.
    hiddenForm.Show();
    auto* c = qobject_cast<QComboBox*>(waiting.Widget());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count(), 2);
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(c->currentText(), "q");
    EXPECT_EQ(c->maxVisibleItems(), 12);
    int changes = 0;
    waiting.OnChange = [&](TObject*) { ++changes; };
    QTest::keyClick(c, Qt::Key_Up);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(waiting.Text(), "p");
    waiting.Items().Clear();
    EXPECT_EQ(waiting.ItemIndex(), -1);
}

// The tick can be read back at once on the hidden form and must carry over to the QCheckBox, so
// the one click afterwards clears it.
TEST_F(LayerTest, CheckBoxOfAHiddenWindowKeepsItsStateUntilShown)
{
    TForm form(*FApp, "Form");
    TCheckBox box(&form, "Box");
    box.SetCaption("Tick");
    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(form.Widget()->findChild<QCheckBox*>(), nullptr);

    form.Show();
    auto* b = qobject_cast<QCheckBox*>(box.Widget());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(b->text(), "Tick");
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    // The click goes near the left edge, where the tick box is drawn, as the default point is the
    // centre of the widget.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(box.Checked());
}

// The bytes e9 74 e9 are not valid UTF-8, since e9 must be followed by two continuation bytes, yet
// they have to come back unchanged. Text put straight into the QLineEdit comes back as UTF-8.
TEST_F(LayerTest, EditGivesBackTheBytesTheProgramSet)
{
    TForm form(*FApp, "Form");
    TEdit edit(&form, "Edit");
    edit.SetText("\xe9t\xe9");
    EXPECT_EQ(edit.Text(), "\xe9t\xe9");
    static_cast<QLineEdit*>(edit.Widget())->setText(QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(edit.Text(), "\xc3\xa9t\xc3\xa9");
}

// Whichever is set last, caption or bounds, decides the width. "Wide" gets its bounds after its
// caption and keeps 300, while "Box" gets its bounds first, so its width of 10 gives way to the
// longer caption.
TEST_F(LayerTest, LabelsAndCheckBoxesOfAHiddenWindowFitTheirCaptionsWhenShownOrAsked)
{
    TForm form(*FApp, "Form");
    TLabel moved(&form, "Moved");
    moved.SetCaption("A caption of some length");
    moved.MoveTo(10, 20);
    TLabel asked(&form, "Asked");
    asked.SetCaption("Another caption");
    TLabel sized(&form, "Sized");
    sized.SetCaption("Sized by the program");
    sized.SetBounds(5, 6, 7, 8);
    TCheckBox box(&form, "Box");
    box.SetBounds(0, 40, 10, 17);
    box.SetCaption("A check box caption that needs room");
    TCheckBox wide(&form, "Wide");
    wide.SetCaption("Short");
    wide.SetBounds(0, 60, 300, 17);

    // A size read before the form is shown must already be the fitted one.
    EXPECT_EQ(asked.Width(), asked.Widget()->sizeHint().width());
    EXPECT_EQ(asked.Height(), asked.Widget()->sizeHint().height());
    form.Show();
    EXPECT_EQ(moved.Widget()->geometry(), QRect(QPoint(10, 20), moved.Widget()->sizeHint()));
    // A size the program sets after the caption holds.
    EXPECT_EQ(sized.Widget()->geometry(), QRect(5, 6, 7, 8));
    EXPECT_EQ(box.Widget()->width(), box.Widget()->sizeHint().width());
    EXPECT_GT(box.Widget()->width(), 10);
    EXPECT_EQ(wide.Widget()->width(), 300);
    // On the shown window a new caption is fitted at once.
    moved.SetCaption("Short");
    EXPECT_EQ(moved.Widget()->size(), moved.Widget()->sizeHint());
}

// The edits are declared after the first and the last button, so fields made only by Show must
// still be put into the tab order behind those buttons, not at its end together.
TEST_F(LayerTest, EditFieldsOfAHiddenWindowAreMadeWhenItIsShownWithTheirStateAndTabPlace)
{
    TForm form(*FApp, "Form");
    TButton first(&form, "First");
    TEdit edit(&form, "Edit");
    TButton last(&form, "Last");
    TEdit other(&form, "Other");
    edit.SetBounds(10, 20, 70, 22);
    edit.SetText("\xc3\xa9t\xc3\xa9");
    edit.SetReadOnly(true);
    edit.SetColor(clYellow);
    edit.SetHint("a hint");
    edit.SetShowHint(true);
    other.SetEnabled(false);
    other.SetVisible(false);
    // No field laid out yet, but the values are there.
    EXPECT_EQ(form.Widget()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(edit.Text(), "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_FALSE(other.Enabled());

    form.Show();
    // Looked up by name before Widget() is called, so the field has to come from Show itself.
    auto* e = qobject_cast<QLineEdit*>(form.Widget()->findChild<QWidget*>("Edit"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, edit.Widget());
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->geometry(), QRect(10, 20, 70, 22));
    EXPECT_EQ(e->text(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(edit.Text(), "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(e->toolTip(), "a hint");
    auto* o = qobject_cast<QLineEdit*>(other.Widget());
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->isEnabled());
    EXPECT_FALSE(o->isVisible());
    // Tab goes through the controls in the order they were made.
    EXPECT_EQ(first.Widget()->nextInFocusChain(), e);
    EXPECT_EQ(e->nextInFocusChain(), last.Widget());
    EXPECT_EQ(last.Widget()->nextInFocusChain(), o);

    // The user's typing fires OnChange and is read back.
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    // A read-only field ignores typing, so the flag set earlier is lifted first.
    e->setReadOnly(false);
    e->setFocus();
    QTest::keyClicks(e, "x");
    EXPECT_EQ(changes, 1);
    // The x lands before the old text, so the cursor must still stand at the start.
    EXPECT_EQ(edit.Text(), "x\xc3\xa9t\xc3\xa9");

    // Added to a window that has been shown: a field at once.
    TEdit late(&form, "Late");
    EXPECT_NE(form.Widget()->findChild<QLineEdit*>("Late"), nullptr);
}
