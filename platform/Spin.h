#pragma once
// The spin button: an up and a down arrow stacked in one control. Holding an
// arrow repeats its step after 400 ms, then every 100 ms. Tab reaches each
// arrow, up first; Space or Enter steps it.

#include "platform/Controls.h"

class TSpinButton : public TControl {
public:
    TSpinButton(TControl* Parent, std::string Name);
    // The arrows' glyphs (the design's are built in).
    TBitmap& UpGlyph() { return FUpGlyph; }
    TBitmap& DownGlyph() { return FDownGlyph; }
    // The arrow buttons' widgets (for tests: each is a repeating push button).
    QWidget* UpButton() const { return FUp; }
    QWidget* DownButton() const { return FDown; }
    // What a screen reader calls each arrow (by default "Up" and "Down").
    void SetArrowNames(const std::string& Up, const std::string& Down);

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    std::vector<QWidget*> TabStops() const override { return {FUp, FDown}; }

private:
    void Arrange();
    TBitmap FUpGlyph;
    TBitmap FDownGlyph;
    QWidget* FUp = nullptr;
    QWidget* FDown = nullptr;
};
