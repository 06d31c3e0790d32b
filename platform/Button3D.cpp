#include "platform/Button3D.h"

#include "platform/Accessible.h"
#include "platform/QtText.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

namespace {

class TButton3DWidget : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    TButton3D* Button = nullptr;

protected:
    // Enter presses a focused launch button as Space does.
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(Event);
    }
    // A button repaints itself at once on its press (down) and its release
    // (up), before the click is reported, and each such repaint waits for
    // the X server to finish the last image it was sent of the button (a
    // round trip). Both repaints are left to the event loop: a press held
    // shows down as soon as its event is handled, and a release that came
    // with its press (a quick click) starts its program before either is
    // drawn.
    void mousePressEvent(QMouseEvent* Event) override
    {
        setUpdatesEnabled(false);
        QAbstractButton::mousePressEvent(Event);
        setUpdatesEnabled(true); // schedules the repaint
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        setUpdatesEnabled(false);
        QAbstractButton::mouseReleaseEvent(Event);
        setUpdatesEnabled(true); // schedules the repaint
    }
    // The focus that comes back with the window's activation is drawn a
    // moment later, or with the click's own repaint, whichever comes first:
    // a click that activates the window arrives just after that focus, and
    // the mark's repaint (a round trip to the X server and a paint) would
    // stand before the click's launch. Any other change of focus shows at
    // once.
    void focusInEvent(QFocusEvent* Event) override
    {
        if (Event->reason() != Qt::ActiveWindowFocusReason) {
            QAbstractButton::focusInEvent(Event);
            return;
        }
        FMarkPending = true;
        QTimer::singleShot(TButton3D::ActivationMarkDelayMs, this, [this] {
            if (FMarkPending)
                update();
        });
    }
    void resizeEvent(QResizeEvent* Event) override
    {
        QAbstractButton::resizeEvent(Event);
        if (Button)
            Button->FaceChanged();
    }
    void paintEvent(QPaintEvent* Event) override
    {
        if ((QRegion(rect()) - Event->region()).isEmpty())
            FMarkPending = false;
        QPainter p(this);
        if (Button)
            Button->PaintButton(p, isDown(), hasFocus());
    }

private:
    bool FMarkPending = false; // the focus mark of an activation waits to be drawn
};

} // namespace

TButton3D::TButton3D(TControl* Parent, std::string Name) : TControl(Parent, std::move(Name), new TButton3DWidget(ParentWidgetOf(Parent)))
{
    auto* w = static_cast<TButton3DWidget*>(Widget());
    w->Button = this;
    w->setFocusPolicy(Qt::StrongFocus);
    SetAccessibleRole(w, QAccessible::Button);
    SetAccessibleNameSource(w, [this] { return ShownCaption(); });
    QObject::connect(w, &QAbstractButton::clicked, [this](bool) { Click(); });
}

void TButton3D::SetColorBtnFace(TColor Color)
{
    FColorBtnFace = Color;
    Repaint();
}

void TButton3D::Click() { Dispatch(OnClick, this); }

// A caption is often set and set back within one turn of the loop (the bar
// refills its buttons when it is activated, and its idle pass puts back the
// "?" of an empty one and the upper case), and the repaint of all ten
// buttons would then stand before the click that activated it. So the button is
// repainted only when, by the time the loop gets to it, its caption differs
// from the one it shows.
void TButton3D::CaptionChanged()
{
    if (FCaptionCheck)
        return;
    FCaptionCheck = true;
    QMetaObject::invokeMethod(
        Widget(),
        [this] {
            FCaptionCheck = false;
            if (Caption() != FPaintedCaption)
                Repaint();
            ShownCaptionChanged();
        },
        Qt::QueuedConnection);
}

void TButton3D::FontChanged()
{
    TControl::FontChanged();
    ShownCaptionChanged();
}

void TButton3D::ShownCaptionChanged()
{
    if (AccessibleName().empty() && !WidgetDeferred())
        TellNameChanged(Widget());
}

namespace {
// The caption's room on a face of Width: inside the outline and the bevel,
// less a pixel each side for the raised copies.
int CaptionRoom(int Width) { return Width - 8; }
} // namespace

QString TButton3D::ShownCaption() const
{
    const QFontMetrics metrics(Font().ToQFont(), Widget());
    return metrics.elidedText(QStr(Caption()), Qt::ElideRight, CaptionRoom(Widget()->width()));
}


void TButton3D::PaintButton(QPainter& P, bool Down, bool HasFocus)
{
    const QRect r = Widget()->rect();
    P.fillRect(r, ToQColor(FColorBtnFace));
    // The button's frame: black outline, then a raised (or, pressed, a
    // sunken) bevel two pixels deep.
    const QColor light = ToQColor(clBtnHighlight);
    const QColor shadow = ToQColor(clBtnShadow);
    P.setPen(Qt::black);
    P.drawRect(r.adjusted(0, 0, -1, -1));
    QRect in = r.adjusted(1, 1, -2, -2);
    for (int i = 0; i < 2; ++i) {
        P.setPen(Down ? shadow : light);
        P.drawLine(in.topLeft(), in.topRight());
        P.drawLine(in.topLeft(), in.bottomLeft());
        P.setPen(Down ? light : shadow);
        P.drawLine(in.bottomLeft(), in.bottomRight());
        P.drawLine(in.topRight(), in.bottomRight());
        in.adjust(1, 1, -1, -1);
        if (Down)
            break;
    }
    if (DropHighlight()) {
        P.setPen(QPen(ToQColor(clHighlight), 2));
        P.setBrush(Qt::NoBrush);
        P.drawRect(QRectF(r).adjusted(2, 2, -2, -2));
    }
    // The focus: a dotted rectangle just inside the bevel, no bold frame,
    // drawn by inverting the face so that it shows on any face colour.
    if (HasFocus && Enabled()) {
        P.save();
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        P.setPen(QPen(Qt::white, 1, Qt::DotLine));
        P.setBrush(Qt::NoBrush);
        P.drawRect(r.adjusted(4, 4, -5, -5));
        P.restore();
    }
    // The caption as raised text: a light copy up and left, a dark copy down
    // and right, the text itself on top. Disabled: engraved grey. It stays
    // on the face, inside the outline and the bevel, so that a long caption
    // never covers the frame or a control beside the button: it is elided
    // to the face's width (less a pixel each side for the copies), and what
    // a pressed button shifts is cut at the face's edge.
    const QRect face = r.adjusted(3, 3, -3, -3);
    QRect text(face.left() + 1, r.top(), CaptionRoom(r.width()), r.height());
    if (Down)
        text.translate(1, 1);
    P.setFont(Font().ToQFont());
    P.setClipRect(face, Qt::IntersectClip);
    FPaintedCaption = Caption();
    const QString caption = ShownCaption();
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (Enabled()) {
        P.setPen(light);
        P.drawText(text.translated(-1, -1), flags, caption);
        P.setPen(shadow);
        P.drawText(text.translated(1, 1), flags, caption);
        P.setPen(ToQColor(Font().Color()));
        P.drawText(text, flags, caption);
    } else {
        P.setPen(light);
        P.drawText(text.translated(1, 1), flags, caption);
        P.setPen(shadow);
        P.drawText(text, flags, caption);
    }
}
