#include "app/Tovra.h"

#include "app/HelpFileRecord.h"
#include "app/Tools1.h"
#include "bar/About.h"
#include "bar/Main.h"
#include "config/Config.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void StartTovra(TApplication& App)
{
    App.SetTitle("Tovra");
    App.SetHelpFile(HelpFilePath());
    App.CreateForm(BarFrm);
    App.CreateForm(AboutBox);
    App.CreateForm(CfgFrm);
}

void StopTovra(TApplication& App) { App.DestroyForms(); }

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

int Tovra(int argc, char** argv)
{
    const std::string platform = PreferredQtPlatform([](const char* Name) { return std::getenv(Name); });
    if (!platform.empty())
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    QApplication qtApp(argc, argv);
    // The choice is the bar's own: the programs it starts get the session's
    // environment as it was.
    if (!platform.empty())
        ::unsetenv("QT_QPA_PLATFORM");
    if (QGuiApplication::platformName().startsWith("wayland"))
        std::fprintf(stderr, "tovra: on Wayland the bar cannot place itself on the screen or stay on top; "
                             "it stays where the compositor puts it\n");
    // The link labels' hand pointer is Qt's own; nothing to register.
    TApplication app;
    app.SetIcon(":/glyphs/Tovra.png");
    StartTovra(app);
    app.Run();
    StopTovra(app);
    return 0;
}
