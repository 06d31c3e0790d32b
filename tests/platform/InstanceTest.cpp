// Instance: one running program per settings file, guarded from the user's own
// runtime folder.

#include "tests/platform/LayerTestEnv.h"

#include "host/Instance.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// One running program per settings file.
TEST_F(LayerTest, InstanceGuardLetsOneRunAndForwardsTheRest)
{
    const std::string settings = (FDir / "tovra.ini").string();
    int shown = 0;
    {
        TInstanceGuard first(settings);
        ASSERT_EQ(first.Acquire(0), TInstanceGuard::itFirst);
        first.Listen([&] { ++shown; });
        // A second start asks the first to come forward, and the request
        // arrives through the event loop.
        TInstanceGuard second(settings);
        EXPECT_EQ(second.Acquire(0), TInstanceGuard::itForwarded);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 10000));
        // Another settings file is another program.
        TInstanceGuard elsewhere((FDir / "other.ini").string());
        EXPECT_EQ(elsewhere.Acquire(0), TInstanceGuard::itFirst);
        // A holder that takes no more requests (it is ending) gets none: a
        // start waits for its lock, and takes it once it is free.
        first.StopListening();
        TInstanceGuard third(settings);
        EXPECT_EQ(third.Acquire(200), TInstanceGuard::itNoAnswer);
    }
    EXPECT_EQ(shown, 1);
    TInstanceGuard after(settings);
    EXPECT_EQ(after.Acquire(0), TInstanceGuard::itFirst);
}

TEST_F(LayerTest, InstanceGuardOfAKilledProcessStopsNoStart)
{
    const std::string settings = (FDir / "tovra.ini").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TInstanceGuard g(settings);
        const char r = g.Acquire(0) == TInstanceGuard::itFirst ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &r, 1);
        ::pause();
        ::_exit(0);
    }
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ASSERT_EQ(r, 'y');
    {
        TInstanceGuard blocked(settings);
        // Held; the request waits in the holder's queue.
        EXPECT_EQ(blocked.Acquire(0), TInstanceGuard::itForwarded);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(fs::exists(TInstanceGuard(settings).LockFile()));
    TInstanceGuard next(settings);
    EXPECT_EQ(next.Acquire(0), TInstanceGuard::itFirst);
}

// The runtime folder is trusted only when it is the user's alone.
TEST_F(LayerTest, InstanceGuardTrustsOnlyAPrivateRuntimeFolderOfTheUsers)
{
    const fs::path own = FDir / "own", open = FDir / "open", link = FDir / "link", tmp = FDir / "tmp";
    fs::create_directories(own);
    fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::create_symlink(own, link);
    fs::create_directories(tmp);
    const fs::path fallback = tmp / ("tovra-" + std::to_string(::geteuid()));
    const struct {
        const char* Xdg;
        std::string Expected;
    } cases[] = {
        {own.c_str(), own.string()},
        {open.c_str(), fallback.string()},     // others may enter it
        {link.c_str(), fallback.string()},     // a link, whoever made it
        {"relative/run", fallback.string()},   // no absolute path
        {nullptr, fallback.string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrivateRuntimeFolder(c.Xdg, tmp.string()), c.Expected) << (c.Xdg ? c.Xdg : "(unset)");
        struct stat st {};
        ASSERT_EQ(::lstat(c.Expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    // A fallback folder that others may enter, or a link in its place, is
    // not used: there is none.
    fs::permissions(fallback, fs::perms::others_exec, fs::perm_options::add);
    EXPECT_EQ(PrivateRuntimeFolder(nullptr, tmp.string()), "");
    fs::remove(fallback);
    fs::create_symlink(own, fallback);
    EXPECT_EQ(PrivateRuntimeFolder(nullptr, tmp.string()), "");
    fs::remove(fallback);
    if (::geteuid() == 0) {
        // Another user's folder of the same name.
        fs::create_directories(fallback);
        fs::permissions(fallback, fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
        EXPECT_EQ(PrivateRuntimeFolder(nullptr, tmp.string()), "");
    }
    // The guard's lock is the user's alone too.
    TInstanceGuard g((FDir / "tovra.ini").string(), own.string());
    ASSERT_EQ(g.Acquire(0), TInstanceGuard::itFirst);
    struct stat st {};
    ASSERT_EQ(::stat(g.LockFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(g.LockFile()).parent_path(), own);
}

namespace {

// A runtime folder with a short path (mode 0700), as a socket's path must
// be short; removed at the end.
struct TShortFolder {
    fs::path Path;
    TShortFolder()
    {
        char name[] = "/tmp/tovra-run.XXXXXX";
        Path = ::mkdtemp(name);
    }
    ~TShortFolder() { fs::remove_all(Path); }
};

// connectTo PATH: a connected socket to the guard's socket file, or -1.
static int connectTo(const std::string& Path)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Path.c_str());
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

// The holder reads requests without waiting for them: connections that
// send nothing, or too much, are dropped and do not hold up the next.
TEST_F(LayerTest, InstanceGuardDropsSilentAndLongConnectionsWithoutWaiting)
{
    const TShortFolder folder;
    const fs::path run = folder.Path;
    const std::string settings = (FDir / "tovra.ini").string();
    TInstanceGuard first(settings, run.string());
    ASSERT_EQ(first.Acquire(0), TInstanceGuard::itFirst);
    int shown = 0;
    first.Listen([&] { ++shown; }, 300);
    std::vector<int> silent;
    // All wait in the backlog when the loop next runs.
    for (int i = 0; i < 20; ++i)
        silent.push_back(connectTo(first.SocketFile()));
    ASSERT_NE(silent.back(), -1);
    const int longOne = connectTo(first.SocketFile());
    const std::string lots(4096, 's');
    ASSERT_EQ(::send(longOne, lots.data(), lots.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lots.size()));
    // Waiting on each silent connection in turn would take seconds.
    const auto t0 = std::chrono::steady_clock::now();
    TInstanceGuard second(settings, run.string());
    EXPECT_EQ(second.Acquire(0), TInstanceGuard::itForwarded);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // The long one was cut off, and the silent ones end once their time is
    // up: each sees the end of the connection.
    const auto ended = [](int S) {
        char c;
        return ::recv(S, &c, 1, MSG_DONTWAIT) == 0;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(longOne); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(silent.back()); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(silent.front()); }, 5000));
    for (int s : silent)
        ::close(s);
    ::close(longOne);
    EXPECT_EQ(shown, 1);
}

// A request of another user is not heard, even where that user can reach
// the socket (a runtime folder given that others may enter).
TEST_F(LayerTest, InstanceGuardIgnoresRequestsOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to send as another user";
    const TShortFolder folder;
    const fs::path run = folder.Path;
    fs::permissions(run, fs::perms::all, fs::perm_options::replace);
    fs::permissions(FDir, fs::perms::others_exec, fs::perm_options::add);
    const std::string settings = (FDir / "tovra.ini").string();
    TInstanceGuard first(settings, run.string());
    const mode_t mask = ::umask(0);
    ASSERT_EQ(first.Acquire(0), TInstanceGuard::itFirst);
    ::umask(mask);
    int shown = 0;
    first.Listen([&] { ++shown; });
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        const int s = connectTo(first.SocketFile());
        if (s < 0)
            ::_exit(3);
        ::_exit(::send(s, "show\n", 5, MSG_NOSIGNAL) == 5 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The user's own request, sent after the other's, is the one heard.
    const int own = connectTo(first.SocketFile());
    ASSERT_EQ(::send(own, "show\n", 5, MSG_NOSIGNAL), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown >= 1; }, 5000));
    QTest::qWait(100);
    ::close(own);
    EXPECT_EQ(shown, 1);
}
