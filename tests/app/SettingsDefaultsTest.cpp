// The first start of a user whose settings file is their own: the program
// folder's settings file is read as the defaults and never written.

#include "tests/WindowTestEnv.h"

#include "ini/BigIni.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char SharedText[] = "[Config]\r\nOnTop=1\r\nEditDir=/usr/lib/tovra\r\n\r\n"
                              "[Config.Caption]\r\n1=Admin\r\n\r\n[Tovra.Keys]\r\nShow=Meta+T\r\n\r\n";

class SettingsDefaultsTest : public TWindowTest {
protected:
    SettingsDefaultsTest() : TWindowTest("tovra-defaults-") {}

    void SetUp() override
    {
        TWindowTest::SetUp();
        fs::create_directories(FDir / "shared");
        fs::create_directories(FDir / "own");
        FShared = FDir / "shared" / "tovra.ini";
        FOwn = FDir / "own" / "tovra.ini";
    }

    fs::path FShared;
    fs::path FOwn;
};

TEST_F(SettingsDefaultsTest, FirstStartTakesTheSharedSettingsAndTheFirstSaveWritesTheUsersOwnFile)
{
    writeFile(FShared, SharedText);
    struct stat before {};
    ASSERT_EQ(::stat(FShared.c_str(), &before), 0);
    TBiggerIniFile store(FOwn.string());
    TakeSettingsDefaults(store, FShared.string());

    EXPECT_EQ(store.ReadString("Config.Caption", "1", ""), "Admin");
    EXPECT_EQ(store.ReadString("Tovra.Keys", "Show", ""), "Meta+T");
    EXPECT_TRUE(store.HasChanged());
    EXPECT_FALSE(fs::exists(FOwn)) << "nothing is written before the first save";
    store.FlushFile();
    EXPECT_EQ(readFile(FOwn), SharedText);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FOwn)));
    // The shared file is the same file, untouched.
    struct stat after {};
    ASSERT_EQ(::stat(FShared.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(readFile(FShared), SharedText);
    EXPECT_TRUE(FRec.Errors.empty()) << FRec.Errors.front();
}

// A settings file of the user's, whatever it holds, is theirs: the defaults
// are for a start that has none.
TEST_F(SettingsDefaultsTest, TheUsersOwnFileWinsEvenEmptyOrALinkOfTheirs)
{
    writeFile(FShared, SharedText);
    struct TCase {
        const char* Name;
        void (*Make)(const fs::path& Own);
    };
    const TCase cases[] = {
        {"an empty file", [](const fs::path& Own) { writeFile(Own, ""); }},
        {"a file of their own", [](const fs::path& Own) { writeFile(Own, "[Config.Caption]\r\n1=Mine\r\n\r\n"); }},
        {"a link to nothing yet", [](const fs::path& Own) { fs::create_symlink(Own.parent_path() / "gone.ini", Own); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(FOwn);
        c.Make(FOwn);
        TBiggerIniFile store(FOwn.string());
        const std::string caption = store.ReadString("Config.Caption", "1", "");
        TakeSettingsDefaults(store, FShared.string());
        EXPECT_EQ(store.ReadString("Config.Caption", "1", ""), caption);
        EXPECT_EQ(store.ReadString("Config", "OnTop", "none"), "none");
        EXPECT_FALSE(store.HasChanged());
    }
    EXPECT_TRUE(FRec.Errors.empty()) << FRec.Errors.front();
}

TEST_F(SettingsDefaultsTest, NoSharedFileLeavesTheStoreEmptyAndUnwritten)
{
    TBiggerIniFile store(FOwn.string());
    TakeSettingsDefaults(store, FShared.string());
    EXPECT_FALSE(store.HasChanged());
    store.FlushFile();
    EXPECT_FALSE(fs::exists(FOwn));
    EXPECT_TRUE(FRec.Errors.empty()) << FRec.Errors.front();
}

// Only a regular file is read; one that is not is reported, naming it, and
// no part of it is kept.
TEST_F(SettingsDefaultsTest, SharedFileThatIsNoRegularFileIsReportedAndNotUsed)
{
    struct TCase {
        const char* Name;
        void (*Make)(const fs::path& Shared);
    };
    const TCase cases[] = {
        {"a folder", [](const fs::path& Shared) { fs::create_directory(Shared); }},
        {"a FIFO", [](const fs::path& Shared) { ASSERT_EQ(::mkfifo(Shared.c_str(), 0644), 0); }},
        // Another user's link to a file of defaults: never followed (root
        // alone can give a link away, so the case needs root).
        {"another user's link", [](const fs::path& Shared) {
             writeFile(Shared.parent_path() / "real.ini", SharedText);
             fs::create_symlink("real.ini", Shared);
             ASSERT_EQ(::lchown(Shared.c_str(), 65534, 65534), 0);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (std::string(c.Name) == "another user's link" && ::geteuid() != 0)
            continue;
        fs::remove_all(FShared);
        c.Make(FShared);
        FRec.Errors.clear();
        TBiggerIniFile store(FOwn.string());
        TakeSettingsDefaults(store, FShared.string());
        ASSERT_EQ(FRec.Errors.size(), 1u);
        EXPECT_NE(FRec.Errors.front().find("Cannot read the shared settings " + FShared.string()), std::string::npos)
            << FRec.Errors.front();
        EXPECT_FALSE(store.HasChanged());
        Classes::TStringList sections;
        store.ReadSections(sections);
        EXPECT_EQ(sections.Count(), 0);
        store.FlushFile();
        EXPECT_FALSE(fs::exists(FOwn));
    }
}

} // namespace
