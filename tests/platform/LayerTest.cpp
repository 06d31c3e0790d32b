// The platform layer: text-file lines, combo boxes, the dispatch point,
// forms and the application object, glyphs, colours, the help viewer.

#include "host/Instance.h"
#include "platform/Vcl.h"

#include <QAbstractEventDispatcher>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& Path, const std::string& Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Bytes;
}

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = fs::temp_directory_path() /
               ("tovra-layer-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        FApp = std::make_unique<TApplication>();
    }
    void TearDown() override
    {
        FApp.reset();
        fs::remove_all(FDir);
    }
    TDialogRecorder FRec;
    std::unique_ptr<TApplication> FApp;
    fs::path FDir;
};

// ---- text file lines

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

// ---- combo boxes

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

TEST_F(LayerTest, ComboUserSelectionFiresClickThenChangeAndProgramChangesNothing)
{
    TForm form(*FApp, "Form");
    TComboBox box(&form, "Box");
    std::vector<std::string> events;
    box.OnClick = [&](TObject*) { events.push_back("click " + std::to_string(box.ItemIndex())); };
    box.OnChange = [&](TObject*) { events.push_back("change"); };
    box.Items().SetStrings({"a", "b", "c"});
    box.SetItemIndex(0);
    box.Items().Insert(0, "z");
    box.Items().Delete(0);
    box.SetItemIndex(7);
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_TRUE(events.empty());

    box.SetItemIndex(0);
    QTest::keyClick(box.Widget(), Qt::Key_Down);
    EXPECT_EQ(events, (std::vector<std::string>{"click 1", "change"}));
}

TEST_F(LayerTest, ComboOfAHiddenWindowChangesItsSelectionAsAShownOneDoes)
{
    TForm hiddenForm(*FApp, "Hidden");
    TComboBox waiting(&hiddenForm, "Box");
    TForm shownForm(*FApp, "Shown");
    shownForm.Show();
    TComboBox made(&shownForm, "Box");
    ASSERT_EQ(hiddenForm.Widget()->findChild<QComboBox*>(), nullptr);
    ASSERT_NE(shownForm.Widget()->findChild<QComboBox*>(), nullptr);

    const std::vector<std::pair<const char*, std::function<void(TComboBox&)>>> steps = {
        {"insert into empty", [](TComboBox& b) { b.Items().Insert(0, "a"); }},
        {"add", [](TComboBox& b) { b.Items().Add("b"); }},
        {"select", [](TComboBox& b) { b.SetItemIndex(1); }},
        {"insert before", [](TComboBox& b) { b.Items().Insert(0, "z"); }},
        {"insert at", [](TComboBox& b) { b.Items().Insert(2, "y"); }},
        {"insert after", [](TComboBox& b) { b.Items().Insert(4, "x"); }},
        {"put", [](TComboBox& b) { b.Items().Put(3, "B"); }},
        {"delete before", [](TComboBox& b) { b.Items().Delete(0); }},
        {"delete after", [](TComboBox& b) { b.Items().Delete(3); }},
        {"delete selected", [](TComboBox& b) { b.Items().Delete(2); }},
        {"insert unselected", [](TComboBox& b) { b.Items().Insert(0, "w"); }},
        {"select past end", [](TComboBox& b) { b.SetItemIndex(9); }},
        {"select", [](TComboBox& b) { b.SetItemIndex(0); }},
        {"set strings", [](TComboBox& b) { b.Items().SetStrings({"p", "q"}); }},
        {"select", [](TComboBox& b) { b.SetItemIndex(1); }},
        {"drop-down count", [](TComboBox& b) { b.SetDropDownCount(12); }},
    };
    for (const auto& [name, step] : steps) {
        step(waiting);
        step(made);
        SCOPED_TRACE(name);
        EXPECT_EQ(waiting.ItemIndex(), made.ItemIndex());
        EXPECT_EQ(waiting.Text(), made.Text());
        EXPECT_EQ(TStrings::ToVector(waiting.Items()), TStrings::ToVector(made.Items()));
        EXPECT_EQ(waiting.DropDownCount(), made.DropDownCount());
    }
    EXPECT_EQ(hiddenForm.Widget()->findChild<QComboBox*>(), nullptr);

    // Shown, the Qt box has the entries and the selection, and the user's
    // choice fires the events.
    hiddenForm.Show();
    auto* c = qobject_cast<QComboBox*>(waiting.Widget());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count(), 2);
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(c->currentText(), "q");
    EXPECT_EQ(c->maxVisibleItems(), 12);
    int changes = 0;
    waiting.OnChange = [&](TObject*) { ++changes; };
    QTest::keyClick(c, Qt::Key_Up);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(waiting.Text(), "p");
    waiting.Items().Clear();
    EXPECT_EQ(waiting.ItemIndex(), -1);
}

TEST_F(LayerTest, CheckBoxOfAHiddenWindowKeepsItsStateUntilShown)
{
    TForm form(*FApp, "Form");
    TCheckBox box(&form, "Box");
    box.SetCaption("Tick");
    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(form.Widget()->findChild<QCheckBox*>(), nullptr);

    form.Show();
    auto* b = qobject_cast<QCheckBox*>(box.Widget());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(b->text(), "Tick");
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(box.Checked());
}

// ---- the dispatch point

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

TEST_F(LayerTest, EveryErrorBoxMessageIsAlsoOneLineOnStandardError)
{
    TForm form(*FApp, "Form");
    TButton button(&form, "Button");
    testing::internal::CaptureStderr();
    button.OnClick = [&](TObject*) { throw EInOutError(13, "Cannot save /x/tovra.ini: I/O error 13"); };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    button.OnClick = [&](TObject*) { throw Exception("first line\nsecond\r\nthird"); };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tovra: Cannot save /x/tovra.ini: I/O error 13\n"
              "tovra: first line second  third\n");
    EXPECT_EQ(FRec.Errors.at(1), "first line\nsecond\r\nthird");
}

// ---- forms and the application

namespace {

struct Log {
    std::vector<std::string> events;
};
Log* TheLog = nullptr;

class TFirst : public TForm {
public:
    explicit TFirst(TApplication& App);
};
class TSecond : public TForm {
public:
    explicit TSecond(TApplication& App);
};
TFirst* First = nullptr;
TSecond* Second = nullptr;

TFirst::TFirst(TApplication& App) : TForm(App, "First")
{
    OnCreate = [](TObject* s) {
        TheLog->events.push_back(std::string("create First, ref ") + (s == First ? "set" : "unset"));
        throw Exception("create failed");
    };
    OnDestroy = [](TObject*) {
        TheLog->events.push_back("destroy First, forms left " + std::to_string(Application->FormCount()));
    };
}

TSecond::TSecond(TApplication& App) : TForm(App, "Second")
{
    OnCreate = [](TObject* s) { TheLog->events.push_back(s == Second ? "create Second, ref set" : "?"); };
    OnDestroy = [](TObject*) { TheLog->events.push_back("destroy Second"); };
}

// Calls a function for each event of one type that reaches the watched
// object.
class TEventFilter : public QObject {
public:
    TEventFilter(QEvent::Type Type, std::function<void()> Seen) : FType(Type), FSeen(std::move(Seen)) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == FType)
            FSeen();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FSeen;
};

// Counts the events of one type that reach the watched object.
class TEventCounter : public QObject {
public:
    TEventCounter(QEvent::Type Type, int& Count) : FType(Type), FCount(Count) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == FType)
            ++FCount;
        return false;
    }

private:
    QEvent::Type FType;
    int& FCount;
};

} // namespace

TEST_F(LayerTest, FormsAreCreatedInOrderAndDestroyedInReverse)
{
    Log log;
    TheLog = &log;
    FApp->CreateForm(First);
    FApp->CreateForm(Second);
    EXPECT_EQ(FApp->MainForm(), First);
    // The error in First's creation handler was shown; start-up went on.
    EXPECT_EQ(FRec.Errors, std::vector<std::string>{"create failed"});
    // The layer keeps no reference to the variables: what the program puts
    // in them afterwards stays (a variable may be gone before its form is).
    TSecond stand(*FApp);
    First = nullptr;
    Second = static_cast<TSecond*>(&stand);
    FApp->DestroyForms();
    EXPECT_EQ(log.events, (std::vector<std::string>{"create First, ref set", "create Second, ref set",
                                                    "destroy Second", "destroy First, forms left 1"}));
    EXPECT_EQ(First, nullptr);
    EXPECT_EQ(Second, &stand);
    Second = nullptr;
    TheLog = nullptr;
}

TEST_F(LayerTest, FormGeometryIsTheOuterWindowLessTheDesignFrame)
{
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsDialog);
    form.SetBounds(341, 48, 128, 270);
    EXPECT_EQ(form.Width(), 128);
    EXPECT_EQ(form.Height(), 270);
    EXPECT_EQ(form.ClientWidth(), 120);
    EXPECT_EQ(form.ClientHeight(), 242);
    EXPECT_EQ(form.Left(), 341);
    EXPECT_EQ(form.Top(), 48);
    form.SetClientHeight(50);
    EXPECT_EQ(form.Height(), 78);

    // An aligned panel follows the client area.
    TPanel top(&form, "Top");
    top.SetBounds(0, 0, 10, 20);
    top.SetAlign(alTop);
    TPanel rest(&form, "Rest");
    rest.SetAlign(alClient);
    form.SetHeight(270);
    EXPECT_EQ(top.Width(), 120);
    EXPECT_EQ(rest.Top(), 20);
    EXPECT_EQ(rest.Height(), 222);
}

TEST_F(LayerTest, AlignedChildrenFollowAClientResizedFromOutside)
{
    // The form already has a child widget when the first aligned control
    // comes: the watcher must still be installed, once.
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsSizeable);
    form.SetBounds(0, 0, 128, 270);
    TPanel loose(&form, "Loose");
    loose.SetBounds(5, 5, 10, 10);
    TPanel top(&form, "Top");
    top.SetBounds(0, 0, 10, 20);
    top.SetAlign(alTop);
    TPanel bottom(&form, "Bottom");
    bottom.SetBounds(0, 0, 10, 30);
    bottom.SetAlign(alBottom);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    // As the window manager would: the window changes size directly.
    form.Widget()->resize(300, 200);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(top.Width(), 300);
    EXPECT_EQ(bottom.Top(), 170);
    EXPECT_EQ(form.ClientWidget()->findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
}

TEST_F(LayerTest, FormsShownWhileTheMainFormStaysOnTopStayOnTopToo)
{
    struct TPlain : TForm {
        explicit TPlain(TApplication& A) : TForm(A, "Plain") {}
    };
    TPlain* main = nullptr;
    TPlain* other = nullptr;
    FApp->CreateForm(main);
    FApp->CreateForm(other);
    main->SetFormStyle(fsStayOnTop);
    main->Show();
    other->Show();
    EXPECT_TRUE(other->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(other->FormStyle(), fsNormal);
    other->Hide();
    main->SetFormStyle(fsNormal);
    other->Show();
    EXPECT_FALSE(other->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    // A change of the main form's style reaches a form already shown.
    main->SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(other->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(other->Visible());
    FApp->DestroyForms();
}

TEST_F(LayerTest, StayOnTopKeepsTheOtherFlagsAndAShownWindowInPlace)
{
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsDialog);
    form.SetBorderIcons(biSystemMenu);
    form.SetBounds(341, 48, 128, 270);
    const Qt::WindowFlags designed = form.Widget()->windowFlags();

    // Before the first show the flag is simply set.
    form.SetFormStyle(fsStayOnTop);
    EXPECT_EQ(form.Widget()->windowFlags(), designed | Qt::WindowStaysOnTopHint);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QWindow* window = form.Widget()->windowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);

    // On the shown window: neither hidden nor made anew, and where it was.
    int hides = 0;
    TEventCounter counter(QEvent::Hide, hides);
    form.Widget()->installEventFilter(&counter);
    for (TFormStyle style : {fsNormal, fsStayOnTop, fsNormal}) {
        form.SetFormStyle(style);
        const Qt::WindowFlags expected = style == fsStayOnTop ? designed | Qt::WindowStaysOnTopHint : designed;
        EXPECT_EQ(form.Widget()->windowFlags(), expected);
        EXPECT_EQ(form.Widget()->windowHandle(), window);
        EXPECT_EQ(window->flags(), expected);
    }
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Left(), 341);
    EXPECT_EQ(form.Top(), 48);
    EXPECT_EQ(form.Height(), 270);
    form.Widget()->removeEventFilter(&counter);
}

TEST_F(LayerTest, ClosingTheMainFormEndsTheLoopOthersOnlyHide)
{
    TForm* main = nullptr;
    TForm* other = nullptr;
    struct TMain : TForm {
        explicit TMain(TApplication& A) : TForm(A, "Main") {}
    };
    TMain* m = nullptr;
    TMain* o = nullptr;
    FApp->CreateForm(m);
    FApp->CreateForm(o);
    main = m;
    other = o;
    other->Show();
    other->Close();
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(FApp->Terminated());
    QTimer::singleShot(0, [&] { main->Widget()->close(); });
    FApp->Run(); // returns once the main window is closed from outside
    EXPECT_TRUE(FApp->Terminated());
    EXPECT_EQ(FApp->FormCount(), 2);
}

// Terminate ends the main loop and every modal loop inside it, though each
// form refuses to be closed; no modal form comes up after it, and loops run
// again once Run has returned (for any the shut-down runs).
TEST_F(LayerTest, TerminateEndsEveryLoopWhateverIsOpen)
{
    struct TPlain : TForm {
        explicit TPlain(TApplication& A) : TForm(A, "Plain") {}
    };
    TPlain* main = nullptr;
    TPlain* modal = nullptr;
    TPlain* other = nullptr;
    FApp->CreateForm(main);
    FApp->CreateForm(modal);
    FApp->CreateForm(other);
    SetDialogHost(nullptr); // real loops
    bool hung = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        QCoreApplication::exit(0);
    });
    watchdog.start(5000);
    TModalResult result = -1;
    TModalResult after = -1;
    QTimer::singleShot(0, [&] {
        other->Show();
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] { FApp->Terminate(); });
            QMessageBox box(QMessageBox::Critical, "Tovra", "inner", QMessageBox::Ok);
            box.exec();
            after = modal->ShowModal();
        });
        result = modal->ShowModal();
    });
    FApp->Run();
    SetDialogHost(&FRec);
    ASSERT_FALSE(hung);
    EXPECT_TRUE(FApp->Terminated());
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(after, mrCancel);
    EXPECT_FALSE(modal->Visible());
    QEventLoop again;
    QTimer::singleShot(0, [&] { again.exit(7); });
    EXPECT_EQ(again.exec(), 7);
    FApp->DestroyForms();
}

// Ended in an error box of the start-up, before Run: the box goes, Run
// returns at once, and loops run again.
TEST_F(LayerTest, TerminateBeforeRunEndsTheStartUpsBox)
{
    struct TPlain : TForm {
        explicit TPlain(TApplication& A) : TForm(A, "Plain") {}
    };
    TPlain* main = nullptr;
    FApp->CreateForm(main);
    bool hung = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        QCoreApplication::exit(0);
    });
    watchdog.start(5000);
    QTimer::singleShot(0, [&] { FApp->Terminate(); });
    QMessageBox box(QMessageBox::Critical, "Tovra", "start-up", QMessageBox::Ok);
    box.exec();
    ASSERT_FALSE(hung);
    FApp->Run();
    EXPECT_FALSE(main->Visible());
    QEventLoop again;
    QTimer::singleShot(0, [&] { again.exit(7); });
    EXPECT_EQ(again.exec(), 7);
    watchdog.stop();
    FApp->DestroyForms();
}

// The session manager's quit request terminates as Terminate does, though
// the main form refuses to be closed.
TEST_F(LayerTest, QuitRequestTerminates)
{
    struct TPlain : TForm {
        explicit TPlain(TApplication& A) : TForm(A, "Plain") {}
    };
    TPlain* main = nullptr;
    FApp->CreateForm(main);
    FApp->HandleEndSignals();
    bool hung = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        QCoreApplication::exit(0);
    });
    watchdog.start(5000);
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });
    FApp->Run();
    EXPECT_FALSE(hung);
    EXPECT_TRUE(FApp->Terminated());
    EXPECT_EQ(FApp->FormCount(), 1);
    watchdog.stop();
    FApp->DestroyForms();
}

// The first end signal terminates. More of them in the shut-down's first
// 5 s are ignored, so its save goes on: a burst that comes before the loop
// has read the first (a logout's HUP and TERM together), more during the
// save, one a second later. Once the shut-down has had its 5 s (counted from
// its start, not from the last signal), a signal ends the process at once.
// Terminate (the exit button, the session's end) starts the 5 s as well.
struct EndSignalCase {
    const char* name;
    int first; // 0: Terminate
    std::vector<int> burst;
    int late;
};

TEST_F(LayerTest, EndSignalsInTheShutDownsFirstSecondsLetTheSaveGoOnALaterOneEndsAtOnce)
{
    const EndSignalCase cases[] = {
        {"TermTermInt", SIGTERM, {SIGTERM, SIGINT}, SIGTERM},
        {"LogoutHupTerm", SIGHUP, {SIGTERM}, SIGHUP},
        {"IntTwice", SIGINT, {SIGINT}, SIGINT},
        {"TerminateThenTermHup", 0, {SIGTERM, SIGHUP}, SIGINT},
    };
    struct Child {
        pid_t pid;
        int report;
    };
    std::vector<Child> children;
    for (const EndSignalCase& c : cases) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            const auto tell = [&](char What) { [[maybe_unused]] const ssize_t n = ::write(report[1], &What, 1); };
            const auto burst = [&] {
                for (int sig : c.burst)
                    std::raise(sig);
            };
            // A new application in the child: the signal is read by the loop.
            struct TPlain : TForm {
                explicit TPlain(TApplication& A) : TForm(A, "Plain") {}
            };
            FApp.reset();
            FApp = std::make_unique<TApplication>();
            TPlain* main = nullptr;
            FApp->CreateForm(main);
            main->OnDestroy = [&](TObject*) { tell('S'); }; // the save
            FApp->HandleEndSignals();
            QTimer::singleShot(0, [&] {
                if (c.first)
                    std::raise(c.first);
                else
                    FApp->Terminate();
                burst();
            });
            QTimer::singleShot(3000, [] { ::_exit(3); }); // never terminated
            FApp->Run();
            // The shut-down began before this moment.
            const auto begun = std::chrono::steady_clock::now();
            if (!FApp->Terminated())
                ::_exit(4);
            burst();
            FApp->DestroyForms();
            std::this_thread::sleep_until(begun + std::chrono::seconds(1));
            std::raise(c.late);
            tell('M');
            std::this_thread::sleep_until(begun + std::chrono::milliseconds(5500));
            std::raise(c.late);
            ::_exit(5);
        }
        ::close(report[1]);
        children.push_back({child, report[0]});
    }
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string told;
        char buf[8];
        for (ssize_t n; (n = ::read(children[i].report, buf, sizeof buf)) > 0;)
            told.append(buf, static_cast<size_t>(n));
        ::close(children[i].report);
        int status = 0;
        ASSERT_EQ(::waitpid(children[i].pid, &status, 0), children[i].pid);
        EXPECT_EQ(told, "SM") << "S: saved, M: a signal 1 s into the shut-down ignored";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == cases[i].late) << "status " << status;
    }
}

// One running program per settings file.
TEST_F(LayerTest, InstanceGuardLetsOneRunAndForwardsTheRest)
{
    const std::string settings = (FDir / "tovra.ini").string();
    int shown = 0;
    {
        TInstanceGuard first(settings);
        ASSERT_EQ(first.Acquire(0), TInstanceGuard::itFirst);
        first.Listen([&] { ++shown; });
        // A second start asks the first to come forward, and the request
        // arrives through the event loop.
        TInstanceGuard second(settings);
        EXPECT_EQ(second.Acquire(0), TInstanceGuard::itForwarded);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 10000));
        // Another settings file is another program.
        TInstanceGuard elsewhere((FDir / "other.ini").string());
        EXPECT_EQ(elsewhere.Acquire(0), TInstanceGuard::itFirst);
        // A holder that takes no more requests (it is ending) gets none: a
        // start waits for its lock, and takes it once it is free.
        first.StopListening();
        TInstanceGuard third(settings);
        EXPECT_EQ(third.Acquire(200), TInstanceGuard::itNoAnswer);
    }
    EXPECT_EQ(shown, 1);
    TInstanceGuard after(settings);
    EXPECT_EQ(after.Acquire(0), TInstanceGuard::itFirst);
}

TEST_F(LayerTest, InstanceGuardOfAKilledProcessStopsNoStart)
{
    const std::string settings = (FDir / "tovra.ini").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TInstanceGuard g(settings);
        const char r = g.Acquire(0) == TInstanceGuard::itFirst ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &r, 1);
        ::pause();
        ::_exit(0);
    }
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ASSERT_EQ(r, 'y');
    {
        TInstanceGuard blocked(settings);
        // Held; the request waits in the holder's queue.
        EXPECT_EQ(blocked.Acquire(0), TInstanceGuard::itForwarded);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(fs::exists(TInstanceGuard(settings).LockFile()));
    TInstanceGuard next(settings);
    EXPECT_EQ(next.Acquire(0), TInstanceGuard::itFirst);
}

// The runtime folder is trusted only when it is the user's alone.
TEST_F(LayerTest, InstanceGuardTrustsOnlyAPrivateRuntimeFolderOfTheUsers)
{
    const fs::path own = FDir / "own", open = FDir / "open", link = FDir / "link", tmp = FDir / "tmp";
    fs::create_directories(own);
    fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::create_symlink(own, link);
    fs::create_directories(tmp);
    const fs::path fallback = tmp / ("tovra-" + std::to_string(::geteuid()));
    const struct {
        const char* Xdg;
        std::string Expected;
    } cases[] = {
        {own.c_str(), own.string()},
        {open.c_str(), fallback.string()},     // others may enter it
        {link.c_str(), fallback.string()},     // a link, whoever made it
        {"relative/run", fallback.string()},   // no absolute path
        {nullptr, fallback.string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrivateRuntimeFolder(c.Xdg, tmp.string()), c.Expected) << (c.Xdg ? c.Xdg : "(unset)");
        struct stat st {};
        ASSERT_EQ(::lstat(c.Expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    // A fallback folder that others may enter, or a link in its place, is
    // not used: there is none.
    fs::permissions(fallback, fs::perms::others_exec, fs::perm_options::add);
    EXPECT_EQ(PrivateRuntimeFolder(nullptr, tmp.string()), "");
    fs::remove(fallback);
    fs::create_symlink(own, fallback);
    EXPECT_EQ(PrivateRuntimeFolder(nullptr, tmp.string()), "");
    fs::remove(fallback);
    if (::geteuid() == 0) {
        // Another user's folder of the same name.
        fs::create_directories(fallback);
        fs::permissions(fallback, fs::perms::owner_all, fs::perm_options::replace);
        ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
        EXPECT_EQ(PrivateRuntimeFolder(nullptr, tmp.string()), "");
    }
    // The guard's lock is the user's alone too.
    TInstanceGuard g((FDir / "tovra.ini").string(), own.string());
    ASSERT_EQ(g.Acquire(0), TInstanceGuard::itFirst);
    struct stat st {};
    ASSERT_EQ(::stat(g.LockFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(g.LockFile()).parent_path(), own);
}

// A runtime folder with a short path (mode 0700), as a socket's path must
// be short; removed at the end.
struct TShortFolder {
    fs::path Path;
    TShortFolder()
    {
        char name[] = "/tmp/tovra-run.XXXXXX";
        Path = ::mkdtemp(name);
    }
    ~TShortFolder() { fs::remove_all(Path); }
};

// connectTo PATH: a connected socket to the guard's socket file, or -1.
static int connectTo(const std::string& Path)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Path.c_str());
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// The holder reads requests without waiting for them: connections that
// send nothing, or too much, are dropped and do not hold up the next.
TEST_F(LayerTest, InstanceGuardDropsSilentAndLongConnectionsWithoutWaiting)
{
    const TShortFolder folder;
    const fs::path run = folder.Path;
    const std::string settings = (FDir / "tovra.ini").string();
    TInstanceGuard first(settings, run.string());
    ASSERT_EQ(first.Acquire(0), TInstanceGuard::itFirst);
    int shown = 0;
    first.Listen([&] { ++shown; }, 300);
    std::vector<int> silent;
    // All wait in the backlog when the loop next runs.
    for (int i = 0; i < 20; ++i)
        silent.push_back(connectTo(first.SocketFile()));
    ASSERT_NE(silent.back(), -1);
    const int longOne = connectTo(first.SocketFile());
    const std::string lots(4096, 's');
    ASSERT_EQ(::send(longOne, lots.data(), lots.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lots.size()));
    // Waiting on each silent connection in turn would take seconds.
    const auto t0 = std::chrono::steady_clock::now();
    TInstanceGuard second(settings, run.string());
    EXPECT_EQ(second.Acquire(0), TInstanceGuard::itForwarded);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // The long one was cut off, and the silent ones end once their time is
    // up: each sees the end of the connection.
    const auto ended = [](int S) {
        char c;
        return ::recv(S, &c, 1, MSG_DONTWAIT) == 0;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(longOne); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(silent.back()); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(silent.front()); }, 5000));
    for (int s : silent)
        ::close(s);
    ::close(longOne);
    EXPECT_EQ(shown, 1);
}

// A request of another user is not heard, even where that user can reach
// the socket (a runtime folder given that others may enter).
TEST_F(LayerTest, InstanceGuardIgnoresRequestsOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to send as another user";
    const TShortFolder folder;
    const fs::path run = folder.Path;
    fs::permissions(run, fs::perms::all, fs::perm_options::replace);
    fs::permissions(FDir, fs::perms::others_exec, fs::perm_options::add);
    const std::string settings = (FDir / "tovra.ini").string();
    TInstanceGuard first(settings, run.string());
    const mode_t mask = ::umask(0);
    ASSERT_EQ(first.Acquire(0), TInstanceGuard::itFirst);
    ::umask(mask);
    int shown = 0;
    first.Listen([&] { ++shown; });
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        const int s = connectTo(first.SocketFile());
        if (s < 0)
            ::_exit(3);
        ::_exit(::send(s, "show\n", 5, MSG_NOSIGNAL) == 5 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The user's own request, sent after the other's, is the one heard.
    const int own = connectTo(first.SocketFile());
    ASSERT_EQ(::send(own, "show\n", 5, MSG_NOSIGNAL), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown >= 1; }, 5000));
    QTest::qWait(100);
    ::close(own);
    EXPECT_EQ(shown, 1);
}

TEST_F(LayerTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton)
{
    TForm form(*FApp, "Form");
    TEdit edit(&form, "Edit");
    TButton save(&form, "Save");
    TButton other(&form, "Other");
    TCheckBox check(&form, "Check");
    check.SetBounds(0, 60, 80, 17);
    TComboBox list(&form, "List");
    list.SetBounds(0, 80, 80, 20);
    list.Items().Add("one");
    TTabbedNotebook book(&form, "Book");
    book.SetBounds(0, 100, 200, 100);
    book.SetPages({"Main", "Section 1"});
    save.SetDefault(true);
    std::vector<std::string> pressed;
    save.OnClick = [&](TObject*) { pressed.push_back("save"); };
    other.OnClick = [&](TObject*) { pressed.push_back("other"); };
    form.Show();
    edit.SetFocus();
    QTest::keyClick(edit.Widget(), Qt::Key_Return);
    other.SetFocus();
    QTest::keyClick(other.Widget(), Qt::Key_Return);
    // A check box, a list and a notebook tab: Save, nothing else changes.
    check.SetFocus();
    QTest::keyClick(check.Widget(), Qt::Key_Return);
    EXPECT_FALSE(check.Checked());
    QTest::keyClick(check.Widget(), Qt::Key_Enter);
    EXPECT_FALSE(check.Checked());
    list.SetFocus();
    QTest::keyClick(list.Widget(), Qt::Key_Return);
    QWidget* tab = book.Widget()->findChild<QWidget*>("Tab1");
    ASSERT_NE(tab, nullptr);
    tab->setFocus();
    QTest::keyClick(tab, Qt::Key_Return);
    EXPECT_EQ(book.PageIndex(), 0);
    EXPECT_EQ(pressed, (std::vector<std::string>{"save", "other", "save", "save", "save", "save"}));
    // Space still toggles the check box.
    check.SetFocus();
    QTest::keyClick(check.Widget(), Qt::Key_Space);
    EXPECT_TRUE(check.Checked());
}

TEST_F(LayerTest, EditGivesBackTheBytesTheProgramSet)
{
    TForm form(*FApp, "Form");
    TEdit edit(&form, "Edit");
    edit.SetText("\xe9t\xe9");
    EXPECT_EQ(edit.Text(), "\xe9t\xe9");
    static_cast<QLineEdit*>(edit.Widget())->setText(QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(edit.Text(), "\xc3\xa9t\xc3\xa9");
}

TEST_F(LayerTest, ControlsOfAHiddenWindowAppearWithItAndOneHiddenStaysHidden)
{
    TForm form(*FApp, "Form");
    TPanel shown(&form, "Shown");
    TPanel hidden(&form, "Hidden");
    hidden.SetVisible(false);
    EXPECT_TRUE(shown.Visible());
    EXPECT_FALSE(shown.Widget()->isVisible());
    form.Show();
    EXPECT_TRUE(shown.Widget()->isVisible());
    EXPECT_FALSE(hidden.Visible());
    EXPECT_FALSE(hidden.Widget()->isVisible());
    // Added to a window on screen: shown at once.
    TPanel late(&form, "Late");
    EXPECT_TRUE(late.Widget()->isVisible());
    hidden.SetVisible(true);
    EXPECT_TRUE(hidden.Widget()->isVisible());
}

TEST_F(LayerTest, LabelsAndCheckBoxesOfAHiddenWindowFitTheirCaptionsWhenShownOrAsked)
{
    TForm form(*FApp, "Form");
    TLabel moved(&form, "Moved");
    moved.SetCaption("A caption of some length");
    moved.MoveTo(10, 20);
    TLabel asked(&form, "Asked");
    asked.SetCaption("Another caption");
    TLabel sized(&form, "Sized");
    sized.SetCaption("Sized by the program");
    sized.SetBounds(5, 6, 7, 8);
    TCheckBox box(&form, "Box");
    box.SetBounds(0, 40, 10, 17);
    box.SetCaption("A check box caption that needs room");
    TCheckBox wide(&form, "Wide");
    wide.SetCaption("Short");
    wide.SetBounds(0, 60, 300, 17);

    EXPECT_EQ(asked.Width(), asked.Widget()->sizeHint().width());
    EXPECT_EQ(asked.Height(), asked.Widget()->sizeHint().height());
    form.Show();
    EXPECT_EQ(moved.Widget()->geometry(), QRect(QPoint(10, 20), moved.Widget()->sizeHint()));
    // A size the program sets after the caption holds.
    EXPECT_EQ(sized.Widget()->geometry(), QRect(5, 6, 7, 8));
    EXPECT_EQ(box.Widget()->width(), box.Widget()->sizeHint().width());
    EXPECT_GT(box.Widget()->width(), 10);
    EXPECT_EQ(wide.Widget()->width(), 300);
    // On the shown window a new caption is fitted at once.
    moved.SetCaption("Short");
    EXPECT_EQ(moved.Widget()->size(), moved.Widget()->sizeHint());
}

TEST_F(LayerTest, EditFieldsOfAHiddenWindowAreMadeWhenItIsShownWithTheirStateAndTabPlace)
{
    TForm form(*FApp, "Form");
    TButton first(&form, "First");
    TEdit edit(&form, "Edit");
    TButton last(&form, "Last");
    TEdit other(&form, "Other");
    edit.SetBounds(10, 20, 70, 22);
    edit.SetText("\xc3\xa9t\xc3\xa9");
    edit.SetReadOnly(true);
    edit.SetColor(clYellow);
    edit.SetHint("a hint");
    edit.SetShowHint(true);
    other.SetEnabled(false);
    other.SetVisible(false);
    // No field laid out yet, but the values are there.
    EXPECT_EQ(form.Widget()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(edit.Text(), "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_FALSE(other.Enabled());

    form.Show();
    auto* e = qobject_cast<QLineEdit*>(form.Widget()->findChild<QWidget*>("Edit"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, edit.Widget());
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->geometry(), QRect(10, 20, 70, 22));
    EXPECT_EQ(e->text(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(edit.Text(), "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(e->toolTip(), "a hint");
    auto* o = qobject_cast<QLineEdit*>(other.Widget());
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->isEnabled());
    EXPECT_FALSE(o->isVisible());
    // Tab goes through the controls in the order they were made.
    EXPECT_EQ(first.Widget()->nextInFocusChain(), e);
    EXPECT_EQ(e->nextInFocusChain(), last.Widget());
    EXPECT_EQ(last.Widget()->nextInFocusChain(), o);

    // The user's typing fires OnChange and is read back.
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    e->setReadOnly(false);
    e->setFocus();
    QTest::keyClicks(e, "x");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit.Text(), "x\xc3\xa9t\xc3\xa9");

    // Added to a window that has been shown: a field at once.
    TEdit late(&form, "Late");
    EXPECT_NE(form.Widget()->findChild<QLineEdit*>("Late"), nullptr);
}

TEST_F(LayerTest, ControlsOfAHiddenWindowGetTheirWidgetsWhenShownAsTheyWereMade)
{
    TForm form(*FApp, "Form");
    TGroupBox group(&form, "Group");
    group.SetBounds(10, 10, 200, 100);
    group.SetCaption("Group");
    TLabel label(&group, "Label");
    label.SetCaption("Label");
    label.MoveTo(8, 14);
    TButton button(&group, "Button");
    button.SetBounds(8, 40, 80, 22);
    button.SetCaption("Press & go");
    button.SetDefault(true);
    // A check box overlapping the label, made after it: it stays on top.
    TCheckBox box(&group, "Box");
    box.SetBounds(4, 14, 60, 17);
    TButton hidden(&form, "Hidden");
    hidden.SetVisible(false);
    hidden.SetEnabled(false);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    // Everything the program set is there before the window is shown.
    EXPECT_EQ(button.Left(), 8);
    EXPECT_EQ(button.Width(), 80);
    EXPECT_EQ(group.ClientWidth(), 200);
    EXPECT_EQ(button.Caption(), "Press & go");
    EXPECT_TRUE(button.Default());
    EXPECT_FALSE(hidden.Visible());
    EXPECT_FALSE(hidden.Enabled());

    form.Show();
    auto* b = qobject_cast<QPushButton*>(form.Widget()->findChild<QWidget*>("Button"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parentWidget(), group.Widget());
    EXPECT_EQ(b->geometry(), QRect(8, 40, 80, 22));
    EXPECT_EQ(b->text(), "Press && go");
    EXPECT_TRUE(b->isDefault());
    EXPECT_TRUE(b->isVisible());
    auto* l = qobject_cast<QLabel*>(label.Widget());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), "Label");
    EXPECT_EQ(l->geometry(), QRect(QPoint(8, 14), l->sizeHint()));
    const QObjectList& kids = group.Widget()->children();
    EXPECT_LT(kids.indexOf(label.Widget()), kids.indexOf(box.Widget()));
    EXPECT_FALSE(hidden.Widget()->isVisible());
    EXPECT_FALSE(hidden.Widget()->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(LayerTest, IdleRunsOncePerEmptiedQueueEvenWhenNotDone)
{
    int passes = 0;
    FApp->OnIdle = [&](TObject*, bool& Done) {
        ++passes;
        Done = false; // asks for more; the loop sleeps all the same
    };
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(passes, 1);
    EXPECT_LT(passes, 50);

    // An error in the idle handler is shown once per pass, not in a storm.
    passes = 0;
    FApp->OnIdle = [&](TObject*, bool&) {
        ++passes;
        throw Exception("idle failed");
    };
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(FRec.Errors.size(), static_cast<size_t>(passes));
    EXPECT_LT(passes, 50);
}

TEST_F(LayerTest, ApplicationDeactivationMustLastToCount)
{
    std::vector<std::string> events;
    FApp->OnActivate = [&](TObject*) { events.push_back("activate"); };
    FApp->OnDeactivate = [&](TObject*) { events.push_back("deactivate"); };
    FApp->StateChanged(true);
    // Focus passing from one of our windows to another: no events.
    FApp->StateChanged(false);
    QTest::qWait(50);
    FApp->StateChanged(true);
    QTest::qWait(400);
    EXPECT_EQ(events, std::vector<std::string>{"activate"});
    // Another program took the focus.
    FApp->StateChanged(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 10000));
    FApp->StateChanged(true);
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "activate"}));
}

TEST_F(LayerTest, FormActivationFiresWhenItBecomesTheActiveForm)
{
    TForm a(*FApp, "A");
    TForm b(*FApp, "B");
    std::vector<std::string> events;
    a.OnActivate = [&](TObject*) { events.push_back("A"); };
    b.OnActivate = [&](TObject*) { events.push_back("B"); };
    a.Show();
    // The window system's late report of the same activation, and focus
    // coming back after an error box: A is still the active form.
    a.WindowActivated();
    a.WindowActivated();
    b.Show();
    a.WindowActivated();
    // Coming back from another program activates it again.
    FApp->Deactivate();
    a.WindowActivated();
    // A hidden form shown again is activated again.
    a.Hide();
    a.Show();
    EXPECT_EQ(events, (std::vector<std::string>{"A", "B", "A", "A", "A"}));
}

// ---- glyphs and pictures

TEST_F(LayerTest, SpeedButtonShowsTheLeftHalfAndTheRightHalfWhenDisabled)
{
    // Left half red, right half blue; the lower left pixel olive (transparent).
    QImage img(32, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    img.setPixel(0, 15, qRgb(128, 128, 0));
    ASSERT_TRUE(img.save(QString::fromStdString((FDir / "g.bmp").string()), "BMP"));

    TForm form(*FApp, "Form");
    TSpeedButton b(&form, "B");
    b.Glyph().LoadFromFile((FDir / "g.bmp").string());
    b.SetNumGlyphs(2);
    const QIcon icon = static_cast<QToolButton*>(b.Widget())->icon();
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(disabled.pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(normal.pixelColor(0, 15).alpha(), 0);
}

TEST_F(LayerTest, PictureLoadErrorsKeepThePicture)
{
    TBitmap bmp;
    bmp.SetImage(QImage(4, 4, QImage::Format_RGB32));
    const fs::path missing = FDir / "missing.bmp";
    try {
        bmp.LoadFromFile(missing.string());
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), ("Cannot open file " + missing.string()).c_str());
    }
    writeFile(FDir / "bad.bmp", "not a bitmap");
    try {
        bmp.LoadFromFile((FDir / "bad.bmp").string());
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_EQ(bmp.Width(), 4);

    TPicture pic;
    try {
        pic.LoadFromFile((FDir / "x.gif").string());
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.gif)");
    }
    EXPECT_THROW(pic.LoadFromFile(""), EInvalidGraphic);
    EXPECT_TRUE(pic.Empty());
}

// ---- colours, strings, shell, help

TEST(Colours, SystemColoursComeFromOneFixedTable)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(-22), clBlack);
    EXPECT_EQ(ColorToRGB(0x7F0000FF), 0x0000FF);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clTeal), QColor(0, 128, 128));
    EXPECT_EQ(FromQColor(QColor(0, 128, 128)), clTeal);
}

TEST(Strings, CaseRulesTouchOnlyAToZ)
{
    EXPECT_EQ(UpperCase("abz \xc3\xa9 {}"), "ABZ \xc3\xa9 {}");
    EXPECT_EQ(lstrcmpi("Config.PROG", "config.prog"), 0);
    EXPECT_LT(lstrcmpi("a", "B"), 0);
    EXPECT_NE(lstrcmpi("\xc3\xa9", "\xc3\x89"), 0);
    EXPECT_EQ(CutUtf8("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(CutUtf8("ab\xc3\xa9", 4), "ab\xc3\xa9");
}

TEST_F(LayerTest, ShellOpenHandsTheTargetToTheDesktop)
{
    EXPECT_GT(ShellExecute(nullptr, "open", "mailto: someone@example.org", "", "", SW_SHOW), 32);
    EXPECT_GT(ShellExecute(nullptr, "open", "https://example.org/a b", "", "", SW_SHOW), 32);
    EXPECT_EQ(ShellExecute(nullptr, "print", "x", "", "", SW_SHOW), 0);
    EXPECT_EQ(FRec.ShellTargets,
              (std::vector<std::string>{"mailto:someone@example.org", "https://example.org/a b"}));
}

TEST_F(LayerTest, HelpViewerShowsTheFileAndClosesOnQuit)
{
    writeFile(FDir / "HELP.HLP", "How to use it.\n");
    FApp->SetHelpFile((FDir / "HELP.HLP").string());
    FApp->HelpCommand(HELP_INDEX, 0);
    ASSERT_NE(FApp->HelpWindow(), nullptr);
    auto* text = FApp->HelpWindow()->findChild<QPlainTextEdit*>("HelpText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), "How to use it.\n");

    FApp->SetHelpFile((FDir / "gone.hlp").string());
    FApp->HelpCommand(HELP_INDEX, 0);
    EXPECT_NE(text->toPlainText().indexOf("Cannot open the help file"), -1);
    EXPECT_TRUE(FRec.Errors.empty());

    FApp->HelpCommand(HELP_QUIT, 0);
    EXPECT_EQ(FApp->HelpWindow(), nullptr);
}

// The help text is laid out by hand in 76 columns with an indented table:
// the viewer shows it as written, above the main form and gone with it.
TEST_F(LayerTest, HelpViewerBelongsToTheMainFormAndShowsTheTextAsWritten)
{
    struct TMain : TForm {
        explicit TMain(TApplication& A) : TForm(A, "Main") {}
    };
    TMain* main = nullptr;
    FApp->CreateForm(main);
    main->Show();
    std::string help;
    for (int i = 0; i < 80; ++i)
        help += "  Column one   " + std::string(60, static_cast<char>('a' + i % 26)) + " |\n";
    writeFile(FDir / "HELP.HLP", help);
    FApp->SetHelpFile((FDir / "HELP.HLP").string());
    FApp->HelpCommand(HELP_INDEX, 0);
    QWidget* viewer = FApp->HelpWindow();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    EXPECT_EQ(viewer->parentWidget(), main->Widget());
    ASSERT_NE(viewer->windowHandle(), nullptr);
    EXPECT_EQ(viewer->windowHandle()->transientParent(), main->Widget()->windowHandle());

    auto* text = viewer->findChild<QPlainTextEdit*>("HelpText");
    ASSERT_NE(text, nullptr);
    const QFontMetrics fm(text->font());
    EXPECT_EQ(fm.horizontalAdvance('i'), fm.horizontalAdvance('M')) << QFontInfo(text->font()).family().toStdString();
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Each line is one line on the screen: the whole width shows without
    // scrolling sideways, and the 80 lines scroll.
    QCoreApplication::processEvents();
    EXPECT_EQ(text->document()->lineCount(), 81);
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);

    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    FApp->HelpCommand(HELP_INDEX, 0);
    EXPECT_TRUE(viewer->isVisible());

    // Freeing the main form frees its viewer with it.
    FApp->DestroyForms();
    EXPECT_EQ(FApp->HelpWindow(), nullptr);
}

TEST_F(LayerTest, NotebookTurnsPagesByItsTabs)
{
    TForm form(*FApp, "Form");
    TTabbedNotebook nb(&form, "Notebook");
    nb.SetBounds(0, 0, 553, 417);
    nb.SetTabsPerRow(4);
    std::vector<std::string> pages{"Main"};
    for (int i = 1; i <= 10; ++i)
        pages.push_back("Section " + std::to_string(i));
    nb.SetPages(pages);
    ASSERT_EQ(nb.PageCount(), 11);
    EXPECT_EQ(nb.PageIndex(), 0);
    int clicks = 0;
    nb.OnClick = [&](TObject*) { ++clicks; };
    nb.SetPageIndex(3);
    EXPECT_EQ(clicks, 0);
    form.Show();
    QTest::mouseClick(nb.Tab(10), Qt::LeftButton);
    EXPECT_EQ(nb.PageIndex(), 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(nb.Page(10)->Widget()->isVisible());
    EXPECT_FALSE(nb.Page(3)->Widget()->isVisible());
    // Three rows of four tabs at most.
    EXPECT_EQ(nb.Page(0)->Top(), 3 * nb.Tab(0)->height());
}

TEST_F(LayerTest, SpinArrowsFireTheirSteps)
{
    TForm form(*FApp, "Form");
    TSpinButton spin(&form, "Spin");
    spin.SetBounds(0, 0, 17, 180);
    std::vector<std::string> steps;
    spin.OnUpClick = [&](TObject*) { steps.push_back("up"); };
    spin.OnDownClick = [&](TObject*) { steps.push_back("down"); };
    form.Show();
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    EXPECT_EQ(steps, (std::vector<std::string>{"up", "down"}));
    EXPECT_EQ(spin.UpButton()->height() + spin.DownButton()->height(), 180);
}

// ---- keeping a window inside the work area of its screen

namespace {

struct InsideCase {
    const char* Name;
    TRect Window;
    int Left, Top; // expected
};

// A 1024 x 768 screen with a 24-pixel panel at its top, and a 1280 x 800
// screen to its right whose work area is all of it.
const std::vector<TMonitor> kTwoScreens = {
    {{0, 0, 1024, 768}, {0, 24, 1024, 744}},
    {{1024, 0, 1280, 800}, {1024, 0, 1280, 800}},
};

const InsideCase kInside[] = {
    {"FitsUnchanged", {673, 305, 128, 270}, 673, 305},
    {"PastTheRightEdgeOfTheFirst", {950, 100, 128, 270}, 1024 - 128, 100},
    {"MostlyOnTheSecond", {1000, 100, 128, 270}, 1024, 100},
    {"PastTheBottom", {10, 600, 128, 270}, 10, 768 - 270},
    {"UnderThePanel", {10, 5, 128, 78}, 10, 24},
    {"BiggerThanTheAreaKeepsItsCornerIn", {-50, -50, 1100, 900}, 0, 24},
    {"OutsideEveryScreenGoesToTheNearest", {3000, 2000, 128, 270}, 1024 + 1280 - 128, 800 - 270},
    {"LeftOfEveryScreen", {-500, 300, 128, 78}, 0, 300},
};

class KeepInsideTest : public ::testing::TestWithParam<InsideCase> {};

} // namespace

TEST_P(KeepInsideTest, MovesJustEnough)
{
    const InsideCase& c = GetParam();
    const TPoint p = KeepInside(c.Window, kTwoScreens);
    EXPECT_EQ(p.X, c.Left);
    EXPECT_EQ(p.Y, c.Top);
}

INSTANTIATE_TEST_SUITE_P(Screens, KeepInsideTest, ::testing::ValuesIn(kInside),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- a form bigger than the work area of its screen (the test platform's)

namespace {

// Sizes and places relative to the work area: a size of N + the area's, a
// place at the area's edge (Edge).
constexpr int Edge = -1;
struct FitCase {
    const char* Name;
    int Left, Top;
    int Width, Height;         // design size, added to the area's where Past
    bool WidthPast, HeightPast;
    bool Across, Down;         // a horizontal / vertical scroll bar expected
    int ShownLeft, ShownTop;   // the window's place
};

const FitCase kFit[] = {
    {"FitsUnchanged", 50, 60, 300, 200, false, false, false, false, 50, 60},
    {"AsBigAsTheArea", 0, 0, 0, 0, true, true, false, false, 0, 0},
    {"TooTallScrollsDownOnly", 100, 50, 400, 300, false, true, false, true, 100, Edge},
    {"TooWideScrollsAcrossOnly", 300, 100, 400, 300, true, false, true, false, Edge, 100},
    {"TooBigBoth", -20, -20, 200, 100, true, true, true, true, Edge, Edge},
};

class FormOnScreen : public LayerTest, public ::testing::WithParamInterface<FitCase> {};

} // namespace

TEST_P(FormOnScreen, IsShownWholeAndScrollsOnlyWhatDoesNotFit)
{
    const FitCase& c = GetParam();
    const TRect area = Monitors()[0].WorkareaRect;
    const int width = c.Width + (c.WidthPast ? area.Width : 0);
    const int height = c.Height + (c.HeightPast ? area.Height : 0);
    TForm form(*FApp, "Form");
    form.SetBorderStyle(bsSingle);
    form.SetBounds(c.Left, c.Top, width, height);
    const int clientWidth = width - FormFrameWidth, clientHeight = height - FormFrameHeight;
    TButton corner(&form, "Corner");
    corner.SetBounds(clientWidth - 60, clientHeight - 70, 50, 20);
    TPanel bottom(&form, "Bottom");
    bottom.SetBounds(0, 0, 10, 40);
    bottom.SetAlign(alBottom);
    int clicks = 0;
    corner.OnClick = [&](TObject*) { ++clicks; };
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QWidget* window = form.Widget();
    QScrollArea* scroll = form.ScrollArea();

    // The window and the design frame lie inside the screen.
    EXPECT_EQ(form.Left(), c.ShownLeft == Edge ? area.Left : c.ShownLeft);
    EXPECT_EQ(form.Top(), c.ShownTop == Edge ? area.Top : c.ShownTop);
    EXPECT_LE(form.Left() + window->width() + FormFrameWidth, area.Left + area.Width);
    EXPECT_LE(form.Top() + window->height() + FormFrameHeight, area.Top + area.Height);
    // The form keeps its design size and its controls their places.
    EXPECT_EQ(form.Width(), width);
    EXPECT_EQ(form.Height(), height);
    EXPECT_EQ(corner.Left(), clientWidth - 60);
    EXPECT_EQ(bottom.Top(), clientHeight - 40);
    EXPECT_EQ(bottom.Width(), clientWidth);
    EXPECT_EQ(form.Scrolled(), c.Across || c.Down);
    if (!form.Scrolled()) {
        EXPECT_EQ(window->size(), QSize(clientWidth, clientHeight));
    }
    EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.Across);
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.Down);

    // The corner's button is reached by scrolling to it, and a click where
    // the window shows it presses it.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect shown(corner.Widget()->mapTo(scroll->viewport(), QPoint(0, 0)), corner.Widget()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "shown at " << shown.x() << "," << shown.y();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      corner.Widget()->mapTo(window, corner.Widget()->rect().center()));
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, FormOnScreen, ::testing::ValuesIn(kFit),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LayerTest, TabScrollsToTheControlItReachesInAFormBiggerThanTheScreen)
{
    TForm form(*FApp, "Form");
    const int height = Monitors()[0].WorkareaRect.Height + 400;
    form.SetBounds(0, 0, 400, height);
    TButton top(&form, "Top");
    top.SetBounds(10, 10, 80, 25);
    TButton low(&form, "Low");
    low.SetBounds(10, height - 100, 80, 25);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->activateWindow();
    top.SetFocus();
    QScrollArea* scroll = form.ScrollArea();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    QTest::keyClick(top.Widget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), low.Widget());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    const QRect shown(low.Widget()->mapTo(scroll->viewport(), QPoint(0, 0)), low.Widget()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}

TEST(QtDialogHost, ProgramsFilterListsFoldersProgramsAndDesktopEntriesAndOffersThePlaces)
{
    char tmpl[] = "/tmp/tovra-browse-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "entries");
    for (const char* f : {"run.sh", "notes.txt", "app.desktop"})
        std::ofstream(dir / f) << "x\n";
    fs::permissions(dir / "run.sh", fs::perms(0755));

    // listed(OPTIONS, ROWS): the names the dialog shows once it has read ROWS
    // of them, and a moment more for any that should not be there.
    auto listed = [&](TOpenOptions Options, int Rows) {
        TOpenDialog d(nullptr, "OpenDialog1");
        d.InitialDir = dir.string();
        d.Options = Options;
        d.Places = {(dir / "entries").string()};
        QStringList names;
        QList<QUrl> places;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            auto* files = dlg->findChild<QFileSystemModel*>();
            QAbstractItemModel* shown = dlg->proxyModel();
            ASSERT_NE(files, nullptr);
            ASSERT_NE(shown, nullptr);
            auto root = [&] { return dlg->proxyModel()->mapFromSource(files->index(QString::fromStdString(dir.string()))); };
            // The folder is read in the background; a busy machine reads it slowly.
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown->rowCount(root()) >= Rows; }, 10000));
            QTest::qWait(100);
            for (int i = 0; i < shown->rowCount(root()); ++i)
                names << shown->index(i, 0, root()).data().toString();
            places = dlg->sidebarUrls();
            dlg->reject();
        });
        EXPECT_FALSE(d.Execute());
        names.sort();
        return std::make_pair(names, places);
    };
    SetDialogHost(nullptr);
    const auto [withEntries, places] = listed(ofExecutables | ofDesktopEntries, 4);
    EXPECT_EQ(withEntries, (QStringList{"app.desktop", "entries", "run.sh", "sub"}));
    EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QString::fromStdString((dir / "entries").string()))));
    EXPECT_EQ(listed(ofExecutables, 3).first, (QStringList{"entries", "run.sh", "sub"}));
    fs::remove_all(dir);
}

// ---- launch buttons

// A click on a launch button runs its handler before the button is
// repainted: a press and its release handled in one go paint nothing until
// the event loop turns, and then the button up; a press held paints it down.
TEST_F(LayerTest, Button3DClickRunsItsHandlerBeforeAnyRepaint)
{
    TForm form(*FApp, "Form");
    TButton3D button(&form, "Button");
    button.SetBounds(0, 0, 80, 30);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    auto* w = qobject_cast<QAbstractButton*>(button.Widget());
    ASSERT_NE(w, nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // The button's state at each repaint.
    std::vector<std::string> paints;
    TEventFilter filter(QEvent::Paint, [&] { paints.push_back(w->isDown() ? "down" : "up"); });
    w->installEventFilter(&filter);
    std::vector<std::string> paintsAtClick;
    button.OnClick = [&](TObject*) { paintsAtClick = paints; paintsAtClick.push_back("click"); };

    const QPoint mid(40, 15);
    QTest::mousePress(w, Qt::LeftButton, {}, mid);
    QTest::mouseRelease(w, Qt::LeftButton, {}, mid);
    EXPECT_EQ(paintsAtClick, std::vector<std::string>{"click"});
    EXPECT_TRUE(paints.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, std::vector<std::string>{"up"});

    paints.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, mid);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, std::vector<std::string>{"down"});
    QTest::mouseRelease(w, Qt::LeftButton, {}, mid);
    EXPECT_EQ(paintsAtClick, (std::vector<std::string>{"down", "click"}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, (std::vector<std::string>{"down", "up"}));
}

// The bar sets its captions anew when it is activated and its idle pass
// then puts back what they showed: a caption set and set back before the
// loop turns repaints nothing; one that stays changed repaints its button.
TEST_F(LayerTest, Button3DRepaintsOnlyForACaptionThatStaysChanged)
{
    TForm form(*FApp, "Form");
    TButton3D button(&form, "Button");
    button.SetBounds(0, 0, 80, 30);
    button.SetCaption("?");
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    int paints = 0;
    TEventFilter filter(QEvent::Paint, [&] { ++paints; });
    button.Widget()->installEventFilter(&filter);

    button.SetCaption("");
    button.SetCaption("?");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 0);

    button.SetCaption("Stamp");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(button.Caption(), "Stamp");
}

// The focus that a window's activation gives back to a launch button: its
// mark is drawn a moment later, or with the repaint of a click that comes
// first, never twice; a focus that a click or a key moves shows at once. A
// busy machine may run the moment late: the mark is waited for, and the
// wait for a second paint ends with a turn of the loop, so that a paint
// that has come due is counted.
TEST_F(LayerTest, Button3DDrawsTheFocusMarkOfAnActivationAfterItsClick)
{
    TForm form(*FApp, "Form");
    TButton3D button(&form, "Button");
    button.SetBounds(0, 0, 80, 30);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget* w = button.Widget();
    int paints = 0;
    TEventFilter filter(QEvent::Paint, [&] { ++paints; });
    w->installEventFilter(&filter);
    const auto focusIn = [&](Qt::FocusReason Reason) {
        QFocusEvent in(QEvent::FocusIn, Reason);
        QCoreApplication::sendEvent(w, &in);
        QCoreApplication::sendPostedEvents();
    };
    const int after = TButton3D::ActivationMarkDelayMs + 100;

    focusIn(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(paints, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints == 1; }, 10000));

    paints = 0;
    focusIn(Qt::ActiveWindowFocusReason);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(40, 15));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 15));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 1);
    QTest::qWait(after);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(paints, 1);

    for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
        paints = 0;
        focusIn(reason);
        EXPECT_EQ(paints, 1) << reason;
    }
}
