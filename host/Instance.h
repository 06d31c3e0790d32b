#pragma once
// One running program per settings file.
//
// The first start locks "<settings file>.lock" (flock: the kernel lets go
// when the process ends, however it ends, so a crash never blocks the next
// start) and listens on a local socket named after that lock file, in the
// abstract namespace (nothing on disk that a killed process could leave).
// A later start on the same settings file finds the lock taken, asks the
// holder through the socket to come to the front and ends, touching no file.
// The lock file stays in the folder, empty; a folder where it cannot be
// made is locked itself.

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class TInstanceGuard {
public:
    enum TResult {
        itFirst,      // this process holds the lock and listens
        itForwarded,  // another one holds it and was asked to come forward
        itNoAnswer,   // another one holds it but never answered
    };

    explicit TInstanceGuard(std::string SettingsFile);
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // Takes the lock, or asks its holder to come forward. A holder that
    // does not answer (still starting, or ending) is asked again, and the
    // lock tried again, for up to WaitMs. Needs no QApplication.
    TResult Acquire(int WaitMs = 10000);
    // itFirst only, once the QApplication exists: OnShow runs from the
    // event loop for every request that came or comes.
    void Listen(std::function<void()> OnShow);
    // Takes no more requests: a start from now on waits for the lock.
    void StopListening();

    const std::string& LockFile() const { return FLockFile; }

private:
    bool TryLock();
    bool AskHolder();
    void Accept();

    std::string FLockFile;
    std::string FFolder;
    int FLock = -1;
    int FServer = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::function<void()> FOnShow;
};
