#pragma once
// Panels with bevels and images.

#include "platform/Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A panel: its colour fills it, the outer and inner bevels (one pixel each
// by default) frame it, a caption is centred. Children go inside.
class TPanel : public TControl {
public:
    TPanel(TControl* Parent, std::string Name);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Bevel);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Bevel);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Width);

    // For the drawing.
    void PaintPanel(class QPainter& Painter);

protected:
    void CaptionChanged() override;
    void ColorChanged() override;

private:
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
};

// A picture: drawn at the top left, centred (Center), or stretched over the
// whole control (Stretch).
class TImage : public TControl {
public:
    TImage(TControl* Parent, std::string Name);
    TPicture& Picture() { return FPicture; }
    const TPicture& Picture() const { return FPicture; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Stretch);
    bool Center() const { return FCenter; }
    void SetCenter(bool Center);

    void PaintImage(class QPainter& Painter);

private:
    TPicture FPicture;
    bool FStretch = false;
    bool FCenter = false;
};
