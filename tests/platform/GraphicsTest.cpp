// Graphics: pictures and colours.

#include "tests/platform/LayerTestEnv.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

TEST_F(LayerTest, PictureLoadErrorsKeepThePicture)
{
    TBitmap bmp;
    bmp.SetImage(QImage(4, 4, QImage::Format_RGB32));
    const fs::path missing = FDir / "missing.bmp";
    try {
        bmp.LoadFromFile(missing.string());
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), ("Cannot open file " + missing.string()).c_str());
    }
    writeFile(FDir / "bad.bmp", "not a bitmap");
    try {
        bmp.LoadFromFile((FDir / "bad.bmp").string());
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_EQ(bmp.Width(), 4);

    TPicture pic;
    try {
        pic.LoadFromFile((FDir / "x.gif").string());
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.gif)");
    }
    EXPECT_THROW(pic.LoadFromFile(""), EInvalidGraphic);
    EXPECT_TRUE(pic.Empty());
}

TEST(Colours, SystemColoursComeFromOneFixedTable)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(-22), clBlack);
    EXPECT_EQ(ColorToRGB(0x7F0000FF), 0x0000FF);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clTeal), QColor(0, 128, 128));
    EXPECT_EQ(FromQColor(QColor(0, 128, 128)), clTeal);
}
