// Find by typing on the bar: letters search every slot's caption, the keys
// that step through what was found, start it or end the search, and what
// the bar shows meanwhile.

#include "tests/bar/BarTestEnv.h"

namespace {

class BarFind : public BarTest {
protected:
    void openBar(int Sections = 10)
    {
        writeFile(FDir / "Items.txt", sectionLines(Sections));
        openWindows();
        BarFrm->Show();
        BarFrm->SetHeight(TBarFrm::FullHeight);
        BarFrm->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(BarFrm->Widget()));
    }
    void put(int Slot, const char* Caption, const char* Program)
    {
        Captions[static_cast<size_t>(Slot)] = Caption;
        Programs[static_cast<size_t>(Slot)] = Program;
    }
    void show(int Section)
    {
        BarFrm->ComboBox1->SetItemIndex(Section);
        BarFrm->ComboBox1Change(nullptr);
    }
    static QWidget* target()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w : BarFrm->Widget();
    }
    void key(Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) { QTest::keyClick(target(), Key, Mods); }
    // Types Text (UTF-8) a character at a time, each to the widget that has
    // the focus then, as the keyboard does.
    void type(const char* Text, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        for (const QChar c : QString::fromUtf8(Text))
            QTest::sendKeyEvent(QTest::Click, target(), Qt::Key(c.toUpper().unicode()), QString(c), Mods);
    }
    // The slot whose button has the focus, 0 for none.
    int marked() const
    {
        for (int n = 1; n <= 10; ++n)
            if (BarFrm->TheButtons[static_cast<size_t>(n)]->Focused())
                return BarFrm->SectionIndex() * 10 + n;
        return 0;
    }
    std::string shown() const
    {
        return BarFrm->FindLabel->Visible() ? BarFrm->FindLabel->Caption() : std::string("(none)");
    }
};

} // namespace

TEST_F(BarFind, LettersFindAcrossSectionsAndTheKeysStepThroughWhatWasFound)
{
    openBar();
    put(61, "Terminal", "term");
    put(15, "Text Editor", "edit");
    put(22, "Tetris", "tetris");
    put(5, "Termite", "");   // cannot start: never found
    put(33, "Notes", "notes"); // "te" inside a word: never found
    show(0);
    BarFrm->ComboBox1->SetFocus();
    EXPECT_EQ(shown(), "(none)");

    // Each row: the key (a character typed, or a named key) and then the
    // slot marked, the section shown and the text over the section list.
    struct Step {
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int slot;
        const char* label;
    };
    const Step steps[] = {
        {"t", {}, {}, 15, "Find: t"},
        {"E", {}, {}, 15, "Find: tE"},
        {"r", {}, {}, 61, "Find: tEr"},
        {nullptr, Qt::Key_Tab, {}, 61, "Find: tEr"}, // only one found: stays
        {nullptr, Qt::Key_Backspace, {}, 15, "Find: tE"},
        {nullptr, Qt::Key_Tab, {}, 22, "Find: tE"},
        {nullptr, Qt::Key_Tab, {}, 61, "Find: tE"},
        {nullptr, Qt::Key_Tab, {}, 15, "Find: tE"}, // wraps
        {nullptr, Qt::Key_Backtab, Qt::ShiftModifier, 61, "Find: tE"}, // wraps back
        {nullptr, Qt::Key_Up, {}, 22, "Find: tE"},
        {nullptr, Qt::Key_Down, {}, 61, "Find: tE"},
        {nullptr, Qt::Key_Left, {}, 22, "Find: tE"},
        {nullptr, Qt::Key_Right, {}, 61, "Find: tE"},
        {"q", {}, {}, 61, "No match: tEq"}, // stays where it was
        {nullptr, Qt::Key_Backspace, {}, 15, "Find: tE"},
    };
    for (const Step& s : steps) {
        const std::string what = s.typed ? std::string("typed ") + s.typed : "key " + std::to_string(s.key);
        if (s.typed)
            type(s.typed);
        else
            key(s.key, s.mods);
        EXPECT_EQ(marked(), s.slot) << what;
        EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), (s.slot - 1) / 10) << what;
        EXPECT_EQ(shown(), s.label) << what;
    }
    key(Qt::Key_Escape);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(BarFrm->Button5->Caption(), "Termite");
    EXPECT_EQ(shown(), "(none)");
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(BarFind, EnterStartsTheMarkedSlotAsItsButtonDoesAndEndsTheSearch)
{
    openBar();
    put(61, "Terminal", "term");
    put(62, "Term Two", "term2");
    show(2);
    TStartRecorder exec;
    type("ter");
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    ASSERT_EQ(exec.Calls.size(), 1u);
    EXPECT_EQ(exec.Calls[0].Words, std::vector<std::string>{"term2"});
    // The bar stays on the section of the launch, as after a click.
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 6);
    EXPECT_EQ(shown(), "(none)");
    // The search is over: Esc goes nowhere, and a letter begins a new one.
    key(Qt::Key_Escape);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 6);
    type("q");
    EXPECT_EQ(shown(), "No match: q");
    key(Qt::Key_Return); // nothing found: nothing starts
    EXPECT_EQ(exec.Calls.size(), 1u);
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(BarFind, NoMatchIsShownOnTheBarAndBackspaceToNothingEndsTheSearch)
{
    openBar();
    put(61, "Terminal", "term");
    show(3);
    TStartRecorder exec;
    type("xyz");
    EXPECT_EQ(shown(), "No match: xyz");
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 3);
    EXPECT_TRUE(FRec.Errors.empty()); // never a box
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown(), "No match: x");
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown(), "(none)");
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 3);
    // Ended: Backspace and the arrows are the controls' again, and nothing
    // started on the way.
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown(), "(none)");
    EXPECT_TRUE(exec.Calls.empty());
}

TEST_F(BarFind, OnlyALetterBeginsASearchAndAnyCharacterGoesOnWithIt)
{
    openBar();
    put(7, "VSCode", "one");
    put(48, "VS Code", "two");
    put(9, "émile", "three");
    show(0);
    BarFrm->ComboBox1->SetFocus();
    TStartRecorder exec;
    type("-");
    type("t", Qt::ControlModifier);
    type("t", Qt::AltModifier);
    EXPECT_EQ(shown(), "(none)");
    type("vs c");
    EXPECT_EQ(shown(), "Find: vs c");
    EXPECT_EQ(marked(), 48);
    key(Qt::Key_Escape);
    type("ÉMI");
    EXPECT_EQ(shown(), "Find: ÉMI");
    EXPECT_EQ(marked(), 9);
    EXPECT_TRUE(exec.Calls.empty());
}

TEST_F(BarFind, DigitsStillStartTheButtonsOfTheSectionShownAndEndTheSearch)
{
    openBar();
    put(61, "Terminal", "term");
    put(62, "Other", "other");
    put(2, "First Two", "first2");
    show(0);
    TStartRecorder exec;
    type("ter");
    key(Qt::Key_2);
    ASSERT_EQ(exec.Calls.size(), 1u);
    EXPECT_EQ(exec.Calls[0].Words, std::vector<std::string>{"other"});
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 6);
    EXPECT_EQ(shown(), "(none)");
    // Page Up ends a search too, stepping from the section shown.
    type("ter");
    key(Qt::Key_PageUp);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 5);
    EXPECT_EQ(shown(), "(none)");
}

TEST_F(BarFind, SlotsOfSectionsTheListLacksAreNotFound)
{
    openBar(3);
    put(61, "Terminal", "term");
    put(21, "Terra", "terra");
    type("ter");
    EXPECT_EQ(marked(), 21);
    type("m");
    EXPECT_EQ(shown(), "No match: term");
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 2);
}
