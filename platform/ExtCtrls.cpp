/*
 * Draws a bevelled panel with a caption and a picture control on plain Qt widgets. Each control
 * creates its own widget and gives it a pointer back; the widget's paint event opens the painter
 * and calls the control's paint method, which reads the control's current state. The setters
 * therefore only store a value and ask for a repaint.
 */
#include "platform/ExtCtrls.h"

#include "platform/QtText.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class TPanelWidget : public QWidget {
public:
    using QWidget::QWidget;
    // Null until the body of TPanel's constructor runs, because the base class receives the widget
    // first; a paint before that draws nothing.
    TPanel* Panel = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (Panel)
            Panel->PaintPanel(p);
    }
};

class TImageWidget : public QWidget {
public:
    using QWidget::QWidget;
    TImage* Image = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (Image)
            Image->PaintImage(p);
    }
};

// One bevel ring, Width pixels deep, shrinking Rect by it.
void DrawBevel(QPainter& P, QRect& Rect, TBevelCut Cut, int Width)
{
    if (Cut == bvNone)
        return;
    const QColor light = ToQColor(clBtnHighlight);
    const QColor dark = ToQColor(clBtnShadow);
    const QColor topLeft = Cut == bvRaised ? light : dark;
    const QColor bottomRight = Cut == bvRaised ? dark : light;
    // Each pass draws one ring a pixel wide and moves Rect inside it, so the caller goes on with
    // what is left: 100 x 50 with Width 2 leaves 96 x 46. A Width of 0 draws nothing.
    for (int i = 0; i < Width; ++i) {
        P.setPen(topLeft);
        P.drawLine(Rect.left(), Rect.top(), Rect.right(), Rect.top());
        P.drawLine(Rect.left(), Rect.top(), Rect.left(), Rect.bottom());
        P.setPen(bottomRight);
        P.drawLine(Rect.left(), Rect.bottom(), Rect.right(), Rect.bottom());
        P.drawLine(Rect.right(), Rect.top(), Rect.right(), Rect.bottom());
        Rect.adjust(1, 1, -1, -1);
    }
}

} // namespace

TPanel::TPanel(TControl* Parent, std::string Name) : TControl(Parent, std::move(Name), new TPanelWidget(ParentWidgetOf(Parent)))
{
    static_cast<TPanelWidget*>(Widget())->Panel = this;
    InitColor(clBtnFace);
}

void TPanel::SetBevelInner(TBevelCut Bevel)
{
    FBevelInner = Bevel;
    Repaint();
}

void TPanel::SetBevelOuter(TBevelCut Bevel)
{
    FBevelOuter = Bevel;
    Repaint();
}

void TPanel::SetBevelWidth(int Width)
{
    FBevelWidth = Width;
    Repaint();
}

void TPanel::CaptionChanged() { Repaint(); }
void TPanel::ColorChanged() { Repaint(); }

void TPanel::PaintPanel(QPainter& Painter)
{
    QRect r = Widget()->rect();
    // The order matters: the fill would cover the bevels, and the inner bevel and the caption use
    // the rectangle the earlier steps have shrunk.
    Painter.fillRect(r, ToQColor(Color()));
    DrawBevel(Painter, r, FBevelOuter, FBevelWidth);
    DrawBevel(Painter, r, FBevelInner, FBevelWidth);
    if (!Caption().empty()) {
        Painter.setFont(Font().ToQFont());
        Painter.setPen(ToQColor(Font().Color()));
        Painter.drawText(r, Qt::AlignCenter, QStr(Caption()));
    }
}

TImage::TImage(TControl* Parent, std::string Name) : TControl(Parent, std::move(Name), new TImageWidget(ParentWidgetOf(Parent)))
{
    static_cast<TImageWidget*>(Widget())->Image = this;
    FPicture.OnChange = [this] { Repaint(); };
}

void TImage::SetStretch(bool Stretch)
{
    FStretch = Stretch;
    Repaint();
}

void TImage::SetCenter(bool Center)
{
    FCenter = Center;
    Repaint();
}

void TImage::PaintImage(QPainter& Painter)
{
    if (FPicture.Empty())
        return;
    const QImage& img = FPicture.Image();
    const QRect r = Widget()->rect();
    if (FStretch) {
        Painter.drawImage(r, img);
    } else if (FCenter) {
        // An image larger than the control gets a negative offset and is cut on both sides: 140
        // pixels in a width of 100 start at -20.
        Painter.drawImage((r.width() - img.width()) / 2, (r.height() - img.height()) / 2, img);
    } else {
        Painter.drawImage(0, 0, img);
    }
}
