// TabNotBk: the tabbed notebook.

#include "tests/platform/LayerTestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Turns an 11-page notebook once by program and once by a click on a tab, and expects OnClick for
// the click alone. With four tabs to a row, 11 tabs need three rows (4 + 4 + 3), so the first page
// starts three tab heights down.
TEST_F(LayerTest, NotebookTurnsPagesByItsTabs)
{
    TForm form(*FApp, "Form");
    TTabbedNotebook nb(&form, "Notebook");
    nb.SetBounds(0, 0, 553, 417);
    nb.SetTabsPerRow(4);
    std::vector<std::string> pages{"Main"};
    for (int i = 1; i <= 10; ++i)
        pages.push_back("Section " + std::to_string(i));
    nb.SetPages(pages);
    ASSERT_EQ(nb.PageCount(), 11);
    EXPECT_EQ(nb.PageIndex(), 0);
    int clicks = 0;
    nb.OnClick = [&](TObject*) { ++clicks; };
    nb.SetPageIndex(3);
    EXPECT_EQ(clicks, 0);
    form.Show();
    QTest::mouseClick(nb.Tab(10), Qt::LeftButton);
    EXPECT_EQ(nb.PageIndex(), 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(nb.Page(10)->Widget()->isVisible());
    EXPECT_FALSE(nb.Page(3)->Widget()->isVisible());
    // Three rows of four tabs at most.
    EXPECT_EQ(nb.Page(0)->Top(), 3 * nb.Tab(0)->height());
}
