// Slots whose program is a desktop entry, written by the test: a click (or a
// drop of files) starts the real program it describes, and the test reads
// what ran, where and with which arguments.

#include "tests/bar/BarTestEnv.h"
#include "tests/ProcessTestUtil.h"
#include "tests/UntidyParent.h"

#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>

// Tests here write a desktop entry into the scratch folder, put its path into a slot of Programs,
// and click or drop files on the matching button. The entry's program runs as a separate process,
// so its results come back through files: the helper scripts write under a temporary name and
// rename the finished record, and the test polls for the final name before reading it. PATH and
// the current directory are state of the whole test process, so the fixture layers its changes on
// top of the base fixture's and undoes them in reverse order.
extern std::string barTestsExe; // this binary, started as a probe

namespace {

class DesktopLaunch : public BarTest {
protected:
    void SetUp() override
    {
        BarTest::SetUp();
        bin = FDir / "bin";
        fs::create_directories(bin);
        writeScript(bin / "rec.sh", RecorderScript);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        // An entry without Path starts in the user's home folder.
        home = FDir / "home";
        fs::create_directories(home);
        const char* h = std::getenv("HOME");
        oldHome = h ? std::optional<std::string>(h) : std::nullopt;
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        if (oldHome)
            setenv("HOME", oldHome->c_str(), 1);
        else
            unsetenv("HOME");
        BarTest::TearDown();
    }
    static void script(const fs::path& p, const std::string& body) { writeScript(p, "#!/bin/sh\n" + body); }
    fs::path entry(const std::string& name, const std::string& keys)
    {
        fs::create_directories(FDir / "apps");
        const fs::path p = FDir / "apps" / name;
        writeFile(p, "[Desktop Entry]\nType=Application\nName=Recorder\n" + keys);
        return p;
    }
    void show(int slot, const std::string& cmd)
    {
        Programs[static_cast<size_t>(slot)] = cmd;
        BarFrm->ComboBox1Change(nullptr);
    }

    fs::path bin;
    fs::path home;
    std::string oldPath;
    std::optional<std::string> oldHome;
};

} // namespace

TEST_F(DesktopLaunch, ClickStartsTheEntrysExecInTheHomeFolder)
{
    openWindows();
    CfgFrm->CheckSmall->SetChecked(true);
    const fs::path out = FDir / "out";
    const fs::path e = entry("rec.desktop", "Exec=rec.sh " + out.string() + " --name %c --entry %k %F 'a b'\n");
    show(3, e.string());
    click(BarFrm->Button3);
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(fileLines(out), (std::vector<std::string>{home.string(), "[--name]", "[Recorder]", "[--entry]",
                                                     "[" + e.string() + "]", "[a b]"}));
    EXPECT_TRUE(FRec.Errors.empty());
    EXPECT_EQ(BarFrm->Height(), 80);
}

TEST_F(DesktopLaunch, PathIsTheStartDirectoryAndTheSlotsWordsFillTheFileCodes)
{
    openWindows();
    fs::create_directories(FDir / "work");
    // Records into "<first argument>-<base name of the second>".
    script(bin / "rec-each.sh", "out=\"$1-$(basename \"$2\")\"\n"
                                "{ pwd; printf '[%s]\\n' \"$2\"; } > \"$out.tmp\"; mv \"$out.tmp\" \"$out\"\n");
    // A single-file code with two files starts one program for each.
    const fs::path e = entry("one.desktop", "Exec=rec-each.sh " + (FDir / "out").string() + " %f\nPath=" +
                                                (FDir / "work").string() + "\n");
    show(1, "'" + e.string() + "' doc1.txt 'my doc2.txt'");
    click(BarFrm->Button1);
    for (const char* doc : {"doc1.txt", "my doc2.txt"}) {
        const fs::path out = FDir / ("out-" + std::string(doc));
        ASSERT_TRUE(waitForFile(out)) << doc;
        // The slot's words were files of the bar's folder, named before the
        // change to the entry's Path.
        EXPECT_EQ(fileLines(out), (std::vector<std::string>{(FDir / "work").string(), "[" + (FDir / doc).string() + "]"}));
    }
    EXPECT_EQ(fs::current_path(), FDir / "work");
}

// Where the program of an entry starts: its Path, else the home folder as a
// desktop's launcher has it (HOME, else the account's), never the folder the
// entry lies in. A home that cannot be entered leaves the current directory.
struct StartFolderCase {
    const char* Name;
    const char* Path;  // the entry's Path key under the scratch folder; nullptr: none
    const char* Home;  // HOME under the scratch folder; nullptr: unset, "": empty
    const char* Expected; // under the scratch folder ("": itself); nullptr: the account's home
};

void PrintTo(const StartFolderCase& c, std::ostream* os) { *os << c.Name; }

class DesktopStartFolder : public DesktopLaunch, public ::testing::WithParamInterface<StartFolderCase> {};

TEST_P(DesktopStartFolder, EntryStartsInItsPathElseInTheHomeFolder)
{
    const StartFolderCase& c = GetParam();
    for (const char* d : {"work", "home"})
        fs::create_directories(FDir / d);
    if (!c.Home)
        unsetenv("HOME");
    else
        setenv("HOME", *c.Home ? (FDir / c.Home).c_str() : "", 1);
    openWindows();
    const fs::path out = FDir / "out";
    std::string keys = "Exec=rec.sh " + out.string() + "\n";
    if (c.Path)
        keys += "Path=" + (FDir / c.Path).string() + "\n";
    show(5, entry("where.desktop", keys).string());
    click(BarFrm->Button5);
    ASSERT_TRUE(waitForFile(out)) << (FRec.Errors.empty() ? "" : FRec.Errors.front());
    const std::string expected = !c.Expected ? std::string(::getpwuid(::getuid())->pw_dir)
                                 : *c.Expected ? (FDir / c.Expected).string()
                                               : FDir.string();
    EXPECT_EQ(fileLines(out), std::vector<std::string>{expected});
    EXPECT_TRUE(FRec.Errors.empty());
}

const StartFolderCase kStartFolderCases[] = {
    {"PathGiven", "work", "home", "work"},
    {"NoPathStartsInHome", nullptr, "home", "home"},
    {"NoPathNoHomeStartsInTheAccountsHome", nullptr, nullptr, nullptr},
    {"NoPathEmptyHomeStartsInTheAccountsHome", nullptr, "", nullptr},
    {"NoPathHomeGoneStaysInTheCurrentFolder", nullptr, "gone", ""},
};

INSTANTIATE_TEST_SUITE_P(Bar, DesktopStartFolder, ::testing::ValuesIn(kStartFolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesktopLaunch, TerminalEntryRunsInTheTerminalEmulatorOnPath)
{
    openWindows();
    const fs::path out = FDir / "out";
    const fs::path termOut = FDir / "term";
    // The fake terminal writes how it was called, then runs the command.
    script(bin / "x-terminal-emulator", "printf '%s\\n' \"$@\" > '" + termOut.string() + ".tmp'\n"
                                        "mv '" + termOut.string() + ".tmp' '" + termOut.string() + "'\n"
                                        "shift; exec \"$@\"\n");
    show(2, entry("term.desktop", "Exec=rec.sh " + out.string() + " in-terminal\nTerminal=true\n").string());
    click(BarFrm->Button2);
    ASSERT_TRUE(waitForFile(termOut));
    EXPECT_EQ(readFile(termOut), "-e\nrec.sh\n" + out.string() + "\nin-terminal\n");
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(fileLines(out), (std::vector<std::string>{home.string(), "[in-terminal]"}));
}

TEST_F(DesktopLaunch, DroppedFilesFillTheFileListCode)
{
    openWindows();
    BarFrm->Show();
    BarFrm->SetHeight(TBarFrm::FullHeight);
    const fs::path out = FDir / "out";
    show(4, entry("list.desktop", "Exec=rec.sh " + out.string() + " %U -- %F\n").string());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((FDir / "a b.txt").string())),
                  QUrl::fromLocalFile(QString::fromStdString((FDir / "c.txt").string()))});
    QWidget* w = BarFrm->Button4->Widget();
    QDragEnterEvent enter(w->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(w->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(fileLines(out), (std::vector<std::string>{home.string(),
                                                     "[file://" + FDir.string() + "/a%20b.txt]",
                                                     "[file://" + FDir.string() + "/c.txt]", "[--]",
                                                     "[" + (FDir / "a b.txt").string() + "]",
                                                     "[" + (FDir / "c.txt").string() + "]"}));
}

TEST_F(DesktopLaunch, BrokenEntryIsReportedStartsNothingAndAppliesNoOption)
{
    openWindows();
    // Both options are on so that applying either by mistake would show, in the height or in the
    // window state.
    CfgFrm->CheckSmall->SetChecked(true);
    CfgFrm->CheckMin->SetChecked(true);
    const fs::path e = entry("broken.desktop", "Comment=no Exec here\n");
    show(6, e.string());
    click(BarFrm->Button6);
    // Comparing the whole list also proves that the error was reported exactly once.
    EXPECT_EQ(FRec.Errors, std::vector<std::string>{e.string() + ": has no Exec"});
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->WindowState(), wsNormal);
    EXPECT_EQ(fs::current_path(), FDir);

    // A Path that does not exist: named with the entry, nothing starts.
    const fs::path out = FDir / "out";
    const fs::path gone = entry("gone.desktop", "Exec=rec.sh " + out.string() + "\nPath=" + (FDir / "gone").string() + "\n");
    show(7, gone.string());
    // Drops the first entry's message, so that the comparison below sees only the second one.
    FRec.Errors.clear();
    click(BarFrm->Button7);
    EXPECT_EQ(FRec.Errors, std::vector<std::string>{gone.string() + ": its Path \"" + (FDir / "gone").string() +
                                                    "\" cannot be entered (Invalid filename)"});
    EXPECT_EQ(BarFrm->Height(), 78);
    // There is no file to wait for when nothing should run, so a wrongly started program gets a
    // short time to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(DesktopLaunch, ProgramOfAnEntryIsDetachedWithOnlyStandardDescriptorsAndPlainSignals)
{
    openWindows();
    TUntidyParent untidy;
    ASSERT_GE(untidy.Stray(), 3);

    const fs::path out = FDir / "probe";
    show(1, entry("probe.desktop", "Exec=" + barTestsExe + " --launch-probe " + out.string() + "\n").string());
    click(BarFrm->Button1);

    untidy.Restore();
    ASSERT_TRUE(waitForFile(out));
    const std::vector<std::string> got = fileLines(out);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], "fds 0 1 2");
    EXPECT_NE(got[3], "sid " + std::to_string(getsid(0)));
    EXPECT_EQ(got[4], "SigBlk:\t0000000000000000");
    EXPECT_EQ(got[5], "SigIgn:\t0000000000000000");
    EXPECT_TRUE(FRec.Errors.empty());
    // Once it has ended, the bar's event loop reaps it: no zombie stays.
    EXPECT_TRUE(noChildrenLeft());
}
