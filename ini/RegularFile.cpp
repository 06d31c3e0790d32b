/*
 * Checks the kind of file twice, by name and then on the open descriptor, whose status replaces
 * the first in St.
 */
#include "ini/RegularFile.h"

#include "ini/RunTime.h"
#include "ini/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

namespace {

void CheckRegular(const struct stat& St)
{
    if (S_ISDIR(St.st_mode))
        RaiseInOutError(EISDIR);
    if (!S_ISREG(St.st_mode))
        RaiseInOutError(EINVAL);
}

} // namespace

int OpenRegularFile(const std::string& Path, int Flags, struct stat& St)
{
    if (::stat(Path.c_str(), &St) != 0)
        return -1;
    CheckRegular(St);
    TUniqueFd file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | Flags));
    if (file.Fd < 0)
        return -1;
    if (::fstat(file.Fd, &St) != 0)
        RaiseInOutError(errno);
    CheckRegular(St);
    const int fd = file.Fd;
    // Ownership passes to the caller here, so file must no longer hold the descriptor.
    file.Fd = -1;
    return fd;
}
