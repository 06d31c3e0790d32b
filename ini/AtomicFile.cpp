#include "AtomicFile.h"

#include "SysUtils.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

std::string DirName(const std::string& Path)
{
    const size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return Path.substr(0, slash);
}

// The file a write replaces: FileName itself, or the file its symbolic links
// lead to, so the link stays a link.
std::string ReplaceTarget(const std::string& FileName)
{
    std::string path = FileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return path;
        if (static_cast<size_t>(n) >= link.size()) { // grew meanwhile
            link.resize(PATH_MAX);
            const ssize_t m = ::readlink(path.c_str(), link.data(), link.size());
            if (m < 0 || static_cast<size_t>(m) >= link.size())
                return path;
            link.resize(static_cast<size_t>(m));
        } else {
            link.resize(static_cast<size_t>(n));
        }
        if (!link.empty() && link[0] != '/') {
            const size_t slash = path.rfind('/');
            link = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
        }
        path = link;
    }
    return path; // a loop of links: the open below reports it
}

// A new file beside Target under a unique name; its name into Temp.
int CreateTemporary(const std::string& Target, std::string& Temp)
{
    const size_t slash = Target.rfind('/');
    const std::string base = slash == std::string::npos ? Target : Target.substr(slash + 1);
    const std::string dirPrefix = slash == std::string::npos ? std::string() : Target.substr(0, slash + 1);
    std::random_device rd;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
        Temp = dirPrefix + "." + base.substr(0, 200) + suffix;
        fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0)
        RaiseInOutError(errno);
    return fd;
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

TWriter::TWriter(int Fd, size_t Size)
    : FFd(Fd), FSize(std::max<size_t>(1, std::min(Size, MaxBufferSize))), FBuf(new char[FSize])
{
}

void TWriter::Flush()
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

void Replace(const std::string& FileName, size_t BufferSize, const std::function<void(TWriter&)>& Write)
{
    const std::string target = ReplaceTarget(FileName);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // A file we may not write stays as it is, as if it were opened for
    // writing in place, although the new file would only replace it.
    if (replacing && ::access(target.c_str(), W_OK) != 0)
        RaiseInOutError(errno);

    std::string temp;
    TUniqueFd file(CreateTemporary(target, temp));
    try {
        if (replacing)
            KeepAttributes(file.Fd, old);
        TWriter out(file.Fd, BufferSize);
        Write(out);
        out.Flush();
        if (::fsync(file.Fd) != 0)
            RaiseInOutError(errno);
        if (const int err = file.Close())
            RaiseInOutError(err);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            RaiseInOutError(errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    SyncFolder(target);
}

} // namespace AtomicFile
