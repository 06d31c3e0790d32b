// Files dropped from other programs onto a slot's "Edit Program" field.

#include "tests/config/CfgTestEnv.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// A drag entering the field, then its drop; returns whether the move after
// the enter was accepted (what the pointer shows).
bool dropOnto(TEdit* Field, const QMimeData& Data)
{
    QWidget* w = Field->Widget();
    const QPoint at = w->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    // The move starts out with the answer the field gave to the enter, so a field that looks only
    // at the enter still yields the right result here.
    if (enter.isAccepted())
        move.acceptProposedAction();
    else
        move.ignore();
    QApplication::sendEvent(w, &move);
    // The drop is sent even when the move was refused, so the tests with refused data also show
    // that the drop itself leaves the field alone.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return move.isAccepted();
}

// One drop and both fields after it. at() puts the test folder into file and program only; the
// captions are compared as they stand.
struct DropCase {
    const char* name;
    std::string file;        // "@" stands for the test folder
    std::string caption;     // in the caption field before the drop
    std::string program;     // the program field afterwards
    std::string newCaption;  // the caption field afterwards
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

const DropCase kDrops[] = {
    {"PlainPath", "@/bin/tool", "", "@/bin/tool", "tool"},
    {"BlanksAreQuoted", "@/My Apps/run it.sh", "", "'@/My Apps/run it.sh'", "run it"},
    {"QuoteInsideIsEscaped", "@/it's.sh", "", "'@/it'\\''s.sh'", "it's"},
    {"CaptionKept", "@/bin/tool", "Mine", "@/bin/tool", "Mine"},
    {"LastExtensionGoes", "@/a.tar.gz", "", "@/a.tar.gz", "a.tar"},
    {"LongNameCutTo30", "@/abcdefghijklmnopqrstuvwxyz0123456789.sh", "", "@/abcdefghijklmnopqrstuvwxyz0123456789.sh",
     "abcdefghijklmnopqrstuvwxyz0123"},
    {"DesktopEntryTakesItsName", "@/ed.desktop", "", "@/ed.desktop", "Text Editor"},
    {"BrokenDesktopEntryTakesItsFileName", "@/broken.desktop", "", "@/broken.desktop", "broken"},
    {"DesktopEntryNameIsOneLine", "@/nl.desktop", "", "@/nl.desktop", "Viewer"},
};

class CfgDrop : public CfgWindowTest, public ::testing::WithParamInterface<DropCase> {};

std::string at(std::string S, const fs::path& Dir)
{
    // The search goes on behind the inserted folder; starting over would replace an "@" in the
    // folder's own path again and again.
    for (auto p = S.find('@'); p != std::string::npos; p = S.find('@', p + Dir.string().size()))
        S.replace(p, 1, Dir.string());
    return S;
}

} // namespace

TEST_P(CfgDrop, ProgramFieldTakesTheFileAsOneWord)
{
    const DropCase& c = GetParam();
    writeFile(FDir / "ed.desktop", "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=sh %F\n");
    writeFile(FDir / "broken.desktop", "[Desktop Entry]\nName=No Type\n");
    writeFile(FDir / "nl.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\\n5=touch PWNED\nExec=sh\n");
    writeFile(FDir / "Items.txt", tenSections());
    openWindows();
    CfgFrm->Show();
    CfgFrm->TabbedNotebook1->SetPageIndex(3);
    CfgFrm->TheCaptions[27]->SetText(c.caption);
    CfgFrm->ThePrograms[27]->SetText("old");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(at(c.file, FDir)))});
    EXPECT_TRUE(dropOnto(CfgFrm->ThePrograms[27], data));
    EXPECT_EQ(CfgFrm->ThePrograms[27]->Text(), at(c.program, FDir));
    EXPECT_EQ(CfgFrm->TheCaptions[27]->Text(), c.newCaption);
    // The splitting of a launch gives the path back as one word.
    EXPECT_EQ(SplitCommandLine(CfgFrm->ThePrograms[27]->Text()).Words, std::vector<std::string>{at(c.file, FDir)});
    // Only the field changed: the table waits for Save.
    EXPECT_EQ(Programs[27], "");
    EXPECT_TRUE(Rec.Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, CfgDrop, ::testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CfgWindowTest, ProgramFieldRefusesSeveralFilesRemoteUrlsAndText)
{
    openWindows();
    CfgFrm->Show();
    CfgFrm->TabbedNotebook1->SetPageIndex(1);
    CfgFrm->ThePrograms[2]->SetText("old");
    // Two files at once, a URL that is not local, and plain text that looks like a path: after
    // each of them the field must still hold "old".
    QMimeData two, remote, text;
    two.setUrls({QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b")});
    remote.setUrls({QUrl("https://example.org/tool")});
    text.setText("/usr/bin/xterm");
    for (const QMimeData* d : {&two, &remote, &text}) {
        EXPECT_FALSE(dropOnto(CfgFrm->ThePrograms[2], *d));
        EXPECT_EQ(CfgFrm->ThePrograms[2]->Text(), "old");
        EXPECT_EQ(CfgFrm->TheCaptions[2]->Text(), "");
    }
}

// A name holding a line end cannot be stored on the slot's settings line:
// the drop is refused with a message that shows it, and the fields stay.
TEST_F(CfgWindowTest, ProgramFieldRefusesANameHoldingALineEnd)
{
    writeFile(FDir / "Items.txt", tenSections());
    openWindows();
    CfgFrm->Show();
    CfgFrm->TabbedNotebook1->SetPageIndex(1);
    CfgFrm->ThePrograms[2]->SetText("old");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((FDir / "doc\n5=touch PWNED\nx.txt").string()))});
    EXPECT_TRUE(dropOnto(CfgFrm->ThePrograms[2], data));
    EXPECT_EQ(Rec.Errors, std::vector<std::string>{"The file name \"" + FDir.string() +
                                                    "/doc\\n5=touch PWNED\\nx.txt\" holds a line break, which a "
                                                    "settings line cannot hold: rename it or choose another"});
    EXPECT_EQ(CfgFrm->ThePrograms[2]->Text(), "old");
    EXPECT_EQ(CfgFrm->TheCaptions[2]->Text(), "");
}
