#include "platform/Classes.h"

#include "ini/AtomicFile.h"
#include "ini/LineFormat.h"
#include "ini/RegularFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        out += IniLine::CutAtLineEnd(l);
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

namespace {

// ReadRegularFile, the file opened with OpenFlags added.
std::string readRegularFile(const std::string& FileName, std::size_t MaxBytes, int OpenFlags)
{
    struct stat st {};
    const int fd = FileName.empty() ? -1 : OpenRegularFile(FileName, OpenFlags, st);
    if (fd < 0)
        throw EFOpenError(ExpandFileName(FileName));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > MaxBytes)
        RaiseInOutError(EFBIG);
    std::string text;
    try {
        text.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        RaiseInOutError(ENOMEM);
    }
    // The file may change while it is read: what is there now, up to the
    // bound, is read; a file grown past it is refused.
    std::size_t done = 0;
    for (;;) {
        if (done == text.size()) {
            if (text.size() > MaxBytes)
                RaiseInOutError(EFBIG);
            try {
                text.resize(std::min(MaxBytes + 1, std::max<std::size_t>(4096, text.size() * 2)));
            } catch (const std::bad_alloc&) {
                RaiseInOutError(ENOMEM);
            }
        }
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseInOutError(errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > MaxBytes)
        RaiseInOutError(EFBIG);
    text.resize(done);
    return text;
}

} // namespace

std::string ReadRegularFile(const std::string& FileName, std::size_t MaxBytes)
{
    return readRegularFile(FileName, MaxBytes, 0);
}

// A text file is read through a symbolic link only where the link is the
// user's own: the lines would otherwise come from a file of the user's that
// another user pointed at, and a save would write them out beside them.
void TStrings::LoadFromFile(const std::string& FileName)
{
    const std::string target = FileName.empty() ? FileName : AtomicFile::ReadTarget(FileName);
    SetStrings(SplitTextLines(readRegularFile(target, MaxTextFile, O_NOFOLLOW)));
}

// The new text replaces the old file whole or not at all, and a kill during
// the save leaves no temporary behind (ini/AtomicFile.h). A symbolic link is
// followed, so its target is replaced, only where the link and the target
// are the user's own (AtomicFile::WriteTarget; any other link: its
// EInOutError, naming the link); an existing file keeps its permissions, and
// one the user may not write, or that is no regular file, is refused.
void TStrings::SaveToFile(const std::string& FileName) const
{
    struct stat old {};
    if (FileName.empty())
        throw EFCreateError(ExpandFileName(FileName));
    if (const std::string target = AtomicFile::WriteTarget(FileName);
        ::stat(target.c_str(), &old) == 0 && !S_ISREG(old.st_mode))
        throw EFCreateError(ExpandFileName(FileName));
    const std::string text = JoinTextLines(ToVector(*this));
    std::optional<AtomicFile::TReplacement> file;
    try {
        file.emplace(FileName, text.size());
    } catch (const EInOutError&) {
        throw EFCreateError(ExpandFileName(FileName));
    }
    file->Put(text);
    file->Commit();
}

void TStrings::CheckIndex(int Index, int Limit) const
{
    if (Index < 0 || Index >= Limit)
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}
