// Run-time basics shared by the whole program: the root object class, the
// exception classes the program raises and reports, the host-error mapping of
// input/output errors, and the case-insensitive text comparison.
//
// Plain C++20, no Qt: the INI store builds on it alone, and the Qt layer
// builds on it too (platform/SysUtils.h).
#pragma once

#include <exception>
#include <string>
#include <string_view>

// Root of the program's classes; objects attached to string lists are of it.
class TObject {
public:
    virtual ~TObject() = default;
};

// Base of every error the program raises. Event dispatch catches it and shows
// Message() in the standard error box.
class Exception : public std::exception {
public:
    explicit Exception(std::string Msg);
    const std::string& Message() const noexcept;
    const char* what() const noexcept override;

private:
    std::string FMessage;
};

// Input/output error of the run-time. ErrorCode is 3 ("Invalid filename") for
// a path whose folder does not exist, otherwise the host's errno value with the
// text "I/O error <errno>".
class EInOutError : public Exception {
public:
    EInOutError(int ErrorCode, std::string Msg);
    int ErrorCode;
};

// Run-time error code of a host error: 3 for ENOENT and ENOTDIR (a folder of
// the path is missing or is not a folder), otherwise hostErrno itself.
// ENOENT means a missing folder only where the file itself is being created or
// entered (creating a file, changing directory); a caller for which a missing
// file is no error (loading a settings file) checks ENOENT itself first.
int InOutErrorCode(int hostErrno) noexcept;

// Raises EInOutError for a host error: code 3 "Invalid filename" for ENOENT
// and ENOTDIR, otherwise code hostErrno with the text "I/O error <hostErrno>".
// Used by the INI store and by the program's change of directory.
[[noreturn]] void RaiseInOutError(int hostErrno);

// Case-insensitive comparison of 8-bit text: the letters A-Z equal a-z, every
// other byte compares as it is (unsigned). Negative, 0 or positive, like
// strcmp; the order is that of the bytes with A-Z read as a-z.
int CompareText(std::string_view S1, std::string_view S2) noexcept;

// Unaligned loads of 8 and 4 bytes, for the comparisons below.
inline unsigned long long Load64(const char* p) noexcept
{
    unsigned long long v;
    __builtin_memcpy(&v, p, 8);
    return v;
}
inline unsigned long long Load32(const char* p) noexcept
{
    unsigned v;
    __builtin_memcpy(&v, p, 4);
    return v;
}

// Byte equality of short texts without a library call.
inline bool SameBytes(const char* a, const char* b, size_t n) noexcept
{
    if (n >= 8) {
        if (n > 16)
            return __builtin_memcmp(a, b, n) == 0;
        return Load64(a) == Load64(b) && Load64(a + n - 8) == Load64(b + n - 8);
    }
    if (n >= 4)
        return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// FoldChar on each of the 8 bytes of a word at once.
constexpr unsigned long long FoldWord(unsigned long long w) noexcept
{
    constexpr unsigned long long ones = 0x0101010101010101ull;
    constexpr unsigned long long high = 0x8080808080808080ull;
    const unsigned long long x = w & ~high;
    const unsigned long long geA = x + (0x80 - 'A') * ones;     // high bit: byte >= 'A'
    const unsigned long long gtZ = x + (0x80 - 'Z' - 1) * ones; // high bit: byte > 'Z'
    const unsigned long long upper = geA & ~gtZ & ~w & high;
    return w | (upper >> 2);
}

// SameText of two texts of equal length.
bool SameTextFolded(std::string_view S1, std::string_view S2) noexcept;

// CompareText(S1, S2) == 0, faster: names of 4 to 16 bytes (most keys and
// sections) are compared, and folded when they differ, a word at a time
// without a call.
inline bool SameText(std::string_view S1, std::string_view S2) noexcept
{
    const size_t n = S1.size();
    if (n != S2.size())
        return false;
    const char* a = S1.data();
    const char* b = S2.data();
    // Equal bytes, the usual case, need no folding.
    if (n >= 8 && n <= 16) {
        const unsigned long long a0 = Load64(a), b0 = Load64(b);
        const unsigned long long a1 = Load64(a + n - 8), b1 = Load64(b + n - 8);
        if (a0 == b0 && a1 == b1)
            return true;
        // Texts that differ in more than bit 5 of some byte differ folded too.
        if (((a0 ^ b0) | (a1 ^ b1)) & ~0x2020202020202020ull)
            return false;
        return FoldWord(a0) == FoldWord(b0) && FoldWord(a1) == FoldWord(b1);
    }
    if (n >= 4 && n < 8) {
        const unsigned long long wa = Load32(a) | Load32(a + n - 4) << 32;
        const unsigned long long wb = Load32(b) | Load32(b + n - 4) << 32;
        if (wa == wb)
            return true;
        if ((wa ^ wb) & ~0x2020202020202020ull)
            return false;
        return FoldWord(wa) == FoldWord(wb);
    }
    return SameBytes(a, b, n) || SameTextFolded(S1, S2);
}

// Lower-case fold of one byte for the comparison above (A-Z to a-z only).
constexpr unsigned char FoldChar(unsigned char c) noexcept
{
    return static_cast<unsigned char>(static_cast<unsigned>(c) - 'A' < 26u ? c | 0x20 : c);
}
