#pragma once
// The program block: start-up and shut-down.

#include <functional>
#include <string>

class QLocale;
class QObject;
class QTranslator;
class TApplication;

// Sets the help file and creates the windows in order: the bar (the main
// window), the About box, the configuration window.
void StartTovra(TApplication& App);
// Destroys the windows in the reverse order of their creation.
void StopTovra(TApplication& App);
// A second start asked for the bar: it is shown, un-minimised, raised and
// made active. Nothing once the program is ending.
void ShowTovra(TApplication& App);
// The Qt platform to ask for, from the session's environment (Env returns a
// variable's value or nullptr): "xcb" in a Wayland session that also offers
// X11 (DISPLAY set), since only there can the bar place itself and stay on
// top; empty, leaving Qt's own choice, otherwise and whenever the user set
// QT_QPA_PLATFORM.
std::string PreferredQtPlatform(const std::function<const char*(const char*)>& Env);

// Installs Qt's own translations (qtbase_<language>.qm from Qt's
// translations folder) for Locale's languages, owned by Owner: Qt's file
// dialogs and standard buttons then speak the user's language. The
// translator installed, or nullptr when Qt has none for Locale.
QTranslator* InstallQtTranslations(const QLocale& Locale, QObject* Owner);

// The whole program: the command line (ParseCommandLine, app/CommandLine.h;
// anything but a plain start is answered at once, with its exit code),
// start-up, the message loop, shut-down. Exit code 0.
int Tovra(int argc, char** argv);
