#pragma once
// Files and processes for the tests that start real programs: the scripts
// they start, the waits for what those programs write, the started
// programs still this process's children, the descriptors it holds, and the
// probe a test binary becomes when it is started as the program.
//
// Started programs are detached, so a wait is the only way to meet them; a
// wait's bound only keeps a broken start from hanging the test.

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <unistd.h>

// The file's bytes; what could be read of it when reading fails (as it does
// for a process under /proc that ends meanwhile: the stream buffer's error
// stops the copy instead of leaving it as an exception).
inline std::string fileText(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::vector<std::string> fileLines(const std::filesystem::path& Path)
{
    std::vector<std::string> out;
    std::istringstream in(fileText(Path));
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Writes an executable script (Text begins with its "#!" line).
inline void writeScript(const std::filesystem::path& Path, const std::string& Text,
                        std::filesystem::perms Mode = std::filesystem::perms(0755))
{
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
    std::filesystem::permissions(Path, Mode);
}

// A script that records its directory and its arguments after the first,
// one per line in brackets, into the file its first argument names; it
// moves the record into place only when it is complete.
inline constexpr char RecorderScript[] =
    "#!/bin/sh\n"
    "out=\"$1\"; shift\n"
    "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

// Waits for a file that a started program writes.
inline bool waitForFile(const std::filesystem::path& Path, std::chrono::seconds Limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (!std::filesystem::exists(Path)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The descriptors open in the process of ProcFdDir ("/proc/self/fd"), less
// the one that reads the folder.
inline std::set<int> openDescriptors(const char* ProcFdDir)
{
    std::set<int> out;
    DIR* d = opendir(ProcFdDir);
    if (!d)
        return out;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            out.insert(std::stoi(e->d_name));
    out.erase(dirfd(d));
    closedir(d);
    return out;
}

// Processes whose parent is this process, zombies included: "<pid> <state>".
inline std::vector<std::string> childProcesses()
{
    std::vector<std::string> out;
    const std::string me = std::to_string(getpid());
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = fileText(e.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me)
            out.push_back(name + " " + state);
    }
    return out;
}

// Started programs are this process's children until they end; the event
// loop reaps each as it ends. Runs the loop until none is left, zombies
// included.
inline bool noChildrenLeft(std::chrono::seconds Limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (!childProcesses().empty()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Probe mode of a test binary started as the program: it reports what it
// inherited into RecordPath, moved into place when complete, one line each:
//   fds 0 1 2                            its open descriptors
//   leads its own session and group      (or: shares a session or group)
//   ppid <n>
//   sid <n>
//   SigBlk:\t<mask>
//   SigIgn:\t<mask>
// Result: the probe's exit code.
inline int runStartProbe(const char* RecordPath)
{
    std::ostringstream out;
    out << "fds";
    for (int fd : openDescriptors("/proc/self/fd"))
        out << ' ' << fd;
    out << "\n"
        << (getsid(0) == getpid() && getpgid(0) == getpid() ? "leads its own session and group"
                                                             : "shares a session or group")
        << "\nppid " << getppid() << "\nsid " << getsid(0) << "\n";
    std::istringstream status(fileText("/proc/self/status"));
    for (std::string l; std::getline(status, l);)
        if (l.rfind("SigBlk:", 0) == 0 || l.rfind("SigIgn:", 0) == 0)
            out << l << "\n";
    const std::string tmp = std::string(RecordPath) + ".tmp";
    std::ofstream(tmp) << out.str();
    return std::rename(tmp.c_str(), RecordPath) == 0 ? 0 : 1;
}
