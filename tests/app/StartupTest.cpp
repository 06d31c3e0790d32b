// Start-up in order, shut-down in reverse.

#include "tests/bar/BarTestEnv.h"
#include "app/Tovra.h"
#include "ini/BigIni.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <map>

// Runs the program's start, second start, shut-down and ending inside the test process, and checks
// the global windows and the settings store at each point. A test that needs settings writes them
// first, then makes FApp and calls StartTovra, because the start reads the file; StopTovra saves
// and takes the windows down again. The ending tests open real windows and boxes in nested loops
// and end the program from the innermost one. The platform tests at the end start nothing: they
// hand PreferredQtPlatform a made-up environment.
class StartupTest : public BarTest {
protected:
    // A settings file whose background picture exists, plus Rest.
    void writeSettings(const std::string& Rest = "")
    {
        // Rest follows the keys of [Config], so it has to begin with a section header of its own;
        // a bare key would still belong to [Config].
        writeFile(settingsFile(), "[Config]\r\nBackImage=" + std::string(TOVRA_RESOURCES) + "/nuvole.bmp\r\n\r\n" + Rest);
    }
};

TEST_F(StartupTest, StartsBarAboutConfigurationInOrder)
{
    writeSettings("[Config.Prog]\r\n1=/bin/true\r\n\r\n[Config.Caption]\r\n1=first\r\n\r\n");
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);

    ASSERT_NE(BarFrm, nullptr);
    ASSERT_NE(AboutBox, nullptr);
    ASSERT_NE(CfgFrm, nullptr);
    ASSERT_EQ(FApp->FormCount(), 3);
    EXPECT_EQ(FApp->MainForm(), BarFrm);
    EXPECT_EQ(FApp->Title(), "Tovra");
    const fs::path help = FApp->HelpFile();
    EXPECT_TRUE(help.is_absolute());
    EXPECT_EQ(help.filename(), "HELP.HLP");
    // The build folder's program names the build folder's help file (an
    // install writes the installed one into its copy).
    EXPECT_EQ(help, fs::path(TOVRA_PROGRAM_FOLDER) / "HELP.HLP");
    // The bar was made small, then filled once the configuration window had
    // loaded the table; nothing is shown before the loop runs.
    EXPECT_EQ(BarFrm->Height(), 78);
    // Slot 1 has a program and slot 2 has none, which is why the first button is enabled and the
    // second is not.
    EXPECT_EQ(BarFrm->Button1->Caption(), "first");
    EXPECT_TRUE(BarFrm->Button1->Enabled());
    EXPECT_FALSE(BarFrm->Button2->Enabled());
    EXPECT_FALSE(BarFrm->Visible());
    EXPECT_FALSE(AboutBox->Visible());
    EXPECT_FALSE(CfgFrm->Visible());
    EXPECT_NE(IniFile, nullptr);
    EXPECT_TRUE(FRec.Errors.empty()) << FRec.Errors.front();
}

TEST_F(StartupTest, StopsConfigurationAboutBarInReverseOrder)
{
    writeSettings();
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);
    // A value the settings file does not hold yet, so that finding it there at the end proves the
    // save during the shut-down.
    CfgFrm->EditDir->SetText(FDir.string());

    std::vector<std::string> order;
    auto watch = [&](TForm* form, const char* name) {
        // The form's own handler is kept and called from the new one, so the program's shut-down
        // work still runs. It is captured by value because this local is gone when the form is
        // destroyed.
        TNotifyEvent destroy = form->OnDestroy;
        form->OnDestroy = [&order, destroy, name](TObject* s) {
            std::string entry = name;
            // The globals are noted before the form's own handler runs, so an entry shows what was
            // still there when that form's turn came.
            entry += BarFrm ? " bar" : "";
            entry += AboutBox ? " about" : "";
            entry += CfgFrm ? " cfg" : "";
            entry += IniFile ? " store" : "";
            if (destroy)
                destroy(s);
            order.push_back(entry);
        };
    };
    watch(BarFrm, "BarFrm");
    watch(AboutBox, "AboutBox");
    watch(CfgFrm, "CfgFrm");
    StopTovra(*FApp);

    // Read from left to right: when the configuration window goes, all three windows and the store
    // still exist; when the About box goes, the configuration window and the store are already
    // null; the bar goes last and alone.
    EXPECT_EQ(order, (std::vector<std::string>{"CfgFrm bar about cfg store", "AboutBox bar about",
                                               "BarFrm bar"}));
    EXPECT_EQ(BarFrm, nullptr);
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_EQ(CfgFrm, nullptr);
    EXPECT_EQ(IniFile, nullptr);
    // The configuration window saved on its way out.
    EXPECT_NE(readFile(settingsFile()).find("EditDir=" + FDir.string()), std::string::npos);
    EXPECT_TRUE(FRec.Errors.empty());
}

TEST_F(StartupTest, MissingSectionFileIsReportedAndStartUpGoesOn)
{
    fs::remove(FDir / "Items.txt");
    writeSettings("[Config.Caption]\r\n1=kept\r\n\r\n");
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);
    ASSERT_FALSE(FRec.Errors.empty());
    // The same message may come more than once, but no other error may be among them.
    for (const std::string& e : FRec.Errors)
        EXPECT_EQ(e, "Cannot open file " + (FDir / "Items.txt").string());
    // The list still has its ten sections and the first one is chosen, although the file with
    // their names is gone.
    EXPECT_EQ(BarFrm->ComboBox1->Items().Count(), 10);
    EXPECT_EQ(BarFrm->SectionIndex(), 0);
    EXPECT_NE(IniFile, nullptr);
    EXPECT_EQ(BarFrm->Button1->Caption(), "kept");
}

TEST_F(StartupTest, SecondStartShowsTheBarUnminimisedAndActive)
{
    writeSettings();
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);
    CfgFrm->EditDir->SetText(FDir.string());
    BarFrm->Show();
    CfgFrm->Show(); // the active form
    // The bar is now minimised and another form is active, so ShowTovra has both to undo; the two
    // assertions make sure of that starting point.
    BarFrm->SetWindowState(wsMinimized);
    ASSERT_EQ(BarFrm->WindowState(), wsMinimized);
    ASSERT_NE(FApp->ActiveForm(), BarFrm);

    ShowTovra(*FApp);
    EXPECT_TRUE(BarFrm->Visible());
    EXPECT_EQ(BarFrm->WindowState(), wsNormal);
    EXPECT_EQ(FApp->ActiveForm(), BarFrm);

    // Once the program ends, nothing comes forward.
    BarFrm->Hide();
    // The bar was hidden just before, so its staying hidden shows that the call after Terminate
    // did nothing.
    FApp->Terminate();
    ShowTovra(*FApp);
    EXPECT_FALSE(BarFrm->Visible());
}

// Once the program is ending (a signal, the exit button, the session's end),
// a save that fails goes to standard error only: no box waits for an answer
// that a logout would never give.
TEST_F(StartupTest, SaveThatFailsInTheShutDownGoesToStandardErrorOnly)
{
    fs::create_directory(settingsFile()); // cannot be read: every save is refused
    FApp = std::make_unique<TApplication>();
    StartTovra(*FApp);
    // The start-up's errors (the load's among them) are shown in boxes.
    const size_t shown = FRec.Errors.size();
    // At least one error must have been shown by now, and the count is the baseline: a save error
    // shown in a box during the shut-down would raise it.
    ASSERT_GE(shown, 1u);
    // Terminate comes before StopTovra because it is what marks the program as ending; the failed
    // save then has to take the way to standard error.
    FApp->Terminate();
    ::testing::internal::CaptureStderr();
    StopTovra(*FApp);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(FRec.Errors.size(), shown) << FRec.Errors.back();
    EXPECT_NE(err.find("tovra: Settings not saved: " + settingsFile().string() + " could not be read at start"),
              std::string::npos)
        << err;
    // The folder still stands in the file's place: the refused save has not replaced it.
    EXPECT_TRUE(fs::is_directory(settingsFile()));
    // The store that could not be saved is kept, as after any failed save.
    delete IniFile;
    // The pointer is cleared along with the store, so that nothing run after this test finds a
    // freed one.
    IniFile = nullptr;
}

// ---- ending, whatever is open

enum class Ending { ExitButton, Signal, SessionQuit };

// One ending: the windows and boxes open at that moment, and what ends the program. The table
// fills the flags by position, in the order cfg, help, about, error.
struct EndCase {
    const char* name;
    bool cfg, help, about, error;
    Ending ending;
};

// GoogleTest finds this by its signature and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const EndCase kEndCases[] = {
    {"ExitButtonAlone", false, false, false, false, Ending::ExitButton},
    {"ExitButtonWithConfiguration", true, false, false, false, Ending::ExitButton},
    {"ExitButtonWithHelp", false, true, false, false, Ending::ExitButton},
    {"ExitButtonWithConfigurationAndHelp", true, true, false, false, Ending::ExitButton},
    {"SignalWithAbout", false, false, true, false, Ending::Signal},
    {"SignalWithErrorBox", false, false, false, true, Ending::Signal},
    {"SignalWithEverything", true, true, true, true, Ending::Signal},
    {"SessionEndWithConfigurationAndHelp", true, true, false, false, Ending::SessionQuit},
    {"SessionEndWithAboutAndErrorBox", true, false, true, true, Ending::SessionQuit},
};

// The parameter comes in through WithParamInterface because the fixture is already a test class;
// TestWithParam would bring in a second Test base.
class EndTest : public StartupTest, public ::testing::WithParamInterface<EndCase> {};

// The real windows and boxes (the Qt host, offscreen), each modal one in its
// own loop inside the main loop; the ending comes from inside the innermost.
TEST_P(EndTest, EndingRunsTheShutDownAndSaves)
{
    const EndCase& c = GetParam();
    // Config.File is a section the save is expected to drop. Its absence at the end shows that the
    // file was written anew.
    writeSettings("[Config.File]\r\nx=gone\r\n\r\n");
    FApp = std::make_unique<TApplication>();
    // Under the default action the SIGTERM raised below would kill the test process itself.
    FApp->HandleEndSignals();
    StartTovra(*FApp);
    CfgFrm->EditDir->SetText(FDir.string());
    // From here on the boxes are real and block in their own loops; the recorder comes back only
    // after the loop has ended.
    SetDialogHost(nullptr);

    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // The flag tells this forced exit from a proper ending, as the main loop returns in both
        // cases.
        hung = true;
        QCoreApplication::exit(0);
    });
    watchdog.start(10000);

    std::vector<std::string> seen;
    auto end = [&] {
        // Notes what is open just before the ending. With everything open this gives "cfg help
        // about box", with nothing open an empty string; the trailing blank of "cfg " is matched
        // by the way the expected text is built.
        seen.push_back(std::string(CfgFrm->Visible() ? "cfg " : "") +
                       (FApp->HelpWindow() && FApp->HelpWindow()->isVisible() ? "help " : "") +
                       (AboutBox->Visible() ? "about " : "") +
                       (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) ? "box" : ""));
        switch (c.ending) {
        case Ending::ExitButton:
            BarFrm->ExitBtn->Click();
            break;
        case Ending::Signal:
            std::raise(SIGTERM);
            break;
        case Ending::SessionQuit: {
            // The event goes straight to the application object, as a request to quit from the
            // session would, and is handled before sendEvent returns.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
            break;
        }
        }
    };
    auto error = [&] {
        if (c.error)
            QTimer::singleShot(0, [] { ShowException(Exception("a box")); });
        // The box, if wanted, is queued at zero delay and blocks in its own loop; this timer is
        // already set by then and fires inside that loop 100 ms later.
        QTimer::singleShot(100, end);
    };
    // Queued before Run, so the clicks happen inside the main loop and the boxes nest in it.
    QTimer::singleShot(0, [&] {
        if (c.cfg)
            BarFrm->SetBtn->Click();
        if (c.help)
            BarFrm->HelpBtn->Click();
        if (c.about) {
            // The click below does not return while the About box is open, so the next step has to
            // be queued before it.
            QTimer::singleShot(0, error);
            BarFrm->InfoBtn->Click();
        } else {
            error();
        }
    });
    FApp->Run();
    watchdog.stop();
    ASSERT_FALSE(hung) << "the loop went on after the ending";
    const std::string expected = std::string(c.cfg ? "cfg " : "") + (c.help ? "help " : "") +
                                 (c.about ? "about " : "") + (c.error ? "box" : "");
    // A list of exactly one entry: the ending ran once, with the expected windows open.
    EXPECT_EQ(seen, std::vector<std::string>{expected});
    EXPECT_TRUE(FApp->Terminated());

    // A loop runs again now: the shut-down's error box would show.
    QEventLoop again;
    QTimer::singleShot(0, [&] { again.exit(7); });
    // The 7 can come only from the timer above; a loop stopped by a leftover quit would return
    // something else.
    EXPECT_EQ(again.exec(), 7);

    SetDialogHost(&FRec);
    StopTovra(*FApp);
    EXPECT_EQ(CfgFrm, nullptr);
    EXPECT_EQ(IniFile, nullptr);
    EXPECT_EQ(FApp->HelpWindow(), nullptr);
    const std::string saved = readFile(settingsFile());
    EXPECT_NE(saved.find("EditDir=" + FDir.string()), std::string::npos);
    EXPECT_EQ(saved.find("Config.File"), std::string::npos);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(App, EndTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& i) { return std::string(i.param.name); });
// ---- the Qt platform chosen from the session

namespace {

// A variable missing from Env is unset, which is not the same as one present with an empty value;
// the cases use both.
struct PlatformCase {
    const char* Name;
    std::map<std::string, std::string> Env;
    std::string Expected;
};

// The answer is "xcb" only where DISPLAY is not empty, WAYLAND_DISPLAY or the session type points
// to Wayland, and QT_QPA_PLATFORM is unset or empty. An empty answer stands for no preference.
const PlatformCase kPlatformCases[] = {
    {"X11Session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, ""},
    {"WaylandWithX11", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "xcb"},
    {"WaylandSessionTypeOnly", {{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "wayland"}}, "xcb"},
    {"WaylandWithoutX11", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}, ""},
    {"WaylandEmptyDisplay", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}}, ""},
    {"UsersChoiceHolds", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}, ""},
    {"EmptyUsersChoiceIsNone", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "w"}, {"QT_QPA_PLATFORM", ""}}, "xcb"},
    {"NothingSet", {}, ""},
};

class PreferredPlatformTest : public ::testing::TestWithParam<PlatformCase> {};

} // namespace

TEST_P(PreferredPlatformTest, FollowsTheSession)
{
    const PlatformCase& c = GetParam();
    // Behaves like getenv: null for an unset variable, otherwise a pointer into the case's own
    // string, which outlives the call.
    const auto env = [&](const char* Name) -> const char* {
        const auto it = c.Env.find(Name);
        return it == c.Env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(PreferredQtPlatform(env), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Session, PreferredPlatformTest, ::testing::ValuesIn(kPlatformCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });
