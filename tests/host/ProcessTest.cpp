// Program start, launch and change of directory against real programs: small scripts
// written into a temporary folder, and this test binary itself started as a
// probe that reports what a started program inherits, or as a stand-in for
// the bar that starts a program and dies at once.

#include "host/Launch.h"
#include "tests/ProcessTestUtil.h"
#include "tests/UntidyParent.h"

#include "ini/RunTime.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Filled in by main before the tests run, and started again by the tests that need a second
// process of this binary. In the two helper modes main returns earlier and it stays empty.
std::string selfExe;

// ---------------------------------------------------------------------------
// Splitting

struct SplitCase {
    const char* name;
    std::string cmdLine;
    std::vector<std::string> words;
    // False when a quote is still open at the end of the line. The words gathered so far are
    // expected even then, the open part being the last of them.
    bool balanced;
};

// Raw literals keep their backslashes, while the tab and line continuation cases use plain
// literals so that a real tab or newline is meant. Inside double quotes a backslash goes only
// before a double quote, a backslash, a dollar sign or a backquote: \$x becomes $x, but \n stays
// two characters.
const SplitCase kSplitCases[] = {
    {"Plain", "prog a b", {"prog", "a", "b"}, true},
    {"BlanksAndTabs", "  prog \t a   b\t", {"prog", "a", "b"}, true},
    {"Empty", "", {}, true},
    {"OnlyBlanks", " \t ", {}, true},
    {"SingleQuotesKeepEverything", R"(prog 'a b' 'x\y "z"')", {"prog", "a b", R"(x\y "z")"}, true},
    {"DoubleQuotesEscapeOnlyFour", R"(prog "a \"b\" \\ \$x \n \`")", {"prog", R"(a "b" \ $x \n `)"}, true},
    {"BackslashOutsideQuotes", R"(prog a\ b \'c \\d)", {"prog", "a b", "'c", R"(\d)"}, true},
    {"PartsJoinIntoOneWord", R"(pre'mid'"post"\!x)", {"premidpost!x"}, true},
    {"EmptyQuotedWords", R"(prog '' "")", {"prog", "", ""}, true},
    {"NothingIsExpanded", "prog $HOME * ~ a;b |c >out #x", {"prog", "$HOME", "*", "~", "a;b", "|c", ">out", "#x"}, true},
    {"LineContinuation", "prog a\\\nb", {"prog", "ab"}, true},
    {"TrailingBackslashStays", R"(prog a\)", {"prog", R"(a\)"}, true},
    {"UnclosedSingleQuote", "prog 'a b", {"prog", "a b"}, false},
    {"UnclosedDoubleQuote", R"(prog "a b)", {"prog", "a b"}, false},
    {"EscapedQuoteDoesNotClose", R"(prog "a\")", {"prog", R"(a")"}, false},
    {"UnclosedAfterClosed", R"('a' "b" 'c)", {"a", "b", "c"}, false},
};

// GoogleTest finds this overload by argument lookup and prints the case's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsAShellWithoutExpansion)
{
    const SplitCase& c = GetParam();
    TCommandWords got = SplitCommandLine(c.cmdLine);
    EXPECT_EQ(got.Words, c.words);
    // The words alone can't tell the cases apart: 'a b' with and without its closing quote gives
    // the same word, and just this flag differs.
    EXPECT_EQ(got.Balanced, c.balanced);
}

// The names become part of the test names, so they have to be unique within the table and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Process, SplitCommandLineTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Real launches

// Starts CmdLine as a slot with no folder starts: split once, in the current
// directory. Result: "" when it started, else the error's message.
std::string launch(const std::string& CmdLine)
{
    // Only an Exception is turned into text; one of another type leaves this function. The message
    // is compared whole by the failure tests, and main uses an empty result as the sign that the
    // program started.
    try {
        Launch(SplitCommandLine(CmdLine), {}, "");
        return "";
    } catch (const Exception& E) {
        return E.what();
    }
}

// Gives each test a temporary folder of its own and puts the current directory back afterwards,
// since that directory belongs to the whole process and the tests change it freely.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it made over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/tovra-process-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Links are resolved here because the tests compare paths built from root with the
        // directory that a program or the system reports, which has no links in it.
        root = fs::canonical(tmpl);
        oldCwd = fs::current_path();
        fs::create_directories(root / "bin");
        // The blank in the name shows up any place where a path is split or quoted wrongly.
        fs::create_directories(root / "work dir");
        fs::create_directories(root / "other");
        // Records its directory and arguments, one per line in brackets, and
        // renames the record into place only when it is complete.
        writeScript(root / "bin" / "rec.sh", RecorderScript);
    }

    void TearDown() override
    {
        // Checked for every test that uses this fixture, so a test whose program is still to be
        // let go must do that before it ends.
        EXPECT_TRUE(noChildrenLeft());
        // Leaves the temporary folder before it is removed. Otherwise the process would stand in a
        // deleted directory, and the next SetUp could not read its current path.
        fs::current_path(oldCwd);
        std::error_code ec;
        // With the error code given, a removal that fails doesn't throw out of TearDown.
        fs::remove_all(root, ec);
    }

    // Shell-quoted path, for building command lines in the tests.
    static std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

    fs::path root;
    fs::path oldCwd;
};

struct ArgsCase {
    const char* name;
    std::string args; // what follows the program and the record path
    // Written without the brackets that the record has; the test adds them.
    std::vector<std::string> expected;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

// ProcessTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class LaunchArgsTest : public ProcessTest, public ::testing::WithParamInterface<ArgsCase> {};

// The text is split by the same rules as above, then passes through a real start. In the shell
// characters case a semicolon doesn't end a word: "echo *; rm" gives "echo", "*;" and "rm".
const ArgsCase kArgsCases[] = {
    {"NoArguments", "", {}},
    {"QuotesAndSpaces", R"('a b'  "c  d" e)", {"a b", "c  d", "e"}},
    {"Escapes", R"(a\ b \"q\" 'x\y' "\\")", {"a b", "\"q\"", R"(x\y)", R"(\)"}},
    {"DocumentPath", R"("/home/me/My Docs/letter.txt")", {"/home/me/My Docs/letter.txt"}},
    {"ShellCharactersStayLiteral", R"($HOME ; echo *; rm -rf x > y `id` $(id))",
     {"$HOME", ";", "echo", "*;", "rm", "-rf", "x", ">", "y", "`id`", "$(id)"}},
    {"EmptyArguments", R"('' "" x)", {"", "", "x"}},
};

TEST_P(LaunchArgsTest, StartsProgramInCurrentDirectoryWithTheWords)
{
    const ArgsCase& c = GetParam();
    fs::current_path(root / "work dir");
    // Lies outside the working folder and is passed as the script's first argument, which is not
    // among the recorded lines.
    const fs::path rec = root / "record";
    EXPECT_EQ(launch(q(root / "bin" / "rec.sh") + " " + q(rec) + " " + c.args), "");
    // The launch returns before the script has finished, so the record may not exist yet. As it is
    // renamed into place when complete, finding it is enough to read it whole.
    ASSERT_TRUE(waitForFile(rec));
    // The directory comes first and has no brackets. The brackets keep empty arguments visible: ''
    // "" x is recorded as [], [] and [x] after the directory.
    std::vector<std::string> expected{(root / "work dir").string()};
    for (const std::string& a : c.expected)
        expected.push_back("[" + a + "]");
    EXPECT_EQ(fileLines(rec), expected);
    // Nothing went through a shell: no redirection made a file.
    EXPECT_FALSE(fs::exists(root / "work dir" / "y"));
}

INSTANTIATE_TEST_SUITE_P(Process, LaunchArgsTest, ::testing::ValuesIn(kArgsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessTest, TwoLaunchesInARowRunInTheirOwnDirectories)
{
    fs::current_path(root / "work dir");
    EXPECT_EQ(launch(q(root / "bin" / "rec.sh") + " " + q(root / "first") + " one"), "");
    // Changed as soon as the first launch returns, when its script may not have run yet. The first
    // record must still name "work dir", so a program's directory has to be settled by the time
    // the launch returns.
    fs::current_path(root / "other");
    EXPECT_EQ(launch(q(root / "bin" / "rec.sh") + " " + q(root / "second") + " two"), "");
    ASSERT_TRUE(waitForFile(root / "first"));
    ASSERT_TRUE(waitForFile(root / "second"));
    EXPECT_EQ(fileLines(root / "first"),
              (std::vector<std::string>{(root / "work dir").string(), "[one]"}));
    EXPECT_EQ(fileLines(root / "second"),
              (std::vector<std::string>{(root / "other").string(), "[two]"}));
}

TEST_F(ProcessTest, BareProgramNameIsFoundOnPath)
{
    writeScript(root / "bin" / "tovra-probe-tool", RecorderScript);
    const char* old = std::getenv("PATH");
    // Copied before the change below, as setenv may invalidate the pointer that getenv gave. That
    // pointer is null when the variable is not set.
    const std::string saved = old ? old : "";
    // The first entry doesn't exist, so the search has to go on after a miss. The former entries
    // stay at the end for the tools a script calls.
    setenv("PATH", ("/nonexistent:" + (root / "bin").string() + ":" + saved).c_str(), 1);
    fs::current_path(root / "other");
    const std::string error = launch("tovra-probe-tool " + q(root / "record") + " x");
    // Put back before the checks, so that a failed one cannot leave the changed search path to
    // later tests.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(error, "");
    ASSERT_TRUE(waitForFile(root / "record"));
    EXPECT_EQ(fileLines(root / "record"),
              (std::vector<std::string>{(root / "other").string(), "[x]"}));
}

TEST_F(ProcessTest, ReturnsWithoutWaitingForTheProgram)
{
    // The program holds on until the test lets it go (or gives up after 10 s
    // and writes "late"): a launch that waited would find "late" written.
    writeScript(root / "bin" / "hold.sh",
                "#!/bin/sh\n"
                "touch \"$1/started\"\n"
                "i=0; while [ ! -e \"$1/go\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                "[ -e \"$1/go\" ] || touch \"$1/late\"\n"
                "touch \"$1/done\"\n");
    EXPECT_EQ(launch(q(root / "bin" / "hold.sh") + " " + q(root)), "");
    EXPECT_FALSE(fs::exists(root / "late"));
    // The temporary stream creates the empty file and closes it in the same statement; this is
    // what the script's loop waits for.
    std::ofstream(root / "go");
    ASSERT_TRUE(waitForFile(root / "done"));
    // "done" is written last, after the point where "late" could be, so this second look is final.
    EXPECT_FALSE(fs::exists(root / "late"));
}

TEST_F(ProcessTest, StartedProgramHasItsOwnSessionOnlyStandardDescriptorsAndPlainSignals)
{
    // Descriptors the bar holds without close-on-exec, an ignored and a
    // blocked signal: none of them may reach the program.
    TUntidyParent untidy;
    // Opened with plain pipe, so both ends lack close-on-exec and would pass to the program unless
    // the start closes them.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // A stray descriptor below 3 would hide among the three standard ones, and the probe's list
    // could then not reveal it.
    ASSERT_GE(untidy.Stray(), 3);

    const fs::path rec = root / "probe";
    const std::string error = launch(q(selfExe) + " --start-probe " + q(rec));

    // The signal state is restored and the pipe closed before the checks, as an ASSERT that fails
    // leaves the function at once.
    untidy.Restore();
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(error, "");
    ASSERT_TRUE(waitForFile(rec));
    const std::vector<std::string> got = fileLines(rec);
    // Guards the indexing below. Of the six lines, the third and fourth are counted but not
    // compared.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], "fds 0 1 2");
    EXPECT_EQ(got[1], "leads its own session and group");
    // The kernel prints a signal mask as 16 hexadecimal digits, one bit for each signal, so all
    // zeros means that no signal is blocked; the next line says the same for ignored ones.
    EXPECT_EQ(got[4], "SigBlk:\t0000000000000000");
    EXPECT_EQ(got[5], "SigIgn:\t0000000000000000");
}

struct FailCase {
    const char* name;
    std::string cmdLine;  // "@" stands for the test's temporary folder
    std::string expected; // the error's message, "@" as above
};

// A blank line and an empty first word are different errors: "   " has no word at all, while '' x
// has a first word that names no program. With an open quote the existing script is named but not
// started.
const FailCase kFailCases[] = {
    {"Empty", "", R"(Cannot start "": the command line is blank)"},
    {"OnlyBlanks", "   ", R"(Cannot start "": the command line is blank)"},
    {"UnbalancedQuote", "@/bin/rec.sh 'x", R"(Cannot start "@/bin/rec.sh": a quote in the command line is not closed)"},
    {"MissingFileInExistingFolder", "@/bin/no-such-program", R"(Cannot start "@/bin/no-such-program": no such program)"},
    {"MissingBareName", "tovra-no-such-program-anywhere",
     R"(Cannot start "tovra-no-such-program-anywhere": no such program)"},
    {"EmptyProgramWord", "'' x", R"(Cannot start "": no such program)"},
    {"FolderPartIsAFile", "@/bin/rec.sh/prog", R"(Cannot start "@/bin/rec.sh/prog": a part of its path is not a folder)"},
    {"NoExecutePermission", "@/bin/plain.txt", R"(Cannot start "@/bin/plain.txt": it is not executable)"},
    {"AFolder", "@/bin", R"(Cannot start "@/bin": it is a folder, not a program)"},
    {"UnknownFormat", "@/bin/garbage", R"(Cannot start "@/bin/garbage": it is not a program this system can run)"},
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class LaunchFailTest : public ProcessTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(LaunchFailTest, ReportsWhyAndLeavesNothingBehind)
{
    // A valid script that lacks just the permission to execute. Had it run, it would have left
    // "ran" in the current directory, which the last check looks for.
    writeScript(root / "bin" / "plain.txt", "#!/bin/sh\ntouch ran\n", fs::perms(0644));
    // Has neither a #! line nor a complete executable header, so the file is found but the system
    // cannot run it.
    writeScript(root / "bin" / "garbage", std::string("\x7f\x01\x02 not a program\n"));
    fs::current_path(root / "work dir");
    const auto atRoot = [this](std::string s) {
        // Each search starts again at the beginning of the string, so the loop ends only because
        // the temporary path has no "@" of its own.
        for (auto at = s.find('@'); at != std::string::npos; at = s.find('@'))
            s.replace(at, 1, root.string());
        return s;
    };
    // Taken before the launch and compared after it: a start that fails has to close whatever it
    // opened on the way.
    const auto fdsBefore = openDescriptors("/proc/self/fd");
    EXPECT_EQ(launch(atRoot(GetParam().cmdLine)), atRoot(GetParam().expected));
    EXPECT_EQ(openDescriptors("/proc/self/fd"), fdsBefore);
    // A child that failed to become the program must already have been waited for when the launch
    // returns; even an ended one still waiting to be reaped would be listed.
    EXPECT_EQ(childProcesses(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(root / "work dir" / "ran"));
}

INSTANTIATE_TEST_SUITE_P(Process, LaunchFailTest, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessTest, HundredLaunchesLeaveNoChildAndNoDescriptor)
{
    writeScript(root / "bin" / "count.sh", "#!/bin/sh\ntouch \"$1/n$2\"\n");
    const auto fdsBefore = openDescriptors("/proc/self/fd");
    fs::current_path(root / "work dir");
    // The numbers 9, 19 and so on up to 99 fail, which makes ten failures and ninety programs that
    // each leave a file named after their number.
    for (int i = 0; i < 100; ++i) {
        // Every tenth launch fails, so both paths are counted.
        const std::string cmd = i % 10 == 9
            ? q(root / "bin" / "missing") + " x"
            : q(root / "bin" / "count.sh") + " " + q(root) + " " + std::to_string(i);
        const std::string error = launch(cmd);
        if (i % 10 == 9) {
            EXPECT_EQ(error, "Cannot start \"" + (root / "bin" / "missing").string() + "\": no such program");
        } else {
            EXPECT_EQ(error, "");
        }
    }
    // Each program is reaped as it ends, and its pidfd closed with it.
    EXPECT_TRUE(noChildrenLeft());
    // Compared only after the children are gone, since a descriptor may be held for each program
    // until it is reaped.
    EXPECT_EQ(openDescriptors("/proc/self/fd"), fdsBefore);
    for (int i = 0; i < 100; ++i) {
        if (i % 10 != 9) {
            EXPECT_TRUE(waitForFile(root / ("n" + std::to_string(i)))) << i;
        }
    }
}

TEST_F(ProcessTest, LaunchAddsTheFilesAsWordsAndChecksBeforeTheDirectoryChanges)
{
    // Relative names are under the test's folder, the current directory at
    // each launch; "@" stands for that folder.
    struct {
        const char* name;
        std::string cmdLine;
        std::vector<std::string> files;
        std::string startDir;
        // The program word is expected as an absolute path when it was given relative with a
        // folder part: bin/rec.sh under root becomes @/bin/rec.sh, although the process is in
        // "@/work dir" by the end. A bare name such as prog stays as it is.
        std::vector<std::string> words; // what starts; empty: nothing
        std::string dir;                // where it starts, or stays
        std::string error;
    } const cases[] = {
        {"Plain", "prog 'a b'", {}, "", {"prog", "a b"}, "@", ""},
        {"FilesAreWordsOfTheirOwn", "prog -x", {"@/my doc.txt", "b 'c"}, "@/other", {"prog", "-x", "@/my doc.txt", "b 'c"},
         "@/other", ""},
        {"RelativeProgramBeforeTheChange", "bin/rec.sh a", {"f"}, "@/work dir", {"@/bin/rec.sh", "a", "f"}, "@/work dir", ""},
        {"BlankWithFiles", " \t ", {"f"}, "@/other", {}, "@", R"(Cannot start "": the command line is blank)"},
        {"UnclosedQuoteWithFiles", "prog 'a", {"f"}, "@/other", {}, "@",
         R"(Cannot start "prog": a quote in the command line is not closed)"},
        {"MissingStartFolder", "prog", {"f"}, "@/gone", {}, "@", "Invalid filename"},
    };
    const auto atRoot = [this](std::string s) {
        for (auto at = s.find('@'); at != std::string::npos; at = s.find('@'))
            s.replace(at, 1, root.string());
        return s;
    };
    for (const auto& c : cases) {
        // A launch that succeeds leaves the process in the start folder, so each case has to begin
        // from root again.
        fs::current_path(root);
        // While it lives, calls are kept and no program starts, which lets the cases name programs
        // that don't exist. A new one for each case begins with no calls.
        TStartRecorder recorder;
        std::vector<std::string> files;
        for (const std::string& f : c.files)
            files.push_back(atRoot(f));
        std::string error;
        try {
            // Only the command line is split. The files go in as finished words, so "b 'c" with
            // its open quote is no error and stays one word.
            Launch(SplitCommandLine(c.cmdLine), files, atRoot(c.startDir));
        } catch (const Exception& E) {
            error = E.what();
        }
        EXPECT_EQ(error, c.error) << c.name;
        // Covers both outcomes: the start folder after a success, and the unchanged root after an
        // error, even where the start folder exists.
        EXPECT_EQ(fs::current_path().string(), atRoot(c.dir)) << c.name;
        // The refused cases must not have reached the start at all, and there is no call to look
        // at below.
        if (c.words.empty()) {
            EXPECT_TRUE(recorder.Calls.empty()) << c.name;
            continue;
        }
        std::vector<std::string> words;
        for (const std::string& w : c.words)
            words.push_back(atRoot(w));
        ASSERT_EQ(recorder.Calls.size(), 1u) << c.name;
        EXPECT_EQ(recorder.Calls[0].Words, words) << c.name;
        EXPECT_EQ(recorder.Calls[0].Dir, atRoot(c.dir)) << c.name;
    }
}

TEST_F(ProcessTest, ProgramFolderIsTheProgramWordsFolderPart)
{
    // The result keeps its closing slash, and the quotes are already gone because it works on the
    // split words.
    EXPECT_EQ(ProgramFolder(SplitCommandLine("'/opt/my tools/edit' /home/me/docs/a.txt")), "/opt/my tools/");
    EXPECT_EQ(ProgramFolder(SplitCommandLine("sub/prog x/y")), "sub/");
    EXPECT_EQ(ProgramFolder(SplitCommandLine("/prog")), "/");
    // Slashes in later words don't count, so a bare program name has no folder part even when a
    // document path follows it.
    EXPECT_EQ(ProgramFolder(SplitCommandLine("editor /home/me/b.txt")), "");
    EXPECT_EQ(ProgramFolder(SplitCommandLine("  ")), "");
}

TEST_F(ProcessTest, StartDetachedStartsInItsFolderAndLeavesTheCurrentOne)
{
    fs::current_path(root);
    // The relative program word is taken from the current directory, not
    // from the start folder; the words go through as they are.
    const TStartResult r = StartDetached({"bin/rec.sh", (root / "record").string(), "'a b'", "$x"},
                                         (root / "work dir").string());
    // The result converts to true when the program was started; the message is printed only if it
    // was not.
    EXPECT_TRUE(r) << r.Message;
    // Here the start folder applies to the program alone, whereas Launch moves the calling process
    // too.
    EXPECT_EQ(fs::current_path(), root);
    ASSERT_TRUE(waitForFile(root / "record"));
    EXPECT_EQ(fileLines(root / "record"),
              (std::vector<std::string>{(root / "work dir").string(), "['a b']", "[$x]"}));
}

// A launch's startup id reaches its program alone: it replaces any the
// bar's environment holds, the rest of which the program gets as it is,
// and the bar's own environment stays unchanged.
TEST_F(ProcessTest, StartupIdGoesToTheProgramOnly)
{
    // Writes three lines: the id or "unset", the kept variable, and how many entries for the id
    // the environment has. The count of 1 catches an id that was added beside the old one instead
    // of replacing it. The final mv makes the file appear only when complete.
    writeScript(root / "bin" / "env.sh",
                "#!/bin/sh\n{ printf '%s\\n' \"id=${DESKTOP_STARTUP_ID-unset}\" \"keep=$TOVRA_TEST_KEEP\"; "
                "env | grep -c '^DESKTOP_STARTUP_ID='; } > \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n");
    setenv("TOVRA_TEST_KEEP", "kept", 1);
    setenv("DESKTOP_STARTUP_ID", "the-bars-own", 1);
    struct Case {
        const char* Id;
        std::vector<std::string> Expected;
    } cases[] = {
        {"tovra-1-host-prog-7", {"id=tovra-1-host-prog-7", "keep=kept", "1"}},
        {"", {"id=the-bars-own", "keep=kept", "1"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file for each round, env1 and then env2; with a shared name the second wait would find
        // the first round's record.
        const fs::path out = root / ("env" + std::to_string(++n));
        const TStartResult r = StartDetached({(root / "bin" / "env.sh").string(), out.string()}, "", c.Id);
        ASSERT_TRUE(r) << r.Message;
        ASSERT_TRUE(waitForFile(out));
        EXPECT_EQ(fileLines(out), c.Expected) << "id \"" << c.Id << "\"";
        // Checked after each start, because setting the variable in this process and not just for
        // the program would show here.
        EXPECT_STREQ(getenv("DESKTOP_STARTUP_ID"), "the-bars-own");
    }
    unsetenv("DESKTOP_STARTUP_ID");
    unsetenv("TOVRA_TEST_KEEP");
}

TEST_F(ProcessTest, StartDetachedSaysWhyItCannotStart)
{
    // The relative words below are judged from here, where a folder named "bin" exists.
    fs::current_path(root);
    const std::string rec = (root / "bin" / "rec.sh").string();
    struct {
        std::vector<std::string> words;
        std::string dir;
        // The errno value. ENOENT stands both for a missing program and for a missing start
        // folder, so only the message tells these two apart.
        int error;
        std::string message;
    } const cases[] = {
        {{}, "", ENOENT, R"(Cannot start "": no such program)"},
        {{"", "x"}, "", ENOENT, R"(Cannot start "": no such program)"},
        {{"tovra-no-such-program-anywhere"}, "", ENOENT,
         R"(Cannot start "tovra-no-such-program-anywhere": no such program)"},
        {{"bin"}, "", ENOENT, R"(Cannot start "bin": no such program)"},
        {{"./bin"}, "", EISDIR, R"(Cannot start "./bin": it is a folder, not a program)"},
        {{rec + "/x"}, "", ENOTDIR, "Cannot start \"" + rec + "/x\": a part of its path is not a folder"},
        {{rec}, (root / "gone").string(), ENOENT,
         "Cannot start \"" + rec + "\": its start folder \"" + (root / "gone").string()
             + "\" cannot be entered (it does not exist)"},
    };
    for (const auto& c : cases) {
        // Unlike Launch, this reports a failure in its result instead of raising it. The bare word
        // "bin" is looked up on PATH and not found, while "./bin" is a path and meets the folder.
        const TStartResult r = StartDetached(c.words, c.dir);
        EXPECT_EQ(r.Error, c.error) << c.message;
        EXPECT_EQ(r.Message, c.message);
    }
    EXPECT_EQ(childProcesses(), std::vector<std::string>{});
}

TEST_F(ProcessTest, StartedProgramOutlivesTheBarAndAHangupOfItsGroup)
{
    // A stand-in for the bar, in a process group of its own: it starts the
    // program, then hangs up its whole group (as a closed terminal would) and
    // dies of it. The program, in its own session, runs on to the end.
    writeScript(root / "bin" / "hold.sh",
                "#!/bin/sh\n"
                "touch \"$1/started\"\n"
                "i=0; while [ ! -e \"$1/go\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                "touch \"$1/done\"\n");
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Zero makes the child the leader of a new group numbered by its own pid. The hangup it sends
    // to its group then cannot reach the test process.
    posix_spawnattr_setpgroup(&attr, 0);
    // Passed as a single argument and split into words only in the child, by launch.
    const std::string words = q(root / "bin" / "hold.sh") + " " + q(root);
    char* argv[] = {selfExe.data(), const_cast<char*>("--start-and-hang-up"), const_cast<char*>(words.c_str()),
                    nullptr};
    pid_t bar = -1;
    ASSERT_EQ(posix_spawn(&bar, selfExe.c_str(), nullptr, &attr, argv, environ), 0);
    posix_spawnattr_destroy(&attr);
    int status = 0;
    ASSERT_EQ(waitpid(bar, &status, 0), bar);
    // Tells the outcomes apart before the signal is read: exit code 1 would mean that the launch
    // failed, and 2 that the hangup didn't end the process.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    ASSERT_TRUE(waitForFile(root / "started"));
    // Let go only once the bar has been waited for, so "done" is written by a program that
    // outlived it.
    std::ofstream(root / "go");
    EXPECT_TRUE(waitForFile(root / "done"));
}

TEST_F(ProcessTest, RecorderStartsNothingAndKeepsTheCall)
{
    fs::current_path(root / "other");
    {
        TStartRecorder recorder;
        // The recorder answers each call with this error while it is set, and launch turns it into
        // the same message as a real failure. The failed call is still kept, which is why two are
        // counted below.
        recorder.Error = ENOENT;
        EXPECT_EQ(launch(q(root / "bin" / "rec.sh") + " " + q(root / "record")),
                  "Cannot start \"" + (root / "bin" / "rec.sh").string() + "\": no such program");
        recorder.Error = 0;
        EXPECT_TRUE(StartDetached({"prog", "a b"}, "/tmp"));
        ASSERT_EQ(recorder.Calls.size(), 2u);
        EXPECT_EQ(recorder.Calls[0].Words,
                  (std::vector<std::string>{(root / "bin" / "rec.sh").string(), (root / "record").string()}));
        // A launch with no start folder is recorded with the current directory, not with an empty
        // one.
        EXPECT_EQ(recorder.Calls[0].Dir, (root / "other").string());
        EXPECT_EQ(recorder.Calls[1].Words, (std::vector<std::string>{"prog", "a b"}));
        EXPECT_EQ(recorder.Calls[1].Dir, "/tmp");
    }
    // Once the recorder is gone the same call starts the program.
    EXPECT_EQ(launch(q(root / "bin" / "rec.sh") + " " + q(root / "record")), "");
    ASSERT_TRUE(waitForFile(root / "record"));
}

// ---------------------------------------------------------------------------
// Change of directory

TEST_F(ProcessTest, ChDirMakesTheFolderCurrentAndItStays)
{
    // The closing slash is accepted and doesn't appear in the current path afterwards.
    ChDir((root / "work dir").string() + "/");
    EXPECT_EQ(fs::current_path(), root / "work dir");
    ChDir((root / "other").string());
    EXPECT_EQ(fs::current_path(), root / "other");
}

TEST_F(ProcessTest, ChDirToMissingFolderRaisesInvalidFilename)
{
    fs::current_path(root / "other");
    // A missing folder, one whose parent is missing too, and a file instead of a folder: all three
    // give the same code and message.
    for (const fs::path& p : {root / "missing", root / "missing" / "deeper/", root / "bin" / "rec.sh"}) {
        try {
            ChDir(p.string());
            ADD_FAILURE() << "no error for " << p;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, 3) << p;
            EXPECT_STREQ(e.what(), "Invalid filename") << p;
        }
        // Checked after each attempt, so a change that fails halfway, for instance into an
        // existing parent, would be noticed.
        EXPECT_EQ(fs::current_path(), root / "other");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The helper modes are handled before Qt and GoogleTest are set up, so a process started by a
    // test does its one task and never runs the tests again.
    if (argc == 3 && std::string(argv[1]) == "--start-probe")
        return runStartProbe(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--start-and-hang-up") {
        if (!launch(argv[2]).empty())
            return 1;
        // Process 0 means the caller's whole group, this process included. SIGHUP ends it by
        // default, so the return below is reached only where the signal doesn't.
        kill(0, SIGHUP);
        return 2;
    }
    // Made absolute now because the tests change the current directory, which would break a
    // relative argv[0].
    selfExe = fs::canonical("/proc/self/exe").string();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
