#include "LeasedMap.h"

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
};

constexpr int MaxRegions = 64;
Region Regions[MaxRegions];
std::atomic<int> LeasedNow{0};
std::atomic<TPopulateHook> PopulateHook{nullptr};

struct sigaction PreviousAction {};
std::once_flag InstallOnce;
bool Installed = false;

// Puts a private copy of the region's bytes in place of the file mapping,
// at the same addresses. Runs in the signal handler: system calls and memcpy
// only. Should memory run out, the mapping stays as it is.
void CopyInPlace(Region& R) noexcept
{
    void* copy = ::mmap(nullptr, R.Len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED)
        return;
    std::memcpy(copy, R.Addr, R.Len);
    if (::mremap(copy, R.Len, R.Len, MREMAP_MAYMOVE | MREMAP_FIXED, R.Addr) == MAP_FAILED)
        ::munmap(copy, R.Len);
}

// A signal that is not about one of our leases goes to the handler that was
// there before. Without one it is dropped instead of ending the process: a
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
            CopyInPlace(r);
            const int fd = r.Fd.exchange(-1);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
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
    R.St.store(Free, std::memory_order_release);
}

} // namespace

Classes::TTextBuffer Map(int Fd, size_t Size, char*& Data, bool AllowCold, bool& Resident)
{
#ifndef MADV_POPULATE_READ
    AllowCold = false; // nothing could read its pages in with errors told
#endif
    Resident = false;
    if (Size == 0 || !InstallHandler())
        return {};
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
    // Should the buffer's bookkeeping not fit in memory, the deleter runs.
    return Classes::TTextBuffer(r.Addr, [owner](const char*) { Release(*owner); });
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

} // namespace LeasedMap
