#pragma once
// Drag and drop, over Qt's (the XDND protocol on X11): files dropped from
// other programs, and controls of this program dragged onto one another.
//
// A control takes drops when its OnDragDrop is set (TControl). While a drag
// is over it, OnDragOver decides whether it may drop there; the default is
// yes for a drag that brings files or a control. A control that may take the
// drop shows it (DropHighlight) and the pointer says so; anywhere else on the
// program's windows the pointer is the "no drop" one and a drop does nothing.
// A control with DragMode dmAutomatic starts a drag of itself when the left
// button has moved the desktop's drag distance, so a click stays a click.

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;
class TControl;
class TObject;

// What a drag brings: the local files of a list of file URLs (a list that
// holds anything else, a remote URL or plain text, brings no files), or the
// control of this program that is dragged.
struct TDragData {
    std::vector<std::string> Files;
    TControl* Control = nullptr;
};

using TDragOverEvent = std::function<void(TObject* Sender, const TDragData& Source, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, const TDragData& Source)>;

enum TDragMode { dmManual, dmAutomatic };

// Reads a drag's data as above.
TDragData DragDataOf(const QMimeData& Data);

// The data a drag of Control carries (for the layer, and for tests that drop
// a control without a pointer); the caller owns it.
QMimeData* ControlDragData(TControl* Control);

// For the layer: Window's controls take part in drag and drop (every form's
// window does, from its creation).
void WatchDragDrop(QWidget* Window);

// Word as one word of a command line: unchanged when the launch's splitting
// gives it back as it is, else in single quotes (a quote inside becomes
// '\''), so that the splitting gives back exactly Word.
std::string QuoteCommandWord(const std::string& Word);
