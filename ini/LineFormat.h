// The store's line format, shared by loading, the lists, the operations and
// the flush: how long a line may be and where a line's key ends.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace IniLine {

constexpr size_t MaxLine = 255;        // bytes kept of a line, key and "=" included
constexpr size_t MaxSectionName = 253; // "[" name "]" fits in one line

inline std::string Cut255(std::string_view S)
{
    return std::string(S.substr(0, MaxLine));
}

// S up to its first line end (CR or LF) or Ctrl-Z (byte 26, which ends the
// text when read): what a written line can hold of S, since the format has
// no escape.
inline std::string_view CutAtLineEnd(std::string_view S) noexcept
{
    for (size_t i = 0; i < S.size(); ++i)
        if (S[i] == '\r' || S[i] == '\n' || S[i] == 26)
            return S.substr(0, i);
    return S;
}

// The text before the first "=" into Name; false (Name untouched) when the
// line has no "=".
inline bool SplitName(std::string_view Line, std::string_view& Name) noexcept
{
    const void* eq = Line.empty() ? nullptr : std::memchr(Line.data(), '=', Line.size());
    if (!eq)
        return false;
    Name = Line.substr(0, static_cast<size_t>(static_cast<const char*>(eq) - Line.data()));
    return true;
}

} // namespace IniLine
