// Button3D: the launch buttons' clicks, repaints and focus mark.

#include "tests/platform/LayerTestEnv.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/socket.h>

// A click on a launch button runs its handler before the button is
// repainted: a press and its release handled in one go paint nothing until
// the event loop turns, and then the button up; a press held paints it down.
TEST_F(LayerTest, Button3DClickRunsItsHandlerBeforeAnyRepaint)
{
    TForm form(*FApp, "Form");
    TButton3D button(&form, "Button");
    button.SetBounds(0, 0, 80, 30);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    auto* w = qobject_cast<QAbstractButton*>(button.Widget());
    ASSERT_NE(w, nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // The button's state at each repaint.
    std::vector<std::string> paints;
    TEventFilter filter(QEvent::Paint, [&] { paints.push_back(w->isDown() ? "down" : "up"); });
    w->installEventFilter(&filter);
    std::vector<std::string> paintsAtClick;
    button.OnClick = [&](TObject*) { paintsAtClick = paints; paintsAtClick.push_back("click"); };

    const QPoint mid(40, 15);
    QTest::mousePress(w, Qt::LeftButton, {}, mid);
    QTest::mouseRelease(w, Qt::LeftButton, {}, mid);
    EXPECT_EQ(paintsAtClick, std::vector<std::string>{"click"});
    EXPECT_TRUE(paints.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, std::vector<std::string>{"up"});

    paints.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, mid);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, std::vector<std::string>{"down"});
    QTest::mouseRelease(w, Qt::LeftButton, {}, mid);
    EXPECT_EQ(paintsAtClick, (std::vector<std::string>{"down", "click"}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, (std::vector<std::string>{"down", "up"}));
}

// The bar sets its captions anew when it is activated and its idle pass
// then puts back what they showed: a caption set and set back before the
// loop turns repaints nothing; one that stays changed repaints its button.
TEST_F(LayerTest, Button3DRepaintsOnlyForACaptionThatStaysChanged)
{
    TForm form(*FApp, "Form");
    TButton3D button(&form, "Button");
    button.SetBounds(0, 0, 80, 30);
    button.SetCaption("?");
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    int paints = 0;
    TEventFilter filter(QEvent::Paint, [&] { ++paints; });
    button.Widget()->installEventFilter(&filter);

    button.SetCaption("");
    button.SetCaption("?");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 0);

    button.SetCaption("Stamp");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(button.Caption(), "Stamp");
}

// The focus that a window's activation gives back to a launch button: its
// mark is drawn a moment later, or with the repaint of a click that comes
// first, never twice; a focus that a click or a key moves shows at once. A
// busy machine may run the moment late: the mark is waited for, and the
// wait for a second paint ends with a turn of the loop, so that a paint
// that has come due is counted.
TEST_F(LayerTest, Button3DDrawsTheFocusMarkOfAnActivationAfterItsClick)
{
    TForm form(*FApp, "Form");
    TButton3D button(&form, "Button");
    button.SetBounds(0, 0, 80, 30);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget* w = button.Widget();
    int paints = 0;
    TEventFilter filter(QEvent::Paint, [&] { ++paints; });
    w->installEventFilter(&filter);
    const auto focusIn = [&](Qt::FocusReason Reason) {
        QFocusEvent in(QEvent::FocusIn, Reason);
        QCoreApplication::sendEvent(w, &in);
        QCoreApplication::sendPostedEvents();
    };
    const int after = TButton3D::ActivationMarkDelayMs + 100;

    focusIn(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(paints, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints == 1; }, 10000));

    paints = 0;
    focusIn(Qt::ActiveWindowFocusReason);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(40, 15));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 15));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 1);
    QTest::qWait(after);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 1);

    for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
        paints = 0;
        focusIn(reason);
        EXPECT_EQ(paints, 1) << reason;
    }
}
