// Writing a file so that it is replaced whole or not at all, and so that a
// crash or a kill leaves nothing behind.
//
// The new text goes into an unnamed file in the target's folder (O_TMPFILE)
// where the file system has them; once complete and on the disk it is
// linked in under a temporary name and renamed over the target, so the
// target is always the old or the new whole file. A kill before the link
// leaves nothing; between link and rename (two system calls) it leaves a
// complete temporary. Where unnamed files cannot be had, the new text is
// written under that temporary name from the start. Either way each save
// first removes the temporaries of the same target that earlier, killed
// saves left: a temporary is locked (flock) while its save runs, so one
// that can be locked belongs to a save that has ended.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace AtomicFile {

// The most a writer buffers before it writes.
constexpr size_t MaxBufferSize = 1 << 20;

// The new contents of one file, written and put in place.
class TReplacement {
public:
    // Prepares replacing FileName: a symbolic link is followed and its target
    // replaced only as WriteTarget says (error: EInOutError EACCES naming
    // the link); an existing target we may not write is refused; stale
    // temporaries of it are removed; the new file is created, with the old
    // file's permissions (and owner, where we may give files away). Put
    // buffers up to BufferSize bytes (at least 1, at most MaxBufferSize).
    // Error: EInOutError, nothing changed.
    TReplacement(const std::string& FileName, size_t BufferSize);
    // Not committed: the new file goes, the old one stays as it was.
    ~TReplacement();
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    void Put(std::string_view S)
    {
        while (!S.empty()) {
            if (FUsed == FSize)
                Flush();
            const size_t n = std::min(S.size(), FSize - FUsed);
            __builtin_memcpy(FBuf.get() + FUsed, S.data(), n);
            FUsed += n;
            S.remove_prefix(n);
        }
    }

    // Writes what is buffered, syncs the new file and puts it in place of the
    // old one. Error: EInOutError, the old file whole.
    void Commit();

    // The file replaced (FileName with its own links followed).
    const std::string& Target() const noexcept { return FTarget; }

private:
    void Flush();
    void Discard() noexcept;
    void CreateUnnamed();
    void CreateNamed();
    void LinkUnnamed();

    std::string FTarget;
    std::string FTemp; // the temporary's name once it has one
    int FFd = -1;
    bool FUnnamed = false;
    size_t FSize;
    std::unique_ptr<char[]> FBuf;
    size_t FUsed = 0;
};

// The file a read of FileName reads: FileName itself, or where it is a
// symbolic link (of its last part), the file its links lead to, each link
// followed only when it is the user's own. A link that another user owns
// was made by someone who may write its folder and is never followed:
// EInOutError EACCES, the message naming that link.
std::string ReadTarget(const std::string& FileName);
// The same for a write that replaces FileName, which moreover writes
// through the user's own links only into a file of the user's (a settings
// file kept in a dotfiles folder); a file that another user owns is refused
// (EInOutError EACCES, naming FileName and that file). A link may lead to no
// file yet: the write creates it.
std::string WriteTarget(const std::string& FileName);

// Whether new files start unnamed where the file system allows (the default).
// Tests turn it off to take the way of file systems without unnamed files.
void SetUseUnnamedFiles(bool aValue) noexcept;

} // namespace AtomicFile
