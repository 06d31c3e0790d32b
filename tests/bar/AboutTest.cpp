// The About box.

#include "tests/bar/BarTestEnv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

// Drives the About box by keys, clicks and timers, and checks its place, texts, focus order and
// results. ShowModal returns only when the box has closed, so the steps of a modal run are queued
// on a timer beforehand and run inside its loop. A null dialog host gives that real loop; the
// recorder FRec is put back once the loop has ended.
TEST_F(BarTest, AboutBoxOpensCentredWithOkFocusedAndEnterClosesIt)
{
    openWindows();
    SetDialogHost(nullptr); // the real modal loop
    bool focused = false;
    QPoint pos;
    // Once the box is the active window: its first show builds its widgets,
    // so it takes a while.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(AboutBox->Widget()));
        focused = AboutBox->OKButton->Focused();
        pos = AboutBox->Widget()->pos();
        // With no focused widget the key goes to the window itself, as keyClick needs a widget to
        // send to.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : AboutBox->Widget(),
                        Qt::Key_Return);
    });
    const TModalResult r = AboutBox->ShowModal();
    SetDialogHost(&FRec);
    EXPECT_EQ(r, mrOk);
    EXPECT_TRUE(focused);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Whole-number halves: a screen 1000 wide and a box 300 wide would give 350.
    EXPECT_EQ(pos.x(), (screen.width() - AboutBox->Width()) / 2);
    EXPECT_EQ(pos.y(), (screen.height() - AboutBox->Height()) / 2);
    // Hidden, not destroyed: it opens again.
    EXPECT_FALSE(AboutBox->Visible());
    // Closing without a button must count as cancelling, unlike Enter on OK above.
    QTimer::singleShot(50, [&] { AboutBox->Close(); });
    SetDialogHost(nullptr);
    EXPECT_EQ(AboutBox->ShowModal(), mrCancel);
    SetDialogHost(&FRec);
}

TEST_F(BarTest, AboutBoxShowsNameVersionAndHandsLinksToTheDesktop)
{
    openWindows();
    EXPECT_EQ(AboutBox->Caption(), "About");
    EXPECT_EQ(AboutBox->ClientWidth(), 298);
    EXPECT_EQ(AboutBox->ClientHeight(), 281);
    EXPECT_EQ(AboutBox->ProductName->Caption(), "Tovra");
    EXPECT_EQ(AboutBox->Version->Caption(), "Version 2.0");

    AboutBox->Show();
    QTest::mouseClick(AboutBox->ProUrlLabel1->Widget(), Qt::LeftButton);
    QTest::mouseClick(AboutBox->ProUrlLabel2->Widget(), Qt::LeftButton);
    ASSERT_EQ(FRec.ShellTargets.size(), 2u);
    EXPECT_EQ(FRec.ShellTargets[0], AboutBox->ProUrlLabel1->Caption());
    EXPECT_EQ(FRec.ShellTargets[1], "mailto:" + AboutBox->ProUrlLabel2->Caption());
    EXPECT_TRUE(AboutBox->ProUrlLabel1->Visited());
}

TEST_F(BarTest, AboutBoxTabReachesItsLinksAndEscClosesIt)
{
    openWindows();
    SetDialogHost(nullptr); // the real modal loop
    std::vector<std::string> reached;
    QTimer::singleShot(0, AboutBox->Widget(), [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(AboutBox->Widget()));
        QWidget* w = AboutBox->Widget();
        // Three steps go once round: the two links, then back to OK, where the focus began.
        for (int i = 0; i < 3 && w->focusWidget(); ++i) {
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            reached.push_back(w->focusWidget()->objectName().toStdString());
        }
        QTest::keyClick(w->focusWidget(), Qt::Key_Escape);
    });
    // Ends a stuck loop with mrOk, so that the check for mrCancel below fails and the run does not
    // hang.
    QTimer::singleShot(5000, AboutBox->Widget(), [&] { AboutBox->SetModalResult(mrOk); }); // a watchdog
    const TModalResult r = AboutBox->ShowModal();
    SetDialogHost(&FRec);
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(reached, (std::vector<std::string>{"ProUrlLabel1", "ProUrlLabel2", "OKButton"}));
}
