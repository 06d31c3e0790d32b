// The command line, answered by the built program as a real process: exit
// code, standard output and standard error, and not one file made (in the
// program folder, the home folder or the runtime folder that holds the
// single-instance guard), with no display to talk to.

#include "app/CommandLine.h"

#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every name under Folder, with its kind: what a run may not change.
std::set<std::string> listing(const fs::path& Folder)
{
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Folder))
        out.insert(e.path().lexically_relative(Folder).string() + (e.is_directory() ? "/" : ""));
    return out;
}

// A program folder of the built program's own, a fresh home and runtime
// folder for each run.
class CommandLineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Root = fs::temp_directory_path() / ("tovra-cli-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "Tovra");
        fs::copy_file(fs::path(TOVRA_PROGRAM_FOLDER) / "tovra", Root / "Tovra" / "tovra");
        // Others may reach it, for the run as another user.
        fs::permissions(Root, fs::perms(0755));
    }
    static void TearDownTestSuite()
    {
        fs::permissions(Root / "Tovra", fs::perms(0755));
        fs::remove_all(Root);
    }

    struct TRun {
        int Code = -1;
        std::string Out, Err;
    };

    // Runs the program with Args, without a display; ReadOnly: on a program
    // folder the user may not write (as user nobody when run as root).
    // Extra: more of the environment, "NAME=value".
    TRun run(const std::vector<std::string>& Args, bool ReadOnly, const std::vector<std::string>& Extra = {})
    {
        Home = Root / "home";
        Runtime = Root / "run";
        fs::remove_all(Home);
        fs::remove_all(Runtime);
        fs::create_directories(Home);
        fs::create_directories(Runtime);
        const bool asOther = ReadOnly && ::geteuid() == 0;
        const uid_t nobody = 65534;
        if (asOther) {
            EXPECT_EQ(::chown(Home.c_str(), nobody, nobody), 0);
            EXPECT_EQ(::chown(Runtime.c_str(), nobody, nobody), 0);
        }
        fs::permissions(Root / "Tovra", fs::perms(ReadOnly && !asOther ? 0555 : 0755));
        const auto folderBefore = listing(Root / "Tovra");

        std::vector<std::string> env = {"HOME=" + Home.string(), "XDG_RUNTIME_DIR=" + Runtime.string(),
                                        "PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=xcb"};
        env.insert(env.end(), Extra.begin(), Extra.end());
        std::vector<std::string> argv = {(Root / "Tovra" / "tovra").string()};
        argv.insert(argv.end(), Args.begin(), Args.end());
        const fs::path out = Root / "out", err = Root / "err";

        // The child of this threaded process makes system calls alone until
        // it execs, so everything is made ready before the fork.
        std::vector<char*> a, en;
        for (std::string& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (std::string& s : env)
            en.push_back(s.data());
        en.push_back(nullptr);
        const std::string home = Home.string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(home.c_str()) != 0)
                ::_exit(120);
            if (asOther && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                ::_exit(121);
            ::execve(a[0], a.data(), en.data());
            ::_exit(127);
        }
        TRun r;
        int status = 0;
        // The bound only keeps a program that started a bar from hanging the test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "still running after 30 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.Out = readFile(out);
        r.Err = readFile(err);
        EXPECT_EQ(listing(Root / "Tovra"), folderBefore) << "a file was made in the program folder";
        EXPECT_TRUE(fs::is_empty(Home)) << "a file was made in the home folder: " << *listing(Home).begin();
        EXPECT_TRUE(fs::is_empty(Runtime)) << "the single-instance guard was touched";
        return r;
    }

    static inline fs::path Root;
    fs::path Home, Runtime;
};

// {name, arguments, read-only program folder, exit code, standard output
// (or a part of it, for help), standard error}; "@INI@" is the settings
// file that run would use.
struct TCliCase {
    const char* Name;
    std::vector<std::string> Args;
    bool ReadOnly;
    int Code;
    std::string Out;
    bool OutWhole;
    std::string Err;
};

void PrintTo(const TCliCase& C, std::ostream* Os) { *Os << C.Name; }

const std::string Version = "tovra " TOVRA_VERSION "\n";

const TCliCase CliCases[] = {
    {"Help", {"--help"}, false, 0, "The settings file here: @INI@\n", false, ""},
    {"ShortHelp", {"-h"}, false, 0, "The settings file here: @INI@\n", false, ""},
    {"HelpOnSharedInstall", {"--help"}, true, 0, "The settings file here: @INI@\n", false, ""},
    {"Version", {"--version"}, false, 0, Version, true, ""},
    {"Settings", {"--settings"}, false, 0, "@INI@\n", true, ""},
    {"SettingsOnSharedInstall", {"--settings"}, true, 0, "@INI@\n", true, ""},
    {"HelpWinsOverVersion", {"--version", "-h"}, false, 0, "Usage: tovra [option]\n", false, ""},
    {"QtOptionsPassTheParser", {"-style", "fusion", "-reverse", "--platform=offscreen", "--version"}, false, 0,
     Version, true, ""},
    {"UnknownOption", {"--bogus"}, false, 2, "", true, "tovra: unknown option --bogus (try tovra --help)\n"},
    {"UnknownOptionWithValue", {"--bogus=1"}, false, 2, "", true,
     "tovra: unknown option --bogus (try tovra --help)\n"},
    {"UnknownSingleDashOption", {"-x"}, false, 2, "", true, "tovra: unknown option -x (try tovra --help)\n"},
    {"UnknownOptionBeforeHelp", {"--bogus", "--help"}, false, 2, "", true,
     "tovra: unknown option --bogus (try tovra --help)\n"},
    {"QtOptionWithoutItsValue", {"-style"}, false, 2, "", true,
     "tovra: missing value after '-style' (try tovra --help)\n"},
    {"ValueForAnOptionWithout", {"--settings=x"}, false, 2, "", true,
     "tovra: unexpected value after '--settings' (try tovra --help)\n"},
    {"Argument", {"notes.txt"}, false, 2, "", true,
     "tovra: unexpected argument \"notes.txt\": the bar takes no files or other arguments (try tovra --help)\n"},
    {"ArgumentWithALineEnd", {"a\nb"}, false, 2, "", true,
     "tovra: unexpected argument \"a?b\": the bar takes no files or other arguments (try tovra --help)\n"},
    {"OptionWithALineEnd", {"--a\r\nb"}, false, 2, "", true, "tovra: unknown option --a??b (try tovra --help)\n"},
    {"ArgumentAfterDoubleDash", {"--", "--help"}, false, 2, "", true,
     "tovra: unexpected argument \"--help\": the bar takes no files or other arguments (try tovra --help)\n"},
};

class CommandLineCases : public CommandLineTest, public ::testing::WithParamInterface<TCliCase> {};

void replaceAll(std::string& S, const std::string& From, const std::string& To)
{
    for (size_t p = S.find(From); p != std::string::npos; p = S.find(From, p + To.size()))
        S.replace(p, From.size(), To);
}

TEST_P(CommandLineCases, AnswersWithoutABarOrAFile)
{
    const TCliCase& c = GetParam();
    const TRun r = run(c.Args, c.ReadOnly);
    const std::string ini =
        c.ReadOnly ? (Home / ".config/tovra/tovra.ini").string() : (Root / "Tovra/tovra.ini").string();
    std::string out = c.Out;
    replaceAll(out, "@INI@", ini);
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    if (c.OutWhole)
        EXPECT_EQ(r.Out, out);
    else
        EXPECT_NE(r.Out.find(out), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, c.Err);
}

INSTANTIATE_TEST_SUITE_P(Cli, CommandLineCases, ::testing::ValuesIn(CliCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CommandLineTest, HelpListsTheOptionsAndWhereTheSettingsLive)
{
    const TRun r = run({"--help"}, false);
    for (const char* part : {"Usage: tovra", "-h, --help", "--version", "--settings", "-style", "-platform",
                             "$XDG_CONFIG_HOME/tovra/", "~/.config/tovra/"})
        EXPECT_NE(r.Out.find(part), std::string::npos) << part << " in:\n" << r.Out;
}

// The folder named by $XDG_CONFIG_HOME is used, and not made, by --settings.
TEST_F(CommandLineTest, SettingsOnSharedInstallFollowsXdgConfigHome)
{
    const fs::path config = Root / "home" / "cfg";
    const TRun r = run({"--settings"}, true, {"XDG_CONFIG_HOME=" + config.string()});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, (config / "tovra/tovra.ini").string() + "\n");
}

// Qt's options, in the forms Qt reads, start the bar as a plain start does.
TEST(CommandLineParse, QtOptionsAreLeftToQt)
{
    const std::vector<std::vector<std::string>> cases = {
        {"tovra"},
        {"tovra", "-style", "fusion"},
        {"tovra", "-style=fusion"},
        {"tovra", "--style", "fusion"},
        {"tovra", "-platform", "xcb", "-display", ":1", "-reverse"},
        {"tovra", "-qwindowgeometry", "100x100+0+0", "-qwindowtitle", "x", "-stylesheet", "a.qss"},
        {"tovra", "-name", "bar", "-title", "t", "-geometry", "1x1", "-icon", "i", "-visual", "33"},
        {"tovra", "-nograb", "-dograb", "-widgetcount", "-testability", "-session", "s", "-plugin", "p"},
        {"tovra", "-platformtheme", "x", "-platformpluginpath", "/p", "-qwindowicon", "i", "-qmljsdebugger=port:1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const TCommandLine c = ParseCommandLine(args);
        EXPECT_EQ(c.Action, TCommandLine::caRun) << c.Error;
    }
}

} // namespace
