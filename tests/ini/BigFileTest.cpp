// Big files are used in place under a lease, read in through the mapping
// where they are not in the page cache: what other programs then do to the
// file must not reach the store.
#include "ini/LeasedMap.h"
#include "ini/Spans.h"
#include "tests/ini/IniTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using initest::ReadAllOf;
using initest::ReadFile;
using initest::TempDir;
using initest::WriteFile;

// 6 MiB: 600 sections of 100 keys (Sections: as many).
std::string BigText(int Sections = 600)
{
    std::string text;
    for (int s = 0; s < Sections; ++s) {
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
// false: the child failed.
bool Rewritten(const std::string& path, const std::string& bytes)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(ok && ::close(fd) == 0 ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RewriteInChild(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(Rewritten(path, bytes));
}

// Share of the file's pages in the page cache, 0 to 1.
double ResidentShare(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
        if (fd >= 0)
            ::close(fd);
        return 1;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return 1;
    std::vector<unsigned char> in((size + 4095) / 4096);
    size_t n = in.size();
    if (::mincore(map, size, in.data()) == 0) {
        n = 0;
        for (unsigned char c : in)
            n += c & 1;
    }
    ::munmap(map, size);
    return static_cast<double>(n) / static_cast<double>(in.size());
}

// Writes the file back and drops it from the page cache, as the disk holds
// it after a restart. false where the page cache keeps all of it (tmpfs).
bool DropFromPageCache(const std::string& path)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        const bool done = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
        ::close(fd);
        if (done && ResidentShare(path) < 0.5)
            return true;
        ::usleep(50 * 1000);
    }
    return false;
}

// Counts the ranges populated, and makes the one numbered FailAt (from 1;
// 0: none) fail as an I/O error does; on the one numbered RewriteAt another
// program rewrites RewritePath first.
struct PopulateProbe {
    static inline std::atomic<int> Calls{0};
    static inline int FailAt = 0;
    static inline int RewriteAt = 0;
    static inline std::string RewritePath;
    static inline std::atomic<bool> RewriteOk{false};

    explicit PopulateProbe(int Fail = 0, int Rewrite = 0, std::string Path = {})
    {
        Calls = 0;
        FailAt = Fail;
        RewriteAt = Rewrite;
        RewritePath = std::move(Path);
        RewriteOk = false;
        LeasedMap::SetPopulateHook([](char*, size_t) {
            const int n = ++Calls;
            if (n == RewriteAt)
                RewriteOk = Rewritten(RewritePath, "[Other]\r\nx=1\r\n");
            return n != FailAt;
        });
    }
    ~PopulateProbe() { LeasedMap::SetPopulateHook(nullptr); }
};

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

// The kernel's lease-break time lowered to a second while it lives (as
// root), under a lock that every test lowering it takes, so that none
// restores another one's lowered value.
class ShortLeaseBreakTime {
public:
    ShortLeaseBreakTime()
    {
        FLock = ::open("/tmp/tovra-lease-break-time.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FLock < 0 || ::flock(FLock, LOCK_EX) != 0)
            return;
        std::ifstream in(Knob);
        std::string saved;
        if (!(in >> saved))
            return;
        if (std::ofstream(Knob) << "1" << std::flush)
            FSaved = saved;
    }
    ~ShortLeaseBreakTime()
    {
        if (!FSaved.empty())
            std::ofstream(Knob) << FSaved << std::flush;
        if (FLock >= 0)
            ::close(FLock);
    }
    bool Lowered() const { return !FSaved.empty(); }

private:
    static constexpr const char* Knob = "/proc/sys/fs/lease-break-time";
    int FLock = -1;
    std::string FSaved;
};

// Whole reads and writes of a socket's end; a send to a process that has
// ended fails instead of raising SIGPIPE.
bool Send(int Fd, const std::string& Text)
{
    return ::send(Fd, Text.data(), Text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Text.size());
}
std::string ReceiveAll(int Fd)
{
    std::string text;
    char buf[512];
    for (ssize_t got; (got = ::read(Fd, buf, sizeof buf)) != 0;) {
        if (got > 0)
            text.append(buf, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    return text;
}

// A child process holds the store on Path under its lease and is stopped
// (SIGSTOP) while Rewrite, another program, changes the file: the kernel,
// its lease-break time lowered meanwhile, takes the lease away after it and
// lets Rewrite go on.
// Continued (SIGCONT), the child reads its whole store, changes a key and
// flushes, and tells what it saw: "ok" when nothing faulted, every line is
// still there and the flush was refused as the file's being changed by
// another program; else what went wrong. After it: how the child ended.
struct StoppedStore {
    std::string report;
    int status = 0;
};

StoppedStore StopWhileRewritten(const std::string& Path, const std::function<void()>& Rewrite)
{
    int up[2], down[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, up) != 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, down) != 0)
        return {"no sockets", 0};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        std::string report;
        try {
            TBiggerIniFile ini(Path);
            const size_t lines = ReadAllOf(ini).size();
            Send(up[1], LeasedMap::LeasedCount() == 1 ? "leased\n" : "not leased\n");
            char go;
            while (::read(down[0], &go, 1) < 0 && errno == EINTR) {
            }
            if (LeasedMap::LeasedCount() != 0)
                report += "the lease is still held; ";
            if (ReadAllOf(ini).size() != lines)
                report += "lines lost; ";
            ini.ReadString("S0", "k0", "");
            ini.WriteString("S0", "k0", "new");
            try {
                ini.FlushFile();
                report += "the flush wrote the file; ";
            } catch (const EInOutError& e) {
                if (e.ErrorCode != ESTALE || std::string(e.what()).find("changed by another program") == std::string::npos)
                    report += std::string("the flush failed otherwise: ") + e.what() + "; ";
            }
            ini.SetHasChanged(false);
        } catch (const std::exception& e) {
            report += std::string("raised: ") + e.what();
        }
        Send(up[1], report.empty() ? "ok" : report);
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    StoppedStore result;
    char c = 0;
    std::string leased;
    while (c != '\n' && ::read(up[0], &c, 1) == 1)
        leased += c;
    if (leased == "leased\n") {
        int status = 0;
        ::kill(pid, SIGSTOP);
        ::waitpid(pid, &status, WUNTRACED);
        {
            const ShortLeaseBreakTime shortBreak;
            if (shortBreak.Lowered())
                Rewrite();
        }
        ::kill(pid, SIGCONT);
        Send(down[1], "g");
        result.report = ReceiveAll(up[0]);
    } else {
        result.report = "child: " + leased;
    }
    ::close(up[0]);
    ::close(down[1]);
    ::waitpid(pid, &result.status, 0);
    return result;
}

std::string HowItEnded(int Status)
{
    if (WIFSIGNALED(Status))
        return std::string("killed by ") + ::strsignal(WTERMSIG(Status));
    return "exit code " + std::to_string(WEXITSTATUS(Status));
}

} // namespace

// A big file is parsed in spans on several threads: in place, cut after line
// ends; or, held open for writing elsewhere so that it cannot be leased, read
// in spans of a fixed size, the lines across their bounds taken afterwards;
// or, not in the page cache, read in through the mapping in such spans and
// edited there by the load flags. All must give the same store, wherever
// the spans are cut.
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
        if (DropFromPageCache(file)) {
            const PopulateProbe probe;
            const Loaded cold = LoadWith(file, c.flags, c.callback);
            EXPECT_TRUE(cold == read);
            EXPECT_GT(PopulateProbe::Calls, 0) << "not read in through the mapping";
        }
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

// The store's text is its own copy: neither bytes written over the file nor
// its truncation by the program holding it open reach it, and a flush
// writes the text as loaded with the store's own change.
TEST(BigIniBigFile, FileOpenForWritingElsewhereIsReadInstead)
{
    TempDir dir;
    const std::string path = dir.File("big.ini");
    const std::string text = BigText();
    WriteFile(path, text);
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    TBiggerIniFile ini(path);
    EXPECT_EQ(LeasedMap::LeasedCount(), 0);
    const auto before = ReadAllOf(ini);
    const std::string other(text.size(), '#');
    ASSERT_EQ(::pwrite(writer, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
    EXPECT_EQ(ReadAllOf(ini), before);
    ASSERT_EQ(::ftruncate(writer, 0), 0);
    ::close(writer);
    EXPECT_EQ(ReadAllOf(ini), before);

    ini.WriteString("S599", "k99", "new");
    ini.FlushFile();
    std::string expected = text;
    expected.replace(expected.rfind("k99=") + 4, 90, "new");
    EXPECT_EQ(ReadFile(path), expected);
}

// About 9.5 MiB, big enough to be read in spans, and no whole number of
// pages, so that the mapping's last page runs on past the text.
TEST(BigIniBigFile, FileNotInThePageCacheIsUsedInPlace)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    const std::string path = dir.File("big.ini");
    const std::string text = BigText(1000);
    ASSERT_NE(text.size() % 4096, 0u);
    if (!IniLoad::WorthSpans(text.size()))
        GTEST_SKIP() << "one processor: a big file is read in one go";
    WriteFile(path, text);
    if (!DropFromPageCache(path))
        GTEST_SKIP() << "the page cache keeps " << dir.Path;
    {
        TBiggerIniFile ini(path);
        ASSERT_EQ(LeasedMap::LeasedCount(), 1);
        const auto before = ReadAllOf(ini);
        EXPECT_EQ(before.size(), 1000u * 102);
        EXPECT_EQ(ini.ReadString("S999", "k99", "d"), std::string(90, 'a' + (999 + 99) % 26));

        RewriteInChild(path, "[Other]\r\nx=1\r\n");
        EXPECT_EQ(LeasedMap::LeasedCount(), 0);
        EXPECT_EQ(ReadAllOf(ini), before);

        ini.WriteString("S0", "k0", "new");
        ini.FlushFile();
    }
    std::string expected = text;
    expected.replace(expected.find("k0=") + 3, 90, "new");
    EXPECT_EQ(ReadFile(path), expected);
}

// A range that cannot be read in (an I/O error, or no way to populate a
// mapping) drops the mapping and its lease: the file is read instead, from
// its start, and every line is there once.
TEST(BigIniBigFile, FileThatCannotBeReadInPlaceIsReadInstead)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    const std::string path = dir.File("big.ini");
    const std::string text = BigText(1000);
    if (!IniLoad::WorthSpans(text.size()))
        GTEST_SKIP() << "one processor: a big file is read in one go";
    WriteFile(path, text);
    std::vector<std::string> expected;
    {
        TBiggerIniFile warm(path);
        expected = ReadAllOf(warm);
    }
    for (const int failAt : {1, 7}) {
        SCOPED_TRACE(failAt);
        if (!DropFromPageCache(path))
            GTEST_SKIP() << "the page cache keeps " << dir.Path;
        const PopulateProbe probe(failAt);
        TBiggerIniFile ini(path);
        EXPECT_GE(PopulateProbe::Calls, failAt);
        EXPECT_EQ(LeasedMap::LeasedCount(), 0);
        EXPECT_EQ(ReadAllOf(ini), expected);
        EXPECT_FALSE(ini.HasChanged());
    }
}

// Another program wants to write the file while the store still reads it in:
// the store copies what it has mapped, reading the rest from the disk, and
// the other program's bytes never reach it.
TEST(BigIniBigFile, FileRewrittenWhileItIsReadInPlaceKeepsItsText)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    const std::string path = dir.File("big.ini");
    const std::string text = BigText(1000);
    if (!IniLoad::WorthSpans(text.size()))
        GTEST_SKIP() << "one processor: a big file is read in one go";
    WriteFile(path, text);
    std::vector<std::string> expected;
    {
        TBiggerIniFile warm(path);
        expected = ReadAllOf(warm);
    }
    if (!DropFromPageCache(path))
        GTEST_SKIP() << "the page cache keeps " << dir.Path;
    {
        const PopulateProbe probe(0, 3, path);
        TBiggerIniFile ini(path);
        EXPECT_TRUE(PopulateProbe::RewriteOk);
        EXPECT_EQ(LeasedMap::LeasedCount(), 0);
        EXPECT_EQ(ReadFile(path), "[Other]\r\nx=1\r\n");
        EXPECT_EQ(ReadAllOf(ini), expected);
        ini.WriteString("S0", "k0", "new");
        ini.FlushFile();
    }
    std::string written = text;
    written.replace(written.find("k0=") + 3, 90, "new");
    EXPECT_EQ(ReadFile(path), written);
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

// A store whose process was stopped (Ctrl-Z, a debugger) past the kernel's
// lease-break time, while another program cut or rewrote its file, neither
// faults when it goes on nor writes over that program's file: its text is
// what could still be read, and its flush is refused as the file's being
// changed by another program. Each way of making the copy gives that.
TEST(BigIniBigFile, LateLeaseBreakNeverFaultsAndSavesNothing)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    if (!ShortLeaseBreakTime().Lowered())
        GTEST_SKIP() << "the lease-break time cannot be lowered (not root)";
    const std::string path = dir.File("big.ini");
    const std::string text = BigText(700); // 7 MiB
    const std::string other = "[Other]\r\nx=1\r\n";
    struct Case {
        const char* name;
        std::function<void()> rewrite;
        std::string left; // the file afterwards
    };
    const Case cases[] = {
        {"cut and rewritten", [&] { ASSERT_TRUE(Rewritten(path, other)); }, other},
        {"cut to nothing", [&] { ASSERT_TRUE(Rewritten(path, "")); }, ""},
        {"written over in place, not cut",
         [&] {
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 4096), static_cast<ssize_t>(other.size()));
             ::close(fd);
         },
         text.substr(0, 4096) + other + text.substr(4096 + other.size())},
    };
    const std::pair<LeasedMap::TCopyWay, const char*> ways[] = {{LeasedMap::TCopyWay::ProcessMemory, "process memory"},
                                                                {LeasedMap::TCopyWay::Pipe, "pipe"},
                                                                {LeasedMap::TCopyWay::Plain, "plain"}};
    for (const auto& [way, wayName] : ways) {
        LeasedMap::SetCopyWay(way);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName) + ", " + c.name);
            WriteFile(path, text);
            const StoppedStore child = StopWhileRewritten(path, c.rewrite);
            EXPECT_EQ(child.report, "ok");
            EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << HowItEnded(child.status);
            EXPECT_TRUE(ReadFile(path) == c.left);
        }
    }
    LeasedMap::SetCopyWay(LeasedMap::TCopyWay::ProcessMemory);
}

// A break in time is copied whole by every way, the pages the load flags
// edited in place included, and the store's flush writes as before.
TEST(BigIniBigFile, BreakInTimeCopiesTheTextWholeByEveryWay)
{
    TempDir dir;
    if (!LeasesWork(dir))
        GTEST_SKIP() << "no read leases on " << dir.Path;
    const std::string path = dir.File("big.ini");
    std::string text = BigText();
    text.replace(text.find("k0=") + 2, 1, " = '"); // S0: " = 'aaa..."
    text.replace(text.find("\r\n", text.find("k0 = '")), 0, "'");
    for (const LeasedMap::TCopyWay way :
         {LeasedMap::TCopyWay::ProcessMemory, LeasedMap::TCopyWay::Pipe, LeasedMap::TCopyWay::Plain}) {
        SCOPED_TRACE(static_cast<int>(way));
        LeasedMap::SetCopyWay(way);
        WriteFile(path, text);
        TBiggerIniFile ini("");
        initest::SetLoadFlags(ini, 31);
        ini.SetFileName(path);
        const auto before = ReadAllOf(ini);
        ASSERT_EQ(LeasedMap::LeasedCount(), 1);
        RewriteInChild(path, "[Other]\r\nx=1\r\n");
        EXPECT_EQ(LeasedMap::LeasedCount(), 0);
        EXPECT_EQ(ReadAllOf(ini), before);
        EXPECT_EQ(ini.ReadString("S0", "k0", "d"), std::string(90, 'a'));
        ini.WriteString("S599", "k99", "new");
        EXPECT_NO_THROW(ini.FlushFile());
    }
    LeasedMap::SetCopyWay(LeasedMap::TCopyWay::ProcessMemory);
}
