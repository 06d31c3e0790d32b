/*
 * Counts the line feeds of one file in three ways that differ in how the bytes reach memory: a
 * small reused buffer, a heap buffer of the file's size, and a mapping. Each pass opens the file
 * itself and scans with the same memchr loop, so none depends on another having run. Failures
 * surface as std::runtime_error naming the step and the path.
 */
#include "bench/ini/BareDriver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <stdexcept>
#include <unistd.h>

namespace inibench {

long long barePass(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    // Static, so later calls reuse the same memory; two threads must not run this pass at once.
    static char buf[64 * 1024];
    long long lines = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // close() may overwrite errno, so it is saved first.
            int e = errno;
            ::close(fd);
            throw std::runtime_error("read " + path + ": " + std::strerror(e));
        }
        if (n == 0)
            break;
        const char* p = buf;
        const char* end = buf + n;
        // For "a\nb\nc" the hits at offsets 1 and 3 give 2; the unterminated "c" is not counted. A
        // line feed is one byte, so no block boundary can split it.
        while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
    }
    ::close(fd);
    return lines;
}

long long wholeFilePass(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        throw std::runtime_error("stat " + path + ": " + std::strerror(e));
    }
    size_t size = size_t(st.st_size);
    std::unique_ptr<char[]> buf(new char[size ? size : 1]);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buf.get() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            throw std::runtime_error("read " + path + ": " + std::strerror(e));
        }
        // The file shrank after fstat; the scan below is bounded by got, not size.
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    long long lines = 0;
    const char* p = buf.get();
    const char* end = p + got;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) {
        ++lines;
        ++p;
    }
    // Leave the buffer to the process's exit, as the loaders' stores are.
    (void)buf.release();
    return lines;
}

long long mappedPass(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    struct stat st {};
    // mmap rejects a length of zero, so an empty file throws here, while the other passes return
    // 0.
    if (::fstat(fd, &st) != 0 || st.st_size == 0) {
        ::close(fd);
        throw std::runtime_error("stat " + path + ": empty or unreadable");
    }
    size_t size = size_t(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // Meaningful only if mmap failed; the mapping itself outlives the descriptor.
    int e = errno;
    ::close(fd);
    if (map == MAP_FAILED)
        throw std::runtime_error("mmap " + path + ": " + std::strerror(e));
    long long lines = 0;
    const char* p = static_cast<const char*>(map);
    const char* end = p + size;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) {
        ++lines;
        ++p;
    }
    return lines;  // the mapping goes with the process
}

} // namespace inibench
