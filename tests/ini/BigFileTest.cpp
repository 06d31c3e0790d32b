// Big files are used in place under a lease: what other programs then do to
// the file must not reach the store.
#include "IniTestUtil.h"
#include "LeasedMap.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using initest::ReadAllOf;
using initest::ReadFile;
using initest::TempDir;
using initest::WriteFile;

// 6 MiB: 600 sections of 100 keys.
std::string BigText()
{
    std::string text;
    for (int s = 0; s < 600; ++s) {
        text += "[S" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 100; ++k)
            text += "k" + std::to_string(k) + "=" + std::string(90, static_cast<char>('a' + (s + k) % 26)) + "\r\n";
        text += "\r\n";
    }
    return text;
}

// Whether the file system of Dir grants this process read leases; without
// them the store reads big files like small ones and there is no lease to see.
bool LeasesWork(const TempDir& Dir)
{
    const std::string probe = Dir.File("probe");
    WriteFile(probe, "x");
    const int fd = ::open(probe.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (fd >= 0)
        ::close(fd);
    ::unlink(probe.c_str());
    return ok;
}

// What another program does: truncates the file and writes a little, in a
// child process, which the lease holds back until the store has its copy.
void RewriteInChild(const std::string& path, const std::string& bytes)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(ok && ::close(fd) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// About 10 MiB of everything a file may hold: sections of every size with
// repeated names in other cases, CR, LF and CR LF, long lines, comments,
// blanks and quotes for the load flags, and, with CtrlZ, a Ctrl-Z at some
// random place.
std::string MixedText(unsigned Seed, bool CtrlZ)
{
    std::mt19937 rnd(Seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rnd() % n); };
    static const char* const ends[] = {"\r\n", "\n", "\r", "\r\n"};
    std::string text = "before=first header\r\n";
    while (text.size() < (10u << 20)) {
        const unsigned name = pick(3000);
        text += "[" + std::string(pick(4) ? "s" : "S") + std::to_string(name) + "]" + ends[pick(4)];
        const unsigned lines = pick(5) ? pick(40) : pick(2000);
        for (unsigned i = 0; i < lines; ++i) {
            switch (pick(10)) {
            case 0: text += ";note " + std::to_string(i); break;
            case 1: text += "long=" + std::string(200 + pick(200), 'L'); break;
            case 2: text += " k" + std::to_string(i) + " =  '" + std::to_string(name) + "' "; break;
            case 3: text += "no value here"; break;
            default: text += "k" + std::to_string(i) + "=" + std::string(pick(60), 'a' + static_cast<char>(pick(26)));
            }
            text += ends[pick(4)];
        }
    }
    if (CtrlZ)
        text.insert(pick(static_cast<unsigned>(text.size())), 1, '\x1a');
    return text;
}

struct Loaded {
    std::vector<std::string> all;
    bool changed;
    bool operator==(const Loaded&) const = default;
};

Loaded LoadWith(const std::string& path, unsigned flags, bool callback)
{
    TBiggerIniFile ini("");
    initest::SetLoadFlags(ini, flags);
    if (callback) // the later of two sections survives
        ini.SetEraseSectionCallback([](const std::string&, TStringList&, TStringList&) { return false; });
    ini.SetFileName(path);
    return {ReadAllOf(ini), ini.HasChanged()};
}

} // namespace

// A big file is parsed in spans on several threads: in place, cut after line
// ends; or, held open for writing elsewhere so that it cannot be leased, read
// in spans of a fixed size, the lines across their bounds taken afterwards.
// Both must give the same store, wherever the spans are cut.
TEST(BigIniBigFile, SpansInPlaceAndSpansReadGiveTheSameStore)
{
    struct Case {
        unsigned seed, flags;
        bool ctrlZ, callback;
    };
    const Case cases[] = {{1, 0, false, false}, {2, 31, false, false}, {3, 0, true, false},
                          {4, 5, true, true}, {5, 0, false, true}, {6, 18, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        TempDir dir;
        const std::string text = MixedText(c.seed, c.ctrlZ);
        const std::string file = dir.File("big.ini");
        WriteFile(file, text);
        const std::string copy = dir.File("read.ini");
        WriteFile(copy, text);
        const int writer = ::open(copy.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        const Loaded read = LoadWith(copy, c.flags, c.callback);
        ::close(writer);
        const Loaded spans = LoadWith(file, c.flags, c.callback);
        EXPECT_GT(read.all.size(), 1000u);
        EXPECT_TRUE(spans == read);
    }
}

TEST(BigIniBigFile, TextStaysWhenAnotherProgramRewritesTheFile)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    const std::string path = dir.File("big.ini");
    const std::string text = BigText();
    WriteFile(path, text);
    {
        TBiggerIniFile ini(path);
        const auto before = ReadAllOf(ini);
        ASSERT_EQ(LeasedMap::LeasedCount(), 1);

        RewriteInChild(path, "[Other]\r\nx=1\r\n");
        EXPECT_EQ(LeasedMap::LeasedCount(), 0); // copied, lease given back
        EXPECT_EQ(ReadFile(path), "[Other]\r\nx=1\r\n");
        // Reading the last section would fault if the text were still the
        // cut file's.
        EXPECT_EQ(ini.ReadString("S599", "k99", "d"), std::string(90, 'a' + (599 + 99) % 26));
        EXPECT_EQ(ReadAllOf(ini), before);

        ini.WriteString("S0", "k0", "new");
        ini.FlushFile();
    }
    std::string expected = text;
    expected.replace(expected.find("k0=") + 3, 90, "new");
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(BigIniBigFile, WritingTheFileFromTheSameProcessWaitsForTheCopy)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    const std::string path = dir.File("big.ini");
    WriteFile(path, BigText());
    TBiggerIniFile ini(path);
    const auto before = ReadAllOf(ini);
    WriteFile(path, "");
    EXPECT_EQ(LeasedMap::LeasedCount(), 0);
    EXPECT_EQ(ReadAllOf(ini), before);
}

TEST(BigIniBigFile, FileOpenForWritingElsewhereIsReadInstead)
{
    TempDir dir;
    const std::string path = dir.File("big.ini");
    WriteFile(path, BigText());
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    TBiggerIniFile ini(path);
    EXPECT_EQ(LeasedMap::LeasedCount(), 0);
    const auto before = ReadAllOf(ini);
    ASSERT_EQ(::ftruncate(writer, 0), 0);
    ::close(writer);
    EXPECT_EQ(ReadAllOf(ini), before);
}

TEST(BigIniBigFile, FreeingTheStoreGivesTheLeaseBack)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    const std::string path = dir.File("big.ini");
    WriteFile(path, BigText());
    {
        TBiggerIniFile first(path);
        TBiggerIniFile second(path);
        EXPECT_EQ(LeasedMap::LeasedCount(), 2);
        second.SetFileName(dir.File("missing.ini")); // drops its text
        EXPECT_EQ(LeasedMap::LeasedCount(), 1);
    }
    EXPECT_EQ(LeasedMap::LeasedCount(), 0);
    WriteFile(path, "[A]\r\nx=1\r\n"); // no lease left to wait for
    TBiggerIniFile again(path);
    EXPECT_EQ(again.ReadString("A", "x", "d"), "1");
}
