#pragma once
// The tabbed notebook: rows of tabs above a page area, TabsPerRow tabs a
// row, the first page's tab in the top row. Each page is the parent of the
// controls placed on it. For a screen reader the notebook is a list of page
// tabs, each named by its caption, selected while its page shows; each
// page is a pane named by its tab's caption.
//
// Keys: Tab stops at the selected page's tab only, which shows the style's
// focus frame; Left and Right there turn to the page before or after it.
// Anywhere in the notebook's window Ctrl+Tab and Ctrl+PgDn turn to the next
// page, Ctrl+Shift+Tab and Ctrl+PgUp to the previous one, round from the
// last to the first and back. A turn by the keys is the user's (OnClick);
// the focus, if it was in the notebook, goes to the new page's tab.

#include "platform/Controls.h"

#include <Qt>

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
    // The focus, if a tab had it, goes to the new page's tab.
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
    std::vector<QWidget*> TabStops() const override;
    // The user turns to page Index (for the layer's keys): as a click on
    // its tab.
    void TurnTo(int Index);
    // Ctrl+Tab and the like, pressed in the notebook's window: true when it
    // turned the page.
    bool PageKey(int Key, Qt::KeyboardModifiers Modifiers);

private:
    void Arrange();
    std::vector<TTabPage*> FPages;
    std::vector<QWidget*> FTabs;
    int FPageIndex = -1;
    int FTabsPerRow = 3;
    TFont FTabFont;
};
