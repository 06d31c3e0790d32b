#include "platform/SysUtils.h"

#include <filesystem>

EFOpenError::EFOpenError(const std::string& FullName) : Exception("Cannot open file " + FullName) {}

EFCreateError::EFCreateError(const std::string& FullName) : Exception("Cannot create file " + FullName)
{
}

std::string ExpandFileName(const std::string& FileName)
{
    if (FileName.empty())
        return FileName;
    // Qt's built-in pictures keep their name.
    if (FileName.starts_with(":/"))
        return FileName;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(FileName, ec);
    if (ec)
        return FileName;
    return p.lexically_normal().string();
}

std::string UpperCase(const std::string& S)
{
    std::string r = S;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string CutUtf8(const std::string& S, std::size_t MaxBytes)
{
    if (S.size() <= MaxBytes)
        return S;
    std::size_t n = MaxBytes;
    // Step back over continuation bytes so that the cut falls before the
    // lead byte of a sequence that would not fit whole.
    while (n > 0 && (static_cast<unsigned char>(S[n]) & 0xC0) == 0x80)
        --n;
    return S.substr(0, n);
}
