#include "platform/TabNotBk.h"

#include "platform/Accessible.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QFrame>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int TabHeight = 20;

// A notebook's tab: Left and Right turn the page.
class TTabButton : public QToolButton {
public:
    TTabButton(QWidget* Parent, TTabbedNotebook* Book, int Index) : QToolButton(Parent), FBook(Book), FIndex(Index) {}

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->modifiers() == Qt::NoModifier && (Event->key() == Qt::Key_Left || Event->key() == Qt::Key_Right)) {
            const int to = FIndex + (Event->key() == Qt::Key_Right ? 1 : -1);
            if (to >= 0 && to < FBook->PageCount())
                FBook->TurnTo(to);
            return;
        }
        QToolButton::keyPressEvent(Event);
    }
    // Only the selected page's tab holds the focus: one that gets it while
    // another page shows (the window's focus, given as the window is
    // activated, can fall on the tab that was selected when it was asked
    // for) hands it to the selected one.
    void focusInEvent(QFocusEvent* Event) override
    {
        QToolButton::focusInEvent(Event);
        const int selected = FBook->PageIndex();
        if (selected != FIndex && selected >= 0 && selected < FBook->PageCount())
            FBook->Tab(selected)->setFocus(Event->reason());
    }

private:
    TTabbedNotebook* FBook;
    int FIndex;
};

// Hands the page keys pressed anywhere in a notebook's window to the
// notebook before the focused control sees them.
class TPageKeyFilter : public QObject {
public:
    TPageKeyFilter(TTabbedNotebook* Book) : QObject(Book->Widget()), FBook(Book) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress || !Object->isWidgetType())
            return false;
        QWidget* book = FBook->Widget();
        if (static_cast<QWidget*>(Object)->window() != book->window() || !book->isVisible())
            return false;
        // A field that records key combinations takes the page keys too.
        if (Object->property(TakesEveryKeyProperty).toBool())
            return false;
        const auto* e = static_cast<QKeyEvent*>(Event);
        return FBook->PageKey(e->key(), e->modifiers());
    }

private:
    TTabbedNotebook* FBook;
};
} // namespace

TTabPage::TTabPage(TControl* Parent, std::string Name, QWidget* Widget)
    : TControl(Parent, std::move(Name), Widget)
{
}

TTabbedNotebook::TTabbedNotebook(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), new QWidget(ParentWidgetOf(Parent)))
{
    SetAccessibleRole(Widget(), QAccessible::PageTabList);
    FTabFont.Assign(Font().Data());
    new TPageKeyFilter(this);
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
        const int index = static_cast<int>(i);
        auto* tab = new TTabButton(Widget(), this, index);
        SetAccessibleRole(tab, QAccessible::PageTab);
        tab->setObjectName(QStr("Tab" + std::to_string(i)));
        tab->setText(QStr(Captions[i]));
        tab->setCheckable(true);
        tab->setAutoRaise(false);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setFont(FTabFont.ToQFont());
        // The tabs follow each other in Tab's order: the selected one's
        // place there is the notebook's.
        if (!FTabs.empty()) {
            tab->setFocusPolicy(Qt::TabFocus);
            FTabs.back()->setFocusPolicy(Qt::TabFocus);
            QWidget::setTabOrder(FTabs.back(), tab);
            FTabs.back()->setFocusPolicy(Qt::NoFocus);
            tab->setFocusPolicy(Qt::NoFocus);
        }
        if (Widget()->isVisible())
            tab->show();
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
    // A tab that had the focus hands it to the new page's, the one Tab stops at.
    const QWidget* focus = Widget()->window()->focusWidget();
    const bool tabFocused = std::find(FTabs.begin(), FTabs.end(), focus) != FTabs.end();
    FPageIndex = Index;
    for (int i = 0; i < PageCount(); ++i) {
        SetWidgetVisible(FPages[static_cast<size_t>(i)]->Widget(), i == Index);
        auto* tab = static_cast<QToolButton*>(FTabs[static_cast<size_t>(i)]);
        tab->setChecked(i == Index);
        tab->setFocusPolicy(i == Index ? Qt::TabFocus : Qt::NoFocus);
    }
    if (tabFocused)
        FTabs[static_cast<size_t>(Index)]->setFocus(Qt::TabFocusReason);
    Arrange();
}

std::vector<QWidget*> TTabbedNotebook::TabStops() const
{
    // All the tabs, so that they keep their places in the order; only the
    // selected one takes the focus.
    return FTabs;
}

void TTabbedNotebook::TurnTo(int Index)
{
    if (Index == FPageIndex || Index < 0 || Index >= PageCount())
        return;
    const QWidget* focus = Widget()->window()->focusWidget();
    const bool inside = focus && Widget()->isAncestorOf(focus);
    SetPageIndex(Index);
    if (inside)
        FTabs[static_cast<size_t>(Index)]->setFocus(Qt::TabFocusReason);
    Dispatch(OnClick, this);
}

bool TTabbedNotebook::PageKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    const Qt::KeyboardModifiers m = Modifiers & ~Qt::KeypadModifier;
    int step = 0;
    if (m == Qt::ControlModifier && (Key == Qt::Key_Tab || Key == Qt::Key_PageDown))
        step = 1;
    else if ((m == (Qt::ControlModifier | Qt::ShiftModifier) && (Key == Qt::Key_Tab || Key == Qt::Key_Backtab)) ||
             (m == Qt::ControlModifier && Key == Qt::Key_PageUp))
        step = -1;
    if (step == 0 || PageCount() < 2)
        return false;
    TurnTo(((FPageIndex < 0 ? 0 : FPageIndex) + step + PageCount()) % PageCount());
    return true;
}

void TTabbedNotebook::SetTabsPerRow(int Count)
{
    // At least 1, because Arrange divides by it.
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
    // Rounds up: 7 tabs at 3 a row give (7 + 2) / 3 = 3 rows.
    const int rows = n == 0 ? 0 : (n + FTabsPerRow - 1) / FTabsPerRow;
    const int w = Width();
    const int tabWidth = w / FTabsPerRow;
    // The row holding the selected tab sits next to the page, as on a card
    // index; the other rows keep their order above it.
    const int selectedRow = FPageIndex >= 0 ? FPageIndex / FTabsPerRow : rows - 1;
    for (int i = 0; i < n; ++i) {
        const int row = i / FTabsPerRow;
        const int col = i % FTabsPerRow;
        // With 3 rows and the selected tab in row 0, row 0 is drawn at 2 and rows 1 and 2 move up
        // to 0 and 1.
        int shown = row;
        if (row == selectedRow)
            shown = rows - 1;
        else if (row > selectedRow)
            shown = row - 1;
        const int x = col * tabWidth;
        // The last column takes the division's remainder: width 200 at 3 a row gives 66, 66 and
        // 68.
        const int cw = col == FTabsPerRow - 1 ? w - x : tabWidth;
        FTabs[static_cast<size_t>(i)]->setGeometry(x, shown * TabHeight, cw, TabHeight);
    }
    const int top = rows * TabHeight;
    for (TTabPage* p : FPages)
        p->Widget()->setGeometry(0, top, w, std::max(0, Height() - top));
}
