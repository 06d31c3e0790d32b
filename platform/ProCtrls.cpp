#include "platform/ProCtrls.h"

#include "platform/Accessible.h"
#include "platform/Forms.h"
#include "platform/QtText.h"
#include "platform/ShellApi.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

class TUrlWidget : public QLabel {
public:
    using QLabel::QLabel;
    // Null until the TProUrlLabel constructor sets it after its base is built; painting and clicks
    // do nothing before that.
    TProUrlLabel* Label = nullptr;

protected:
    // Tab reaches the link once it is shown. A label that may take the
    // focus lays its text out as a document at every setText, which loads
    // the fonts: set before, that would come before the bar's first map.
    void showEvent(QShowEvent* Event) override
    {
        if (focusPolicy() == Qt::NoFocus)
            setFocusPolicy(Qt::TabFocus);
        QLabel::showEvent(Event);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!Label)
            return;
        QPainter p(this);
        p.setFont(font());
        const QString t = text();
        // The recessed white shadow, one pixel to the lower right.
        p.setPen(Qt::white);
        p.drawText(rect().translated(1, 1), Qt::AlignLeft | Qt::AlignTop, t);
        p.setPen(ToQColor(Label->Visited() ? Label->VisitedColor() : Label->Font().Color()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, t);
        if (hasFocus()) {
            p.setPen(QPen(ToQColor(clWindowText), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        const int k = Event->key();
        if (Label && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter)) {
            Dispatch([this] { Label->Click(); });
            return;
        }
        QLabel::keyPressEvent(Event);
    }
    void mousePressEvent(QMouseEvent* Event) override { FPressed = Event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        const bool click = FPressed && Event->button() == Qt::LeftButton &&
                           rect().contains(Event->position().toPoint());
        FPressed = false;
        if (click && Label)
            Dispatch([this] { Label->Click(); });
    }

private:
    bool FPressed = false;
};

} // namespace

TProLabel::TProLabel(TControl* Parent, std::string Name) : TLabel(Parent, std::move(Name))
{
    // Either setting alone makes TLabel::AdjustSize drop a pending fit, so the bounds given to the
    // label stand.
    SetAutoSize(false);
    SetWordWrap(true);
}

TProUrlLabel::TProUrlLabel(TControl* Parent, std::string Name) : TLabel(Parent, std::move(Name), new TUrlWidget(ParentWidgetOf(Parent)))
{
    auto* w = static_cast<TUrlWidget*>(Widget());
    w->Label = this;
    w->setCursor(Qt::PointingHandCursor);
    // A reader's press is a click, through the dispatch point as the mouse's.
    SetAccessibleRole(w, QAccessible::Link, [this] { Dispatch([this] { Click(); }); });
    Font().SetColor(clBlue);
    Font().SetStyle(fsUnderline);
}

void TProUrlLabel::Click()
{
    // Set before the repaint, which picks the colour from it. The result of ShellExecute is not
    // used, so a failed open leaves the link visited too.
    FVisited = true;
    Repaint();
    ShellExecute(ParentForm(), "open", Target(), "", "", SW_SHOW);
}

TProBorder::TProBorder(TControl* Parent, std::string Name) : TControl(Parent, std::move(Name), new QFrame(ParentWidgetOf(Parent)))
{
    static_cast<QFrame*>(Widget())->setFrameStyle(QFrame::Box | QFrame::Sunken);
}

TProPanel::TProPanel(TControl* Parent, std::string Name) : TControl(Parent, std::move(Name), new QFrame(ParentWidgetOf(Parent)))
{
    static_cast<QFrame*>(Widget())->setFrameStyle(QFrame::Panel | QFrame::Raised);
}
