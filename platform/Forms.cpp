#include "platform/Forms.h"

#include "platform/Dialogs.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The window of a form: reports activation and closing to the form.
class TFormWidget : public QWidget {
public:
    TForm* Form = nullptr;

protected:
    bool event(QEvent* Event) override
    {
        if (Form && Event->type() == QEvent::WindowActivate)
            Form->WindowActivated();
        // The window is about to be shown for the first time: the controls
        // that waited for it get their widgets now, before the polish
        // reaches them.
        if (Form && Event->type() == QEvent::Polish)
            Form->PrepareFirstShow();
        const bool done = QWidget::event(Event);
        // The style shows the focus frame of a button, a check box or a
        // list only once Tab was pressed in the window, which Qt forgets as
        // the window is shown: the focus shows always.
        if (Event->type() == QEvent::Show || Event->type() == QEvent::WindowActivate)
            setAttribute(Qt::WA_KeyboardFocusChange);
        return done;
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Form && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
            Form->PressEnter();
            return;
        }
        if (Form && Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
            Form->PressEscape();
            return;
        }
        QWidget::keyPressEvent(Event);
    }
    void closeEvent(QCloseEvent* Event) override
    {
        // Closing never destroys the form; the form decides what it means.
        Event->ignore();
        if (Form)
            Form->CloseQuery();
    }
    void resizeEvent(QResizeEvent* Event) override
    {
        QWidget::resizeEvent(Event);
        if (Form)
            Form->WindowResized();
    }
    void moveEvent(QMoveEvent* Event) override
    {
        QWidget::moveEvent(Event);
        if (Form)
            Form->WindowMoved();
    }
    void changeEvent(QEvent* Event) override
    {
        QWidget::changeEvent(Event);
        if (Form && Event->type() == QEvent::WindowStateChange)
            Form->WindowStateChanged();
    }
};

// The frame between a form's window and its client area: it scrolls only
// when the window had to be made smaller than the form. Keys pass on to the
// window (Enter, the form's own keys); Tab still scrolls to the control it
// reaches, and the wheel and the scroll bars scroll.
class TFormScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent* Event) override { Event->ignore(); }
};

// The key codes OnKeyDown reports for the named keys; 0 for others.
int namedKey(int QtKey)
{
    switch (QtKey) {
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
    }
}

// Hands the keys of a form with KeyPreview to its OnKeyDown before the
// focused control sees them: one filter on the application.
class TKeyPreviewFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress || !Object->isWidgetType())
            return false;
        auto* form = dynamic_cast<TForm*>(TControl::ControlOf(static_cast<QWidget*>(Object)->window()));
        if (!form || !form->KeyPreview)
            return false;
        const auto* e = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers m = e->modifiers();
        int key = 0;
        if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9)
            key = (m & Qt::KeypadModifier) ? VK_NUMPAD0 + (e->key() - Qt::Key_0) : '0' + (e->key() - Qt::Key_0);
        else if (const auto named = namedKey(e->key()); named != 0)
            key = named;
        if (key == 0) {
            if (!form->OnKeyPress || (m & (Qt::ControlModifier | Qt::AltModifier)) || e->text().isEmpty()
                || !e->text().front().isPrint())
                return false;
            std::string text = e->text().toStdString();
            Dispatch([&] { form->OnKeyPress(form, text); });
            return text.empty();
        }
        if (!form->OnKeyDown)
            return false;
        const TShiftState shift = ((m & Qt::ShiftModifier) ? ssShift : 0) | ((m & Qt::AltModifier) ? ssAlt : 0) |
                                  ((m & Qt::ControlModifier) ? ssCtrl : 0) |
                                  (e->key() == Qt::Key_Backtab ? ssShift : 0);
        Dispatch([&] { form->OnKeyDown(form, key, shift); });
        return key == 0;
    }
};

void WatchFormKeys()
{
    static QPointer<TKeyPreviewFilter> filter;
    if (!filter) {
        filter = new TKeyPreviewFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

constexpr int NoLimit = 32767;

} // namespace

TForm::TForm(TApplication& App, std::string Name) : TControl(nullptr, std::move(Name), new TFormWidget), FApp(App)
{
    FScroll = new TFormScroll(Widget());
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setFocusPolicy(Qt::NoFocus);
    FClient = new QWidget;
    FScroll->setWidget(FClient);
    // The window's own background shows through.
    FClient->setAutoFillBackground(false);
    static_cast<TFormWidget*>(Widget())->Form = this;
    Widget()->setAutoFillBackground(true);
    WatchFormKeys();
    WatchDragDrop(Widget());
    InitColor(clBtnFace);
    ApplyWindowFlags();
    SetBounds(0, 0, 200 + FormFrameWidth, 150 + FormFrameHeight);
}

TForm::~TForm()
{
    static_cast<TFormWidget*>(Widget())->Form = nullptr;
    FApp.FormGone(this);
}

QWidget* TForm::ClientWidget() const { return FClient; }

int TForm::Left() const { return FPlace.X; }
int TForm::Top() const { return FPlace.Y; }
int TForm::Width() const { return FClient->width() + FormFrameWidth; }
int TForm::Height() const { return FClient->height() + FormFrameHeight; }

QSize TForm::ShownClientSize(const QSize& Client) const
{
    if (!FFit.isValid())
        return Client;
    // A scroll bar for one direction takes its room from the other: the
    // window is made that much bigger where the area has the room.
    const int bar = FScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScroll);
    QSize s = Client;
    if (Client.height() > FFit.height())
        s.rwidth() += bar;
    if (Client.width() > FFit.width())
        s.rheight() += bar;
    return s.boundedTo(FFit);
}

void TForm::FitToScreen()
{
    FFit = QSize();
    const std::vector<TMonitor> screens = Monitors();
    const int on = MonitorOf({Left(), Top(), Width(), Height()}, screens);
    const TRect area = screens[static_cast<size_t>(on)].WorkareaRect;
    if (Width() > area.Width || Height() > area.Height)
        FFit = QSize(std::max(1, area.Width - FormFrameWidth), std::max(1, area.Height - FormFrameHeight));
}

bool TForm::Scrolled() const { return Widget()->size() != FClient->size(); }

namespace {
bool IsMinimised(const QWidget* W) { return W->isVisible() && (W->windowState() & Qt::WindowMinimized); }
} // namespace

void TForm::WindowMoved()
{
    // A hidden window hears of the program's own moves only when it is
    // shown; the place of a minimised one is the window manager's business
    // (its icon, an animation) until it is back.
    const QWidget* w = Widget();
    if (w->isVisible() && !IsMinimised(w))
        FPlace = {w->x(), w->y()};
}

void TForm::WindowStateChanged()
{
    if (FBoundsPending && !IsMinimised(Widget())) {
        FBoundsPending = false;
        SetBounds(Left(), Top(), Width(), Height());
    }
}

void TForm::WindowResized()
{
    QWidget* w = Widget();
    FScroll->setGeometry(w->rect());
    // A window the screen holds whole shows all of its client area, at the
    // size the window has; a smaller one scrolls over the form's own size.
    if (!FFit.isValid())
        FClient->resize(w->size());
}

TMinMaxInfo TForm::Limits()
{
    TMinMaxInfo info;
    info.ptMaxSize = {ScreenWidth(), ScreenHeight()};
    info.ptMaxPosition = {0, 0};
    info.ptMinTrackSize = {FormFrameWidth, FormFrameHeight};
    info.ptMaxTrackSize = {NoLimit, NoLimit};
    WMGetMinMaxInfo(info);
    return info;
}

void TForm::WMGetMinMaxInfo(TMinMaxInfo&) {}

void TForm::SetBounds(int Left, int Top, int Width, int Height)
{
    const TMinMaxInfo info = Limits();
    Width = std::clamp(Width, info.ptMinTrackSize.X, std::max(info.ptMinTrackSize.X, info.ptMaxTrackSize.X));
    Height = std::clamp(Height, info.ptMinTrackSize.Y, std::max(info.ptMinTrackSize.Y, info.ptMaxTrackSize.Y));
    QWidget* w = Widget();
    FPlace = {Left, Top};
    const QSize client(std::max(0, Width - FormFrameWidth), std::max(0, Height - FormFrameHeight));
    FClient->resize(client);
    const QSize shown = ShownClientSize(client);
    // A minimised window takes the bounds when it is back.
    FBoundsPending = IsMinimised(w);
    if (!FBoundsPending) {
        w->move(Left, Top);
        if (FBorderStyle == bsSizeable) {
            const QSize least(std::max(0, info.ptMinTrackSize.X - FormFrameWidth),
                              std::max(0, info.ptMinTrackSize.Y - FormFrameHeight));
            w->setMinimumSize(least.boundedTo(shown));
            w->setMaximumSize(std::min(QWIDGETSIZE_MAX, info.ptMaxTrackSize.X - FormFrameWidth),
                              std::min(QWIDGETSIZE_MAX, info.ptMaxTrackSize.Y - FormFrameHeight));
            w->resize(shown);
        } else {
            // A window the user cannot size keeps the size the program gives it.
            w->setFixedSize(shown);
        }
    }
    // A hidden window hears of its size only when shown.
    FScroll->setGeometry(QRect(QPoint(0, 0), shown));
    Realign();
}

void TForm::ApplyLimits() { SetBounds(Left(), Top(), Width(), Height()); }

void TForm::SetBorderStyle(TFormBorderStyle Style)
{
    FBorderStyle = Style;
    ApplyWindowFlags();
    if (Style == bsSizeable) {
        Widget()->setMinimumSize(0, 0);
        Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    ApplyLimits();
}

void TForm::SetBorderIcons(TBorderIcons Icons)
{
    FBorderIcons = Icons;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    QWidget* w = Widget();
    const bool wasVisible = w->isVisible();
    Qt::WindowFlags f = Qt::Window;
    if (FBorderStyle == bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (FBorderIcons & biSystemMenu)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (FBorderStyle != bsDialog && (FBorderIcons & biMinimize))
            f |= Qt::WindowMinimizeButtonHint;
        if (FBorderStyle == bsSizeable && (FBorderIcons & biMaximize))
            f |= Qt::WindowMaximizeButtonHint;
    }
    if (FFormStyle == fsStayOnTop || FOwnerOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // Only stay-on-top changes on a window the system already has: it is
    // told in place, so the window keeps its place and is not hidden and
    // made anew (which would also activate it again).
    if (w->windowHandle() && w->testAttribute(Qt::WA_WState_Created) &&
        (w->windowFlags() ^ f) == Qt::WindowStaysOnTopHint) {
        w->overrideWindowFlags(f);
        w->windowHandle()->setFlags(f);
        return;
    }
    if (w->windowFlags() != f) {
        w->setWindowFlags(f);
        // Changing the flags hides a shown window.
        if (wasVisible)
            w->show();
    }
}

void TForm::CaptionChanged() { Widget()->setWindowTitle(QStr(Caption())); }


void TForm::SetIcon(const std::string& FileName) { Widget()->setWindowIcon(ReadIcon(FileName)); }

bool TForm::Visible() const { return Widget()->isVisible(); }

void TForm::SetVisible(bool Visible)
{
    if (Visible)
        Show();
    else
        Hide();
}

void TForm::Show()
{
    QWidget* w = Widget();
    const bool placed = !w->isVisible();
    if (placed) {
        // A window appears whole inside the available area of its screen:
        // one bigger than the area is made as big as the area, and its
        // client area scrolls.
        if (FPosition == poScreenCenter)
            FPlace = {(ScreenWidth() - Width()) / 2, (ScreenHeight() - Height()) / 2};
        const QSize fit = FFit;
        FitToScreen();
        if (FFit != fit)
            SetBounds(Left(), Top(), Width(), Height());
        const int shownWidth = w->width() + FormFrameWidth;
        const int shownHeight = w->height() + FormFrameHeight;
        if (FPosition == poScreenCenter)
            FPlace = {(ScreenWidth() - shownWidth) / 2, (ScreenHeight() - shownHeight) / 2};
        FPlace = KeepInside({Left(), Top(), shownWidth, shownHeight}, Monitors());
        w->move(FPlace.X, FPlace.Y);
    }
    FollowMainForm();
    if (placed) {
        // The window manager is told where the frame's top left corner
        // goes. Qt would take the place for the window's inside while it
        // knows no frame (a window never shown, or one shown again after
        // the window manager let go of it), and the frame would land that
        // much higher and further left, or be pushed back by the window
        // manager.
        w->winId();
        if (QWindow* window = w->windowHandle())
            window->setFramePosition(QPoint(FPlace.X, FPlace.Y));
    }
    w->show();
    if (FActiveControl)
        FActiveControl->SetFocus();
    BringToFront();
}

void TForm::FollowMainForm()
{
    // A window opened from a main form that stays on top stays on top too,
    // so that it opens above that form instead of under it.
    const TForm* main = FApp.MainForm();
    if (const bool onTop = main && main != this && main->FormStyle() == fsStayOnTop; onTop != FOwnerOnTop) {
        FOwnerOnTop = onTop;
        ApplyWindowFlags();
    }
}

void TForm::Hide()
{
    Widget()->hide();
    FApp.FormGone(this);
}

void TForm::PressEnter()
{
    // Only a push button takes Enter for itself (a glyph button takes it
    // before it comes here); a check box or a notebook tab leaves it to the
    // default button (Space still works them).
    if (auto* b = qobject_cast<QPushButton*>(Widget()->focusWidget()); b && b->isEnabled()) {
        b->click();
        return;
    }
    if (FDefaultButton && FDefaultButton->Enabled() && FDefaultButton->Visible())
        FDefaultButton->PressAsDefault();
}

void TForm::WindowActivated() { FApp.FormActivated(this); }

void TForm::PressEscape()
{
    if (FCancelButton && FCancelButton->Enabled() && FCancelButton->Visible())
        FCancelButton->PressAsDefault();
    else if (FModal)
        Close();
}

namespace {
void CollectControls(TControl* Control, std::vector<TControl*>& All)
{
    for (int i = 0; i < Control->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Control->Components(i)); c && c->Parent() == Control) {
            All.push_back(c);
            CollectControls(c, All);
        }
}

bool MadeEarlier(const TControl* A, const TControl* B) { return A->Serial() < B->Serial(); }

// Tab's order: each control's own stops, then its child controls' in the
// order they were made, one child's whole tree before the next child's, so
// that Tab goes through a group or a page before it leaves it.
void CollectTabStops(const TControl* Control, std::vector<QWidget*>& Stops)
{
    for (QWidget* w : Control->TabStops())
        Stops.push_back(w);
    std::vector<TControl*> children;
    for (int i = 0; i < Control->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Control->Components(i)); c && c->Parent() == Control)
            children.push_back(c);
    std::sort(children.begin(), children.end(), MadeEarlier);
    for (const TControl* c : children)
        CollectTabStops(c, Stops);
}
} // namespace

void TForm::PrepareFirstShow()
{
    CreateDeferredWidgets();
    if (!FOrderStale)
        return;
    FOrderStale = false;
    std::vector<TControl*> all;
    CollectControls(this, all);
    std::sort(all.begin(), all.end(), MadeEarlier);
    // Later made, higher in the stack among its siblings.
    for (TControl* c : all)
        c->Widget()->raise();
    std::vector<QWidget*> stops;
    for (TControl* c : all)
        if (c->Parent() == this)
            CollectTabStops(c, stops);
    // Qt orders only widgets that take the focus: a stop that takes none
    // for now (a notebook's tab not selected) keeps its place all the same.
    std::vector<Qt::FocusPolicy> policies;
    for (QWidget* w : stops) {
        policies.push_back(w->focusPolicy());
        if (w->focusPolicy() == Qt::NoFocus)
            w->setFocusPolicy(Qt::TabFocus);
    }
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    for (size_t i = 0; i < stops.size(); ++i)
        stops[i]->setFocusPolicy(policies[i]);
}

void TForm::Close()
{
    if (FModal) {
        if (FModalResult == mrNone)
            SetModalResult(mrCancel);
        return;
    }
    Hide();
    if (FApp.MainForm() == this)
        FApp.Terminate();
}

void TForm::CloseQuery() { Close(); }

TModalResult TForm::ShowModal()
{
    FModalResult = mrNone;
    FModal = true;
    TModalResult result = mrCancel;
    try {
        result = DialogHost().ShowModal(*this);
    } catch (...) {
        FModal = false;
        throw;
    }
    FModal = false;
    FModalResult = result;
    return result;
}

TModalResult TForm::RunModalLoop()
{
    // Once the application ends, no new modal form comes up.
    if (FApp.Terminated())
        return mrCancel;
    QWidget* w = Widget();
    w->setWindowModality(Qt::ApplicationModal);
    Show();
    if (FModalResult == mrNone) {
        QEventLoop loop;
        FEndModal = [&loop] { loop.quit(); };
        loop.exec();
        FEndModal = nullptr;
    }
    w->hide();
    w->setWindowModality(Qt::NonModal);
    // Ended by the application's end: as if cancelled.
    return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TForm::SetModalResult(TModalResult Result)
{
    FModalResult = Result;
    if (FModal && Result != mrNone && FEndModal)
        FEndModal();
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates s = Widget()->windowState();
    if (s & Qt::WindowMinimized)
        return wsMinimized;
    if (s & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState State)
{
    if (State == WindowState())
        return;
    QWidget* w = Widget();
    const bool shown = w->isVisible();
    switch (State) {
    case wsMinimized:
        if (shown)
            w->showMinimized();
        else
            w->setWindowState(Qt::WindowMinimized);
        break;
    case wsMaximized:
        if (shown)
            w->showMaximized();
        else
            w->setWindowState(Qt::WindowMaximized);
        break;
    case wsNormal:
        if (shown)
            w->showNormal();
        else
            w->setWindowState(Qt::WindowNoState);
        break;
    }
}

void TForm::SetFormStyle(TFormStyle Style)
{
    if (FFormStyle == Style)
        return;
    FFormStyle = Style;
    ApplyWindowFlags();
    // The windows shown now follow the main form at once.
    if (FApp.MainForm() == this)
        FApp.MainFormStyleChanged();
}

void TForm::BringToFront()
{
    Widget()->raise();
    Widget()->activateWindow();
    // The window manager reports the activation later; the form counts as
    // active now, as a program expects right after bringing it to the front.
    WindowActivated();
}

bool TForm::Active() const { return Widget()->isActiveWindow(); }

void TForm::DoCreate() { Dispatch(OnCreate, this); }
void TForm::DoDestroy() { Dispatch(OnDestroy, this); }
void TForm::DoActivate() { Dispatch(OnActivate, this); }
