// Program start and change of directory against real programs: small scripts
// written into a temporary folder, and this test binary itself started as a
// probe that reports what a started program inherits, or as a stand-in for
// the bar that starts a program and dies at once.

#include "platform/WinExec.h"
#include "tests/UntidyParent.h"

#include "ini/RunTime.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string selfExe;

// ---------------------------------------------------------------------------
// Splitting

struct SplitCase {
    const char* name;
    std::string cmdLine;
    std::vector<std::string> words;
    // False when the line ends inside a quote. The words gathered so far are still expected: prog
    // 'a b without its closing quote gives prog and "a b".
    bool balanced;
};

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

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsAShellWithoutExpansion)
{
    const SplitCase& c = GetParam();
    TCommandWords got = SplitCommandLine(c.cmdLine);
    EXPECT_EQ(got.Words, c.words);
    EXPECT_EQ(got.Balanced, c.balanced);
}

// The case name becomes the end of the test name, so names must be unique within a table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(WinExec, SplitCommandLineTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Real launches

std::string readFile(const fs::path& p)
{
    // A file that cannot be opened yields an empty string, which childrenOfThisProcess() relies on
    // for processes that end while it looks.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final line break adds no empty entry: "a\nb\n" gives two lines, and an empty text gives
    // none.
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Waits for a file that a started program writes (it renames it into place
// when complete). Programs are detached, so a wait is the only way to meet
// them; the bound only keeps a broken start from hanging the test.
bool waitForFile(const fs::path& p, std::chrono::seconds limit = std::chrono::seconds(20))
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(p))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Returns the names found in a /proc descriptor folder, or an empty set if it cannot be opened.
// The names are sorted as text, so "10" comes before "2"; that does not matter for comparing two
// sets.
std::set<std::string> openDescriptors(const char* procFdDir)
{
    std::set<std::string> out;
    DIR* d = opendir(procFdDir);
    if (!d)
        return out;
    // Reading the folder needs a descriptor of its own, which would be listed too. It is left out
    // so that the result shows only what was open before the call.
    const std::string own = std::to_string(dirfd(d));
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != own)
            out.insert(n);
    }
    closedir(d);
    return out;
}

// Processes whose parent is this process, zombies included.
std::vector<std::string> childrenOfThisProcess()
{
    std::vector<std::string> out;
    const std::string me = std::to_string(getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        // Only folders whose name is all digits stand for processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The process may have ended since the folder was listed. The text is then empty, no ')'
        // is found and the entry is skipped.
        std::string stat = readFile(e.path() / "stat");
        // The second field is the program name in parentheses, and it may itself contain blanks
        // and ')'. Only the last ')' surely ends it: in "12 (a) b) S 77" the state is S and the
        // parent 77.
        auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        // The state is kept beside the process id, so a failed comparison shows, say, "4711 Z" for
        // a child that ended but was not reaped.
        if (ppid == me)
            out.push_back(name + " " + state);
    }
    return out;
}

// Started programs are this process's children until they end; the event
// loop reaps each as it ends. Runs the loop until none is left, zombies
// included.
bool noChildrenLeft(std::chrono::seconds limit = std::chrono::seconds(20))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!childrenOfThisProcess().empty()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Handles what is pending without waiting for more, hence the short sleep below to keep
        // the loop from spinning. It needs the QCoreApplication made in main().
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Gives each test a fresh folder with the recording script in it, and puts the current directory
// back afterwards. Tests may change directory freely but must let their programs finish.
class WinExecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp() replaces the X characters in place with the name it
        // chose.
        char tmpl[] = "/tmp/tovra-winexec-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Links in the path are resolved because the tests compare it as text with the directory
        // that a script or the system reports.
        root = fs::canonical(tmpl);
        oldCwd = fs::current_path();
        fs::create_directories(root / "bin");
        // The blank in the name makes tests that start programs here check that the directory
        // survives it.
        fs::create_directories(root / "work dir");
        fs::create_directories(root / "other");
        // Records its directory and arguments, one per line in brackets, and
        // renames the record into place only when it is complete.
        writeScript(root / "bin" / "rec.sh",
                    "#!/bin/sh\n"
                    "out=\"$1\"; shift\n"
                    "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.tmp\"\n"
                    "mv \"$out.tmp\" \"$out\"\n");
    }

    void TearDown() override
    {
        // Comes first, since a program still running could write into the folder while it is
        // removed, and a leftover child would upset later tests that expect no children at all.
        EXPECT_TRUE(noChildrenLeft());
        // The process has to leave the folder before it is deleted, or the next SetUp() would ask
        // for a current directory that no longer exists.
        fs::current_path(oldCwd);
        std::error_code ec;
        // The error code form keeps a failed removal from throwing out of TearDown().
        fs::remove_all(root, ec);
    }

    static void writeScript(const fs::path& p, const std::string& text, fs::perms mode = fs::perms(0755))
    {
        // The temporary stream closes at the end of this statement, so the text is fully written
        // and no writer holds the file when it is started.
        std::ofstream(p, std::ios::binary) << text;
        // Sets the mode exactly, whatever the umask; a newly created file would have no execute
        // permission.
        fs::permissions(p, mode);
    }

    // Shell-quoted path, for building command lines in the tests.
    static std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

    fs::path root;
    fs::path oldCwd;
};

struct ArgsCase {
    const char* name;
    std::string args; // what follows the program and the record path
    // The words the script must receive, without the brackets it prints around them.
    std::vector<std::string> expected;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class WinExecArgsTest : public WinExecTest, public ::testing::WithParamInterface<ArgsCase> {};

// The brackets in the record make empty words visible: '' "" x must come back as [], [] and [x].
// With NoArguments the command line ends in a blank, which must not produce an empty word.
const ArgsCase kArgsCases[] = {
    {"NoArguments", "", {}},
    {"QuotesAndSpaces", R"('a b'  "c  d" e)", {"a b", "c  d", "e"}},
    {"Escapes", R"(a\ b \"q\" 'x\y' "\\")", {"a b", "\"q\"", R"(x\y)", R"(\)"}},
    {"DocumentPath", R"("/home/me/My Docs/letter.txt")", {"/home/me/My Docs/letter.txt"}},
    {"ShellCharactersStayLiteral", R"($HOME ; echo *; rm -rf x > y `id` $(id))",
     {"$HOME", ";", "echo", "*;", "rm", "-rf", "x", ">", "y", "`id`", "$(id)"}},
    {"EmptyArguments", R"('' "" x)", {"", "", "x"}},
};

TEST_P(WinExecArgsTest, StartsProgramInCurrentDirectoryWithTheWords)
{
    const ArgsCase& c = GetParam();
    fs::current_path(root / "work dir");
    const fs::path rec = root / "record";
    const int rc = WinExec(q(root / "bin" / "rec.sh") + " " + q(rec) + " " + c.args, 5);
    // WinExec reports success as 32 or more; the smaller values are error codes, as listed in
    // kFailCases.
    EXPECT_GE(rc, 32);
    ASSERT_TRUE(waitForFile(rec));
    // The record starts with the output of pwd, followed by one bracketed line for each argument.
    std::vector<std::string> expected{(root / "work dir").string()};
    for (const std::string& a : c.expected)
        expected.push_back("[" + a + "]");
    EXPECT_EQ(lines(readFile(rec)), expected);
    // Nothing went through a shell: no redirection made a file.
    EXPECT_FALSE(fs::exists(root / "work dir" / "y"));
}

INSTANTIATE_TEST_SUITE_P(WinExec, WinExecArgsTest, ::testing::ValuesIn(kArgsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinExecTest, TwoLaunchesInARowRunInTheirOwnDirectories)
{
    fs::current_path(root / "work dir");
    EXPECT_GE(WinExec(q(root / "bin" / "rec.sh") + " " + q(root / "first") + " one", 5), 32);
    // The first script may not have reached its pwd yet. Its directory must have been settled at
    // its start, or it would record this one.
    fs::current_path(root / "other");
    EXPECT_GE(WinExec(q(root / "bin" / "rec.sh") + " " + q(root / "second") + " two", 5), 32);
    ASSERT_TRUE(waitForFile(root / "first"));
    ASSERT_TRUE(waitForFile(root / "second"));
    EXPECT_EQ(lines(readFile(root / "first")),
              (std::vector<std::string>{(root / "work dir").string(), "[one]"}));
    EXPECT_EQ(lines(readFile(root / "second")),
              (std::vector<std::string>{(root / "other").string(), "[two]"}));
}

TEST_F(WinExecTest, BareProgramNameIsFoundOnPath)
{
    writeScript(root / "bin" / "tovra-probe-tool", readFile(root / "bin" / "rec.sh"));
    const char* old = std::getenv("PATH");
    // Copied before setenv(), which may make the pointer from getenv() invalid.
    const std::string saved = old ? old : "";
    // The missing folder in front checks that the search goes on past it. The old value stays at
    // the end because the script itself needs mv.
    setenv("PATH", ("/nonexistent:" + (root / "bin").string() + ":" + saved).c_str(), 1);
    fs::current_path(root / "other");
    const int rc = WinExec("tovra-probe-tool " + q(root / "record") + " x", 5);
    // Restored before any assertion can leave the test early.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_GE(rc, 32);
    ASSERT_TRUE(waitForFile(root / "record"));
    EXPECT_EQ(lines(readFile(root / "record")),
              (std::vector<std::string>{(root / "other").string(), "[x]"}));
}

TEST_F(WinExecTest, ReturnsWithoutWaitingForTheProgram)
{
    // The program holds on until the test lets it go (or gives up after 10 s
    // and writes "late"): a WinExec that waited would find "late" written.
    writeScript(root / "bin" / "hold.sh",
                "#!/bin/sh\n"
                "touch \"$1/started\"\n"
                "i=0; while [ ! -e \"$1/go\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                "[ -e \"$1/go\" ] || touch \"$1/late\"\n"
                "touch \"$1/done\"\n");
    EXPECT_GE(WinExec(q(root / "bin" / "hold.sh") + " " + q(root), 5), 32);
    EXPECT_FALSE(fs::exists(root / "late"));
    // Creating this empty file ends the loop in the script.
    std::ofstream(root / "go");
    // The script touches "late" before "done", so once "done" exists the check below is final.
    ASSERT_TRUE(waitForFile(root / "done"));
    EXPECT_FALSE(fs::exists(root / "late"));
}

TEST_F(WinExecTest, StartedProgramHasItsOwnSessionOnlyStandardDescriptorsAndPlainSignals)
{
    // Descriptors the bar holds without close-on-exec, an ignored and a
    // blocked signal: none of them may reach the program.
    TUntidyParent untidy;
    int pipeFds[2];
    // Plain pipe() does not set close-on-exec, so both ends would pass to the program unless the
    // start closes them.
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_GE(untidy.Stray(), 3);

    const fs::path rec = root / "probe";
    const int rc = WinExec(q(selfExe) + " --winexec-probe " + q(rec), 5);

    // Undone only after WinExec has returned, so that the start really happens under these
    // conditions.
    untidy.Restore();
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_GE(rc, 32);
    ASSERT_TRUE(waitForFile(rec));
    const std::vector<std::string> got = lines(readFile(rec));
    ASSERT_EQ(got.size(), 4u);
    // The probe must see the three standard descriptors and nothing else, neither the pipe ends
    // nor the stray one.
    EXPECT_EQ(got[0], "fds 0 1 2");
    EXPECT_EQ(got[1], "leads its own session and group");
    // The mask is hexadecimal with one bit per signal, so all zeros means that none is blocked.
    // The tab is part of the line in /proc/self/status.
    EXPECT_EQ(got[2], "SigBlk:\t0000000000000000");
    EXPECT_EQ(got[3], "SigIgn:\t0000000000000000");
}

struct FailCase {
    const char* name;
    std::string cmdLine; // "@" stands for the test's temporary folder
    int expected;
};

// An unusable command line, empty or with an open quote, gives the same 2 as a program that is not
// found. A file used as a folder gives 3, a folder or a file without execute permission 5, and an
// executable file of no known format 11.
const FailCase kFailCases[] = {
    {"Empty", "", 2},
    {"OnlyBlanks", "   ", 2},
    {"UnbalancedQuote", "@/bin/rec.sh 'x", 2},
    {"MissingFileInExistingFolder", "@/bin/no-such-program", 2},
    {"MissingBareName", "tovra-no-such-program-anywhere", 2},
    {"EmptyProgramWord", "'' x", 2},
    {"FolderPartIsAFile", "@/bin/rec.sh/prog", 3},
    {"NoExecutePermission", "@/bin/plain.txt", 5},
    {"AFolder", "@/bin", 5},
    {"UnknownFormat", "@/bin/garbage", 11},
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class WinExecFailTest : public WinExecTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(WinExecFailTest, ReportsWhyAndLeavesNothingBehind)
{
    // The text is a valid script, so only the missing execute permission can stop it. If it ran
    // through a shell all the same, the file "ran" would give it away.
    writeScript(root / "bin" / "plain.txt", "#!/bin/sh\ntouch ran\n", fs::perms(0644));
    // Gets the default mode 0755, so that its content and not its permission is the reason for the
    // failure.
    writeScript(root / "bin" / "garbage", std::string("\x7f\x01\x02 not a program\n"));
    fs::current_path(root / "work dir");
    std::string cmd = GetParam().cmdLine;
    // Searching from the start each time ends only because the inserted path holds no '@' of its
    // own.
    for (auto at = cmd.find('@'); at != std::string::npos; at = cmd.find('@'))
        cmd.replace(at, 1, root.string());
    const auto fdsBefore = openDescriptors("/proc/self/fd");
    EXPECT_EQ(WinExec(cmd, 5), GetParam().expected);
    EXPECT_EQ(openDescriptors("/proc/self/fd"), fdsBefore);
    // Checked without running the event loop: a failed start must leave no child, not even a
    // zombie, by the time WinExec returns.
    EXPECT_EQ(childrenOfThisProcess(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(root / "work dir" / "ran"));
}

INSTANTIATE_TEST_SUITE_P(WinExec, WinExecFailTest, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinExecTest, HundredLaunchesLeaveNoChildAndNoDescriptor)
{
    writeScript(root / "bin" / "count.sh", "#!/bin/sh\ntouch \"$1/n$2\"\n");
    const auto fdsBefore = openDescriptors("/proc/self/fd");
    fs::current_path(root / "work dir");
    // Launches 9, 19 and so on up to 99 fail, which makes 10 failures and 90 real starts.
    for (int i = 0; i < 100; ++i) {
        // Every tenth launch fails, so both paths are counted.
        const std::string cmd = i % 10 == 9
            ? q(root / "bin" / "missing") + " x"
            : q(root / "bin" / "count.sh") + " " + q(root) + " " + std::to_string(i);
        const int rc = WinExec(cmd, 5);
        if (i % 10 == 9) {
            EXPECT_EQ(rc, 2);
        } else {
            EXPECT_GE(rc, 32);
        }
    }
    // Each program is reaped as it ends, and its pidfd closed with it.
    EXPECT_TRUE(noChildrenLeft());
    // Compared only after the last child is reaped, because a running program still accounts for
    // an open descriptor here.
    EXPECT_EQ(openDescriptors("/proc/self/fd"), fdsBefore);
    for (int i = 0; i < 100; ++i) {
        if (i % 10 != 9) {
            // The file named after the launch number proves that this very program ran, not merely
            // that its start was reported as good.
            EXPECT_TRUE(waitForFile(root / ("n" + std::to_string(i)))) << i;
        }
    }
}

TEST_F(WinExecTest, StartDetachedStartsInItsFolderAndLeavesTheCurrentOne)
{
    fs::current_path(root);
    // The relative program word is taken from the current directory, not
    // from the start folder; the words go through as they are.
    const TStartResult r = StartDetached({"bin/rec.sh", (root / "record").string(), "'a b'", "$x"},
                                         (root / "work dir").string());
    // The result counts as true on success; otherwise its message explains the failure.
    EXPECT_TRUE(r) << r.Message;
    // The start folder applies to the program alone and must not move the caller, not even after a
    // successful start.
    EXPECT_EQ(fs::current_path(), root);
    ASSERT_TRUE(waitForFile(root / "record"));
    EXPECT_EQ(lines(readFile(root / "record")),
              (std::vector<std::string>{(root / "work dir").string(), "['a b']", "[$x]"}));
}

TEST_F(WinExecTest, StartDetachedSaysWhyItCannotStart)
{
    fs::current_path(root);
    const std::string rec = (root / "bin" / "rec.sh").string();
    // "bin" and "./bin" name the same folder but fail differently: a word without a slash is
    // searched for on PATH and not found, while one with a slash is taken as a path and found to
    // be a folder. A missing start folder gives ENOENT just like a missing program, so only the
    // message tells them apart.
    struct {
        std::vector<std::string> words;
        std::string dir;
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
        const TStartResult r = StartDetached(c.words, c.dir);
        EXPECT_EQ(r.Error, c.error) << c.message;
        EXPECT_EQ(r.Message, c.message);
    }
    EXPECT_EQ(childrenOfThisProcess(), std::vector<std::string>{});
}

TEST_F(WinExecTest, StartedProgramOutlivesTheBarAndAHangupOfItsGroup)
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
    // Group 0 puts the child in a new group named after its own process id. Without it the hang-up
    // would also hit this test process.
    posix_spawnattr_setpgroup(&attr, 0);
    const std::string words = q(root / "bin" / "hold.sh") + " " + q(root);
    // The whole command line travels as one argument, since main() enters this mode only with
    // exactly three entries in argv.
    char* argv[] = {selfExe.data(), const_cast<char*>("--start-and-hang-up"), const_cast<char*>(words.c_str()),
                    nullptr};
    pid_t bar = -1;
    ASSERT_EQ(posix_spawn(&bar, selfExe.c_str(), nullptr, &attr, argv, environ), 0);
    posix_spawnattr_destroy(&attr);
    int status = 0;
    ASSERT_EQ(waitpid(bar, &status, 0), bar);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    ASSERT_TRUE(waitForFile(root / "started"));
    std::ofstream(root / "go");
    EXPECT_TRUE(waitForFile(root / "done"));
}

TEST_F(WinExecTest, RecorderStartsNothingAndKeepsTheCall)
{
    fs::current_path(root / "other");
    {
        // Takes the place of real starts for as long as it lives, which is why it has a block of
        // its own.
        TWinExecRecorder recorder;
        // The outcome the recorded calls are to report: ENOENT comes out of WinExec as 2, and 0
        // counts as success.
        recorder.Error = ENOENT;
        EXPECT_EQ(WinExec(q(root / "bin" / "rec.sh") + " " + q(root / "record"), 5), 2);
        recorder.Error = 0;
        EXPECT_TRUE(StartDetached({"prog", "a b"}, "/tmp"));
        ASSERT_EQ(recorder.Calls.size(), 2u);
        EXPECT_EQ(recorder.Calls[0].CmdLine, q(root / "bin" / "rec.sh") + " " + q(root / "record"));
        EXPECT_EQ(recorder.Calls[0].CmdShow, 5);
        // The recorder keeps both the raw line and the words split from it, with the quotes gone.
        EXPECT_EQ(recorder.Calls[0].Words,
                  (std::vector<std::string>{(root / "bin" / "rec.sh").string(), (root / "record").string()}));
        // WinExec takes no folder, so the current directory at the time of the call is recorded as
        // the start folder.
        EXPECT_EQ(recorder.Calls[0].Dir, (root / "other").string());
        EXPECT_EQ(recorder.Calls[1].Words, (std::vector<std::string>{"prog", "a b"}));
        EXPECT_EQ(recorder.Calls[1].Dir, "/tmp");
    }
    // Once the recorder is gone the same call starts the program.
    EXPECT_GE(WinExec(q(root / "bin" / "rec.sh") + " " + q(root / "record"), 5), 32);
    ASSERT_TRUE(waitForFile(root / "record"));
}

// ---------------------------------------------------------------------------
// Change of directory

TEST_F(WinExecTest, ChDirMakesTheFolderCurrentAndItStays)
{
    // The trailing slash must be accepted and must not show up in the current directory.
    ChDir((root / "work dir").string() + "/");
    EXPECT_EQ(fs::current_path(), root / "work dir");
    ChDir((root / "other").string());
    EXPECT_EQ(fs::current_path(), root / "other");
}

TEST_F(WinExecTest, ChDirToMissingFolderRaisesInvalidFilename)
{
    fs::current_path(root / "other");
    // A missing folder, one below a missing folder and with a trailing slash, and a plain file:
    // all three must give the same error code.
    for (const fs::path& p : {root / "missing", root / "missing" / "deeper/", root / "bin" / "rec.sh"}) {
        try {
            ChDir(p.string());
            ADD_FAILURE() << "no error for " << p;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, 3) << p;
            EXPECT_STREQ(e.what(), "Invalid filename") << p;
        }
        // A failed change must leave the current directory as it was.
        EXPECT_EQ(fs::current_path(), root / "other");
    }
}

// Probe mode: started by WinExec, reports its descriptors, session and signals.
int runProbe(const char* recordPath)
{
    std::ostringstream out;
    out << "fds";
    // Runs before Qt and GoogleTest are set up in this process, so the list shows what was
    // inherited and not what they might open.
    for (const std::string& fd : openDescriptors("/proc/self/fd"))
        out << ' ' << fd;
    // A process whose id equals both its session id and its group id leads both.
    out << "\n"
        << (getsid(0) == getpid() && getpgid(0) == getpid() ? "leads its own session and group"
                                                             : "shares a session or group")
        << "\n";
    // Two of the kernel's status lines are copied unchanged, SigBlk ahead of SigIgn, which brings
    // the record to the four lines the test expects.
    std::istringstream status(readFile("/proc/self/status"));
    for (std::string l; std::getline(status, l);)
        if (l.rfind("SigBlk:", 0) == 0 || l.rfind("SigIgn:", 0) == 0)
            out << l << "\n";
    // Written under another name and then renamed, so that waitForFile() never meets a
    // half-written record.
    const std::string tmp = std::string(recordPath) + ".tmp";
    std::ofstream(tmp) << out.str();
    return std::rename(tmp.c_str(), recordPath) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--winexec-probe")
        return runProbe(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--start-and-hang-up") {
        if (WinExec(argv[2], 5) < 32)
            return 1;
        // Process id 0 addresses every process in the caller's own group, this one included. The
        // default action of SIGHUP ends it here, so the return below is reached only if the signal
        // did not kill it.
        kill(0, SIGHUP);
        return 2;
    }
    selfExe = fs::canonical("/proc/self/exe").string();
    // Must exist before the tests run, because ended programs are reaped through its event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
