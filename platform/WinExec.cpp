#include "WinExec.h"

#include "ini/SysUtils.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// What a child that could not start the program reports: where it failed and
// the errno.
enum class TStage : int { Exec, Chdir, Fork };
struct TReport {
    TStage Stage;
    int Err;
};

[[noreturn]] void reportAndExit(int fd, TStage stage, int err)
{
    const TReport r{stage, err};
    ssize_t n;
    do
        n = write(fd, &r, sizeof r);
    while (n < 0 && errno == EINTR);
    _exit(127);
}

// The grandchild: a clean signal state, no descriptor of the bar, then exec
// of each candidate as the shell's search does it; reports errno on failure.
// It shares the intermediate child's memory until the exec (vfork), so the
// handlers are reset before any signal is let through.
[[noreturn]] void execProgram(int reportFd, const char* dir, const std::vector<std::string>& candidates,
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
    if (*dir && chdir(dir) != 0)
        reportAndExit(reportFd, TStage::Chdir, errno);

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
    reportAndExit(reportFd, TStage::Exec, err);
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
    default:
        return std::string("out of resources (") + std::strerror(err) + ")";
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

TStartResult StartDetached(const std::vector<std::string>& Words, const std::string& Dir)
{
    const std::string program = Words.empty() ? std::string() : Words.front();
    if (activeRecorder) {
        std::string dir = Dir;
        if (dir.empty()) {
            char* cwd = getcwd(nullptr, 0);
            dir = cwd ? cwd : "";
            std::free(cwd);
        }
        activeRecorder->Calls.push_back({"", 0, Words, dir});
        if (activeRecorder->Error != 0)
            return failure(program, Dir, TStage::Exec, activeRecorder->Error);
        return {};
    }
    if (program.empty())
        return failure(program, Dir, TStage::Exec, ENOENT);

    // Everything the children need is made here: between fork and exec a
    // process with threads may only make system calls.
    std::vector<std::string> words = Words;
    words.front() = ResolveProgramWord(program);
    const std::vector<std::string> candidates = candidatesFor(words.front());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const char* dir = Dir.c_str();

    // The pipe closes on exec: end of file means the program runs, a report
    // on it means it did not start.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return failure(program, Dir, TStage::Fork, errno);

    pid_t child = fork();
    if (child < 0) {
        const int err = errno;
        close(report[0]);
        close(report[1]);
        return failure(program, Dir, TStage::Fork, err);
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
            reportAndExit(report[1], TStage::Fork, errno);
        if (grandchild == 0)
            execProgram(report[1], dir, candidates, argv.data());
        _exit(0);
    }

    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    TReport r{};
    ssize_t got;
    do
        got = read(report[0], &r, sizeof r);
    while (got < 0 && errno == EINTR);
    const int readErr = errno;
    close(report[0]);
    if (got < 0)
        return failure(program, Dir, TStage::Fork, readErr);
    if (got == 0)
        return {};
    return failure(program, Dir, r.Stage, r.Err, words.front());
}

int WinExec(const std::string& CmdLine, int CmdShow)
{
    TCommandWords split = SplitCommandLine(CmdLine);
    if (activeRecorder) {
        const TStartResult r = StartDetached(split.Words, "");
        activeRecorder->Calls.back().CmdLine = CmdLine;
        activeRecorder->Calls.back().CmdShow = CmdShow;
        return r ? startedOk : codeForErrno(r.Error);
    }
    if (!split.Balanced || split.Words.empty())
        return fileNotFound;
    const TStartResult r = StartDetached(split.Words, "");
    return r ? startedOk : codeForErrno(r.Error);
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
