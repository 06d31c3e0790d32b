#include "app/Tovra.h"

#include "app/CommandLine.h"
#include "app/HelpFileRecord.h"
#include "app/Tools1.h"
#include "bar/About.h"
#include "bar/Main.h"
#include "config/Config.h"
#include "ini/BigIni.h"
#include "platform/Dialogs.h"
#include "host/Instance.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

void StartTovra(TApplication& App)
{
    App.SetTitle("Tovra");
    App.SetHelpFile(HelpFilePath());
    App.CreateForm(BarFrm);
    App.CreateForm(AboutBox);
    App.CreateForm(CfgFrm);
}

void StopTovra(TApplication& App) { App.DestroyForms(); }

void ShowTovra(TApplication& App)
{
    TForm* bar = App.MainForm();
    if (!bar || App.Terminated())
        return;
    bar->SetWindowState(wsNormal);
    bar->Show();
}

std::string PreferredQtPlatform(const std::function<const char*(const char*)>& Env)
{
    const auto set = [&](const char* Name) {
        const char* v = Env(Name);
        return v && *v;
    };
    const char* session = Env("XDG_SESSION_TYPE");
    const bool wayland = set("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0);
    if (wayland && set("DISPLAY") && !set("QT_QPA_PLATFORM"))
        return "xcb";
    return {};
}

QTranslator* InstallQtTranslations(const QLocale& Locale, QObject* Owner)
{
    auto* translator = new QTranslator(Owner);
    if (translator->load(Locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

namespace {

// While the QApplication is being made, Qt's messages are held back: a
// window system that cannot be reached ends with one line of ours instead
// of Qt's advice and an abort. Held messages are passed on once it stands.
QtMessageHandler PreviousHandler = nullptr;
std::vector<std::pair<QtMsgType, std::pair<QString, std::string>>>* HeldMessages = nullptr;

void HoldMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "tovra: needs an X display, and cannot open DISPLAY=%s\n", display);
        else
            std::fprintf(stderr, "tovra: needs an X display (DISPLAY is not set)\n");
        std::fflush(stderr);
        ::_exit(1);
    }
    if (HeldMessages)
        HeldMessages->push_back({Type, {Message, Context.category ? Context.category : ""}});
}

std::unique_ptr<QApplication> MakeQApplication(int& argc, char** argv)
{
    std::vector<std::pair<QtMsgType, std::pair<QString, std::string>>> held;
    HeldMessages = &held;
    PreviousHandler = qInstallMessageHandler(HoldMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(PreviousHandler);
    HeldMessages = nullptr;
    for (const auto& [type, m] : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.second.c_str());
        qt_message_output(type, context, m.first);
    }
    return app;
}

// The window system went away under the message loop (the X session ended):
// Qt ends the process with exit(). The shut-down still runs from the exit,
// saving everything; with no display its errors go to standard error only.
class TNoWindowSystemHost : public TDialogHost {
public:
    // Every error shown is already on standard error (ShowException).
    void ErrorBox(const std::string&, const std::string&) override {}
    bool OpenFile(TOpenDialog&) override { return false; }
    bool PickColor(TColorDialog&) override { return false; }
    bool PickFont(TFontDialog&) override { return false; }
    bool SelectDirectory(TProSelDirDialog&) override { return false; }
    int ShowModal(TForm&) override { return mrCancel; }
    bool ShellOpen(const std::string&) override { return false; }
};

TApplication* LoopingApp = nullptr;

void ShutDownAtExit()
{
    TApplication* app = std::exchange(LoopingApp, nullptr);
    if (!app)
        return;
    TNoWindowSystemHost host;
    SetDialogHost(&host);
    app->AbandonForms();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace

int Tovra(int argc, char** argv)
{
    // The command line is answered before anything is made or opened.
    const TCommandLine command = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (command.Action != TCommandLine::caRun)
        return AnswerCommandLine(command, stdout, stderr);

    // One bar per settings file: a second start brings the first forward.
    std::string settingsFile;
    try {
        settingsFile = AppIniName();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "tovra: no settings file to use: %s\n", E.what());
        return 1;
    }
    TInstanceGuard guard(settingsFile);
    switch (guard.Acquire()) {
    case TInstanceGuard::itFirst:
        break;
    case TInstanceGuard::itForwarded:
        return 0;
    case TInstanceGuard::itNoAnswer:
        std::fprintf(stderr, "tovra: another Tovra holds %s and does not answer\n", guard.LockFile().c_str());
        return 1;
    }

    // A signal from here on ends the program through its shut-down, once
    // the message loop runs.
    TApplication::CatchEndSignals();
    const std::string platform = PreferredQtPlatform([](const char* Name) { return std::getenv(Name); });
    if (!platform.empty())
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    std::unique_ptr<QApplication> qtApp = MakeQApplication(argc, argv);
    // Qt's dialogs and standard buttons in the user's language; the
    // program's own texts are as designed.
    InstallQtTranslations(QLocale::system(), qtApp.get());
    // The choice is the bar's own: the programs it starts get the session's
    // environment as it was.
    if (!platform.empty())
        ::unsetenv("QT_QPA_PLATFORM");
    if (QGuiApplication::platformName().startsWith("wayland"))
        std::fprintf(stderr, "tovra: on Wayland the bar cannot place itself on the screen or stay on top; "
                             "it stays where the compositor puts it\n");
    // The link labels' hand pointer is Qt's own; nothing to register.
    TApplication app;
    app.HandleEndSignals();
    app.SetIcon(":/glyphs/Tovra.png");
    guard.Listen([&app] { ShowTovra(app); });
    StartTovra(app);
    static const bool atExit = std::atexit(ShutDownAtExit) == 0;
    LoopingApp = atExit ? &app : nullptr;
    app.Run();
    LoopingApp = nullptr;
    // A start from now on waits for this one to end instead of asking it.
    guard.StopListening();
    StopTovra(app);
    return 0;
}
