// The global key on the "Main" page: the key field shows [Tovra.Keys] Show,
// takes a pressed combination, clears with Backspace or Delete, and Save
// writes it for the next start.

#include "tests/config/CfgTestEnv.h"

#include <QTest>

#include <string>

class CfgKeyTest : public CfgWindowTest {
protected:
    void SetUp() override
    {
        CfgWindowTest::SetUp();
        writeFile("Items.txt", tenSections());
    }
    void clickSave() { QTest::mouseClick(CfgFrm->SaveBt->Widget(), Qt::LeftButton); }
    void press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(CfgFrm->EditKey->Widget(), Key, Modifiers);
    }
    std::string shown() const { return CfgFrm->EditKey->Text(); }
    void reopen()
    {
        closeWindows();
        openWindows();
    }
};

TEST_F(CfgKeyTest, AbsentKeyIsTheDefault)
{
    writeFile(settingsFile(), "[Config]\r\nEditDir=/opt/bar\r\n");
    openWindows();
    EXPECT_EQ(shown(), "Super+space");
    EXPECT_EQ(CfgFrm->EditKey->Key(), ParseKeyCombination("Super+space"));
}

TEST_F(CfgKeyTest, PressedCombinationIsSavedAndReadBack)
{
    writeFile(settingsFile(), "[Config]\r\nEditDir=/opt/bar\r\n\r\n[Tovra.Keys]\r\nShow=ctrl+alt+T\r\n");
    openWindows();
    EXPECT_EQ(shown(), "Ctrl+Alt+t");
    CfgFrm->Show();
    // A modifier alone waits for the key; a letter alone makes no key and
    // types nothing.
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_A);
    EXPECT_EQ(shown(), "Ctrl+Alt+t");
    // The notebook's page keys are a combination like any other here.
    const int page = CfgFrm->TabbedNotebook1->PageIndex();
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(CfgFrm->TabbedNotebook1->PageIndex(), page);
    EXPECT_EQ(shown().rfind("Ctrl+", 0), 0u) << shown();
    press(Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown(), "Super+Shift+k");
    clickSave();
    EXPECT_TRUE(Rec.Errors.empty());
    const std::string saved = readFile(settingsFile());
    EXPECT_NE(saved.find("\r\n[Tovra.Keys]\r\nShow=Super+Shift+k\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ctrl+alt+T"), std::string::npos) << saved;

    reopen();
    EXPECT_EQ(shown(), "Super+Shift+k");
}

TEST_F(CfgKeyTest, BackspaceOrDeleteClearsTheKeyForGood)
{
    for (Qt::Key clear : {Qt::Key_Backspace, Qt::Key_Delete}) {
        writeFile(settingsFile(), "[Config]\r\nEditDir=/opt/bar\r\n");
        openWindows();
        ASSERT_EQ(shown(), "Super+space");
        CfgFrm->Show();
        press(clear);
        EXPECT_EQ(shown(), "") << clear;
        EXPECT_TRUE(CfgFrm->EditKey->Key().Empty()) << clear;
        clickSave();
        const std::string saved = readFile(settingsFile());
        EXPECT_NE(saved.find("\r\n[Tovra.Keys]\r\nShow=\r\n"), std::string::npos) << saved;
        // An empty value is no key, not the default.
        reopen();
        EXPECT_EQ(shown(), "") << clear;
        closeWindows();
    }
}

// A stored value that is no key combination: one line on standard error,
// no box, no key; Save writes the empty key, so the next start is quiet.
struct JunkKeyCase {
    const char* Name;
    std::string Stored;
    std::string Reported;
};

void PrintTo(const JunkKeyCase& c, std::ostream* os) { *os << c.Name; }

class CfgJunkKeyTest : public CfgKeyTest, public ::testing::WithParamInterface<JunkKeyCase> {};

TEST_P(CfgJunkKeyTest, IsReportedOnceAndMeansNoKey)
{
    writeFile(settingsFile(), "[Config]\r\nEditDir=/opt/bar\r\n\r\n[Tovra.Keys]\r\nShow=" + GetParam().Stored + "\r\n");
    ::testing::internal::CaptureStderr();
    openWindows();
    std::fflush(stderr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tovra: the key \"" + GetParam().Reported + "\" in [Tovra.Keys] is not a key combination\n");
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(shown(), "");
    clickSave();
    EXPECT_NE(readFile(settingsFile()).find("\r\nShow=\r\n"), std::string::npos);

    ::testing::internal::CaptureStderr();
    reopen();
    std::fflush(stderr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

const JunkKeyCase kJunkKeys[] = {
    {"UnknownKey", "Super+Spacebar", "Super+Spacebar"},
    {"UnknownModifier", "Hyper+space", "Hyper+space"},
    {"LetterAlone", "x", "x"},
    {"ControlBytes", "Super+\x01\x1b[2J", "Super+\\x01\\x1b[2J"},
};

INSTANTIATE_TEST_SUITE_P(Cfg, CfgJunkKeyTest, ::testing::ValuesIn(kJunkKeys),
                         [](const auto& info) { return std::string(info.param.Name); });
