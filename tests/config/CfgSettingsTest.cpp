// The settings: loaded into the window at creation, written back by Save,
// Save and close and at the end of the run.

#include "tests/config/CfgTestEnv.h"

#include "ini/BigIni.h"

#include <QTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

// A fixture file with this host's program folder in place of @PROGDIR@.
std::string fixture(const std::string& Name)
{
    std::string text = readFile(fs::path(TOVRA_TEST_DATA) / Name);
    const std::string mark = "@PROGDIR@";
    // Searches from the start again after each replacement, until no mark is left. This ends only
    // because the program folder's path doesn't contain the mark itself.
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), programDir().string());
    return text;
}

// While it exists, file permissions hold for this thread even when it runs
// as root: the override and read-search capabilities are taken out of the
// effective set, and put back afterwards.
class PermissionsEnforced {
public:
    // Leaves FActive false on each early return, so the destructor restores nothing that wasn't
    // changed. A user other than root needs no change, as permissions hold for them already;
    // Holds() tells that case apart by the user id.
    PermissionsEnforced()
    {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        // Version 3 of the capability interface spreads its bits over two 32-bit structures, so
        // both must be passed. The two capabilities have numbers below 32, so their bits are in
        // the first one. Only the effective set is reduced: the permitted set must stay as it was,
        // or the destructor could not raise the capabilities again.
        __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        FActive = ::syscall(SYS_capset, &FHeader, reduced) == 0;
    }
    ~PermissionsEnforced()
    {
        if (FActive)
            ::syscall(SYS_capset, &FHeader, FSaved);
    }
    // Ask this before relying on a permission error: it is false when root's capabilities could
    // not be reduced, and the tests then skip.
    bool Holds() const { return ::geteuid() != 0 || FActive; }

private:
    // Pid 0 means the calling thread, so other threads of the process keep their capabilities.
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[2]{};
    bool FActive = false;
};

} // namespace

class CfgSettingsTest : public CfgWindowTest {
protected:
    void SetUp() override
    {
        CfgWindowTest::SetUp();
        writeFile("Items.txt", tenSections());
    }

    void clickSave() { QTest::mouseClick(CfgFrm->SaveBt->Widget(), Qt::LeftButton); }
};

// Covers a start without a settings file: first the defaults in the controls and on the bar, then
// the complete file that the first save makes from them.
TEST_F(CfgSettingsTest, NoFileGivesDefaultsAndFirstSaveWritesTheSeventeenKeys)
{
    openWindows();
    EXPECT_TRUE(Rec.Errors.empty());
    ASSERT_NE(IniFile, nullptr);
    EXPECT_EQ(CfgFrm->SelDirDialog->Directory, "");
    EXPECT_EQ(CfgFrm->EditDir->Text(), "");
    // The look of "Default", on the page and on the bar, not all colours 0.
    EXPECT_EQ(CfgFrm->EditCol->Color(), clBtnFace);
    EXPECT_EQ(CfgFrm->EditCol2->Color(), clBtnFace);
    EXPECT_EQ(CfgFrm->EditCol3->Color(), clBtnFace);
    EXPECT_EQ(CfgFrm->EditFont1->Font().Data(), (TFontData{"cf_ MS Serif", -11, clBlack, 0}));
    EXPECT_EQ(BarFrm->Panel2->Color(), clBtnFace);
    EXPECT_EQ(BarFrm->Panel1->Color(), clBtnFace);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(BarFrm->TheButtons[n]->ColorBtnFace(), clBtnFace) << n;
    EXPECT_EQ(BarFrm->Font().Name(), "cf_ MS Serif");
    EXPECT_EQ(BarFrm->Font().Color(), clBlack);
    EXPECT_EQ(CfgFrm->ComboBox2->ItemIndex(), 0);
    EXPECT_EQ(CfgFrm->ComboBox3->ItemIndex(), 0);
    EXPECT_EQ(CfgFrm->OpenDialog2->FileName, (programDir() / "nuvole.bmp").string());
    EXPECT_FALSE(CfgFrm->Image1->Picture().Empty());
    for (TCheckBox* off : {CfgFrm->CheckImage, CfgFrm->CheckStretch1, CfgFrm->CheckOnTop, CfgFrm->CheckSmall,
                           CfgFrm->CheckMin})
        EXPECT_FALSE(off->Checked()) << off->Name();
    // These two options are on by default, unlike the five above, so a loader that took a missing
    // key for "off" would fail here.
    EXPECT_TRUE(CfgFrm->CheckUppercase->Checked());
    EXPECT_TRUE(CfgFrm->CheckResize->Checked());
    // The slot arrays count from 1 to 100, ten pages of ten.
    for (int n = 1; n <= 100; ++n) {
        EXPECT_EQ(CfgFrm->TheCaptions[n]->Text(), "");
        EXPECT_EQ(CfgFrm->ThePrograms[n]->Text(), "");
    }
    // Loading the defaults must not create the file; the click below is what writes it.
    EXPECT_FALSE(fs::exists(settingsFile()));

    clickSave();
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(readFile(settingsFile()), fixture("defaults.saved.ini"));
}

// A stored file keeps its look, all colours 0 included: only a start without
// any settings file takes the look of "Default".
struct StoredLookCase {
    const char* Name;
    const char* File;
};

void PrintTo(const StoredLookCase& c, std::ostream* os) { *os << c.Name; }

class CfgStoredLookTest : public CfgSettingsTest, public ::testing::WithParamInterface<StoredLookCase> {};

TEST_P(CfgStoredLookTest, StoredFileKeepsItsColoursEvenWhenAllAreZero)
{
    // The file exists in each case, even when it is empty, and that alone must keep the look of
    // "Default" away. So the empty file gives colours 0, where a missing file gives clBtnFace.
    writeFile(settingsFile(), GetParam().File);
    openWindows();
    EXPECT_TRUE(Rec.Errors.empty());
    for (TEdit* e : {CfgFrm->EditCol, CfgFrm->EditCol2, CfgFrm->EditCol3})
        EXPECT_EQ(e->Color(), 0) << e->Name();
    // No case stores Font1, so this is the name the sample starts with. It has no space after
    // "cf_", whereas the start without a file gives "cf_ MS Serif", which tells the two starts
    // apart.
    EXPECT_EQ(CfgFrm->EditFont1->Font().Name(), "cf_MS Serif");
    EXPECT_EQ(BarFrm->Panel2->Color(), 0);
    EXPECT_EQ(BarFrm->Panel1->Color(), 0);
    EXPECT_EQ(BarFrm->Button1->ColorBtnFace(), 0);
    clickSave();
    const std::string saved = readFile(settingsFile());
    // The three colours must be written out as 0 even when the file didn't have them, next to each
    // other and in this order.
    EXPECT_NE(saved.find("\r\nBackColor1=0\r\nBackColor2=0\r\nButtonsColor=0\r\n"), std::string::npos) << saved;
}

const StoredLookCase kStoredLookCases[] = {
    {"ZerosStored", "[Config]\r\nBackColor1=0\r\nBackColor2=0\r\nButtonsColor=0\r\nColFont1=0\r\n"},
    {"NoLookKeys", "[Config.Caption]\r\n2=Two\r\n"},
    {"EmptyFile", ""},
};

INSTANTIATE_TEST_SUITE_P(Cfg, CfgStoredLookTest, ::testing::ValuesIn(kStoredLookCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CfgSettingsTest, ExampleFileLoadsAndSavesToTheSameBytes)
{
    writeFile(settingsFile(), fixture("example.ini"));
    openWindows();
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(CfgFrm->SelDirDialog->Directory, "/opt/bar");
    EXPECT_EQ(CfgFrm->EditDir->Text(), "/opt/bar");
    EXPECT_EQ(CfgFrm->EditCol->Color(), clBtnFace);
    EXPECT_EQ(CfgFrm->EditCol2->Color(), clTeal);
    EXPECT_EQ(CfgFrm->EditFont1->Font().Name(), "MS Serif");
    EXPECT_TRUE(CfgFrm->CheckOnTop->Checked());
    EXPECT_EQ(CfgFrm->ThePrograms[12]->Text(), "/usr/bin/galculator");
    EXPECT_EQ(CfgFrm->TheCaptions[1]->Text(), "Notepad");
    // Programs is the stored list, ThePrograms the edit fields; loading has to fill both.
    EXPECT_EQ(Programs[1], "/usr/bin/mousepad");
    // The bar shows the loaded captions.
    EXPECT_EQ(BarFrm->Button1->Caption(), "Notepad");

    // With the loaded file gone, the bytes compared below can only come from this save and not
    // from the fixture copied in above.
    fs::remove(settingsFile());
    clickSave();
    EXPECT_EQ(readFile(settingsFile()), fixture("example.ini"));
}

// Reaches the file of the loading test from the other side: nothing is stored at the start, so
// each byte must come from the defaults or from what is set in the controls here.
TEST_F(CfgSettingsTest, SettingsMadeInTheWindowSaveAsTheExampleFile)
{
    openWindows();
    CfgFrm->SelDirDialog->Directory = "/opt/bar";
    CfgFrm->EditDir->SetText("/opt/bar");
    CfgFrm->EditCol->SetColor(clBtnFace);
    CfgFrm->EditCol2->SetColor(clTeal);
    CfgFrm->EditCol3->SetColor(clBtnFace);
    CfgFrm->EditFont1->Font().SetName("MS Serif");
    CfgFrm->CheckOnTop->SetChecked(true);
    CfgFrm->EditProg[1]->SetText("/usr/bin/mousepad");
    CfgFrm->EditCap[1]->SetText("Notepad");
    CfgFrm->EditProg[12]->SetText("/usr/bin/galculator");
    CfgFrm->EditCap[12]->SetText("Calculator");
    clickSave();
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(readFile(settingsFile()), fixture("example.ini"));
}

// One stored line and what becomes of it after a load and a save. Saved differs from Stored where
// loading replaces the value, as with "OnTop=2", which is read as true and saved as "OnTop=1".
struct ValueCase {
    const char* Name;
    const char* Stored;   // the line in "Config"
    const char* Saved;    // the line the next save writes for that key
    int Errors;           // error boxes while loading
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.Name; }

class CfgValueTest : public CfgSettingsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(CfgValueTest, StoredValueReadsIntoItsHolderAndSavesBack)
{
    const ValueCase& c = GetParam();
    writeFile(settingsFile(), std::string("[Config]\r\n") + c.Stored + "\r\n");
    openWindows();
    EXPECT_EQ(static_cast<int>(Rec.Errors.size()), c.Errors);
    clickSave();
    const std::string saved = readFile(settingsFile());
    // The line ends on both sides make this match a whole line: "OnTop=1" would not be found in
    // "OnTop=10".
    EXPECT_NE(saved.find(std::string("\r\n") + c.Saved + "\r\n"), std::string::npos) << saved;
    // When loading changes the value, the old line must be gone as well; a save that only added
    // the new line would leave the key there twice.
    if (std::string(c.Stored) != c.Saved) {
        EXPECT_EQ(saved.find(std::string("\r\n") + c.Stored + "\r\n"), std::string::npos) << saved;
    }
}

// Names fill their settings line (255 bytes with the key and "=") whole.
const std::string kLongFont = "Font1=" + std::string(40, 'F');
// "Font1=" takes 6 bytes, so 249 letters make up the 255.
const std::string kLineFont = "Font1=" + std::string(249, 'F');
const std::string kLongImage = "BackImage=/no/such/" + std::string(90, 'i') + ".bmp";
// The 13 are the 9 bytes of "/no/such/" and the 4 of ".bmp". With the 10 of "BackImage=" the line
// comes to 10 + 9 + 232 + 4 = 255 bytes.
const std::string kLineImage = "BackImage=/no/such/" + std::string(245 - 13, 'i') + ".bmp";

// Some rows hold pointers into the four strings above. Those must stay defined before this table
// and live as long as it does, so they can't become temporaries inside the rows. For the
// positions, 65537 is 65536 + 1 and leaves 1 in the low 16 bits, while 65535 has all 16 bits set
// and reads as -1.
const ValueCase kValueCases[] = {
    {"BoolYesIsDefaultFalse", "OnTop=yes", "OnTop=0", 0},
    {"BoolTwoIsTrue", "OnTop=2", "OnTop=1", 0},
    {"BoolEmptyIsDefaultFalse", "OnTop=", "OnTop=0", 0},
    {"BoolEmptyIsDefaultTrue", "Uppercase=", "Uppercase=1", 0},
    {"BoolZeroTurnsOffDefaultTrue", "Resize=0", "Resize=0", 0},
    {"HexColourSavedAsDecimal", "BackColor1=0x0000FF", "BackColor1=255", 0},
    {"SystemColourKept", "ButtonsColor=-16", "ButtonsColor=-16", 0},
    {"ColourNotANumberIsDefault", "BackColor2=teal", "BackColor2=0", 0},
    {"PositionOutOfRangeSelectsNothing", "Pos1=5", "Pos1=-1", 0},
    {"PositionByLow16Bits", "Pos1=65537", "Pos1=1", 0},
    {"PositionLow16BitsNegative", "Pos2=65535", "Pos2=-1", 0},
    {"PositionInRange", "Pos2=2", "Pos2=2", 0},
    {"EmptyFontKeepsSampleName", "Font1=", "Font1=MS Serif", 0},
    {"LongFontNameKept", kLongFont.c_str(), kLongFont.c_str(), 0},
    {"FontNameFillingTheLineKept", kLineFont.c_str(), kLineFont.c_str(), 0},
    {"EmptyPictureIsReported", "BackImage=", "BackImage=", 1},
    {"LongPictureNameKeptAndReported", kLongImage.c_str(), kLongImage.c_str(), 1},
    {"PictureNameFillingTheLineKept", kLineImage.c_str(), kLineImage.c_str(), 1},
    {"EmptyDirKeptEmpty", "Dir=", "Dir=", 0},
};

INSTANTIATE_TEST_SUITE_P(Cfg, CfgValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// 65538 is 65536 + 2, so its low 16 bits select entry 2. 7 fits in 16 bits but lies past the end
// of the list, so nothing is selected and the index is -1.
TEST_F(CfgSettingsTest, PositionHoldersTakeTheLow16Bits)
{
    writeFile(settingsFile(), "[Config]\r\nPos1=65538\r\nPos2=7\r\n");
    openWindows();
    EXPECT_EQ(CfgFrm->ComboBox2->ItemIndex(), 2);
    EXPECT_EQ(CfgFrm->ComboBox3->ItemIndex(), -1);
    EXPECT_EQ(CfgFrm->EditFont1->Font().Name(), "cf_MS Serif");
}

TEST_F(CfgSettingsTest, SlotSectionsAreRebuiltAndOtherSectionsKept)
{
    writeFile(settingsFile(), fixture("mixed.ini"));
    openWindows();
    EXPECT_EQ(CfgFrm->TheCaptions[3]->Text(), std::string(30, 'C'));
    EXPECT_EQ(CfgFrm->TheCaptions[4]->Text(), std::string(29, 'u'));
    EXPECT_EQ(CfgFrm->ThePrograms[100]->Text(), "/usr/bin/last --flag");
    EXPECT_FALSE(CfgFrm->CheckResize->Checked());
    // Slot 7 emptied in the window.
    CfgFrm->EditProg[7]->SetText("");
    // Both fields are emptied, so that neither the program nor the caption of slot 7 has anything
    // left to store.
    CfgFrm->EditCap[7]->SetText("");
    clickSave();
    // Comparing the whole file covers the order of the sections and the content of those that
    // don't belong to the slots, which a search for single lines would miss.
    EXPECT_EQ(readFile(settingsFile()), fixture("mixed.saved.ini"));
}

// The cut to 30 bytes is made on the way to the store and not in the field: of 40 typed letters
// the field still shows 40, while Captions and the file hold 30.
TEST_F(CfgSettingsTest, CaptionTypedLongIsStoredCutAndFieldKeepsIt)
{
    openWindows();
    const std::string typed(40, 'w');
    CfgFrm->EditCap[21]->SetText(typed);
    CfgFrm->EditProg[21]->SetText("/bin/w");
    clickSave();
    EXPECT_EQ(CfgFrm->EditCap[21]->Text(), typed);
    EXPECT_EQ(Captions[21], std::string(30, 'w'));
    // The line end after the 30 letters matters: without it a caption stored with all 40 would
    // match too.
    EXPECT_NE(readFile(settingsFile()).find("\r\n21=" + std::string(30, 'w') + "\r\n"), std::string::npos);
}

// Close only hides the window and writes nothing. The edits stay in the controls, and the save at
// the end of the run picks them up.
TEST_F(CfgSettingsTest, CloseThenExitStillSaves)
{
    openWindows();
    CfgFrm->Show();
    CfgFrm->EditCap[5]->SetText("Five");
    CfgFrm->EditProg[5]->SetText("/bin/five");
    CfgFrm->CheckMin->SetChecked(true);
    QTest::mouseClick(CfgFrm->CloseBt->Widget(), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(settingsFile()));
    EXPECT_EQ(Programs[5], "");  // not before the save

    closeWindows();
    // After a save that worked, the run frees its store and clears the pointer. The tests of
    // failed saves below find it still set.
    EXPECT_EQ(IniFile, nullptr);
    const std::string saved = readFile(settingsFile());
    // Slot 5 follows the section's header directly, so the empty slots 1 to 4 get no line of their
    // own.
    EXPECT_NE(saved.find("[Config.Prog]\r\n5=/bin/five\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Config.Caption]\r\n5=Five\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nMin=1\r\n"), std::string::npos) << saved;
    EXPECT_TRUE(Rec.Errors.empty());
}

TEST_F(CfgSettingsTest, SaveAndCloseSavesAndHides)
{
    openWindows();
    CfgFrm->Show();
    CfgFrm->EditDir->SetText("/opt/tovra");
    QTest::mouseClick(CfgFrm->SavecloseBt->Widget(), Qt::LeftButton);
    // The window hides only when the save went well; the read-only folder test below shows it
    // staying open after a failure.
    EXPECT_FALSE(CfgFrm->Visible());
    EXPECT_NE(readFile(settingsFile()).find("\r\nEditDir=/opt/tovra\r\n"), std::string::npos);
}

// The picture's key comes first in the file, and the keys after it are all set against their
// defaults. If the failed picture stopped the loading, those controls would still show the
// defaults.
TEST_F(CfgSettingsTest, MissingPictureIsReportedAndLaterKeysStillRead)
{
    writeFile(settingsFile(),
              "[Config]\r\nBackImage=/no/such/picture.bmp\r\nOnTop=1\r\nSmall=1\r\nMin=1\r\n"
              "Uppercase=0\r\nResize=0\r\n\r\n[Config.Prog]\r\n1=/bin/one\r\n\r\n[Config.Caption]\r\n1=One\r\n");
    openWindows();
    // Must be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(Rec.Errors.size(), 1u);
    EXPECT_EQ(Rec.Errors[0], "Cannot open file /no/such/picture.bmp");
    // The name is kept although the file can't be opened, so a wrong path stays in the settings
    // and can be put right there.
    EXPECT_EQ(CfgFrm->OpenDialog2->FileName, "/no/such/picture.bmp");
    EXPECT_TRUE(CfgFrm->Image1->Picture().Empty());
    EXPECT_TRUE(CfgFrm->CheckOnTop->Checked());
    EXPECT_TRUE(CfgFrm->CheckSmall->Checked());
    EXPECT_TRUE(CfgFrm->CheckMin->Checked());
    EXPECT_FALSE(CfgFrm->CheckUppercase->Checked());
    EXPECT_FALSE(CfgFrm->CheckResize->Checked());
    // Creation went on to fill the bar.
    EXPECT_EQ(BarFrm->Button1->Caption(), "One");
    EXPECT_TRUE(BarFrm->Button1->Enabled());

    // The save at exit must write the loaded zeros. Had the error left these two options at their
    // default of on, this is where the user's choice would be lost.
    closeWindows();
    const std::string saved = readFile(settingsFile());
    EXPECT_NE(saved.find("\r\nResize=0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nUppercase=0\r\n"), std::string::npos) << saved;
}

TEST_F(CfgSettingsTest, MissingSectionNamesFileStillLoadsTheSettings)
{
    fs::remove("Items.txt");
    writeFile(settingsFile(), "[Config]\r\nEditDir=/opt/bar\r\n\r\n[Config.Caption]\r\n2=Two\r\n");
    openWindows();
    // The whole list is compared, so the missing names file must give this one box and nothing
    // else.
    EXPECT_EQ(Rec.Errors, std::vector<std::string>{"Cannot open file " + (FDir / "Items.txt").string()});
    EXPECT_NE(IniFile, nullptr);
    EXPECT_EQ(CfgFrm->EditDir->Text(), "/opt/bar");
    EXPECT_EQ(CfgFrm->TheCaptions[2]->Text(), "Two");
    clickSave();
    // Still the one error from the start: saving doesn't need the names file and reports nothing.
    EXPECT_EQ(Rec.Errors.size(), 1u);
    EXPECT_NE(readFile(settingsFile()).find("[Config.Caption]\r\n2=Two\r\n"), std::string::npos);
}

TEST_F(CfgSettingsTest, UnwritableFolderKeepsOldFileAndNextSaveRetries)
{
    // The settings file is a link into a folder that is then made read-only.
    const fs::path dir = FDir / "ro";
    fs::create_directories(dir);
    const std::string before = "[Config]\r\nEditDir=/old\r\n\r\n";
    writeFile(dir / "tovra.ini", before);
    // The link lets the target's folder be closed to writing while the folder the test itself
    // works in stays writable.
    fs::create_symlink(dir / "tovra.ini", settingsFile());
    openWindows();
    ASSERT_TRUE(Rec.Errors.empty());

    CfgFrm->Show();
    CfgFrm->EditCap[1]->SetText("New");
    CfgFrm->EditProg[1]->SetText("/bin/new");
    ::chmod(dir.c_str(), 0555);
    {
        // The block limits the reduced capabilities to the clicks that must fail. They are back
        // before the later checks and the retry.
        PermissionsEnforced enforced;
        // The folder's mode is put back before the skip, so that it doesn't stay read-only after
        // the test.
        if (!enforced.Holds()) {
            ::chmod(dir.c_str(), 0755);
            GTEST_SKIP() << "file permissions cannot be enforced here";
        }
        clickSave();
        ASSERT_EQ(Rec.Errors.size(), 1u);
        EXPECT_EQ(Rec.Errors[0], "Cannot save the settings file " + settingsFile().string() +
                                     ": I/O error 13 (Permission denied)");
        // The change must stay pending after the failure: it is what the retry further down
        // writes, with no new edit in the window.
        EXPECT_TRUE(IniFile->HasChanged());
        EXPECT_EQ(BarFrm->Button1->Caption(), "");  // no refresh after a failed save

        // The second way to save meets the same error and adds its own box, which makes two in
        // all.
        QTest::mouseClick(CfgFrm->SavecloseBt->Widget(), Qt::LeftButton);
        ASSERT_EQ(Rec.Errors.size(), 2u);
        EXPECT_TRUE(CfgFrm->Visible());  // stays open
    }
    ::chmod(dir.c_str(), 0755);
    // Reads the target itself and not the link. The failed saves must leave its old bytes whole,
    // neither cut short nor half written.
    EXPECT_EQ(readFile(dir / "tovra.ini"), before);
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "tovra.ini");  // no leftovers

    // The folder is writable again and nothing was typed since, so this click has to write the
    // change left over from the failed saves. The error count stays at 2.
    clickSave();
    EXPECT_EQ(Rec.Errors.size(), 2u);
    EXPECT_FALSE(IniFile->HasChanged());
    const std::string after = readFile(dir / "tovra.ini");
    EXPECT_NE(after.find("[Config.Prog]\r\n1=/bin/new\r\n"), std::string::npos) << after;
    EXPECT_EQ(BarFrm->Button1->Caption(), "New");
}

TEST_F(CfgSettingsTest, FailedSaveAtExitIsShownAndTheRunEnds)
{
    const fs::path dir = FDir / "ro";
    fs::create_directories(dir);
    writeFile(dir / "tovra.ini", "[Config]\r\n");
    fs::create_symlink(dir / "tovra.ini", settingsFile());
    openWindows();
    // A caption without a program is enough to give the save at exit a change to write.
    CfgFrm->EditCap[9]->SetText("Nine");
    ::chmod(dir.c_str(), 0555);
    {
        PermissionsEnforced enforced;
        if (!enforced.Holds()) {
            ::chmod(dir.c_str(), 0755);
            GTEST_SKIP() << "file permissions cannot be enforced here";
        }
        // The save at exit happens in here, so this call has to stay inside the block where the
        // permissions hold.
        closeWindows();
    }
    ::chmod(dir.c_str(), 0755);
    ASSERT_EQ(Rec.Errors.size(), 1u);
    EXPECT_EQ(Rec.Errors[0],
              "Cannot save the settings file " + settingsFile().string() + ": I/O error 13 (Permission denied)");
    // The failed save must not stop the shutdown: both windows are gone even though the settings
    // could not be written.
    EXPECT_EQ(CfgFrm, nullptr);
    EXPECT_EQ(BarFrm, nullptr);
    // The store was left, unfreed, with the change it could not write.
    ASSERT_NE(IniFile, nullptr);
    EXPECT_TRUE(IniFile->HasChanged());
    EXPECT_EQ(readFile(dir / "tovra.ini"), "[Config]\r\n");
    // Here the test has to free the store that the run left behind. The pointer is then cleared,
    // so that nothing later uses a deleted object.
    IniFile->Destroy();
    delete IniFile;
    IniFile = nullptr;
}

TEST_F(CfgSettingsTest, UnreadableFileIsReportedRunsOnDefaultsAndIsNeverOverwritten)
{
    const std::string stored = "[Config]\r\nEditDir=/opt/mine\r\nOnTop=1\r\n\r\n[Config.Caption]\r\n1=Mine\r\n";
    // The stored values differ from the defaults, so the checks below can tell defaults from
    // values that were read after all: OnTop=1 is stored, yet its box must be off.
    writeFile(settingsFile(), stored);
    ::chmod(settingsFile().c_str(), 0);
    {
        // This block spans the start, both clicks and the exit, since each of them must meet the
        // file as unreadable.
        PermissionsEnforced enforced;
        if (!enforced.Holds()) {
            ::chmod(settingsFile().c_str(), 0644);
            GTEST_SKIP() << "file permissions cannot be enforced here";
        }
        openWindows();
        ASSERT_EQ(Rec.Errors.size(), 1u);
        EXPECT_EQ(Rec.Errors[0], "Cannot read the settings file " + settingsFile().string() +
                                     " (I/O error 13): the default settings are used and nothing will be saved");
        EXPECT_EQ(CfgFrm->EditDir->Text(), "");
        EXPECT_FALSE(CfgFrm->CheckOnTop->Checked());
        EXPECT_TRUE(CfgFrm->CheckResize->Checked());
        EXPECT_EQ(CfgFrm->TheCaptions[1]->Text(), "");

        // One text serves all three refusals. It names the cause found at the start, so the store
        // has to remember the error code from loading until the exit.
        const std::string refused = "Settings not saved: " + settingsFile().string() +
                                    " could not be read at start (I/O error 13), and saving would overwrite it";
        CfgFrm->EditCap[1]->SetText("Other");
        // Two clicks in a row: the refusal holds for the whole run and doesn't wear off after the
        // first box.
        clickSave();
        clickSave();
        ASSERT_EQ(Rec.Errors.size(), 3u);
        EXPECT_EQ(Rec.Errors[1], refused);
        EXPECT_EQ(Rec.Errors[2], refused);
        closeWindows();
        // One box from loading, two from the clicks and one from the save at exit make four.
        ASSERT_EQ(Rec.Errors.size(), 4u);
        EXPECT_EQ(Rec.Errors[3], refused);
    }
    ::chmod(settingsFile().c_str(), 0644);
    // Can only be read back once the mode is restored. The bytes must be the ones written at the
    // top, though four boxes and an edited caption lie in between.
    EXPECT_EQ(readFile(settingsFile()), stored);
    // The run leaves its store in place when the save at exit is refused, so the test frees it and
    // clears the pointer.
    delete IniFile;
    IniFile = nullptr;
}

// A folder, a FIFO (opening it would wait for a writer for good) or a link to
// /dev/zero (an endless file) named as the settings file is reported at
// once, like an unreadable one: the program runs on defaults with a store
// in place, and no save replaces what is there.
TEST_F(CfgSettingsTest, SettingsFileThatIsNoRegularFileIsReportedAndNeverReplaced)
{
    const struct {
        const char* kind;
        int code;
    } cases[] = {{"folder", 21}, {"fifo", 22}, {"zero", 22}};
    // Each pass is a complete run with its own kind of entry under the settings file's name, so
    // windows, store and entry must all be gone before the next one begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string kind = c.kind;
        if (kind == "folder")
            fs::create_directory(settingsFile());
        else if (kind == "fifo")
            ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", settingsFile());
        // The recorder keeps its list from pass to pass, including what the previous exit
        // reported. Without this the counts below would hold for the first kind only.
        Rec.Errors.clear();
        openWindows();
        ASSERT_EQ(Rec.Errors.size(), 1u);
        const std::string code = "I/O error " + std::to_string(c.code);
        EXPECT_EQ(Rec.Errors[0], "Cannot read the settings file " + settingsFile().string() + " (" + code +
                                     "): the default settings are used and nothing will be saved");
        ASSERT_NE(IniFile, nullptr);
        CfgFrm->EditCap[1]->SetText("Other");
        clickSave();
        ASSERT_EQ(Rec.Errors.size(), 2u);
        // The same code must come back in the refusal: for the folder both texts carry "I/O error
        // 21".
        EXPECT_EQ(Rec.Errors[1], "Settings not saved: " + settingsFile().string() + " could not be read at start (" +
                                     code + "), and saving would overwrite it");
        closeWindows();
        // The next pass opens the windows again and checks that they made a store; a pointer left
        // over from this pass would satisfy that check wrongly.
        delete IniFile;
        IniFile = nullptr;
        // symlink_status looks at the entry itself. A call that follows links would report the
        // device behind /dev/zero and could not show that the link is still there.
        const fs::file_status st = fs::symlink_status(settingsFile());
        EXPECT_EQ(st.type(), kind == "folder" ? fs::file_type::directory
                             : kind == "fifo" ? fs::file_type::fifo
                                              : fs::file_type::symlink);
        // Frees the name for the next kind, which could not be created while this entry exists.
        // For the link this removes the link and not its target.
        fs::remove(settingsFile());
    }
}

// Another user's link at the settings file's name (in a folder they may
// write) is not followed at start: the user's file it leads to is neither
// read into the settings nor overwritten by a save. Another user is nobody,
// whom only root can give a link.
TEST_F(CfgSettingsTest, SettingsFileBehindAnotherUsersLinkIsNeitherReadNorWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another user";
    const std::string mine = "[Config]\r\nEditDir=/opt/mine\r\n\r\n[Config.Caption]\r\n1=Mine\r\n";
    writeFile(FDir / "mine.ini", mine);
    fs::create_symlink(FDir / "mine.ini", settingsFile());
    // lchown changes the owner of the link itself. chown would follow it and give away mine.ini,
    // leaving the link with its old owner and the case untested.
    ASSERT_EQ(::lchown(settingsFile().c_str(), 65534, 65534), 0);
    openWindows();
    // The reason starts with the path itself, so the full message names the settings file twice.
    const std::string reason = settingsFile().string() + " is a symbolic link that another user owns: it is not followed";
    EXPECT_EQ(Rec.Errors, std::vector<std::string>{"Cannot read the settings file " + settingsFile().string() + " (" +
                                                    reason + "): the default settings are used and nothing will be saved"});
    EXPECT_EQ(CfgFrm->EditDir->Text(), "");
    EXPECT_EQ(CfgFrm->TheCaptions[1]->Text(), "");
    clickSave();
    closeWindows();
    // One from the start, one from the click and one from the save at exit.
    EXPECT_EQ(Rec.Errors.size(), 3u);
    EXPECT_EQ(readFile(FDir / "mine.ini"), mine);
    // The link must still be a link: a save that put a regular file in its place would leave
    // mine.ini intact and still pass the check above.
    EXPECT_TRUE(fs::is_symlink(settingsFile()));
    delete IniFile;
    IniFile = nullptr;
}
