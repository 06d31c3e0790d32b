#include "platform/DragDrop.h"

#include "platform/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace {

// A drag of one of this program's controls: the format names this process,
// so a drag from another program that used it would bring nothing.
QString controlFormat()
{
    return QStringLiteral("application/x-tovra-control-%1").arg(QCoreApplication::applicationPid());
}

// The control being dragged (one drag at a time).
QPointer<QWidget> draggedWidget;

// The nearest control from Widget up that takes drops, on the same window.
TControl* dropTargetFrom(QWidget* Widget)
{
    for (QWidget* w = Widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (TControl* c = TControl::ControlOf(w); c && c->OnDragDrop)
            return c;
    return nullptr;
}

// Watches every widget of the program's windows for drags and drops: one
// filter on the application, so that the controls need nothing of their own.
class TDragDropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        auto* widget = qobject_cast<QWidget*>(Object);
        if (!widget)
            return false;
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
            return mousePress(widget, static_cast<QMouseEvent*>(Event));
        case QEvent::MouseMove:
            return mouseMove(widget, static_cast<QMouseEvent*>(Event));
        case QEvent::MouseButtonRelease:
            FPressed = nullptr;
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return dragMove(widget, static_cast<QDragMoveEvent*>(Event));
        case QEvent::DragLeave:
            highlight(nullptr);
            return false;
        case QEvent::Drop:
            return drop(widget, static_cast<QDropEvent*>(Event));
        default:
            return false;
        }
    }

private:
    bool mousePress(QWidget* Widget, QMouseEvent* Event)
    {
        FPressed = nullptr;
        TControl* c = TControl::ControlOf(Widget);
        if (c && c->DragMode == dmAutomatic && Event->button() == Qt::LeftButton) {
            FPressed = Widget;
            FPressPos = Event->globalPosition().toPoint();
        }
        return false;
    }

    bool mouseMove(QWidget* Widget, QMouseEvent* Event)
    {
        if (!FPressed || FPressed != Widget || !(Event->buttons() & Qt::LeftButton))
            return false;
        if ((Event->globalPosition().toPoint() - FPressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        TControl* c = TControl::ControlOf(Widget);
        FPressed = nullptr;
        if (!c)
            return false;
        auto* drag = new QDrag(Widget);
        drag->setMimeData(ControlDragData(c));
        drag->setPixmap(Widget->grab());
        drag->setHotSpot(Event->position().toPoint());
        QPointer<QWidget> source = Widget;
        drag->exec(Qt::MoveAction);
        draggedWidget = nullptr;
        // The button's release went to the drag: it is no longer pressed,
        // and the drag is no click.
        if (auto* b = qobject_cast<QAbstractButton*>(source.data()))
            b->setDown(false);
        return true;
    }

    // The control under the pointer that takes drops (none: nullptr), and
    // whether it accepts this one.
    TControl* targetAt(QWidget* Widget, const QPoint& Pos, const TDragData& Data, bool& Accept)
    {
        QWidget* deepest = Widget->childAt(Pos);
        TControl* c = dropTargetFrom(deepest ? deepest : Widget);
        Accept = false;
        if (!c)
            return nullptr;
        Accept = !Data.Files.empty() || Data.Control;
        if (c->OnDragOver)
            Dispatch([&] { c->OnDragOver(c, Data, Accept); });
        return c;
    }

    // A widget of its own that takes drops (a text field) keeps doing so
    // where no control takes them; a control that takes drops refuses what
    // it does not accept, and so does the window itself.
    bool dragMove(QWidget* Widget, QDragMoveEvent* Event)
    {
        const TDragData data = DragDataOf(*Event->mimeData());
        bool accept = false;
        TControl* c = targetAt(Widget, Event->position().toPoint(), data, accept);
        highlight(accept ? c : nullptr);
        if (!c && !Widget->isWindow())
            return false;
        if (Event->type() == QEvent::DragEnter) {
            // The widget stays the drag's target while the drag is over it;
            // the move that follows each enter tells the pointer what it
            // may do where it is.
            Event->accept();
            return true;
        }
        if (!accept) {
            Event->ignore();
            return true;
        }
        Event->setDropAction(data.Control ? Qt::MoveAction : Qt::CopyAction);
        Event->accept();
        return true;
    }

    bool drop(QWidget* Widget, QDropEvent* Event)
    {
        const TDragData data = DragDataOf(*Event->mimeData());
        bool accept = false;
        TControl* c = targetAt(Widget, Event->position().toPoint(), data, accept);
        highlight(nullptr);
        if (!c)
            return Widget->isWindow() ? (Event->ignore(), true) : false;
        if (!accept) {
            Event->ignore();
            return true;
        }
        Event->setDropAction(data.Control ? Qt::MoveAction : Qt::CopyAction);
        Event->accept();
        Dispatch([&] { c->OnDragDrop(c, data); });
        return true;
    }

    void highlight(TControl* Control)
    {
        QWidget* w = Control ? Control->Widget() : nullptr;
        if (w == FHighlighted)
            return;
        if (TControl* old = TControl::ControlOf(FHighlighted))
            old->SetDropHighlight(false);
        FHighlighted = w;
        if (Control)
            Control->SetDropHighlight(true);
    }

    QPointer<QWidget> FPressed;
    QPoint FPressPos;
    QPointer<QWidget> FHighlighted;
};

} // namespace

TDragData DragDataOf(const QMimeData& Data)
{
    TDragData out;
    if (Data.hasFormat(controlFormat()) && draggedWidget) {
        out.Control = TControl::ControlOf(draggedWidget);
        return out;
    }
    if (!Data.hasUrls())
        return out;
    for (const QUrl& url : Data.urls()) {
        // Only a file of this machine can be started or handed over.
        if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))) {
            out.Files.clear();
            return out;
        }
        out.Files.push_back(url.toLocalFile().toStdString());
    }
    return out;
}

QMimeData* ControlDragData(TControl* Control)
{
    auto* data = new QMimeData;
    data->setData(controlFormat(), QByteArray::fromStdString(Control->Name()));
    draggedWidget = Control->Widget();
    return data;
}

void WatchDragDrop(QWidget* Window)
{
    static QPointer<TDragDropFilter> filter;
    if (!filter) {
        filter = new TDragDropFilter(qApp);
        qApp->installEventFilter(filter);
    }
    // Drags over the window reach the filter even where no widget takes
    // drops, so that the pointer can refuse them.
    Window->setAcceptDrops(true);
}

std::string QuoteCommandWord(const std::string& Word)
{
    // The characters the splitting treats as other than themselves.
    if (!Word.empty() && Word.find_first_of(" \t\n'\"\\") == std::string::npos)
        return Word;
    std::string out = "'";
    for (char c : Word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
