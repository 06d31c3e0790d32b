#include "ini/LeasedMap.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <vector>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace LeasedMap {
namespace {

// The kernel tells a lease holder with this signal that another process
// waits to write the file; F_SETSIG makes it carry the descriptor.
constexpr int BreakSignal = SIGIO;

// One mapping under a lease. Its state moves only by compare-and-swap, so
// the signal handler (on any thread) and the owner never both act on it:
//   Free -> Claimed (by Map) -> Leased -> Mapped
//   Leased -> Broken             (handler: lease wanted before the mapping was ready)
//   Mapped -> Busy -> Copied     (handler: bytes copied, lease given back)
//   Mapped -> Busy -> Free       (owner: freeing the mapping)
enum State : int { Free, Claimed, Leased, Broken, Mapped, Busy, Copied };

struct Region {
    std::atomic<int> St{Free};
    std::atomic<int> Fd{-1};
    char* Addr = nullptr;
    size_t Len = 0;
    std::atomic<bool>* Lost = nullptr; // the owner's flag, kept alive by its buffer
};

constexpr int MaxRegions = 64;
Region Regions[MaxRegions];
std::atomic<int> LeasedNow{0};
std::atomic<TPopulateHook> PopulateHook{nullptr};
std::atomic<TCopyWay> FirstCopyWay{TCopyWay::ProcessMemory};

size_t PageSize() noexcept
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// The offset of the page after the one holding Offset, at most Len. The
// mapping starts on a page.
size_t NextPage(size_t Offset, size_t Len) noexcept
{
    const size_t next = (Offset / PageSize() + 1) * PageSize();
    return next < Len ? next : Len;
}

// The copy's ways: each copies Len bytes from From to To, a page that cannot
// be read staying zero in To, and sets Whole when every byte came. false:
// this system refuses the way (a filter of system calls, no descriptors
// left), nothing copied yet.

// The kernel reads the process's own memory as it would another's, and a
// page it cannot fault in is EFAULT.
bool CopyByProcessMemory(char* To, const char* From, size_t Len, bool& Whole) noexcept
{
    const pid_t self = ::getpid();
    size_t done = 0;
    while (done < Len) {
        iovec local{To + done, Len - done};
        iovec remote{const_cast<char*>(From) + done, Len - done};
        const ssize_t got = ::process_vm_readv(self, &local, 1, &remote, 1, 0);
        if (got > 0) {
            done += static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno != EFAULT) {
            if (done == 0)
                return false;
            Whole = false; // refused half way: no way to tell the rest
            return true;
        } else {
            Whole = false;
            done = NextPage(done, Len);
        }
    }
    return true;
}

// A write into a pipe from a page that cannot be read is EFAULT too.
bool CopyByPipe(char* To, const char* From, size_t Len, bool& Whole) noexcept
{
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    constexpr size_t Step = 64 * 1024; // what an empty pipe takes
    size_t done = 0;
    while (done < Len) {
        const size_t want = Len - done < Step ? Len - done : Step;
        const ssize_t put = ::write(p[1], From + done, want);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            Whole = false;
            done = NextPage(done, Len);
            continue;
        }
        size_t back = 0;
        while (back < static_cast<size_t>(put)) {
            const ssize_t got = ::read(p[0], To + done + back, static_cast<size_t>(put) - back);
            if (got > 0)
                back += static_cast<size_t>(got);
            else if (got < 0 && errno != EINTR)
                break; // cannot be: what was written is there
        }
        done += static_cast<size_t>(put);
    }
    ::close(p[0]);
    ::close(p[1]);
    return true;
}

// A memory copy of the pages the file still holds: past its end a page
// faults. Under the lease nothing can cut it; without, a cut racing the copy
// still could, so this is the last way.
void CopyPlain(int Fd, char* To, const char* From, size_t Len, bool& Whole) noexcept
{
    struct stat st {};
    if (::fstat(Fd, &st) != 0) {
        Whole = false;
        return;
    }
    size_t have = Len;
    if (static_cast<size_t>(st.st_size) < Len) {
        Whole = false;
        have = static_cast<size_t>(st.st_size) == 0 ? 0 : NextPage(static_cast<size_t>(st.st_size) - 1, Len);
    }
    std::memcpy(To, From, have);
}

struct sigaction PreviousAction {};
std::once_flag InstallOnce;
bool Installed = false;

// Puts a private copy of the region's bytes in place of the file mapping,
// at the same addresses, read so that no page can fault (the lease may be
// gone already, and the file cut). Runs in the signal handler: system calls
// and memcpy only. false: not every byte was copied. Should memory run out,
// the mapping stays as it is.
bool CopyInPlace(Region& R, int Fd) noexcept
{
    void* copy = ::mmap(nullptr, R.Len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED)
        return false;
    char* to = static_cast<char*>(copy);
    bool whole = true;
    switch (FirstCopyWay.load()) {
    case TCopyWay::ProcessMemory:
        if (CopyByProcessMemory(to, R.Addr, R.Len, whole))
            break;
        [[fallthrough]];
    case TCopyWay::Pipe:
        if (CopyByPipe(to, R.Addr, R.Len, whole))
            break;
        [[fallthrough]];
    case TCopyWay::Plain:
        CopyPlain(Fd, to, R.Addr, R.Len, whole);
        break;
    }
    if (::mremap(copy, R.Len, R.Len, MREMAP_MAYMOVE | MREMAP_FIXED, R.Addr) == MAP_FAILED) {
        ::munmap(copy, R.Len);
        return false;
    }
    return whole;
}

// A signal that is not about one of our leases goes to the handler that was
// there before. Without one it is dropped, not left to end the process: a
// break can still arrive for a lease given back a moment ago.
void PassOn(int Sig, siginfo_t* Info, void* Context)
{
    const struct sigaction& prev = PreviousAction;
    if (prev.sa_flags & SA_SIGINFO) {
        if (prev.sa_sigaction)
            prev.sa_sigaction(Sig, Info, Context);
    } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(Sig);
    }
}

void OnBreak(int Sig, siginfo_t* Info, void* Context)
{
    const int savedErrno = errno;
    bool ours = false;
    for (Region& r : Regions) {
        const int st = r.St.load(std::memory_order_acquire);
        if ((st != Leased && st != Mapped) || r.Fd.load(std::memory_order_acquire) != Info->si_fd)
            continue;
        int expected = st;
        if (st == Leased && r.St.compare_exchange_strong(expected, Broken)) {
            ::fcntl(r.Fd.load(), F_SETLEASE, F_UNLCK);
            LeasedNow.fetch_sub(1);
            ours = true;
        } else if (st == Mapped && r.St.compare_exchange_strong(expected, Busy)) {
            const int fd = r.Fd.exchange(-1);
            const bool whole = CopyInPlace(r, fd);
            // Given back only after the copy: a lease that is not there to give
            // back was taken away by force before or while the copy was made,
            // and the file may have changed under it.
            const bool held = ::fcntl(fd, F_SETLEASE, F_UNLCK) == 0;
            if (!whole || !held)
                r.Lost->store(true);
            ::close(fd);
            LeasedNow.fetch_sub(1);
            r.St.store(Copied, std::memory_order_release);
            ours = true;
        }
    }
    errno = savedErrno;
    if (!ours)
        PassOn(Sig, Info, Context);
}

// Whether every page of the file is in the page cache.
bool IsResident(void* Addr, size_t Size)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> in((Size + static_cast<size_t>(page) - 1) / static_cast<size_t>(page));
    if (::mincore(Addr, Size, in.data()) != 0)
        return false;
    for (unsigned char c : in)
        if (!(c & 1))
            return false;
    return true;
}

bool InstallHandler()
{
    std::call_once(InstallOnce, [] {
        struct sigaction sa {};
        sa.sa_sigaction = OnBreak;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        Installed = ::sigaction(BreakSignal, &sa, &PreviousAction) == 0;
    });
    return Installed;
}

// Frees a region: gives its lease back unless the handler did, closes its
// descriptor and unmaps it. Waits while the handler is copying it.
void Release(Region& R) noexcept
{
    for (;;) {
        int s = R.St.load(std::memory_order_acquire);
        if (s == Busy) {
            ::sched_yield();
            continue;
        }
        if ((s == Leased || s == Mapped) && !R.St.compare_exchange_strong(s, Busy))
            continue; // the handler got there first: look again
        if (s == Leased || s == Mapped) {
            const int fd = R.Fd.exchange(-1);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::close(fd);
            LeasedNow.fetch_sub(1);
        } else if (const int fd = R.Fd.exchange(-1); fd >= 0) {
            ::close(fd); // Broken: the lease is back already
        }
        break;
    }
    if (R.Addr)
        ::munmap(R.Addr, R.Len);
    R.Addr = nullptr;
    R.Len = 0;
    R.Lost = nullptr;
    R.St.store(Free, std::memory_order_release);
}

} // namespace

Classes::TTextBuffer Map(int Fd, size_t Size, char*& Data, bool AllowCold, bool& Resident, TLostFlag& Lost)
{
#ifndef MADV_POPULATE_READ
    AllowCold = false; // nothing could read its pages in with errors told
#endif
    Resident = false;
    if (Size == 0 || !InstallHandler())
        return {};
    auto lost = std::make_shared<std::atomic<bool>>(false);
    Region* region = nullptr;
    for (Region& r : Regions) {
        int expected = Free;
        if (r.St.compare_exchange_strong(expected, Claimed)) {
            region = &r;
            break;
        }
    }
    if (!region)
        return {};
    Region& r = *region;
    r.Lost = lost.get();

    // The lease belongs to an open file description of our own, so the
    // caller may close its descriptor.
    const int fd = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        r.St.store(Free, std::memory_order_release);
        return {};
    }
    r.Fd.store(fd);
    if (::fcntl(fd, F_SETSIG, BreakSignal) != 0) {
        Release(r);
        return {};
    }
    // Leased before the lease is taken, so that a break finds the region.
    LeasedNow.fetch_add(1);
    r.St.store(Leased, std::memory_order_release);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        int expected = Leased;
        if (r.St.compare_exchange_strong(expected, Claimed))
            LeasedNow.fetch_sub(1);
        Release(r);
        return {};
    }

    // Under the lease nobody can change the file; it must still be the size
    // the caller saw.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != Size) {
        Release(r);
        return {};
    }
    // Mapped read-only, then opened for writing: a page written later (the
    // load flags shorten lines in place) becomes our own then, alone.
    void* addr = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (addr != MAP_FAILED) {
        Resident = IsResident(addr, Size);
        if (::mprotect(addr, Size, PROT_READ | PROT_WRITE) != 0 || (!Resident && !AllowCold)) {
            ::munmap(addr, Size);
            addr = MAP_FAILED;
        }
    }
    if (addr == MAP_FAILED) {
        Release(r);
        return {};
    }
    r.Addr = static_cast<char*>(addr);
    r.Len = Size;
    int expected = Leased;
    if (!r.St.compare_exchange_strong(expected, Mapped)) {
        // The lease was wanted before the mapping was ready and the handler
        // gave it back: the caller reads the file instead.
        Release(r);
        return {};
    }
    Region* owner = &r;
    Data = r.Addr;
    Lost = lost;
    // Should the buffer's bookkeeping not fit in memory, the deleter runs.
    // The flag lives as long as the region may be copied.
    return Classes::TTextBuffer(r.Addr, [owner, lost](const char*) { Release(*owner); });
}

void SetPopulateHook(TPopulateHook Hook) noexcept
{
    PopulateHook = Hook;
}

bool Populate(char* At, size_t Length) noexcept
{
    if (const TPopulateHook hook = PopulateHook.load(); hook && !hook(At, Length))
        return false;
#ifdef MADV_POPULATE_READ
    // Read faults, taken by the kernel: a page that cannot be read comes back
    // as EFAULT (or EHWPOISON), a kernel without it gives EINVAL.
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(At) & ~(page - 1);
    const size_t length = reinterpret_cast<uintptr_t>(At) + Length - from;
    while (::madvise(reinterpret_cast<void*>(from), length, MADV_POPULATE_READ) != 0)
        if (errno != EINTR)
            return false;
    return true;
#else
    (void)At;
    (void)Length;
    return false;
#endif
}

int LeasedCount() noexcept
{
    return LeasedNow.load();
}

void SetCopyWay(TCopyWay Way) noexcept
{
    FirstCopyWay = Way;
}

} // namespace LeasedMap
