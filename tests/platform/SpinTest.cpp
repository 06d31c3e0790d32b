// Spin: the spin button.

#include "tests/platform/LayerTestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Clicks each arrow once on a shown form and expects the handlers to run in the order of the
// clicks; the heights of the two arrows must add up to the 180 given to the control.
TEST_F(LayerTest, SpinArrowsFireTheirSteps)
{
    TForm form(*FApp, "Form");
    TSpinButton spin(&form, "Spin");
    spin.SetBounds(0, 0, 17, 180);
    std::vector<std::string> steps;
    spin.OnUpClick = [&](TObject*) { steps.push_back("up"); };
    spin.OnDownClick = [&](TObject*) { steps.push_back("down"); };
    form.Show();
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    EXPECT_EQ(steps, (std::vector<std::string>{"up", "down"}));
    EXPECT_EQ(spin.UpButton()->height() + spin.DownButton()->height(), 180);
}
