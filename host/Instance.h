#pragma once
// One running program per settings file and user.
//
// The first start locks a file in the user's runtime folder, named after
// the settings file's identity (flock: the kernel lets go when the process
// ends, however it ends, so a crash never blocks the next start), and
// listens on a socket beside it. A later start of the same user on the same
// settings file finds the lock taken, asks the holder through the socket to
// come to the front and ends, touching no file. The runtime folder is
// $XDG_RUNTIME_DIR, else /tmp/tovra-<uid>; either must be a folder of the
// user's that no one else may enter, so no other user can take, hold or
// answer for the lock, and the holder takes requests of its own user only.

#include <functional>
#include <list>
#include <memory>
#include <string>

class QObject;
class QSocketNotifier;

// The user's runtime folder: XdgRuntimeDir when it is an absolute path of
// a folder (not a link) of the user's with no access for others; else
// TmpFolder + "/tovra-<uid>", made mode 0700 when missing and trusted only
// on the same terms. Empty when neither can be trusted.
std::string PrivateRuntimeFolder(const char* XdgRuntimeDir, const std::string& TmpFolder = "/tmp");

class TInstanceGuard {
public:
    enum TResult {
        itFirst,      // this process holds the lock and listens
        itForwarded,  // another one holds it and was asked to come forward
        itNoAnswer,   // another one holds it but never answered
    };

    // RuntimeFolder: where the lock and the socket go; empty, the user's
    // (PrivateRuntimeFolder of the environment).
    explicit TInstanceGuard(std::string SettingsFile, std::string RuntimeFolder = "");
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // Takes the lock, or asks its holder to come forward. A holder that
    // does not answer (still starting, or ending) is asked again, and the
    // lock tried again, for up to WaitMs. Needs no QApplication. With no
    // runtime folder to trust the program runs unguarded (itFirst).
    TResult Acquire(int WaitMs = 10000);
    // itFirst only, once the QApplication exists: OnShow runs from the
    // event loop for every request that came or comes. A request is read
    // without waiting; a connection that sends no request within
    // RequestMs is dropped.
    void Listen(std::function<void()> OnShow, int RequestMs = 2000);
    // Takes no more requests: a start from now on waits for the lock.
    void StopListening();

    const std::string& LockFile() const { return FLockFile; }
    const std::string& SocketFile() const { return FSocketFile; }

private:
    struct TRequest;

    bool TryLock();
    bool AskHolder();
    void Accept();
    void Read(TRequest& R);
    void Drop(TRequest& R);

    std::string FLockFile;
    std::string FSocketFile;
    int FLock = -1;
    int FServer = -1;
    bool FBound = false;
    int FRequestMs = 2000;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::list<TRequest> FRequests;
    std::function<void()> FOnShow;
};
