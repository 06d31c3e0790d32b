#include "host/Launch.h"

#include "host/DesktopEntry.h"
#include "host/StartupNotify.h"
#include "ini/RunTime.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace {

// The user's home folder: HOME, else the account's; "" when neither names one.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// A file name made absolute against the current directory, normalised; one
// that cannot be made absolute stays as it is.
std::string absoluteName(const std::string& FileName)
{
    if (FileName.empty())
        return FileName;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(FileName, ec);
    return ec ? FileName : p.lexically_normal().string();
}

void launchDesktopEntry(const std::vector<std::string>& Words, const std::vector<std::string>& Files)
{
    const std::string entry = absoluteName(Words.front());
    std::vector<std::string> files;
    for (size_t i = 1; i < Words.size(); ++i)
        files.push_back(absoluteName(Words[i]));
    for (const std::string& f : Files)
        files.push_back(absoluteName(f));
    const TDesktopCommand command = DesktopEntryCommand(entry, files);
    if (command.Path.empty()) {
        if (const std::string home = homeFolder(); !home.empty()) {
            try {
                ChDir(home);
            } catch (const EInOutError&) {
                // The current directory stays.
            }
        }
    } else {
        // A Path that cannot be entered is a fault of the entry.
        try {
            ChDir(command.Path);
        } catch (const EInOutError& E) {
            throw Exception(entry + ": its Path \"" + command.Path + "\" cannot be entered (" + E.what() + ")");
        }
    }
    for (const std::vector<std::string>& argv : command.Instances) {
        // The program gets the launch's id; the desktop shows the launch
        // until the program's window appears.
        const std::string id =
            command.StartupNotify ? StartupNoticeBegin(command.Name, command.Icon, argv.front()) : std::string();
        const TStartResult started = StartDetached(argv, "", id);
        if (!started) {
            StartupNoticeRemove(id);
            throw Exception(entry + ": " + started.Message);
        }
    }
}

} // namespace

std::string ProgramFolder(const TCommandWords& Words)
{
    if (Words.Words.empty())
        return {};
    const std::string& program = Words.Words.front();
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

void Launch(const TCommandWords& Words, const std::vector<std::string>& Files, const std::string& StartDir)
{
    if (Words.Words.empty())
        throw Exception("Cannot start \"\": the command line is blank");
    if (!Words.Balanced)
        throw Exception("Cannot start \"" + Words.Words.front() + "\": a quote in the command line is not closed");
    if (IsDesktopEntry(Words.Words.front())) {
        launchDesktopEntry(Words.Words, Files);
        return;
    }
    std::vector<std::string> argv = Words.Words;
    argv.insert(argv.end(), Files.begin(), Files.end());
    // A relative folder in the program word is taken from the directory
    // current before the change, so "sub/prog" starts sub/prog, not sub/sub/prog.
    argv.front() = ResolveProgramWord(argv.front());
    if (!StartDir.empty())
        ChDir(StartDir);
    // A plain program knows nothing of startup notification: the desktop is
    // told of the launch, and the bar ends the feedback once the program's
    // window appears or the program ends (StartupNoticeWatch).
    const std::string& program = argv.front();
    const std::string name = program.substr(program.rfind('/') + 1);
    const std::string id = StartupNoticeBegin(name, "", program);
    const TStartResult started = StartDetached(argv, "", id);
    if (!started) {
        StartupNoticeRemove(id);
        throw Exception(started.Message);
    }
    StartupNoticeWatch(id, started.Pid, program);
}
