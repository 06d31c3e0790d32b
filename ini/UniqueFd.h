// A file descriptor closed on every path out of a scope.
#pragma once

#include <cerrno>
#include <unistd.h>

struct TUniqueFd {
    int Fd = -1;

    TUniqueFd() = default;
    explicit TUniqueFd(int aFd) noexcept : Fd(aFd) {}
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    ~TUniqueFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    // Closes now; the host error, or 0.
    int Close() noexcept
    {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }
};
