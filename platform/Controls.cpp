#include "platform/Controls.h"

#include "platform/Forms.h"
#include "platform/QtText.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>
#include <functional>

namespace {

// Lays out a control's aligned children again whenever its client area
// changes size.
class TAlignWatcher : public QObject {
public:
    TAlignWatcher(TControl* Owner, QWidget* Client) : QObject(Client), FOwner(Owner)
    {
        Client->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Resize)
            FOwner->Realign();
        return false;
    }

private:
    TControl* FOwner;
};

} // namespace

void SetWidgetVisible(QWidget* Widget, bool Visible)
{
    // Showing a child that is already to be shown with its window would
    // polish it now, one control at a time; leave it to the window.
    if (Visible == !Widget->isHidden())
        return;
    Widget->setVisible(Visible);
}

namespace {

// Runs a control's Showing hook when its widget is about to be shown.
class TShowWatcher : public QObject {
public:
    TShowWatcher(QWidget* Widget, std::function<void()> OnShow) : QObject(Widget), FOnShow(std::move(OnShow))
    {
        Widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show)
            FOnShow();
        return false;
    }

private:
    std::function<void()> FOnShow;
};

void SetTextColor(QWidget* Widget, TColor Color)
{
    QPalette pal = Widget->palette();
    const QColor c = ToQColor(Color);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, c);
        pal.setColor(g, QPalette::ButtonText, c);
        pal.setColor(g, QPalette::Text, c);
    }
    Widget->setPalette(pal);
}

} // namespace

TControl::TControl(TControl* Parent, std::string Name, QWidget* Widget)
    : TComponent(Parent, std::move(Name)), FParent(Parent), FWidget(Widget)
{
    FWidget->setObjectName(QStr(this->Name()));
    if (FParent) {
        if (FWidget->parentWidget() != FParent->ClientWidget())
            FWidget->setParent(FParent->ClientWidget());
        FFont.Assign(FParent->FFont.Data());
        // A child of a hidden window becomes visible with it, polished then;
        // only a control added to a window already on screen is shown here.
        if (FParent->ClientWidget()->isVisible())
            FWidget->show();
    }
    FFont.OnChange = [this] {
        if (!FApplyingParentFont)
            FParentFont = false;
        ApplyFont();
    };
    // A new child has its parent's font and text colour, which Qt hands
    // down to it by itself; it sets its own once either changes.
    if (!FParent)
        ApplyFont();
}

TControl::~TControl()
{
    // Children first, while this widget still holds theirs.
    DestroyComponents();
    delete FWidget;
}

QWidget* TControl::ClientWidget() const { return FWidget; }

TForm* TControl::ParentForm() const
{
    const TControl* c = this;
    while (c->FParent)
        c = c->FParent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

int TControl::Left() const { return FWidget->x(); }
int TControl::Top() const { return FWidget->y(); }
int TControl::Width() const { return FWidget->width(); }
int TControl::Height() const { return FWidget->height(); }

void TControl::SetBounds(int Left, int Top, int Width, int Height)
{
    FWidget->setGeometry(Left, Top, std::max(0, Width), std::max(0, Height));
    if (FParent && FAlign != alNone)
        FParent->Realign();
    // A hidden widget hears of its new size only when shown: lay out now.
    Realign();
}

void TControl::MoveTo(int Left, int Top)
{
    FWidget->move(Left, Top);
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

int TControl::ClientWidth() const { return ClientWidget()->width(); }
int TControl::ClientHeight() const { return ClientWidget()->height(); }

void TControl::SetAlign(TAlign Align)
{
    FAlign = Align;
    if (!FParent)
        return;
    if (!FParent->ClientWidget()->findChild<TAlignWatcher*>(QString(), Qt::FindDirectChildrenOnly))
        new TAlignWatcher(FParent, FParent->ClientWidget());
    FParent->Realign();
}

void TControl::Realign()
{
    QRect r = ClientWidget()->rect();
    std::vector<TControl*> children;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->FParent == this && c->Visible())
            children.push_back(c);
    auto place = [](TControl* c, const QRect& g) {
        c->FWidget->setGeometry(g);
        c->Realign();
    };
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : children) {
            if (c->FAlign != a)
                continue;
            const int h = c->Height(), w = c->Width();
            switch (a) {
            case alTop:
                place(c, QRect(r.left(), r.top(), r.width(), h));
                r.setTop(r.top() + h);
                break;
            case alBottom:
                place(c, QRect(r.left(), r.bottom() + 1 - h, r.width(), h));
                r.setBottom(r.bottom() - h);
                break;
            case alLeft:
                place(c, QRect(r.left(), r.top(), w, r.height()));
                r.setLeft(r.left() + w);
                break;
            case alRight:
                place(c, QRect(r.right() + 1 - w, r.top(), w, r.height()));
                r.setRight(r.right() - w);
                break;
            default:
                place(c, r);
                break;
            }
        }
    }
}

bool TControl::Visible() const { return !FWidget->isHidden(); }

void TControl::SetVisible(bool Visible)
{
    SetWidgetVisible(FWidget, Visible);
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

bool TControl::Enabled() const { return !FWidget->testAttribute(Qt::WA_ForceDisabled); }
void TControl::SetEnabled(bool Enabled) { FWidget->setEnabled(Enabled); }

void TControl::SetColor(TColor Color)
{
    FColor = Color;
    ColorChanged();
}

void TControl::InitColor(TColor Color)
{
    FColor = Color;
    ColorChanged();
}

void TControl::WatchShow()
{
    if (!FWidget->findChild<TShowWatcher*>(QString(), Qt::FindDirectChildrenOnly))
        new TShowWatcher(FWidget, [this] { Showing(); });
}

void TControl::DeferWidget()
{
    FDeferred = true;
    const TForm* form = ParentForm();
    if (!FParent || !form || form->Widget()->testAttribute(Qt::WA_WState_Polished))
        CreateDeferredWidget();
}

void TControl::CreateDeferredWidget()
{
    if (!FDeferred)
        return;
    FDeferred = false;
    QWidget* old = FWidget;
    QWidget* w = NewWidget();
    w->setObjectName(old->objectName());
    w->setParent(old->parentWidget());
    w->setGeometry(old->geometry());
    if (old->testAttribute(Qt::WA_ForceDisabled))
        w->setEnabled(false);
    if (old->isHidden())
        w->hide();
    else if (w->parentWidget() && w->parentWidget()->isVisible())
        w->show();
    // The new widget takes the placeholder's place in the tab order and in
    // the stacking of its siblings.
    if (w->focusPolicy() != Qt::NoFocus) {
        old->setFocusPolicy(Qt::StrongFocus);
        QWidget::setTabOrder(old, w);
    }
    w->stackUnder(old);
    FWidget = w;
    delete old;
    ApplyFont();
    ColorChanged();
    SetHint(FHint);
    WidgetCreated();
}

void TControl::CreateDeferredWidgets()
{
    CreateDeferredWidget();
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->FParent == this)
            c->CreateDeferredWidgets();
}

void TControl::ColorChanged()
{
    QPalette pal = FWidget->palette();
    pal.setColor(QPalette::Window, ToQColor(FColor));
    pal.setColor(QPalette::Button, ToQColor(FColor));
    FWidget->setPalette(pal);
    FWidget->update();
}

void TControl::SetParentFont(bool ParentFont)
{
    FParentFont = ParentFont;
    if (FParentFont && FParent)
        ParentFontChanged(FParent->FFont);
}

void TControl::ApplyFont()
{
    FWidget->setFont(FFont.ToQFont());
    SetTextColor(FWidget, FFont.Color());
    FontChanged();
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->FParent == this && c->FParentFont)
            c->ParentFontChanged(FFont);
}

void TControl::ParentFontChanged(const TFont& ParentFont)
{
    FApplyingParentFont = true;
    FFont.Assign(ParentFont.Data());
    FApplyingParentFont = false;
}

void TControl::FontChanged() { FWidget->update(); }

void TControl::SetHint(const std::string& Hint)
{
    FHint = Hint;
    FWidget->setToolTip(FShowHint ? QStr(FHint) : QString());
}

void TControl::SetShowHint(bool ShowHint)
{
    FShowHint = ShowHint;
    SetHint(FHint);
}

void TControl::SetCaption(const std::string& Caption)
{
    if (FCaption == Caption)
        return;
    FCaption = Caption;
    CaptionChanged();
}

void TControl::SetFocus() { FWidget->setFocus(Qt::OtherFocusReason); }
bool TControl::Focused() const { return FWidget->hasFocus(); }
void TControl::Repaint() { FWidget->update(); }
