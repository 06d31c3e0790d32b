#include "app/Tovra.h"

#include "app/Tools1.h"
#include "bar/About.h"
#include "bar/Main.h"
#include "config/Config.h"

#include <QApplication>

#ifndef TOVRA_HELP_FILE
#error "TOVRA_HELP_FILE: the help file's absolute path, fixed by the build"
#endif

void StartTovra(TApplication& App)
{
    App.SetTitle("Tovra");
    App.SetHelpFile(TOVRA_HELP_FILE);
    App.CreateForm(BarFrm);
    App.CreateForm(AboutBox);
    App.CreateForm(CfgFrm);
}

void StopTovra(TApplication& App) { App.DestroyForms(); }

int Tovra(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    // The link labels' hand pointer is Qt's own; nothing to register.
    TApplication app;
    app.SetIcon(":/glyphs/Tovra.png");
    StartTovra(app);
    app.Run();
    StopTovra(app);
    return 0;
}
