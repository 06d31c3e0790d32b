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
//
// A process stopped (Ctrl-Z, a debugger) past the kernel's lease-break time
// (/proc/sys/fs/lease-break-time) loses the lease by force: the other
// program goes on, and the mapping may show its bytes or fault where it cut
// the file. The copy made when the process goes on again reads the mapping
// through the kernel, which tells a page that cannot be read as an error
// instead of a fault; such a page keeps zeros, and the mapping's Lost flag
// tells the owner that its text is no longer the file's.

#include "ini/StringList.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace LeasedMap {

// Maps Size bytes of the regular file open (for reading) on Fd, private and
// writable (a page written becomes the process's own). The mapping keeps its
// own descriptor; Fd stays the caller's. Returns an empty buffer when the
// file cannot be held this way (no lease: not the file's owner, a file
// system without leases, the file open for writing somewhere; a changed
// size; too many mappings held): the caller then reads the file.
// Resident tells whether every page was in the page cache. A page still on
// the disk could fail to be read under the mapping, a fault instead of an
// error: with AllowCold clear such a file is not mapped (an empty buffer);
// with it set, it is, and the caller must Populate each range before
// reading there.
// Lost: set for good, from the break on, when the copy could not be made
// while the lease was still held (the lease was taken away first, or a page
// could not be read): the text holds what could be copied and zeros for the
// rest, and never faults. Stays false while the mapping is the file's text.
using TLostFlag = std::shared_ptr<const std::atomic<bool>>;
Classes::TTextBuffer Map(int Fd, size_t Size, char*& Data, bool AllowCold, bool& Resident, TLostFlag& Lost);

// Reads the pages of [At, At + Length) of a mapping that Map made into the
// page cache and maps them, so that reading there cannot fault any more.
// false: a page could not be read (an I/O error), or this system cannot
// populate a mapping; nothing in that range may then be read.
bool Populate(char* At, size_t Length) noexcept;

// For tests: Hook runs before each Populate with its range (on the thread
// that populates), and false makes that Populate fail as an I/O error does.
// nullptr: none.
using TPopulateHook = bool (*)(char* At, size_t Length);
void SetPopulateHook(TPopulateHook Hook) noexcept;

// Mappings currently held under a lease (not yet copied, not freed).
int LeasedCount() noexcept;

// For tests: the way the break's copy reads the mapping. Each way that this
// system refuses passes to the next: ProcessMemory (process_vm_readv on the
// process itself), Pipe (written through a pipe and read back), Plain (a
// memory copy of what the file still holds, which only a cut racing the copy
// can make fault).
enum class TCopyWay { ProcessMemory, Pipe, Plain };
void SetCopyWay(TCopyWay Way) noexcept;

} // namespace LeasedMap
