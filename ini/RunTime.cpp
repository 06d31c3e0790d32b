/*
 * Turns host errors into the program's exceptions and compares text ignoring case. SameText in the
 * header settles lengths 4 to 16 itself and calls SameTextFolded only for shorter or longer texts
 * whose bytes are not all equal.
 */
#include "ini/RunTime.h"

#include <cerrno>
#include <cstring>
#include <utility>

Exception::Exception(std::string Msg) : FMessage(std::move(Msg)) {}

const std::string& Exception::Message() const noexcept { return FMessage; }

const char* Exception::what() const noexcept { return FMessage.c_str(); }

EInOutError::EInOutError(int ErrorCode, std::string Msg)
    : Exception(std::move(Msg)), ErrorCode(ErrorCode)
{
}

int InOutErrorCode(int hostErrno) noexcept
{
    return hostErrno == ENOENT || hostErrno == ENOTDIR ? 3 : hostErrno;
}

void RaiseInOutError(int hostErrno)
{
    if (hostErrno == ENOENT || hostErrno == ENOTDIR)
        throw EInOutError(3, "Invalid filename");
    throw EInOutError(hostErrno, "I/O error " + std::to_string(hostErrno));
}

int CompareText(std::string_view S1, std::string_view S2) noexcept
{
    const size_t n = S1.size() < S2.size() ? S1.size() : S2.size();
    for (size_t i = 0; i < n; ++i) {
        // Folding comes before the order is decided: "_" (0x5F) sorts before "A", which is read as
        // 0x61.
        const unsigned char a = FoldChar(static_cast<unsigned char>(S1[i]));
        const unsigned char b = FoldChar(static_cast<unsigned char>(S2[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The common length matched, so the shorter text comes first: "ab" before "ABC".
    return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

// SameText of two texts of equal length, byte by byte.
bool SameTextFolded(std::string_view S1, std::string_view S2) noexcept
{
    size_t i = 0;
    // Whole words first, the rest singly: 19 bytes take two words and 3 single bytes, so nothing
    // is read past the end.
    for (; i + 8 <= S1.size(); i += 8) {
        unsigned long long a, b;
        std::memcpy(&a, S1.data() + i, 8);
        std::memcpy(&b, S2.data() + i, 8);
        if (a != b && FoldWord(a) != FoldWord(b))
            return false;
    }
    for (; i < S1.size(); ++i) {
        if (S1[i] != S2[i]
            && FoldChar(static_cast<unsigned char>(S1[i]))
                != FoldChar(static_cast<unsigned char>(S2[i])))
            return false;
    }
    return true;
}
