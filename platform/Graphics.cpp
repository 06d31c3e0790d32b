#include "platform/Graphics.h"

#include "platform/Classes.h"
#include "platform/QtText.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <array>
#include <cerrno>
#include <new>
#include <cmath>

namespace {

// The desktop palette: one fixed RGB value (0x00BBGGRR) per system colour
// index 0 to 20.
constexpr std::array<TColor, 21> SystemColors = {
    0xC8D0D4, // 0 scroll bar
    0x808000, // 1 desktop background
    0x800000, // 2 active caption
    0x808080, // 3 inactive caption
    0xC0C0C0, // 4 menu
    0xFFFFFF, // 5 window background
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xC0C0C0, // 10 active border
    0xC0C0C0, // 11 inactive border
    0x808080, // 12 application workspace
    0x800000, // 13 highlight
    0xFFFFFF, // 14 highlighted text
    0xC0C0C0, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xC0C0C0, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
};

// Faces the windows name, and the installed faces drawn for them, with the
// scale of the character height that keeps every label, check box and
// button text of the windows inside the box the design gave it. The bitmap
// faces "MS Serif" and "MS Sans Serif" are narrower and shorter than any
// outline face of the same character height; "Nimbus Roman" has the
// advances of "Times New Roman" but taller lines.
struct TSubstitute {
    QString Face;
    double Scale;
};

TSubstitute Substitute(const std::string& Name)
{
    QString n = QStr(Name);
    if (n.startsWith("cf_"))
        n = n.mid(3).trimmed();
    if (n == "MS Serif")
        return {"Nimbus Roman", 0.85};
    if (n == "MS Sans Serif" || n == "System")
        return {"Nimbus Sans", 0.85};
    if (n == "Times New Roman")
        return {"Nimbus Roman", 0.92};
    if (n == "Arial")
        return {"Nimbus Sans", 1.0};
    return {n, 1.0};
}

// Reads a picture file into Image; the messages are those of the run time.
// A file on disk must be a regular file of at most MaxPictureFile bytes
// (ReadRegularFile); a picture built into the program (":/...") is read as
// it is.
QImage ReadPicture(const std::string& FileName, const char* Format)
{
    QByteArray bytes;
    if (FileName.starts_with(":/")) {
        QFile file(QStr(FileName));
        if (!file.open(QIODevice::ReadOnly))
            throw EFOpenError(FileName);
        bytes = file.readAll();
    } else {
        const std::string data = ReadRegularFile(FileName, MaxPictureFile);
        try {
            bytes = QByteArray(data.data(), static_cast<qsizetype>(data.size()));
        } catch (const std::bad_alloc&) {
            RaiseInOutError(ENOMEM);
        }
    }
    // Read as the format named, by Qt's own reader: letting Qt look for a
    // reader loads every image plugin it has, to ask each one, which at
    // start-up costs more than reading all the pictures.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, Format);
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(Format && std::string(Format) == "BMP" ? "Bitmap image is not valid"
                                                                     : "Picture image is not valid");
    return image;
}

} // namespace

TColor ColorToRGB(TColor Color)
{
    if (Color < 0) {
        const int index = -Color - 1;
        if (index < static_cast<int>(SystemColors.size()))
            return SystemColors[static_cast<size_t>(index)];
        return clBlack;
    }
    return Color & 0xFFFFFF;
}

QColor ToQColor(TColor Color)
{
    const TColor rgb = ColorToRGB(Color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color)
{
    return Color.red() | (Color.green() << 8) | (Color.blue() << 16);
}

QPalette FixedPalette()
{
    QPalette pal;
    const auto set = [&pal](QPalette::ColorRole Role, TColor Color) {
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(g, Role, ToQColor(Color));
    };
    set(QPalette::Window, clBtnFace);
    set(QPalette::WindowText, clWindowText);
    set(QPalette::Base, clWindow);
    set(QPalette::AlternateBase, clWindow);
    set(QPalette::Text, clWindowText);
    set(QPalette::Button, clBtnFace);
    set(QPalette::ButtonText, clBtnText);
    set(QPalette::BrightText, clHighlightText);
    set(QPalette::Light, clBtnHighlight);
    set(QPalette::Midlight, clBtnFace);
    set(QPalette::Mid, clBtnShadow);
    set(QPalette::Dark, clBtnShadow);
    set(QPalette::Shadow, clWindowFrame);
    set(QPalette::Highlight, clHighlight);
    set(QPalette::HighlightedText, clHighlightText);
    // The table has no colours for tool tips: black on the pale yellow
    // they have always had, set here so that no theme's reach them.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    set(QPalette::ToolTipText, clWindowText);
    set(QPalette::PlaceholderText, clGrayText);
    set(QPalette::Link, clBlue);
    set(QPalette::LinkVisited, clPurple);
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, r, ToQColor(clGrayText));
    // A disabled edit field or box shows the face, as the windows draw it.
    pal.setColor(QPalette::Disabled, QPalette::Base, ToQColor(clBtnFace));
    return pal;
}

void TFont::SetName(const std::string& Name)
{
    if (FData.Name != Name) {
        FData.Name = Name;
        Changed();
    }
}

void TFont::SetHeight(int Height)
{
    if (FData.Height != Height) {
        FData.Height = Height;
        Changed();
    }
}

int TFont::Size() const
{
    // Height -h at 96 pixels per inch is h * 72 / 96 points.
    return static_cast<int>(std::lround(-FData.Height * 72.0 / 96.0));
}

void TFont::SetSize(int Size) { SetHeight(-static_cast<int>(std::lround(Size * 96.0 / 72.0))); }

void TFont::SetColor(TColor Color)
{
    if (FData.Color != Color) {
        FData.Color = Color;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles Style)
{
    if (FData.Style != Style) {
        FData.Style = Style;
        Changed();
    }
}

void TFont::Assign(const TFontData& Data)
{
    if (!(FData == Data)) {
        FData = Data;
        Changed();
    }
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

QFont TFont::ToQFont() const
{
    const TSubstitute face = Substitute(FData.Name);
    QFont f(face.Face);
    // A positive height includes the internal leading; draw both as the
    // character's pixel height.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::abs(FData.Height) * face.Scale))));
    f.setBold(FData.Style & fsBold);
    f.setItalic(FData.Style & fsItalic);
    f.setUnderline(FData.Style & fsUnderline);
    f.setStrikeOut(FData.Style & fsStrikeOut);
    return f;
}

TGraphicImage::TGraphicImage() : FImage(std::make_unique<QImage>()) {}
TGraphicImage::~TGraphicImage() = default;

bool TGraphicImage::Empty() const { return FImage->isNull(); }
int TGraphicImage::Width() const { return FImage->width(); }
int TGraphicImage::Height() const { return FImage->height(); }
const QImage& TGraphicImage::Image() const { return *FImage; }

void TGraphicImage::SetImage(const QImage& Image)
{
    *FImage = Image;
    if (OnChange)
        OnChange();
}

void TBitmap::LoadFromFile(const std::string& FileName)
{
    SetImage(ReadPicture(FileName, "BMP"));
}

void TPicture::LoadFromFile(const std::string& FileName)
{
    const QString suffix = QFileInfo(QStr(FileName)).suffix().toLower();
    const char* format = nullptr;
    if (suffix == "bmp")
        format = "BMP";
    else if (suffix == "ico")
        format = "ICO";
    else if (suffix == "png")
        format = "PNG";
    else
        throw EInvalidGraphic("Unknown picture file extension (." + StdStr(suffix) + ")");
    SetImage(ReadPicture(FileName, format));
}

void TPicture::Clear() { SetImage(QImage()); }

// A window icon from a picture file. Read as the format its extension
// names: finding the format from the contents, as QIcon does, costs several
// times more than reading a small icon. A file whose contents are of
// another format is still read.
QIcon ReadIcon(const std::string& FileName)
{
    const QString name = QStr(FileName);
    QImageReader reader(name, QFileInfo(name).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon(name) : QIcon(QPixmap::fromImage(image));
}
