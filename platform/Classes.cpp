#include "platform/Classes.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

void ShowException(const std::exception& E)
{
    const std::string title = Application ? Application->Title() : std::string("Tovra");
    // The box is gone once closed; the line on standard error stays in the
    // session's log. One line per message, so its line breaks become spaces.
    std::string line = E.what();
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::fprintf(stderr, "tovra: %s\n", line.c_str());
    std::fflush(stderr);
    DialogHost().ErrorBox(title, E.what());
}

void Dispatch(const TNotifyEvent& Handler, TObject* Sender)
{
    if (!Handler)
        return;
    Dispatch([&] { Handler(Sender); });
}

void Dispatch(const std::function<void()>& Call)
{
    if (!Call)
        return;
    try {
        Call();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception("Unknown error"));
    }
}

TComponent::TComponent(TComponent* Owner, std::string Name) : FOwner(Owner), FName(std::move(Name))
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (FOwner) {
        auto& list = FOwner->FComponents;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        delete c; // removes itself from the list
    }
}

std::vector<std::string> SplitTextLines(std::string_view Text)
{
    constexpr size_t MaxLine = 255;
    const size_t end = std::min(Text.find('\x1A'), Text.size());
    std::vector<std::string> lines;
    size_t start = 0;
    auto add = [&](size_t stop) {
        lines.push_back(CutUtf8(std::string(Text.substr(start, stop - start)), MaxLine));
    };
    size_t i = 0;
    while (i < end) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            add(i);
            i += (c == '\r' && i + 1 < end && Text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < end)
        add(end);
    return lines;
}

std::string JoinTextLines(const std::vector<std::string>& Lines)
{
    std::string out;
    for (const std::string& l : Lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

void TStrings::SetStrings(const std::vector<std::string>& Lines)
{
    Clear();
    for (const std::string& l : Lines)
        Add(l);
}

int TStrings::Add(const std::string& S)
{
    const int index = Count();
    Insert(index, S);
    return index;
}

int TStrings::IndexOf(const std::string& S) const
{
    for (int i = 0; i < Count(); ++i)
        if (lstrcmpi(Strings(i), S) == 0)
            return i;
    return -1;
}

std::vector<std::string> TStrings::ToVector(const TStrings& Source)
{
    std::vector<std::string> v;
    v.reserve(static_cast<size_t>(Source.Count()));
    for (int i = 0; i < Source.Count(); ++i)
        v.push_back(Source.Strings(i));
    return v;
}

void TStrings::LoadFromFile(const std::string& FileName)
{
    std::error_code ec;
    std::ifstream in(FileName, std::ios::binary);
    if (FileName.empty() || !in || std::filesystem::is_directory(FileName, ec))
        throw EFOpenError(ExpandFileName(FileName));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EFOpenError(ExpandFileName(FileName));
    SetStrings(SplitTextLines(text));
}

// The new text goes to a temporary file beside the old one, which it
// replaces only once it is complete and on the disk: a write that fails
// (a full disk, say) leaves the old file whole. A symbolic link is
// followed, so its target is replaced; an existing file keeps its
// permissions, and one the user may not write is refused as before.
void TStrings::SaveToFile(const std::string& FileName) const
{
    if (FileName.empty())
        throw EFCreateError(ExpandFileName(FileName));
    std::string target = FileName;
    if (char* real = ::realpath(FileName.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        throw EFCreateError(ExpandFileName(FileName));
    // Created as any new file is (the umask applies); a name in use is skipped.
    std::string temp;
    int fd = -1;
    for (unsigned n = 0; fd < 0 && n < 100; ++n) {
        temp = target + ".new" + std::to_string(::getpid()) + "-" + std::to_string(n);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EFCreateError(ExpandFileName(FileName));

    const std::string text = JoinTextLines(ToVector(*this));
    int error = 0;
    for (size_t done = 0; done < text.size() && !error;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (!error && ((exists && ::fchmod(fd, old.st_mode & 07777) != 0) || ::fsync(fd) != 0))
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        RaiseInOutError(error);
    }
}

void TStrings::CheckIndex(int Index, int Limit) const
{
    if (Index < 0 || Index >= Limit)
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}
