#pragma once
// The desktop's "open": a target (link, mail address, file) goes to the
// desktop's default handler for it (browser, mail program, viewer). The
// layer's ShellExecute reaches it through the dialog host, which tests
// replace by a recorder.

#include <string>

// Target as the desktop reads it: a URL, else a local path. False when no
// handler took it.
bool ShellOpen(const std::string& Target);
