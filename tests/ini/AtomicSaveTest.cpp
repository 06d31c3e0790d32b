// Saving so that a kill leaves nothing behind: the file is always the old or
// the new whole file, and no temporary outlives the save that a kill ended
// (with unnamed new files, and the way of file systems without them).
#include "ini/AtomicFile.h"
#include "tests/ini/IniTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using initest::Entries;
using initest::ReadFile;
using initest::TempDir;
using initest::WriteFile;

// Unnamed new files off for the test's duration where asked.
struct TUnnamedFiles {
    explicit TUnnamedFiles(bool Use) { AtomicFile::SetUseUnnamedFiles(Use); }
    ~TUnnamedFiles() { AtomicFile::SetUseUnnamedFiles(true); }
};

class BigIniKilledSave : public ::testing::TestWithParam<bool> {};

// A child saves a file of about 8 MiB over and over, its value "k" going
// from "a" to "b" and back; it is killed at a random moment of a save, many
// times. Each save starts by removing what the save killed before left.
TEST_P(BigIniKilledSave, LeavesTheOldOrNewWholeFileAndNoTemporary)
{
    const TUnnamedFiles unnamed(GetParam());
    TempDir dir;
    const std::string file = dir.File("big.ini");
    std::string versionA, versionB;
    std::chrono::microseconds saveTime{};
    {
        TBiggerIniFile ini(file);
        const std::string value(100, 'v');
        for (int s = 0; s < 700; ++s)
            for (int k = 0; k < 100; ++k)
                ini.WriteString("section" + std::to_string(s), "key" + std::to_string(k), value);
        ini.WriteString("section0", "k", "b");
        ini.FlushFile();
        versionB = ReadFile(file);
        ini.WriteString("section0", "k", "a");
        const auto start = std::chrono::steady_clock::now();
        ini.FlushFile();
        saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        versionA = ReadFile(file);
    }
    ASSERT_GT(versionA.size(), 7u << 20);

    std::mt19937 random(12345);
    int leftBehind = 0;
    for (int kill = 0; kill < 20; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            try {
                TBiggerIniFile ini(file);
                for (unsigned i = 0;; ++i) {
                    ini.WriteString("section0", "k", i % 2 ? "a" : "b");
                    ini.FlushFile();
                    if (i == 0 && ::write(ready[1], "r", 1) != 1)
                        ::_exit(2);
                }
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(ready[1]);
        char r = 0;
        ASSERT_EQ(::read(ready[0], &r, 1), 1) << "the child failed before its first save";
        ::close(ready[0]);
        std::uniform_int_distribution<long> delay(0, saveTime.count() * 2);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;

        const std::string now = ReadFile(file);
        ASSERT_TRUE(now == versionA || now == versionB) << "kill " << kill << ": a cut file";
        std::vector<std::string> entries = Entries(dir.Path);
        entries.erase(std::find(entries.begin(), entries.end(), "big.ini"));
        // The save before removed what the kill before left: at most the one
        // temporary of the save killed now.
        ASSERT_LE(entries.size(), 1u) << "kill " << kill << ": " << ::testing::PrintToString(entries);
        for (const std::string& e : entries) {
            EXPECT_EQ(e.rfind(".big.ini.", 0), 0u) << e;
            // Unnamed, the new file is named only once complete, just before
            // it replaces the old one.
            if (GetParam()) {
                const std::string left = ReadFile(dir.File(e));
                EXPECT_TRUE(left == versionA || left == versionB) << "kill " << kill << ": a partial " << e;
            }
        }
        leftBehind += static_cast<int>(entries.size());
    }
    if (!GetParam()) {
        EXPECT_GT(leftBehind, 0) << "no kill met a save: the test proves nothing";
    }

    TBiggerIniFile ini(file);
    ini.WriteString("section0", "k", "c");
    ini.FlushFile();
    EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{"big.ini"});
}

INSTANTIATE_TEST_SUITE_P(, BigIniKilledSave, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UnnamedNewFile" : "NamedNewFile"; });

// What a killed save left is removed by the next save of the same file: the
// store's temporaries and those string lists saved under ".new<pid>-<n>".
// Temporaries of other files, and one that a running save holds, stay.
TEST(BigIniAtomicSave, NextSaveRemovesStaleTemporariesOfItsFileOnly)
{
    TempDir dir;
    const std::string file = dir.File("tovra.ini");
    const std::vector<std::string> stale{".tovra.ini.0badf00d.tmp", "tovra.ini.new4242-0", "tovra.ini.new17-3"};
    const std::vector<std::string> kept{".other.ini.0badf00d.tmp", "other.ini.new4242-0", ".tovra.ini.0badf00d.tmp~",
                                        "tovra.ini.new-0", ".tovra.ini.held0000.tmp", "tovra.ini.bak"};
    for (const std::string& name : stale)
        WriteFile(dir.File(name), "partial");
    for (const std::string& name : kept)
        WriteFile(dir.File(name), "partial");
    // A save in progress holds its temporary locked.
    const std::string held = dir.File(".tovra.ini.12345678.tmp");
    WriteFile(held, "being written");
    const int heldFd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);

    for (bool unnamed : {true, false}) {
        const TUnnamedFiles use(unnamed);
        TBiggerIniFile ini(file);
        ini.WriteString("Main", "Dir", unnamed ? "/a" : "/b");
        ini.FlushFile();
        std::vector<std::string> expected = kept;
        expected.push_back(".tovra.ini.12345678.tmp");
        expected.push_back("tovra.ini");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(dir.Path), expected) << (unnamed ? "unnamed" : "named");
        for (const std::string& name : stale)
            WriteFile(dir.File(name), "partial");
    }
    ::close(heldFd);
}

} // namespace
