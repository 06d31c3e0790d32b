// Buttons: the speed button's glyph.

#include "tests/platform/LayerTestEnv.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <gtest/gtest.h>

// Writes a two-glyph bitmap to disk, loads it into a speed button and reads the icon back from the
// Qt widget, to check which half serves which state.
TEST_F(LayerTest, SpeedButtonShowsTheLeftHalfAndTheRightHalfWhenDisabled)
{
    // Left half red, right half blue; the lower left pixel olive (transparent).
    QImage img(32, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    img.setPixel(0, 15, qRgb(128, 128, 0));
    ASSERT_TRUE(img.save(QString::fromStdString((FDir / "g.bmp").string()), "BMP"));

    TForm form(*FApp, "Form");
    TSpeedButton b(&form, "B");
    b.Glyph().LoadFromFile((FDir / "g.bmp").string());
    // Two glyphs cut the 32 pixel strip into 16 pixel halves, so (5, 5) of the disabled picture
    // comes from x = 21, in the blue.
    b.SetNumGlyphs(2);
    const QIcon icon = static_cast<QToolButton*>(b.Widget())->icon();
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(disabled.pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(normal.pixelColor(0, 15).alpha(), 0);
}
