#include "bar/Main.h"

#include "app/Tools1.h"
#include "bar/About.h"
#include "bar/Find.h"
#include "config/Config.h"
#include "host/Launch.h"

#include <QString>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int BarWidth = 128;

TSpeedButton* MakeToolButton(TControl* Parent, const char* Name, int Left, const char* Hint,
                             const char* Glyph, int NumGlyphs)
{
    auto* b = new TSpeedButton(Parent, Name);
    b->SetBounds(Left, 3, 23, 25);
    b->SetHint(Hint);
    b->SetShowHint(true);
    b->Glyph().LoadFromFile(Glyph);
    b->SetNumGlyphs(NumGlyphs);
    return b;
}

} // namespace

TBarFrm::~TBarFrm()
{
    if (BarFrm == this)
        BarFrm = nullptr;
}

TBarFrm::TBarFrm(TApplication& App) : TForm(App, "BarFrm")
{
    SetCaption("Tovra");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetIcon(":/glyphs/Tovra.png");
    Font().Assign(TFontData{"Times New Roman", -11, clBlack, 0});
    SetBounds(341, 48, BarWidth, FullHeight);

    Panel1 = new TPanel(this, "Panel1");
    Panel1->SetBounds(0, 53, 120, 189);
    Panel1->SetBevelInner(bvLowered);
    Panel1->SetColor(clYellow);
    Panel1->SetAlign(alClient);

    Panel2 = new TPanel(this, "Panel2");
    Panel2->SetBounds(0, 0, 120, 53);
    Panel2->SetBevelInner(bvLowered);
    Panel2->SetAlign(alTop);

    ComboBox1 = new TComboBox(Panel2, "ComboBox1");
    ComboBox1->SetBounds(3, 30, 114, 19);
    ComboBox1->SetDropDownCount(10);
    ComboBox1->Font().Assign(TFontData{"MS Serif", -9, clBlack, 0});
    ComboBox1->SetItemHeight(11);
    ComboBox1->SetShowHint(false);

    Image1 = new TImage(Panel1, "Image1");
    Image1->SetBounds(2, 2, 116, 185);

    TButton3D** buttons[] = {&Button1, &Button2, &Button3, &Button4, &Button5,
                             &Button6, &Button7, &Button8, &Button9, &Button10};
    for (int n = 1; n <= 10; ++n) {
        auto* b = new TButton3D(Panel1, "Button" + std::to_string(n));
        b->SetBounds(8, 4 + 18 * (n - 1), 90, 19);
        b->SetTag(n);
        b->SetCaption("Button" + std::to_string(n));
        *buttons[n - 1] = b;
    }

    FindLabel = new TLabel(Panel2, "FindLabel");
    FindLabel->SetAutoSize(false);
    FindLabel->SetBounds(3, 30, 114, 19);
    FindLabel->SetTransparent(false);
    FindLabel->SetColor(clWindow);
    FindLabel->Font().Assign(TFontData{"MS Serif", -9, clBlack, 0});
    FindLabel->SetVisible(false);

    SwHiBtn = MakeToolButton(Panel2, "SwHiBtn", 2, "Show Bar", ":/glyphs/Show.bmp", 2);
    SetBtn = MakeToolButton(Panel2, "SetBtn", 25, "Set Bar", ":/glyphs/SetBtn.bmp", 1);
    InfoBtn = MakeToolButton(Panel2, "InfoBtn", 48, "Information...", ":/glyphs/InfoBtn.bmp", 2);
    HelpBtn = MakeToolButton(Panel2, "HelpBtn", 71, "Help", ":/glyphs/HelpBtn.bmp", 2);
    ExitBtn = MakeToolButton(Panel2, "ExitBtn", 94, "Exit", ":/glyphs/ExitBtn.bmp", 2);

    SpinButton1 = new TSpinButton(Panel1, "SpinButton1");
    SpinButton1->SetBounds(97, 5, 17, 180);
    SpinButton1->UpGlyph().LoadFromFile(":/glyphs/SpinUp.bmp");
    SpinButton1->DownGlyph().LoadFromFile(":/glyphs/SpinDown.bmp");
    // The up arrow steps back through the sections, the down arrow on.
    SpinButton1->SetArrowNames("Previous section", "Next section");

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    ComboBox1->OnClick = [this](TObject* s) { ComboBox1Click(s); };
    for (TButton3D* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10}) {
        b->OnClick = [this](TObject* s) { ButtonAllClick(s); };
        b->DragMode = dmAutomatic;
        b->OnDragOver = [this](TObject* s, const TDragData& d, bool& a) { ButtonAllDragOver(s, d, a); };
        b->OnDragDrop = [this](TObject* s, const TDragData& d) { ButtonAllDragDrop(s, d); };
    }
    KeyPreview = true;
    OnKeyDown = [this](TObject* s, int& Key, TShiftState Shift) { FormKeyDown(s, Key, Shift); };
    OnKeyPress = [this](TObject* s, std::string& Key) { FormKeyPress(s, Key); };
    SwHiBtn->OnClick = [this](TObject* s) { SwHiBtnClick(s); };
    SetBtn->OnClick = [this](TObject* s) { SetBar1Click(s); };
    InfoBtn->OnClick = [this](TObject* s) { InfoBtnClick(s); };
    HelpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
    ExitBtn->OnClick = [this](TObject* s) { Exit1Click(s); };
    SpinButton1->OnUpClick = [this](TObject* s) { SpinButton1UpClick(s); };
    SpinButton1->OnDownClick = [this](TObject* s) { SpinButton1DownClick(s); };
}

void TBarFrm::WMGetMinMaxInfo(TMinMaxInfo& Info)
{
    Info.ptMinTrackSize = {BarWidth, SmallHeight};
    Info.ptMaxTrackSize = {BarWidth, FullHeight};
}

void TBarFrm::SetBounds(int Left, int Top, int Width, int Height)
{
    // The place is found from the size the limits will leave.
    const TRect wanted{Left, Top, BarWidth, std::clamp(Height, SmallHeight, FullHeight)};
    const TPoint p = KeepInside(wanted, Monitors());
    TForm::SetBounds(p.X, p.Y, Width, Height);
}

void TBarFrm::PlaceLeft(int Left)
{
    const TRect now{this->Left(), Top(), Width(), Height()};
    const std::vector<TMonitor> screens = Monitors();
    const TMonitor& on = screens[static_cast<size_t>(MonitorOf(now, screens))];
    const TPoint p = KeepInside({on.BoundsRect.Left + Left, now.Top, now.Width, now.Height}, on.WorkareaRect);
    SetBounds(p.X, p.Y, now.Width, now.Height);
}

void TBarFrm::PlaceTop(int Top)
{
    const TRect now{Left(), this->Top(), Width(), Height()};
    const std::vector<TMonitor> screens = Monitors();
    const TMonitor& on = screens[static_cast<size_t>(MonitorOf(now, screens))];
    const TPoint p = KeepInside({now.Left, on.BoundsRect.Top + Top, now.Width, now.Height}, on.WorkareaRect);
    SetBounds(p.X, p.Y, now.Width, now.Height);
}

void TBarFrm::ScreensChanged(TObject*)
{
    // Only a bar the change left (partly) outside moves; the others are not
    // touched, whatever the window system reports.
    const TPoint p = KeepInside({Left(), Top(), Width(), Height()}, Monitors());
    if (p.X != Left() || p.Y != Top())
        SetBounds(p.X, p.Y, Width(), Height());
}

int TBarFrm::SectionIndex() const
{
    // The list should hold ten sections; whatever "Items.txt" gave, a slot
    // is only ever formed from section 0 to 9.
    return std::clamp(ComboBox1->ItemIndex(), 0, 9);
}

void TBarFrm::LoadToggleGlyph(const std::string& Name)
{
    // An empty program folder (not set up yet) is the folder the program
    // runs from, where the build puts both pictures.
    const std::string folder = CfgFrm->EditDir->Text();
    SwHiBtn->Glyph().LoadFromFile((folder.empty() ? programFolder() : folder) + Name);
}

void TBarFrm::FormCreate(TObject*)
{
    BarFrm->SetHeight(SmallHeight);
    TheButtons = {nullptr, Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10};
    try {
        ComboBox1->Items().LoadFromFile(ItemsFile());
    } catch (const std::exception& e) {
        // Without the file the bar still needs its sections: report the
        // error and go on with the built-in names.
        ShowException(e);
        ComboBox1->Items().SetStrings({DefaultSections.begin(), DefaultSections.end()});
    }
    ComboBox1->SetItemIndex(0);
    App().OnIdle = [this](TObject* s, bool& Done) { AppIdle(s, Done); };
    App().OnActivate = [this](TObject* s) { AppActivate(s); };
    App().OnDeactivate = [this](TObject* s) { AppDeactivate(s); };
    App().OnScreensChanged = [this](TObject* s) { ScreensChanged(s); };
}

void TBarFrm::FormActivate(TObject*)
{
    if (CfgFrm->EditDir->Text().empty()) {
        // Not set up yet: bring up the configuration on its "Main" page.
        CfgFrm->Show();
        CfgFrm->BringToFront();
        CfgFrm->TabbedNotebook1->SetPageIndex(0);
    }
    const int p = CfgFrm->TabbedNotebook1->PageIndex();
    if (p >= 1 && p <= 10)
        ComboBox1->SetItemIndex(p - 1);
    ComboBox1Change(this);
}

void TBarFrm::FormDestroy(TObject*) { App().HelpCommand(HELP_QUIT, 0); }

void TBarFrm::AppIdle(TObject*, bool& Done)
{
    // SetCaption writes only a changed text, so a repeated pass repaints
    // nothing; the launch table is never touched.
    for (int n = 1; n <= 10; ++n) {
        TButton3D* b = TheButtons[static_cast<size_t>(n)];
        if (CfgFrm->CheckUppercase->Checked())
            b->SetCaption(UpperCase(b->Caption()));
        if (b->Caption().empty())
            b->SetCaption("?");
    }
    // The pass has nothing left to do until the next event.
    Done = true;
}

void TBarFrm::AppActivate(TObject*)
{
    if (CfgFrm->CheckResize->Checked()) {
        SetHeight(FullHeight);
        LoadToggleGlyph("/Hide.bmp");
        SwHiBtn->SetHint("Hide Bar");
    }
}

void TBarFrm::AppDeactivate(TObject*)
{
    if (finding())
        endFind(true);
    if (CfgFrm->CheckResize->Checked()) {
        SetHeight(SmallHeight);
        LoadToggleGlyph("/Show.bmp");
        SwHiBtn->SetHint("Show Bar");
    }
}

void TBarFrm::ComboBox1Change(TObject*)
{
    // slot = section x 10 + button
    const int base = SectionIndex() * 10;
    for (int n = 1; n <= 10; ++n) {
        TButton3D* b = TheButtons[static_cast<size_t>(n)];
        const std::string& program = Programs[static_cast<size_t>(base + n)];
        b->SetCaption(Captions[static_cast<size_t>(base + n)]);
        b->SetEnabled(!program.empty());
        // The hint shows what the button starts, which a caption cut to the
        // face may hide; a screen reader hears the caption as shown and the
        // command line, or that the slot is empty.
        b->SetHint(program.empty() ? EmptySlotHint : program);
        b->SetShowHint(true);
        b->SetAccessibleName(program.empty() ? EmptySlotName : std::string());
        b->SetAccessibleDescription(b->Hint());
    }
}

void TBarFrm::ComboBox1Click(TObject*)
{
    if (finding())
        endFind(false);
    SetHeight(FullHeight);
    LoadToggleGlyph("/Hide.bmp");
}

void TBarFrm::SpinButton1UpClick(TObject*)
{
    if (finding())
        endFind(false);
    const int i = ComboBox1->ItemIndex();
    if (i > 0) {
        ComboBox1->SetItemIndex(i - 1);
        ComboBox1Change(this);
    }
}

void TBarFrm::SpinButton1DownClick(TObject*)
{
    if (finding())
        endFind(false);
    const int i = ComboBox1->ItemIndex();
    // A list shorter than ten sections keeps its last entry selected.
    if (i != 9 && i + 1 < ComboBox1->Items().Count())
        ComboBox1->SetItemIndex(i + 1);
    ComboBox1Change(this);
}

void TBarFrm::SwHiBtnClick(TObject*)
{
    const int vertical = CfgFrm->ComboBox3->ItemIndex();
    if (SwHiBtn->Hint() == "Hide Bar") {
        SetHeight(SmallHeight);
        LoadToggleGlyph("/Show.bmp");
        SwHiBtn->SetHint("Show Bar");
        if (vertical == 1)
            PlaceTop(TopDownSmall);
        else if (vertical == 2)
            PlaceTop(TopMiddleSmall);
    } else {
        SetHeight(FullHeight);
        LoadToggleGlyph("/Hide.bmp");
        SwHiBtn->SetHint("Hide Bar");
        if (vertical == 1)
            PlaceTop(TopDownFull);
        else if (vertical == 2)
            PlaceTop(TopMiddleFull);
    }
}

void TBarFrm::SetBar1Click(TObject*)
{
    CfgFrm->Show();
    CfgFrm->BringToFront();
}

void TBarFrm::InfoBtnClick(TObject*) { AboutBox->ShowModal(); }

void TBarFrm::HelpBtnClick(TObject*) { App().HelpCommand(HELP_INDEX, 0); }

void TBarFrm::Exit1Click(TObject*) { Close(); }

void TBarFrm::ButtonAllClick(TObject* Sender)
{
    if (finding())
        endFind(false);
    const int tag = static_cast<TComponent*>(Sender)->Tag();
    DoFileExecute(SectionIndex() * 10 + tag);
}

void TBarFrm::FormKeyDown(TObject*, int& Key, TShiftState Shift)
{
    if (Shift & (ssAlt | ssCtrl))
        return;
    if (finding()) {
        const bool back = (Key == VK_TAB && (Shift & ssShift)) || Key == VK_UP || Key == VK_LEFT;
        if (Key == VK_BACK) {
            Key = 0;
            // One character back, a UTF-8 sequence whole.
            size_t cut = FFindText.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(FFindText[cut]) & 0xC0) == 0x80)
                --cut;
            FFindText.erase(cut);
            if (finding())
                findAgain();
            else
                endFind(true);
        } else if (Key == VK_TAB || Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT) {
            Key = 0;
            if (!FFound.empty()) {
                const size_t n = FFound.size();
                FFoundAt = back ? (FFoundAt + n - 1) % n : (FFoundAt + 1) % n;
                showFound();
            }
        } else if (Key == VK_RETURN) {
            Key = 0;
            if (!FFound.empty()) {
                TButton3D* b = TheButtons[static_cast<size_t>((FFound[FFoundAt] - 1) % 10 + 1)];
                endFind(false);
                ButtonAllClick(b);
            }
            return;
        } else if (Key == VK_ESCAPE) {
            Key = 0;
            endFind(true);
        } else if (Key != 0) {
            // A digit or a step of the section: the search ends where it is.
            endFind(false);
        }
        if (Key == 0)
            return;
    }
    // 1 to 9 and 0: buttons 1 to 10 of the shown section; Page Up and Page
    // Down: the spin button's two halves.
    int n = -1;
    if (Key >= '0' && Key <= '9')
        n = Key - '0';
    else if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9)
        n = Key - VK_NUMPAD0;
    if (n >= 0) {
        Key = 0;
        TButton3D* b = TheButtons[static_cast<size_t>(n == 0 ? 10 : n)];
        if (b->Enabled())
            ButtonAllClick(b);
    } else if (Key == VK_PRIOR) {
        Key = 0;
        SpinButton1UpClick(this);
    } else if (Key == VK_NEXT) {
        Key = 0;
        SpinButton1DownClick(this);
    }
}

TButton3D* TBarFrm::launchButton(const TControl* Control) const
{
    for (int n = 1; n <= 10; ++n)
        if (TheButtons[static_cast<size_t>(n)] == Control)
            return TheButtons[static_cast<size_t>(n)];
    return nullptr;
}

void TBarFrm::ButtonAllDragOver(TObject* Sender, const TDragData& Source, bool& Accept)
{
    if (Source.Control) {
        // Another launch button of the bar: the two swap.
        Accept = launchButton(Source.Control) && Source.Control != Sender;
        return;
    }
    // An empty slot takes one program; a filled one opens any files.
    const int slot = SectionIndex() * 10 + static_cast<TComponent*>(Sender)->Tag();
    Accept = Programs[static_cast<size_t>(slot)].empty() ? Source.Files.size() == 1 : !Source.Files.empty();
}

void TBarFrm::saveAsSaveDoes()
{
    // Save selects the configuration's section on the bar: first the bar's
    // own, as the configuration's activation does, so that the bar stays.
    CfgFrm->ComboBox1->SetItemIndex(SectionIndex());
    CfgFrm->SaveBt->Click();
}

void TBarFrm::ButtonAllDragDrop(TObject* Sender, const TDragData& Source)
{
    const int slot = SectionIndex() * 10 + static_cast<TComponent*>(Sender)->Tag();
    if (Source.Control) {
        // The slots' fields swap, then the configuration saves as its Save
        // button does, which refills the bar.
        const int other = SectionIndex() * 10 + Source.Control->Tag();
        for (auto* fields : {&CfgFrm->TheCaptions, &CfgFrm->ThePrograms}) {
            TEdit* a = (*fields)[static_cast<size_t>(slot)];
            TEdit* b = (*fields)[static_cast<size_t>(other)];
            const std::string text = a->Text();
            a->SetText(b->Text());
            b->SetText(text);
        }
        saveAsSaveDoes();
    } else if (Programs[static_cast<size_t>(slot)].empty()) {
        CfgFrm->TakeDroppedFile(slot, Source.Files.front());
        saveAsSaveDoes();
    } else {
        DoFileExecute(slot, Source.Files);
    }
}

void TBarFrm::DoFileExecute(int configNumber, const std::vector<std::string>& Files)
{
    const std::string cmd = Programs.at(static_cast<size_t>(configNumber));
    if (cmd.empty())
        return;
    // The start directory is the folder of the program word alone, so the
    // arguments (a document path, say) never become part of it; a program
    // without a folder starts in the current directory. A start that fails
    // raises, so the bar keeps its size and state.
    const TCommandWords words = SplitCommandLine(cmd);
    Launch(words, Files, ProgramFolder(words));
    if (CfgFrm->CheckSmall->Checked()) {
        SetHeight(LaunchSmallHeight);
        LoadToggleGlyph("/Show.bmp");
        SwHiBtn->SetHint("Show Bar");
    } else {
        SetHeight(FullHeight);
        LoadToggleGlyph("/Hide.bmp");
        SwHiBtn->SetHint("Hide Bar");
    }
    SetWindowState(CfgFrm->CheckMin->Checked() ? wsMinimized : wsNormal);
}

// ---- the global key

void TBarFrm::SetGlobalKey(const TKeyCombination& Key, bool Explicit)
{
    if (!FGlobalKey)
        FGlobalKey = std::make_unique<TGlobalKey>(
            [this](uint32_t Time) { Dispatch([this, Time] { GlobalKeyPress(Time); }); });
    FGlobalKey->Set(Key, Explicit);
}

void TBarFrm::GlobalKeyPress(uint32_t Time)
{
    const uint64_t self = Widget()->winId();
    const uint64_t active = DesktopActiveWindow();
    if (active == self && WindowState() != wsMinimized) {
        // The window manager takes the activation away from the bar, which
        // then shrinks as on any deactivation.
        RequestActiveWindow(FActiveBeforeKey, Time, self);
        return;
    }
    FActiveBeforeKey = active;
    SetWindowState(wsNormal);
    Show();
    SetHeight(FullHeight);
    LoadToggleGlyph("/Hide.bmp");
    SwHiBtn->SetHint("Hide Bar");
    // The key's own time: the window manager grants a request that follows
    // the user's input.
    RequestActiveWindow(self, Time, active);
}

// ---- find by typing

void TBarFrm::FormKeyPress(TObject*, std::string& Key)
{
    // Only a letter begins a search; then any character goes on with it (a
    // space too, which otherwise presses the focused button).
    if (!finding() && !QString::fromStdString(Key).front().isLetter())
        return;
    if (!finding())
        FFindFrom = ComboBox1->ItemIndex();
    FFindText += Key;
    Key.clear();
    findAgain();
}

void TBarFrm::findAgain()
{
    // Only the sections the list holds can be shown.
    const int sections = std::min(10, ComboBox1->Items().Count());
    FFound = FindSlots(Captions, Programs, FFindText, 10 * sections);
    FFoundAt = 0;
    showFound();
}

void TBarFrm::showFound()
{
    FindLabel->SetCaption((FFound.empty() ? "No match: " : "Find: ") + FFindText);
    FindLabel->SetVisible(true);
    if (FFound.empty())
        return;
    const int slot = FFound[FFoundAt];
    if (ComboBox1->ItemIndex() != (slot - 1) / 10) {
        ComboBox1->SetItemIndex((slot - 1) / 10);
        ComboBox1Change(this);
    }
    TheButtons[static_cast<size_t>((slot - 1) % 10 + 1)]->SetFocus();
}

void TBarFrm::endFind(bool BackToSection)
{
    FFindText.clear();
    FFound.clear();
    FFoundAt = 0;
    FindLabel->SetVisible(false);
    if (BackToSection && ComboBox1->ItemIndex() != FFindFrom) {
        ComboBox1->SetItemIndex(FFindFrom);
        ComboBox1Change(this);
    }
}
