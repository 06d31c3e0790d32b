#pragma once
// Startup notification: a launch tells the desktop that a program is on its
// way, so the desktop shows its launch feedback (a busy pointer, a task-bar
// entry) until the program's first window appears. On X11 the bar sends the
// "new:" message of the startup-notification protocol to the root window and
// the program finds the launch's id in DESKTOP_STARTUP_ID; its toolkit ends
// the feedback with "remove:" once its window shows. Elsewhere nothing is
// sent and the id is empty.

#include <string>

// Announces a launch of the program Binary, shown as Name with the themed
// icon Icon (may be empty). Result: the launch's id, empty when the display
// is no X11 display.
std::string StartupNoticeBegin(const std::string& Name, const std::string& Icon, const std::string& Binary);

// Ends the feedback of launch Id at once (the start failed). An empty Id
// does nothing.
void StartupNoticeRemove(const std::string& Id);
