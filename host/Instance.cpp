#include "host/Instance.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char ShowRequest[] = "show\n";
// Bytes read of one request: more is no request of ours.
constexpr size_t RequestCap = 16;
// Requests waiting to be read at once; a new one drops the oldest.
constexpr size_t PendingCap = 16;

// A folder of the user's that no one else may enter or write, not a link.
bool Private(const std::string& Folder)
{
    struct stat st {};
    return ::lstat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

uint64_t Fnv1a(uint64_t H, const void* Data, size_t Size)
{
    for (size_t i = 0; i < Size; ++i)
        H = (H ^ static_cast<const unsigned char*>(Data)[i]) * 1099511628211ull;
    return H;
}

// The settings file's identity: its folder's device and inode (whatever
// path reached the folder) and its own name, in one hash that keeps the
// socket's path short.
std::string Identity(const std::string& SettingsFile)
{
    const size_t slash = SettingsFile.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : SettingsFile.substr(0, slash);
    std::string name = slash == std::string::npos ? SettingsFile : SettingsFile.substr(slash + 1);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // A folder that cannot be looked at is told apart by its path.
        st = {};
        name = SettingsFile;
    }
    const uint64_t ids[2] = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    const uint64_t h = Fnv1a(Fnv1a(14695981039346656037ull, ids, sizeof ids), name.data(), name.size());
    char id[32];
    std::snprintf(id, sizeof id, "tovra-%016llx", static_cast<unsigned long long>(h));
    return id;
}

// The socket's address; false when Path does not fit.
bool SocketAddress(const std::string& Path, sockaddr_un& Addr)
{
    Addr = {};
    Addr.sun_family = AF_UNIX;
    if (Path.empty() || Path.size() >= sizeof Addr.sun_path)
        return false;
    std::memcpy(Addr.sun_path, Path.data(), Path.size());
    return true;
}

} // namespace

std::string PrivateRuntimeFolder(const char* XdgRuntimeDir, const std::string& TmpFolder)
{
    if (XdgRuntimeDir && XdgRuntimeDir[0] == '/' && Private(XdgRuntimeDir))
        return XdgRuntimeDir;
    const std::string own = TmpFolder + "/tovra-" + std::to_string(::geteuid());
    // Made by the user with no access for others, or found so: one that
    // anyone else made (or a link) is never used.
    ::mkdir(own.c_str(), 0700);
    return Private(own) ? own : "";
}

struct TInstanceGuard::TRequest {
    int Fd = -1;
    std::string Text;
    std::unique_ptr<QObject> Owner; // of the two below
    QSocketNotifier* Notifier = nullptr;
    QTimer* Timer = nullptr;
};

TInstanceGuard::TInstanceGuard(std::string SettingsFile, std::string RuntimeFolder)
{
    if (RuntimeFolder.empty())
        RuntimeFolder = PrivateRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"));
    if (RuntimeFolder.empty()) {
        std::fprintf(stderr, "tovra: no private runtime folder ($XDG_RUNTIME_DIR, or /tmp/tovra-%u of the user's, "
                             "mode 0700): more than one Tovra may run on %s\n",
                     static_cast<unsigned>(::geteuid()), SettingsFile.c_str());
        return;
    }
    const std::string base = RuntimeFolder + "/" + Identity(SettingsFile);
    FLockFile = base + ".lock";
    FSocketFile = base + ".sock";
}

TInstanceGuard::~TInstanceGuard()
{
    StopListening();
    if (FLock >= 0)
        ::close(FLock);
}

bool TInstanceGuard::TryLock()
{
    if (FLockFile.empty())
        return true; // nothing to lock: run unguarded
    if (FLock < 0) {
        for (int attempt = 0; attempt < 2 && FLock < 0; ++attempt) {
            FLock = ::open(FLockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
            struct stat st {};
            if (FLock >= 0 && (::fstat(FLock, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
                // Not the user's own lock: it is removed (the folder is the
                // user's) and made afresh.
                ::close(FLock);
                FLock = -1;
                ::unlink(FLockFile.c_str());
            }
        }
        if (FLock < 0)
            return true; // nothing to lock: run unguarded
    }
    return ::flock(FLock, LOCK_EX | LOCK_NB) == 0;
}

bool TInstanceGuard::AskHolder()
{
    sockaddr_un addr{};
    if (!SocketAddress(FSocketFile, addr))
        return false;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    bool asked = false;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        // Only a program of the same user is asked.
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::geteuid())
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
            sockaddr_un addr{};
            if (FLock >= 0 && SocketAddress(FSocketFile, addr)) {
                // The lock is held: a socket file there is left by a holder
                // that was killed.
                ::unlink(FSocketFile.c_str());
                FServer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (FServer >= 0) {
                    FBound = ::bind(FServer, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
                    // A socket that cannot be made only costs the
                    // forwarding; the lock still guards the files.
                    if (!FBound || ::listen(FServer, 64) != 0) {
                        StopListening();
                    }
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

void TInstanceGuard::Listen(std::function<void()> OnShow, int RequestMs)
{
    if (FServer < 0 || FNotifier)
        return;
    FOnShow = std::move(OnShow);
    FRequestMs = RequestMs;
    FNotifier = std::make_unique<QSocketNotifier>(FServer, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Accept(); });
    // Requests that came before the loop ran are in the backlog already.
}

void TInstanceGuard::Accept()
{
    for (;;) {
        const int c = ::accept4(FServer, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0)
            return;
        // Only the user's own programs are heard.
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
            ::close(c);
            continue;
        }
        if (FRequests.size() >= PendingCap)
            Drop(FRequests.front());
        TRequest& r = FRequests.emplace_back();
        r.Fd = c;
        r.Owner = std::make_unique<QObject>();
        r.Notifier = new QSocketNotifier(c, QSocketNotifier::Read, r.Owner.get());
        QObject::connect(r.Notifier, &QSocketNotifier::activated, [this, &r] { Read(r); });
        // One that sends nothing in time is dropped.
        r.Timer = new QTimer(r.Owner.get());
        r.Timer->setSingleShot(true);
        QObject::connect(r.Timer, &QTimer::timeout, [this, &r] { Drop(r); });
        r.Timer->start(FRequestMs);
    }
}

void TInstanceGuard::Read(TRequest& R)
{
    char buf[RequestCap];
    const ssize_t n = ::recv(R.Fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n > 0)
        R.Text.append(buf, static_cast<size_t>(n));
    const bool show = R.Text == ShowRequest;
    // A whole line, the end of the connection or too much: done.
    if (n > 0 && R.Text.size() < RequestCap && R.Text.find('\n') == std::string::npos)
        return;
    Drop(R);
    if (show && FOnShow)
        FOnShow();
}

void TInstanceGuard::Drop(TRequest& R)
{
    // Its notifier or timer may be the one running now: they are silenced
    // here and go once the event loop is back.
    R.Notifier->setEnabled(false);
    R.Notifier->disconnect();
    R.Timer->stop();
    R.Timer->disconnect();
    ::close(R.Fd);
    R.Owner.release()->deleteLater();
    FRequests.remove_if([&R](const TRequest& x) { return &x == &R; });
}

void TInstanceGuard::StopListening()
{
    FNotifier.reset();
    for (TRequest& r : FRequests)
        ::close(r.Fd);
    FRequests.clear();
    if (FServer >= 0) {
        ::close(FServer);
        FServer = -1;
    }
    // The socket file is this holder's own while it holds the lock.
    if (FBound) {
        ::unlink(FSocketFile.c_str());
        FBound = false;
    }
}
