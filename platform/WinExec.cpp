#include "WinExec.h"

#include "ini/SysUtils.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

TWinExecRecorder* activeRecorder = nullptr;

constexpr int startedOk = 33;
constexpr int outOfResources = 0;
constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int accessDenied = 5;
constexpr int notExecutable = 11;

int codeForErrno(int err)
{
    switch (err) {
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return pathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return accessDenied;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
        return notExecutable;
    default: // ENOMEM, EAGAIN, EMFILE, ENFILE, E2BIG, ...
        return outOfResources;
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The files exec tries for a program word, in order: the word itself when it
// holds a "/", else the word in each folder of PATH (an empty entry is the
// current directory, as for the shell's own search).
std::vector<std::string> candidatesFor(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    if (program.empty())
        return {};
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out.push_back(dir.empty() ? program : dir + "/" + program);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// Closes every descriptor from 3 up except keep. Runs between fork and exec,
// so it only makes system calls; maxFd is the fallback bound for a kernel
// without close_range.
void closeDescriptorsExcept(int keep, int maxFd)
{
    auto closeRange = [maxFd](unsigned first, unsigned last) {
        if (first > last)
            return;
        if (syscall(SYS_close_range, first, last, 0) == 0)
            return;
        for (unsigned fd = first; fd <= last && fd < static_cast<unsigned>(maxFd); ++fd)
            close(static_cast<int>(fd));
    };
    closeRange(3, static_cast<unsigned>(keep) - 1);
    closeRange(static_cast<unsigned>(keep) + 1, ~0U);
}

[[noreturn]] void reportAndExit(int fd, int err)
{
    ssize_t n;
    do
        n = write(fd, &err, sizeof err);
    while (n < 0 && errno == EINTR);
    _exit(127);
}

// The grandchild: a clean signal state, no descriptor of the bar, then exec
// of each candidate as the shell's search does it; reports errno on failure.
// It shares the intermediate child's memory until the exec (vfork), so the
// handlers are reset before any signal is let through.
[[noreturn]] void execProgram(int reportFd, const std::vector<std::string>& candidates,
                              char* const* argv)
{
    // The bound is read here, after the vfork, so no local of the parent's
    // frame lives across it (getrlimit is a plain system call).
    rlimit lim{};
    int maxFd = 65536;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < 1048576)
        maxFd = static_cast<int>(lim.rlim_cur);

    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    closeDescriptorsExcept(reportFd, maxFd);

    int err = ENOENT;
    bool denied = false;
    for (const std::string& file : candidates) {
        execve(file.c_str(), argv, environ);
        err = errno;
        if (err == EACCES)
            denied = true;
        else if (err != ENOENT && err != ENOTDIR && err != ESTALE && err != ENODEV
                 && err != ETIMEDOUT)
            break;
    }
    if (denied && (err == ENOENT || err == ENOTDIR || err == ESTALE || err == ENODEV
                   || err == ETIMEDOUT))
        err = EACCES;
    reportAndExit(reportFd, err);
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

int WinExec(const std::string& CmdLine, int CmdShow)
{
    if (activeRecorder) {
        char* cwd = getcwd(nullptr, 0);
        activeRecorder->Calls.push_back({CmdLine, CmdShow, cwd ? cwd : ""});
        std::free(cwd);
        return activeRecorder->Result;
    }

    TCommandWords split = SplitCommandLine(CmdLine);
    if (!split.Balanced || split.Words.empty())
        return fileNotFound;

    // Everything the children need is made here: between fork and exec a
    // process with threads may only make system calls.
    const std::vector<std::string> candidates = candidatesFor(split.Words.front());
    if (candidates.empty())
        return fileNotFound;
    std::vector<char*> argv;
    argv.reserve(split.Words.size() + 1);
    for (std::string& w : split.Words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // The pipe closes on exec: end of file means the program runs, an errno
    // on it means it did not start.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return outOfResources;

    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return outOfResources;
    }
    if (child == 0) {
        // The intermediate child: a session of its own, the grandchild, then
        // it ends at once so that the grandchild is nobody's child but init's.
        // The grandchild is made with vfork: it borrows this child's memory
        // until its exec instead of copying the bar's page tables a second
        // time, which halves the time a start takes. Signals stay blocked
        // here, so no handler of the bar can run in the borrowed memory.
        close(report[0]);
        setsid();
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        pid_t grandchild = vfork();
        if (grandchild < 0)
            reportAndExit(report[1], errno);
        if (grandchild == 0)
            execProgram(report[1], candidates, argv.data());
        _exit(0);
    }

    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    do
        got = read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got < 0)
        return outOfResources;
    if (got == 0)
        return startedOk;
    return codeForErrno(err);
}

void ChDir(const std::string& Dir)
{
    if (chdir(Dir.c_str()) != 0)
        RaiseInOutError(errno);
}

TWinExecRecorder::TWinExecRecorder() { activeRecorder = this; }

TWinExecRecorder::~TWinExecRecorder()
{
    if (activeRecorder == this)
        activeRecorder = nullptr;
}
