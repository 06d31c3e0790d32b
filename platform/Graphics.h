#pragma once
// Colours, fonts and pictures as the windows use them.
//
// A colour is one signed 32-bit value: zero or positive is 0x00BBGGRR (red in
// the low byte); -1 to -21 are the system colours, -(index + 1), resolved
// through one fixed table of the desktop palette (-16 is the button face).

#include "platform/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QColor;
class QFont;
class QIcon;
class QImage;
class QPixmap;
class QPalette;

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// System colours: -(index + 1).
inline constexpr TColor clScrollBar = -1;
inline constexpr TColor clBackground = -2;
inline constexpr TColor clActiveCaption = -3;
inline constexpr TColor clInactiveCaption = -4;
inline constexpr TColor clMenu = -5;
inline constexpr TColor clWindow = -6;
inline constexpr TColor clWindowFrame = -7;
inline constexpr TColor clMenuText = -8;
inline constexpr TColor clWindowText = -9;
inline constexpr TColor clCaptionText = -10;
inline constexpr TColor clActiveBorder = -11;
inline constexpr TColor clInactiveBorder = -12;
inline constexpr TColor clAppWorkSpace = -13;
inline constexpr TColor clHighlight = -14;
inline constexpr TColor clHighlightText = -15;
inline constexpr TColor clBtnFace = -16;
inline constexpr TColor clBtnShadow = -17;
inline constexpr TColor clGrayText = -18;
inline constexpr TColor clBtnText = -19;
inline constexpr TColor clInactiveCaptionText = -20;
inline constexpr TColor clBtnHighlight = -21;

// The RGB value (0x00BBGGRR) shown for a colour: system colours from the
// fixed table, other values by their low 24 bits; a negative value outside
// the table shows as black.
TColor ColorToRGB(TColor Color);
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

// The palette of every control of the program's windows, from the fixed
// table: button face for windows and buttons, window colour and text for
// edit fields, lists and check boxes, the highlight pair for selections, the
// bevel colours for the 3D edges, grey text for disabled controls. No desktop
// theme's palette reaches a control, so a dark theme never leaves a black
// tick on a dark box.
QPalette FixedPalette();

// Font styles, combined as a bit set.
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;

// The value of a font: face name, character height in pixels (negative, as
// the design gives it), colour, style.
struct TFontData {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clBlack;
    TFontStyles Style = 0;
    bool operator==(const TFontData&) const = default;
};

// A control's font. Size is in points at 96 pixels per inch, so a Height of
// -11 is Size 8 and setting Size 8 gives Height -11. The name is kept exactly
// as set (a name the host lacks falls back to a similar face when drawn).
class TFont : public TObject {
public:
    TFont() = default;
    explicit TFont(TFontData Data) : FData(std::move(Data)) {}

    const std::string& Name() const { return FData.Name; }
    void SetName(const std::string& Name);
    int Height() const { return FData.Height; }
    void SetHeight(int Height);
    int Size() const;
    void SetSize(int Size);
    TColor Color() const { return FData.Color; }
    void SetColor(TColor Color);
    TFontStyles Style() const { return FData.Style; }
    void SetStyle(TFontStyles Style);

    const TFontData& Data() const { return FData; }
    void Assign(const TFont& Source) { Assign(Source.FData); }
    void Assign(const TFontData& Data);

    // The Qt font for drawing (substitutes installed faces for known names).
    QFont ToQFont() const;

    // Called after every change; the owning control redraws.
    std::function<void()> OnChange;

private:
    void Changed();
    TFontData FData;
};

// The decoded image that a bitmap and a picture share: empty until loaded or
// set; OnChange follows every change.
class TGraphicImage : public TObject {
public:
    TGraphicImage();
    ~TGraphicImage() override;
    TGraphicImage(const TGraphicImage&) = delete;
    TGraphicImage& operator=(const TGraphicImage&) = delete;

    bool Empty() const;
    int Width() const;
    int Height() const;
    const QImage& Image() const;
    void SetImage(const QImage& Image);

    std::function<void()> OnChange;

private:
    std::unique_ptr<QImage> FImage;
};

// The largest picture file the program reads, in bytes: a screen-sized
// bitmap fits easily.
inline constexpr std::size_t MaxPictureFile = 64u << 20;

// A bitmap picture. LoadFromFile reads a bitmap file (or a picture built into
// the program, ":/..."); failures: a file that cannot be opened raises
// EFOpenError with the full name, a file that is no valid bitmap raises
// EInvalidGraphic "Bitmap image is not valid"; the bitmap then keeps its
// previous picture. A file that is no regular file, or a bigger one than
// MaxPictureFile, raises ReadRegularFile's EInOutError.
class TBitmap : public TGraphicImage {
public:
    void LoadFromFile(const std::string& FileName);
    void Assign(const TBitmap& Source) { SetImage(Source.Image()); }
};

// The picture of an image control. LoadFromFile takes bitmaps (".bmp") and
// icons (".ico", also ".png" for our artwork); another extension raises
// EInvalidGraphic "Unknown picture file extension (.ext)"; a missing file
// EFOpenError; an invalid file EInvalidGraphic. On failure the picture keeps
// what it had.
class TPicture : public TGraphicImage {
public:
    void LoadFromFile(const std::string& FileName);
    void Assign(const TPicture& Source) { SetImage(Source.Image()); }
    void Clear();
};

// A window icon from a picture file (or ":/..." built in), for the forms and
// the application.
QIcon ReadIcon(const std::string& FileName);
