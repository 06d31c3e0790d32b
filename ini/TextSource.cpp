#include "ini/TextSource.h"

#include "ini/AtomicFile.h"
#include "ini/HugePages.h"
#include "ini/LeasedMap.h"
#include "ini/RegularFile.h"
#include "ini/RunTime.h"
#include "ini/Spans.h"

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

// Memory for a file's text. Big blocks come straight from mmap. One that a
// single thread reads into is aligned to 2 MiB and marked for transparent
// huge pages: faulting it in 4 KiB pages costs more than reading the file
// into it. One read in spans on several threads (InSpans) is not: its small
// pages are faulted in side by side, while a fresh huge page can cost many
// times its usual price where the system's free memory was handed back to a
// virtual machine's host, and a load then waits for most of them (held
// loads of 128 MiB: 31 to 223 ms on huge pages, 40 to 58 ms without).
Classes::TTextBuffer NewTextBuffer(size_t Size, char*& Data, bool InSpans)
{
    if (Size >= 2 * IniMemory::HugePage) {
        const size_t cap = InSpans ? Size : IniMemory::RoundToHugePages(Size);
        void* block = InSpans ? ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                              : IniMemory::MapHugeAligned(cap);
        if (block && block != MAP_FAILED) {
            Data = static_cast<char*>(block);
            // Should the buffer's bookkeeping not fit in memory, the deleter
            // runs (and so does delete[] below).
            return Classes::TTextBuffer(Data, [cap](const char* p) { ::munmap(const_cast<char*>(p), cap); });
        }
    }
    Data = new char[Size];
    return Classes::TTextBuffer(Data);
}

} // namespace

// Only a regular file is read (ini/RegularFile.h). A symbolic link is
// followed only where it is the user's own (AtomicFile::ReadTarget), so that
// no other user's link brings a file of the user's into the store, which a
// later save would write out beside them; the file it leads to is opened
// without following a link again.
bool TTextSource::Open(const std::string& Name)
{
    const std::string path = AtomicFile::ReadTarget(Name);
    struct stat st {};
    FFile.Fd = OpenRegularFile(path, O_NOFOLLOW, st);
    if (FFile.Fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false; // no such file: nothing to add
        RaiseInOutError(errno);
    }
    FSize = static_cast<size_t>(st.st_size);
    return true;
}

// A big file not wholly in the page cache is used in place too where it is
// read in spans: its pages then come into the page cache, which a read from
// the disk fills anyway, and not into fresh memory of the store's own as
// well.
void TTextSource::Prepare()
{
    const bool big = FSize >= MapMinSize;
    const bool inSpans = big && WorthSpans(FSize);
    bool resident = false;
    if (big && (FBuffer = LeasedMap::Map(FFile.Fd, FSize, FData, inSpans, resident, FLost))) {
        if (resident) {
            FLength = FSize;
            FWay = inSpans ? TWay::InPlaceInSpans : TWay::InPlace;
        } else {
            FWay = TWay::ReadInPlaceInSpans;
        }
        return;
    }
    FBuffer = NewTextBuffer(std::max<size_t>(FSize, 1), FData, inSpans);
    FWay = inSpans ? TWay::ReadInSpans : TWay::ReadInChunks;
}

namespace {

// Descriptors of their own for the reading threads but the first, opened
// anew on the file, so that the kernel reads ahead for each one's stretch
// (through one shared descriptor it takes them for random reads); where none
// can be had, the shared one.
class TThreadFiles {
public:
    TThreadFiles(int Fd, size_t Threads) : FFd(Fd), FOwn(Threads)
    {
        for (size_t t = 1; t < Threads; ++t)
            FOwn[t].Fd = ::open(("/proc/self/fd/" + std::to_string(Fd)).c_str(), O_RDONLY | O_CLOEXEC);
    }
    int For(size_t Thread) const noexcept
    {
        return Thread < FOwn.size() && FOwn[Thread].Fd >= 0 ? FOwn[Thread].Fd : FFd;
    }

private:
    int FFd;
    std::vector<TUniqueFd> FOwn;
};

// Reads Length bytes at Offset of the file open on Fd into At; false on an
// error or an early end of the file.
bool ReadWhole(int Fd, char* At, size_t Length, off_t Offset) noexcept
{
    while (Length > 0) {
        const ssize_t got = ::pread(Fd, At, Length, Offset);
        if (got > 0) {
            At += got;
            Offset += got;
            Length -= static_cast<size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

bool TTextSource::ReadInSpans(TLineScanner& Scanner, TStringList*& Last)
{
    if (FWay == TWay::ReadInPlaceInSpans) {
        if (ReadInPlaceInSpans(Scanner, Last))
            return true;
        // An I/O error, or a system that cannot populate a mapping: the
        // file is read into memory of the store's own, where a read error
        // is told as such.
        FBuffer = NewTextBuffer(FSize, FData, true);
        FWay = TWay::ReadInSpans;
    }
    // The fresh pages of the buffer are faulted in and zeroed by the kernel
    // as the read copies into them, which takes most of a single reader's
    // time; read on several threads at once, they are filled side by side.
    char* const data = FData;
    const TThreadFiles files(FFile.Fd, SpanCount(FSize));
    auto readAt = [&](size_t Thread, char* At, size_t Length) {
        return ReadWhole(files.For(Thread), At, Length, static_cast<off_t>(At - data));
    };
    // pread moves no file position: should this fail, ReadAll starts at 0.
    if (!ReadAndScanInSpans(Scanner, data, FSize, readAt, Last))
        return false;
    FLength = FSize;
    return true;
}

// Each piece is read through a small buffer first, which brings it into the
// page cache with the kernel reading ahead for the thread's stretch as it
// does for any reader (faulting a mapping in reads ahead much less), then
// mapped by Populate, which tells a page that cannot be read as an error
// instead of a fault. Only Populate decides: once another program wanted to
// write the file, the mapping holds the copy made before it could, and
// reading the file may then end early.
bool TTextSource::ReadInPlaceInSpans(TLineScanner& Scanner, TStringList*& Last)
{
    char* const data = FData;
    const TThreadFiles files(FFile.Fd, SpanCount(FSize));
    auto readAt = [&](size_t Thread, char* At, size_t Length) {
        constexpr size_t Step = 64 * 1024;
        char through[Step];
        const int fd = files.For(Thread);
        for (size_t done = 0; done < Length; done += Step)
            if (!ReadWhole(fd, through, std::min(Step, Length - done), static_cast<off_t>(At - data + done)))
                break;
        return LeasedMap::Populate(At, Length);
    };
    if (!ReadAndScanInSpans(Scanner, data, FSize, readAt, Last))
        return false;
    FLength = FSize;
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
