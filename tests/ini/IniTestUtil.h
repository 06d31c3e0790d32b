// Helpers of the INI store's tests: a scratch folder per test and whole-file
// reads and writes.
#pragma once

#include "ini/BigIni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace initest {

// A fresh folder under TMPDIR (or /tmp), removed with everything in it.
class TempDir {
public:
    // The folder's name is unique to each object, so tests running at the same time do not meet in
    // one folder.
    TempDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tovra-ini-XXXXXX";
        // mkdtemp creates the folder and replaces the six X in the string itself, so it needs the
        // writable buffer, and pattern holds the real name afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TempDir()
    {
        // The permissions are given back first: rm cannot empty a folder that lacks write
        // permission.
        const std::string cmd = "chmod -R u+rwx '" + Path + "' 2>/dev/null; rm -rf '" + Path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string File(const std::string& name) const { return Path + "/" + name; }
    std::string Path;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one check covers opening too.
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    // An empty file sets the fail bit on s, not on f, and str() still gives the empty string.
    s << f.rdbuf();
    return s.str();
}

inline std::string DataFile(const std::string& name) { return std::string(TOVRA_TEST_DATA) + "/" + name; }

inline std::vector<std::string> Lines(Classes::TStrings& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Strings(i));
    return out;
}

inline std::vector<std::string> ReadAllOf(TBigIniFile& ini)
{
    // ReadAll appends, so the list has to start empty for the result to be the store's lines
    // alone.
    Classes::TStringList all;
    ini.ReadAll(all);
    return Lines(all);
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> out;
    // A folder that cannot be opened gives an empty result, the same as an empty folder.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.push_back(e->d_name);
        ::closedir(d);
    }
    // readdir gives names in no fixed order, so they are sorted to be comparable.
    std::sort(out.begin(), out.end());
    return out;
}

inline ino_t Inode(const std::string& path)
{
    struct stat st {};
    // 0 stands for a path that cannot be examined; tests use it to see that a file was not
    // created.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The five load flags as bits, for tables of cases.
enum LoadFlag : unsigned {
    NoFlags = 0,
    DropComments = 1,
    FilterInvalid = 2,
    DropWhite = 4,
    DropQuotes = 8,
    TrimRight = 16,
};

inline void SetLoadFlags(TBigIniFile& ini, unsigned flags)
{
    // All five setters are called each time, so a bit missing from flags switches that flag off.
    // DropQuotes | TrimRight is 24 and leaves the other three clear.
    ini.SetFlagDropCommentLines(flags & DropComments);
    ini.SetFlagFilterOutInvalid(flags & FilterInvalid);
    ini.SetFlagDropWhiteSpace(flags & DropWhite);
    ini.SetFlagDropApostrophes(flags & DropQuotes);
    ini.SetFlagTrimRight(flags & TrimRight);
}

// The store with its remembered positions in view.
class TProbeIniFile : public TBiggerIniFile {
public:
    using TBiggerIniFile::TBiggerIniFile;
    // ReadString starts its search for a section at this position. The setter checks nothing, so
    // tests can also plant values that are no position, such as -3 or 99.
    int PrevSectionIndex() const { return FPrevSectionIndex; }
    void SetPrevSectionIndex(int i) { FPrevSectionIndex = i; }
};

} // namespace initest
