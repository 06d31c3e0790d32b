// Writing a file so that it is replaced whole or not at all: the new text is
// written beside the old file and takes its place only once complete and on
// the disk, so a failed write leaves the previous contents whole.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace AtomicFile {

// The most a writer buffers before it writes.
constexpr size_t MaxBufferSize = 1 << 20;

// Buffered writer of the new file; every failure raises EInOutError.
class TWriter {
public:
    // Buffers up to Size bytes (at least 1, at most MaxBufferSize).
    TWriter(int Fd, size_t Size);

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
    void Flush();

private:
    int FFd;
    size_t FSize;
    std::unique_ptr<char[]> FBuf;
    size_t FUsed = 0;
};

// Writes the file FileName anew through Write, with a buffer of about
// BufferSize bytes (the file's size where smaller than MaxBufferSize). A
// symbolic link is followed and its target replaced; the old file's
// permissions (and owner, where we may give files away) are kept; a file we
// may not write is refused. Error: EInOutError, the old file whole.
void Replace(const std::string& FileName, size_t BufferSize, const std::function<void(TWriter&)>& Write);

} // namespace AtomicFile
