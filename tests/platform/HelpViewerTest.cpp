// HelpViewer: the help file in its window.

#include "tests/platform/LayerTestEnv.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

TEST_F(LayerTest, HelpViewerShowsTheFileAndClosesOnQuit)
{
    writeFile(FDir / "HELP.HLP", "How to use it.\n");
    FApp->SetHelpFile((FDir / "HELP.HLP").string());
    FApp->HelpCommand(HELP_INDEX, 0);
    ASSERT_NE(FApp->HelpWindow(), nullptr);
    auto* text = FApp->HelpWindow()->findChild<QPlainTextEdit*>("HelpText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), "How to use it.\n");

    FApp->SetHelpFile((FDir / "gone.hlp").string());
    FApp->HelpCommand(HELP_INDEX, 0);
    EXPECT_NE(text->toPlainText().indexOf("Cannot open the help file"), -1);
    EXPECT_TRUE(FRec.Errors.empty());

    FApp->HelpCommand(HELP_QUIT, 0);
    EXPECT_EQ(FApp->HelpWindow(), nullptr);
}

// The help text is laid out by hand in 76 columns with an indented table:
// the viewer shows it as written, above the main form and gone with it.
TEST_F(LayerTest, HelpViewerBelongsToTheMainFormAndShowsTheTextAsWritten)
{
    struct TMain : TForm {
        explicit TMain(TApplication& A) : TForm(A, "Main") {}
    };
    TMain* main = nullptr;
    FApp->CreateForm(main);
    main->Show();
    std::string help;
    for (int i = 0; i < 80; ++i)
        help += "  Column one   " + std::string(60, static_cast<char>('a' + i % 26)) + " |\n";
    writeFile(FDir / "HELP.HLP", help);
    FApp->SetHelpFile((FDir / "HELP.HLP").string());
    FApp->HelpCommand(HELP_INDEX, 0);
    QWidget* viewer = FApp->HelpWindow();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    EXPECT_EQ(viewer->parentWidget(), main->Widget());
    ASSERT_NE(viewer->windowHandle(), nullptr);
    EXPECT_EQ(viewer->windowHandle()->transientParent(), main->Widget()->windowHandle());

    auto* text = viewer->findChild<QPlainTextEdit*>("HelpText");
    ASSERT_NE(text, nullptr);
    const QFontMetrics fm(text->font());
    EXPECT_EQ(fm.horizontalAdvance('i'), fm.horizontalAdvance('M')) << QFontInfo(text->font()).family().toStdString();
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Each line is one line on the screen: the whole width shows without
    // scrolling sideways, and the 80 lines scroll.
    QCoreApplication::processEvents();
    EXPECT_EQ(text->document()->lineCount(), 81);
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);

    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    FApp->HelpCommand(HELP_INDEX, 0);
    EXPECT_TRUE(viewer->isVisible());

    // Freeing the main form frees its viewer with it.
    FApp->DestroyForms();
    EXPECT_EQ(FApp->HelpWindow(), nullptr);
}
