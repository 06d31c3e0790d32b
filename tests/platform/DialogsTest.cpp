// Dialogs: the error box's line on standard error, the Qt host's program
// filter.

#include "tests/platform/LayerTestEnv.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include <cstdlib>

// Checks what the dialogs leave outside their own window: the standard error line of an error box,
// and the rows and sidebar places of a real file dialog. The first test raises errors from click
// handlers; the second opens the dialog modally and inspects it from a timer that runs inside its
// loop.
TEST_F(LayerTest, EveryErrorBoxMessageIsAlsoOneLineOnStandardError)
{
    TForm form(*FApp, "Form");
    TButton button(&form, "Button");
    testing::internal::CaptureStderr();
    button.OnClick = [&](TObject*) { throw EInOutError(13, "Cannot save /x/tovra.ini: I/O error 13"); };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    button.OnClick = [&](TObject*) { throw Exception("first line\nsecond\r\nthird"); };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    // A carriage return and a line feed each become one space, so "second\r\nthird" gets two; the
    // box's own text keeps its breaks.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tovra: Cannot save /x/tovra.ini: I/O error 13\n"
              "tovra: first line second  third\n");
    EXPECT_EQ(FRec.Errors.at(1), "first line\nsecond\r\nthird");
}

TEST(QtDialogHost, ProgramsFilterListsFoldersProgramsAndDesktopEntriesAndOffersThePlaces)
{
    char tmpl[] = "/tmp/tovra-browse-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "entries");
    for (const char* f : {"run.sh", "notes.txt", "app.desktop"})
        std::ofstream(dir / f) << "x\n";
    // Only run.sh gets execute permission, so notes.txt should appear in neither listing.
    fs::permissions(dir / "run.sh", fs::perms(0755));

    // listed(OPTIONS, ROWS): the names the dialog shows once it has read ROWS
    // of them, and a moment more for any that should not be there.
    auto listed = [&](TOpenOptions Options, int Rows) {
        TOpenDialog d(nullptr, "OpenDialog1");
        d.InitialDir = dir.string();
        d.Options = Options;
        d.Places = {(dir / "entries").string()};
        QStringList names;
        QList<QUrl> places;
        // Queued before Execute, which blocks until the dialog closes; the reject at the end lets
        // it return false.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            auto* files = dlg->findChild<QFileSystemModel*>();
            QAbstractItemModel* shown = dlg->proxyModel();
            ASSERT_NE(files, nullptr);
            ASSERT_NE(shown, nullptr);
            // Mapped afresh on each call, because a plain model index may go stale while the
            // folder is still loading.
            auto root = [&] { return dlg->proxyModel()->mapFromSource(files->index(QString::fromStdString(dir.string()))); };
            // The folder is read in the background; a busy machine reads it slowly.
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown->rowCount(root()) >= Rows; }, 10000));
            QTest::qWait(100);
            for (int i = 0; i < shown->rowCount(root()); ++i)
                names << shown->index(i, 0, root()).data().toString();
            places = dlg->sidebarUrls();
            dlg->reject();
        });
        EXPECT_FALSE(d.Execute());
        // Sorted so that the comparison doesn't depend on the order of the view.
        names.sort();
        return std::make_pair(names, places);
    };
    // Clears the host before the first Execute, so that a QFileDialog opens for the timer to find.
    SetDialogHost(nullptr);
    const auto [withEntries, places] = listed(ofExecutables | ofDesktopEntries, 4);
    EXPECT_EQ(withEntries, (QStringList{"app.desktop", "entries", "run.sh", "sub"}));
    EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QString::fromStdString((dir / "entries").string()))));
    // Without ofDesktopEntries app.desktop drops out, leaving three rows to wait for instead of
    // four; folders stay.
    EXPECT_EQ(listed(ofExecutables, 3).first, (QStringList{"entries", "run.sh", "sub"}));
    fs::remove_all(dir);
}
