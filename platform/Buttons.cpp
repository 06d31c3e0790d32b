/*
 * Builds two kinds of picture buttons on Qt widgets. A speed button cuts its own bitmap into a
 * normal and a disabled icon, and does so again whenever the bitmap or the number of images in it
 * changes. A bitmap button takes its icon from the widget's style instead, and a stale flag puts
 * that off until the button is visible.
 */
#include "platform/Buttons.h"

#include "platform/Forms.h"
#include "platform/Glyph.h"
#include "platform/QtText.h"

#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TGlyphButtonWidget::TGlyphButtonWidget(QWidget* Parent) : QToolButton(Parent) { setFocusPolicy(Qt::TabFocus); }

void TGlyphButtonWidget::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QToolButton::keyPressEvent(Event);
}

TSpeedButton::TSpeedButton(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), new TGlyphButtonWidget(ParentWidgetOf(Parent)))
{
    auto* b = static_cast<QToolButton*>(Widget());
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QObject::connect(b, &QToolButton::clicked, [this](bool) { Click(); });
    FGlyph.OnChange = [this] { GlyphChanged(); };
}

void TSpeedButton::SetNumGlyphs(int NumGlyphs)
{
    // At least 1, because GlyphChanged divides the bitmap's width by it.
    FNumGlyphs = std::max(1, NumGlyphs);
    GlyphChanged();
}

void TSpeedButton::Click() { Dispatch(OnClick, this); }

void TSpeedButton::GlyphChanged()
{
    auto* b = static_cast<QToolButton*>(Widget());
    const QImage& img = FGlyph.Image();
    if (img.isNull()) {
        b->setIcon(QIcon());
        return;
    }
    // A 32 pixel wide bitmap with 2 glyphs gives 16 each; a remainder is left off at the right.
    const int w = img.width() / FNumGlyphs;
    // The whole glyph's lower left pixel gives the transparent colour.
    const QRgb key = GlyphKey(img);
    QIcon icon;
    icon.addPixmap(GlyphPixmap(img.copy(0, 0, w, img.height()), key), QIcon::Normal);
    // Images after the second are not used.
    if (FNumGlyphs >= 2)
        icon.addPixmap(GlyphPixmap(img.copy(w, 0, w, img.height()), key), QIcon::Disabled);
    b->setIcon(icon);
    // One image's own size, so that the style's default icon size does not scale it.
    b->setIconSize(QSize(w, img.height()));
}

TBitBtn::TBitBtn(TControl* Parent, std::string Name) : TButton(Parent, std::move(Name)) { WatchShow(); }

void TBitBtn::SetKind(TBitBtnKind Kind)
{
    FKind = Kind;
    if (Kind == bkOK) {
        SetCaption("OK");
        SetModalResult(mrOk);
        SetDefault(true);
    } else if (Kind == bkCancel) {
        SetCaption("Cancel");
        SetModalResult(mrCancel);
    }
    FGlyphStale = true;
    // A button already on screen gets its icon now; otherwise the flag stays set for Showing.
    if (!WidgetDeferred() && Widget()->isVisible())
        ApplyGlyph();
}

void TBitBtn::Showing()
{
    // Showing again with the kind unchanged does no second look-up.
    if (FGlyphStale)
        ApplyGlyph();
}

void TBitBtn::ApplyGlyph()
{
    FGlyphStale = false;
    auto* b = static_cast<QPushButton*>(Widget());
    if (FKind == bkOK)
        b->setIcon(b->style()->standardIcon(QStyle::SP_DialogOkButton));
    else if (FKind == bkCancel)
        b->setIcon(b->style()->standardIcon(QStyle::SP_DialogCancelButton));
}
