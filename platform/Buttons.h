#pragma once
// Speed buttons with glyphs and the bitmap OK button.

#include "platform/StdCtrls.h"

#include <QToolButton>

// The widget of a glyph button: Tab reaches it (a click leaves the focus
// where it was), the style's focus frame shows the focus, and Space or Enter
// presses it. For the layer.
class TGlyphButtonWidget : public QToolButton {
public:
    explicit TGlyphButtonWidget(QWidget* Parent);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

// A tool button with a glyph. With NumGlyphs 2 the glyph bitmap holds two
// images side by side: the left one shown normally, the right one while
// disabled. The pixel at the glyph's lower left corner marks the
// transparent colour. Its hint shows by itself when ShowHint is on, and
// names it for a screen reader (unless AccessibleName does). Tab reaches
// it; Space and Enter press it.
class TSpeedButton : public TControl {
public:
    TSpeedButton(TControl* Parent, std::string Name);
    TBitmap& Glyph() { return FGlyph; }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int NumGlyphs);
    // Presses the button: OnClick through the dispatch point.
    void Click();

    TNotifyEvent OnClick;

protected:
    void HintChanged() override { UpdateAccessibleName(); }
    std::string KindAccessibleName() const override { return Hint(); }

private:
    void GlyphChanged();
    TBitmap FGlyph;
    int FNumGlyphs = 1;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel };

// A push button with a glyph; kind bkOK gives the caption "OK", a check-mark
// glyph, ModalResult mrOk and makes it the form's default button. The glyph
// is the style's, looked up when the button is first shown (the look-up
// searches the icon theme).
class TBitBtn : public TButton {
public:
    TBitBtn(TControl* Parent, std::string Name);
    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind Kind);

protected:
    void Showing() override;

private:
    void ApplyGlyph();
    TBitBtnKind FKind = bkCustom;
    bool FGlyphStale = false;
};
