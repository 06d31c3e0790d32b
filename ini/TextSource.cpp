#include "TextSource.h"

#include "HugePages.h"
#include "LeasedMap.h"
#include "Spans.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

// A file this big is used in place (LeasedMap.h); smaller ones are read.
// The fuzzing build lowers it so that its short inputs take both ways.
#ifndef TOVRA_INI_MAP_MIN_SIZE
#define TOVRA_INI_MAP_MIN_SIZE (4 << 20)
#endif

namespace IniLoad {
namespace {

constexpr size_t MapMinSize = TOVRA_INI_MAP_MIN_SIZE;
constexpr size_t ReadChunk = 256 * 1024; // scanned while still in the cache

// Memory for a file's text. Big blocks come straight from mmap, aligned to
// 2 MiB and marked for transparent huge pages: faulting a fresh block in
// 4 KiB pages costs more than reading the file into it.
Classes::TTextBuffer NewTextBuffer(size_t Size, char*& Data)
{
    if (Size >= 2 * IniMemory::HugePage) {
        const size_t cap = IniMemory::RoundToHugePages(Size);
        if (void* block = IniMemory::MapHugeAligned(cap)) {
            Data = static_cast<char*>(block);
            // Should the buffer's bookkeeping not fit in memory, the deleter
            // runs (and so does delete[] below).
            return Classes::TTextBuffer(Data, [cap](const char* p) { ::munmap(const_cast<char*>(p), cap); });
        }
    }
    Data = new char[Size];
    return Classes::TTextBuffer(Data);
}

// A folder: EInOutError EISDIR; anything else but a regular file (a FIFO, a
// device, a socket): EInOutError EINVAL.
void CheckRegular(const struct stat& St)
{
    if (S_ISDIR(St.st_mode))
        RaiseInOutError(EISDIR);
    if (!S_ISREG(St.st_mode))
        RaiseInOutError(EINVAL);
}

} // namespace

// Only a regular file is read: a folder, a FIFO or a device named as the file
// is refused before it is opened (opening a FIFO waits for a writer, a
// device may act on being opened, and either may never end), and checked
// again on the descriptor, opened without waiting, in case the name changed
// meanwhile.
bool TTextSource::Open(const std::string& Name)
{
    struct stat named {};
    if (::stat(Name.c_str(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false; // no such file: nothing to add
        RaiseInOutError(errno);
    }
    CheckRegular(named);
    FFile.Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (FFile.Fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        RaiseInOutError(errno);
    }
    struct stat st {};
    if (::fstat(FFile.Fd, &st) != 0)
        RaiseInOutError(errno);
    CheckRegular(st);
    FSize = static_cast<size_t>(st.st_size);
    return true;
}

void TTextSource::MapOrAllocate()
{
    FMapped = FSize >= MapMinSize && (FBuffer = LeasedMap::Map(FFile.Fd, FSize, FData));
    if (FMapped) {
        FLength = FSize;
        return;
    }
    FBuffer = NewTextBuffer(std::max<size_t>(FSize, 1), FData);
    FLength = 0;
}

// The fresh pages of the buffer are faulted in and zeroed by the kernel as
// the read copies into them, which took most of a single reader's time; read
// on several threads at once, they are filled side by side.
bool TTextSource::ReadInSpans(TLineScanner& Scanner, TStringList*& Last)
{
    if (FMapped || FSize < MapMinSize || FLength != 0 || !WorthSpans(FSize))
        return false;
    const size_t size = FSize;
    const int fd = FFile.Fd;
    char* const data = FData;
    // Each thread reads through a descriptor of its own, opened anew on the
    // same file, so that the kernel reads ahead for each one's stretch
    // (through one shared descriptor it took them for random reads).
    const size_t threads = SpanCount(size);
    std::vector<TUniqueFd> own(threads);
    for (size_t t = 1; t < threads; ++t)
        own[t].Fd = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    auto readAt = [&](size_t Thread, char* At, size_t Length) {
        const int from = Thread < threads && own[Thread].Fd >= 0 ? own[Thread].Fd : fd;
        while (Length > 0) {
            const ssize_t got = ::pread(from, At, Length, static_cast<off_t>(At - data));
            if (got > 0) {
                At += got;
                Length -= static_cast<size_t>(got);
            } else if (got == 0 || errno != EINTR) {
                return false; // an error, or the file ends early
            }
        }
        return true;
    };
    // pread moves no file position: should this fail, ReadAll starts at 0.
    if (!ReadAndScanInSpans(Scanner, data, size, readAt, Last))
        return false;
    FLength = size;
    return true;
}

// Reads no more than the size the file had when it was opened, so a file
// that grows meanwhile cannot make the load endless.
void TTextSource::ReadAll(const TScan& Scan)
{
    char* lineStart = FData; // first byte of the line being read
    char* scanPos = FData;   // where the search for its end goes on
    while (FLength < FSize) {
        const ssize_t got = ::read(FFile.Fd, FData + FLength, std::min(ReadChunk, FSize - FLength));
        if (got > 0) {
            FLength += static_cast<size_t>(got);
            if (Scan(lineStart, scanPos, FData + FLength, false))
                return; // a Ctrl-Z ends the text
            continue;
        }
        if (got == 0)
            break; // cut short meanwhile
        if (errno == EINTR)
            continue;
        RaiseInOutError(errno); // the lines read whole so far stay
    }
    Scan(lineStart, scanPos, FData + FLength, true);
}

void TTextSource::Close()
{
    if (const int err = FFile.Close())
        RaiseInOutError(err);
}

} // namespace IniLoad
