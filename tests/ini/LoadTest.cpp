// Loading: the file format read, the load flags, duplicate sections, binding
// to another file and appending.
#include "tests/ini/IniTestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using initest::ReadAllOf;
using initest::TempDir;
using initest::WriteFile;
using Lines = std::vector<std::string>;

using initest::DropComments;
using initest::DropQuotes;
using initest::DropWhite;
using initest::FilterInvalid;
using initest::SetLoadFlags;
using initest::TrimRight;
constexpr unsigned None = initest::NoFlags;

// One file text with the flags it is loaded under and the lines expected back. The name becomes
// part of the test's name, so it has to be unique and made of letters, digits and underscores. The
// text is a std::string because some cases hold NUL bytes.
struct LoadCase {
    const char* name;
    std::string text;
    unsigned flags;
    // ReadAll puts an empty string after each section it lists. The final "" of an expected list
    // is that separator, not a line of the file.
    Lines all; // ReadAll after loading
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name instead of the
// raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// 300 bytes: "k=" and 298 times "v". Cut at 255 it keeps "k=" and 253 of them.
const std::string k300 = "k=" + std::string(298, 'v');

// Empty lines of the file are dropped even with no flag set, which is why LoneLf has a single ""
// between "b=2" and "[T]". TrimRightKeepsEmptyLine shows the order: a line of blanks is not empty
// when read, becomes empty by trimming and stays. FilterOutInvalidAfterTrim then removes such a
// line, as it has no "=". Where a text holds a NUL byte, its length is given by hand: 5 + 7 + 3 =
// 15 bytes in NulBytesKept.
const LoadCase kLoadCases[] = {
    {"CrLf", "[S]\r\na=1\r\nb=2\r\n", None, {"[S]", "a=1", "b=2", ""}},
    {"LoneLf", "[S]\na=1\nb=2\n\n[T]\nc=3\n", None, {"[S]", "a=1", "b=2", "", "[T]", "c=3", ""}},
    {"CrOnlyWithoutFinalLineEnd", "[S]\ra=1\rb=2", None, {"[S]", "a=1", "b=2", ""}},
    // LF CR is two line ends around an empty line, CR CR LF the same.
    {"MixedLineEnds", "[S]\n\ra=1\r\r\nb=2\r\n", None, {"[S]", "a=1", "b=2", ""}},
    {"CtrlZEndsText", std::string("[S]\r\na=1\x1a\r\nlost=1\r\n[T]\r\nx=1\r\n"), None, {"[S]", "a=1", ""}},
    {"CtrlZAtStartOfLine", std::string("[S]\r\nk=v\r\n\x1a[T]\r\nx=1\r\n"), None, {"[S]", "k=v", ""}},
    {"CtrlZInSkippedPartOfLongLine", "[S]\r\n" + k300 + "\x1a" + "\r\nlost=1\r\n", None,
     {"[S]", k300.substr(0, 255), ""}},
    {"LongLineCutAt255", "[S]\r\n" + k300 + "\r\nnext=1\r\n", None, {"[S]", k300.substr(0, 255), "next=1", ""}},
    // A 300-byte header loses its "]" with the cut: an ordinary line.
    {"LongHeaderIsOrdinaryLine", "[S]\r\n[" + std::string(300, 'n') + "]\r\n", None,
     {"[S]", "[" + std::string(254, 'n'), ""}},
    {"NulBytesKept", std::string("[S]\r\nk=a\0b\r\n\0\r\n", 15), None,
     {"[S]", std::string("k=a\0b", 5), std::string("\0", 1), ""}},
    {"LinesBeforeFirstHeaderDropped", "k=1\r\n;note\r\njunk\r\n[S]\r\nx=1\r\n", None, {"[S]", "x=1", ""}},
    {"BlankAfterBracketMakesOrdinaryLine", "[A]\r\nx=1\r\n[B] \r\ny=2\r\n", None, {"[A]", "x=1", "[B] ", "y=2", ""}},
    {"TrimRightDoesNotMakeAHeader", "[A]\r\nx=1\r\n[B] \r\ny=2\r\n", TrimRight, {"[A]", "x=1", "[B]", "y=2", ""}},
    {"BlankBeforeBracketBeforeFirstHeader", " [A]\r\nx=1\r\n", None, {}},
    {"EmptyAndOddSectionNames", "[]\r\na=1\r\n[x=[y]]\r\nb=2\r\n[\r\n]\r\n", None,
     {"[]", "a=1", "", "[x=[y]]", "b=2", "[", "]", ""}},
    {"HeadersWithoutLinesNotWritten", "[A]\r\n[B]\r\nb=1\r\n[C]\r\n", None, {"[B]", "b=1", ""}},
    {"NoFlagsKeepLineAsRead", "[S]\r\nkey = 'v' \r\n;c\r\njunk\r\n", None, {"[S]", "key = 'v' ", ";c", "junk", ""}},
    {"DropWhiteSpace",
     "[S]\r\nkey \t=  v\r\n = v\r\nk=\t \r\nk2\t=\tv w \r\n=  x\r\nno blanks\r\n", DropWhite,
     {"[S]", "key=v", "= v", "k=", "k2=v w ", "=  x", "no blanks", ""}},
    {"DropApostrophes",
     "[S]\r\nkey='v'\r\nkey=''\r\nkey='v\r\nkey=\"v\"\r\nkey='v\"\r\nkey='\r\n='v'\r\nk=\"a b\"\r\n", DropQuotes,
     {"[S]", "key=v", "key=", "key='v", "key=v", "key='v\"", "key='", "='v'", "k=a b", ""}},
    // Quotes are examined before trailing blanks go.
    {"QuotesBeforeTrimRight", "[S]\r\nkey='v' \r\nk2='w'\r\n", DropQuotes | TrimRight, {"[S]", "key='v'", "k2=w", ""}},
    {"TrimRightKeepsEmptyLine", "[S]\r\n   \r\nk=v\t\x01 \r\n", TrimRight, {"[S]", "", "k=v", ""}},
    {"FilterOutInvalidAfterTrim", "[S]\r\n   \r\njunk\r\nk=v\r\n;c=1\r\n", TrimRight | FilterInvalid,
     {"[S]", "k=v", ";c=1", ""}},
    {"DropCommentLines", "[S]\r\n;c\r\n ;kept\r\n;[T]\r\nk=v\r\n", DropComments, {"[S]", " ;kept", "k=v", ""}},
    {"WhiteSpaceThenQuotes", "[S]\r\nk = 'v'\r\n", DropWhite | DropQuotes, {"[S]", "k=v", ""}},
    {"EmptyFile", "", None, {}},
};

// Both TEST_P bodies below run once for each entry of kLoadCases.
class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, ReadsFileFormat)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("t.ini");
    WriteFile(path, c.text);
    // The constructor would load a named file at once with the flags clear. An empty name gives a
    // store without a file, so the flags can be set before SetFileName loads.
    TBiggerIniFile ini("");
    SetLoadFlags(ini, c.flags);
    ini.SetFileName(path);
    EXPECT_EQ(ReadAllOf(ini), c.all);
    // Lines that a flag left out or shortened do not count as a change of the store.
    EXPECT_FALSE(ini.HasChanged());
}

// A big file is used in place instead of being read: the same cases after
// 5 MiB of lines that come before any header and are dropped.
TEST_P(LoadTest, ReadsFileFormatOfABigFile)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("t.ini");
    std::string text;
    // 5u << 20 is 5242880 bytes. Each line ends with CR LF, so the case's own text starts at the
    // beginning of a line and its first header is still recognised. None of the added lines starts
    // with "[", so they belong to no section.
    for (int i = 0; text.size() < (5u << 20); ++i)
        text += "before" + std::to_string(i) + "=header\r\n";
    WriteFile(path, text + c.text);
    TBiggerIniFile ini("");
    SetLoadFlags(ini, c.flags);
    ini.SetFileName(path);
    // The expected lines are those of the small file: the added lines must leave no trace.
    EXPECT_EQ(ReadAllOf(ini), c.all);
    EXPECT_FALSE(ini.HasChanged());
}

// The function gives each case its own name in the report, as in
// BigIni/LoadTest.ReadsFileFormat/CrLf, where a plain index would stand otherwise.
INSTANTIATE_TEST_SUITE_P(BigIni, LoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BigIniLoad, ConstructorLoadsWithFlagsClear)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    WriteFile(path, "[S]\r\n;c\r\nk = 'v' \r\njunk\r\n");
    // Here the constructor does the loading, so no flag can have been set: the blanks, the quotes,
    // the comment and the line without "=" all have to come back.
    TBiggerIniFile ini(path);
    EXPECT_EQ(ini.FileName(), path);
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[S]", ";c", "k = 'v' ", "junk", ""}));
    EXPECT_EQ(ini.TextBufferSize(), IniTextBufferSize);
    EXPECT_FALSE(ini.FlagDropCommentLines() || ini.FlagFilterOutInvalid() || ini.FlagDropWhiteSpace()
                 || ini.FlagDropApostrophes() || ini.FlagTrimRight());
}

TEST(BigIniLoad, MissingFileGivesEmptyStoreAndIsNotCreated)
{
    TempDir dir;
    const std::string path = dir.File("missing.ini");
    TBiggerIniFile ini(path);
    EXPECT_EQ(ini.SectionNames()->Count(), 0);
    // The store is unchanged, so the flush must write nothing and leave the path without a file.
    ini.FlushFile();
    EXPECT_EQ(initest::Inode(path), 0u);
    // A path whose folders do not exist is treated like a missing file: an empty store and no
    // exception.
    TBiggerIniFile inMissingFolder(dir.File("no/such/folder.ini"));
    EXPECT_EQ(inMissingFolder.SectionNames()->Count(), 0);
}

// Only a regular file is read: a folder, a FIFO (opening it would wait for a
// writer for good) or a device (/dev/zero never ends) named as the file is an
// input/output error, at once, and no store results.
TEST(BigIniLoad, OnlyARegularFileIsRead)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.File("zero.ini");
    // The link is followed, so the load judges the device behind it and not the link.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const struct {
        std::string path;
        int code;
    } cases[] = {{dir.Path, EISDIR}, {fifo, EINVAL}, {zero, EINVAL}, {"/dev/null", EINVAL}};
    // ADD_FAILURE and the EXPECT checks let the loop go on, so one wrong case does not hide the
    // rest.
    for (const auto& c : cases) {
        try {
            TBiggerIniFile ini(c.path);
            ADD_FAILURE() << c.path << ": loaded";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << c.path;
            // The message carries the same number as ErrorCode: EINVAL is 22 on Linux and gives
            // "I/O error 22".
            EXPECT_STREQ(e.what(), ("I/O error " + std::to_string(c.code)).c_str()) << c.path;
        }
    }
}

// The read stops at the size the file had when it was opened: a file that
// grows meanwhile cannot keep the load going. A file of the kernel's that
// says it is empty but reads as "[name]" shows it.
TEST(BigIniLoad, ReadStopsAtTheSizeTheFileHadWhenOpened)
{
    // PR_GET_NAME fills up to 16 bytes including the final NUL, so a smaller buffer would be
    // overrun. The thread's name is kept here to be put back after the load.
    char name[16] = {};
    ASSERT_EQ(::prctl(PR_GET_NAME, name), 0);
    ASSERT_EQ(::prctl(PR_SET_NAME, "[Grown]"), 0);
    struct stat st {};
    // This file of the kernel yields the calling thread's name and a line feed, yet stat reports a
    // size of 0. The next check makes sure of that, because the test shows nothing without it.
    ASSERT_EQ(::stat("/proc/thread-self/comm", &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // A load that went on to the end of the file would get the line "[Grown]" here; one that keeps
    // to the size gets no byte.
    TBiggerIniFile ini("/proc/thread-self/comm");
    ::prctl(PR_SET_NAME, name);
    EXPECT_EQ(ini.SectionNames()->Count(), 0);
}

// No memory for the text is told like any other load error.
TEST(BigIniLoad, NoMemoryForTheTextIsALoadError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    TempDir dir;
    const std::string path = dir.File("big.ini");
    std::string text = "[S]\r\n";
    // 96 MiB of text is well above the 64 MiB that the child is given on top of its own needs.
    while (text.size() < (96u << 20))
        text += "key=" + std::string(100, 'v') + "\r\n";
    WriteFile(path, text);
    text.clear();
    // clear() alone keeps the memory. Text still held at the fork could count in the child's
    // resident size, and the limit computed from that would grow by four times as much.
    text.shrink_to_fit();
    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privilege. A child takes it, so the tests that follow keep their memory.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Room for the program, not for a copy of the file.
        const rlimit limit{64u << 20, 64u << 20};
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in KiB on Linux, hence the 1024. The factor 4 allows for address space that
        // is reserved but not resident. A child with 10240 KiB resident gets 64 MiB + 40 MiB = 104
        // MiB in all.
        const rlimit room{limit.rlim_cur + static_cast<rlim_t>(usage.ru_maxrss) * 1024 * 4,
                          limit.rlim_max + static_cast<rlim_t>(usage.ru_maxrss) * 1024 * 4};
        ::setrlimit(RLIMIT_AS, &room);
        // Each way out of this block is _exit, which skips destructors. A child that left the test
        // normally would run the destructor of dir and remove the folder while the parent still
        // uses it, and would go on to run further tests.
        try {
            TBiggerIniFile ini(path);
            ::_exit(1);
        } catch (const EInOutError& e) {
            ::_exit(e.ErrorCode == ENOMEM && std::string(e.what()) == "Not enough memory to load the file" ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: loaded, 2: another error, 3: not an EInOutError";
#endif
}

TEST(BigIniLoad, DuplicateSectionEarliestSurvivesWithoutCallback)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    // Section names are compared without regard to case, so "[a]" repeats "[A]". With no callback
    // its lines are dropped whole: y=2 is not merged.
    WriteFile(path, "[A]\r\nx=1\r\n\r\n[a]\r\ny=2\r\n");
    TBiggerIniFile ini(path);
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[A]", "x=1", ""}));
    EXPECT_FALSE(ini.HasChanged());

    // Reloading with a callback that always answers false keeps the later one.
    std::vector<std::string> calls;
    // The callback gets the name of the later section, the lines of the one kept so far and the
    // lines of the repeat. Answering true keeps the earlier one, false lets the later one take its
    // place.
    ini.SetEraseSectionCallback([&](const std::string& name, TStringList& survivor, TStringList& dropped) {
        calls.push_back(name + ":" + survivor.Strings(0) + ">" + dropped.Strings(0));
        return false;
    });
    // Giving the name already bound loads the file again, this time with the callback in place.
    ini.SetFileName(path);
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[a]", "y=2", ""}));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:x=1>y=2"}));
    EXPECT_FALSE(ini.HasChanged());
}

TEST(BigIniLoad, DuplicateGroupsInNameOrderSurvivorMeetsNextDuplicate)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    // Two groups of repeats, mixed with each other and with a section that occurs once: "b" twice
    // and "a" three times.
    WriteFile(path, "[b]\r\nb=1\r\n[A]\r\na=1\r\n[B]\r\nb=2\r\n[a]\r\na=2\r\n[other]\r\no=1\r\n[A]\r\na=3\r\n");
    TBiggerIniFile ini("");
    std::vector<std::string> calls;
    // Keeps the later section of group "a" once, then the earlier one; merges
    // the dropped lines of group "b" into its survivor.
    ini.SetEraseSectionCallback([&](const std::string& name, TStringList& survivor, TStringList& dropped) {
        calls.push_back(name + ":" + survivor.Strings(0) + ">" + dropped.Strings(0));
        if (name == "B") {
            // The survivor may be changed inside the callback. Its added line b=2 stays, although
            // the section it came from is dropped.
            survivor.AddStrings(dropped);
            return true;
        }
        // False for the first call only. There a=2 replaces a=1; the second call then compares a=2
        // with a=3 and answers true, so a=2 is what remains.
        return calls.size() != 1;
    });
    ini.SetFileName(path);
    // The groups come in the order of their names, "a" before "b", although "[b]" stands first in
    // the file. Within a group the repeats come in file order.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:a=1>a=2", "A:a=2>a=3", "B:b=1>b=2"}));
    // The survivors keep their places in the file: "[a]" is the fourth header there and so follows
    // "[b]" and precedes "[other]".
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[b]", "b=1", "b=2", "", "[a]", "a=2", "", "[other]", "o=1", ""}));
}

TEST(BigIniLoad, AppendFromFileAddsSectionsAndDropsDuplicatesWhole)
{
    TempDir dir;
    WriteFile(dir.File("one.ini"), "[A]\r\nx=1\r\n[B]\r\ny=1\r\n");
    // The first line belongs to no section and is dropped, as in an ordinary load. "[b]" repeats
    // "[B]", so z=2 is lost as well, although "[B]" has no such key.
    WriteFile(dir.File("two.ini"), "k=dropped\r\n[b]\r\ny=2\r\nz=2\r\n[C]\r\nc=1\r\n");
    TBiggerIniFile ini(dir.File("one.ini"));
    ini.AppendFromFile(dir.File("two.ini"));
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[A]", "x=1", "", "[B]", "y=1", "", "[C]", "c=1", ""}));
    EXPECT_TRUE(ini.HasChanged());
    // The store stays bound to its first file, so a flush would write the combined sections there.
    EXPECT_EQ(ini.FileName(), dir.File("one.ini"));
}

TEST(BigIniLoad, AppendingTheSameFileKeepsStoreAndMarksIt)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    WriteFile(path, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    TBiggerIniFile ini(path);
    // Each appended section repeats one already held and is dropped, so the lines stay the same.
    // The store is marked as changed all the same.
    ini.AppendFromFile(path);
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[A]", "x=1", "", "[B]", "y=2", ""}));
    EXPECT_TRUE(ini.HasChanged());
}

TEST(BigIniLoad, AppendingMissingFileChangesNothing)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    WriteFile(path, "[A]\r\nx=1\r\n");
    TBiggerIniFile ini(path);
    ini.AppendFromFile(dir.File("missing.ini"));
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[A]", "x=1", ""}));
    // Appending marks the store when a file was read, even if nothing new came of it, but a
    // missing file does not mark it.
    EXPECT_FALSE(ini.HasChanged());
}

TEST(BigIniLoad, SetFileNameFlushesOldFileThenLoadsNew)
{
    TempDir dir;
    WriteFile(dir.File("one.ini"), "[A]\r\nx=1\r\n");
    WriteFile(dir.File("two.ini"), "[B]\r\ny=2\r\n[b]\r\nz=3\r\n");
    TBiggerIniFile ini(dir.File("one.ini"));
    ini.WriteString("A", "x", "changed");
    // The order matters: the changed store is written to one.ini before two.ini is loaded in its
    // place, otherwise the new value would be lost.
    ini.SetFileName(dir.File("two.ini"));
    // The flush writes an empty line after each section, so the file ends with one more CR LF than
    // the text it was loaded from.
    EXPECT_EQ(initest::ReadFile(dir.File("one.ini")), "[A]\r\nx=changed\r\n\r\n");
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[B]", "y=2", ""}));
    EXPECT_FALSE(ini.HasChanged()); // even though a duplicate was removed
    // An empty name unbinds the store and leaves it without sections.
    ini.SetFileName("");
    EXPECT_EQ(ini.SectionNames()->Count(), 0);
    EXPECT_EQ(ini.FileName(), "");
}

TEST(BigIniLoad, FixtureLoadsAndFlushesToExpectedFile)
{
    TempDir dir;
    const std::string path = dir.File("sample.ini");
    // The test works on a copy, because the flush below overwrites the file it loaded.
    WriteFile(path, initest::ReadFile(initest::DataFile("sample.ini")));
    TBiggerIniFile ini(path);
    // A store just loaded is unchanged and would not be written, so the mark is set by hand to
    // make the flush go through.
    ini.SetHasChanged(true);
    ini.FlushFile();
    EXPECT_EQ(initest::ReadFile(path), initest::ReadFile(initest::DataFile("sample.flushed.ini")));
}

TEST(BigIniLoad, ReadErrorRaisesWithHostCode)
{
    // The loopback device has no speed: reading this file of 4096 bytes
    // fails with EINVAL.
    const char* const failing = "/sys/class/net/lo/speed";
    struct stat st {};
    // The size must not be 0: the load reads no further than the reported size, so with 0 the
    // failing read would not be reached. Where the host has no such file the test is skipped.
    if (::stat(failing, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        GTEST_SKIP() << failing << " is not here";
    try {
        TBiggerIniFile ini(failing);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, EINVAL);
        EXPECT_STREQ(e.what(), "I/O error 22");
    }
    TempDir dir;
    const std::string path = dir.File("t.ini");
    WriteFile(path, "[A]\r\nx=1\r\n");
    TBiggerIniFile ini(path);
    EXPECT_THROW(ini.AppendFromFile(failing), EInOutError);
    // A failed append leaves the sections and the change mark as they were before the call.
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[A]", "x=1", ""}));
    EXPECT_FALSE(ini.HasChanged());
}

TEST(BigIniLoad, AppIniFileIsExecutablePathWithIni)
{
    char exe[4096];
    // readlink adds no final NUL, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string expected(exe, static_cast<size_t>(n));
    const size_t slash = expected.rfind('/');
    const size_t dot = expected.rfind('.');
    // The dot starts an extension only inside the file name and not as its first character. In
    // "/a.b/prog" the last dot is at 2 and the slash at 4, so nothing is cut; in "/bin/.x" the dot
    // follows the slash directly and stays too. "/bin/prog.exe" becomes "/bin/prog".
    if (dot != std::string::npos && dot > slash + 1)
        expected.resize(dot);
    TAppIniFile ini;
    EXPECT_EQ(ini.FileName(), expected + ".ini");
}

} // namespace

TEST(BigIniLoad, LineEndsAtEveryOffsetOfTheReadBlocks)
{
    // CR LF split between two reads, and a header, a key line and Ctrl-Z at
    // each position of a block.
    TempDir dir;
    const std::string path = dir.File("t.ini");
    // The growing value of x moves the lines after it by one byte per round, so "[B]" and its key
    // line start at 70 different offsets.
    for (size_t pad = 0; pad < 70; ++pad) {
        std::string text = "[A]\r\n" + std::string("x=") + std::string(pad, 'p') + "\r\n[B]\r\nk=v\r\n";
        // The text is filled up to 262143 bytes, so the CR added next is the last byte of a block
        // of 262144 and the LF the first byte of the following one. The filler is one long line of
        // section B.
        text.resize(262144 - 1, ';');
        text += "\r\n[C]\r\nc=1\x1a[D]\r\nd=1\r\n";
        WriteFile(path, text);
        TBiggerIniFile ini(path);
        // With pad 0 the line is "x=", whose value is the empty string and not the default "d".
        EXPECT_EQ(ini.ReadString("A", "x", "d"), std::string(pad, 'p')) << pad;
        EXPECT_EQ(ini.ReadString("C", "c", "d"), "1") << pad;
        // Three sections and not four: Ctrl-Z ends the text right after "c=1", so "[D]" is not
        // seen.
        EXPECT_EQ(ini.SectionNames()->Count(), 3) << pad;
    }
}

TEST(BigIniLoad, ManyRepeatedSectionsLeaveTheFirst)
{
    TempDir dir;
    const std::string path = dir.File("t.ini");
    std::string text;
    // Each round adds one section named "A" or "a" and one of "S0" to "S6". That makes 40000
    // sections with only 8 different names.
    for (int i = 0; i < 20000; ++i)
        text += std::string(i % 2 ? "[a]" : "[A]") + "\r\nk=" + std::to_string(i) + "\r\n[S" + std::to_string(i % 7) + "]\r\nx=" + std::to_string(i) + "\r\n";
    WriteFile(path, text);

    TBiggerIniFile plain(path);
    EXPECT_EQ(ReadAllOf(plain), (Lines{"[A]", "k=0", "", "[S0]", "x=0", "", "[S1]", "x=1", "", "[S2]", "x=2", "",
                                       "[S3]", "x=3", "", "[S4]", "x=4", "", "[S5]", "x=5", "", "[S6]", "x=6", ""}));
    plain.AppendFromFile(path);
    EXPECT_TRUE(plain.HasChanged());
    // The append brings the same 40000 sections again, and each of them repeats a name already
    // held.
    EXPECT_EQ(plain.SectionNames()->Count(), 8);

    // With a callback every duplicate is offered: keeping the later one each
    // time leaves the last section of each name.
    TBiggerIniFile latest("");
    int calls = 0;
    latest.SetEraseSectionCallback([&](const std::string&, TStringList&, TStringList&) {
        ++calls;
        return false;
    });
    latest.SetFileName(path);
    // One call for each section beyond the first of its name: 40000 - 8 = 39992.
    EXPECT_EQ(calls, 2 * 20000 - 8);
    EXPECT_EQ(latest.ReadString("a", "k", "d"), "19999");
    // 19999 is divisible by 7 and belongs to S0, so the last section named S6 comes from round
    // 19998.
    EXPECT_EQ(latest.ReadString("s6", "x", "d"), "19998");
    Classes::TStringList names;
    latest.ReadSections(names);
    // The sections left are the last of each name, in file order: S1 to S6 come from rounds 19993
    // to 19998, and round 19999 adds "[a]" and then "[S0]".
    EXPECT_EQ(initest::Lines(names), (Lines{"S1", "S2", "S3", "S4", "S5", "S6", "a", "S0"}));
}
