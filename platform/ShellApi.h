#pragma once
// The shell's "open": hands a target to the desktop's default handler
// (browser, mail program, viewer; host/ShellOpen.h) through the dialog host.

#include <string>

class TForm;

inline constexpr int SW_SHOW = 5;

// Operation "open" only (another operation fails). A target of the form
// "scheme: rest" loses the blanks after the colon, as the desktop's handlers
// expect "mailto:someone@example.org". Result above 32 on success, 31 when no
// handler took it, 0 for another operation.
int ShellExecute(TForm* Owner, const std::string& Operation, const std::string& File,
                 const std::string& Parameters, const std::string& Directory, int ShowCmd);
