// Run-time basics shared by the whole program: the root object class, the
// exception classes the program raises and reports, the host-error mapping of
// input/output errors, and the case-insensitive text comparison.
//
// Plain C++20, no Qt: the INI store builds on it alone, and the Qt layer
// includes this header instead of defining its own.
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

// CompareText(S1, S2) == 0, faster.
bool SameText(std::string_view S1, std::string_view S2) noexcept;

// Lower-case fold of one byte for the comparison above (A-Z to a-z only).
constexpr unsigned char FoldChar(unsigned char c) noexcept
{
    return static_cast<unsigned char>(static_cast<unsigned>(c) - 'A' < 26u ? c | 0x20 : c);
}
