#pragma once
// Screen readers (Qt's accessibility, AT-SPI on this desktop): the roles of
// the layer's own widgets, which Qt cannot tell from their classes (a tab of
// the tabbed notebook is a tool button to Qt, a group box a plain widget).

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

// Widget takes Role for screen readers. Its name is its accessible name,
// else its text (a button's, a label's); a page tab is selected while its
// button is checked. The reader's press action clicks a button, or calls
// Press when given (a link label). Set it before anything asks for the
// widget's interface (Qt keeps the first).
void SetAccessibleRole(QWidget* Widget, QAccessible::Role Role, std::function<void()> Press = {});

// Widget (which has a role from SetAccessibleRole) is named by Name while
// its accessible name is empty. Name is called only when a reader asks, so
// a name that takes measuring (a caption cut to a face) costs nothing at
// start-up. TellNameChanged tells a reader, if one listens, that it changed.
void SetAccessibleNameSource(QWidget* Widget, std::function<QString()> Name);
void TellNameChanged(QWidget* Widget);
