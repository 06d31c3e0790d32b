#pragma once
// Unit Main: the bar window. Ten launch buttons for the selected section,
// the section list, a spin button stepping through the sections and a row
// of tool buttons (show/hide, configuration, About, help, exit).
//
// The bar keeps no settings: it reads them from the configuration window's
// controls at the moment it acts. Its state lives in SwHiBtn's hint: "Hide
// Bar" when it is full (270 high), "Show Bar" when small (78, or 80 after a
// launch) - or full after a click on the section list, which leaves the hint.

#include "host/GlobalKey.h"
#include "platform/Vcl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBarFrm : public TForm {
public:
    explicit TBarFrm(TApplication& App);
    // Clears the global reference BarFrm when it names this window.
    ~TBarFrm() override;

    // Heights, and the tops on the desktop for "Down" and "Middle" by the
    // height: the bar's toggle and the configuration window place it so.
    static constexpr int SmallHeight = 78;
    static constexpr int LaunchSmallHeight = 80; // small after a launch
    static constexpr int FullHeight = 270;
    static constexpr int TopDownSmall = 495;
    static constexpr int TopDownFull = 305;
    static constexpr int TopMiddleSmall = 269;
    static constexpr int TopMiddleFull = 162;
    // A launch button of an empty slot: what a screen reader calls it, and
    // its hint (also its description).
    static constexpr const char* EmptySlotName = "Empty";
    static constexpr const char* EmptySlotHint = "Empty: set it in Set Bar";

    // Refills the ten buttons from the launch table for the selected
    // section (also called by the configuration window).
    void ComboBox1Change(TObject* Sender);
    // Starts slot configNumber and applies the after-launch options. Files
    // (dropped on its button) follow the command line as more arguments, or
    // fill a desktop entry's file field codes.
    void DoFileExecute(int configNumber, const std::vector<std::string>& Files = {});

    // The section index for the launch table: the list's selection, kept
    // within 0 to 9 whatever the list holds.
    int SectionIndex() const;

    // Size limits: 128 wide, 78 to 270 high.
    void WMGetMinMaxInfo(TMinMaxInfo& Info) override;

    // Wherever the bar is put, and whatever its height becomes, it stays
    // whole inside the work area of its screen: where it fits it goes where
    // it is asked to, otherwise it is moved just enough.
    void SetBounds(int Left, int Top, int Width, int Height) override;
    // Puts the left edge / the top at a position of the design, taken on
    // the screen the bar is on (the primary one until it is shown).
    void PlaceLeft(int Left);
    void PlaceTop(int Top);

    TPanel* Panel1{};
    TPanel* Panel2{};
    TComboBox* ComboBox1{};
    TImage* Image1{};
    TButton3D* Button1{};
    TButton3D* Button2{};
    TButton3D* Button3{};
    TButton3D* Button4{};
    TButton3D* Button5{};
    TButton3D* Button6{};
    TButton3D* Button7{};
    TButton3D* Button8{};
    TButton3D* Button9{};
    TButton3D* Button10{};
    TSpeedButton* SwHiBtn{};
    TSpeedButton* SetBtn{};
    TSpeedButton* ExitBtn{};
    TSpeedButton* HelpBtn{};
    TSpeedButton* InfoBtn{};
    TSpinButton* SpinButton1{};

    // 1..10: Button1 to Button10; every access after creation goes here.
    std::array<TButton3D*, 11> TheButtons{};

    // Find by typing: shown over the section list while a search runs, with
    // what was typed ("Find: ter") or "No match: xyz".
    TLabel* FindLabel{};

private:
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void AppIdle(TObject* Sender, bool& Done);
    void AppActivate(TObject* Sender);
    void AppDeactivate(TObject* Sender);
    void ComboBox1Click(TObject* Sender);
    void SpinButton1UpClick(TObject* Sender);
    void SpinButton1DownClick(TObject* Sender);
    void SwHiBtnClick(TObject* Sender);
    void SetBar1Click(TObject* Sender);
    void InfoBtnClick(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void ButtonAllClick(TObject* Sender);
    // A screen went, came or changed: a bar left outside moves back inside.
    void ScreensChanged(TObject* Sender);
    void FormKeyDown(TObject* Sender, int& Key, TShiftState Shift);
    void FormKeyPress(TObject* Sender, std::string& Key);
    // Find by typing (Find.h). A letter typed on the active bar begins a
    // search over every slot of the sections the list holds; each key
    // finds again and marks the first slot found (its section shown, its
    // button focused). Backspace takes the last character back (none left:
    // the search ends as Esc ends it), Tab, Down and Right mark the next slot
    // found, Shift+Tab, Up and Left the one before (both wrap), Enter starts
    // the marked one as its button does, Esc ends the search and shows the
    // section shown before it. A launch, a section chosen another way or the
    // bar's deactivation end it too; only Esc, Backspace and deactivation go
    // back to the section shown before.
    bool finding() const { return !FFindText.empty(); }
    void findAgain();
    void showFound();
    void endFind(bool BackToSection);
    std::string FFindText;
    std::vector<int> FFound;
    size_t FFoundAt = 0;
    int FFindFrom = 0; // the list's selection before the search
    void ButtonAllDragOver(TObject* Sender, const TDragData& Source, bool& Accept);
    void ButtonAllDragDrop(TObject* Sender, const TDragData& Source);
    // Saves as the configuration's Save button does, the bar staying on its
    // section.
    void saveAsSaveDoes();
    // The launch button Control is, or nullptr.
    TButton3D* launchButton(const TControl* Control) const;

    // Loads the toggle glyph: the text of EditDir (empty: the program
    // folder) followed by Name.
    void LoadToggleGlyph(const std::string& Name);

    // The global key.
public:
    // Makes Key (empty: none) the key that brings the bar forward from
    // anywhere, in place of the one held; Explicit: the settings name it.
    void SetGlobalKey(const TKeyCombination& Key, bool Explicit);

private:
    // A press of the global key at the X server's Time: an inactive bar
    // comes forward, full and active; the active bar hands the focus back.
    void GlobalKeyPress(uint32_t Time);
    std::unique_ptr<TGlobalKey> FGlobalKey;
    uint64_t FActiveBeforeKey = 0; // the window the key took the focus from
};
