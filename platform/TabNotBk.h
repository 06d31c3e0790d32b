#pragma once
// The tabbed notebook: rows of tabs above a page area, TabsPerRow tabs a
// row, the first page's tab in the top row. Each page is the parent of the
// controls placed on it. For a screen reader the notebook is a list of page
// tabs, each named by its caption, selected while its page shows; each
// page is a pane named by its tab's caption.

#include "platform/Controls.h"

#include <string>
#include <vector>

class TTabPage : public TControl {
public:
    TTabPage(TControl* Parent, std::string Name, QWidget* Widget);
};

class TTabbedNotebook : public TControl {
public:
    TTabbedNotebook(TControl* Parent, std::string Name);

    // Replaces the pages by one page per caption (their controls go too).
    void SetPages(const std::vector<std::string>& Captions);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabPage* Page(int Index) const { return FPages.at(static_cast<size_t>(Index)); }
    std::string PageCaption(int Index) const;
    int PageIndex() const { return FPageIndex; }
    // Shows page Index (outside the pages: nothing changes); fires nothing.
    void SetPageIndex(int Index);
    int TabsPerRow() const { return FTabsPerRow; }
    void SetTabsPerRow(int Count);
    // The font of the tabs.
    TFont& TabFont() { return FTabFont; }
    // The tab of page Index (for tests).
    QWidget* Tab(int Index) const;

    // The user turned to another page.
    TNotifyEvent OnClick;

    void SetBounds(int Left, int Top, int Width, int Height) override;

private:
    void Arrange();
    std::vector<TTabPage*> FPages;
    std::vector<QWidget*> FTabs;
    int FPageIndex = -1;
    int FTabsPerRow = 3;
    TFont FTabFont;
};
