#include "platform/TabNotBk.h"

#include "platform/Accessible.h"
#include "platform/QtText.h"

#include <QFrame>
#include <QToolButton>
#include <QWidget>

namespace {
constexpr int TabHeight = 20;
}

TTabPage::TTabPage(TControl* Parent, std::string Name, QWidget* Widget)
    : TControl(Parent, std::move(Name), Widget)
{
}

TTabbedNotebook::TTabbedNotebook(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), new QWidget(ParentWidgetOf(Parent)))
{
    SetAccessibleRole(Widget(), QAccessible::PageTabList);
    FTabFont.Assign(Font().Data());
    FTabFont.OnChange = [this] {
        for (QWidget* t : FTabs)
            t->setFont(FTabFont.ToQFont());
        Arrange();
    };
}

void TTabbedNotebook::SetPages(const std::vector<std::string>& Captions)
{
    for (TTabPage* p : FPages)
        delete p;
    for (QWidget* t : FTabs)
        delete t;
    FPages.clear();
    FTabs.clear();
    for (size_t i = 0; i < Captions.size(); ++i) {
        auto* frame = new QFrame(Widget());
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        SetAccessibleRole(frame, QAccessible::Pane);
        frame->setAccessibleName(QStr(Captions[i]));
        auto* page = new TTabPage(this, "Page" + std::to_string(i), frame);
        SetWidgetVisible(page->Widget(), i == 0);
        FPages.push_back(page);
        auto* tab = new QToolButton(Widget());
        SetAccessibleRole(tab, QAccessible::PageTab);
        tab->setObjectName(QStr("Tab" + std::to_string(i)));
        tab->setText(QStr(Captions[i]));
        tab->setCheckable(true);
        tab->setAutoRaise(false);
        tab->setFocusPolicy(Qt::TabFocus);
        tab->setFont(FTabFont.ToQFont());
        if (Widget()->isVisible())
            tab->show();
        const int index = static_cast<int>(i);
        QObject::connect(tab, &QToolButton::clicked, [this, index](bool) {
            const bool changed = index != FPageIndex;
            SetPageIndex(index);
            if (changed)
                Dispatch(OnClick, this);
        });
        FTabs.push_back(tab);
    }
    FPageIndex = -1;
    SetPageIndex(FPages.empty() ? -1 : 0);
    Arrange();
}

std::string TTabbedNotebook::PageCaption(int Index) const
{
    return StdStr(static_cast<QToolButton*>(FTabs.at(static_cast<size_t>(Index)))->text());
}

void TTabbedNotebook::SetPageIndex(int Index)
{
    if (Index < 0 || Index >= PageCount())
        return;
    FPageIndex = Index;
    for (int i = 0; i < PageCount(); ++i) {
        SetWidgetVisible(FPages[static_cast<size_t>(i)]->Widget(), i == Index);
        static_cast<QToolButton*>(FTabs[static_cast<size_t>(i)])->setChecked(i == Index);
    }
    Arrange();
}

void TTabbedNotebook::SetTabsPerRow(int Count)
{
    FTabsPerRow = std::max(1, Count);
    Arrange();
}

QWidget* TTabbedNotebook::Tab(int Index) const { return FTabs.at(static_cast<size_t>(Index)); }

void TTabbedNotebook::SetBounds(int Left, int Top, int Width, int Height)
{
    TControl::SetBounds(Left, Top, Width, Height);
    Arrange();
}

void TTabbedNotebook::Arrange()
{
    const int n = static_cast<int>(FTabs.size());
    const int rows = n == 0 ? 0 : (n + FTabsPerRow - 1) / FTabsPerRow;
    const int w = Width();
    const int tabWidth = w / FTabsPerRow;
    // The row holding the selected tab sits next to the page, as on a card
    // index; the other rows keep their order above it.
    const int selectedRow = FPageIndex >= 0 ? FPageIndex / FTabsPerRow : rows - 1;
    for (int i = 0; i < n; ++i) {
        const int row = i / FTabsPerRow;
        const int col = i % FTabsPerRow;
        int shown = row;
        if (row == selectedRow)
            shown = rows - 1;
        else if (row > selectedRow)
            shown = row - 1;
        const int x = col * tabWidth;
        const int cw = col == FTabsPerRow - 1 ? w - x : tabWidth;
        FTabs[static_cast<size_t>(i)]->setGeometry(x, shown * TabHeight, cw, TabHeight);
    }
    const int top = rows * TabHeight;
    for (TTabPage* p : FPages)
        p->Widget()->setGeometry(0, top, w, std::max(0, Height() - top));
}
