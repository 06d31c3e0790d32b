// Widget tests run without a display; discovery runs this binary without the
// test environment, so the platform is chosen here before Qt starts.
#include "tests/TestDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

// This binary, for the tests that start it as a probe.
std::string barTestsExe;

namespace {

// Probe mode: a started program reports its descriptors, parent, session
// and signal state into a record it moves into place when complete.
int runProbe(const char* RecordPath)
{
    std::set<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                fds.insert(std::atoi(e->d_name));
        fds.erase(dirfd(d));
        closedir(d);
    }
    std::ostringstream out;
    out << "fds";
    for (int fd : fds)
        out << ' ' << fd;
    out << "\nppid " << getppid() << "\nsid " << getsid(0) << "\n";
    std::ifstream status("/proc/self/status");
    for (std::string l; std::getline(status, l);)
        if (l.rfind("SigBlk:", 0) == 0 || l.rfind("SigIgn:", 0) == 0)
            out << l << "\n";
    const std::string tmp = std::string(RecordPath) + ".tmp";
    std::ofstream(tmp) << out.str();
    return std::rename(tmp.c_str(), RecordPath) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--launch-probe")
        return runProbe(argv[2]);
    barTestsExe = std::filesystem::canonical("/proc/self/exe").string();
    TTestDesktopArgs desktop(argc, argv);
    QApplication app(desktop.Count, desktop.Args.data());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
