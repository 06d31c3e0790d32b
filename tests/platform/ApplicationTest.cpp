// Application: creating and freeing the forms, the end of the loops (Terminate,
// the quit request, the end signals), idle, activation.

#include "tests/platform/LayerTestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Log {
    std::vector<std::string> events;
};

Log* TheLog = nullptr;

class TFirst : public TForm {
public:
    explicit TFirst(TApplication& App);
};

class TSecond : public TForm {
public:
    explicit TSecond(TApplication& App);
};

TFirst* First = nullptr;

TSecond* Second = nullptr;

TFirst::TFirst(TApplication& App) : TForm(App, "First")
{
    OnCreate = [](TObject* s) {
        TheLog->events.push_back(std::string("create First, ref ") + (s == First ? "set" : "unset"));
        throw Exception("create failed");
    };
    OnDestroy = [](TObject*) {
        TheLog->events.push_back("destroy First, forms left " + std::to_string(Application->FormCount()));
    };
}

TSecond::TSecond(TApplication& App) : TForm(App, "Second")
{
    OnCreate = [](TObject* s) { TheLog->events.push_back(s == Second ? "create Second, ref set" : "?"); };
    OnDestroy = [](TObject*) { TheLog->events.push_back("destroy Second"); };
}

} // namespace

TEST_F(LayerTest, FormsAreCreatedInOrderAndDestroyedInReverse)
{
    Log log;
    TheLog = &log;
    FApp->CreateForm(First);
    FApp->CreateForm(Second);
    EXPECT_EQ(FApp->MainForm(), First);
    // The error in First's creation handler was shown; start-up went on.
    EXPECT_EQ(FRec.Errors, std::vector<std::string>{"create failed"});
    // The layer keeps no reference to the variables: what the program puts
    // in them afterwards stays (a variable may be gone before its form is).
    TSecond stand(*FApp);
    First = nullptr;
    Second = static_cast<TSecond*>(&stand);
    FApp->DestroyForms();
    EXPECT_EQ(log.events, (std::vector<std::string>{"create First, ref set", "create Second, ref set",
                                                    "destroy Second", "destroy First, forms left 1"}));
    EXPECT_EQ(First, nullptr);
    EXPECT_EQ(Second, &stand);
    Second = nullptr;
    TheLog = nullptr;
}

// Terminate ends the main loop and every modal loop inside it, though each
// form refuses to be closed; no modal form comes up after it, and loops run
// again once Run has returned (for any the shut-down runs).
TEST_F(LayerTest, TerminateEndsEveryLoopWhateverIsOpen)
{
    TPlain* main = nullptr;
    TPlain* modal = nullptr;
    TPlain* other = nullptr;
    FApp->CreateForm(main);
    FApp->CreateForm(modal);
    FApp->CreateForm(other);
    SetDialogHost(nullptr); // real loops
    TWatchdog watchdog;
    TModalResult result = -1;
    TModalResult after = -1;
    QTimer::singleShot(0, [&] {
        other->Show();
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] { FApp->Terminate(); });
            QMessageBox box(QMessageBox::Critical, "Tovra", "inner", QMessageBox::Ok);
            box.exec();
            after = modal->ShowModal();
        });
        result = modal->ShowModal();
    });
    FApp->Run();
    SetDialogHost(&FRec);
    ASSERT_FALSE(watchdog.Hung());
    EXPECT_TRUE(FApp->Terminated());
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(after, mrCancel);
    EXPECT_FALSE(modal->Visible());
    QEventLoop again;
    QTimer::singleShot(0, [&] { again.exit(7); });
    EXPECT_EQ(again.exec(), 7);
    FApp->DestroyForms();
}

// Ended in an error box of the start-up, before Run: the box goes, Run
// returns at once, and loops run again.
TEST_F(LayerTest, TerminateBeforeRunEndsTheStartUpsBox)
{
    TPlain* main = nullptr;
    FApp->CreateForm(main);
    TWatchdog watchdog;
    QTimer::singleShot(0, [&] { FApp->Terminate(); });
    QMessageBox box(QMessageBox::Critical, "Tovra", "start-up", QMessageBox::Ok);
    box.exec();
    ASSERT_FALSE(watchdog.Hung());
    FApp->Run();
    EXPECT_FALSE(main->Visible());
    QEventLoop again;
    QTimer::singleShot(0, [&] { again.exit(7); });
    EXPECT_EQ(again.exec(), 7);
    watchdog.Stop();
    FApp->DestroyForms();
}

// The session manager's quit request terminates as Terminate does, though
// the main form refuses to be closed.
TEST_F(LayerTest, QuitRequestTerminates)
{
    TPlain* main = nullptr;
    FApp->CreateForm(main);
    FApp->HandleEndSignals();
    TWatchdog watchdog;
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });
    FApp->Run();
    EXPECT_FALSE(watchdog.Hung());
    EXPECT_TRUE(FApp->Terminated());
    EXPECT_EQ(FApp->FormCount(), 1);
    watchdog.Stop();
    FApp->DestroyForms();
}

namespace {

// The first end signal terminates. More of them in the shut-down's first
// 5 s are ignored, so its save goes on: a burst that comes before the loop
// has read the first (a logout's HUP and TERM together), more during the
// save, one a second later. Once the shut-down has had its 5 s (counted from
// its start, not from the last signal), a signal ends the process at once.
// Terminate (the exit button, the session's end) starts the 5 s as well.
struct EndSignalCase {
    const char* name;
    int first; // 0: Terminate
    std::vector<int> burst;
    int late;
};

} // namespace

TEST_F(LayerTest, EndSignalsInTheShutDownsFirstSecondsLetTheSaveGoOnALaterOneEndsAtOnce)
{
    const EndSignalCase cases[] = {
        {"TermTermInt", SIGTERM, {SIGTERM, SIGINT}, SIGTERM},
        {"LogoutHupTerm", SIGHUP, {SIGTERM}, SIGHUP},
        {"IntTwice", SIGINT, {SIGINT}, SIGINT},
        {"TerminateThenTermHup", 0, {SIGTERM, SIGHUP}, SIGINT},
    };
    struct Child {
        pid_t pid;
        int report;
    };
    std::vector<Child> children;
    for (const EndSignalCase& c : cases) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            const auto tell = [&](char What) { [[maybe_unused]] const ssize_t n = ::write(report[1], &What, 1); };
            const auto burst = [&] {
                for (int sig : c.burst)
                    std::raise(sig);
            };
            // A new application in the child: the signal is read by the loop.
            FApp.reset();
            FApp = std::make_unique<TApplication>();
            TPlain* main = nullptr;
            FApp->CreateForm(main);
            main->OnDestroy = [&](TObject*) { tell('S'); }; // the save
            FApp->HandleEndSignals();
            QTimer::singleShot(0, [&] {
                if (c.first)
                    std::raise(c.first);
                else
                    FApp->Terminate();
                burst();
            });
            QTimer::singleShot(3000, [] { ::_exit(3); }); // never terminated
            FApp->Run();
            // The shut-down began before this moment.
            const auto begun = std::chrono::steady_clock::now();
            if (!FApp->Terminated())
                ::_exit(4);
            burst();
            FApp->DestroyForms();
            std::this_thread::sleep_until(begun + std::chrono::seconds(1));
            std::raise(c.late);
            tell('M');
            std::this_thread::sleep_until(begun + std::chrono::milliseconds(5500));
            std::raise(c.late);
            ::_exit(5);
        }
        ::close(report[1]);
        children.push_back({child, report[0]});
    }
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string told;
        char buf[8];
        for (ssize_t n; (n = ::read(children[i].report, buf, sizeof buf)) > 0;)
            told.append(buf, static_cast<size_t>(n));
        ::close(children[i].report);
        int status = 0;
        ASSERT_EQ(::waitpid(children[i].pid, &status, 0), children[i].pid);
        EXPECT_EQ(told, "SM") << "S: saved, M: a signal 1 s into the shut-down ignored";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == cases[i].late) << "status " << status;
    }
}

TEST_F(LayerTest, IdleRunsOncePerEmptiedQueueEvenWhenNotDone)
{
    int passes = 0;
    FApp->OnIdle = [&](TObject*, bool& Done) {
        ++passes;
        Done = false; // asks for more; the loop sleeps all the same
    };
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(passes, 1);
    EXPECT_LT(passes, 50);

    // An error in the idle handler is shown once per pass, not in a storm.
    passes = 0;
    FApp->OnIdle = [&](TObject*, bool&) {
        ++passes;
        throw Exception("idle failed");
    };
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(FRec.Errors.size(), static_cast<size_t>(passes));
    EXPECT_LT(passes, 50);
}

TEST_F(LayerTest, ApplicationDeactivationMustLastToCount)
{
    std::vector<std::string> events;
    FApp->OnActivate = [&](TObject*) { events.push_back("activate"); };
    FApp->OnDeactivate = [&](TObject*) { events.push_back("deactivate"); };
    FApp->StateChanged(true);
    // Focus passing from one of our windows to another: no events.
    FApp->StateChanged(false);
    QTest::qWait(50);
    FApp->StateChanged(true);
    QTest::qWait(400);
    EXPECT_EQ(events, std::vector<std::string>{"activate"});
    // Another program took the focus.
    FApp->StateChanged(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 10000));
    FApp->StateChanged(true);
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate", "activate"}));
}
