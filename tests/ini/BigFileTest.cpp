// Big files are used in place under a lease: what other programs then do to
// the file must not reach the store.
#include "IniTestUtil.h"
#include "LeasedMap.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using initest::ReadAllOf;
using initest::ReadFile;
using initest::TempDir;
using initest::WriteFile;

// 6 MiB: 600 sections of 100 keys.
std::string BigText()
{
    std::string text;
    for (int s = 0; s < 600; ++s) {
        text += "[S" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 100; ++k)
            text += "k" + std::to_string(k) + "=" + std::string(90, static_cast<char>('a' + (s + k) % 26)) + "\r\n";
        text += "\r\n";
    }
    return text;
}

// What another program does: truncates the file and writes a little, in a
// child process, which the lease holds back until the store has its copy.
void RewriteInChild(const std::string& path, const std::string& bytes)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(ok && ::close(fd) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

TEST(BigIniBigFile, TextStaysWhenAnotherProgramRewritesTheFile)
{
    TempDir dir;
    const std::string path = dir.File("big.ini");
    const std::string text = BigText();
    WriteFile(path, text);
    {
        TBiggerIniFile ini(path);
        const auto before = ReadAllOf(ini);
        ASSERT_EQ(LeasedMap::LeasedCount(), 1);

        RewriteInChild(path, "[Other]\r\nx=1\r\n");
        EXPECT_EQ(LeasedMap::LeasedCount(), 0); // copied, lease given back
        EXPECT_EQ(ReadFile(path), "[Other]\r\nx=1\r\n");
        // Reading the last section would fault if the text were still the
        // cut file's.
        EXPECT_EQ(ini.ReadString("S599", "k99", "d"), std::string(90, 'a' + (599 + 99) % 26));
        EXPECT_EQ(ReadAllOf(ini), before);

        ini.WriteString("S0", "k0", "new");
        ini.FlushFile();
    }
    std::string expected = text;
    expected.replace(expected.find("k0=") + 3, 90, "new");
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(BigIniBigFile, WritingTheFileFromTheSameProcessWaitsForTheCopy)
{
    TempDir dir;
    const std::string path = dir.File("big.ini");
    WriteFile(path, BigText());
    TBiggerIniFile ini(path);
    const auto before = ReadAllOf(ini);
    WriteFile(path, "");
    EXPECT_EQ(LeasedMap::LeasedCount(), 0);
    EXPECT_EQ(ReadAllOf(ini), before);
}

TEST(BigIniBigFile, FileOpenForWritingElsewhereIsReadInstead)
{
    TempDir dir;
    const std::string path = dir.File("big.ini");
    WriteFile(path, BigText());
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    TBiggerIniFile ini(path);
    EXPECT_EQ(LeasedMap::LeasedCount(), 0);
    const auto before = ReadAllOf(ini);
    ASSERT_EQ(::ftruncate(writer, 0), 0);
    ::close(writer);
    EXPECT_EQ(ReadAllOf(ini), before);
}

TEST(BigIniBigFile, FreeingTheStoreGivesTheLeaseBack)
{
    TempDir dir;
    const std::string path = dir.File("big.ini");
    WriteFile(path, BigText());
    {
        TBiggerIniFile first(path);
        TBiggerIniFile second(path);
        EXPECT_EQ(LeasedMap::LeasedCount(), 2);
        second.SetFileName(dir.File("missing.ini")); // drops its text
        EXPECT_EQ(LeasedMap::LeasedCount(), 1);
    }
    EXPECT_EQ(LeasedMap::LeasedCount(), 0);
    WriteFile(path, "[A]\r\nx=1\r\n"); // no lease left to wait for
    TBiggerIniFile again(path);
    EXPECT_EQ(again.ReadString("A", "x", "d"), "1");
}
