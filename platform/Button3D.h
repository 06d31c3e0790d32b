#pragma once
// A push button whose caption is drawn as raised three-dimensional text (a
// light edge above left, a dark one below right), with no bold frame when it
// has the focus: the focus shows as a dotted rectangle inside the raised
// face; Space and Enter press a focused button. Its face colour is
// ColorBtnFace; a disabled button draws its caption engraved in grey. A drag
// that may drop on it frames the face in the selection colour
// (DropHighlight). A screen reader hears it named by its caption as drawn
// (cut to the face, as the paint cuts it) unless AccessibleName says
// otherwise.

#include "platform/Controls.h"

#include <QString>

class TButton3D : public TControl {
public:
    TButton3D(TControl* Parent, std::string Name);
    TColor ColorBtnFace() const { return FColorBtnFace; }
    void SetColorBtnFace(TColor Color);
    // Presses the button: OnClick through the dispatch point.
    void Click();

    TNotifyEvent OnClick;

    void PaintButton(class QPainter& Painter, bool Down, bool HasFocus);

    // How long the focus mark that a window's activation brings waits to be
    // drawn, so that the click which activated it is handled first.
    static constexpr int ActivationMarkDelayMs = 50;

    // The caption as the face shows it: elided to the face's width.
    QString ShownCaption() const;
    // For the layer: the face's size or font changed.
    void FaceChanged() { ShownCaptionChanged(); }

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    TColor FColorBtnFace = clBtnFace;
    std::string FPaintedCaption; // the caption the last paint drew
    bool FCaptionCheck = false;  // a check of the caption is on its way
    // The caption as shown may be another: a reader is told so.
    void ShownCaptionChanged();
};
