// The bar's look as the "Main" page sets it (Appearence and the colour,
// font, picture, stretch and default buttons), and renaming a section.

#include "tests/config/CfgTestEnv.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <optional>

namespace {

// Sends a real mouse press and release to the widget, so the control's own click handling runs,
// unlike a direct call such as SetChecked.
void click(TControl* Control) { QTest::mouseClick(Control->Widget(), Qt::LeftButton); }

// A 2 x 1 bitmap file.
void writeBitmap(const fs::path& Path, QColor Colour)
{
    // The width of 2 is the mark by which tests recognise that this picture was loaded.
    QImage img(2, 1, QImage::Format_RGB32);
    img.fill(Colour);
    // A failed save marks the test as failed but returns from this helper only; the calling test
    // goes on.
    ASSERT_TRUE(img.save(QString::fromStdString(Path.string()), "BMP"));
}

std::vector<std::string> entries(TComboBox* Box) { return TStrings::ToVector(Box->Items()); }

// The numbers start at 1 and the vector at 0, so index 2 holds "Section name 3".
std::vector<std::string> names(int Count)
{
    std::vector<std::string> v;
    for (int i = 1; i <= Count; ++i)
        v.push_back("Section name " + std::to_string(i));
    return v;
}

} // namespace

// Base of the tests in this file. It puts a names file of ten sections in place but opens no
// window, so each test can still write its settings or replace the names before openWindows()
// reads them.
class CfgAppearanceTest : public CfgWindowTest {
protected:
    void SetUp() override
    {
        CfgWindowTest::SetUp();
        // The relative name lands in the test folder, the current one at this point; tests later
        // read the same file as FDir / "Items.txt".
        writeFile("Items.txt", tenSections());
    }
    void clickSave() { click(CfgFrm->SaveBt); }
};

struct PlaceCase {
    const char* Name;
    int Horizontal;  // selected index of ComboBox2, -1 none
    int Vertical;    // of ComboBox3
    int BarHeight;
    int Left, Top;   // expected; the bar starts at 100, 100
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.Name; }

class CfgPlaceTest : public CfgAppearanceTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(CfgPlaceTest, SavePlacesTheBarByTheListsAndItsHeight)
{
    const PlaceCase& c = GetParam();
    openWindows();
    // 100, 100 is not a position any list entry gives, so a coordinate that Save leaves alone can
    // be told from one it sets.
    BarFrm->SetBounds(100, 100, 128, c.BarHeight);
    CfgFrm->ComboBox2->SetItemIndex(c.Horizontal);
    CfgFrm->ComboBox3->SetItemIndex(c.Vertical);
    clickSave();
    EXPECT_EQ(BarFrm->Left(), c.Left);
    EXPECT_EQ(BarFrm->Top(), c.Top);
    EXPECT_EQ(BarFrm->Width(), 128);
    EXPECT_EQ(BarFrm->Height(), c.BarHeight);
}

// The lefts are 673, 10 and 348 for index 0, 1 and 2, whatever the height. The tops for Down and
// Middle depend on it: 80, the small bar after a launch, gets 495 and 269, while 78 and 270 both
// get 305 and 162. An index of -1 leaves that coordinate at 100.
const PlaceCase kPlaceCases[] = {
    {"RightUp", 0, 0, 78, 673, 10},
    {"LeftUpFull", 1, 0, 270, 10, 10},
    {"CenterDownAfterLaunch", 2, 1, 80, 348, 495},
    {"RightDownSmall", 0, 1, 78, 673, 305},
    {"RightDownFull", 0, 1, 270, 673, 305},
    {"LeftMiddleAfterLaunch", 1, 2, 80, 10, 269},
    {"CenterMiddleSmall", 2, 2, 78, 348, 162},
    {"CenterMiddleFull", 2, 2, 270, 348, 162},
    {"NoHorizontalLeavesTheLeft", -1, 1, 80, 100, 495},
    {"NoVerticalLeavesTheTop", 1, -1, 270, 10, 100},
};

INSTANTIATE_TEST_SUITE_P(Cfg, CfgPlaceTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CfgAppearanceTest, StoredSettingsReachTheBarAtStart)
{
    writeBitmap(FDir / "pic.bmp", Qt::red);
    // Each colour has a value of its own, so a mix-up between the fields would show. The numbering
    // is crossed: BackColor1 belongs to Panel2 and BackColor2 to Panel1. The settings name a font
    // and its colour but no size.
    writeFile(settingsFile(), "[Config]\r\nCheckImage=1\r\nBackColor1=255\r\nBackColor2=65280\r\n"
                              "ButtonsColor=16711680\r\nStretch=1\r\nFont1=Liberation Sans\r\nColFont1=128\r\n"
                              "Pos1=2\r\nPos2=1\r\nBackImage=" +
                                  (FDir / "pic.bmp").string() + "\r\nOnTop=1\r\n");
    openWindows();
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(BarFrm->Panel2->Color(), 255);
    EXPECT_EQ(BarFrm->Panel1->Color(), 65280);
    EXPECT_EQ(BarFrm->Font().Name(), "Liberation Sans");
    EXPECT_EQ(BarFrm->Font().Color(), 128);
    // No size is stored, so the bar gets the sample's -11.
    EXPECT_EQ(BarFrm->Font().Height(), -11);
    EXPECT_EQ(BarFrm->Image1->Picture().Width(), 2);
    EXPECT_TRUE(BarFrm->Image1->Visible());
    EXPECT_TRUE(BarFrm->Image1->Stretch());
    EXPECT_EQ(BarFrm->FormStyle(), fsStayOnTop);
    // Pos1=2 is Center and Pos2=1 is Down. With the height of 78 that gives 348, 305; a bar 80
    // high would have been put at 495.
    EXPECT_EQ(BarFrm->Left(), 348);
    EXPECT_EQ(BarFrm->Top(), 305);  // created 78 high
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(BarFrm->TheButtons[n]->ColorBtnFace(), 16711680) << n;
    // The buttons take the bar's font; the list keeps its own.
    EXPECT_EQ(BarFrm->Button4->Font().Name(), "Liberation Sans");
    // The list must not follow the bar's font, so its name and height are checked against its own
    // values.
    EXPECT_EQ(BarFrm->ComboBox1->Font().Name(), "MS Serif");
    EXPECT_EQ(BarFrm->ComboBox1->Font().Height(), -9);
}

TEST_F(CfgAppearanceTest, ChangesWaitForSaveExceptStretch)
{
    writeBitmap(FDir / "pic.bmp", Qt::blue);
    openWindows();
    // With nothing selected in either list a Save does not move the bar, so the position set below
    // is the one the later checks start from.
    CfgFrm->ComboBox2->SetItemIndex(-1);
    CfgFrm->ComboBox3->SetItemIndex(-1);
    clickSave();
    BarFrm->SetBounds(100, 100, 128, 270);
    // The values before the edits are kept, because the checks compare against what the bar really
    // had and not against assumed defaults.
    const TColor panel1 = BarFrm->Panel1->Color();
    const TColor panel2 = BarFrm->Panel2->Color();
    const TFontData font = BarFrm->Font().Data();
    const int pictureWidth = BarFrm->Image1->Picture().Width();
    const TColor face = BarFrm->Button1->ColorBtnFace();

    CfgFrm->EditCol->SetColor(clRed);
    CfgFrm->EditCol2->SetColor(clTeal);
    CfgFrm->EditCol3->SetColor(clYellow);
    // Bold and italic are set on purpose: Save must drop them on the way to the bar.
    CfgFrm->EditFont1->Font().Assign(TFontData{"Liberation Serif", -19, clNavy, fsBold | fsItalic});
    CfgFrm->CheckImage->SetChecked(true);
    CfgFrm->Image1->Picture().LoadFromFile((FDir / "pic.bmp").string());
    CfgFrm->CheckOnTop->SetChecked(true);
    CfgFrm->ComboBox2->SetItemIndex(1);
    CfgFrm->ComboBox3->SetItemIndex(0);
    // A real click, because the immediate effect hangs on the check box's handler. The other
    // settings are written straight into their controls.
    click(CfgFrm->CheckStretch1);

    // Stretch acts at once, on the preview and on the bar; the rest waits.
    ASSERT_TRUE(CfgFrm->CheckStretch1->Checked());
    EXPECT_TRUE(CfgFrm->Image1->Stretch());
    EXPECT_TRUE(BarFrm->Image1->Stretch());
    EXPECT_EQ(BarFrm->Panel1->Color(), panel1);
    EXPECT_EQ(BarFrm->Panel2->Color(), panel2);
    EXPECT_EQ(BarFrm->Font().Data(), font);
    EXPECT_EQ(BarFrm->Image1->Picture().Width(), pictureWidth);
    EXPECT_FALSE(BarFrm->Image1->Visible());
    EXPECT_EQ(BarFrm->FormStyle(), fsNormal);
    EXPECT_EQ(BarFrm->Button1->ColorBtnFace(), face);
    EXPECT_EQ(BarFrm->Left(), 100);
    EXPECT_EQ(BarFrm->Top(), 100);

    // A second click shows that switching off acts at once too.
    click(CfgFrm->CheckStretch1);
    EXPECT_FALSE(BarFrm->Image1->Stretch());
    EXPECT_FALSE(CfgFrm->Image1->Stretch());

    clickSave();
    // The fields cross over: EditCol colours Panel2 and EditCol2 colours Panel1.
    EXPECT_EQ(BarFrm->Panel2->Color(), clRed);
    EXPECT_EQ(BarFrm->Panel1->Color(), clTeal);
    EXPECT_EQ(BarFrm->Button10->ColorBtnFace(), clYellow);
    // Name, colour and size; the style shows in the sample only.
    EXPECT_EQ(BarFrm->Font().Data(), (TFontData{"Liberation Serif", -19, clNavy, 0}));
    // The bar must now hold the very image of the preview, not just one of the same size.
    EXPECT_EQ(BarFrm->Image1->Picture().Image(), CfgFrm->Image1->Picture().Image());
    EXPECT_TRUE(BarFrm->Image1->Visible());
    EXPECT_EQ(BarFrm->FormStyle(), fsStayOnTop);
    EXPECT_EQ(BarFrm->Left(), 10);
    EXPECT_EQ(BarFrm->Top(), 10);

    // Unchecking "Image" and saving hides the picture: the button area's
    // colour shows behind the buttons.
    CfgFrm->CheckImage->SetChecked(false);
    CfgFrm->CheckOnTop->SetChecked(false);
    // The save-and-close button is used here, so that it is shown to apply the settings just as
    // Save does.
    click(CfgFrm->SavecloseBt);
    EXPECT_FALSE(BarFrm->Image1->Visible());
    EXPECT_EQ(BarFrm->FormStyle(), fsNormal);
    EXPECT_TRUE(Rec.Errors.empty());
}

TEST_F(CfgAppearanceTest, FontSizeReachesTheBarButIsNotStored)
{
    openWindows();
    // The answer is queued before the click, since the recorder has to reply while the click is
    // still being handled.
    Rec.FontAnswers.push_back(TFontData{"Liberation Mono", -19, clMaroon, fsUnderline});
    click(CfgFrm->ScBtCar);
    clickSave();
    // A height of -19 pixels at 96 dots per inch is 19 * 72 / 96 = 14.25, so 14 points.
    EXPECT_EQ(BarFrm->Font().Size(), 14);
    const std::string saved = readFile(settingsFile());
    // The name and colour lines must follow each other directly, which leaves no room for a size
    // or style between them. clMaroon is written as the decimal 128.
    EXPECT_NE(saved.find("\r\nFont1=Liberation Mono\r\nColFont1=128\r\n"), std::string::npos) << saved;
    // Closing and opening the windows again plays the part of a restart: what was not written to
    // the file is gone.
    closeWindows();

    // The next start: the stored name and colour, the sample's own size.
    openWindows();
    EXPECT_EQ(CfgFrm->EditFont1->Font().Data(), (TFontData{"Liberation Mono", -11, clMaroon, 0}));
    EXPECT_EQ(BarFrm->Font().Height(), -11);
}

TEST_F(CfgAppearanceTest, SectionListIsCopiedAndSelectsTheWindowsSection)
{
    openWindows();
    CfgFrm->EditCap[1]->SetText("one");
    // Caption 41 is button 1 of list index 4, as 4 * 10 + 1 = 41.
    CfgFrm->EditCap[41]->SetText("forty-one");
    CfgFrm->ComboBox1->Items().Put(4, "Renamed");
    CfgFrm->ComboBox1->SetItemIndex(4);
    CfgFrm->EditDir->SetText(FDir.string());
    clickSave();
    EXPECT_EQ(entries(BarFrm->ComboBox1)[4], "Renamed");
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 4);
    // The buttons were refilled before the selection moved: still section 0
    // until the bar is next activated.
    EXPECT_EQ(BarFrm->Button1->Caption(), "one");
    // Stands in for the bar being activated, which refills the buttons from the section now
    // selected.
    BarFrm->DoActivate();
    EXPECT_EQ(BarFrm->Button1->Caption(), "forty-one");

    // No selection in the window: the bar stays at its first entry.
    CfgFrm->ComboBox1->SetItemIndex(-1);
    clickSave();
    // Without a selection Save falls back to index 0 and not to -1, so the bar keeps a valid
    // section for its buttons.
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 0);
}

TEST_F(CfgAppearanceTest, EntryPastTheTenthLeavesTheBarAtItsFirst)
{
    writeFile("Items.txt", tenSections() + "Eleven\r\nTwelve\r\n");
    openWindows();
    // Index 11 is the twelfth entry. Ten sections of ten slots end at slot 100, so it has no slots
    // to show: the whole list is copied, but the selection is not.
    CfgFrm->ComboBox1->SetItemIndex(11);
    clickSave();
    EXPECT_EQ(entries(BarFrm->ComboBox1).size(), 12u);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 0);
}

// The guarded buttons refuse with their message, open no dialog and change
// nothing.
TEST_F(CfgAppearanceTest, GuardedButtonsRefuseWithTheirMessage)
{
    openWindows();
    const auto picture = CfgFrm->Image1->Picture().Image();
    const std::string pictureName = CfgFrm->OpenDialog2->FileName;
    CfgFrm->EditCol2->SetColor(clTeal);
    // Answers are waiting for both dialogs, so a guard that let a click through would change the
    // colour or the picture name and be noticed.
    Rec.ColorAnswers.push_back(clRed);
    Rec.FileAnswers.push_back((FDir / "other.bmp").string());

    // The two guards want opposite states: the background colour is refused while "Image" is
    // checked, the picture while it is not. The box is flipped between the clicks so that both
    // refuse.
    CfgFrm->CheckImage->SetChecked(true);
    click(CfgFrm->BtBaclColBt);
    CfgFrm->CheckImage->SetChecked(false);
    click(CfgFrm->BitBtn2);

    EXPECT_EQ(Rec.Errors, (std::vector<std::string>{"You have an Image as background: deselect Image Check Box",
                                                    "You have to select Image Check Box above!"}));
    EXPECT_TRUE(Rec.ColorQuestions.empty());
    EXPECT_TRUE(Rec.OpenQuestions.empty());
    EXPECT_EQ(CfgFrm->EditCol2->Color(), clTeal);
    EXPECT_EQ(CfgFrm->Image1->Picture().Image(), picture);
    EXPECT_EQ(CfgFrm->OpenDialog2->FileName, pictureName);
}

// One button that opens a dialog. The test runs Answer and the click twice, first cancelled and
// then confirmed, and asks Changed after each round.
struct DialogCase {
    const char* Name;
    bool Image;  // "Image" checked: "BackImage" needs it, "Buttons BackColor" refuses it
    std::function<void(TCfgFrm*, TDialogRecorder&, bool Confirm)> Answer;  // queues the answer
    std::function<TControl*(TCfgFrm*)> Button;
    std::function<bool(TCfgFrm*)> Changed;   // the setting took the confirmed answer
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.Name; }

class CfgDialogTest : public CfgAppearanceTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(CfgDialogTest, CancelChangesNothingConfirmSetsTheSetting)
{
    const DialogCase& c = GetParam();
    writeBitmap(FDir / "pic.bmp", Qt::green);
    openWindows();
    CfgFrm->CheckImage->SetChecked(c.Image);
    // All three fields start from teal, so navy, the confirmed answer, cannot be there beforehand.
    for (TEdit* e : {CfgFrm->EditCol, CfgFrm->EditCol2, CfgFrm->EditCol3})
        e->SetColor(clTeal);
    const TColor colours[] = {CfgFrm->EditCol->Color(), CfgFrm->EditCol2->Color(), CfgFrm->EditCol3->Color()};
    const TFontData font = CfgFrm->EditFont1->Font().Data();
    const auto picture = CfgFrm->Image1->Picture().Image();
    const std::string pictureName = CfgFrm->OpenDialog2->FileName;

    c.Answer(CfgFrm, Rec, false);
    click(c.Button(CfgFrm));
    // "Image" was set as the row asks, so no guard may have spoken: an unchanged setting must come
    // from the cancel and not from a refusal.
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(CfgFrm->EditCol->Color(), colours[0]);
    EXPECT_EQ(CfgFrm->EditCol2->Color(), colours[1]);
    EXPECT_EQ(CfgFrm->EditCol3->Color(), colours[2]);
    EXPECT_EQ(CfgFrm->EditFont1->Font().Data(), font);
    EXPECT_EQ(CfgFrm->Image1->Picture().Image(), picture);
    EXPECT_EQ(CfgFrm->OpenDialog2->FileName, pictureName);
    // Also guards the row itself: a Changed that was true from the start would make the confirmed
    // round prove nothing.
    EXPECT_FALSE(c.Changed(CfgFrm));

    c.Answer(CfgFrm, Rec, true);
    click(c.Button(CfgFrm));
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_TRUE(c.Changed(CfgFrm));
}

// An empty optional is the recorder's way of saying that the user cancelled.
std::optional<TColor> colourAnswer(bool Confirm) { return Confirm ? std::optional<TColor>(clNavy) : std::nullopt; }

const DialogCase kDialogCases[] = {
    {"TitleBackColor", false, [](TCfgFrm*, TDialogRecorder& r, bool ok) { r.ColorAnswers.push_back(colourAnswer(ok)); },
     [](TCfgFrm* f) -> TControl* { return f->BackColBt; }, [](TCfgFrm* f) { return f->EditCol->Color() == clNavy; }},
    {"ButtonsBackColor", false, [](TCfgFrm*, TDialogRecorder& r, bool ok) { r.ColorAnswers.push_back(colourAnswer(ok)); },
     [](TCfgFrm* f) -> TControl* { return f->BtBaclColBt; },
     [](TCfgFrm* f) { return f->EditCol2->Color() == clNavy; }},
    {"ButtonsColor", false, [](TCfgFrm*, TDialogRecorder& r, bool ok) { r.ColorAnswers.push_back(colourAnswer(ok)); },
     [](TCfgFrm* f) -> TControl* { return f->ButColBt; }, [](TCfgFrm* f) { return f->EditCol3->Color() == clNavy; }},
    {"SelectFont", false,
     [](TCfgFrm*, TDialogRecorder& r, bool ok) {
         r.FontAnswers.push_back(ok ? std::optional<TFontData>(TFontData{"Liberation Sans", -16, clRed, fsBold})
                                    : std::nullopt);
     },
     [](TCfgFrm* f) -> TControl* { return f->ScBtCar; },
     [](TCfgFrm* f) { return f->EditFont1->Font().Data() == TFontData{"Liberation Sans", -16, clRed, fsBold}; }},
    {"BackImage", true,
     [](TCfgFrm*, TDialogRecorder& r, bool ok) {
         // These lambdas have no access to the fixture, so they reach its folder as the current
         // directory, where the test wrote "pic.bmp". A launch or anything else that changed the
         // directory in between would break this row.
         r.FileAnswers.push_back(ok ? std::optional<std::string>((fs::current_path() / "pic.bmp").string())
                                    : std::nullopt);
     },
     [](TCfgFrm* f) -> TControl* { return f->BitBtn2; },
     [](TCfgFrm* f) {
         // Both parts count: the name alone would also be set by a picture that failed to load.
         return f->OpenDialog2->FileName == (fs::current_path() / "pic.bmp").string() &&
                f->Image1->Picture().Width() == 2;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cfg, CfgDialogTest, ::testing::ValuesIn(kDialogCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CfgAppearanceTest, DialogsOpenWithTheirOwnLastConfirmedValue)
{
    openWindows();
    CfgFrm->EditCol->SetColor(clRed);
    // The first click is confirmed with teal, the second cancelled.
    Rec.ColorAnswers = {clTeal, std::nullopt};
    click(CfgFrm->BackColBt);
    click(CfgFrm->BackColBt);
    click(CfgFrm->ButColBt);  // another dialog: black at first
    // The first question is black although the field is red: a dialog starts from its own last
    // confirmed value, not from the setting. The second click offers teal, and the other button's
    // dialog knows nothing of it.
    EXPECT_EQ(Rec.ColorQuestions, (std::vector<TColor>{clBlack, clTeal, clBlack}));

    Rec.FontAnswers = {TFontData{"Liberation Sans", -16, clRed, fsBold}, std::nullopt};
    click(CfgFrm->ScBtCar);
    click(CfgFrm->ScBtCar);
    // The font dialog opens with its own default first, then with the whole confirmed font, style
    // included.
    EXPECT_EQ(Rec.FontQuestions, (std::vector<TFontData>{TFontData{"MS Serif", -11, clBlack, 0},
                                                        TFontData{"Liberation Sans", -16, clRed, fsBold}}));
}

TEST_F(CfgAppearanceTest, PictureThatDoesNotLoadIsReportedAndItsNameStillSaved)
{
    openWindows();
    const auto picture = CfgFrm->Image1->Picture().Image();
    // The file is never created, so the loading itself fails after the name was accepted.
    const std::string missing = (FDir / "missing.bmp").string();
    CfgFrm->CheckImage->SetChecked(true);
    Rec.FileAnswers.push_back(missing);
    click(CfgFrm->BitBtn2);
    EXPECT_EQ(Rec.Errors, std::vector<std::string>{"Cannot open file " + missing});
    EXPECT_EQ(CfgFrm->Image1->Picture().Image(), picture);
    // The new name stays in place even though the old picture is still shown, and the Save below
    // writes that name.
    EXPECT_EQ(CfgFrm->OpenDialog2->FileName, missing);
    clickSave();
    EXPECT_NE(readFile(settingsFile()).find("\r\nBackImage=" + missing + "\r\n"), std::string::npos);
}

TEST_F(CfgAppearanceTest, LongPictureAndFontNamesAreKeptWholeAcrossRuns)
{
    // A picture in a deep folder: its name is longer than the old limit of 79.
    const fs::path deep = FDir / std::string(60, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    const std::string picture = (deep / "back.bmp").string();
    writeBitmap(picture, Qt::red);
    // A made-up face, so only the stored text can bring it back.
    const std::string face(40, 'F');
    openWindows();
    CfgFrm->CheckImage->SetChecked(true);
    Rec.FileAnswers.push_back(picture);
    Rec.FontAnswers.push_back(TFontData{face, -11, clBlack, 0});
    click(CfgFrm->BitBtn2);
    click(CfgFrm->ScBtCar);
    clickSave();
    // Two restarts, since the second also shows that the first one left the stored names whole.
    for (int run = 0; run < 2; ++run) {
        closeWindows();
        openWindows();
        EXPECT_EQ(Rec.Errors, std::vector<std::string>{}) << "run " << run;
        EXPECT_EQ(CfgFrm->OpenDialog2->FileName, picture);
        // The red pixel proves that the picture was loaded again from the long path, not just that
        // its name survived.
        EXPECT_EQ(CfgFrm->Image1->Picture().Image().pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(CfgFrm->EditFont1->Font().Name(), face);
    }
    const std::string saved = readFile(settingsFile());
    EXPECT_NE(saved.find("\r\nBackImage=" + picture + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nFont1=" + face + "\r\n"), std::string::npos) << saved;
}

TEST_F(CfgAppearanceTest, NamesTooLongForTheirSettingsLineAreRefusedAndNamed)
{
    openWindows();
    CfgFrm->CheckImage->SetChecked(true);
    const std::string oldPicture = CfgFrm->OpenDialog2->FileName;
    const TFontData oldFont = CfgFrm->EditFont1->Font().Data();
    // "BackImage=" leaves 245 bytes, "Font1=" 249.
    const std::string picture = "/" + std::string(241, 'p') + ".bmp";
    const std::string face(250, 'F');
    Rec.FileAnswers.push_back(picture);
    Rec.FontAnswers.push_back(TFontData{face, -11, clBlack, 0});
    click(CfgFrm->BitBtn2);
    click(CfgFrm->ScBtCar);
    EXPECT_EQ(Rec.Errors,
              (std::vector<std::string>{
                  "The picture file name \"" + picture + "\" is 246 bytes long; the settings hold at most 245: "
                  "choose a shorter one",
                  "The font name \"" + face + "\" is 250 bytes long; the settings hold at most 249: choose a "
                  "shorter one"}));
    // A refused name is not cut to fit; the previous one must still be there in full.
    EXPECT_EQ(CfgFrm->OpenDialog2->FileName, oldPicture);
    EXPECT_EQ(CfgFrm->EditFont1->Font().Data(), oldFont);
    // The dialog's own font is put back as well, otherwise its next opening would offer the
    // refused name.
    EXPECT_EQ(CfgFrm->FontDialog1->Font.Data(), (TFontData{"MS Serif", -11, clBlack, 0}));
}

TEST_F(CfgAppearanceTest, DefaultThenSaveGivesTheButtonFaceColourEverywhere)
{
    openWindows();
    CfgFrm->EditCol->SetColor(clRed);
    CfgFrm->EditCol2->SetColor(clTeal);
    CfgFrm->EditCol3->SetColor(clYellow);
    CfgFrm->EditFont1->Font().Assign(TFontData{"Liberation Sans", -19, clRed, fsBold});
    CfgFrm->CheckImage->SetChecked(true);
    CfgFrm->CheckStretch1->SetChecked(true);
    CfgFrm->CheckOnTop->SetChecked(true);
    CfgFrm->ComboBox2->SetItemIndex(2);
    CfgFrm->ComboBox3->SetItemIndex(1);
    const std::string pictureName = CfgFrm->OpenDialog2->FileName;
    // Saved once with other colours, so the bar differs from the defaults and the effect of the
    // button can be told from that of the second Save.
    clickSave();
    ASSERT_EQ(BarFrm->Panel2->Color(), clRed);

    click(CfgFrm->DefaultBt);
    EXPECT_EQ(CfgFrm->EditCol->Color(), clBtnFace);
    EXPECT_EQ(CfgFrm->EditCol2->Color(), clBtnFace);
    EXPECT_EQ(CfgFrm->EditCol3->Color(), clBtnFace);
    // Name, 8 points and black; the style is left.
    EXPECT_EQ(CfgFrm->EditFont1->Font().Data(), (TFontData{"cf_ MS Serif", -11, clBlack, fsBold}));
    // Nothing else is reset, and the bar waits for Save.
    EXPECT_TRUE(CfgFrm->CheckImage->Checked());
    EXPECT_TRUE(CfgFrm->CheckStretch1->Checked());
    EXPECT_TRUE(CfgFrm->CheckOnTop->Checked());
    EXPECT_EQ(CfgFrm->ComboBox2->ItemIndex(), 2);
    EXPECT_EQ(CfgFrm->ComboBox3->ItemIndex(), 1);
    EXPECT_EQ(CfgFrm->OpenDialog2->FileName, pictureName);
    // The bar is still red although the field has been reset, because Default touches the
    // configuration window only.
    EXPECT_EQ(BarFrm->Panel2->Color(), clRed);

    clickSave();
    EXPECT_EQ(BarFrm->Panel2->Color(), clBtnFace);
    EXPECT_EQ(BarFrm->Panel1->Color(), clBtnFace);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(BarFrm->TheButtons[n]->ColorBtnFace(), clBtnFace) << n;
    EXPECT_EQ(BarFrm->Font().Name(), "cf_ MS Serif");
    const std::string saved = readFile(settingsFile());
    // clBtnFace is a system colour with a negative number, so the settings must carry the minus
    // sign through as -16.
    EXPECT_NE(saved.find("\r\nBackColor1=-16\r\nBackColor2=-16\r\nButtonsColor=-16\r\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\r\nFont1=cf_ MS Serif\r\nColFont1=0\r\n"), std::string::npos) << saved;
}

// ---- renaming a section

struct RenameCase {
    const char* Name;
    int Lines;          // of "Items.txt"
    int Selected;       // in "Sections Names"
    const char* Typed;
    const char* Entry;  // the selected entry afterwards; nullptr: the list unchanged
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.Name; }

class CfgRenameTest : public CfgAppearanceTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(CfgRenameTest, ChangeRenamesTheEntryAndRewritesTheNamesFile)
{
    const RenameCase& c = GetParam();
    // Replaces the file from SetUp, and must do so before the windows open and read it.
    writeFile("Items.txt", JoinTextLines(names(c.Lines)));
    openWindows();
    CfgFrm->EditDir->SetText(FDir.string());
    CfgFrm->ComboBox1->SetItemIndex(c.Selected);
    CfgFrm->Edit1->SetText(c.Typed);
    const std::vector<std::string> barBefore = entries(BarFrm->ComboBox1);

    click(CfgFrm->ChangeBtn);

    std::vector<std::string> expected = names(c.Lines);
    // A null Entry leaves the expected list as it was, so the same checks then prove that nothing
    // was renamed.
    if (c.Entry)
        expected[static_cast<size_t>(c.Selected)] = c.Entry;
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(entries(CfgFrm->ComboBox1), expected);
    EXPECT_EQ(CfgFrm->ComboBox1->ItemIndex(), c.Selected);
    // The file must match the window's list in full, not just in the renamed line.
    EXPECT_EQ(readFile(FDir / "Items.txt"), JoinTextLines(expected));
    // The field is emptied after the change, also when the selected entry is past the tenth and
    // nothing was renamed.
    EXPECT_EQ(CfgFrm->Edit1->Text(), "");
    // The bar's list takes the names at the next Save.
    EXPECT_EQ(entries(BarFrm->ComboBox1), barBefore);
    clickSave();
    EXPECT_EQ(entries(BarFrm->ComboBox1), expected);
}

// The new entry is the index plus one, then ") ", then the name in capitals: index 2 with "tools &
// more" gives "3) TOOLS & MORE". Only ASCII letters are raised; the two bytes of an accented
// letter pass unchanged. When adding rows, keep hex digits from following an escape directly, as
// they would be read as part of it.
const RenameCase kRenameCases[] = {
    {"ThirdSection", 10, 2, "tools & more", "3) TOOLS & MORE"},
    {"FirstSection", 10, 0, "Mixed Case 9", "1) MIXED CASE 9"},
    {"TenthSectionAccentsKept", 10, 9, "caf\xC3\xA9 \xC3\xA0 la carte", "10) CAF\xC3\xA9 \xC3\xA0 LA CARTE"},
    {"EmptyNameLeavesThePrefix", 10, 3, "", "4) "},
    {"EntryPastTheTenthIsNoSection", 12, 10, "extra", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cfg, CfgRenameTest, ::testing::ValuesIn(kRenameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CfgAppearanceTest, RenameIntoAFolderThatCannotTakeTheFileIsReported)
{
    openWindows();
    const fs::path missing = FDir / "no such folder";
    // The folder does not exist and must not be created, so writing the names file fails.
    CfgFrm->EditDir->SetText(missing.string());
    CfgFrm->ComboBox1->SetItemIndex(1);
    CfgFrm->Edit1->SetText("desk");
    click(CfgFrm->ChangeBtn);
    EXPECT_EQ(Rec.Errors, std::vector<std::string>{"Cannot create file " + (missing / "Items.txt").string()});
    // The list is changed before the file is written, so the new entry stays even though the write
    // failed.
    EXPECT_EQ(entries(CfgFrm->ComboBox1)[1], "2) DESK");
    // The text remains in the field, already in capitals: it is cleared only once the file was
    // written, which lets the user try again with another folder.
    EXPECT_EQ(CfgFrm->Edit1->Text(), "DESK");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(readFile(FDir / "Items.txt"), tenSections());
}

TEST_F(CfgAppearanceTest, RenameWithAnEmptyFolderWritesIntoTheFolderTheProgramRunsFrom)
{
    // An empty "Change Tovra Directory" (not set up yet) means the program
    // folder, as for the toggle pictures: never "/Items.txt".
    const fs::path namesFile = programDir() / "Items.txt";
    const std::optional<std::string> before =
        fs::exists(namesFile) ? std::optional<std::string>(readFile(namesFile)) : std::nullopt;
    openWindows();
    // This check may end the test early, so it comes before the click, while there is nothing to
    // put back yet.
    ASSERT_EQ(CfgFrm->EditDir->Text(), "");
    CfgFrm->ComboBox1->SetItemIndex(2);
    CfgFrm->Edit1->SetText("tools");
    click(CfgFrm->ChangeBtn);
    // The result is read into memory first, so that the folder can be restored before any check
    // looks at it.
    const std::string written = fs::exists(namesFile) ? readFile(namesFile) : std::string();
    // Put back as it was: the old content if there was a file, otherwise no file at all.
    if (before)
        writeFile(namesFile, *before);
    else
        fs::remove(namesFile);
    EXPECT_EQ(Rec.Errors, std::vector<std::string>{});
    std::vector<std::string> expected = names(10);
    expected[2] = "3) TOOLS";
    EXPECT_EQ(written, JoinTextLines(expected));
    // The names file in the current folder must stay as it was, which shows that the empty field
    // was not taken to mean the current directory.
    EXPECT_EQ(readFile(FDir / "Items.txt"), tenSections());
}

TEST_F(CfgAppearanceTest, RenameWritesIntoTheProgramFolderNotTheCurrentOne)
{
    // A folder other than the current one, so that the two possible targets of the write can be
    // told apart.
    const fs::path other = FDir / "program";
    fs::create_directories(other);
    openWindows();
    CfgFrm->EditDir->SetText(other.string());
    CfgFrm->ComboBox1->SetItemIndex(5);
    CfgFrm->Edit1->SetText("web");
    click(CfgFrm->ChangeBtn);
    EXPECT_TRUE(Rec.Errors.empty());
    std::vector<std::string> expected = names(10);
    expected[5] = "6) WEB";
    EXPECT_EQ(readFile(other / "Items.txt"), JoinTextLines(expected));
    // The file read at the start lies in the current folder and must not be touched by the rename.
    EXPECT_EQ(readFile(FDir / "Items.txt"), tenSections());
}

// ---- text holding line ends

// Text with a line end can reach every field that is saved: typed or
// dropped as text into a field, or chosen in a dialog. None of it may plant
// a line of its own in the settings file or the names file: a field's text
// is stored up to its first line end, and a name from a dialog holding one
// is refused (a name is never cut into another one), the setting kept.
struct LineEndCase {
    const char* Name;
    // Runs after the windows are open and only enters the text; the test itself saves. The
    // recorder is passed in for the rows that answer a dialog.
    std::function<void(TDialogRecorder& Rec, const fs::path& Dir)> Enter;
    std::string Stored; // in the settings file then the names file ("@": the test folder)
    std::string Error;  // the message shown, "" for none
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.Name; }

// The fields are cut at the first line end and give no error; the names from dialogs are refused,
// give a message and leave the old value. Most Stored texts end in a line break right after the
// value, so a remainder still attached to it would not match. The rows use a bare line feed, a
// bare carriage return and both together, as each of them can end a line.
const LineEndCase kLineEndCases[] = {
    {"Caption", [](TDialogRecorder&, const fs::path&) { CfgFrm->TheCaptions[1]->SetText("Docs\nPLANTED=1"); },
     "[Config.Caption]\r\n1=Docs\r\n\r\n", ""},
    {"Program",
     [](TDialogRecorder&, const fs::path&) { CfgFrm->ThePrograms[2]->SetText("'/bin/doc\r\nPLANTED=1\nx'"); },
     "[Config.Prog]\r\n2='/bin/doc\r\n\r\n", ""},
    {"BrowseDialog",
     [](TDialogRecorder& Rec, const fs::path&) {
         Rec.FileAnswers.push_back(std::string("/bin/doc\nPLANTED=1"));
         // The browse buttons are on another page, which has to be in front for the mouse click;
         // the first page is brought back afterwards.
         CfgFrm->TabbedNotebook1->SetPageIndex(1);
         click(CfgFrm->BrowseBt[3]);
         CfgFrm->TabbedNotebook1->SetPageIndex(0);
     },
     "\r\nEditDir=\r\n",
     "The file name \"/bin/doc\\nPLANTED=1\" holds a line break, which a settings line cannot hold: rename it or "
     "choose another"},
    {"FolderField",
     [](TDialogRecorder&, const fs::path& Dir) { CfgFrm->EditDir->SetText(Dir.string() + "\rPLANTED=1"); },
     "\r\nEditDir=@\r\n", ""},
    {"FolderDialog",
     [](TDialogRecorder& Rec, const fs::path&) {
         Rec.DirectoryAnswers.push_back(std::string("/opt/x\nPLANTED=1"));
         CfgFrm->SpeedButton1->Click();
     },
     "\r\nDir=\r\nEditDir=\r\n",
     "The folder name \"/opt/x\\nPLANTED=1\" holds a line break, which a settings line cannot hold: rename it or "
     "choose another"},
    {"PictureDialog",
     [](TDialogRecorder& Rec, const fs::path&) {
         // Without the check box the picture button would refuse with its own message before any
         // dialog opened.
         CfgFrm->CheckImage->SetChecked(true);
         Rec.FileAnswers.push_back(std::string("/p/a\nPLANTED=1.bmp"));
         click(CfgFrm->BitBtn2);
     },
     "\r\nBackImage=" + programDir().string() + "/nuvole.bmp\r\n",
     "The picture file name \"/p/a\\nPLANTED=1.bmp\" holds a line break, which a settings line cannot hold: rename "
     "it or choose another"},
    {"FontDialog",
     [](TDialogRecorder& Rec, const fs::path&) {
         // The message shows the line break as visible escapes, so the error text itself stays on
         // one line.
         Rec.FontAnswers.push_back(TFontData{"Sans\r\nPLANTED=1", -11, clBlack, 0});
         click(CfgFrm->ScBtCar);
     },
     "\r\nFont1=cf_ MS Serif\r\n",
     "The font name \"Sans\\r\\nPLANTED=1\" holds a line break, which a settings line cannot hold: rename it or "
     "choose another"},
    {"SectionRename",
     [](TDialogRecorder&, const fs::path& Dir) {
         // The names file has to go to the test folder, where the test reads it back.
         CfgFrm->EditDir->SetText(Dir.string());
         CfgFrm->ComboBox1->SetItemIndex(1);
         CfgFrm->Edit1->SetText("tools\nPLANTED=1");
         click(CfgFrm->ChangeBtn);
     },
     "Section name 1\r\n2) TOOLS\r\nSection name 3\r\n", ""},
};

class CfgLineEndTest : public CfgAppearanceTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(CfgLineEndTest, PlantsNoLineInTheSettingsOrNamesFile)
{
    const LineEndCase& c = GetParam();
    openWindows();
    c.Enter(Rec, FDir);
    clickSave();
    EXPECT_EQ(Rec.Errors, c.Error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Error});
    // Both files are searched as one text, so a row need not say which of them its Stored text
    // belongs to.
    const std::string files = readFile(settingsFile()) + readFile(FDir / "Items.txt");
    // Only a line that begins with the planted text counts, after a line feed here and after a
    // carriage return below.
    EXPECT_EQ(files.find("\nPLANTED"), std::string::npos) << files;
    EXPECT_EQ(files.find("\rPLANTED"), std::string::npos) << files;
    std::string stored = c.Stored;
    // Replaces the first "@" only, which is enough as no row has more than one.
    if (const size_t at = stored.find('@'); at != std::string::npos)
        stored.replace(at, 1, FDir.string());
    // The absence of a planted line is not sufficient: the part that is kept must really have been
    // stored.
    EXPECT_NE(files.find(stored), std::string::npos) << files;
}

INSTANTIATE_TEST_SUITE_P(Cfg, CfgLineEndTest, ::testing::ValuesIn(kLineEndCases),
                         [](const auto& info) { return std::string(info.param.Name); });
