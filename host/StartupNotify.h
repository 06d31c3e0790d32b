#pragma once
// Startup notification: a launch tells the desktop that a program is on its
// way, so the desktop shows its launch feedback (a busy pointer, a task-bar
// entry) until the program's first window appears. On X11 the bar sends the
// "new:" message of the startup-notification protocol to the root window and
// the program finds the launch's id in DESKTOP_STARTUP_ID; its toolkit ends
// the feedback with "remove:" once its window shows. A program that knows
// nothing of the protocol (a plain command) is watched by the bar instead
// (StartupNoticeWatch). Elsewhere nothing is sent and the id is empty.

#include <string>

// Announces a launch of the program Binary, shown as Name with the themed
// icon Icon (may be empty). Result: the launch's id, empty when the display
// is no X11 display.
std::string StartupNoticeBegin(const std::string& Name, const std::string& Icon, const std::string& Binary);

// Ends the feedback of launch Id at once (the start failed). An empty Id
// does nothing.
void StartupNoticeRemove(const std::string& Id);

// How long the feedback of a watched launch lasts at most.
inline constexpr int StartupNoticeTimeoutMs = 15000;

// Ends the feedback of launch Id (an empty Id does nothing) as soon as the
// program shows a new top-level window: one carrying the launch's id
// (_NET_STARTUP_ID), the process Pid (_NET_WM_PID) or, for a program that
// tells neither, the class of Binary (WM_CLASS, instance or class, either
// case). Windows that were there before the watch began never count. Also
// ended at once when the process Pid (0: unknown) ends, and after
// StartupNoticeTimeoutMs at most. The watch is driven by the X server's
// events on the root window (the window manager's client list and the
// windows mapped there) and one timer per launch; while no launch is
// watched the root's events are not asked for.
void StartupNoticeWatch(const std::string& Id, int Pid, const std::string& Binary);
