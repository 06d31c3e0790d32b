#include "platform/Classes.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include "ini/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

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

// The new text replaces the old file whole or not at all, and a kill during
// the save leaves no temporary behind (ini/AtomicFile.h). A symbolic link is
// followed, so its target is replaced; an existing file keeps its
// permissions, and one the user may not write, or that is no regular file, is
// refused as before.
void TStrings::SaveToFile(const std::string& FileName) const
{
    struct stat old {};
    if (FileName.empty() || (::stat(FileName.c_str(), &old) == 0 && !S_ISREG(old.st_mode)))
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
