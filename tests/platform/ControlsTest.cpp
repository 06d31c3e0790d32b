// Controls: the base of every visible control.

#include "platform/Vcl.h"

#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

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
