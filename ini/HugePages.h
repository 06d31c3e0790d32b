#pragma once

#include <cstddef>

// Big blocks of fresh memory for the store: anonymous, zeroed, aligned to
// 2 MiB and marked for transparent huge pages, since faulting a big block in
// 4 KiB pages costs more than filling it.
namespace IniMemory {

constexpr size_t HugePage = 2 * 1024 * 1024;

// Bytes rounded up to whole huge pages.
constexpr size_t RoundToHugePages(size_t Bytes) { return (Bytes + HugePage - 1) / HugePage * HugePage; }

// Maps Bytes (whole huge pages) at a 2 MiB boundary; nullptr when the system
// has no such memory. Freed with munmap(Block, Bytes).
void* MapHugeAligned(size_t Bytes) noexcept;

} // namespace IniMemory
