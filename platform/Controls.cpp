#include "platform/Controls.h"

#include "platform/QtText.h"

#include <QEvent>
#include <QPalette>
#include <QTextDocument>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace {

// Lays out a control's aligned children again whenever its client area
// changes size. A QObject of its own kind, so that findChild tells it from
// the client's other children.
class TAlignWatcher : public QObject {
    Q_OBJECT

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

// Runs a control's Showing hook when its widget is about to be shown. A
// QObject of its own kind, so that findChild tells it from the widget's
// other children.
class TShowWatcher : public QObject {
    Q_OBJECT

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

namespace {
unsigned long NextSerial = 0;
// The widget's property that points back at its control.
constexpr const char* ControlProperty = "tovraControl";
} // namespace

TControl* TControl::ControlOf(const QWidget* Widget)
{
    // A widget without the property gives an invalid QVariant, whose value is null, so a foreign
    // widget leads to no control. The pointer was stored from a TControl*, and must be cast back
    // to that same type, not to a derived kind.
    return Widget ? static_cast<TControl*>(Widget->property(ControlProperty).value<void*>()) : nullptr;
}

void TControl::SetDropHighlight(bool Highlight)
{
    if (FDropHighlight == Highlight)
        return;
    FDropHighlight = Highlight;
    Repaint();
}

TControl::TControl(TControl* Parent, std::string Name, QWidget* Widget)
    : TComponent(Parent, std::move(Name)), FParent(Parent), FWidget(Widget), FDeferred(!Widget),
      FSerial(++NextSerial)
{
    if (FParent)
        FFont.Assign(FParent->FFont.Data());
    if (FWidget) {
        FWidget->setObjectName(QStr(this->Name()));
        FWidget->setProperty(ControlProperty, QVariant::fromValue(static_cast<void*>(this)));
        if (FParent) {
            if (FWidget->parentWidget() != FParent->ClientWidget())
                FWidget->setParent(FParent->ClientWidget());
            // A child of a hidden window becomes visible with it, polished
            // then; only a control added to a window on screen is shown here.
            if (FParent->ClientWidget()->isVisible())
                FWidget->show();
        }
    }
    FFont.OnChange = [this] {
        if (!FApplyingParentFont)
            FParentFont = false;
        ApplyFont();
    };
    // A new child has its parent's font and text colour, which Qt hands
    // down to it by itself; it sets its own once either changes. A window
    // takes the fixed palette for all it holds, whatever the application's
    // palette is or becomes (a desktop theme sets and changes that one).
    if (!FParent) {
        if (FWidget)
            FWidget->setPalette(FixedPalette());
        ApplyFont();
    }
}

TControl::~TControl()
{
    // Children first, while this widget still holds theirs.
    DestroyComponents();
    delete FWidget;
}

QWidget* TControl::ClientWidget() const { return Widget(); }

TControl* TControl::TopControl() const
{
    const TControl* c = this;
    while (c->FParent)
        c = c->FParent;
    return const_cast<TControl*>(c);
}

TForm* TControl::ParentForm() const { return TopControl()->AsForm(); }

int TControl::Left() const { return FDeferred ? FBounds.x() : FWidget->x(); }
int TControl::Top() const { return FDeferred ? FBounds.y() : FWidget->y(); }
int TControl::Width() const { return FDeferred ? FBounds.width() : FWidget->width(); }
int TControl::Height() const { return FDeferred ? FBounds.height() : FWidget->height(); }

void TControl::SetBounds(int Left, int Top, int Width, int Height)
{
    const QRect r(Left, Top, std::max(0, Width), std::max(0, Height));
    if (FDeferred)
        FBounds = r;
    else
        FWidget->setGeometry(r);
    if (FParent && FAlign != alNone)
        FParent->Realign();
    // A hidden widget hears of its new size only when shown: lay out now.
    Realign();
}

void TControl::MoveTo(int Left, int Top)
{
    if (FDeferred)
        FBounds.moveTo(Left, Top);
    else
        FWidget->move(Left, Top);
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

int TControl::ClientWidth() const { return FDeferred ? FBounds.width() : ClientWidget()->width(); }
int TControl::ClientHeight() const { return FDeferred ? FBounds.height() : ClientWidget()->height(); }

void TControl::SetAlign(TAlign Align)
{
    FAlign = Align;
    if (!FParent)
        return;
    // One watcher serves all children aligned in this client area. The search stays with direct
    // children, since a nested client area may have a watcher of its own. ClientWidget also makes
    // the parent's widget if it was waiting.
    if (!FParent->ClientWidget()->findChild<TAlignWatcher*>(QString(), Qt::FindDirectChildrenOnly))
        new TAlignWatcher(FParent, FParent->ClientWidget());
    FParent->Realign();
}

void TControl::Realign()
{
    if (FDeferred)
        return;
    QRect r = ClientWidget()->rect();
    std::vector<TControl*> children;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->FParent == this && c->Visible())
            children.push_back(c);
    // Sets the geometry directly and not through SetBounds, which would call the parent's Realign
    // again without end. The nested Realign lays out grandchildren even where a hidden widget gets
    // no resize event yet.
    auto place = [](TControl* c, const QRect& g) {
        if (c->FDeferred)
            c->FBounds = g;
        else
            c->FWidget->setGeometry(g);
        c->Realign();
    };
    // Each alignment is a pass of its own, so bars at top and bottom get the full width before the
    // side ones share what is left. In a client area of 200 by 100, an alTop child 30 high, an
    // alBottom 20 high and an alLeft 50 wide leave alClient the rectangle at (50, 30), 150 by 50.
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
                // QRect's bottom() is the last row inside, top + height - 1, hence the + 1: with
                // bottom() 99 and h 20 the child starts at row 80, and r then ends at row 79.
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

// isHidden tells the control's own state, not whether it is on screen, so children of a window not
// yet shown count in Realign.
bool TControl::Visible() const { return FDeferred ? !FHidden : !FWidget->isHidden(); }

void TControl::SetVisible(bool Visible)
{
    if (FDeferred)
        FHidden = !Visible;
    else
        SetWidgetVisible(FWidget, Visible);
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

// WA_ForceDisabled is set by setEnabled on this very widget; isEnabled would also be false under a
// disabled parent.
bool TControl::Enabled() const { return FDeferred ? !FDisabled : !FWidget->testAttribute(Qt::WA_ForceDisabled); }

void TControl::SetEnabled(bool Enabled)
{
    if (FDeferred)
        FDisabled = !Enabled;
    else
        FWidget->setEnabled(Enabled);
}

void TControl::SetColor(TColor Color)
{
    FColor = Color;
    // FColor starts as clBtnFace and cannot tell whether a colour was asked for. Without this flag
    // CreateDeferredWidget would leave a waiting widget with the colours it inherits.
    FColorSet = true;
    ColorChanged();
}

void TControl::InitColor(TColor Color)
{
    FColor = Color;
    FColorSet = true;
    ColorChanged();
}

void TControl::WatchShow()
{
    if (FDeferred) {
        FWatchShow = true;
        return;
    }
    if (!FWidget->findChild<TShowWatcher*>(QString(), Qt::FindDirectChildrenOnly))
        new TShowWatcher(FWidget, [this] { Showing(); });
}

bool TControl::CanDefer(TControl* Parent)
{
    const TControl* window = Parent ? Parent->TopControl() : nullptr;
    return window && window->AsForm() && !window->Widget()->testAttribute(Qt::WA_WState_Polished);
}

QWidget* TControl::NewWidget(QWidget* Parent) { return new QWidget(Parent); }

std::vector<QWidget*> TControl::TabStops() const
{
    QWidget* w = Widget();
    if (w->focusPolicy() & Qt::TabFocus)
        return {w};
    return {};
}

void TControl::CreateDeferredWidget()
{
    if (!FDeferred)
        return;
    // The parent's widget first.
    QWidget* parent = FParent ? FParent->ClientWidget() : nullptr;
    FDeferred = false;
    FWidget = NewWidget(parent);
    FWidget->setObjectName(QStr(Name()));
    FWidget->setProperty(ControlProperty, QVariant::fromValue(static_cast<void*>(this)));
    FWidget->setGeometry(FBounds);
    if (FDisabled)
        FWidget->setEnabled(false);
    if (FWatchShow)
        WatchShow();
    ApplyWidgetFont();
    if (FColorSet)
        ColorChanged();
    SetHint(FHint);
    WidgetCreated();
    UpdateAccessibleName();
    SetAccessibleDescription(FAccessibleDescription);
    Realign();
    if (FHidden)
        FWidget->hide();
    else if (parent && parent->isVisible())
        FWidget->show();
    TopControl()->DeferredWidgetMade();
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
    if (FDeferred)
        return;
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

void TControl::ApplyWidgetFont()
{
    // A widget that waits takes the font when it is made.
    if (FDeferred)
        return;
    FWidget->setFont(FFont.ToQFont());
    SetTextColor(FWidget, FFont.Color());
}

void TControl::ApplyFont()
{
    ApplyWidgetFont();
    FontChanged();
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->FParent == this && c->FParentFont)
            c->ParentFontChanged(FFont);
}

void TControl::ParentFontChanged(const TFont& ParentFont)
{
    // Lets OnChange tell this copy from a change of the control's own; through OnChange and
    // ApplyFont the font then goes on to the children below.
    FApplyingParentFont = true;
    FFont.Assign(ParentFont.Data());
    FApplyingParentFont = false;
}

void TControl::FontChanged() { Repaint(); }

void TControl::SetHint(const std::string& Hint)
{
    FHint = Hint;
    if (!FDeferred) {
        // A hint is plain text: one that looks like markup (a command line
        // holding "<b>", say) is shown as it is, never rendered.
        QString tip = FShowHint ? QStr(FHint) : QString();
        if (Qt::mightBeRichText(tip))
            tip = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap);
        if (FWidget->toolTip() != tip)
            FWidget->setToolTip(tip);
    }
    HintChanged();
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

void TControl::SetAccessibleName(const std::string& Name)
{
    FAccessibleName = Name;
    UpdateAccessibleName();
}

void TControl::UpdateAccessibleName()
{
    if (FDeferred)
        return;
    const QString name = QStr(FAccessibleName.empty() ? KindAccessibleName() : FAccessibleName);
    // Qt tells the reader of each change it is given: give it changes only.
    if (FWidget->accessibleName() != name)
        FWidget->setAccessibleName(name);
}

void TControl::SetAccessibleDescription(const std::string& Description)
{
    FAccessibleDescription = Description;
    if (!FDeferred && FWidget->accessibleDescription() != QStr(Description))
        FWidget->setAccessibleDescription(QStr(Description));
}

// Makes a waiting widget, while Focused can answer false without one.
void TControl::SetFocus() { Widget()->setFocus(Qt::OtherFocusReason); }
bool TControl::Focused() const { return !FDeferred && FWidget->hasFocus(); }

void TControl::Repaint()
{
    if (!FDeferred)
        FWidget->update();
}

#include "Controls.moc"
