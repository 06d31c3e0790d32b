// A click on a bar button starts its slot's program in the program's folder
// and applies the after-launch options.

#include "tests/bar/BarTestEnv.h"
#include "tests/ProcessTestUtil.h"

namespace {

// One row of launch options with the bar state they must produce. small and minimise are set on
// the configuration window's check boxes before the click; height, hint and glyphFileWidth are
// read from the bar afterwards.
struct AfterLaunchCase {
    const char* name;
    bool small;
    bool minimise;
    int height;
    const char* hint;
    int glyphFileWidth; // "Show.bmp" / "Hide.bmp" are told apart by a marker
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// failure messages, instead of dumping the struct's bytes.
void PrintTo(const AfterLaunchCase& c, std::ostream* os) { *os << c.name; }

// The small rows expect 80, not the 78 a bar has when nothing was launched, so a launch that
// skipped the options cannot pass for one that shrank the bar. The glyph follows the hint: "Hide
// Bar" goes with the 40 wide marker, "Show Bar" with the 20 wide one.
const AfterLaunchCase kAfterLaunch[] = {
    {"Full", false, false, 270, "Hide Bar", 40},
    {"Small", true, false, 80, "Show Bar", 20},
    {"FullMinimised", false, true, 270, "Hide Bar", 40},
    {"SmallMinimised", true, true, 80, "Show Bar", 20},
};

class AfterLaunch : public BarTest, public ::testing::WithParamInterface<AfterLaunchCase> {};

} // namespace

TEST_P(AfterLaunch, OptionsAreReadAtTheMomentOfTheLaunch)
{
    const AfterLaunchCase& c = GetParam();
    // Marker glyphs: "Hide.bmp" 40 wide, "Show.bmp" 20 wide.
    writeFile(FDir / "Hide.bmp", readFile(fs::path(TOVRA_RESOURCES) / "InfoBtn.bmp"));
    writeFile(FDir / "Show.bmp", readFile(fs::path(TOVRA_RESOURCES) / "SetBtn.bmp"));
    openWindows();
    BarFrm->Show();
    fs::create_directories(FDir / "apps");
    Programs[3] = (FDir / "apps" / "tool").string();
    // Programs was written directly, so the section handler is run by hand to bring the buttons in
    // line with the slots before one is clicked.
    BarFrm->ComboBox1Change(nullptr);
    // The boxes are set with no Save in between, so the expected height and window state can only
    // come from reading the controls at the launch.
    CfgFrm->CheckSmall->SetChecked(c.small);
    CfgFrm->CheckMin->SetChecked(c.minimise);

    // "apps/tool" is never created, yet no error is expected: the recorder takes the start and
    // notes its words and folder.
    TStartRecorder exec;
    click(BarFrm->Button3);
    // ASSERT rather than EXPECT, because the next lines index Calls[0] and must not run on an
    // empty list.
    ASSERT_EQ(exec.Calls.size(), 1u);
    EXPECT_EQ(exec.Calls[0].Words, std::vector<std::string>{Programs[3]});
    EXPECT_EQ(exec.Calls[0].Dir, (FDir / "apps").string());
    EXPECT_EQ(BarFrm->Height(), c.height);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), c.hint);
    EXPECT_EQ(BarFrm->SwHiBtn->Glyph().Width(), c.glyphFileWidth);
    EXPECT_EQ(BarFrm->WindowState(), c.minimise ? wsMinimized : wsNormal);
    EXPECT_TRUE(FRec.Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Options, AfterLaunch, ::testing::ValuesIn(kAfterLaunch),
                         [](const auto& info) { return std::string(info.param.name); });

// The slot is the list's index times ten plus the button's number: 0 * 10 + 1 = 1, 5 * 10 + 7 = 57
// and 9 * 10 + 10 = 100. The tenth button counts as 10, not 0, so the sections meet without
// overlapping and slot 100 is the last of section 9.
TEST_F(BarTest, SlotIsSectionTimesTenPlusTag)
{
    openWindows();
    Programs[1] = "first";
    Programs[57] = "fifty-seven";
    Programs[100] = "hundred";
    TStartRecorder exec;
    BarFrm->ComboBox1Change(nullptr);
    click(BarFrm->Button1);
    BarFrm->ComboBox1->SetItemIndex(5);
    // The handler is called after each change of the index, since the buttons must belong to the
    // new section before the next click.
    BarFrm->ComboBox1Change(nullptr);
    click(BarFrm->Button7);
    BarFrm->ComboBox1->SetItemIndex(9);
    BarFrm->ComboBox1Change(nullptr);
    click(BarFrm->Button10);
    ASSERT_EQ(exec.Calls.size(), 3u);
    EXPECT_EQ(exec.Calls[0].Words, std::vector<std::string>{"first"});
    EXPECT_EQ(exec.Calls[1].Words, std::vector<std::string>{"fifty-seven"});
    EXPECT_EQ(exec.Calls[2].Words, std::vector<std::string>{"hundred"});
}

TEST_F(BarTest, EmptySlotStartsNothingAndChangesNothing)
{
    openWindows();
    TStartRecorder exec;
    BarFrm->DoFileExecute(4);
    EXPECT_TRUE(exec.Calls.empty());
    // 78 and "Show Bar" are the untouched state; applying the options would have given 80 or 270.
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
}

TEST_F(BarTest, StartDirectoryIsTheFolderOfTheProgramWordOnly)
{
    openWindows();
    const fs::path tools = FDir / "my tools";
    const fs::path docs = FDir / "docs";
    fs::create_directories(tools);
    fs::create_directories(docs);
    TStartRecorder exec;

    // Arguments with folders of their own do not count.
    Programs[1] = "'" + tools.string() + "/edit' " + docs.string() + "/a.txt";
    // The single quotes keep "my tools/edit" together as one word, so its folder is found in spite
    // of the blank.
    BarFrm->DoFileExecute(1);
    // A program without a folder starts where the last launch left off.
    Programs[2] = "editor " + docs.string() + "/b.txt";
    BarFrm->DoFileExecute(2);
    Programs[3] = docs.string() + "/view";
    BarFrm->DoFileExecute(3);

    ASSERT_EQ(exec.Calls.size(), 3u);
    EXPECT_EQ(exec.Calls[0].Dir, tools.string());
    EXPECT_EQ(exec.Calls[0].Words,
              (std::vector<std::string>{tools.string() + "/edit", docs.string() + "/a.txt"}));
    // Slot 2 names only "editor", so it inherits the folder of slot 1. The docs folder in its
    // argument must not be picked up.
    EXPECT_EQ(exec.Calls[1].Dir, tools.string());
    EXPECT_EQ(exec.Calls[2].Dir, docs.string());
    // A launch moves this process's own current directory, which is how a later program without a
    // folder inherits it.
    EXPECT_EQ(fs::current_path(), docs);
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(BarTest, MissingStartFolderIsReportedAndNothingStarts)
{
    openWindows();
    CfgFrm->CheckSmall->SetChecked(true);
    CfgFrm->CheckMin->SetChecked(true);
    // Here the folder itself is missing, so entering it fails and the start is never tried. That
    // is why the message differs from the "no such program" given when only the file is absent.
    Programs[5] = (FDir / "gone" / "prog").string() + " arg";
    BarFrm->ComboBox1Change(nullptr);
    TStartRecorder exec;
    click(BarFrm->Button5);
    EXPECT_TRUE(exec.Calls.empty());
    EXPECT_EQ(FRec.Errors, std::vector<std::string>{"Invalid filename"});
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
    EXPECT_EQ(BarFrm->WindowState(), wsNormal);
    EXPECT_EQ(fs::current_path(), FDir);
}

TEST_F(BarTest, ClickStartsTheSlotsScriptInItsFolderWithItsArguments)
{
    openWindows();
    const fs::path bin = FDir / "bin dir";
    fs::create_directories(bin);
    const fs::path out = FDir / "ran.txt";
    // The script writes to a ".tmp" name and renames it at the end, so the waiting test cannot
    // read a half written file. The first line is the working folder, then comes one line per
    // argument: a wrongly split 'two words' would show as an extra line.
    writeScript(bin / "record.sh", "#!/bin/sh\npwd > '" + out.string() + ".tmp'\nprintf '%s\\n' \"$@\" >> '" +
                                       out.string() + ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() +
                                       "'\n");
    // Slot 12 is list index 1, button 2. The line mixes double and single quotes, and both must
    // group words.
    Programs[12] = "\"" + (bin / "record.sh").string() + "\" 'two words' " + (FDir / "doc.txt").string();
    BarFrm->ComboBox1->SetItemIndex(1);
    BarFrm->ComboBox1Change(nullptr);
    // Checked first because a click on a disabled button would do nothing, and the test would only
    // fail later, waiting for the file.
    ASSERT_TRUE(BarFrm->Button2->Enabled());

    click(BarFrm->Button2);
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(readFile(out), bin.string() + "\ntwo words\n" + (FDir / "doc.txt").string() + "\n");
    EXPECT_EQ(fs::current_path(), bin);
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(BarTest, RelativeProgramFolderIsTakenFromTheDirectoryCurrentBeforeTheLaunch)
{
    openWindows();
    for (const char* d : {"sub", "other"}) {
        fs::create_directories(FDir / d);
        // The script gets its output file as first argument and a marker as second, so one text
        // serves both folders. It also renames its output into place when done.
        writeScript(FDir / d / "rec.sh", "#!/bin/sh\n{ pwd; echo \"$2\"; } > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n");
    }
    // From the program folder into sub/, then from sub/ into ../other/.
    Programs[1] = "sub/rec.sh " + (FDir / "first").string() + " r";
    // This path is only right from sub/, where the first launch leaves the process. Taken from the
    // scratch folder it would point beside that folder instead of into it.
    Programs[2] = "../other/rec.sh " + (FDir / "second").string() + " s";
    BarFrm->DoFileExecute(1);
    EXPECT_EQ(fs::current_path(), FDir / "sub");
    BarFrm->DoFileExecute(2);
    EXPECT_EQ(fs::current_path(), FDir / "other");
    // The streamed front() is evaluated only when the check fails, which is when the list has an
    // entry.
    EXPECT_TRUE(FRec.Errors.empty()) << FRec.Errors.front();
    ASSERT_TRUE(waitForFile(FDir / "first"));
    ASSERT_TRUE(waitForFile(FDir / "second"));
    EXPECT_EQ(readFile(FDir / "first"), (FDir / "sub").string() + "\nr\n");
    EXPECT_EQ(readFile(FDir / "second"), (FDir / "other").string() + "\ns\n");
}

namespace {

struct FailedStartCase {
    const char* name;
    std::string cmdLine;  // "@" stands for the scratch folder
    std::string message;  // the error box's text, "@" as above
    std::string startDir; // the current directory afterwards, "@" as above
};

void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.name; }

// startDir tells how far a launch got. With "@/bin" the folder was entered before the start
// failed. "@" means that the word has no folder, that its folder is the scratch folder itself (as
// for "@/bin"), or that the line was refused before any move: the unclosed quote leaves "@"
// although its program lies in "@/bin".
const FailedStartCase kFailedStarts[] = {
    {"MissingProgram", "tovra-nosuchprog --x", R"(Cannot start "tovra-nosuchprog": no such program)", "@"},
    {"MissingInItsFolder", "@/bin/gone a", R"(Cannot start "@/bin/gone": no such program)", "@/bin"},
    {"AFolder", "@/bin b", R"(Cannot start "@/bin": it is a folder, not a program)", "@"},
    {"ADocument", "@/bin/letter.txt", R"(Cannot start "@/bin/letter.txt": it is not executable)", "@/bin"},
    {"ScriptWithoutExecuteBit", "@/bin/plain.sh", R"(Cannot start "@/bin/plain.sh": it is not executable)",
     "@/bin"},
    {"NoProgramFormat", "@/bin/garbage", R"(Cannot start "@/bin/garbage": it is not a program this system can run)",
     "@/bin"},
    {"UnclosedQuote", "@/bin/plain.sh 'x y",
     R"(Cannot start "@/bin/plain.sh": a quote in the command line is not closed)", "@"},
    {"Blanks", " \t  ", R"(Cannot start "": the command line is blank)", "@"},
};

class FailedStart : public BarTest, public ::testing::WithParamInterface<FailedStartCase> {};

std::string atFolder(std::string s, const fs::path& dir)
{
    // The search resumes behind the inserted path, so an "@" inside the folder's own name is not
    // replaced again and the loop ends. With "/tmp/t", "@/bin/gone a" becomes "/tmp/t/bin/gone a".
    for (auto at = s.find('@'); at != std::string::npos; at = s.find('@', at + dir.string().size()))
        s.replace(at, 1, dir.string());
    return s;
}

} // namespace

TEST_P(FailedStart, IsReportedAndTheOptionsAreNotApplied)
{
    const FailedStartCase& c = GetParam();
    openWindows();
    fs::create_directories(FDir / "bin");
    writeFile(FDir / "bin" / "letter.txt", "Dear reader,\n");
    writeFile(FDir / "bin" / "plain.sh", "#!/bin/sh\ntouch ran\n");
    writeFile(FDir / "bin" / "garbage", "\x7f\x01\x02 not a program\n");
    // Only this file gets the execute bit, so it passes the permission check and fails on its
    // content. The other two must be stopped by the missing bit.
    fs::permissions(FDir / "bin" / "garbage", fs::perms::owner_all);
    // Both options are on, so a bar that applied them after a failed start would be 80 high and
    // minimised.
    CfgFrm->CheckSmall->SetChecked(true);
    CfgFrm->CheckMin->SetChecked(true);
    Programs[1] = atFolder(c.cmdLine, FDir);
    BarFrm->ComboBox1Change(nullptr);
    click(BarFrm->Button1);
    EXPECT_EQ(FRec.Errors, std::vector<std::string>{atFolder(c.message, FDir)});
    EXPECT_EQ(BarFrm->Height(), 78);
    EXPECT_EQ(BarFrm->SwHiBtn->Hint(), "Show Bar");
    EXPECT_EQ(BarFrm->WindowState(), wsNormal);
    EXPECT_EQ(fs::current_path(), fs::path(atFolder(c.startDir, FDir)));
    // plain.sh would create "ran" in its folder; its absence shows that the script was not run
    // some other way, such as by handing it to a shell.
    EXPECT_FALSE(fs::exists(FDir / "bin" / "ran"));
}

INSTANTIATE_TEST_SUITE_P(Launch, FailedStart, ::testing::ValuesIn(kFailedStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarTest, BlankCommandLineWithDroppedFilesIsReportedAndStartsNothing)
{
    openWindows();
    Programs[1] = " \t ";
    TStartRecorder exec;
    try {
        // Called directly and not by a click, so the exception reaches the test instead of
        // becoming an entry in the error list. The dropped file must not move up and become the
        // program word.
        BarFrm->DoFileExecute(1, {(FDir / "doc.txt").string()});
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), R"(Cannot start "": the command line is blank)");
    }
    EXPECT_TRUE(exec.Calls.empty());
    EXPECT_EQ(BarFrm->Height(), 78);
}

TEST_F(BarTest, ExecuteFileCutsTheCommandLineAndStartsInTheGivenFolder)
{
    openWindows();
    fs::create_directories(FDir / "work");
    TStartRecorder exec;
    ExecuteFile("prog", std::string(300, 'a'), (FDir / "work").string(), SW_SHOW);
    // An empty folder means no move: the second start reports "work", where the first one left the
    // process.
    ExecuteFile("'my prog' 'x y'", "", "", SW_SHOW);
    ASSERT_EQ(exec.Calls.size(), 2u);
    // "prog " and 250 letters: 255 bytes.
    EXPECT_EQ(exec.Calls[0].Words, (std::vector<std::string>{"prog", std::string(250, 'a')}));
    EXPECT_EQ(exec.Calls[0].Dir, (FDir / "work").string());
    EXPECT_EQ(exec.Calls[1].Words, (std::vector<std::string>{"my prog", "x y"}));
    EXPECT_EQ(exec.Calls[1].Dir, (FDir / "work").string());
}
