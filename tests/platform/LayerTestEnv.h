#pragma once
// What the tests of the platform layer share: a scratch folder and an
// application of the test's own (LayerTest), filters that watch the events
// of a widget, a plain form and a watchdog for the loops; whole-file reads
// and writes (TestFiles.h).

#include "tests/TestFiles.h"
#include "platform/Vcl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = fs::temp_directory_path() /
               ("tovra-layer-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        FApp = std::make_unique<TApplication>();
    }
    void TearDown() override
    {
        FApp.reset();
        fs::remove_all(FDir);
    }
    TDialogRecorder FRec;
    std::unique_ptr<TApplication> FApp;
    fs::path FDir;
};

// Calls a function for each event of one type that reaches the watched
// object.
class TEventFilter : public QObject {
public:
    TEventFilter(QEvent::Type Type, std::function<void()> Seen) : FType(Type), FSeen(std::move(Seen)) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == FType)
            FSeen();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FSeen;
};

// Counts the events of one type that reach the watched object.
class TEventCounter : public QObject {
public:
    TEventCounter(QEvent::Type Type, int& Count) : FType(Type), FCount(Count) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == FType)
            ++FCount;
        return false;
    }

private:
    QEvent::Type FType;
    int& FCount;
};

// A form of no kind of its own, for CreateForm.
struct TPlain : TForm {
    explicit TPlain(TApplication& A) : TForm(A, "Plain") {}
};

// Ends every running loop after 5 s, for a test whose loops must have ended
// long before; Hung tells whether it had to.
class TWatchdog {
public:
    TWatchdog()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FHung = true;
            QCoreApplication::exit(0);
        });
        FTimer.start(5000);
    }
    bool Hung() const { return FHung; }
    void Stop() { FTimer.stop(); }

private:
    QTimer FTimer;
    bool FHung = false;
};
