// The rule of every file the program reads: only a regular file is read.
// A FIFO would make the open or the read wait for good, a device may act on
// being opened and may never end (/dev/zero), and a folder holds no text.
#pragma once

#include <string>
#include <sys/stat.h>

// Opens Path for reading where it is a regular file, never waiting: the kind
// is checked on the name before it is opened and again on the descriptor,
// in case the name changed meanwhile. A folder: EInOutError EISDIR; a FIFO,
// a device, a socket: EInOutError EINVAL. Flags are added to O_RDONLY,
// O_CLOEXEC, O_NONBLOCK and O_NOCTTY. Returns the descriptor, the caller's
// to close, with the file's status in St; -1 with errno set where Path
// cannot be looked up or opened (ENOENT: no such file). A status that
// cannot be read from the descriptor: EInOutError.
int OpenRegularFile(const std::string& Path, int Flags, struct stat& St);
