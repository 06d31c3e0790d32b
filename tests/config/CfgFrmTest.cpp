// The configuration window: its build, activation, Browse and the buttons.

#include "tests/config/CfgTestEnv.h"

#include <QTest>
#include <QWidget>

#include <optional>

namespace {

// The control named Name among the components under Root, or nullptr.
TControl* findControl(TComponent* Root, const std::string& Name)
{
    // The search is depth-first, and Root itself is not tested. A child whose name matches ends
    // the search at this level even if it is not a TControl: the cast then gives nullptr, which
    // the outermost call returns, while an enclosing call takes it as "not found" and goes on to
    // the next sibling.
    for (int i = 0; i < Root->ComponentCount(); ++i) {
        TComponent* c = Root->Components(i);
        if (c->Name() == Name)
            return dynamic_cast<TControl*>(c);
        if (TControl* found = findControl(c, Name))
            return found;
    }
    return nullptr;
}

} // namespace

TEST_F(CfgWindowTest, FrameAndNotebookAsDesigned)
{
    // The file has to exist before openWindows, because the section names are read while the
    // windows are being created.
    writeFile("Items.txt", tenSections());
    openWindows();
    EXPECT_EQ(CfgFrm->Caption(), "Configura");
    EXPECT_EQ(CfgFrm->Width(), 565);
    EXPECT_EQ(CfgFrm->Height(), 497);
    EXPECT_EQ(CfgFrm->Position(), poScreenCenter);
    EXPECT_EQ(CfgFrm->Font().Name(), "MS Serif");
    EXPECT_EQ(CfgFrm->Font().Height(), -13);
    // Creation alone must leave the window hidden; other tests call Show when they need it on
    // screen.
    EXPECT_FALSE(CfgFrm->Visible());

    TTabbedNotebook* nb = CfgFrm->TabbedNotebook1;
    EXPECT_EQ(nb->TabsPerRow(), 4);
    // An ASSERT, so that the loop below does not ask for pages that are not there. Page 0 is
    // "Main", which puts section k on page k.
    ASSERT_EQ(nb->PageCount(), 11);
    EXPECT_EQ(nb->PageCaption(0), "Main");
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(nb->PageCaption(k), "Section " + std::to_string(k));

    EXPECT_EQ(CfgFrm->SaveBt->Font().Style(), fsBold);
    EXPECT_EQ(CfgFrm->DefaultButton(), CfgFrm->SaveBt);
}

TEST_F(CfgWindowTest, HundredSlotsOnTheirPages)
{
    writeFile("Items.txt", tenSections());
    openWindows();
    for (int n = 1; n <= 100; ++n) {
        SCOPED_TRACE("slot " + std::to_string(n));
        const std::string num = std::to_string(n);
        // Slots count from 1 and fill ten to a page, after the "Main" page 0. Slot 37 gives page
        // 36 / 10 + 1 = 4 and position 36 % 10 + 1 = 7; slot 100 gives page 10 and position 10,
        // not page 11.
        const int page = (n - 1) / 10 + 1;
        const int pos = (n - 1) % 10 + 1;

        auto* cap = dynamic_cast<TEdit*>(findControl(CfgFrm, "EditCap" + num));
        auto* prog = dynamic_cast<TEdit*>(findControl(CfgFrm, "EditProg" + num));
        auto* browse = dynamic_cast<TButton*>(findControl(CfgFrm, "BrowseBt" + num));
        // A control that is missing or of another class comes back as nullptr from the casts, and
        // all three are dereferenced below.
        ASSERT_TRUE(cap && prog && browse);
        // The arrays are indexed by slot number, so entry n must be the very control whose name
        // ends in n.
        EXPECT_EQ(CfgFrm->TheCaptions[n], cap);
        EXPECT_EQ(CfgFrm->ThePrograms[n], prog);
        EXPECT_EQ(cap->Widget()->objectName().toStdString(), "EditCap" + num);

        TControl* box = cap->Parent();
        EXPECT_EQ(box->Caption(), "Button " + num);
        EXPECT_EQ(box->Parent(), CfgFrm->TabbedNotebook1->Page(page));
        EXPECT_EQ(prog->Parent(), box);
        EXPECT_EQ(browse->Parent(), box);
        // Positions 1 to 5 form the left column and 6 to 10 the right one. Position 7 is the
        // second row of the right column: Left 272, Top 8 + 64 * (6 % 5) = 72. With a height of
        // 57, a row pitch of 64 leaves 7 pixels between boxes.
        EXPECT_EQ(box->Left(), pos <= 5 ? 8 : 272);
        EXPECT_EQ(box->Top(), 8 + 64 * ((pos - 1) % 5));
        EXPECT_EQ(box->Width(), 233);
        EXPECT_EQ(box->Height(), 57);

        // The Tag holds the position on the page, 1 to 10, not the slot number: the buttons of
        // slots 7, 17 and 37 all carry 7, so it names a slot only together with the page.
        EXPECT_EQ(browse->Tag(), pos);
        EXPECT_EQ(browse->Caption(), "Browse");
        EXPECT_EQ(cap->Left(), 8);
        EXPECT_EQ(prog->Left(), 92);
        EXPECT_EQ(browse->Left(), 176);
        EXPECT_EQ(cap->Top(), 32);
    }
}

// One expected control of the window: where it sits, relative to which parent, and its caption.
struct PlaceCase {
    const char* Name;
    const char* Parent;     // design name of the parent; "" is the "Main" page
    int Left, Top, Width, Height;
    const char* Caption;
};

TEST_F(CfgWindowTest, MainPageControlsAtTheirPlaces)
{
    static const PlaceCase kPlaces[] = {
        {"GroupBox1", "", 8, 8, 505, 169, "Background"},
        {"BackColBt", "GroupBox1", 8, 20, 105, 22, "Title BackColor"},
        {"EditCol", "GroupBox1", 128, 20, 57, 22, ""},
        {"BtBaclColBt", "GroupBox1", 8, 56, 105, 22, "Buttons BackColor"},
        {"EditCol2", "GroupBox1", 128, 48, 57, 22, ""},
        {"ButColBt", "GroupBox1", 8, 78, 105, 22, "Buttons Color"},
        {"EditCol3", "GroupBox1", 128, 78, 57, 22, ""},
        {"ScBtCar", "GroupBox1", 8, 107, 105, 22, "Select Font"},
        {"EditFont1", "GroupBox1", 128, 107, 57, 22, ""},
        {"DefaultBt", "GroupBox1", 8, 142, 177, 21, "Default "},
        {"ProPanel1", "GroupBox1", 262, 16, 2, 145, ""},
        {"BitBtn2", "GroupBox1", 272, 44, 65, 29, "BackImage"},
        {"ProBorder1", "GroupBox1", 344, 16, 145, 129, ""},
        {"Image1", "GroupBox1", 346, 18, 141, 125, ""},
        {"GroupBox2", "", 8, 186, 177, 87, "Position on desktop"},
        {"GroupBox3", "", 192, 186, 321, 103, "Sections Names"},
        {"ProLabel1", "GroupBox3", 8, 16, 113, 81,
         "To rename Tovra sections, select a name, type new name and click Change button."},
        {"Edit1", "GroupBox3", 199, 43, 114, 20, ""},
        {"ChangeBtn", "GroupBox3", 200, 72, 114, 22, "Change"},
        {"GroupBox4", "", 8, 280, 177, 57, "Change Tovra Directory"},
        {"EditDir", "GroupBox4", 8, 24, 121, 25, ""},
        {"SpeedButton1", "GroupBox4", 144, 24, 25, 25, ""},
        {"CheckSmall", "", 224, 296, 97, 17, "Small Bar On Use"},
        {"CheckMin", "", 368, 296, 97, 17, "Minimize On Use"},
        {"CheckResize", "", 224, 320, 97, 17, "Authomatic Resize"},
        {"CheckOnTop", "", 368, 320, 89, 17, "Stay On Top"},
        {"CloseBt", "CfgFrm", 20, 432, 120, 25, "Close"},
        {"SaveBt", "CfgFrm", 219, 432, 120, 25, "Save"},
        {"SavecloseBt", "CfgFrm", 416, 432, 120, 25, "Save and close"},
    };
    // The window as built, before its creation handler loads the settings.
    TApplication app;
    // A separate form with its own application object, so neither openWindows nor a settings file
    // is involved here.
    TCfgFrm design(app);
    TCfgFrm* f = &design;
    TTabPage* mainPage = f->TabbedNotebook1->Page(0);
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.Name);
        // The lookup goes through the component tree by name and says nothing about the visual
        // parent, which is why Parent is checked separately.
        TControl* ctl = findControl(f, c.Name);
        ASSERT_NE(ctl, nullptr);
        const std::string parent = c.Parent;
        if (parent.empty()) {
            // The page is compared by pointer, since the table gives it no name; the other parents
            // are compared by their design names.
            EXPECT_EQ(ctl->Parent(), mainPage);
        } else {
            EXPECT_EQ(ctl->Parent()->Name(), parent);
        }
        EXPECT_EQ(ctl->Left(), c.Left);
        EXPECT_EQ(ctl->Top(), c.Top);
        // A check box widens to show its whole caption.
        if (dynamic_cast<TCheckBox*>(ctl)) {
            EXPECT_GE(ctl->Width(), c.Width);
        } else {
            EXPECT_EQ(ctl->Width(), c.Width);
        }
        EXPECT_EQ(ctl->Height(), c.Height);
        EXPECT_EQ(ctl->Caption(), c.Caption);
    }

    // The other controls: their group, caption and design state.
    struct Check {
        TCheckBox* Box;
        const char* Caption;
        bool Checked;
    };
    // The boxes are listed by member pointer, so this also ties each member to its caption. Only
    // CheckResize starts ticked.
    for (const Check& c : {Check{f->CheckImage, "Image", false}, Check{f->CheckStretch1, "Stretch", false},
                           Check{f->CheckUppercase, "Uppercase", false},
                           Check{f->CheckSmall, "Small Bar On Use", false},
                           Check{f->CheckMin, "Minimize On Use", false},
                           Check{f->CheckOnTop, "Stay On Top", false},
                           Check{f->CheckResize, "Authomatic Resize", true}}) {
        EXPECT_EQ(c.Box->Caption(), c.Caption);
        EXPECT_EQ(c.Box->Checked(), c.Checked) << c.Caption;
    }
    EXPECT_EQ(TStrings::ToVector(f->ComboBox2->Items()), (std::vector<std::string>{"Right", "Left", "Center"}));
    EXPECT_EQ(TStrings::ToVector(f->ComboBox3->Items()), (std::vector<std::string>{"Up", "Down", "Middle"}));
    EXPECT_EQ(f->ComboBox2->Parent(), f->GroupBox2);
    EXPECT_EQ(f->ComboBox1->Parent(), f->GroupBox3);
    EXPECT_FALSE(f->EditCol->Enabled());
    EXPECT_TRUE(f->EditCol2->Enabled());
    EXPECT_EQ(f->EditFont1->Text(), "A,B,C a,b,c...");
    EXPECT_EQ(f->EditFont1->Font().Name(), "MS Serif");
    EXPECT_EQ(f->EditFont1->Font().Height(), -11);

    EXPECT_EQ(f->OpenDialog1->Filter, "Programs|*");
    // Options is a set of bits; each flag is tested alone, so further flags would not fail the
    // test.
    EXPECT_TRUE(f->OpenDialog1->Options & ofFileMustExist);
    EXPECT_TRUE(f->OpenDialog1->Options & ofExecutables);
    EXPECT_TRUE(f->OpenDialog1->Options & ofDesktopEntries);
    EXPECT_EQ(f->OpenDialog1->Places, DesktopEntryFolders());
    EXPECT_EQ(f->OpenDialog2->Filter, "Image|*.bmp");
    EXPECT_EQ(f->OpenDialog2->InitialDir, programFolder());
}

TEST_F(CfgWindowTest, CreationLoadsSectionNamesAndSelectsFirst)
{
    writeFile("Items.txt", tenSections());
    openWindows();
    EXPECT_EQ(CfgFrm->ComboBox1->Items().Count(), 10);
    // The list counts from 0, so index 3 is the fourth section.
    EXPECT_EQ(CfgFrm->ComboBox1->Items().Strings(3), "Section name 4");
    EXPECT_EQ(CfgFrm->ComboBox1->ItemIndex(), 0);
    EXPECT_TRUE(Rec.Errors.empty());
}

TEST_F(CfgWindowTest, MissingSectionNamesFileIsReportedAndBuiltInNamesStay)
{
    // No Items.txt is written in this test, which is what provokes the error.
    openWindows();
    // The bar reads the file and reports it; the configuration window takes
    // the bar's list, so the error comes once.
    EXPECT_EQ(Rec.Errors, std::vector<std::string>{"Cannot open file " + (FDir / "Items.txt").string()});
    EXPECT_EQ(TStrings::ToVector(CfgFrm->ComboBox1->Items()),
              (std::vector<std::string>{"SYSTEM UTILITIES", "DESKTOP UTILITIES", "TOOLS", "DOCUMENTS",
                                        "PROGRAMMING", "WEB DESIGN", "INTERNET", "GRAPHICS", "MULTIMEDIA",
                                        "GAMES"}));
    EXPECT_EQ(CfgFrm->ComboBox1->ItemIndex(), 0);
    // Creation went on: the slot arrays are set.
    EXPECT_EQ(CfgFrm->TheCaptions[100], CfgFrm->EditCap[100]);
    // Slots 1 and 100 are the two ends of the range the arrays must cover.
    EXPECT_EQ(CfgFrm->ThePrograms[1], CfgFrm->EditProg[1]);
}

// A starting state of both windows and what activation must make of it. List indexes count from 0
// and section pages from 1, so the expected page is BarSection + 1.
struct ActivateCase {
    const char* Name;
    int BarSection;    // selected index of the bar's list
    int PageBefore;
    int ExpectedPage;
    int ExpectedName;  // selected index of "Sections Names"
};

// GoogleTest finds this overload through the argument's type and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const ActivateCase& c, std::ostream* os) { *os << c.Name; }

class CfgActivateTest : public CfgWindowTest, public ::testing::WithParamInterface<ActivateCase> {};

TEST_P(CfgActivateTest, TurnsToTheBarsSection)
{
    const ActivateCase& c = GetParam();
    writeFile("Items.txt", tenSections());
    openWindows();
    CfgFrm->TabbedNotebook1->SetPageIndex(c.PageBefore);
    // Index 5 is not the bar section of any case, so a changed selection always shows, and the
    // case without a selection can expect 5 to remain.
    CfgFrm->ComboBox1->SetItemIndex(5);
    BarFrm->ComboBox1->SetItemIndex(c.BarSection);
    // The activation is called directly, so the result does not hang on the desktop giving the
    // window focus.
    CfgFrm->DoActivate();
    EXPECT_EQ(CfgFrm->TabbedNotebook1->PageIndex(), c.ExpectedPage);
    EXPECT_EQ(CfgFrm->ComboBox1->ItemIndex(), c.ExpectedName);
}

// In the first case the bar stands at index 3, so the notebook must go from page 0 to 3 + 1 = 4
// and the name list from 5 to 3. An index of -1 means nothing is selected: the page stays 2, not
// -1 + 1 = 0.
const ActivateCase kActivateCases[] = {
    {"FourthSection", 3, 0, 4, 3},
    {"FirstSectionFromAnotherPage", 0, 7, 1, 0},
    {"TenthSection", 9, 2, 10, 9},
    {"NoSelectionChangesNothing", -1, 2, 2, 5},
};

// The generated test names come from Name, so it must be unique within the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cfg, CfgActivateTest, ::testing::ValuesIn(kActivateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// One click on a Browse button: the slot's stored command, the dialog's answer, and what the
// dialog and the field must show.
struct BrowseCase {
    const char* Name;
    int Slot;
    std::string Stored;                 // Programs[Slot]
    std::optional<std::string> Answer;  // the file chosen; nullopt cancels
    std::string DialogStart;            // FileName the dialog opens with
    std::string FieldAfter;
};

void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.Name; }

class CfgBrowseTest : public CfgWindowTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(CfgBrowseTest, PicksAProgramForTheSlotOfItsPage)
{
    const BrowseCase& c = GetParam();
    writeFile("Items.txt", tenSections());
    openWindows();
    // The table and the field get different texts on purpose: the file name the dialog opens with
    // then shows that it comes from Programs and not from what was typed.
    Programs[c.Slot] = c.Stored;
    CfgFrm->ThePrograms[c.Slot]->SetText("typed -x");
    CfgFrm->TheCaptions[c.Slot]->SetText("caption");
    // The answer has to be queued before the click, because the dialog is answered while the click
    // is being handled.
    Rec.FileAnswers.push_back(c.Answer);

    // The section page must be in front before the click, as the button's Tag tells only the place
    // on it. For slot 37 this is page 36 / 10 + 1 = 4.
    CfgFrm->TabbedNotebook1->SetPageIndex((c.Slot - 1) / 10 + 1);
    QTest::mouseClick(CfgFrm->BrowseBt[c.Slot]->Widget(), Qt::LeftButton);

    // Stops the test if no dialog was opened, before element 0 is read.
    ASSERT_EQ(Rec.OpenQuestions.size(), 1u);
    EXPECT_EQ(Rec.OpenQuestions[0].FileName, c.DialogStart);
    EXPECT_EQ(CfgFrm->ThePrograms[c.Slot]->Text(), c.FieldAfter);
    EXPECT_EQ(CfgFrm->TheCaptions[c.Slot]->Text(), "caption");
    EXPECT_EQ(Programs[c.Slot], c.Stored);  // the table changes only on Save
    // A slot worked out from the wrong page or position would put the path into one of these other
    // fields, which all start empty.
    for (int n = 1; n <= 100; ++n) {
        if (n != c.Slot) {
            EXPECT_EQ(CfgFrm->ThePrograms[n]->Text(), "") << "slot " << n;
        }
    }
}

// Both strings must be defined above kBrowseCases: objects at namespace scope in one file are
// initialized in order of definition, and the table copies their contents.
const std::string k100(100, 'p');
// With 78 one-byte letters in front, the two-byte character added in the table takes bytes 79 and
// 80, so a cut after 79 bytes would split it. The whole command is 78 + 2 + 3 = 83 bytes.
const std::string k78(78, 'q');

const BrowseCase kBrowseCases[] = {
    {"FirstSlot", 1, "/usr/bin/old", "/usr/bin/new", "/usr/bin/old", "/usr/bin/new"},
    {"FourthPageSeventhButton", 37, "", "/opt/tool", "", "/opt/tool"},
    {"LastSlot", 100, "/bin/x arg", "/bin/y", "/bin/x arg", "/bin/y"},
    {"ChosenPathReplacesArguments", 55, "/bin/ed /tmp/doc", "/bin/vi", "/bin/ed /tmp/doc", "/bin/vi"},
    {"CancelChangesNothing", 12, "/bin/z", std::nullopt, "/bin/z", "typed -x"},
    // The dialog gets the whole stored command line, not a cut of it.
    {"LongCommandWhole", 64, k100, "/bin/p", k100, "/bin/p"},
    {"LongUtf8CommandWhole", 91, k78 + "\xC3\xA9xyz", "/bin/q", k78 + "\xC3\xA9xyz", "/bin/q"},
};

INSTANTIATE_TEST_SUITE_P(Cfg, CfgBrowseTest, ::testing::ValuesIn(kBrowseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CfgWindowTest, ProgramFolderButtonSetsEditDir)
{
    writeFile("Items.txt", tenSections());
    openWindows();
    CfgFrm->SelDirDialog->Directory = "/opt/start";
    CfgFrm->EditDir->SetText("/old");
    // The answers are used in order: the first click is cancelled, the second picks a folder.
    Rec.DirectoryAnswers = {std::nullopt, std::string("/opt/tovra")};

    CfgFrm->SpeedButton1->Click();  // cancelled
    EXPECT_EQ(CfgFrm->EditDir->Text(), "/old");
    CfgFrm->SpeedButton1->Click();
    EXPECT_EQ(CfgFrm->EditDir->Text(), "/opt/tovra");
    EXPECT_EQ(CfgFrm->SelDirDialog->Directory, "/opt/tovra");
    // Both dialogs start from the same folder, so a cancel leaves Directory alone, and the text
    // "/old" in the field is not used as the start. Only the accepted answer moves Directory.
    EXPECT_EQ(Rec.DirectoryQuestions, (std::vector<std::string>{"/opt/start", "/opt/start"}));
}

TEST_F(CfgWindowTest, CloseAndSaveAndCloseHideTheWindow)
{
    writeFile("Items.txt", tenSections());
    openWindows();
    CfgFrm->Show();
    // Save by itself leaves the window open, unlike the two buttons clicked after it.
    QTest::mouseClick(CfgFrm->SaveBt->Widget(), Qt::LeftButton);
    EXPECT_TRUE(CfgFrm->Visible());
    QTest::mouseClick(CfgFrm->CloseBt->Widget(), Qt::LeftButton);
    EXPECT_FALSE(CfgFrm->Visible());
    // Shown again because Close has just hidden it; otherwise the last check would pass without
    // the button doing anything.
    CfgFrm->Show();
    QTest::mouseClick(CfgFrm->SavecloseBt->Widget(), Qt::LeftButton);
    EXPECT_FALSE(CfgFrm->Visible());
    EXPECT_TRUE(Rec.Errors.empty());
}

TEST_F(CfgWindowTest, EnterInAnEditFieldSavesAndRefreshesTheBar)
{
    writeFile("Items.txt", tenSections());
    openWindows();
    CfgFrm->Show();
    // Index 1 is the second section, slots 11 to 20, so slot 12 appears on the bar as Button2 and
    // slot 13 as Button3.
    BarFrm->ComboBox1->SetItemIndex(1);
    CfgFrm->EditCap[12]->SetText("Twelve");
    CfgFrm->EditProg[12]->SetText("/bin/true");
    // Enter is pressed in the field of slot 3, while the edits are in slot 12 on another page: the
    // key must save the whole window, not just the field that has the focus.
    QTest::keyClick(CfgFrm->EditCap[3]->Widget(), Qt::Key_Return);
    EXPECT_EQ(Programs[12], "/bin/true");
    EXPECT_EQ(BarFrm->Button2->Caption(), "Twelve");
    EXPECT_TRUE(BarFrm->Button2->Enabled());
    // Slot 13 was left empty, so its button must be disabled.
    EXPECT_FALSE(BarFrm->Button3->Enabled());
    EXPECT_TRUE(CfgFrm->Visible());
    // The text ties entry 12 directly to the section heading, so the empty slots 1 to 11 must not
    // leave lines before it. Lines end in CR LF.
    EXPECT_NE(readFile(settingsFile()).find("[Config.Prog]\r\n12=/bin/true\r\n"), std::string::npos);
}
