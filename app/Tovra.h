#pragma once
// The program block: start-up and shut-down.

#include <functional>
#include <string>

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

// The whole program: start-up, the message loop, shut-down. Exit code 0.
int Tovra(int argc, char** argv);
