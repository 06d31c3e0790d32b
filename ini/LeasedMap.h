#pragma once
// A big file's text used in place, from the page cache, instead of being
// copied into the process's own memory.
//
// A mapping of a file shows whatever other programs later write into that
// file, and faults (SIGBUS) where they cut it short. So the mapping is held
// under a read lease: before another process can open the file for writing
// or truncate it, the kernel holds that process back and signals us; we then
// copy the mapped bytes into memory of our own at the very same addresses
// and give the lease back. The text the store holds never changes and never
// faults, whatever happens to the file afterwards.
//
// A file renamed over, removed or replaced (as editors and the store's own
// flush do) needs no copy: the mapping keeps the old file's data.

#include "Classes.h"

#include <cstddef>

namespace LeasedMap {

// Maps Size bytes of the regular file open (for reading) on Fd, private and
// writable (a page written becomes the process's own). The mapping keeps its
// own descriptor; Fd stays the caller's. Returns an empty buffer when the
// file cannot be held this way (no lease: not the file's owner, a file
// system without leases, the file open for writing somewhere; a changed
// size; too many mappings held): the caller then reads the file.
Classes::TTextBuffer Map(int Fd, size_t Size, char*& Data);

// Mappings currently held under a lease (not yet copied, not freed).
int LeasedCount() noexcept;

} // namespace LeasedMap
