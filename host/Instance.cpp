#include "host/Instance.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char ShowRequest[] = "show\n";

// The socket's name: the lock file's identity and the user, so two folders
// (or two users) never meet, whatever path reached the folder.
sockaddr_un SocketAddress(int LockFd, socklen_t& Length)
{
    struct stat st {};
    ::fstat(LockFd, &st);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace.
    const int n = std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "tovra.%u.%llx.%llx",
                                static_cast<unsigned>(::getuid()), static_cast<unsigned long long>(st.st_dev),
                                static_cast<unsigned long long>(st.st_ino));
    Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return addr;
}

} // namespace

TInstanceGuard::TInstanceGuard(std::string SettingsFile) : FLockFile(SettingsFile + ".lock")
{
    const size_t slash = SettingsFile.rfind('/');
    FFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : SettingsFile.substr(0, slash);
}

TInstanceGuard::~TInstanceGuard()
{
    StopListening();
    if (FLock >= 0)
        ::close(FLock);
}

bool TInstanceGuard::TryLock()
{
    if (FLock < 0) {
        FLock = ::open(FLockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (FLock < 0)
            FLock = ::open(FLockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (FLock < 0)
            FLock = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FLock < 0)
            return true; // nothing to lock: run unguarded
    }
    return ::flock(FLock, LOCK_EX | LOCK_NB) == 0;
}

bool TInstanceGuard::AskHolder()
{
    socklen_t length = 0;
    const sockaddr_un addr = SocketAddress(FLock, length);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    bool asked = false;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
        // Only a program of the same user is asked.
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid())
            asked = ::send(s, ShowRequest, sizeof ShowRequest - 1, MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(sizeof ShowRequest - 1);
    }
    ::close(s);
    return asked;
}

TInstanceGuard::TResult TInstanceGuard::Acquire(int WaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    for (;;) {
        if (TryLock()) {
            if (FLock >= 0) {
                socklen_t length = 0;
                const sockaddr_un addr = SocketAddress(FLock, length);
                FServer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                // A name still bound (by a child that kept the socket) only
                // costs the forwarding; the lock still guards the files.
                if (FServer >= 0 && (::bind(FServer, reinterpret_cast<const sockaddr*>(&addr), length) != 0 ||
                                     ::listen(FServer, 8) != 0)) {
                    ::close(FServer);
                    FServer = -1;
                }
            }
            return itFirst;
        }
        if (AskHolder())
            return itForwarded;
        if (std::chrono::steady_clock::now() >= end)
            return itNoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void TInstanceGuard::Listen(std::function<void()> OnShow)
{
    if (FServer < 0 || FNotifier)
        return;
    FOnShow = std::move(OnShow);
    FNotifier = std::make_unique<QSocketNotifier>(FServer, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Accept(); });
    // Requests that came before the loop ran are in the backlog already.
}

void TInstanceGuard::Accept()
{
    for (;;) {
        const int c = ::accept4(FServer, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        // The request is short and sent at once; wait for it only briefly.
        char buf[sizeof ShowRequest] = {};
        pollfd p{c, POLLIN, 0};
        ssize_t n = 0;
        if (::poll(&p, 1, 500) > 0)
            n = ::recv(c, buf, sizeof buf - 1, MSG_DONTWAIT);
        ::close(c);
        if (n == static_cast<ssize_t>(sizeof ShowRequest - 1) && std::memcmp(buf, ShowRequest, n) == 0 && FOnShow)
            FOnShow();
    }
}

void TInstanceGuard::StopListening()
{
    FNotifier.reset();
    if (FServer >= 0) {
        ::close(FServer);
        FServer = -1;
    }
}
