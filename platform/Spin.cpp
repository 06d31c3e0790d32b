/*
 * Builds a control from two auto-repeating tool buttons, one above the other. A click on either is
 * dispatched as OnUpClick or OnDownClick. The container widget reports its resizes through a
 * callback, and Arrange then splits the height between the buttons. The glyph bitmaps report
 * changes in the same way, and SetGlyph puts the picture on the button or brings the plain arrow
 * back.
 */
#include "platform/Spin.h"

#include "platform/Buttons.h"
#include "platform/Glyph.h"
#include "platform/QtText.h"

#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

namespace {

class TSpinWidget : public QWidget {
public:
    using QWidget::QWidget;
    // Empty until the control sets it, so a resize before that is passed over.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (OnResize)
            OnResize();
    }
};

QToolButton* MakeArrow(QWidget* Parent, Qt::ArrowType Arrow, const char* Name)
{
    auto* b = new TGlyphButtonWidget(Parent);
    b->setObjectName(Name);
    b->setArrowType(Arrow);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(100);
    return b;
}

void SetGlyph(QToolButton* B, const TBitmap& Glyph, Qt::ArrowType Arrow)
{
    // An empty bitmap takes the old icon away and restores the arrow, so clearing a glyph undoes
    // setting it.
    if (Glyph.Empty()) {
        B->setIcon(QIcon());
        B->setArrowType(Arrow);
        return;
    }
    // The arrow type must go, since a tool button with one draws the arrow in place of its icon.
    B->setArrowType(Qt::NoArrow);
    B->setIcon(QIcon(GlyphPixmap(Glyph.Image(), GlyphKey(Glyph.Image()))));
    B->setIconSize(QSize(Glyph.Width(), Glyph.Height()));
}

} // namespace

TSpinButton::TSpinButton(TControl* Parent, std::string Name) : TControl(Parent, std::move(Name), new TSpinWidget(ParentWidgetOf(Parent)))
{
    auto* w = static_cast<TSpinWidget*>(Widget());
    auto* up = MakeArrow(w, Qt::UpArrow, "UpButton");
    auto* down = MakeArrow(w, Qt::DownArrow, "DownButton");
    FUp = up;
    FDown = down;
    // Each press and each repeat of a held arrow is one step.
    QObject::connect(up, &QToolButton::clicked, [this](bool) { Dispatch(OnUpClick, this); });
    QObject::connect(down, &QToolButton::clicked, [this](bool) { Dispatch(OnDownClick, this); });
    FUpGlyph.OnChange = [this, up] { SetGlyph(up, FUpGlyph, Qt::UpArrow); };
    FDownGlyph.OnChange = [this, down] { SetGlyph(down, FDownGlyph, Qt::DownArrow); };
    w->OnResize = [this] { Arrange(); };
    SetArrowNames("Up", "Down");
    // The widget got its first size before OnResize was set, so the buttons are placed once by
    // hand.
    Arrange();
}

void TSpinButton::SetArrowNames(const std::string& Up, const std::string& Down)
{
    FUp->setAccessibleName(QStr(Up));
    FDown->setAccessibleName(QStr(Down));
}

void TSpinButton::Arrange()
{
    const int w = Widget()->width();
    const int h = Widget()->height();
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11, leaving no gap.
    const int upHeight = h / 2;
    FUp->setGeometry(0, 0, w, upHeight);
    FDown->setGeometry(0, upHeight, w, h - upHeight);
}
