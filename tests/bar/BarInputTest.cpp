// The bar from the keyboard (digits, Page Up / Page Down, Enter and Space on
// the focused button, its focus mark) and as a drop target (files from other
// programs, a launch button dragged onto another).

#include "tests/bar/BarTestEnv.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace {

// Drives the real bar and configuration windows with synthetic Qt key, mouse and drag events, then
// checks the program table, the configuration fields, the settings file and the recorded starts. A
// test opens the windows, writes slots straight into Programs and Captions, and has the bar's
// section handler bring the visible ten onto the buttons before it sends input. A TStartRecorder
// placed before the input collects the launches it causes. Key and refused-drop cases run from
// tables, while swaps, highlights and the focus mark have tests of their own.
QUrl fileUrl(const fs::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())); }

// A drag that enters over Target's middle, then is dropped there (Drop) or
// leaves, delivered as the window delivers it: to the nearest widget from
// the one under the pointer up that takes drops, the enter followed at once
// by a move. Returns whether the move was accepted, which is what the
// pointer shows.
bool dragOnto(TControl* Target, const QMimeData& Data, bool Drop = true)
{
    // The climb stops at the window even if that takes no drops, so there is a receiver in either
    // case. The position has to be mapped into that receiver, because a drag event carries
    // coordinates of the widget it is sent to.
    QWidget* w = Target->Widget();
    QWidget* to = w;
    while (!to->acceptDrops() && !to->isWindow())
        to = to->parentWidget();
    const QPoint at = w->mapTo(to, w->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to, &enter);
    QDragMoveEvent move(at, actions, &Data, Qt::LeftButton, Qt::NoModifier);
    // The move starts out with the answer the enter got, so a handler that leaves the move alone
    // keeps that answer and one that decides by position must change it.
    if (enter.isAccepted())
        move.acceptProposedAction();
    else
        move.ignore();
    QApplication::sendEvent(to, &move);
    const bool accepted = move.isAccepted();
    // A refused move ends in a leave even when Drop is true, so a test can ask for a drop and
    // still prove that nothing was delivered.
    if (Drop && accepted) {
        QDropEvent drop(QPointF(at), actions, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to, &drop);
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(to, &leave);
    }
    return accepted;
}

// Sections count from 0 and hold ten slots each: button b of section s stands for slot 10 * s + b.
// With show(1), Button6 is slot 16; with show(2), Button1 to Button10 are slots 21 to 30.
class BarInput : public BarTest {
protected:
    void openBar()
    {
        openWindows();
        BarFrm->Show();
        BarFrm->SetHeight(TBarFrm::FullHeight);
        // Key events go to the focused widget, and Qt reports one only while a window of the
        // program is active, so the tests wait for activation here.
        BarFrm->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(BarFrm->Widget()));
    }
    void show(int Section)
    {
        BarFrm->ComboBox1->SetItemIndex(Section);
        // Calling the handler directly also refreshes the buttons when the index stays the same,
        // which tests need after writing to Programs or Captions behind the bar's back.
        BarFrm->ComboBox1Change(nullptr);
    }
    void key(Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : BarFrm->Widget(), Key, Mods);
    }
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int slot; // 0: nothing starts
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase;
// without it a failure would print the case as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// With the third section shown, digit d means slot 20 + d and 0 means the tenth, slot 30. Seven
// expects nothing because its slot is left empty, and Ctrl or Alt turns a digit into a different
// key. The keypad modifier makes no difference.
const KeyCase kKeys[] = {
    {"One", Qt::Key_1, Qt::NoModifier, 21},     {"Two", Qt::Key_2, Qt::NoModifier, 22},
    {"Three", Qt::Key_3, Qt::NoModifier, 23},   {"Four", Qt::Key_4, Qt::NoModifier, 24},
    {"Five", Qt::Key_5, Qt::NoModifier, 25},    {"Six", Qt::Key_6, Qt::NoModifier, 26},
    {"Seven", Qt::Key_7, Qt::NoModifier, 0},    {"Eight", Qt::Key_8, Qt::NoModifier, 28},
    {"Nine", Qt::Key_9, Qt::NoModifier, 29},    {"Zero", Qt::Key_0, Qt::NoModifier, 30},
    {"KeypadThree", Qt::Key_3, Qt::KeypadModifier, 23},
    {"KeypadZero", Qt::Key_0, Qt::KeypadModifier, 30},
    {"CtrlOne", Qt::Key_1, Qt::ControlModifier, 0},
    {"AltOne", Qt::Key_1, Qt::AltModifier, 0},
};

class BarKeys : public BarInput, public ::testing::WithParamInterface<KeyCase> {};

} // namespace

TEST_P(BarKeys, DigitLaunchesItsButtonOfTheShownSection)
{
    const KeyCase& c = GetParam();
    openBar();
    // Section 3 is shown; its seventh slot is empty.
    for (int n = 21; n <= 30; ++n)
        Programs[static_cast<size_t>(n)] = n == 27 ? "" : "prog" + std::to_string(n);
    // A filled slot in the first section: a digit that ignored the shown section would start prog1
    // instead of prog21.
    Programs[1] = "prog1";
    show(2);
    // The keys reach the bar first, whichever control has the focus.
    BarFrm->ComboBox1->SetFocus();
    TStartRecorder exec;
    key(c.key, c.mods);
    if (c.slot == 0) {
        EXPECT_TRUE(exec.Calls.empty());
    } else {
        ASSERT_EQ(exec.Calls.size(), 1u);
        EXPECT_EQ(exec.Calls[0].Words, std::vector<std::string>{"prog" + std::to_string(c.slot)});
    }
    // The combo box had the focus, and a digit must not reach it as a selection key and change the
    // section.
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 2);
    EXPECT_TRUE(FRec.Errors.empty());
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, BarKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarInput, PageUpAndPageDownStepTheSectionAsTheSpinButtonDoes)
{
    openBar();
    // Slots 11 and 1 both belong to Button1, in the second and first section, so its caption tells
    // whether a key really redrew the buttons and did not just move the index.
    Captions[11] = "second";
    Captions[1] = "first";
    BarFrm->ComboBox1->SetFocus();
    key(Qt::Key_PageUp); // at the first section: nothing
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 0);
    key(Qt::Key_PageDown);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(BarFrm->Button1->Caption(), "second");
    // Eight presses lead from index 1 to the last one, 9; the other four must stay there and not
    // wrap round or run past the end.
    for (int i = 0; i < 12; ++i)
        key(Qt::Key_PageDown);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 9);
    show(1);
    key(Qt::Key_PageUp);
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(BarFrm->Button1->Caption(), "first");
}

TEST_F(BarInput, EnterAndSpaceLaunchTheFocusedButtonOnly)
{
    openBar();
    Programs[4] = "four";
    Programs[5] = "five";
    // The buttons of empty slots are disabled, and a disabled widget cannot take the focus, so the
    // new programs must reach the buttons before SetFocus.
    BarFrm->ComboBox1Change(nullptr);
    TStartRecorder exec;
    BarFrm->Button4->SetFocus();
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    BarFrm->Button5->SetFocus();
    // Qt tells the keypad's Enter from the main Return key, so both codes are pressed in this
    // test.
    key(Qt::Key_Enter);
    ASSERT_EQ(exec.Calls.size(), 3u);
    EXPECT_EQ(exec.Calls[0].Words, std::vector<std::string>{"four"});
    EXPECT_EQ(exec.Calls[1].Words, std::vector<std::string>{"four"});
    EXPECT_EQ(exec.Calls[2].Words, std::vector<std::string>{"five"});
}

TEST_F(BarInput, FocusedButtonShowsADottedMarkInsideItsFace)
{
    openBar();
    Programs[2] = "x";
    Captions[2] = "Editor";
    BarFrm->ComboBox1Change(nullptr);
    BarFrm->Widget()->activateWindow();
    QWidget* w = BarFrm->Button2->Widget();
    // Grabbed before the button has the focus, as the picture the focused one is compared with.
    const QImage plain = w->grab().toImage();
    BarFrm->Button2->SetFocus();
    ASSERT_TRUE(BarFrm->Button2->Focused());
    const QImage focused = w->grab().toImage();
    // The top edge of the mark, just inside the bevel: alternate dots where
    // the face was plain.
    // The face is black here; the mark shows on it all the same.
    const QColor face = plain.pixelColor(w->width() / 2, 4);
    int dots = 0, gaps = 0;
    // Five pixels at each end are left out to keep the corners out of the count. In the plain
    // picture the whole row must have one colour, or a difference in the focused one would prove
    // nothing.
    for (int x = 5; x < w->width() - 5; ++x) {
        EXPECT_EQ(plain.pixelColor(x, 4), face) << x;
        (focused.pixelColor(x, 4) == face ? gaps : dots)++;
    }
    // Both counts are needed: a missing mark gives no dots, and a solid line gives no gaps.
    EXPECT_GT(dots, 20);
    EXPECT_GT(gaps, 20);
}

TEST_F(BarInput, FileDroppedOnAnEmptySlotFillsItAndSaves)
{
    openBar();
    writeFile(FDir / "My Tool.sh", "#!/bin/sh\n");
    show(1);
    QMimeData data;
    data.setUrls({fileUrl(FDir / "My Tool.sh")});
    // The button of an empty slot is disabled, yet it must still work as a drop target.
    EXPECT_FALSE(BarFrm->Button6->Enabled());
    EXPECT_TRUE(dragOnto(BarFrm->Button6, data));
    // The name holds a blank, so the stored command needs quotes to stay one word when it is
    // started. The caption is the file name without its extension.
    const std::string word = "'" + (FDir / "My Tool.sh").string() + "'";
    EXPECT_EQ(CfgFrm->ThePrograms[16]->Text(), word);
    EXPECT_EQ(CfgFrm->TheCaptions[16]->Text(), "My Tool");
    EXPECT_EQ(Programs[16], word);
    EXPECT_EQ(Captions[16], "My Tool");
    EXPECT_TRUE(BarFrm->Button6->Enabled());
    EXPECT_EQ(BarFrm->Button6->Caption(), "My Tool");
    EXPECT_NE(readFile(settingsFile()).find("16=" + word), std::string::npos);
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(BarInput, DesktopEntryDroppedOnAnEmptySlotTakesItsName)
{
    openBar();
    writeFile(FDir / "ed.desktop", "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=sh\n");
    // Only the configuration field has this caption, not the table. The drop must keep it and
    // carry it into Captions, while slot 4, which has none, takes the entry's Name and not the
    // file name "ed".
    CfgFrm->TheCaptions[3]->SetText("kept");
    QMimeData data;
    data.setUrls({fileUrl(FDir / "ed.desktop")});
    EXPECT_TRUE(dragOnto(BarFrm->Button3, data));
    EXPECT_EQ(Programs[3], (FDir / "ed.desktop").string());
    EXPECT_EQ(Captions[3], "kept");
    EXPECT_TRUE(dragOnto(BarFrm->Button4, data));
    EXPECT_EQ(Captions[4], "Text Editor");
}

TEST_F(BarInput, FilesDroppedOnAFilledSlotOpenWithItsProgram)
{
    openBar();
    fs::create_directories(FDir / "tools");
    Programs[2] = (FDir / "tools" / "viewer").string() + " --new";
    BarFrm->ComboBox1Change(nullptr);
    // Makes the bar shrink after a launch; the height of 80 checked below shows that a drop counts
    // as one.
    CfgFrm->CheckSmall->SetChecked(true);
    QMimeData data;
    data.setUrls({fileUrl(FDir / "a b.png"), fileUrl(FDir / "it's.png"), fileUrl(FDir / "c.png")});
    TStartRecorder exec;
    EXPECT_TRUE(dragOnto(BarFrm->Button2, data));
    ASSERT_EQ(exec.Calls.size(), 1u);
    // The start folder is that of the program, not that of the dropped files.
    EXPECT_EQ(exec.Calls[0].Dir, (FDir / "tools").string());
    // The slot's own arguments come first, then the files in the order of the drop. Each path is a
    // single word, whatever blanks or quotes its name holds.
    EXPECT_EQ(exec.Calls[0].Words, (std::vector<std::string>{(FDir / "tools" / "viewer").string(), "--new",
                                                     (FDir / "a b.png").string(), (FDir / "it's.png").string(),
                                                     (FDir / "c.png").string()}));
    // A launch: the after-launch options apply.
    EXPECT_EQ(BarFrm->Height(), 80);
    // The slot itself is unchanged.
    EXPECT_EQ(Programs[2], (FDir / "tools" / "viewer").string() + " --new");
}

// A name holding a line end would end its settings line and plant lines of
// its own: a drop that would store it (onto an empty slot) is refused with a
// message, nothing changed or saved; a drop that opens files with a slot's
// program passes each name whole.
TEST_F(BarInput, FileNameWithALineEndIsRefusedOnAnEmptySlotAndOpenedWholeByAFilledOne)
{
    openBar();
    Programs[2] = "/usr/bin/viewer";
    show(1);
    show(0);
    for (const std::string name : {"doc\n5=touch PWNED\nx.txt", "doc\r5=x", "doc\r\n[Config]"}) {
        // The whole error list is compared in each round, so messages of the round before must go
        // first.
        FRec.Errors.clear();
        const fs::path file = FDir / name;
        QMimeData data;
        data.setUrls({fileUrl(file)});
        show(1);
        // The drag itself is accepted; the refusal comes only at the drop, as a message.
        EXPECT_TRUE(dragOnto(BarFrm->Button6, data));
        std::string shown = file.string();
        // Builds the name as the message shows it, each line end written as a backslash and a
        // letter: "doc", CR, "5=x" becomes doc\r5=x. The search can go on from the same place
        // because the replacement holds no line end itself.
        for (size_t p = shown.find_first_of("\r\n"); p != std::string::npos; p = shown.find_first_of("\r\n", p))
            shown.replace(p, 1, shown[p] == '\n' ? "\\n" : "\\r");
        EXPECT_EQ(FRec.Errors, std::vector<std::string>{"The file name \"" + shown +
                                                         "\" holds a line break, which a settings line cannot "
                                                         "hold: rename it or choose another"});
        EXPECT_EQ(Programs[16], "");
        EXPECT_EQ(CfgFrm->ThePrograms[16]->Text(), "");
        EXPECT_EQ(CfgFrm->TheCaptions[16]->Text(), "");
        EXPECT_FALSE(BarFrm->Button6->Enabled());
        EXPECT_FALSE(fs::exists(settingsFile()));

        show(0);
        TStartRecorder exec;
        EXPECT_TRUE(dragOnto(BarFrm->Button2, data));
        ASSERT_EQ(exec.Calls.size(), 1u);
        EXPECT_EQ(exec.Calls[0].Words, (std::vector<std::string>{"/usr/bin/viewer", file.string()}));
    }
}

namespace {

struct RefusedCase {
    const char* name;
    std::vector<std::string> urls; // "@" stands for the test folder
    std::string text;
    bool onEmptySlot;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// One unsuitable item refuses the whole drop, as with a local file next to a remote one. Two local
// files are refused only because the slot is empty: it can store one program, whereas a filled
// slot would open both.
const RefusedCase kRefused[] = {
    {"RemoteUrlOnFilled", {"https://example.org/a.txt"}, "", false},
    {"RemoteUrlOnEmpty", {"https://example.org/a.txt"}, "", true},
    {"FileAndRemoteUrl", {"file://@/a.txt", "https://example.org/b.txt"}, "", false},
    {"FileOfAnotherHost", {"file://otherhost/a.txt"}, "", false},
    {"PlainTextOnFilled", {}, "/usr/bin/xterm", false},
    {"TwoFilesOnEmpty", {"file://@/a.txt", "file://@/b.txt"}, "", true},
};

class BarRefusedDrop : public BarInput, public ::testing::WithParamInterface<RefusedCase> {};

} // namespace

TEST_P(BarRefusedDrop, IsRefusedShowsNoHighlightAndChangesNothing)
{
    const RefusedCase& c = GetParam();
    openBar();
    Programs[1] = "filled";
    BarFrm->ComboBox1Change(nullptr);
    QMimeData data;
    QList<QUrl> urls;
    for (std::string u : c.urls) {
        if (auto at = u.find('@'); at != std::string::npos)
            u.replace(at, 1, FDir.string());
        urls << QUrl(QString::fromStdString(u));
    }
    // A format is set only if the case has it, so the plain text case offers no URL list at all.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!c.text.empty())
        data.setText(QString::fromStdString(c.text));
    TButton3D* target = c.onEmptySlot ? BarFrm->Button2 : BarFrm->Button1;
    TStartRecorder exec;
    EXPECT_FALSE(dragOnto(target, data, false));
    EXPECT_FALSE(target->DropHighlight());
    EXPECT_FALSE(dragOnto(target, data));
    EXPECT_TRUE(exec.Calls.empty());
    EXPECT_EQ(Programs[1], "filled");
    EXPECT_EQ(Programs[2], "");
    EXPECT_EQ(CfgFrm->ThePrograms[2]->Text(), "");
    EXPECT_FALSE(fs::exists(settingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Drops, BarRefusedDrop, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarInput, DragOverAButtonHighlightsItUntilItLeaves)
{
    openBar();
    Programs[1] = "filled";
    BarFrm->ComboBox1Change(nullptr);
    QMimeData data;
    data.setUrls({fileUrl(FDir / "a.txt")});
    QWidget* bar = BarFrm->Widget();
    auto over = [bar](TControl* c) { return c->Widget()->mapTo(bar, c->Widget()->rect().center()); };
    auto moveTo = [&](QPoint at) {
        // The move is accepted before it is sent, so a false result means that the bar itself
        // turned it down at that position.
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.acceptProposedAction();
        QApplication::sendEvent(bar, &move);
        return move.isAccepted();
    };
    QWidget* w = BarFrm->Button1->Widget();
    const QImage before = w->grab().toImage();
    // The drag comes in over the spin button, which takes nothing.
    QDragEnterEvent enter(over(BarFrm->SpinButton1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    // A refusal here must not end the drag: the next move, over Button1, has to be accepted
    // without a new enter.
    EXPECT_FALSE(moveTo(over(BarFrm->SpinButton1)));
    EXPECT_TRUE(moveTo(over(BarFrm->Button1)));
    EXPECT_TRUE(BarFrm->Button1->DropHighlight());
    // Compares pixels as well as the flag, so a highlight that is set but not drawn fails.
    EXPECT_NE(w->grab().toImage(), before);
    // On to an empty slot, which takes one file as well.
    EXPECT_TRUE(moveTo(over(BarFrm->Button3)));
    EXPECT_FALSE(BarFrm->Button1->DropHighlight());
    EXPECT_TRUE(BarFrm->Button3->DropHighlight());
    QDragLeaveEvent leave;
    QApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(BarFrm->Button3->DropHighlight());
    EXPECT_EQ(w->grab().toImage(), before);
}

TEST_F(BarInput, ButtonDraggedOntoAnotherSwapsTheSlotsAndSaves)
{
    openBar();
    Programs[12] = "two";
    Captions[12] = "Two";
    Programs[15] = "five";
    Captions[15] = "Five";
    // The fields hold the table, as after loading.
    for (int n : {12, 15}) {
        CfgFrm->TheCaptions[n]->SetText(Captions[static_cast<size_t>(n)]);
        CfgFrm->ThePrograms[n]->SetText(Programs[static_cast<size_t>(n)]);
    }
    show(1);
    // The caller owns the returned data, and a drag only borrows it, so the same object can serve
    // both drops.
    std::unique_ptr<QMimeData> data(ControlDragData(BarFrm->Button2));
    // Onto itself: refused.
    EXPECT_FALSE(dragOnto(BarFrm->Button2, *data));
    EXPECT_EQ(Programs[12], "two");
    EXPECT_TRUE(dragOnto(BarFrm->Button5, *data));
    EXPECT_EQ(Programs[12], "five");
    EXPECT_EQ(Captions[12], "Five");
    EXPECT_EQ(Programs[15], "two");
    EXPECT_EQ(Captions[15], "Two");
    EXPECT_EQ(BarFrm->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(BarFrm->Button2->Caption(), "Five");
    EXPECT_EQ(BarFrm->Button5->Caption(), "Two");
    const std::string saved = readFile(settingsFile());
    EXPECT_NE(saved.find("12=five"), std::string::npos);
    EXPECT_NE(saved.find("15=two"), std::string::npos);
    // A launch button swaps with an empty slot too: the program moves.
    std::unique_ptr<QMimeData> again(ControlDragData(BarFrm->Button5));
    EXPECT_TRUE(dragOnto(BarFrm->Button9, *again));
    EXPECT_EQ(Programs[19], "two");
    EXPECT_EQ(Programs[15], "");
    EXPECT_FALSE(BarFrm->Button5->Enabled());
}

TEST_F(BarInput, PressAndSmallMoveIsStillAClick)
{
    openBar();
    Programs[1] = "one";
    BarFrm->ComboBox1Change(nullptr);
    TStartRecorder exec;
    QWidget* w = BarFrm->Button1->Widget();
    const QPoint at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    // Half the distance at which Qt counts a move as a drag: with a distance of 10 the pointer
    // moves 5 pixels, and the release must still launch, exactly once.
    QTest::mouseMove(w, at + QPoint(QApplication::startDragDistance() / 2, 0));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(QApplication::startDragDistance() / 2, 0));
    ASSERT_EQ(exec.Calls.size(), 1u);
    EXPECT_EQ(exec.Calls[0].Words, std::vector<std::string>{"one"});
}
