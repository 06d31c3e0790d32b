#include "ini/AtomicFile.h"

#include "ini/RunTime.h"
#include "ini/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace AtomicFile {
namespace {

std::atomic<bool> UseUnnamed{true};

constexpr size_t MaxBaseInName = 200; // of the target's name in a temporary's

std::string DirName(const std::string& Path)
{
    const size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return Path.substr(0, slash);
}

std::string BaseName(const std::string& Path)
{
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The text of the symbolic link held open on Fd (O_PATH), read from that very
// link, so that it is the one whose owner was checked. Error: EInOutError.
std::string LinkText(int Fd)
{
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(Fd, "", link.data(), link.size());
    if (n < 0)
        RaiseInOutError(errno);
    if (static_cast<size_t>(n) >= link.size())
        RaiseInOutError(ENAMETOOLONG);
    link.resize(static_cast<size_t>(n));
    return link;
}

[[noreturn]] void RefuseLink(const std::string& Link, bool Write)
{
    throw EInOutError(EACCES, Link + " is a symbolic link that another user owns: it is not followed"
                                  + std::string(Write ? ", and nothing is written" : ""));
}

// Follows the symbolic links of FileName's last part (up to 40) to the file
// they lead to. Each link is opened itself (O_PATH, not followed) and
// followed only when it is the user's: one that another user made (in a
// folder they may write) is refused, as is a file of another user that a
// write would replace through the user's own links. A name that cannot be
// looked at is returned as it is, for the caller's own call to report.
std::string OwnTarget(const std::string& FileName, bool Write)
{
    const uid_t me = ::geteuid();
    std::string path = FileName;
    for (int hops = 0;; ++hops) {
        TUniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (fd.Fd < 0 || ::fstat(fd.Fd, &st) != 0)
            return path;
        if (!S_ISLNK(st.st_mode)) {
            if (Write && hops > 0 && st.st_uid != me)
                throw EInOutError(EACCES, FileName + " is a symbolic link to " + path
                                              + ", which another user owns: nothing is written");
            return path;
        }
        if (st.st_uid != me)
            RefuseLink(path, Write);
        if (hops == 40)
            RaiseInOutError(ELOOP);
        std::string link = LinkText(fd.Fd);
        if (!link.empty() && link[0] != '/') {
            const size_t slash = path.rfind('/');
            link = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
        }
        path = std::move(link);
    }
}

bool AllOf(std::string_view S, bool (*Pred)(char)) noexcept
{
    return !S.empty() && std::all_of(S.begin(), S.end(), Pred);
}

bool IsHex(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// A temporary of the file named Base: "." Base "." 8 hex digits ".tmp" (Base
// cut to 200 bytes), as replacements name theirs; or Base ".new" pid "-" n,
// the name of a string list's temporary in earlier builds, which a killed
// save of theirs may have left.
bool IsTemporaryOf(std::string_view Name, std::string_view Base) noexcept
{
    const std::string_view cut = Base.substr(0, MaxBaseInName);
    if (Name.size() == cut.size() + 14 && Name[0] == '.' && Name.substr(1, cut.size()) == cut
        && Name[cut.size() + 1] == '.' && Name.substr(Name.size() - 4) == ".tmp")
        return AllOf(Name.substr(cut.size() + 2, 8), IsHex);
    if (Name.size() > Base.size() + 4 && Name.substr(0, Base.size()) == Base
        && Name.substr(Base.size(), 4) == ".new") {
        const std::string_view rest = Name.substr(Base.size() + 4);
        const size_t dash = rest.find('-');
        return dash != std::string_view::npos && AllOf(rest.substr(0, dash), IsDigit)
            && AllOf(rest.substr(dash + 1), IsDigit);
    }
    return false;
}

// Removes the temporary Path when no save holds it: its save was killed.
void RemoveIfStale(const std::string& Path) noexcept
{
    TUniqueFd fd(::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {}, named {};
    if (fd.Fd < 0 || ::fstat(fd.Fd, &held) != 0 || !S_ISREG(held.st_mode))
        return;
    if (::flock(fd.Fd, LOCK_EX | LOCK_NB) != 0)
        return; // a save in progress
    // Still the file opened, not one renamed into place meanwhile.
    if (::lstat(Path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(Path.c_str());
}

// The temporaries that killed saves of Target left beside it.
void RemoveStaleTemporaries(const std::string& Target) noexcept
{
    const std::string dir = DirName(Target);
    const std::string base = BaseName(Target);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d))
        if (IsTemporaryOf(e->d_name, base))
            RemoveIfStale(dir + "/" + e->d_name);
    ::closedir(d);
}

// A fresh temporary's name beside Target.
std::string TemporaryName(const std::string& Target, std::random_device& Random)
{
    const size_t slash = Target.rfind('/');
    const std::string dirPrefix = slash == std::string::npos ? std::string() : Target.substr(0, slash + 1);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(Random()));
    return dirPrefix + "." + BaseName(Target).substr(0, MaxBaseInName) + suffix;
}

// The old file's permissions, and its owner where we may give files away
// (without that right the new file belongs to us, as a newly created one
// would).
void KeepAttributes(int Fd, const struct stat& Old)
{
    if (::fchmod(Fd, Old.st_mode & 07777) != 0)
        RaiseInOutError(errno);
    if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0) {
    }
}

// Syncing the folder only makes the rename survive a power loss, so its
// failure changes nothing.
void SyncFolder(const std::string& Path) noexcept
{
    TUniqueFd dir(::open(DirName(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Fd >= 0)
        (void)::fsync(dir.Fd);
}

} // namespace

std::string ReadTarget(const std::string& FileName)
{
    return OwnTarget(FileName, false);
}

std::string WriteTarget(const std::string& FileName)
{
    return OwnTarget(FileName, true);
}

void SetUseUnnamedFiles(bool aValue) noexcept
{
    UseUnnamed = aValue;
}

TReplacement::TReplacement(const std::string& FileName, size_t BufferSize)
    : FTarget(WriteTarget(FileName)), FSize(std::max<size_t>(1, std::min(BufferSize, MaxBufferSize)))
{
    // The target is no link; should one have taken its place since, the
    // rename replaces that link, never what it leads to, and the new file
    // takes nothing of it.
    struct stat old {};
    const bool replacing = ::lstat(FTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A file we may not write stays as it is, as if it were opened for
    // writing in place, although the new file would only replace it.
    if (replacing && ::access(FTarget.c_str(), W_OK) != 0)
        RaiseInOutError(errno);
    RemoveStaleTemporaries(FTarget);
    if (UseUnnamed)
        CreateUnnamed();
    if (FFd < 0)
        CreateNamed();
    try {
        if (replacing)
            KeepAttributes(FFd, old);
        FBuf.reset(new char[FSize]);
    } catch (...) {
        Discard();
        throw;
    }
}

TReplacement::~TReplacement()
{
    Discard();
}

void TReplacement::Discard() noexcept
{
    if (!FTemp.empty())
        ::unlink(FTemp.c_str());
    FTemp.clear();
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
}

// An unnamed file in the target's folder, or none (FFd stays -1) where the
// file system has none: the named way then reports any other error.
void TReplacement::CreateUnnamed()
{
#ifdef O_TMPFILE
    FFd = ::open(DirName(FTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (FFd < 0)
        return;
    FUnnamed = true;
    // Held while the save runs, so the name it gets later is never taken
    // for a stale one.
    (void)::flock(FFd, LOCK_EX);
#endif
}

// A new file under a temporary name, locked before any other save could take
// it for stale; a name in use is skipped. Error: EInOutError.
void TReplacement::CreateNamed()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = TemporaryName(FTarget, random);
        TUniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.Fd < 0) {
            if (errno == EEXIST)
                continue;
            RaiseInOutError(errno);
        }
        // Another save that opened it before the lock may have removed it.
        // (Where no lock can be had, no other save can take it for stale.)
        (void)::flock(fd.Fd, LOCK_EX);
        struct stat st {};
        if (::fstat(fd.Fd, &st) != 0 || st.st_nlink > 0) {
            FTemp = temp;
            FFd = std::exchange(fd.Fd, -1);
            return;
        }
    }
    RaiseInOutError(EEXIST);
}

// The complete unnamed file gets its temporary name; a name in use is
// skipped. Error: EInOutError.
void TReplacement::LinkUnnamed()
{
    std::random_device random;
    const std::string self = "/proc/self/fd/" + std::to_string(FFd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = TemporaryName(FTarget, random);
        int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT) // no /proc: the caller may have the right to name it directly
            rc = ::linkat(FFd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
        if (rc == 0) {
            FTemp = temp;
            return;
        }
        if (errno != EEXIST)
            RaiseInOutError(errno);
    }
    RaiseInOutError(EEXIST);
}

void TReplacement::Flush()
{
    const char* p = FBuf.get();
    size_t left = FUsed;
    while (left > 0) {
        const ssize_t n = ::write(FFd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseInOutError(errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    FUsed = 0;
}

void TReplacement::Commit()
{
    Flush();
    if (::fsync(FFd) != 0)
        RaiseInOutError(errno);
    if (FUnnamed)
        LinkUnnamed();
    // Closed before it replaces the old file, so that a failing close still
    // leaves the old one; the lock stays with a second descriptor until the
    // rename, so the temporary is never taken for stale before it.
    TUniqueFd lock(::dup(FFd));
    if (::close(std::exchange(FFd, -1)) != 0)
        RaiseInOutError(errno);
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
        RaiseInOutError(errno);
    FTemp.clear(); // the new file is the target
    SyncFolder(FTarget);
}

} // namespace AtomicFile
