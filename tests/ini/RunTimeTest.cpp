#include "ini/BigIni.h"
#include "ini/RunTime.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct ErrnoCase {
    const char* name;
    int hostErrno;
    int code;
    const char* text;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << c.name; }

const ErrnoCase kErrnoCases[] = {
    {"MissingFolder", ENOENT, 3, "Invalid filename"},
    {"FolderIsAFile", ENOTDIR, 3, "Invalid filename"},
    {"AccessDenied", EACCES, EACCES, "I/O error 13"},
    {"DiskFull", ENOSPC, ENOSPC, "I/O error 28"},
    // Host error 3 is no missing folder: it keeps the generic text.
    {"HostErrorThree", ESRCH, 3, "I/O error 3"},
};

class RaiseInOutErrorTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(RaiseInOutErrorTest, MapsHostError)
{
    const ErrnoCase& c = GetParam();
    try {
        RaiseInOutError(c.hostErrno);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_EQ(e.Message(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(RunTime, RaiseInOutErrorTest, ::testing::ValuesIn(kErrnoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunTime, CompareTextFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(CompareText("Config", "cONFIG"), 0);
    EXPECT_TRUE(SameText("Config.Prog", "CONFIG.prog"));
    // Bytes outside A-Z compare as they are: no folding of 8-bit letters, and
    // "[" is not "{".
    EXPECT_FALSE(SameText("\xC4", "\xE4"));
    EXPECT_FALSE(SameText("[", "{"));
    EXPECT_FALSE(SameText("a", "a "));
    // Order of the folded bytes: "_" (0x5F) before "a" (0x61), so before "A".
    EXPECT_LT(CompareText("_", "A"), 0);
    EXPECT_LT(CompareText("ab", "ABC"), 0);
    EXPECT_GT(CompareText("\x80", "z"), 0);
}

// The word-at-a-time comparison and the store's name hash against the byte
// rule: names of every length up to 24, differing at each position by a pair
// of bytes that differ in case, only in bit 5 without being letters, or more.
TEST(RunTime, SameTextAndNameHashFollowCompareTextAtEveryLengthAndPosition)
{
    const std::pair<char, char> pairs[] = {{'A', 'a'}, {'z', 'Z'}, {'M', 'm'}, {'[', '{'}, {'@', '`'},
                                           {'^', '~'}, {'_', '\x7F'}, {'1', '\x11'}, {' ', '\0'},
                                           {'\xC4', '\xE4'}, {'a', 'b'}, {'a', 'A' + 1}};
    for (size_t n = 1; n <= 24; ++n) {
        for (size_t at = 0; at < n; ++at) {
            for (const auto& [x, y] : pairs) {
                std::string a(n, 'k'), b(n, 'K');
                a[at] = x;
                b[at] = y;
                const bool same = CompareText(a, b) == 0;
                EXPECT_EQ(SameText(a, b), same) << n << " " << at << " " << int(x) << " " << int(y);
                EXPECT_EQ(SameText(b, a), same);
                if (same) {
                    EXPECT_EQ(FoldHash(a), FoldHash(b)) << n << " " << at;
                }
            }
        }
    }
}

TEST(RunTime, AnsiPosIsFirstExactOccurrenceFromOne)
{
    EXPECT_EQ(AnsiPos("=", "a=b=c"), 2);
    EXPECT_EQ(AnsiPos("bc", "abcbc"), 2);
    EXPECT_EQ(AnsiPos("B", "abc"), 0);
    EXPECT_EQ(AnsiPos("", "abc"), 0);
    EXPECT_EQ(AnsiPos("abcd", "abc"), 0);
    EXPECT_EQ(AnsiPos("=", std::string_view("\0=", 2)), 2);
}

} // namespace
