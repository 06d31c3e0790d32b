#pragma once
// What a bar may hold when it starts a program: a descriptor without
// close-on-exec, an ignored SIGPIPE and a blocked SIGUSR1. None of it may
// reach the started program. Restore() (or the destructor) gives it all back.

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

class TUntidyParent {
public:
    TUntidyParent()
    {
        FStray = ::open("/dev/null", O_RDONLY);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &FOldPipe);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &usr1, &FOldMask);
    }
    ~TUntidyParent() { Restore(); }
    TUntidyParent(const TUntidyParent&) = delete;
    TUntidyParent& operator=(const TUntidyParent&) = delete;

    // The stray descriptor: at least 3 when it could be opened.
    int Stray() const { return FStray; }

    void Restore()
    {
        if (FRestored)
            return;
        FRestored = true;
        ::sigprocmask(SIG_SETMASK, &FOldMask, nullptr);
        ::sigaction(SIGPIPE, &FOldPipe, nullptr);
        if (FStray >= 0)
            ::close(FStray);
    }

private:
    int FStray = -1;
    struct sigaction FOldPipe {};
    sigset_t FOldMask{};
    bool FRestored = false;
};
