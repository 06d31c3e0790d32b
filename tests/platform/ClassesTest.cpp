// Classes: text-file lines, string lists and their files, what may be read as a
// file, the dispatch point.

#include "tests/platform/LayerTestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

const LinesCase kLines[] = {
    {"Empty", "", {}},
    {"CrLf", "a\r\nb\r\n", {"a", "b"}},
    {"LoneCr", "a\rb\r", {"a", "b"}},
    {"LoneLf", "a\nb\n", {"a", "b"}},
    {"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
    {"EmptyLinesKept", "a\r\n\r\n\n\rb", {"a", "", "", "", "b"}},
    {"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
    {"CtrlZEndsTheText", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
    {"TabsBelongToTheLine", "a\tb \r\n", {"a\tb "}},
    {"CutAt255", std::string(300, 'x') + "\r\ny", {std::string(255, 'x'), "y"}},
    {"CutNeverSplitsUtf8", std::string(254, 'x') + "\xc3\xa9" "z", {std::string(254, 'x')}},
};

class TextLines : public ::testing::TestWithParam<LinesCase> {};

} // namespace

TEST_P(TextLines, SplitByTheLineRules) { EXPECT_EQ(SplitTextLines(GetParam().text), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(Rules, TextLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, ComboItemsLoadAndSaveTheirBytesWithCrLf)
{
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    writeFile(FDir / "in.txt", "caf\xe9\nsecond\rthird");
    box.Items().LoadFromFile((FDir / "in.txt").string());
    ASSERT_EQ(box.Items().Count(), 3);
    // A byte that is no UTF-8 is shown replaced but kept as it was.
    EXPECT_EQ(box.Items().Strings(0), "caf\xe9");
    EXPECT_EQ(box.ItemIndex(), -1);
    box.Items().SaveToFile((FDir / "out.txt").string());
    EXPECT_EQ(readFile(FDir / "out.txt"), "caf\xe9\r\nsecond\r\nthird\r\n");
}

TEST_F(LayerTest, SavingItemsReplacesTheFileWholeOrNotAtAll)
{
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    for (int i = 0; i < 100; ++i)
        box.Items().Add("entry " + std::to_string(i));
    const fs::path file = FDir / "Items.txt";
    writeFile(file, "old\r\n");
    ::chmod(file.c_str(), 0640);

    // A write that fails halfway (here: a file size limit) leaves the old
    // file as it was and no temporary beside it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            box.Items().SaveToFile(file.string());
        } catch (const EInOutError&) {
            ::_exit(7);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
    EXPECT_EQ(readFile(file), "old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);

    // A link is followed; the file keeps its permissions. What a killed
    // save left beside the file goes at the next save.
    writeFile(FDir / "Items.txt.new999-0", "entry 0\r\nent");
    const fs::path link = FDir / "link.txt";
    fs::create_symlink(file, link);
    box.Items().SaveToFile(link.string());
    EXPECT_FALSE(fs::exists(FDir / "Items.txt.new999-0"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(file).substr(0, 18), "entry 0\r\nentry 1\r\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));

    // A file the user may not write is refused, not replaced.
    if (::geteuid() != 0) {
        ::chmod(file.c_str(), 0440);
        EXPECT_THROW(box.Items().SaveToFile(file.string()), EFCreateError);
    }
}

TEST_F(LayerTest, SavedItemsStayOneLineEach)
{
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    for (const char* s : {"1) A\n2) PLANTED", "2) B\r3) X", "3) C\r\nD", "4) D\x1a" "E", "5) E"})
        box.Items().Add(s);
    box.Items().SaveToFile((FDir / "Items.txt").string());
    EXPECT_EQ(readFile(FDir / "Items.txt"), "1) A\r\n2) B\r\n3) C\r\n4) D\r\n5) E\r\n");
}

// The names file in a folder that another user may write (2775, sticky
// 1777): another user's link at its name is neither read nor written
// through, and the error names the link; the user's own link to the user's
// own file is both. Another user is nobody, whom only root can give a link.
TEST_F(LayerTest, ItemsFileFollowsOnlyTheUsersOwnLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another user";
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    box.Items().Add("1) NEW");
    const fs::path notes = FDir / "notes.txt";
    for (const mode_t mode : {mode_t(02775), mode_t(01777)}) {
        const fs::path shared = FDir / ("shared" + std::to_string(mode));
        fs::create_directory(shared);
        ::chmod(shared.c_str(), mode);
        writeFile(notes, "mine\r\n");
        const fs::path link = shared / "Items.txt";
        fs::create_symlink(notes, link);
        ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        const std::string refused = link.string() + " is a symbolic link that another user owns: it is not followed";
        try {
            box.Items().SaveToFile(link.string());
            ADD_FAILURE() << "saved through another user's link";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), refused + ", and nothing is written");
        }
        EXPECT_EQ(readFile(notes), "mine\r\n");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
        try {
            box.Items().LoadFromFile(link.string());
            ADD_FAILURE() << "read through another user's link";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), refused);
        }
        EXPECT_EQ(box.Items().Strings(0), "1) NEW");

        ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);
        box.Items().SaveToFile(link.string());
        EXPECT_EQ(readFile(notes), "1) NEW\r\n");
        EXPECT_TRUE(fs::is_symlink(link));
        box.Items().LoadFromFile(link.string());
        EXPECT_EQ(box.Items().Count(), 1);
    }
}

TEST_F(LayerTest, ComboItemsMissingFileRaisesOpenErrorAndKeepsTheList)
{
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    box.Items().Add("kept");
    const fs::path missing = FDir / "none.txt";
    try {
        box.Items().LoadFromFile(missing.string());
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), ("Cannot open file " + missing.string()).c_str());
    }
    EXPECT_EQ(box.Items().Count(), 1);
    EXPECT_THROW(box.Items().LoadFromFile(FDir.string()), EInOutError);
    EXPECT_THROW(box.Items().SaveToFile((FDir / "no" / "x.txt").string()), EFCreateError);
    EXPECT_THROW(box.Items().Strings(1), EStringListError);
}

namespace {

// What the program reads must be a regular file of a bounded size; anything
// else is refused at once, without waiting on it or reading it.
struct ReadCase {
    const char* Name;
    std::function<std::string(const fs::path& Dir)> Make; // returns the name to read
    int ErrorCode;                                          // 0: read whole; -1: EFOpenError
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }

class LayerReadTest : public LayerTest, public ::testing::WithParamInterface<ReadCase> {};

std::string writeBytes(const fs::path& Path, size_t Count)
{
    std::ofstream(Path, std::ios::binary) << std::string(Count, 'x');
    return Path.string();
}

const ReadCase kReadCases[] = {
    {"Missing", [](const fs::path& d) { return (d / "none").string(); }, -1},
    {"AtTheBound", [](const fs::path& d) { return writeBytes(d / "f", 100); }, 0},
    {"OverTheBound", [](const fs::path& d) { return writeBytes(d / "f", 101); }, 27},
    {"Folder", [](const fs::path& d) { return d.string(); }, 21},
    {"FifoWithoutWriter",
     [](const fs::path& d) {
         const fs::path f = d / "fifo";
         EXPECT_EQ(::mkfifo(f.c_str(), 0600), 0);
         return f.string();
     },
     22},
    {"EndlessDevice", [](const fs::path&) { return std::string("/dev/zero"); }, 22},
    {"LinkToEndlessDevice",
     [](const fs::path& d) {
         fs::create_symlink("/dev/zero", d / "link");
         return (d / "link").string();
     },
     22},
};

} // namespace

TEST_P(LayerReadTest, OnlyRegularFilesWithinTheBoundAreRead)
{
    const ReadCase& c = GetParam();
    const std::string name = c.Make(FDir);
    // A wait on the file would end the test here instead of hanging it.
    ::alarm(10);
    try {
        const std::string text = ReadRegularFile(name, 100);
        EXPECT_EQ(c.ErrorCode, 0) << "read " << text.size() << " bytes";
        EXPECT_EQ(text, std::string(100, 'x'));
    } catch (const EFOpenError& e) {
        EXPECT_EQ(c.ErrorCode, -1) << e.what();
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.ErrorCode) << e.what();
        EXPECT_EQ(std::string(e.what()), "I/O error " + std::to_string(c.ErrorCode));
    }
    ::alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Layer, LayerReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LayerTest, ListsAndPicturesRefuseWhatIsNoRegularFile)
{
    const fs::path fifo = FDir / "fifo.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    box.Items().Add("kept");
    EXPECT_THROW(box.Items().LoadFromFile(fifo.string()), EInOutError);
    EXPECT_THROW(box.Items().LoadFromFile("/dev/zero"), EInOutError);
    EXPECT_EQ(TStrings::ToVector(box.Items()), std::vector<std::string>{"kept"});
    TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile(fifo.string()), EInOutError);
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(fifo.string()), EInOutError);
    EXPECT_THROW(picture.LoadFromFile(writeBytes(FDir / "big.bmp", MaxPictureFile + 1)), EInOutError);
    ::alarm(0);
    // A small file whose header asks for a picture too big to hold: refused
    // as an invalid picture, without the memory.
    std::string header(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);  // width
    put32(22, 60000);  // height
    header[26] = 1;    // planes
    header[28] = 32;   // bits per pixel
    const fs::path huge = FDir / "huge.bmp";
    std::ofstream(huge, std::ios::binary) << header;
    try {
        bitmap.LoadFromFile(huge.string());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
}

TEST_F(LayerTest, DispatchShowsAnyEscapingErrorAndTheProgramGoesOn)
{
    TForm form(*FApp, "Form");
    TButton button(&form, "Button");
    int after = 0;
    button.OnClick = [&](TObject*) { throw EInOutError(5, "I/O error 5"); };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    button.OnClick = [&](TObject*) { throw std::runtime_error("plain"); };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    button.OnClick = [&](TObject*) { ++after; };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    EXPECT_EQ(FRec.Errors, (std::vector<std::string>{"I/O error 5", "plain"}));
    EXPECT_EQ(FRec.ErrorTitles.at(0), "Tovra");
    EXPECT_EQ(after, 1);
}
