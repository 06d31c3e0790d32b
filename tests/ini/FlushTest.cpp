// Writing the store back: the layout, replacing the old file safely, errors,
// and freeing the store.
#include "tests/ini/IniTestUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using initest::ReadAllOf;
using initest::Entries;
using initest::ReadFile;
using initest::TempDir;
using initest::WriteFile;
using Lines = std::vector<std::string>;

// Only the permission, set-id and sticky bits are kept, so results compare directly with octal
// literals such as 0640.
mode_t Mode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Checks the code and the exact text together. A missing exception is recorded without stopping
// the test, so the caller's later checks still run; an exception of another type passes through to
// the test framework.
void ExpectInOutError(const std::function<void()>& op, int code, const std::string& text)
{
    try {
        op();
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, code);
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(BigIniFlush, WritesLayoutOfOperations)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    WriteFile(path, "[Config]\r\nColor=1\r\n[Config.Prog]\r\n1=old\r\n[Config.File]\r\nf=1\r\n");
    TBiggerIniFile ini(path);
    ini.WriteInteger("config", "Color", -16);
    ini.WriteBool("Config", "Small", true);
    // Erasing first means the section is rebuilt from the two writes that follow, so its position
    // in the file is part of what the layout comparison checks.
    ini.EraseSection("Config.Prog");
    ini.WriteString("Config.Prog", "1", "/usr/bin/xterm");
    ini.WriteString("Config.Prog", "2", "");
    ini.EraseSection("Config.File");
    // Config.Caption is not in the loaded file: deleting from it must not raise, and the
    // comparison below settles whether it leaves a trace.
    ini.DeleteKey("Config.Caption", "1");
    ini.FlushFile();
    EXPECT_FALSE(ini.HasChanged());
    EXPECT_EQ(ReadFile(path), ReadFile(initest::DataFile("operations.flushed.ini")));
    // A leftover temporary file would show up here as a second entry.
    EXPECT_EQ(Entries(dir.Path), (std::vector<std::string>{"t.ini"}));

    TBiggerIniFile again(path);
    EXPECT_EQ(ReadAllOf(again), ReadAllOf(ini));
}

TEST(BigIniFlush, NothingWrittenWhenNothingChanged)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    // Unlike a flushed file, this text starts with a blank line, mixes line ends and has no
    // closing blank line, so a rewrite would change its bytes.
    const std::string text = "\r\n[A]\nx=1\n";
    WriteFile(path, text);
    // Replacing a file gives it a new inode, so an equal number afterwards rules out a replacement
    // even by identical content.
    const ino_t before = initest::Inode(path);
    TBiggerIniFile ini(path);
    // Section lookup ignores case: "a" must find [A]. If it added a section instead, the store
    // would be marked changed and the file rewritten.
    ini.WriteString("a", "x", "1"); // the same line
    ini.FlushFile();
    // Destroy flushes a changed store too, so both ways of writing are covered before the file is
    // compared.
    ini.Destroy();
    EXPECT_EQ(initest::Inode(path), before);
    EXPECT_EQ(ReadFile(path), text);
}

TEST(BigIniFlush, EmptyFileNameClearsFlagWritesNothing)
{
    TempDir dir;
    TBiggerIniFile ini("");
    ini.WriteString("A", "x", "1");
    ini.FlushFile();
    EXPECT_FALSE(ini.HasChanged());
    EXPECT_TRUE(Entries(dir.Path).empty());
}

TEST(BigIniFlush, ReplacedFileKeepsPermissions)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    WriteFile(path, "[A]\r\nx=1\r\n");
    // 0640 is not what a new file gets under the common umask 022 (0644), so the mode has to come
    // from the old file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    TBiggerIniFile ini(path);
    ini.WriteString("A", "x", "2");
    ini.FlushFile();
    EXPECT_EQ(Mode(path), 0640u);
    // A flush closes the section with a blank line, hence one more line end than the text written
    // at the start.
    EXPECT_EQ(ReadFile(path), "[A]\r\nx=2\r\n\r\n");
}

TEST(BigIniFlush, NewFileGetsModeOfUmask)
{
    TempDir dir;
    const std::string path = dir.File("new.ini");
    // The umask belongs to the whole process, so a known value is set for the flush and the former
    // one put back for later tests.
    const mode_t mask = ::umask(022);
    TBiggerIniFile ini(path);
    ini.WriteString("A", "x", "1");
    ini.FlushFile();
    ::umask(mask);
    // 0666 with the bits of 022 removed gives 0644.
    EXPECT_EQ(Mode(path), 0644u);
}

TEST(BigIniFlush, SymbolicLinkStaysAndTargetIsReplaced)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("real").c_str(), 0755), 0);
    WriteFile(dir.File("real/t.ini"), "[A]\r\nx=1\r\n");
    // Builds the chain abs.ini, rel.ini, real/t.ini. The relative target counts from the folder
    // holding the link, not from the working directory, and the absolute link leads to another
    // link, so each hop must be resolved by its own rule.
    ASSERT_EQ(::symlink("real/t.ini", dir.File("rel.ini").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("rel.ini").c_str(), dir.File("abs.ini").c_str()), 0);
    TBiggerIniFile ini(dir.File("abs.ini"));
    ini.WriteString("A", "x", "2");
    ini.FlushFile();
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("abs.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(dir.File("rel.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir.File("real/t.ini")), "[A]\r\nx=2\r\n\r\n");
    // Lists the target's folder rather than the links' folder, to show that the replacement left
    // no temporary beside the real file.
    EXPECT_EQ(Entries(dir.File("real")), (std::vector<std::string>{"t.ini"}));
}

// Symbolic links at the file's name in a folder that other users may write
// (shared by a group, 2775, or sticky, 1777): a save writes through a link
// only when the link is the user's and so is the file it leads to; any
// other link is refused, naming it, and nothing is written anywhere. A load
// never follows another user's link. "Another user" is nobody (65534),
// which only root can give a link to.
struct LinkCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters and digits.
    const char* Name;
    mode_t FolderMode;
    // Made in the shared folder "shared" beside "home" (the user's own
    // folder, holding the user's file "notes"), after the store has loaded
    // shared/t.ini: links by the user and by nobody, as "name>target" and
    // "name}target", and nobody's file "theirs" in home when Theirs.
    std::vector<std::string> Links;
    bool Theirs;
    // "" : written through to home/notes; else the message expected.
    std::string Refused;
};

// The test framework finds this by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }

// Differs from the store's [A] section, so reading notes back tells at once whether a save reached
// it.
const std::string kNotes = "[Mine]\r\nkept=1\r\n";

// "@" stands for the temporary folder, whose path is known only at run time. In the chained
// refusal the message names u.ini, the link that is refused, not the t.ini that was opened. In the
// last case the relative target is shown joined to the link's folder, with its ".." left in place.
const LinkCase kLinks[] = {
    {"OwnLinkToOwnFileIsWrittenThrough", 02775, {"t.ini>../home/notes"}, false, ""},
    {"OwnLinksChainedAreWrittenThrough", 01777, {"t.ini>u.ini", "u.ini>@/home/notes"}, false, ""},
    {"OthersLinkInGroupFolder", 02775, {"t.ini}../home/notes"}, false,
     "@/shared/t.ini is a symbolic link that another user owns: it is not followed, and nothing is written"},
    {"OthersLinkInStickyFolder", 01777, {"t.ini}@/home/notes"}, false,
     "@/shared/t.ini is a symbolic link that another user owns: it is not followed, and nothing is written"},
    {"OthersLinkToNoFileYet", 02775, {"t.ini}../home/new"}, false,
     "@/shared/t.ini is a symbolic link that another user owns: it is not followed, and nothing is written"},
    {"OthersLinkBehindOwnLink", 02775, {"t.ini>u.ini", "u.ini}../home/notes"}, false,
     "@/shared/u.ini is a symbolic link that another user owns: it is not followed, and nothing is written"},
    {"OwnLinkToOthersFile", 02775, {"t.ini>../home/theirs"}, true,
     "@/shared/t.ini is a symbolic link to @/shared/../home/theirs, which another user owns: nothing is written"},
};

class BigIniLinks : public ::testing::TestWithParam<LinkCase> {};

// Replaces each "@" with Dir: "@/home/notes" and "/tmp/d" give "/tmp/d/home/notes". The search
// resumes after the inserted text, so an "@" inside Dir is not expanded again.
std::string At(std::string S, const std::string& Dir)
{
    for (size_t p = S.find('@'); p != std::string::npos; p = S.find('@', p + Dir.size()))
        S.replace(p, 1, Dir);
    return S;
}

TEST_P(BigIniLinks, SaveFollowsOnlyTheUsersOwnLinkToTheUsersOwnFile)
{
    const LinkCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another user";
    TempDir dir;
    const std::string shared = dir.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    // mkdir's mode is cut by the umask and may drop the special bits, so the exact mode is set
    // separately.
    ASSERT_EQ(::chmod(shared.c_str(), c.FolderMode), 0);
    ASSERT_EQ(::mkdir(dir.File("home").c_str(), 0700), 0);
    WriteFile(dir.File("home/notes"), kNotes);
    if (c.Theirs) {
        WriteFile(dir.File("home/theirs"), kNotes);
        ASSERT_EQ(::chown(dir.File("home/theirs").c_str(), 65534, 65534), 0);
    }
    const std::string path = shared + "/t.ini";
    WriteFile(path, "[A]\r\nx=1\r\n");
    // The store loads while t.ini is still a plain file. The links replace it only afterwards, so
    // the save has to check the path again rather than rely on what the load found.
    TBiggerIniFile ini(path);
    ini.WriteString("A", "x", "2");
    // symlink fails when the name already exists, so the plain file must go first.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    for (const std::string& l : c.Links) {
        // For "t.ini>u.ini" sep is 5: the link's name is t.ini and its target u.ini. The separator
        // itself carries the owner.
        const size_t sep = l.find_first_of(">}");
        const std::string name = shared + "/" + l.substr(0, sep);
        ASSERT_EQ(::symlink(At(l.substr(sep + 1), dir.Path).c_str(), name.c_str()), 0);
        if (l[sep] == '}') {
            // lchown changes the link itself; chown would follow it and give away the user's notes
            // file instead.
            ASSERT_EQ(::lchown(name.c_str(), 65534, 65534), 0);
        }
    }
    // Taken after the links are made, so the lists compared later include them.
    const std::vector<std::string> sharedBefore = Entries(shared);
    const std::vector<std::string> homeBefore = Entries(dir.File("home"));
    if (c.Refused.empty()) {
        ini.FlushFile();
        EXPECT_EQ(ReadFile(dir.File("home/notes")), "[A]\r\nx=2\r\n\r\n");
    } else {
        ExpectInOutError([&] { ini.FlushFile(); }, EACCES, At(c.Refused, dir.Path));
        EXPECT_TRUE(ini.HasChanged());
        EXPECT_EQ(ReadFile(dir.File("home/notes")), kNotes);
        // Clears the mark so that the destructor does not try the refused save again.
        ini.SetHasChanged(false);
    }
    // Links stay links, and no temporary is left on either side.
    EXPECT_EQ(Entries(shared), sharedBefore);
    // Also catches a file created through a dangling link, as home/new would be in
    // OthersLinkToNoFileYet.
    EXPECT_EQ(Entries(dir.File("home")), homeBefore);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A load reads through the user's own links, whatever they lead to, and
    // through no other user's link.
    const bool othersLink = c.Refused.find("another user owns: it is not followed") != std::string::npos;
    if (!othersLink) {
        TBiggerIniFile again(path);
        // A refused save can still be a permitted load: the user's own link to nobody's file reads
        // as [Mine], since theirs holds the same text as notes.
        const Lines read = c.Refused.empty() ? Lines{"[A]", "x=2", ""} : Lines{"[Mine]", "kept=1", ""};
        EXPECT_EQ(ReadAllOf(again), read);
    } else {
        // The message starts with the link's path, so cutting at the first space yields it. "@" is
        // expanded after the cut, so a space in the temporary folder's path does no harm.
        const std::string link = At(c.Refused.substr(0, c.Refused.find(' ')), dir.Path);
        ExpectInOutError([&] { TBiggerIniFile again(path); }, EACCES,
                         link + " is a symbolic link that another user owns: it is not followed");
    }
}

INSTANTIATE_TEST_SUITE_P(Links, BigIniLinks, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BigIniFlush, MissingFolderRaisesInvalidFilename)
{
    TempDir dir;
    TBiggerIniFile ini(dir.File("no/such.ini"));
    ini.WriteString("A", "x", "1");
    ExpectInOutError([&] { ini.FlushFile(); }, 3, "Invalid filename");
    EXPECT_TRUE(ini.HasChanged());
    // Here a plain file stands where a folder is needed. The system reports that differently from
    // a missing folder, yet both must surface as code 3.
    WriteFile(dir.File("file"), "");
    ini.SetHasChanged(false);
    TBiggerIniFile inFile(dir.File("file/such.ini"));
    inFile.WriteString("A", "x", "1");
    ExpectInOutError([&] { inFile.FlushFile(); }, 3, "Invalid filename");
    inFile.SetHasChanged(false);
}

// A flush that fails half-way (the file size limit stops the new file) leaves
// the old file whole and the store marked; a later flush writes everything.
TEST(BigIniFlush, FailedFlushLeavesOldFileWholeThenSucceeds)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    const std::string old = "[A]\r\nx=1\r\n";
    WriteFile(path, old);
    TBiggerIniFile ini(path);
    // Makes 98,890 bytes of key lines, from 47 bytes for key0 to 50 for key1999, far above the
    // 4096-byte limit set below.
    for (int i = 0; i < 2000; ++i)
        ini.WriteString("Big", "key" + std::to_string(i), std::string(40, 'v'));

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process; when it is ignored, the write fails with EFBIG
    // instead and the flush can report it.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the saved value can be restored
    // without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ExpectInOutError([&] { ini.FlushFile(); }, EFBIG, "I/O error 27");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(ini.HasChanged());
    EXPECT_EQ(ReadFile(path), old);
    // The half-written new file must have been removed.
    EXPECT_EQ(Entries(dir.Path), (std::vector<std::string>{"t.ini"}));

    // The same store is flushed again with no new writes, so the failed attempt must not have lost
    // any lines.
    ini.FlushFile();
    EXPECT_FALSE(ini.HasChanged());
    TBiggerIniFile again(path);
    EXPECT_EQ(ReadAllOf(again), ReadAllOf(ini));
    EXPECT_EQ(again.ReadString("Big", "key1999", "d"), std::string(40, 'v'));
}

// Runs Flush in a child without root's rights (root writes anywhere) and
// exits 0 when it raised "I/O error 13" with the store still marked.
void ExpectAccessErrorWithoutRoot(const std::string& path, const std::string& old)
{
    // The statement runs in a child process, so the parent keeps its rights. Groups are dropped
    // before the user id, because after setuid the process may no longer change them. Exit code 2
    // means the rights could not be dropped, 3 that the expected error did not occur.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(2);
            int rc = 3;
            TBiggerIniFile ini(path);
            ini.WriteString("A", "x", "2");
            try {
                ini.FlushFile();
            } catch (const EInOutError& e) {
                // The old content is compared inside the child too, at the moment the error is
                // caught.
                if (e.ErrorCode == EACCES && std::string(e.what()) == "I/O error 13" && ini.HasChanged()
                    && ReadFile(path) == old)
                    rc = 0;
            }
            ini.SetHasChanged(false);
            std::_Exit(rc);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(BigIniFlushDeathTest, ReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    const std::string old = "[A]\r\nx=1\r\n";
    WriteFile(path, old);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // With the folder open to everyone, a rename over the read-only file would succeed, so the
    // error can come only from the flush respecting the file's own mode.
    ASSERT_EQ(::chmod(dir.Path.c_str(), 0777), 0);
    ExpectAccessErrorWithoutRoot(path, old);
    EXPECT_EQ(Entries(dir.Path), (std::vector<std::string>{"t.ini"}));
}

TEST(BigIniFlushDeathTest, UnwritableFolderRaisesAccessError)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    const std::string old = "[A]\r\nx=1\r\n";
    WriteFile(path, old);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // The reverse of the read-only case: the file is writable but no new file can be made beside
    // it. The flush must fail rather than overwrite the old file in place.
    ASSERT_EQ(::chmod(dir.Path.c_str(), 0555), 0);
    ExpectAccessErrorWithoutRoot(path, old);
}

TEST(BigIniFree, DestroyRaisesAndKeepsStoreThenSucceeds)
{
    TempDir dir;
    // Allocated by hand so that Destroy can be called, fail and be called again before the object
    // is deleted.
    auto* ini = new TBiggerIniFile(dir.File("later/t.ini"));
    ini->WriteString("A", "x", "1");
    ExpectInOutError([&] { ini->Destroy(); }, 3, "Invalid filename");
    EXPECT_TRUE(ini->HasChanged());
    EXPECT_EQ(ini->ReadString("A", "x", "d"), "1");

    // Supplies the missing folder, so the second Destroy can write what the first one kept.
    ASSERT_EQ(::mkdir(dir.File("later").c_str(), 0755), 0);
    ini->Destroy();
    EXPECT_FALSE(ini->HasChanged());
    // A successful Destroy empties the store but leaves the object usable until delete.
    EXPECT_EQ(ini->SectionNames()->Count(), 0);
    delete ini;
    // Read after delete, to show that the destructor did not write the emptied store over the
    // saved file.
    EXPECT_EQ(ReadFile(dir.File("later/t.ini")), "[A]\r\nx=1\r\n\r\n");
}

TEST(BigIniFree, DestructorFlushesUnsavedChanges)
{
    TempDir dir;
    {
        // The inner block ends the object's life before the file is read; no flush is called
        // explicitly.
        TBiggerIniFile ini(dir.File("t.ini"));
        ini.WriteString("A", "x", "1");
    }
    EXPECT_EQ(ReadFile(dir.File("t.ini")), "[A]\r\nx=1\r\n\r\n");
}

TEST(BigIniFree, DestructorReportsFailedFlush)
{
    TempDir dir;
    const std::string path = dir.File("no/t.ini");
    ::testing::internal::CaptureStderr();
    {
        // The destructor runs at the end of this block, while standard error is being captured. It
        // must turn the failure into a message, since an exception leaving a destructor would
        // normally end the program.
        TBiggerIniFile ini(path);
        ini.WriteString("A", "x", "1");
    }
    // One line, begun as every message of the program on standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tovra: unsaved changes to \"" + path + "\" could not be written: Invalid filename\n");
}

} // namespace
