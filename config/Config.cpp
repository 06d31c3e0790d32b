#include "config/Config.h"

#include "app/Tools1.h"
#include "bar/Main.h"
#include "ini/BigIni.h"
#include "ini/LineFormat.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

const std::string kConfig = "Config";
// Settings beyond the design's, in a section of Tovra's own.
const std::string kKeys = "Tovra.Keys";

// A file or font name is kept whole, never cut into another name: one that
// would not fit its settings line ("BackImage=" or "Font1=" and the name,
// 255 bytes in all) is refused when it is chosen.
constexpr std::size_t kSettingsLineMax = 255;

std::size_t roomFor(const std::string& Key) { return kSettingsLineMax - Key.size() - 1; }

[[noreturn]] void refuseName(const std::string& Key, const std::string& What, const std::string& Name)
{
    throw Exception("The " + What + " \"" + Name + "\" is " + std::to_string(Name.size()) +
                    " bytes long; the settings hold at most " + std::to_string(roomFor(Key)) +
                    ": choose a shorter one");
}

// A name is never cut into another one at a line end either: one holding a
// line end (CR or LF) or a Ctrl-Z, which its settings line cannot hold, is
// refused, the name shown with those written out.
void refuseLineEnds(const std::string& What, const std::string& Name)
{
    if (IniLine::CutAtLineEnd(Name).size() == Name.size())
        return;
    std::string shown;
    for (const char c : Name)
        shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == 26 ? "^Z" : std::string(1, c);
    throw Exception("The " + What + " \"" + shown +
                    "\" holds a line break, which a settings line cannot hold: rename it or choose another");
}

// A stored value for a line of standard error: control bytes written out
// as "\xNN", so that no value ends the line or starts another.
std::string shownOnOneLine(const std::string& Value)
{
    std::string out;
    for (const char c : Value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The bar's place on the desktop, absolute pixels: its left edge for
// "Right", "Left" and "Center", its top for "Up" (those for "Down" and
// "Middle" are the bar's own).
constexpr int kBarLeftRight = 673;
constexpr int kBarLeftLeft = 10;
constexpr int kBarLeftCenter = 348;
constexpr int kBarTopUp = 10;

// "Pos1" and "Pos2" select by their low 16 bits, taken as signed; a value
// other than 0 to 2 selects nothing.
int positionIndex(int32_t Stored)
{
    const auto low = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Stored) & 0xFFFFu));
    return low >= 0 && low <= 2 ? low : -1;
}

template <class T>
T* place(T* Control, int Left, int Top, int Width, int Height)
{
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}

template <class T>
T* captioned(T* Control, const std::string& Caption, int Left, int Top, int Width, int Height)
{
    Control->SetCaption(Caption);
    return place(Control, Left, Top, Width, Height);
}

// A label sized to its caption, at (Left, Top).
TLabel* label(TControl* Parent, std::string Name, const std::string& Caption, int Left, int Top)
{
    auto* l = new TLabel(Parent, std::move(Name));
    l->SetCaption(Caption);
    l->MoveTo(Left, Top);
    return l;
}

// The glyph of the folder button: a closed folder, 16 x 16; the lower left
// pixel is the transparent colour.
QImage folderGlyph()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    p.setPen(QColor(128, 128, 0));
    p.setBrush(QColor(255, 255, 0));
    p.drawRect(1, 3, 6, 2);
    p.drawRect(1, 5, 13, 8);
    p.end();
    return img;
}

// A first start: the store's settings file does not exist at all. A file
// that exists but could not be read has a store without a file name.
bool noSettingsFile(const TBiggerIniFile& Store)
{
    struct stat st{};
    return !Store.FileName().empty() && ::lstat(Store.FileName().c_str(), &st) != 0 && errno == ENOENT;
}

} // namespace

std::string programFolder()
{
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string defaultBackImage()
{
    return programFolder() + PathDelim + "nuvole.bmp";
}

TCfgFrm::~TCfgFrm()
{
    if (CfgFrm == this)
        CfgFrm = nullptr;
}

TCfgFrm::TCfgFrm(TApplication& App) : TForm(App, "CfgFrm")
{
    SetCaption("Configura");
    SetBorderStyle(bsSingle);
    SetPosition(poScreenCenter);
    SetBounds(ScreenWidth() / 2 - 565 / 2, ScreenHeight() / 2 - 497 / 2, 565, 497);
    Font().SetName("MS Serif");
    Font().SetHeight(-13);

    TabbedNotebook1 = place(new TTabbedNotebook(this, "TabbedNotebook1"), 0, 0, 553, 417);
    TabbedNotebook1->SetTabsPerRow(4);
    TabbedNotebook1->TabFont().SetName("MS Sans Serif");
    std::vector<std::string> pages{"Main"};
    for (int k = 1; k <= 10; ++k)
        pages.push_back("Section " + std::to_string(k));
    TabbedNotebook1->SetPages(pages);
    TabbedNotebook1->SetPageIndex(0);

    buildMainPage();
    buildSlotPages();

    CloseBt = captioned(new TButton(this, "CloseBt"), "Close", 20, 432, 120, 25);
    SaveBt = captioned(new TButton(this, "SaveBt"), "Save", 219, 432, 120, 25);
    SaveBt->Font().SetStyle(fsBold);
    SaveBt->SetDefault(true);
    SavecloseBt = captioned(new TButton(this, "SavecloseBt"), "Save and close", 416, 432, 120, 25);
    // Esc closes the window as its Close button does.
    CloseBt->SetCancel(true);

    OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
    OpenDialog1->Filter = "Programs|*";
    OpenDialog1->Options = ofExecutables | ofDesktopEntries | ofFileMustExist;
    OpenDialog1->Places = DesktopEntryFolders();
    OpenDialog2 = new TOpenDialog(this, "OpenDialog2");
    OpenDialog2->Filter = "Image|*.bmp";
    OpenDialog2->InitialDir = programFolder();
    ColorDialog = new TColorDialog(this, "ColorDialog");
    ColorDialog2 = new TColorDialog(this, "ColorDialog2");
    ColorDialog3 = new TColorDialog(this, "ColorDialog3");
    FontDialog1 = new TFontDialog(this, "FontDialog1");
    FontDialog1->Font.Assign(TFontData{"MS Serif", -11, clBlack, 0});
    SelDirDialog = new TProSelDirDialog(this, "SelDirDialog");

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    for (int n = 1; n <= 100; ++n) {
        BrowseBt[n]->OnClick = [this](TObject* s) { BrowseBtAllClick(s); };
        EditProg[n]->OnDragOver = [this](TObject* s, const TDragData& d, bool& a) { EditProgAllDragOver(s, d, a); };
        EditProg[n]->OnDragDrop = [this](TObject* s, const TDragData& d) { EditProgAllDragDrop(s, d); };
    }
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    CloseBt->OnClick = [this](TObject* s) { CloseBtClick(s); };
    SaveBt->OnClick = [this](TObject* s) { SaveBtClick(s); };
    SavecloseBt->OnClick = [this](TObject* s) { SavecloseBtClick(s); };
    BackColBt->OnClick = [this](TObject* s) { BackColBtClick(s); };
    BtBaclColBt->OnClick = [this](TObject* s) { BtBaclColBtClick(s); };
    ButColBt->OnClick = [this](TObject* s) { ButColBtClick(s); };
    ScBtCar->OnClick = [this](TObject* s) { ScBtCarClick(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    CheckStretch1->OnClick = [this](TObject* s) { CheckStretch1Click(s); };
    DefaultBt->OnClick = [this](TObject* s) { DefaultBtClick(s); };
    ChangeBtn->OnClick = [this](TObject* s) { ChangeBtnClick(s); };
}

void TCfgFrm::buildMainPage()
{
    TTabPage* page = TabbedNotebook1->Page(0);

    GroupBox1 = captioned(new TGroupBox(page, "GroupBox1"), "Background", 8, 8, 505, 169);
    BackColBt = captioned(new TButton(GroupBox1, "BackColBt"), "Title BackColor", 8, 20, 105, 22);
    EditCol = place(new TEdit(GroupBox1, "EditCol"), 128, 20, 57, 22);
    EditCol->SetEnabled(false);
    // Designed on the page at (16, 64), which is (8, 56) in the group.
    BtBaclColBt = captioned(new TButton(GroupBox1, "BtBaclColBt"), "Buttons BackColor", 8, 56, 105, 22);
    EditCol2 = place(new TEdit(GroupBox1, "EditCol2"), 128, 48, 57, 22);
    ButColBt = captioned(new TButton(GroupBox1, "ButColBt"), "Buttons Color", 8, 78, 105, 22);
    EditCol3 = place(new TEdit(GroupBox1, "EditCol3"), 128, 78, 57, 22);
    for (TEdit* e : {EditCol, EditCol2, EditCol3})
        e->SetColor(clBtnFace);
    ScBtCar = captioned(new TButton(GroupBox1, "ScBtCar"), "Select Font", 8, 107, 105, 22);
    EditFont1 = place(new TEdit(GroupBox1, "EditFont1"), 128, 107, 57, 22);
    EditFont1->Font().Assign(TFontData{"MS Serif", -11, clBlack, 0});
    EditFont1->SetText("A,B,C a,b,c...");
    DefaultBt = captioned(new TButton(GroupBox1, "DefaultBt"), "Default ", 8, 142, 177, 21);
    DefaultBt->Font().SetStyle(fsBold);
    CheckUppercase = captioned(new TCheckBox(GroupBox1, "CheckUppercase"), "Uppercase", 192, 112, 70, 17);
    ProPanel1 = place(new TProPanel(GroupBox1, "ProPanel1"), 262, 16, 2, 145);
    CheckImage = captioned(new TCheckBox(GroupBox1, "CheckImage"), "Image", 272, 20, 57, 17);
    BitBtn2 = captioned(new TBitBtn(GroupBox1, "BitBtn2"), "BackImage", 272, 44, 65, 29);
    ProBorder1 = place(new TProBorder(GroupBox1, "ProBorder1"), 344, 16, 145, 129);
    Image1 = place(new TImage(GroupBox1, "Image1"), 346, 18, 141, 125);
    CheckStretch1 = captioned(new TCheckBox(GroupBox1, "CheckStretch1"), "Stretch", 392, 150, 65, 17);

    GroupBox2 = captioned(new TGroupBox(page, "GroupBox2"), "Position on desktop", 8, 186, 177, 87);
    GroupBox2->Font().Assign(TFontData{"MS Serif", -11, clBlack, 0});
    Label1 = label(GroupBox2, "Label1", "Horizontal", 8, 24);
    ComboBox2 = place(new TComboBox(GroupBox2, "ComboBox2"), 68, 20, 85, 21);
    ComboBox2->Items().SetStrings({"Right", "Left", "Center"});
    Label2 = label(GroupBox2, "Label2", "Vertical", 8, 56);
    ComboBox3 = place(new TComboBox(GroupBox2, "ComboBox3"), 68, 52, 85, 21);
    ComboBox3->Items().SetStrings({"Up", "Down", "Middle"});

    GroupBox3 = captioned(new TGroupBox(page, "GroupBox3"), "Sections Names", 192, 186, 321, 103);
    ProLabel1 = new TProLabel(GroupBox3, "ProLabel1");
    ProLabel1->Font().SetHeight(-13);
    ProLabel1->SetCaption("To rename Tovra sections, select a name, type new name and click Change button.");
    ProLabel1->SetBounds(8, 16, 113, 81);
    Label3 = new TLabel(GroupBox3, "Label3");
    Label3->Font().Assign(TFontData{"MS Serif", -11, clBlack, fsUnderline});
    Label3->SetCaption("Select a section:");
    Label3->MoveTo(120, 16);
    ComboBox1 = place(new TComboBox(GroupBox3, "ComboBox1"), 199, 14, 114, 19);
    ComboBox1->Font().SetHeight(-9);
    ComboBox1->Items().SetStrings({DefaultSections.begin(), DefaultSections.end()});
    // The three hints of the group share one small underlined font, so that
    // they fit beside the fields.
    Label4 = new TLabel(GroupBox3, "Label4");
    Label4->Font().Assign(Label3->Font());
    Label4->SetCaption("Type a new name:");
    Label4->MoveTo(120, 46);
    Edit1 = place(new TEdit(GroupBox3, "Edit1"), 199, 43, 114, 20);
    Edit1->Font().SetHeight(-9);
    Label5 = new TLabel(GroupBox3, "Label5");
    Label5->Font().Assign(Label3->Font());
    Label5->SetCaption("Click the button:");
    Label5->MoveTo(120, 76);
    ChangeBtn = captioned(new TButton(GroupBox3, "ChangeBtn"), "Change", 200, 72, 114, 22);

    GroupBox4 = captioned(new TGroupBox(page, "GroupBox4"), "Change Tovra Directory", 8, 280, 177, 57);
    EditDir = place(new TEdit(GroupBox4, "EditDir"), 8, 24, 121, 25);
    SpeedButton1 = place(new TSpeedButton(GroupBox4, "SpeedButton1"), 144, 24, 25, 25);
    SpeedButton1->Glyph().SetImage(folderGlyph());

    // A screen reader names each field of the page by its group and what
    // labels it (a label, or the button beside it that sets it). A list is
    // named by its entry shown on this desktop, so its label and group
    // describe it.
    EditCol->SetAccessibleName("Background, Title BackColor");
    EditCol2->SetAccessibleName("Background, Buttons BackColor");
    EditCol3->SetAccessibleName("Background, Buttons Color");
    EditFont1->SetAccessibleName("Background, Font sample");
    Label1->SetFocusControl(ComboBox2);
    ComboBox2->SetAccessibleDescription("Position on desktop, Horizontal");
    Label2->SetFocusControl(ComboBox3);
    ComboBox3->SetAccessibleDescription("Position on desktop, Vertical");
    Label3->SetFocusControl(ComboBox1);
    ComboBox1->SetAccessibleDescription("Sections Names, Select a section");
    Label4->SetFocusControl(Edit1);
    Edit1->SetAccessibleName("Sections Names, Type a new name");
    EditDir->SetAccessibleName("Change Tovra Directory");
    SpeedButton1->SetAccessibleName("Change Tovra Directory, Choose folder");

    CheckSmall = captioned(new TCheckBox(page, "CheckSmall"), "Small Bar On Use", 224, 296, 97, 17);
    CheckMin = captioned(new TCheckBox(page, "CheckMin"), "Minimize On Use", 368, 296, 97, 17);
    CheckResize = captioned(new TCheckBox(page, "CheckResize"), "Authomatic Resize", 224, 320, 97, 17);
    CheckResize->SetChecked(true);
    CheckOnTop = captioned(new TCheckBox(page, "CheckOnTop"), "Stay On Top", 368, 320, 89, 17);

    // Below the options, where the page has room.
    LabelKey = label(page, "LabelKey", "Global Key", 224, 342);
    EditKey = place(new TKeyEdit(page, "EditKey"), 296, 339, 145, 17);
    EditKey->SetHint("Press a key combination; Backspace or Delete: no global key");
    EditKey->SetShowHint(true);
    LabelKey->SetFocusControl(EditKey);
    EditKey->SetAccessibleName("Global Key");
}

void TCfgFrm::buildSlotPages()
{
    for (int n = 1; n <= 100; ++n) {
        const int k = (n - 1) / 10 + 1;     // page of slot n
        const int pos = n - (k - 1) * 10;   // 1..10 on its page
        const int left = pos <= 5 ? 8 : 272;
        const int top = 8 + 64 * ((pos - 1) % 5);
        const std::string num = std::to_string(n);

        TGroupBox* box = new TGroupBox(TabbedNotebook1->Page(k), "SlotBox" + num);
        captioned(box, "Button " + num, left, top, 233, 57);
        TLabel* capLabel = label(box, "CapLabel" + num, "Edit Caption", 8, 14);
        TLabel* progLabel = label(box, "ProgLabel" + num, "Edit Program", 92, 14);
        slotBox[n] = box;
        EditCap[n] = place(new TEdit(box, "EditCap" + num), 8, 32, 69, 20);
        EditProg[n] = place(new TEdit(box, "EditProg" + num), 92, 32, 69, 20);
        BrowseBt[n] = captioned(new TButton(box, "BrowseBt" + num), "Browse", 176, 32, 40, 20);
        BrowseBt[n]->SetTag(pos);
        // A screen reader names each field by its group and its label, so
        // that the hundred alike fields tell apart.
        capLabel->SetFocusControl(EditCap[n]);
        progLabel->SetFocusControl(EditProg[n]);
        EditCap[n]->SetAccessibleName(box->Caption() + ", Edit Caption");
        EditProg[n]->SetAccessibleName(box->Caption() + ", Edit Program");
        BrowseBt[n]->SetAccessibleName(box->Caption() + ", Browse");
    }
}

void TCfgFrm::FormCreate(TObject* /*Sender*/)
{
    // The section names are the bar's: made first, it has read the names
    // file, or reported why not and taken the built-in names, so one error
    // box says it and the settings are still loaded (every later save
    // writes all slot fields).
    ComboBox1->Items().Assign(BarFrm->ComboBox1->Items());
    ComboBox1->SetItemIndex(0);
    for (int n = 1; n <= 100; ++n)
        TheCaptions[n] = EditCap[n];
    for (int n = 1; n <= 100; ++n)
        ThePrograms[n] = EditProg[n];
    LoadConfig();
    Appearence();
    BarFrm->ComboBox1Change(this);
}

void TCfgFrm::FormActivate(TObject* /*Sender*/)
{
    // Turn to the page of the bar's section; with no section, stay.
    const int s = BarFrm->ComboBox1->ItemIndex();
    if (s >= 0 && s <= 9) {
        ComboBox1->SetItemIndex(s);
        TabbedNotebook1->SetPageIndex(s + 1);
    }
}

void TCfgFrm::FormDestroy(TObject* /*Sender*/)
{
    // Every run ends with a save. If it fails, the error is shown, the
    // store is kept and the program still ends.
    SaveConfig();
    DoDropIniFile();
}

void TCfgFrm::BrowseBtAllClick(TObject* Sender)
{
    // slot = section x 10 + Tag, section = page - 1
    const int ix = (TabbedNotebook1->PageIndex() - 1) * 10 + static_cast<TComponent*>(Sender)->Tag();
    DoSelectExecDialog(ix);
}

void TCfgFrm::DoSelectExecDialog(int ix)
{
    // The dialog starts from the stored command line, not the field's text;
    // the chosen path, like any command line, is cut to 255 bytes by Save.
    OpenDialog1->FileName = Programs.at(ix);
    if (!OpenDialog1->Execute())
        return;
    refuseLineEnds("file name", OpenDialog1->FileName);
    ThePrograms.at(ix)->SetText(OpenDialog1->FileName);
}

void TCfgFrm::EditProgAllDragOver(TObject* /*Sender*/, const TDragData& Source, bool& Accept)
{
    // A program field holds one program.
    Accept = Source.Files.size() == 1;
}

void TCfgFrm::EditProgAllDragDrop(TObject* Sender, const TDragData& Source)
{
    for (int ix = 1; ix <= 100; ++ix)
        if (ThePrograms[ix] == Sender)
            TakeDroppedFile(ix, Source.Files.front());
}

void TCfgFrm::TakeDroppedFile(int ix, const std::string& File)
{
    // Stored on a settings line, the name must fit on one: a line end in
    // it would plant lines of its own in the file.
    refuseLineEnds("file name", File);
    ThePrograms.at(ix)->SetText(QuoteCommandWord(File));
    if (!TheCaptions.at(ix)->Text().empty())
        return;
    std::string name = IsDesktopEntry(File) ? DesktopEntryName(File) : std::string();
    if (name.empty()) {
        std::string base = File;
        while (base.size() > 1 && base.back() == PathDelim)
            base.pop_back();
        name = std::filesystem::path(base).stem().string();
    }
    // An entry's name may hold an escaped line end: the caption is one line.
    name = IniLine::CutAtLineEnd(name);
    TheCaptions[ix]->SetText(CutUtf8(name, kCaptionMax));
}

void TCfgFrm::SpeedButton1Click(TObject* /*Sender*/)
{
    const std::string previous = SelDirDialog->Directory;
    if (!SelDirDialog->Execute())
        return;
    try {
        refuseLineEnds("folder name", SelDirDialog->Directory);
    } catch (const Exception&) {
        SelDirDialog->Directory = previous;
        throw;
    }
    EditDir->SetText(SelDirDialog->Directory);
}

void TCfgFrm::CloseBtClick(TObject* /*Sender*/)
{
    Close();
}

void TCfgFrm::SaveBtClick(TObject* /*Sender*/)
{
    SaveConfig();
    BarFrm->ComboBox1Change(this);
    Appearence();
}

void TCfgFrm::SavecloseBtClick(TObject* /*Sender*/)
{
    SaveConfig();
    BarFrm->ComboBox1Change(this);
    Appearence();
    Close();
}

void TCfgFrm::Appearence()
{
    TBarFrm* bar = BarFrm;
    bar->Panel2->SetColor(EditCol->Color());
    bar->Panel1->SetColor(EditCol2->Color());
    // The buttons draw with the bar's font; the style shows in the sample only.
    bar->Font().SetName(EditFont1->Font().Name());
    bar->Font().SetColor(EditFont1->Font().Color());
    bar->Font().SetSize(EditFont1->Font().Size());
    bar->Image1->Picture().Assign(Image1->Picture());
    bar->ComboBox1->Items().Assign(ComboBox1->Items());
    bar->ComboBox1->SetItemIndex(0);
    switch (ComboBox2->ItemIndex()) {
    case 0: bar->PlaceLeft(kBarLeftRight); break;
    case 1: bar->PlaceLeft(kBarLeftLeft); break;
    case 2: bar->PlaceLeft(kBarLeftCenter); break;
    default: break; // no selection: the bar stays where it is
    }
    // The bar is 80 high only after a launch that made it small.
    const bool launchSmall = bar->Height() == TBarFrm::LaunchSmallHeight;
    switch (ComboBox3->ItemIndex()) {
    case 0: bar->PlaceTop(kBarTopUp); break;
    case 1: bar->PlaceTop(launchSmall ? TBarFrm::TopDownSmall : TBarFrm::TopDownFull); break;
    case 2: bar->PlaceTop(launchSmall ? TBarFrm::TopMiddleSmall : TBarFrm::TopMiddleFull); break;
    default: break;
    }
    bar->Image1->SetVisible(CheckImage->Checked());
    bar->Image1->SetStretch(CheckStretch1->Checked());
    bar->SetFormStyle(CheckOnTop->Checked() ? fsStayOnTop : fsNormal);
    for (int n = 1; n <= 10; ++n)
        bar->TheButtons[static_cast<size_t>(n)]->SetColorBtnFace(EditCol3->Color());
    // Selected by program: the buttons are refilled at the bar's next
    // activation.
    if (const int k = ComboBox1->ItemIndex(); k >= 0 && k <= 9)
        bar->ComboBox1->SetItemIndex(k);
}

void TCfgFrm::BackColBtClick(TObject* /*Sender*/)
{
    if (ColorDialog->Execute())
        EditCol->SetColor(ColorDialog->Color);
}

void TCfgFrm::BtBaclColBtClick(TObject* /*Sender*/)
{
    if (CheckImage->Checked())
        throw Exception("You have an Image as background: deselect Image Check Box");
    if (ColorDialog2->Execute())
        EditCol2->SetColor(ColorDialog2->Color);
}

void TCfgFrm::ButColBtClick(TObject* /*Sender*/)
{
    if (ColorDialog3->Execute())
        EditCol3->SetColor(ColorDialog3->Color);
}

void TCfgFrm::ScBtCarClick(TObject* /*Sender*/)
{
    // A cancelled dialog leaves the sample as it was; so does a face name
    // too long to be stored or holding a line end, and the dialog keeps its
    // previous font.
    const TFontData previous = FontDialog1->Font.Data();
    if (!FontDialog1->Execute())
        return;
    if (const std::string name = FontDialog1->Font.Name(); name.size() > roomFor("Font1")) {
        FontDialog1->Font.Assign(previous);
        refuseName("Font1", "font name", name);
    } else if (IniLine::CutAtLineEnd(name).size() != name.size()) {
        FontDialog1->Font.Assign(previous);
        refuseLineEnds("font name", name);
    }
    EditFont1->Font().Assign(FontDialog1->Font);
}

void TCfgFrm::BitBtn2Click(TObject* /*Sender*/)
{
    if (!CheckImage->Checked())
        throw Exception("You have to select Image Check Box above!");
    // The chosen name stays in the dialog even when the picture does not
    // load: Save stores it. A name too long to be stored, or holding a line
    // end, is refused and the dialog keeps the previous one.
    const std::string previous = OpenDialog2->FileName;
    if (!OpenDialog2->Execute())
        return;
    if (const std::string name = OpenDialog2->FileName; name.size() > roomFor("BackImage")) {
        OpenDialog2->FileName = previous;
        refuseName("BackImage", "picture file name", name);
    } else if (IniLine::CutAtLineEnd(name).size() != name.size()) {
        OpenDialog2->FileName = previous;
        refuseLineEnds("picture file name", name);
    }
    Image1->Picture().LoadFromFile(OpenDialog2->FileName);
}

void TCfgFrm::CheckStretch1Click(TObject* /*Sender*/)
{
    // The one setting the bar takes at once, without Save.
    Image1->SetStretch(CheckStretch1->Checked());
    BarFrm->Image1->SetStretch(CheckStretch1->Checked());
}

void TCfgFrm::DefaultBtClick(TObject* /*Sender*/)
{
    for (TEdit* e : {EditCol, EditCol2, EditCol3})
        e->SetColor(clBtnFace);
    EditFont1->Font().SetName("cf_ MS Serif");
    EditFont1->Font().SetSize(8);
    EditFont1->Font().SetColor(clBlack);
}

void TCfgFrm::ChangeBtnClick(TObject* /*Sender*/)
{
    // The name is one line of the names file.
    std::string name = UpperCase(Edit1->Text());
    name = IniLine::CutAtLineEnd(name);
    Edit1->SetText(name);
    // Entry k (0 to 9) names section k; its new text is the section's
    // number, ") " and the name ("3) TOOLS" for k = 2). An entry past the
    // tenth (from a longer names file) is no section and stays as it is.
    if (const int k = ComboBox1->ItemIndex(); k >= 0 && k <= 9) {
        TStrings& items = ComboBox1->Items();
        items.Delete(k);
        items.Insert(k, std::to_string(k + 1) + ") " + Edit1->Text());
        ComboBox1->SetItemIndex(k);
    }
    // The whole list replaces the names file in the program folder (the
    // user's own, for a program folder they may not write); an empty folder
    // (not set up yet) is the folder the program runs from, as for the
    // toggle pictures. A file that cannot be written ends the handler here:
    // the list keeps the new name and the field its text.
    const std::string folder = EditDir->Text().empty() ? programFolder() : EditDir->Text();
    ComboBox1->Items().SaveToFile(ItemsFileIn(folder));
    Edit1->SetText("");
}

void TCfgFrm::LoadConfig()
{
    DoInitIniFile();
    // A shared install's defaults (taken into the store when the user has no
    // file yet) are settings like a stored file's: only a start with no
    // settings at all takes the look of "Default".
    const bool firstStart = noSettingsFile(*IniFile) && IniFile->SectionNames()->IndexOf(kConfig) < 0;
    for (int ix = 1; ix <= 100; ++ix) {
        TheCaptions[ix]->SetText(Captions[ix]);
        ThePrograms[ix]->SetText(Programs[ix]);
    }
    SelDirDialog->Directory = IniFile->ReadString(kConfig, "Dir", "");
    EditDir->SetText(IniFile->ReadString(kConfig, "EditDir", ""));
    CheckImage->SetChecked(IniFile->ReadBool(kConfig, "CheckImage", false));
    EditCol->SetColor(IniFile->ReadInteger(kConfig, "BackColor1", 0));
    EditCol2->SetColor(IniFile->ReadInteger(kConfig, "BackColor2", 0));
    EditCol3->SetColor(IniFile->ReadInteger(kConfig, "ButtonsColor", 0));
    CheckStretch1->SetChecked(IniFile->ReadBool(kConfig, "Stretch", false));
    // An empty name keeps the sample's font.
    if (const std::string font = IniFile->ReadString(kConfig, "Font1", "cf_MS Serif"); !font.empty())
        EditFont1->Font().SetName(font);
    EditFont1->Font().SetColor(IniFile->ReadInteger(kConfig, "ColFont1", 0));
    // Without any settings file the colours would all be 0, black captions
    // on black buttons: a first start takes the look of "Default". A stored
    // file keeps its values, zeros too.
    if (firstStart)
        DefaultBtClick(this);
    ComboBox2->SetItemIndex(positionIndex(IniFile->ReadInteger(kConfig, "Pos1", 0)));
    ComboBox3->SetItemIndex(positionIndex(IniFile->ReadInteger(kConfig, "Pos2", 0)));
    // Names are read whole, as they were stored (a settings line holds them).
    OpenDialog2->FileName = IniFile->ReadString(kConfig, "BackImage", defaultBackImage());
    // The picture is loaded, shown or not. One that does not load is
    // reported and the remaining keys are still read, so that the save at
    // exit does not write initial states over stored values.
    try {
        Image1->Picture().LoadFromFile(OpenDialog2->FileName);
    } catch (const Exception& E) {
        ShowException(E);
    }
    CheckOnTop->SetChecked(IniFile->ReadBool(kConfig, "OnTop", false));
    CheckSmall->SetChecked(IniFile->ReadBool(kConfig, "Small", false));
    CheckMin->SetChecked(IniFile->ReadBool(kConfig, "Min", false));
    CheckUppercase->SetChecked(IniFile->ReadBool(kConfig, "Uppercase", true));
    CheckResize->SetChecked(IniFile->ReadBool(kConfig, "Resize", true));
    // The global key: absent, the default; empty, none; anything else must
    // be a key combination, or there is no key. No stored value holds a
    // line end, so "\n" stands for an absent key.
    std::string keyText = IniFile->ReadString(kKeys, "Show", "\n");
    const bool keyStored = keyText != "\n";
    if (!keyStored)
        keyText = kDefaultGlobalKey;
    const std::optional<TKeyCombination> key = ParseKeyCombination(keyText);
    if (!key)
        std::fprintf(stderr, "tovra: the key \"%s\" in [%s] is not a key combination\n",
                     shownOnOneLine(keyText).c_str(), kKeys.c_str());
    EditKey->SetKey(key.value_or(TKeyCombination{}));
    BarFrm->SetGlobalKey(EditKey->Key(), keyStored);
}

void TCfgFrm::SaveConfig()
{
    if (!IniFile)
        throw Exception("The settings store is not open: nothing was saved");
    IniFile->WriteString(kConfig, "Dir", SelDirDialog->Directory);
    IniFile->WriteString(kConfig, "EditDir", EditDir->Text());
    IniFile->WriteBool(kConfig, "CheckImage", CheckImage->Checked());
    IniFile->WriteInteger(kConfig, "BackColor1", EditCol->Color());
    IniFile->WriteInteger(kConfig, "BackColor2", EditCol2->Color());
    IniFile->WriteInteger(kConfig, "ButtonsColor", EditCol3->Color());
    IniFile->WriteBool(kConfig, "Stretch", CheckStretch1->Checked());
    IniFile->WriteString(kConfig, "Font1", EditFont1->Font().Name());
    IniFile->WriteInteger(kConfig, "ColFont1", EditFont1->Font().Color());
    // No selection is written as -1.
    IniFile->WriteInteger(kConfig, "Pos1", ComboBox2->ItemIndex());
    IniFile->WriteInteger(kConfig, "Pos2", ComboBox3->ItemIndex());
    IniFile->WriteString(kConfig, "BackImage", OpenDialog2->FileName);
    IniFile->WriteBool(kConfig, "OnTop", CheckOnTop->Checked());
    IniFile->WriteBool(kConfig, "Small", CheckSmall->Checked());
    IniFile->WriteBool(kConfig, "Min", CheckMin->Checked());
    IniFile->WriteBool(kConfig, "Uppercase", CheckUppercase->Checked());
    IniFile->WriteBool(kConfig, "Resize", CheckResize->Checked());
    // A file without the key keeps its bytes while the key is the default.
    const std::string key = EditKey->Key().Text();
    if (key != kDefaultGlobalKey || IniFile->ReadString(kKeys, "Show", "\n") != "\n")
        IniFile->WriteString(kKeys, "Show", key);
    BarFrm->SetGlobalKey(EditKey->Key(), true);
    for (int ix = 1; ix <= 100; ++ix) {
        Captions[ix] = CutUtf8(TheCaptions[ix]->Text(), kCaptionMax);
        Programs[ix] = CutUtf8(ThePrograms[ix]->Text(), kCommandLineMax);
    }
    DoSaveIniFile();
}
