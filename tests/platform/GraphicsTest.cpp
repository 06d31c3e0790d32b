// Graphics: pictures and colours.

#include "tests/platform/LayerTestEnv.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

// A failed load must throw and leave the bitmap as it was. The 4 by 4 image is the witness: its
// width is still 4 after a file that can't be opened and after one that can't be read. FAIL()
// follows each load because a load that returns normally would otherwise pass unnoticed.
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

    // No x.gif is ever written, yet the expected error names the extension and not the opening, so
    // the extension is judged first. An empty name gives the same exception type.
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

// A picture is read as the format its name says; contents of another
// format are not a picture of that name.
TEST_F(LayerTest, PictureIsReadAsTheFormatItsNameSays)
{
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    // The format is passed separately from the name, so that a file's contents can disagree with
    // its extension.
    const auto save = [&](const char* Name, const char* Format) {
        const fs::path file = FDir / Name;
        EXPECT_TRUE(red.save(QString::fromStdString(file.string()), Format));
        return file.string();
    };
    TBitmap bmp;
    bmp.LoadFromFile(save("plain.bmp", "BMP"));
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    for (const char* name : {"plain.bmp", "plain.png"}) {
        TPicture pic;
        pic.LoadFromFile(save(name, fs::path(name).extension() == ".png" ? "PNG" : "BMP"));
        EXPECT_EQ(pic.Width(), 3) << name;
    }
    EXPECT_THROW(bmp.LoadFromFile(save("png-inside.bmp", "PNG")), EInvalidGraphic);
    EXPECT_EQ(bmp.Width(), 3);
}

TEST(Colours, SystemColoursComeFromOneFixedTable)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(-22), clBlack);
    // The top byte is dropped: 0x7F0000FF leaves 0x0000FF.
    EXPECT_EQ(ColorToRGB(0x7F0000FF), 0x0000FF);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    // Teal's red and blue differ, so swapped channels would show as (128, 128, 0). It is checked
    // in both directions.
    EXPECT_EQ(ToQColor(clTeal), QColor(0, 128, 128));
    EXPECT_EQ(FromQColor(QColor(0, 128, 128)), clTeal);
}
