#pragma once
// The run-time's errors and string helpers as the windows use them.
//
// TObject, Exception and EInOutError (with ErrorCode) are the program-wide
// ones of the INI store's unit; this header adds the kinds the windows raise.

#include "ini/StringList.h"
#include "ini/RunTime.h"

#include <string>

// A file that cannot be opened for reading: "Cannot open file <full name>".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& FullName);
};

// A file that cannot be created for writing: "Cannot create file <full name>".
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& FullName);
};

// A picture file that cannot be read as a picture.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// An index outside a string list: "List index out of bounds (<index>)".
using EStringListError = Classes::EStringListError;

// The folder separator of paths the program builds.
inline constexpr char PathDelim = '/';

// The absolute form of a file name, as error messages show it; "" stays "".
std::string ExpandFileName(const std::string& FileName);

// Upper case of the letters a to z only; every other byte stays.
std::string UpperCase(const std::string& S);

// The system's case-insensitive comparison: the letters A to Z equal a to z,
// other bytes compare as they are (unsigned). Result < 0, 0 or > 0.
inline int lstrcmpi(const std::string& A, const std::string& B) { return CompareText(A, B); }

// At most MaxBytes of S, never ending inside a UTF-8 sequence.
std::string CutUtf8(const std::string& S, std::size_t MaxBytes);
