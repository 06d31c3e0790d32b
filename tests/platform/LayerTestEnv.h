#pragma once
// What the tests of the platform layer share: a scratch folder and an
// application of the test's own (LayerTest), whole-file reads and writes,
// and filters that watch the events of a widget.

#include "platform/Vcl.h"

#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& Path, const std::string& Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Bytes;
}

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
