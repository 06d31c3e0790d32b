/*
 * Shows a text file in one read-only window that is built once and then reused. The constructor
 * makes the window without showing it; a call to Show replaces the text, sizes the window if it is
 * not on screen, then brings it up. Closing merely hides it, so a later Show works on the same
 * window. The owner's widget is its Qt parent and may delete it first, so FWindow is a guarded
 * pointer that then turns null, and Show does nothing from then on.
 */
#include "platform/HelpViewer.h"

#include "platform/Graphics.h"
#include "platform/QtText.h"
#include "platform/Screens.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace {

// Keeps the window's focus frame shown, as a form does (Forms.cpp): Qt
// forgets at each show that Tab was pressed there.
class TFocusShown : public QObject {
public:
    explicit TFocusShown(QWidget* Window) : QObject(Window) { Window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show || Event->type() == QEvent::WindowActivate)
            static_cast<QWidget*>(Object)->setAttribute(Qt::WA_KeyboardFocusChange);
        // False lets the window handle the event as usual; the filter just adds the attribute.
        return false;
    }
};

} // namespace

THelpViewer::THelpViewer(QWidget* Owner)
{
    // A dialog-type window: the window system keeps it above its owner.
    FWindow = new QWidget(Owner, Qt::Dialog);
    FWindow->setWindowTitle("Tovra Help");
    FWindow->setObjectName("HelpViewer");
    FWindow->setPalette(FixedPalette());
    new TFocusShown(FWindow);
    auto* layout = new QVBoxLayout(FWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    FText = new QPlainTextEdit(FWindow);
    FText->setObjectName("HelpText");
    FText->setReadOnly(true);
    FText->setAccessibleName("Help text");
    // The help text lines up its columns with blanks and breaks its own
    // lines: a fixed-pitch face, and no wrapping.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    FText->setFont(font);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(FText);
    QWidget* window = FWindow;
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), FWindow);
    QObject::connect(esc, &QShortcut::activated, window, [window] { window->close(); });
}

// Deleting null does nothing, so this also holds when the owner has already taken the window with
// it.
THelpViewer::~THelpViewer() { delete FWindow.data(); }

void THelpViewer::Show(const std::string& FileName)
{
    if (!FWindow)
        return;
    QFile f(QStr(FileName));
    if (!FileName.empty() && f.open(QIODevice::ReadOnly))
        FText->setPlainText(QString::fromUtf8(f.readAll()));
    else
        FText->setPlainText(QStr("Cannot open the help file " + ExpandFileName(FileName) + "."));
    // Fitted while hidden only: a window the user has moved or resized keeps its place when its
    // text is replaced.
    if (!FWindow->isVisible())
        FitText();
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

void THelpViewer::FitText()
{
    const QFontMetrics fm(FText->font());
    int columns = 80;
    // One column more than the longest line: a line of 100 characters asks for 101 columns, while
    // short lines leave the 80.
    for (const QString& line : FText->toPlainText().split('\n'))
        columns = std::max<int>(columns, static_cast<int>(line.size()) + 1);
    const int chrome = 2 * FText->frameWidth() + 2 * static_cast<int>(FText->document()->documentMargin());
    const int width = fm.horizontalAdvance(QString(columns, QChar('M'))) + chrome +
                      FText->verticalScrollBar()->sizeHint().width();
    const int height = fm.lineSpacing() * 30 + chrome;
    // On a 1024 x 768 screen the window gets at most 984 x 688 pixels, which puts its top left
    // corner at 20, 40 when centred.
    const QSize size(std::min(width, ScreenWidth() - 40), std::min(height, ScreenHeight() - 80));
    FWindow->resize(size);
    FWindow->move((ScreenWidth() - size.width()) / 2, (ScreenHeight() - size.height()) / 2);
}
