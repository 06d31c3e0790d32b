#pragma once
// Glyphs of buttons: the colour of a glyph bitmap's lower left pixel is
// transparent. Private to the layer.

#include <QImage>
#include <QPixmap>

inline QRgb GlyphKey(const QImage& Glyph)
{
    return Glyph.isNull() ? 0 : Glyph.convertToFormat(QImage::Format_ARGB32).pixel(0, Glyph.height() - 1);
}

// Part of a glyph with the key colour made transparent.
inline QPixmap GlyphPixmap(const QImage& Part, QRgb Key)
{
    if (Part.isNull())
        return {};
    QImage img = Part.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == Key)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(img);
}
