#pragma once
// The help viewer: one window, owned by the main form's window (so it stays
// above it and goes with it), that shows the help file's text as written:
// fixed pitch, lines never re-wrapped, scrollable; Esc closes it. A file
// that cannot be read is said so in the window. The application opens and
// closes it (TApplication::HelpCommand).

#include <QPointer>

#include <string>

class QPlainTextEdit;
class QWidget;

class THelpViewer {
public:
    explicit THelpViewer(QWidget* Owner);
    ~THelpViewer();
    THelpViewer(const THelpViewer&) = delete;
    THelpViewer& operator=(const THelpViewer&) = delete;
    // Shows FileName's text and brings the window to the front; a window
    // not shown yet is fitted to the text first.
    void Show(const std::string& FileName);
    // The window; none once its owner took it with it.
    QWidget* Window() const { return FWindow; }

private:
    // Wide enough for the longest line (at least 80 columns) and 30 lines
    // high, within the screen and in its middle; the rest scrolls.
    void FitText();

    QPointer<QWidget> FWindow;
    QPlainTextEdit* FText;
};
