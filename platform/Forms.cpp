#include "platform/Forms.h"

#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/StdCtrls.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QShortcut>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

TApplication* Application = nullptr;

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
        return QWidget::event(Event);
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Form && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
            Form->PressEnter();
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
        if (!form || !form->KeyPreview || !form->OnKeyDown)
            return false;
        const auto* e = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers m = e->modifiers();
        int key = 0;
        if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9)
            key = (m & Qt::KeypadModifier) ? VK_NUMPAD0 + (e->key() - Qt::Key_0) : '0' + (e->key() - Qt::Key_0);
        else if (e->key() == Qt::Key_PageUp)
            key = VK_PRIOR;
        else if (e->key() == Qt::Key_PageDown)
            key = VK_NEXT;
        if (key == 0)
            return false;
        const TShiftState shift = ((m & Qt::ShiftModifier) ? ssShift : 0) | ((m & Qt::AltModifier) ? ssAlt : 0) |
                                  ((m & Qt::ControlModifier) ? ssCtrl : 0);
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
constexpr int DeactivateDelayMs = 250;

// Qt's quit request (the session manager ending the session sends it)
// terminates the application instead of asking each window to close, which
// every form refuses.
class TQuitFilter : public QObject {
public:
    explicit TQuitFilter(TApplication& App) : FApp(App) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == qApp && Event->type() == QEvent::Quit) {
            FApp.Terminate();
            return true;
        }
        return false;
    }

private:
    TApplication& FApp;
};

// The end signals reach the event loop through a pipe: the handler only
// writes a byte. The first signal asks for the shut-down. Those that follow
// within the shut-down's first EndSignalGraceMs are ignored, so the save
// goes on: a logout sends HUP and TERM together, an impatient user presses
// Ctrl-C twice. One that comes later, when the shut-down has had its time
// and seems stuck, ends the process at once with the signal's own default
// action.
constexpr long long EndSignalGraceMs = 5000;
int EndSignalPipe[2] = {-1, -1};
// When the shut-down began (the first signal or Terminate), in ms of the
// monotonic clock; 0 while none has begun. The handler reads and writes it.
std::atomic<long long> ShutDownSinceMs{0};
static_assert(std::atomic<long long>::is_always_lock_free, "used in a signal handler");
constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The monotonic clock in ms, never 0; safe in a signal handler.
long long MonotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::max(1LL, static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

extern "C" void OnEndSignal(int Signal)
{
    const long long now = MonotonicMs();
    long long since = 0;
    if (ShutDownSinceMs.compare_exchange_strong(since, now)) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t n = ::write(EndSignalPipe[1], "T", 1);
        errno = saved;
        return;
    }
    if (now - since >= EndSignalGraceMs) {
        std::signal(Signal, SIG_DFL);
        std::raise(Signal);
    }
}

} // namespace

int ScreenWidth()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

int ScreenHeight()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

std::vector<TMonitor> Monitors()
{
    const auto rect = [](const QRect& r) { return TRect{r.x(), r.y(), r.width(), r.height()}; };
    std::vector<TMonitor> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        list.push_back({rect(primary->geometry()), rect(primary->availableGeometry())});
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            list.push_back({rect(s->geometry()), rect(s->availableGeometry())});
    if (list.empty())
        list.push_back({{0, 0, 1024, 768}, {0, 0, 1024, 768}});
    return list;
}

namespace {

// Pixels of A that B covers (0 when they do not meet).
long long Overlap(const TRect& A, const TRect& B)
{
    const long long w = std::min(A.Left + A.Width, B.Left + B.Width) - std::max(A.Left, B.Left);
    const long long h = std::min(A.Top + A.Height, B.Top + B.Height) - std::max(A.Top, B.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from the centre of A to the nearest point of B.
long long Distance(const TRect& A, const TRect& B)
{
    const long long cx = A.Left + A.Width / 2;
    const long long cy = A.Top + A.Height / 2;
    const long long dx = cx < B.Left ? B.Left - cx : cx >= B.Left + B.Width ? cx - (B.Left + B.Width - 1) : 0;
    const long long dy = cy < B.Top ? B.Top - cy : cy >= B.Top + B.Height ? cy - (B.Top + B.Height - 1) : 0;
    return dx * dx + dy * dy;
}

} // namespace

int MonitorOf(const TRect& Rect, const std::vector<TMonitor>& Screens)
{
    int best = 0;
    long long bestOverlap = 0;
    for (size_t i = 0; i < Screens.size(); ++i) {
        const long long o = Overlap(Rect, Screens[i].BoundsRect);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = static_cast<int>(i);
        }
    }
    if (bestOverlap > 0 || Screens.empty())
        return best;
    long long nearest = Distance(Rect, Screens[0].BoundsRect);
    for (size_t i = 1; i < Screens.size(); ++i)
        if (const long long d = Distance(Rect, Screens[i].BoundsRect); d < nearest) {
            nearest = d;
            best = static_cast<int>(i);
        }
    return best;
}

TPoint KeepInside(const TRect& Rect, const std::vector<TMonitor>& Screens)
{
    if (Screens.empty())
        return {Rect.Left, Rect.Top};
    return KeepInside(Rect, Screens[static_cast<size_t>(MonitorOf(Rect, Screens))].WorkareaRect);
}

TPoint KeepInside(const TRect& Rect, const TRect& a)
{
    // Right and bottom edges first, so that a window bigger than the area
    // ends with its top left corner inside.
    const auto fit = [](int At, int Size, int AreaAt, int AreaSize) {
        return std::max(AreaAt, std::min(At, AreaAt + AreaSize - Size));
    };
    return {fit(Rect.Left, Rect.Width, a.Left, a.Width), fit(Rect.Top, Rect.Height, a.Top, a.Height)};
}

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

namespace {

// A window icon from a picture file. Read as the format its extension
// names: finding the format from the contents, as QIcon does, costs several
// times more than reading a small icon. A file whose contents are of
// another format is still read.
QIcon ReadIcon(const std::string& FileName)
{
    const QString name = QStr(FileName);
    QImageReader reader(name, QFileInfo(name).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon(name) : QIcon(QPixmap::fromImage(image));
}

} // namespace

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
    // Only a push button takes Enter for itself; a check box, a notebook tab
    // or a tool button leaves it to the default button (Space still works
    // them).
    if (auto* b = qobject_cast<QPushButton*>(Widget()->focusWidget()); b && b->isEnabled()) {
        b->click();
        return;
    }
    if (FDefaultButton && FDefaultButton->Enabled() && FDefaultButton->Visible())
        FDefaultButton->Click();
}

void TForm::WindowActivated() { FApp.FormActivated(this); }

namespace {
void CollectControls(TControl* Control, std::vector<TControl*>& All)
{
    for (int i = 0; i < Control->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Control->Components(i)); c && c->Parent() == Control) {
            All.push_back(c);
            CollectControls(c, All);
        }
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
    std::sort(all.begin(), all.end(), [](TControl* a, TControl* b) { return a->Serial() < b->Serial(); });
    QWidget* previous = nullptr;
    for (TControl* c : all) {
        QWidget* w = c->Widget();
        // Later made, higher in the stack among its siblings.
        w->raise();
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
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

// The help viewer: one window showing the help file's text as written. It is
// owned by the main form's window, so it stays above it and goes with it.
class THelpViewer {
public:
    explicit THelpViewer(QWidget* Owner)
    {
        // A dialog-type window: the window system keeps it above its owner.
        FWindow = new QWidget(Owner, Qt::Dialog);
        FWindow->setWindowTitle("Tovra Help");
        FWindow->setObjectName("HelpViewer");
        auto* layout = new QVBoxLayout(FWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        FText = new QPlainTextEdit(FWindow);
        FText->setObjectName("HelpText");
        FText->setReadOnly(true);
        // The help text lines up its columns with blanks and breaks its own
        // lines: a fixed-pitch face, and no wrapping.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        FText->setFont(font);
        FText->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(FText);
        QWidget* window = FWindow;
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), FWindow);
        QObject::connect(esc, &QShortcut::activated, window, [window] { window->close(); });
    }
    ~THelpViewer() { delete FWindow.data(); }
    void Show(const std::string& FileName)
    {
        if (!FWindow)
            return;
        QFile f(QStr(FileName));
        if (!FileName.empty() && f.open(QIODevice::ReadOnly))
            FText->setPlainText(QString::fromUtf8(f.readAll()));
        else
            FText->setPlainText(QStr("Cannot open the help file " + ExpandFileName(FileName) + "."));
        if (!FWindow->isVisible())
            FitText();
        FWindow->show();
        FWindow->raise();
        FWindow->activateWindow();
    }
    QWidget* Window() const { return FWindow; }

private:
    // Wide enough for the longest line (at least 80 columns) and 30 lines
    // high, within the screen and in its middle; the rest scrolls.
    void FitText()
    {
        const QFontMetrics fm(FText->font());
        int columns = 80;
        for (const QString& line : FText->toPlainText().split('\n'))
            columns = std::max<int>(columns, static_cast<int>(line.size()) + 1);
        const int chrome = 2 * FText->frameWidth() + 2 * static_cast<int>(FText->document()->documentMargin());
        const int width = fm.horizontalAdvance(QString(columns, QChar('M'))) + chrome +
                          FText->verticalScrollBar()->sizeHint().width();
        const int height = fm.lineSpacing() * 30 + chrome;
        const QSize size(std::min(width, ScreenWidth() - 40), std::min(height, ScreenHeight() - 80));
        FWindow->resize(size);
        FWindow->move((ScreenWidth() - size.width()) / 2, (ScreenHeight() - size.height()) / 2);
    }

    QPointer<QWidget> FWindow;
    QPlainTextEdit* FText;
};

TApplication::TApplication() : TComponent(nullptr, "Application")
{
    Application = this;
    QApplication::setQuitOnLastWindowClosed(false);
    // Focus passing between the program's own windows (an error box
    // closing, say) leaves no window active for a moment; only an
    // inactivity that lasts is the application being deactivated.
    FDeactivateTimer = std::make_unique<QTimer>();
    FDeactivateTimer->setSingleShot(true);
    FDeactivateTimer->setInterval(DeactivateDelayMs);
    QObject::connect(FDeactivateTimer.get(), &QTimer::timeout, [this] {
        if (FActive)
            Deactivate();
    });
    auto state = QObject::connect(qApp, &QGuiApplication::applicationStateChanged,
                                  [this](Qt::ApplicationState s) { StateChanged(s == Qt::ApplicationActive); });
    FDisconnect.push_back([state] { QObject::disconnect(state); });
    FQuitFilter = std::make_unique<TQuitFilter>(*this);
    qApp->installEventFilter(FQuitFilter.get());
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp->thread())) {
        auto idle = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] { Idle(); });
        FDisconnect.push_back([idle] { QObject::disconnect(idle); });
    }
    // Screens: any change of the set, of a size or of a work area.
    const auto watch = [this](QScreen* s) {
        auto g = QObject::connect(s, &QScreen::geometryChanged, [this] { ScreensChanged(); });
        auto a = QObject::connect(s, &QScreen::availableGeometryChanged, [this] { ScreensChanged(); });
        FDisconnect.push_back([g, a] {
            QObject::disconnect(g);
            QObject::disconnect(a);
        });
    };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    auto added = QObject::connect(qApp, &QGuiApplication::screenAdded, [this, watch](QScreen* s) {
        watch(s);
        ScreensChanged();
    });
    auto removed = QObject::connect(qApp, &QGuiApplication::screenRemoved, [this] { ScreensChanged(); });
    auto primary = QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, [this] { ScreensChanged(); });
    FDisconnect.push_back([added, removed, primary] {
        QObject::disconnect(added);
        QObject::disconnect(removed);
        QObject::disconnect(primary);
    });
}

void TApplication::ScreensChanged()
{
    // A screen's removal comes as several signals, and the screen is still
    // listed while they come: act once, after them.
    if (FScreensChangePending)
        return;
    FScreensChangePending = true;
    // The deactivation timer is the application's own object: the call
    // goes with it when the application is freed.
    QTimer::singleShot(0, FDeactivateTimer.get(), [this] {
        FScreensChangePending = false;
        Dispatch(OnScreensChanged, this);
    });
}

TApplication::~TApplication()
{
    for (auto& d : FDisconnect)
        d();
    FDeactivateTimer.reset();
    FQuitFilter.reset();
    FEndSignals.reset();
    FHelp.reset();
    DestroyForms();
    if (Application == this)
        Application = nullptr;
    // Its shut-down is over; the next application's is its own.
    ShutDownSinceMs = 0;
}

bool TApplication::HelpCommand(int Command, long)
{
    if (Command == HELP_INDEX) {
        QWidget* owner = FMainForm ? FMainForm->Widget() : nullptr;
        if (FHelp && (!FHelp->Window() || FHelp->Window()->parentWidget() != owner))
            FHelp.reset();
        if (!FHelp)
            FHelp = std::make_unique<THelpViewer>(owner);
        FHelp->Show(FHelpFile);
    } else if (Command == HELP_QUIT) {
        FHelp.reset();
    }
    return true;
}

void TApplication::SetIcon(const std::string& FileName) { QApplication::setWindowIcon(ReadIcon(FileName)); }

QWidget* TApplication::HelpWindow() const { return FHelp ? FHelp->Window() : nullptr; }

void TApplication::CatchEndSignals()
{
    if (EndSignalPipe[0] >= 0)
        return;
    if (::pipe2(EndSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception(std::string("Cannot watch the end signals: ") + std::strerror(errno));
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : EndSignals)
        sigaddset(&sa.sa_mask, s);
    for (int s : EndSignals)
        ::sigaction(s, &sa, nullptr);
}

void TApplication::HandleEndSignals()
{
    if (FEndSignals)
        return;
    CatchEndSignals();
    auto notifier = std::make_unique<QSocketNotifier>(EndSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
        char buf[16];
        while (::read(EndSignalPipe[0], buf, sizeof buf) > 0) {
        }
        Terminate();
    });
    FEndSignals = std::move(notifier);
}

void TApplication::AddForm(TForm* Form)
{
    FForms.push_back(Form);
    if (!FMainForm)
        FMainForm = Form;
}

void TApplication::MainFormStyleChanged()
{
    for (TForm* f : FForms)
        if (f != FMainForm && f->Visible())
            f->FollowMainForm();
}

void TApplication::Run()
{
    if (FMainForm && !FTerminated)
        FMainForm->Show();
    FInRun = true;
    if (FTerminated) {
        // Ended before the loop (in an error box of the start-up, say):
        // Qt still holds every loop to return at once, until a main loop
        // has run. One runs for a moment, so loops in the shut-down run.
        if (FExitedLoops) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            qApp->exec();
        }
    } else {
        qApp->exec();
    }
    FInRun = false;
}

void TApplication::Terminate()
{
    FTerminated = true;
    long long none = 0;
    ShutDownSinceMs.compare_exchange_strong(none, MonotonicMs());
    // Not Qt's quit: that first asks every shown window to close and gives
    // up at the first refusal. exit ends every loop now running, the modal
    // ones inside the main loop too; a loop begun before the main loop has
    // returned returns at once. Outside any loop, Run will not start one.
    if (FInRun || QThread::currentThread()->loopLevel() > 0) {
        FExitedLoops = !FInRun;
        QCoreApplication::exit(0);
    }
}

void TApplication::DestroyForms()
{
    while (!FForms.empty()) {
        TForm* form = FForms.back();
        form->DoDestroy();
        FForms.pop_back();
        if (FMainForm == form)
            FMainForm = nullptr;
        delete form;
    }
}

void TApplication::AbandonForms()
{
    // The viewer is dropped unfreed: HELP_QUIT then finds none.
    [[maybe_unused]] THelpViewer* viewer = FHelp.release();
    while (!FForms.empty()) {
        TForm* form = FForms.back();
        FForms.pop_back();
        form->DoDestroy();
        if (FMainForm == form)
            FMainForm = nullptr;
    }
}

void TApplication::Idle()
{
    // Not again while a pass runs (an error box inside it runs a loop of its
    // own). Done is ignored: the next pass comes with the next emptied queue.
    if (FInIdle || !OnIdle)
        return;
    FInIdle = true;
    bool done = true;
    Dispatch([&] { OnIdle(this, done); });
    FInIdle = false;
}

void TApplication::StateChanged(bool Active)
{
    if (Active) {
        FDeactivateTimer->stop();
        if (!FActive)
            Activate();
    } else if (FActive) {
        FDeactivateTimer->start();
    }
}

void TApplication::Activate()
{
    FActive = true;
    Dispatch(OnActivate, this);
}

void TApplication::FormActivated(TForm* Form)
{
    if (FActiveForm == Form)
        return;
    FActiveForm = Form;
    Form->DoActivate();
}

void TApplication::FormGone(TForm* Form)
{
    if (FActiveForm == Form)
        FActiveForm = nullptr;
}

void TApplication::Deactivate()
{
    FActive = false;
    FActiveForm = nullptr;
    Dispatch(OnDeactivate, this);
}

void TApplication::ShowException(const std::exception& E) { ::ShowException(E); }
