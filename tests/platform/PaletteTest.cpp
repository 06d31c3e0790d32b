// One palette: the fixed colour table is every control's palette, whatever
// style and palette a desktop theme gives the application.

#include "tests/platform/LayerTestEnv.h"

#include "platform/HelpViewer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// What a dark desktop theme sets: dark faces and fields, light text.
QPalette darkPalette()
{
    QPalette p;
    for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        p.setColor(r, QColor(0x30, 0x30, 0x30));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(r, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    return p;
}

struct RoleCase {
    const char* Name;
    QPalette::ColorRole Role;
    TColor Expected;
};
const RoleCase kRoles[] = {
    {"Window", QPalette::Window, clBtnFace},     {"Base", QPalette::Base, clWindow},
    {"Text", QPalette::Text, clWindowText},      {"WindowText", QPalette::WindowText, clWindowText},
    {"Button", QPalette::Button, clBtnFace},     {"ButtonText", QPalette::ButtonText, clBtnText},
    {"Highlight", QPalette::Highlight, clHighlight}, {"HighlightedText", QPalette::HighlightedText, clHighlightText},
    {"Light", QPalette::Light, clBtnHighlight},  {"Dark", QPalette::Dark, clBtnShadow},
};

void expectFixed(const QWidget* W, const std::string& What)
{
    for (const RoleCase& c : kRoles)
        EXPECT_EQ(W->palette().color(QPalette::Active, c.Role).name().toStdString(),
                  ToQColor(c.Expected).name().toStdString())
            << What << " " << c.Name;
}

} // namespace

TEST_F(LayerTest, EveryControlHasTheFixedPaletteUnderADarkTheme)
{
    // The theme's style and palette are the application's before it starts,
    // and the palette is set again later (a theme change).
    FApp.reset();
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QApplication::setPalette(darkPalette());
    FApp = std::make_unique<TApplication>();
    EXPECT_EQ(QApplication::style()->name().toLower().toStdString(), "fusion");
    QApplication::setPalette(darkPalette());

    TForm form(*FApp, "Form");
    form.SetBounds(0, 0, 300, 200);
    TCheckBox check(&form, "Check");
    check.SetBounds(10, 10, 120, 17);
    check.SetCaption("Checked");
    check.SetChecked(true);
    TComboBox combo(&form, "Combo");
    combo.SetBounds(10, 40, 120, 21);
    combo.Items().SetStrings({"Right", "Left", "Center"});
    TEdit edit(&form, "Edit");
    edit.SetBounds(10, 70, 120, 20);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));

    expectFixed(check.Widget(), "check box");
    expectFixed(edit.Widget(), "edit field");
    auto* box = static_cast<QComboBox*>(combo.Widget());
    expectFixed(box, "combo box");
    box->showPopup();
    expectFixed(box->view(), "drop-down list");
    box->hidePopup();

    // The tick is drawn dark on a light box: the darkest and the lightest
    // pixels of the check box's indicator are far apart.
    const QImage img = check.Widget()->grab().toImage();
    int darkest = 255, lightest = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < std::min(img.width(), img.height()); ++x) {
            const int v = qGray(img.pixel(x, y));
            darkest = std::min(darkest, v);
            lightest = std::max(lightest, v);
        }
    EXPECT_LT(darkest, 64);
    EXPECT_GT(lightest, 224);
}

TEST_F(LayerTest, HelpViewerHasTheFixedPaletteUnderADarkTheme)
{
    QApplication::setPalette(darkPalette());
    TForm owner(*FApp, "Owner");
    THelpViewer viewer(owner.Widget());
    viewer.Show((FDir / "none.txt").string());
    expectFixed(viewer.Window(), "help viewer");
    auto* text = viewer.Window()->findChild<QPlainTextEdit*>("HelpText");
    ASSERT_NE(text, nullptr);
    expectFixed(text, "help text");
}
