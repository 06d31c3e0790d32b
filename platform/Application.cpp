#include "platform/Application.h"

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/HelpViewer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QWidget>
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

TApplication::TApplication() : TComponent(nullptr, "Application")
{
    Application = this;
    QApplication::setQuitOnLastWindowClosed(false);
    if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(FixedPalette());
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