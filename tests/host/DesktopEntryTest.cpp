// Desktop entries written by the tests: what their Exec becomes with the
// field codes filled, and what is wrong with a broken one.

#include "host/DesktopEntry.h"

#include "ini/RunTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under /tmp with a runnable "tool" first on PATH, and helpers that
// write entry files there. The tests hand such a file to DesktopEntryCommand and compare the word
// lists it returns, or the text of the Exception it throws. Two tables feed the parameterized
// tests, one of Exec lines and one of broken bodies. PATH and LANGUAGE belong to the whole
// process, so they are put back after a change, and checks that need a fresh process fork and run
// this binary again.
class DesktopEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/tovra-entry-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Resolved once, so that paths compared as text have a single form even where /tmp is a
        // symbolic link.
        root = fs::canonical(tmpl);
        fs::create_directories(root / "bin");
        tool = root / "bin" / "tool";
        script(tool);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        // The test's bin goes in front: "tool" is found there first, and the system's own programs
        // stay reachable.
        setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(root);
    }
    static void script(const fs::path& p)
    {
        // The temporary stream is closed at the end of this statement, so the file exists before
        // its mode is set. Without the execute bits a PATH search would pass it over.
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms(0755));
    }
    // A second call with the same name overwrites the first file, so a test that needs two entries
    // at once must name one of them.
    fs::path entry(const std::string& body, const std::string& name = "app.desktop")
    {
        const fs::path p = root / name;
        std::ofstream(p, std::ios::binary) << body;
        return p;
    }
    // The text in more follows the Exec line inside the same group, so it can add keys such as
    // Path or Terminal. Each added key needs its own line end.
    static std::string app(const std::string& exec, const std::string& more = "")
    {
        return "[Desktop Entry]\nType=Application\nName=Tool\nName[de]=Werkzeug\nIcon=tool-icon\nExec=" + exec + "\n" +
               more;
    }

    fs::path root;
    fs::path tool;
    std::string oldPath;
};

using Words = std::vector<std::string>;

// One Exec line with the files given to it. The outer list of expected has one element per program
// start, the inner one the words of that start.
struct ExecCase {
    const char* name;
    std::string exec;
    Words files;
    std::vector<Words> expected; // "@" stands for the test folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExecCase. It makes a failure show the case's name.
void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }

// The number of starts depends on the code: %f with /a and /b gives two, each with one file, while
// %F gives one with both. Escapes are undone twice in the quoted case: the key file turns c\\"d
// into c\"d, then the shell-style quoting turns that into c"d. URLs are percent-encoded by UTF-8
// byte, so ä becomes %C3%A4.
const ExecCase kExecCases[] = {
    {"NoCodes", "tool -x", {}, {{"tool", "-x"}}},
    {"NoCodesIgnoresFiles", "tool", {"/a"}, {{"tool"}}},
    {"FileCodeRemovedWithoutFiles", "tool %f -n", {}, {{"tool", "-n"}}},
    {"OneFile", "tool %f", {"/d/a b.txt"}, {{"tool", "/d/a b.txt"}}},
    {"OneInstancePerFileForSingleCode", "tool --open %f", {"/a", "/b"}, {{"tool", "--open", "/a"}, {"tool", "--open", "/b"}}},
    {"FileList", "tool %F", {"/a", "/b c"}, {{"tool", "/a", "/b c"}}},
    {"UrlList", "tool %U", {"/a", "/b c"}, {{"tool", "file:///a", "file:///b%20c"}}},
    {"OneUrl", "tool %u", {"/x/ä.txt"}, {{"tool", "file:///x/%C3%A4.txt"}}},
    {"IconNameEntryPercent", "tool %i --name=%c --from %k 100%%", {}, {{"tool", "--icon", "tool-icon", "--name=Tool", "--from", "@/app.desktop", "100%"}}},
    {"DeprecatedCodesRemoved", "tool %d %D %n %N %v %m x", {}, {{"tool", "x"}}},
    {"QuotedArgumentsOfExec", R"(tool "a b" "c\\"d")", {}, {{"tool", "a b", "c\"d"}}},
    {"CodeInsideAWord", "tool --file=%f", {"/a"}, {{"tool", "--file=/a"}}},
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DesktopEntryExec : public DesktopEntryTest, public ::testing::WithParamInterface<ExecCase> {};

} // namespace

TEST_P(DesktopEntryExec, FieldCodesAreFilledFromTheFiles)
{
    const ExecCase& c = GetParam();
    const fs::path p = entry(app(c.exec));
    const TDesktopCommand got = DesktopEntryCommand(p.string(), c.files);
    std::vector<Words> expected = c.expected;
    // The folder's name is known only at run time, so it is filled in here, on a copy of the
    // constant row. Only the first "@" of a word is replaced: "@/app.desktop" becomes the full
    // path that %k must give.
    for (Words& w : expected)
        for (std::string& s : w)
            if (auto at = s.find('@'); at != std::string::npos)
                s.replace(at, 1, root.string());
    EXPECT_EQ(got.Instances, expected);
    // No row sets a Path key, so the working folder must come back empty.
    EXPECT_EQ(got.Path, "");
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DesktopEntry, DesktopEntryExec, ::testing::ValuesIn(kExecCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct BrokenCase {
    const char* name;
    std::string body;
    std::string message; // after "<file name>: "
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Each body is meant to fail for one reason. The TryExec row names the existing "tool" in Exec, so
// only TryExec can be at fault; the Link row has no Exec either, yet its Type must be what is
// reported. The quote and key-file rows contain GLib's own message text, so they depend on its
// wording.
const BrokenCase kBroken[] = {
    {"NoExec", "[Desktop Entry]\nType=Application\nName=X\n", "has no Exec"},
    {"TypeLink", "[Desktop Entry]\nType=Link\nName=X\nURL=http://example.org/\n",
     "is of Type \"Link\", not an application"},
    {"NoType", "[Desktop Entry]\nName=X\nExec=tool\n", "has no Type"},
    {"NoGroup", "[Other]\nType=Application\nExec=tool\n", "has no [Desktop Entry] group"},
    {"TryExecMissing", "[Desktop Entry]\nType=Application\nName=X\nTryExec=tovra-no-such-tool\nExec=tool\n",
     "its TryExec program \"tovra-no-such-tool\" is not found"},
    {"ExecProgramMissing", "[Desktop Entry]\nType=Application\nName=X\nExec=tovra-no-such-tool %f\n",
     "the program \"tovra-no-such-tool\" of its Exec is not found"},
    {"ExecUnbalanced", "[Desktop Entry]\nType=Application\nName=X\nExec=tool \"a\n",
     "its Exec cannot be read (Text ended before matching quote was found for \". (The text was “tool \"a”))"},
    {"NotAKeyFile", "this is no desktop entry\n",
     "is not a desktop entry (Key file contains line “this is no desktop entry” which is not a key-value pair, "
     "group, or comment)"},
};

class DesktopEntryBroken : public DesktopEntryTest, public ::testing::WithParamInterface<BrokenCase> {};

} // namespace

TEST_P(DesktopEntryBroken, IsReportedWithItsFileNameAndWhatIsWrong)
{
    const fs::path p = entry(GetParam().body);
    // Reaching the line after the call means nothing was thrown, which is a failure here.
    try {
        DesktopEntryCommand(p.string(), {});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), p.string() + ": " + GetParam().message);
    }
    // The name lookup must answer the same broken file with an empty string, not an exception.
    EXPECT_EQ(DesktopEntryName(p.string()), "");
}

INSTANTIATE_TEST_SUITE_P(DesktopEntry, DesktopEntryBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopEntryTest, MissingFifoAndHugeFilesAreRefusedWithoutReading)
{
    // Opening a FIFO for reading blocks until a writer comes, and none does here, so a reader that
    // opened it without checking its kind first could hang the test.
    const fs::path fifo = root / "fifo.desktop";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A valid entry apart from its padding of 2 << 20 = 2097152 bytes, so size is the only ground
    // for refusing it.
    const fs::path huge = entry(app("tool") + "X-Pad=" + std::string(2 << 20, 'x') + "\n", "huge.desktop");
    const std::pair<fs::path, std::string> cases[] = {
        {root / "missing.desktop", "cannot be read (No such file or directory)"},
        {fifo, "is not a regular file"},
        {root, "is not a regular file"},
        {huge, "is too big for a desktop entry"},
    };
    for (const auto& [p, what] : cases) {
        try {
            DesktopEntryCommand(p.string(), {});
            ADD_FAILURE() << p;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), p.string() + ": " + what);
        }
    }
}

TEST_F(DesktopEntryTest, PathNameIconStartupNotifyAndTheNameInTheUsersLanguage)
{
    const fs::path p = entry(app("tool", "Path=/srv/work\nStartupNotify=true\n"));
    const TDesktopCommand c = DesktopEntryCommand(p.string(), {});
    EXPECT_EQ(c.Path, "/srv/work");
    EXPECT_EQ(c.Name, "Tool");
    EXPECT_EQ(c.Icon, "tool-icon");
    EXPECT_TRUE(c.StartupNotify);
    // Without the key the flag is false. The second file name keeps p intact for the language
    // checks below.
    EXPECT_FALSE(DesktopEntryCommand(entry(app("tool"), "plain.desktop").string(), {}).StartupNotify);
    setenv("LANGUAGE", "de", 1);
    EXPECT_EQ(DesktopEntryName(p.string()), "Werkzeug");
    // The entry has no Name[fr], so the plain Name is the fallback.
    setenv("LANGUAGE", "fr", 1);
    EXPECT_EQ(DesktopEntryName(p.string()), "Tool");
    unsetenv("LANGUAGE");
}

// GIO is loaded by the first entry read, not with the program. Checked in a
// fresh run of this test program: an earlier test may have loaded it here.
TEST_F(DesktopEntryTest, GioIsLoadedByTheFirstEntryRead)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it.
    const auto loaded = [] { return ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr; };
    // The variable marks the child run. It does the check and returns before the fork, or each
    // child would start another.
    if (std::getenv("TOVRA_GIO_PROBE")) {
        ASSERT_FALSE(loaded());
        EXPECT_EQ(DesktopEntryName(entry(app("tool")).string()), "Tool");
        EXPECT_TRUE(loaded());
        return;
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TOVRA_GIO_PROBE", "1", 1);
        // The filter repeats this test's full name and must change with it: by default GoogleTest
        // also returns 0 when no test matches.
        execl("/proc/self/exe", "desktop_entry_tests", "--gtest_filter=DesktopEntryTest.GioIsLoadedByTheFirstEntryRead",
              static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit keeps the forked copy from going on with the
        // parent's tests, and 127 makes the parent's check fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DesktopEntryTest, TerminalEntryRunsInTheFirstTerminalFound)
{
    const fs::path p = entry(app("tool %F", "Terminal=true\n"));
    // Only x-terminal-emulator of the known terminals is on PATH here.
    setenv("PATH", (root / "bin").string().c_str(), 1);
    // PATH now holds only the test's bin, which has "tool" but no terminal yet, so the command
    // cannot be built.
    EXPECT_THROW(DesktopEntryCommand(p.string(), {}), Exception);
    script(root / "bin" / "x-terminal-emulator");
    EXPECT_EQ(DesktopEntryCommand(p.string(), {"/a"}).Instances,
              (std::vector<Words>{{(root / "bin" / "x-terminal-emulator").string(), "-e", "tool", "/a"}}));
    // With both present this one is preferred, and it takes the command directly, without "-e".
    script(root / "bin" / "xdg-terminal-exec");
    EXPECT_EQ(DesktopEntryCommand(p.string(), {}).Instances,
              (std::vector<Words>{{(root / "bin" / "xdg-terminal-exec").string(), "tool"}}));
}

// The ending is matched in any letter case, but something must stand before it.
TEST_F(DesktopEntryTest, NamesEndingInDesktopAreEntries)
{
    EXPECT_TRUE(IsDesktopEntry("/usr/share/applications/a.desktop"));
    EXPECT_TRUE(IsDesktopEntry("A.DESKTOP"));
    EXPECT_FALSE(IsDesktopEntry(".desktop"));
    EXPECT_FALSE(IsDesktopEntry("a.desktop.txt"));
    EXPECT_FALSE(IsDesktopEntry("desktop"));
}

TEST_F(DesktopEntryTest, FoldersOfEntriesAreTheUsersThenTheSystemsThatExist)
{
    // GLib reads the folders once per process: this test runs itself again
    // in a new process with the folders set, which checks them.
    if (const char* given = std::getenv("TOVRA_TEST_ENTRY_ROOT")) {
        const fs::path r = given;
        // sys2 was never created and the second sys1 is a repeat, so both drop out; the others
        // keep the order of the variables.
        EXPECT_EQ(DesktopEntryFolders(), (std::vector<std::string>{(r / "home/applications").string(),
                                                                    (r / "sys1/applications").string(),
                                                                    (r / "sys3/applications").string()}));
        return;
    }
    for (const char* d : {"home/applications", "sys1/applications", "sys3/applications"})
        fs::create_directories(root / d);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TOVRA_TEST_ENTRY_ROOT", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", ((root / "sys1").string() + ":" + (root / "sys2").string() + ":" +
                                 (root / "sys3").string() + ":" + (root / "sys1").string()).c_str(), 1);
        execl("/proc/self/exe", "desktop_entry_tests",
              "--gtest_filter=DesktopEntryTest.FoldersOfEntriesAreTheUsersThenTheSystemsThatExist", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
