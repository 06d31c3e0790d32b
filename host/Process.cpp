#include "host/Process.h"

#include "ini/RunTime.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

TStartRecorder* activeRecorder = nullptr;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Why a start failed: the exec of the program or the change into its start
// folder.
enum class TStage { Exec, Chdir };

// Started programs not yet reaped. Each is watched through a pidfd by the
// event loop, which reaps it as soon as it ends; one started where no event
// loop runs (or whose pidfd could not be had) is reaped by the next start
// that finds it ended.
struct TPending {
    pid_t Pid;
    int PidFd; // -1: none
};
std::vector<TPending> unwatched;
std::mutex unwatchedLock; // a start may come from any thread

bool reapIfEnded(const TPending& c)
{
    siginfo_t info{};
    int rc = c.PidFd >= 0 ? waitid(P_PIDFD, static_cast<id_t>(c.PidFd), &info, WEXITED | WNOHANG)
                          : waitid(P_PID, static_cast<id_t>(c.Pid), &info, WEXITED | WNOHANG);
    if (rc != 0)
        return errno == ECHILD; // someone else reaped it: nothing to wait for
    return info.si_pid != 0;
}

void reapUnwatched()
{
    const std::lock_guard<std::mutex> hold(unwatchedLock);
    std::erase_if(unwatched, [](const TPending& c) {
        if (!reapIfEnded(c))
            return false;
        if (c.PidFd >= 0)
            close(c.PidFd);
        return true;
    });
}

void watch(pid_t pid)
{
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); // close-on-exec
    QCoreApplication* app = QCoreApplication::instance();
    if (pidFd < 0 || !app || QThread::currentThread() != app->thread()) {
        const std::lock_guard<std::mutex> hold(unwatchedLock);
        unwatched.push_back({pid, pidFd});
        return;
    }
    // A pidfd reads as ready once the process has ended.
    auto* notifier = new QSocketNotifier(pidFd, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pid, pidFd] {
        if (!reapIfEnded({pid, pidFd}))
            return;
        notifier->setEnabled(false);
        close(pidFd);
        notifier->deleteLater();
    });
}

// The plain words for why a program could not start.
std::string reasonFor(int err)
{
    switch (err) {
    case ENOENT:
        return "no such program";
    case ENOTDIR:
        return "a part of its path is not a folder";
    case EISDIR:
        return "it is a folder, not a program";
    case EACCES:
    case EPERM:
        return "it is not executable";
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
        return "it is not a program this system can run";
    case ELOOP:
        return "its path loops";
    case ENAMETOOLONG:
        return "its name is too long";
    case ETXTBSY:
        return "it is being written";
    case E2BIG:
        return "its arguments are too long";
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
        return std::string("out of resources (") + std::strerror(err) + ")";
    default:
        return std::strerror(err);
    }
}

// A failed start's result. A folder given as the program fails as "not
// executable" (EACCES); it is told apart here, after the fact, from a file
// without the execute permission.
TStartResult failure(const std::string& program, const std::string& dir, TStage stage, int err,
                     const std::string& resolved = {})
{
    struct stat st {};
    if (stage == TStage::Exec && err == EACCES && resolved.find('/') != std::string::npos
        && stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        err = EISDIR;
    std::string why = reasonFor(err);
    if (stage == TStage::Chdir)
        why = "its start folder \"" + dir + "\" cannot be entered ("
            + (err == ENOENT ? std::string("it does not exist") : std::string(std::strerror(err))) + ")";
    return {err, "Cannot start \"" + program + "\": " + why};
}

} // namespace

TCommandWords SplitCommandLine(const std::string& CmdLine)
{
    TCommandWords out;
    std::string word;
    bool inWord = false;
    std::size_t i = 0;
    const std::size_t n = CmdLine.size();
    while (i < n) {
        char c = CmdLine[i];
        if (isBlank(c)) {
            if (inWord)
                out.Words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
        } else if (c == '\\') {
            inWord = true;
            if (i + 1 == n) { // a backslash at the very end stays as it is
                word += c;
                ++i;
            } else if (CmdLine[i + 1] == '\n') { // line continuation
                i += 2;
            } else {
                word += CmdLine[i + 1];
                i += 2;
            }
        } else if (c == '\'') {
            inWord = true;
            std::size_t close = CmdLine.find('\'', i + 1);
            if (close == std::string::npos) {
                word.append(CmdLine, i + 1, std::string::npos);
                out.Balanced = false;
                i = n;
            } else {
                word.append(CmdLine, i + 1, close - i - 1);
                i = close + 1;
            }
        } else if (c == '"') {
            inWord = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = CmdLine[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Inside double quotes a backslash only escapes $ ` " \ and a
                // line end; before anything else it is an ordinary character.
                if (d == '\\' && i + 1 < n) {
                    char e = CmdLine[i + 1];
                    if (e == '\n') {
                        i += 2;
                        continue;
                    }
                    if (e == '$' || e == '`' || e == '"' || e == '\\') {
                        word += e;
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
            if (!closed)
                out.Balanced = false;
        } else {
            inWord = true;
            word += c;
            ++i;
        }
    }
    if (inWord)
        out.Words.push_back(std::move(word));
    return out;
}

std::string ResolveProgramWord(const std::string& Program)
{
    if (Program.empty() || Program.front() == '/' || Program.find('/') == std::string::npos)
        return Program;
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return Program;
    std::string out = cwd;
    std::free(cwd);
    if (out.back() != '/')
        out += '/';
    return out + Program;
}

TStartResult StartDetached(const std::vector<std::string>& Words, const std::string& Dir, const std::string& StartupId)
{
    const std::string program = Words.empty() ? std::string() : Words.front();
    if (activeRecorder) {
        std::string dir = Dir;
        if (dir.empty()) {
            char* cwd = getcwd(nullptr, 0);
            dir = cwd ? cwd : "";
            std::free(cwd);
        }
        activeRecorder->Calls.push_back({Words, dir});
        if (activeRecorder->Error != 0)
            return failure(program, Dir, TStage::Exec, activeRecorder->Error);
        return {};
    }
    if (program.empty())
        return failure(program, Dir, TStage::Exec, ENOENT);
    reapUnwatched();

    std::vector<std::string> words = Words;
    words.front() = ResolveProgramWord(program);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The environment: the bar's, with the launch's startup id in place of
    // any the bar has.
    constexpr std::string_view idName = "DESKTOP_STARTUP_ID=";
    std::string idEntry;
    std::vector<char*> envp;
    if (!StartupId.empty()) {
        idEntry = std::string(idName) + StartupId;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with(idName))
                envp.push_back(*e);
        envp.push_back(idEntry.data());
        envp.push_back(nullptr);
    }

    // The child shares the bar's memory until its exec (the C library makes
    // it with clone(CLONE_VM | CLONE_VFORK), with the bar's signals blocked
    // meanwhile), so no page table is copied. In it: a session of its own,
    // every signal at its default and none blocked, no descriptor above 2
    // (close_range), the start folder, then the program, searched on PATH
    // when its word has no "/". A failure comes back as the result.
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attr) != 0)
        return failure(program, Dir, TStage::Exec, ENOMEM);
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attr);
        return failure(program, Dir, TStage::Exec, ENOMEM);
    }
    // Every signal back to its default: sigfillset leaves out the two that
    // the C library keeps for itself, which its spawn would otherwise leave
    // ignored in the program, so every bit of the set is raised by hand.
    sigset_t all, none;
    std::memset(&all, 0xff, sizeof all);
    sigemptyset(&none);
    int err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (err == 0)
        err = posix_spawnattr_setsigdefault(&attr, &all);
    if (err == 0)
        err = posix_spawnattr_setsigmask(&attr, &none);
    if (err == 0 && !Dir.empty())
        err = posix_spawn_file_actions_addchdir_np(&actions, Dir.c_str());
    if (err == 0)
        err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    if (err == 0)
        err = posix_spawnp(&pid, argv.front(), &actions, &attr, argv.data(), envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err == 0) {
        watch(pid);
        return {0, {}, pid};
    }
    // The folder and the program fail alike (ENOENT, EACCES, ...); a start
    // folder that cannot be entered is told apart afterwards.
    if (!Dir.empty()) {
        struct stat st {};
        int dirErr = 0;
        if (stat(Dir.c_str(), &st) != 0)
            dirErr = errno;
        else if (!S_ISDIR(st.st_mode))
            dirErr = ENOTDIR;
        else if (access(Dir.c_str(), X_OK) != 0)
            dirErr = errno;
        if (dirErr != 0)
            return failure(program, Dir, TStage::Chdir, dirErr);
    }
    return failure(program, Dir, TStage::Exec, err, words.front());
}

void ChDir(const std::string& Dir)
{
    if (chdir(Dir.c_str()) != 0)
        RaiseInOutError(errno);
}

TStartRecorder::TStartRecorder() { activeRecorder = this; }

TStartRecorder::~TStartRecorder()
{
    if (activeRecorder == this)
        activeRecorder = nullptr;
}
