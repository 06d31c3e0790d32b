// The bar, the configuration window and the About box for a screen reader:
// the names, roles, descriptions and states of every control a person can
// reach, the launch buttons' hints, and the names following changes.

#include "tests/AccessibleTree.h"
#include "tests/bar/BarTestEnv.h"

#include <QAccessibleActionInterface>
#include <QTextDocument>

namespace {

using R = QAccessible::Role;

// One line of a screen reader's view. Role and Name find the controls; Description and States must
// then match in full, so an empty States means that no state may be reported.
struct ExpectedRow {
    R Role;
    const char* Name;
    const char* Description;
    const char* States;
    // Zero is a claim too: no control with this role and name may be in the tree.
    int Count; // how many controls show this row
};

// Used for the trace in expectRows, so that a failure says which row it belongs to.
void PrintTo(const ExpectedRow& r, std::ostream* os)
{
    *os << "{role " << r.Role << ", \"" << r.Name << "\", \"" << r.Description << "\", [" << r.States << "]}";
}

// Each expected row is in Tree, Count times, with its description and
// states.
void expectRows(const std::vector<TAccessibleRow>& Tree, const std::vector<ExpectedRow>& Rows)
{
    // Only the listed rows are checked; a control in the tree that no row names passes unnoticed,
    // so a new control needs a row of its own.
    for (const ExpectedRow& e : Rows) {
        SCOPED_TRACE(::testing::PrintToString(e));
        const std::vector<TAccessibleRow> found = rowsNamed(Tree, e.Role, e.Name);
        // Expected, not asserted: after a wrong count the rows that were found, and the rest of
        // the list, are still compared.
        EXPECT_EQ(found.size(), static_cast<size_t>(e.Count));
        for (const TAccessibleRow& r : found) {
            SCOPED_TRACE(r.ObjectName);
            EXPECT_EQ(r.Description, e.Description);
            EXPECT_EQ(r.States, e.States);
        }
    }
}

// Two forms, one for the program's controls and one for plain Qt widgets. Qt gives null for an
// object without an interface, and nameOf below must not be handed that.
QAccessibleInterface* iface(TControl* Control) { return QAccessible::queryAccessibleInterface(Control->Widget()); }
QAccessibleInterface* iface(QWidget* Widget) { return QAccessible::queryAccessibleInterface(Widget); }
std::string nameOf(QAccessibleInterface* I) { return I->text(QAccessible::Name).toStdString(); }

// The tooltip's text as shown: markup that Qt would render, rendered.
std::string shownToolTip(QWidget* Widget)
{
    const QString tip = Widget->toolTip();
    // Qt makes the same guess when it shows a tooltip. Plain text is returned as it is; marked-up
    // text goes through a document, so that an escaped "&lt;b&gt;" compares as the "<b>" a person
    // sees.
    if (!Qt::mightBeRichText(tip))
        return tip.toStdString();
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText().toStdString();
}

class BarAccessible : public BarTest {
protected:
    // The bar shown with slots 1 to 4 of the first section filled, its
    // height left alone by activation.
    void openBar()
    {
        // Each slot stands for a case: 1 is ordinary, 2 has a caption of 30 characters that its
        // face must cut, 3 has a program but no caption, and 4 has markup in its command line.
        // Slots 5 to 10 stay empty.
        writeFile(settingsFile(), "[Config]\r\nResize=0\r\nUppercase=0\r\n"
                                  "[Config.Caption]\r\n1=Term\r\n2=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\r\n4=Mail\r\n"
                                  "[Config.Prog]\r\n1=xterm -e top\r\n2=/bin/long\r\n3=/bin/true\r\n"
                                  "4=mutt <b>-y</b>\r\n");
        openWindows();
        BarFrm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(BarFrm->Widget()));
        // Idle work and queued events run here, before a test reads names and states.
        FApp->Idle();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(BarAccessible, EveryControlOfTheBarHasItsRow)
{
    openBar();
    // Slot 2 is left out because its name depends on how much of the caption fits; the next test
    // covers it. The others add up to nine of the ten buttons: slots 1, 3 and 4 and the six empty
    // ones.
    expectRows(accessibleTree(BarFrm->Widget()),
               {
                   {R::PushButton, "Term", "xterm -e top", "focused", 1}, // the first stop
                   {R::PushButton, "?", "/bin/true", "", 1},            // a slot without a caption
                   {R::PushButton, "Mail", "mutt <b>-y</b>", "", 1},
                   {R::PushButton, "Empty", "Empty: set it in Set Bar", "disabled", 6},
                   {R::PushButton, "Show Bar", "Show Bar", "", 1},
                   {R::PushButton, "Set Bar", "Set Bar", "", 1},
                   {R::PushButton, "Information...", "Information...", "", 1},
                   {R::PushButton, "Help", "Help", "", 1},
                   {R::PushButton, "Exit", "Exit", "", 1},
                   {R::PushButton, "Previous section", "", "", 1},
                   {R::PushButton, "Next section", "", "", 1},
                   {R::ComboBox, "Section 1", "", "", 1},
               });
}

TEST_F(BarAccessible, LaunchButtonIsNamedByItsCaptionCutAsTheFaceShowsIt)
{
    openBar();
    const std::string caption = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    const QString cut = QString::fromStdString(nameOf(iface(BarFrm->Button2)));
    // 0x2026 is the ellipsis character. Without it the rest must be the beginning of the caption,
    // and the whole name must still be shorter than the caption's 30 characters.
    ASSERT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(QString::fromStdString(caption).startsWith(cut.chopped(1)));
    EXPECT_LT(cut.size(), static_cast<qsizetype>(caption.size()));
    // A wider face shows the whole caption, and so names it.
    BarFrm->Button2->SetWidth(400);
    EXPECT_EQ(nameOf(iface(BarFrm->Button2)), caption);
    // Its description and hint give what a cut caption hides.
    EXPECT_EQ(iface(BarFrm->Button2)->text(QAccessible::Description).toStdString(), "/bin/long");
}

TEST_F(BarAccessible, LaunchButtonHintShowsItsCommandLineAsTyped)
{
    openBar();
    struct {
        TControl* Button;
        const char* Tip;
    } const rows[] = {
        {BarFrm->Button1, "xterm -e top"},
        {BarFrm->Button4, "mutt <b>-y</b>"}, // markup shows as typed
        {BarFrm->Button5, "Empty: set it in Set Bar"},
        {BarFrm->SetBtn, "Set Bar"},
        {BarFrm->ExitBtn, "Exit"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Tip);
        // The text is compared as rendered, because the raw tooltip may hold escapes for the
        // markup in slot 4.
        EXPECT_EQ(shownToolTip(r.Button->Widget()), r.Tip);
    }
}

TEST_F(BarAccessible, PressedAndFocusedStatesAreReported)
{
    openBar();
    QWidget* b = BarFrm->Button1->Widget();
    // Press and release are sent apart, since a whole click would be over before the pressed state
    // could be read.
    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_TRUE(iface(b)->state().pressed);
    QTest::mouseRelease(b, Qt::LeftButton);
    EXPECT_FALSE(iface(b)->state().pressed);

    BarFrm->Widget()->activateWindow();
    // Qt gives a widget the focus only in the active window, so the focused states mean nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(BarFrm->Widget()));
    BarFrm->Button4->SetFocus();
    EXPECT_TRUE(iface(BarFrm->Button4)->state().focused);
    EXPECT_FALSE(iface(BarFrm->Button1)->state().focused);
    EXPECT_TRUE(iface(BarFrm->Button5)->state().disabled);
}

TEST_F(BarAccessible, NamesFollowANewCaptionAnEmptiedSlotAndTheSection)
{
    openBar();
    // The fields are indexed by slot number, counted from 1. The bar is read only after Save.
    CfgFrm->EditCap[1]->SetText("Top");
    // Slot 3 had no caption, so without its program nothing is left of it and its button must turn
    // into an empty one.
    CfgFrm->EditProg[3]->SetText("");
    CfgFrm->SaveBt->Click();
    FApp->Idle();
    QCoreApplication::processEvents();
    EXPECT_EQ(nameOf(iface(BarFrm->Button1)), "Top");
    EXPECT_EQ(nameOf(iface(BarFrm->Button3)), "Empty");
    EXPECT_TRUE(iface(BarFrm->Button3)->state().disabled);
    EXPECT_EQ(iface(BarFrm->Button3)->text(QAccessible::Description).toStdString(), "Empty: set it in Set Bar");

    // The next section: the list says it, the buttons show its slots.
    Captions[11] = "Edit";
    // The second section begins at slot 11, shown by Button1. The tables are changed before the
    // section is turned, so that the buttons pick up the new entries as they refill.
    Programs[11] = "gedit";
    QTest::mouseClick(BarFrm->SpinButton1->DownButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(nameOf(iface(BarFrm->ComboBox1)), "Section 2");
    EXPECT_EQ(nameOf(iface(BarFrm->Button1)), "Edit");
    EXPECT_EQ(iface(BarFrm->Button1)->text(QAccessible::Description).toStdString(), "gedit");

    // The toggle is named by its hint, whichever it shows.
    QTest::mouseClick(BarFrm->SwHiBtn->Widget(), Qt::LeftButton);
    // The same button was named "Show Bar" when the bar opened; the click has turned it round.
    EXPECT_EQ(nameOf(iface(BarFrm->SwHiBtn)), "Hide Bar");
}

namespace {

class CfgAccessible : public BarAccessible {
protected:
    // The reader hears the label Label (by its name) as Field's.
    void expectLabelled(const char* Label, TControl* Field)
    {
        // The trace names the label, as the same checks run for several fields.
        SCOPED_TRACE(Label);
        // The label is looked up by its object name, not by its text, which several labels share.
        QWidget* l = CfgFrm->Widget()->findChild<QWidget*>(Label);
        ASSERT_TRUE(l);
        // Each relation pairs an interface with a kind of relation, so the first half leads to the
        // labelling widget. It must be this very label, not just one with the same words.
        const auto labels = iface(Field)->relations(QAccessible::Label);
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const auto& r) { return r.first->object() == l; }));
    }

    // Page 0 is the main page, and page n holds section n, with slots 10n-9 to 10n: page 3 has 21
    // to 30.
    void openConfig(int Page)
    {
        openBar();
        CfgFrm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(CfgFrm->Widget()));
        CfgFrm->TabbedNotebook1->SetPageIndex(Page);
        CfgFrm->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(CfgFrm->Widget()));
        // The focus is put on a known control after the window has become active, so that a
        // "focused" state turns up on Close and not on whichever field came first.
        CfgFrm->CloseBt->SetFocus();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(CfgAccessible, EveryControlOfTheMainPageHasItsRow)
{
    openConfig(0);
    // Ticked here so that the rows hold one checked box beside unchecked ones.
    CfgFrm->CheckMin->SetChecked(true);
    // A field's name is its group's caption and its own label, as in "Background, Buttons Color";
    // this keeps apart fields whose labels alone would say too little. The same name may stand for
    // two roles: "Section 1" is both a tab and a list's choice.
    expectRows(accessibleTree(CfgFrm->Widget()),
               {
                   {R::PageTab, "Main", "", "selected", 1},
                   {R::PageTab, "Section 1", "", "", 1},
                   {R::PageTab, "Section 10", "", "", 1},
                   {R::Pane, "Main", "", "", 1},
                   {R::Grouping, "Background", "", "", 1},
                   {R::PushButton, "Title BackColor", "", "", 1},
                   {R::EditableText, "Background, Title BackColor", "", "disabled", 1},
                   {R::EditableText, "Background, Buttons BackColor", "", "", 1},
                   {R::EditableText, "Background, Buttons Color", "", "", 1},
                   {R::EditableText, "Background, Font sample", "", "", 1},
                   {R::CheckBox, "Uppercase", "", "", 1},
                   {R::CheckBox, "Image", "", "", 1},
                   {R::PushButton, "BackImage", "", "", 1},
                   {R::Grouping, "Position on desktop", "", "", 1},
                   {R::ComboBox, "Right", "Position on desktop, Horizontal", "", 1},
                   {R::ComboBox, "Up", "Position on desktop, Vertical", "", 1},
                   {R::Grouping, "Sections Names", "", "", 1},
                   {R::ComboBox, "Section 1", "Sections Names, Select a section", "", 1},
                   {R::EditableText, "Sections Names, Type a new name", "", "", 1},
                   {R::PushButton, "Change", "", "", 1},
                   {R::Grouping, "Change Tovra Directory", "", "", 1},
                   {R::EditableText, "Change Tovra Directory", "", "", 1},
                   {R::PushButton, "Change Tovra Directory, Choose folder", "", "", 1},
                   {R::CheckBox, "Minimize On Use", "", "checked", 1},
                   {R::CheckBox, "Small Bar On Use", "", "", 1},
                   {R::EditableText, "Global Key", "Press a key combination; Backspace or Delete: no global key", "", 1},
                   {R::PushButton, "Save", "", "", 1},
                   {R::PushButton, "Close", "", "focused", 1},
               });
    // The names above could be right without any tie between label and field, so the relation is
    // checked by itself.
    expectLabelled("Label1", CfgFrm->ComboBox2);
    expectLabelled("Label2", CfgFrm->ComboBox3);
    expectLabelled("Label3", CfgFrm->ComboBox1);
    expectLabelled("Label4", CfgFrm->Edit1);
    expectLabelled("LabelKey", CfgFrm->EditKey);
}

TEST_F(CfgAccessible, EachSlotFieldIsNamedByItsGroupAndLabel)
{
    openConfig(3); // slots 21 to 30
    const std::vector<TAccessibleRow> tree = accessibleTree(CfgFrm->Widget());
    // Ten "Edit Caption" labels mean one for each slot of the page shown; those of the other pages
    // must not be in the tree, as the zero row for Button 3 shows as well.
    expectRows(tree, {
                         {R::PageTab, "Section 3", "", "selected", 1},
                         {R::Pane, "Section 3", "", "", 1},
                         {R::Grouping, "Button 23", "", "", 1},
                         {R::EditableText, "Button 23, Edit Caption", "", "", 1},
                         {R::EditableText, "Button 30, Edit Program", "", "", 1},
                         {R::PushButton, "Button 21, Browse", "", "", 1},
                         {R::StaticText, "Edit Caption", "", "", 10},
                         {R::EditableText, "Button 3, Edit Caption", "", "", 0}, // on a hidden page
                     });
    // Each label is tied to its field.
    expectLabelled("CapLabel23", CfgFrm->EditCap[23]);
    // The last slot of the page, so the ties are checked beyond the first few.
    expectLabelled("ProgLabel30", CfgFrm->EditProg[30]);
}

TEST_F(CfgAccessible, PageTabsSitInTheirListAndTurnThePageWhenPressed)
{
    openConfig(1);
    // Page 1 is open, so tab 4 starts unselected and the press has something to change.
    QAccessibleInterface* tab = iface(CfgFrm->TabbedNotebook1->Tab(4));
    EXPECT_EQ(tab->role(), R::PageTab);
    EXPECT_EQ(tab->parent()->role(), R::PageTabList);
    EXPECT_FALSE(tab->state().selected);
    ASSERT_TRUE(tab->actionInterface());
    // The action has to be offered by name as well, since a screen reader asks for the list before
    // it uses one.
    ASSERT_TRUE(tab->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(CfgFrm->TabbedNotebook1->PageIndex(), 4);
    // The state is asked for anew through the same interface, so it must follow the page and not
    // be a copy from before the press. The tab left behind must lose its selection.
    EXPECT_TRUE(tab->state().selected);
    EXPECT_FALSE(iface(CfgFrm->TabbedNotebook1->Tab(1))->state().selected);
    EXPECT_TRUE(CfgFrm->TabbedNotebook1->Page(4)->Widget()->isVisible());
}

TEST_F(CfgAccessible, RenamedSectionIsSaidByBothLists)
{
    openConfig(0);
    // Index 2 is the third section, counted from 0. The name typed as "tools" is then listed in
    // capitals behind its number: "3) TOOLS".
    CfgFrm->ComboBox1->SetItemIndex(2);
    CfgFrm->Edit1->SetText("tools");
    CfgFrm->ChangeBtn->Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(nameOf(iface(CfgFrm->ComboBox1)), "3) TOOLS");
    CfgFrm->SaveBt->Click();
    QCoreApplication::processEvents();
    // The bar's own list is read after Save, while the configuration window's list is checked
    // before it.
    EXPECT_EQ(nameOf(iface(BarFrm->ComboBox1)), "3) TOOLS");
}

TEST_F(BarAccessible, AboutBoxAndHelpViewerRows)
{
    openBar();
    AboutBox->Show();
    // The tree is read once the window is really on screen, as states such as the focus depend on
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(AboutBox->Widget()));
    expectRows(accessibleTree(AboutBox->Widget()),
               {
                   {R::StaticText, "Tovra", "", "", 1},
                   {R::StaticText, "Version 2.0", "", "", 1},
                   {R::Link, "https://tovra.example.org/", "", "", 1},
                   {R::Link, "tovra@example.org", "", "", 1},
                   {R::PushButton, "OK", "", "focused", 1},
               });
    // A link's press action opens it, as a click does.
    QAccessibleActionInterface* link = iface(AboutBox->ProUrlLabel1)->actionInterface();
    // Checked first, because a control without actions gives null here and the next line uses the
    // pointer.
    ASSERT_TRUE(link);
    link->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(FRec.ShellTargets.size(), 1u);
    EXPECT_EQ(FRec.ShellTargets[0], "https://tovra.example.org/");
    AboutBox->Close();

    click(BarFrm->HelpBtn);
    QWidget* help = nullptr;
    // The viewer is found by its object name among the application's top-level windows, since the
    // click hands nothing back.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpViewer")
            help = w;
    ASSERT_TRUE(help);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    // The help text has the focus as soon as the viewer opens, so a reader can start on it without
    // another key.
    expectRows(accessibleTree(help), {{R::EditableText, "Help text", "", "focused", 1}});
}
