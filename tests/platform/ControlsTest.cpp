// Controls: the base of every visible control: alignment, the widgets of a
// window not yet shown, the hook of a control being shown.

#include "tests/platform/LayerTestEnv.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/socket.h>

TEST_F(LayerTest, AlignedChildrenFollowAClientResizedFromOutside)
{
    // The form already has a child widget when the first aligned control
    // comes: the watcher must still be installed, once.
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsSizeable);
    form.SetBounds(0, 0, 128, 270);
    TPanel loose(&form, "Loose");
    loose.SetBounds(5, 5, 10, 10);
    TPanel top(&form, "Top");
    top.SetBounds(0, 0, 10, 20);
    top.SetAlign(alTop);
    TPanel bottom(&form, "Bottom");
    bottom.SetBounds(0, 0, 10, 30);
    bottom.SetAlign(alBottom);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    // As the window manager would: the window changes size directly.
    form.Widget()->resize(300, 200);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(top.Width(), 300);
    EXPECT_EQ(bottom.Top(), 170);
    EXPECT_EQ(form.ClientWidget()->findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
}

TEST_F(LayerTest, ControlsOfAHiddenWindowAppearWithItAndOneHiddenStaysHidden)
{
    TForm form(*FApp, "Form");
    TPanel shown(&form, "Shown");
    TPanel hidden(&form, "Hidden");
    hidden.SetVisible(false);
    EXPECT_TRUE(shown.Visible());
    EXPECT_FALSE(shown.Widget()->isVisible());
    form.Show();
    EXPECT_TRUE(shown.Widget()->isVisible());
    EXPECT_FALSE(hidden.Visible());
    EXPECT_FALSE(hidden.Widget()->isVisible());
    // Added to a window on screen: shown at once.
    TPanel late(&form, "Late");
    EXPECT_TRUE(late.Widget()->isVisible());
    hidden.SetVisible(true);
    EXPECT_TRUE(hidden.Widget()->isVisible());
}

TEST_F(LayerTest, ControlsOfAHiddenWindowGetTheirWidgetsWhenShownAsTheyWereMade)
{
    TForm form(*FApp, "Form");
    TGroupBox group(&form, "Group");
    group.SetBounds(10, 10, 200, 100);
    group.SetCaption("Group");
    TLabel label(&group, "Label");
    label.SetCaption("Label");
    label.MoveTo(8, 14);
    TButton button(&group, "Button");
    button.SetBounds(8, 40, 80, 22);
    button.SetCaption("Press & go");
    button.SetDefault(true);
    // A check box overlapping the label, made after it: it stays on top.
    TCheckBox box(&group, "Box");
    box.SetBounds(4, 14, 60, 17);
    TButton hidden(&form, "Hidden");
    hidden.SetVisible(false);
    hidden.SetEnabled(false);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    // Everything the program set is there before the window is shown.
    EXPECT_EQ(button.Left(), 8);
    EXPECT_EQ(button.Width(), 80);
    EXPECT_EQ(group.ClientWidth(), 200);
    EXPECT_EQ(button.Caption(), "Press & go");
    EXPECT_TRUE(button.Default());
    EXPECT_FALSE(hidden.Visible());
    EXPECT_FALSE(hidden.Enabled());

    form.Show();
    auto* b = qobject_cast<QPushButton*>(form.Widget()->findChild<QWidget*>("Button"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parentWidget(), group.Widget());
    EXPECT_EQ(b->geometry(), QRect(8, 40, 80, 22));
    EXPECT_EQ(b->text(), "Press && go");
    EXPECT_TRUE(b->isDefault());
    EXPECT_TRUE(b->isVisible());
    auto* l = qobject_cast<QLabel*>(label.Widget());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), "Label");
    EXPECT_EQ(l->geometry(), QRect(QPoint(8, 14), l->sizeHint()));
    const QObjectList& kids = group.Widget()->children();
    EXPECT_LT(kids.indexOf(label.Widget()), kids.indexOf(box.Widget()));
    EXPECT_FALSE(hidden.Widget()->isVisible());
    EXPECT_FALSE(hidden.Widget()->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

namespace {

// A kind that sizes itself when shown: counts its Showing calls.
class TShowCounter : public TControl {
public:
    explicit TShowCounter(TControl* Parent) : TControl(Parent, "Counter", new QWidget(ParentWidgetOf(Parent))) {}
    void Watch() { WatchShow(); }
    int Shown = 0;

protected:
    void Showing() override { ++Shown; }
};

} // namespace

// WatchShow looks for its own watcher among the widget's children: another
// object there (a timer, a model) is no watcher, and a second call adds none.
TEST(Controls, ShowingRunsOncePerShowBesideOtherChildObjects)
{
    TDialogRecorder rec;
    TApplication app;
    TForm form(app, "Form");
    TShowCounter counter(&form);
    new QObject(counter.Widget());
    counter.Watch();
    counter.Watch();
    form.Show();
    EXPECT_EQ(counter.Shown, 1);
    counter.SetVisible(false);
    counter.SetVisible(true);
    EXPECT_EQ(counter.Shown, 2);
    EXPECT_TRUE(rec.Errors.empty());
}
