#pragma once
// Unit Config: the configuration window.
//
// Its controls are the one live home of every setting while the program
// runs: the bar reads CheckUppercase, CheckResize, CheckSmall, CheckMin,
// ComboBox3, EditDir and TabbedNotebook1 at the moment it acts, so a change
// there takes effect at once; the slot editors reach the launch table only
// through SaveConfig.
//
// Pages: 0 "Main" (the settings), 1 to 10 "Section 1" to "Section 10"; page
// k edits slots (k - 1) x 10 + 1 to k x 10, the slots of section k - 1.

#include "platform/Vcl.h"

#include <array>
#include <string>

class TCfgFrm : public TForm {
public:
    explicit TCfgFrm(TApplication& App);
    // Clears the global reference CfgFrm when it names this window.
    ~TCfgFrm() override;

    // Creates IniFile (filling the launch table), then sets the slot fields
    // and the settings controls from it. A background picture that does not
    // load is reported and the remaining keys are still read. Without any
    // settings file the colours and font are those "Default" gives.
    void LoadConfig();
    // Writes the settings controls to section "Config", copies the slot
    // fields into the launch table and writes the file (DoSaveIniFile).
    void SaveConfig();
    // Copies the appearance settings of these controls to the bar: panel
    // colours, font, picture, section names, place on the desktop,
    // stay-on-top and the buttons' face colour.
    void Appearence();
    // Slot ix takes a dropped file: its program field gets File as one
    // command-line word, and an empty caption field the program's name (a
    // desktop entry's Name, else the file's base name without extension),
    // cut to 30 bytes as captions are.
    void TakeDroppedFile(int ix, const std::string& File);

    TTabbedNotebook* TabbedNotebook1{};

    // "Main" page, group "Background".
    TGroupBox* GroupBox1{};
    TButton* BackColBt{};
    TEdit* EditCol{};       // colour of the bar's title area, as its background
    TButton* BtBaclColBt{};
    TEdit* EditCol2{};      // colour of the bar's button area
    TButton* ButColBt{};
    TEdit* EditCol3{};      // face colour of the bar's buttons
    TButton* ScBtCar{};
    TEdit* EditFont1{};     // font of the bar's buttons, as its own font
    TButton* DefaultBt{};
    TCheckBox* CheckUppercase{};
    TProPanel* ProPanel1{};
    TCheckBox* CheckImage{};
    TBitBtn* BitBtn2{};
    TProBorder* ProBorder1{};
    TImage* Image1{};       // preview of the background picture
    TCheckBox* CheckStretch1{};
    // Group "Position on desktop".
    TGroupBox* GroupBox2{};
    TLabel* Label1{};
    TComboBox* ComboBox2{}; // "Right", "Left", "Center"
    TLabel* Label2{};
    TComboBox* ComboBox3{}; // "Up", "Down", "Middle"
    // Group "Sections Names".
    TGroupBox* GroupBox3{};
    TProLabel* ProLabel1{};
    TLabel* Label3{};
    TComboBox* ComboBox1{}; // the section names, from "Items.txt"
    TLabel* Label4{};
    TEdit* Edit1{};
    TLabel* Label5{};
    TButton* ChangeBtn{};
    // Group "Change Tovra Directory".
    TGroupBox* GroupBox4{};
    TEdit* EditDir{};       // the program's folder; empty: not set up yet
    TSpeedButton* SpeedButton1{};
    // Options the bar reads after a launch and on activation.
    TCheckBox* CheckSmall{};
    TCheckBox* CheckMin{};
    TCheckBox* CheckResize{};
    TCheckBox* CheckOnTop{};
    // The global key, [Tovra.Keys] Show: empty, no key.
    TLabel* LabelKey{};
    TKeyEdit* EditKey{};

    TButton* CloseBt{};
    TButton* SaveBt{};
    TButton* SavecloseBt{};

    // Non-visual components.
    TOpenDialog* OpenDialog1{};      // Browse: a program file
    TOpenDialog* OpenDialog2{};      // its FileName is the background picture
    TColorDialog* ColorDialog{};
    TColorDialog* ColorDialog2{};
    TColorDialog* ColorDialog3{};
    TFontDialog* FontDialog1{};
    TProSelDirDialog* SelDirDialog{}; // its Directory is the "Dir" setting

    // The slot editors of the section pages, as designed: EditCap1 ..
    // EditCap100, EditProg1 .. EditProg100, BrowseBt1 .. BrowseBt100 (entry 0
    // unused). BrowseBt n has the Tag n - (page - 1) x 10, 1 to 10.
    std::array<TGroupBox*, 101> slotBox{};
    std::array<TEdit*, 101> EditCap{};
    std::array<TEdit*, 101> EditProg{};
    std::array<TButton*, 101> BrowseBt{};

    // Set by FormCreate: the caption and command-line field of slot n.
    std::array<TEdit*, 101> TheCaptions{};
    std::array<TEdit*, 101> ThePrograms{};

private:
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void BrowseBtAllClick(TObject* Sender);  // slot from the page and the Sender's Tag
    void DoSelectExecDialog(int ix);
    void SpeedButton1Click(TObject* Sender);
    void CloseBtClick(TObject* Sender);
    void SaveBtClick(TObject* Sender);
    void SavecloseBtClick(TObject* Sender);
    void BackColBtClick(TObject* Sender);
    void BtBaclColBtClick(TObject* Sender);
    void ButColBtClick(TObject* Sender);
    void ScBtCarClick(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void CheckStretch1Click(TObject* Sender);
    void DefaultBtClick(TObject* Sender);
    void ChangeBtnClick(TObject* Sender);
    void EditProgAllDragOver(TObject* Sender, const TDragData& Source, bool& Accept);
    void EditProgAllDragDrop(TObject* Sender, const TDragData& Source);

    void buildMainPage();
    void buildSlotPages();
};

// The folder that holds the running program (the executable's folder,
// without a trailing "/").
std::string programFolder();
// The background picture when none is stored: "nuvole.bmp" in the program
// folder.
std::string defaultBackImage();
