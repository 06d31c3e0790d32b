#include "ini/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace IniMemory {

void* MapHugeAligned(size_t Bytes) noexcept
{
    // One huge page more than asked, then the unaligned head and tail go back.
    void* raw = ::mmap(nullptr, Bytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + HugePage - 1) & ~(HugePage - 1);
    const size_t head = start - reinterpret_cast<uintptr_t>(raw);
    if (head)
        ::munmap(raw, head);
    if (HugePage - head)
        ::munmap(reinterpret_cast<char*>(start) + Bytes, HugePage - head);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(start), Bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(start);
}

} // namespace IniMemory
