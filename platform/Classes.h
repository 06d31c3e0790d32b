#pragma once
// Components, string lists and the one dispatch point of every event.

#include "platform/SysUtils.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using TNotifyEvent = std::function<void(TObject* Sender)>;

// The one way an event reaches its handler. The handler runs inside try; an
// error it raises (any std::exception, Exception and its kinds included) is
// shown in the standard error box and the program goes on. Nothing ever
// leaves through a Qt slot. An empty handler does nothing.
void Dispatch(const TNotifyEvent& Handler, TObject* Sender);
// The same for a handler of any other shape, wrapped in a call.
void Dispatch(const std::function<void()>& Call);

// Shows an error in the standard error box (stop icon, OK, title "Tovra"),
// and writes it to standard error as one line, "tovra: <message>". Once the
// application is terminated (its shut-down runs) the line is all: no box.
// The box is the dialog host's; this is defined beside it (Dialogs.cpp).
void ShowException(const std::exception& E);

// A named object that owns the components created with it as owner and
// frees them, the last created first, when it is freed.
class TComponent : public TObject {
public:
    TComponent(TComponent* Owner, std::string Name);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return FName; }
    TComponent* Owner() const { return FOwner; }
    int Tag() const { return FTag; }
    void SetTag(int Tag) { FTag = Tag; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }

protected:
    // Frees the owned components now (a control does it before its widget goes).
    void DestroyComponents();

private:
    TComponent* FOwner;
    std::string FName;
    int FTag = 0;
    std::vector<TComponent*> FComponents;
};

// Text file lines: CR LF, a lone CR and a lone LF each end a line; a Ctrl-Z
// ends the text; every other byte, tabs included, belongs to the line; a line
// is cut to 255 bytes (never inside a UTF-8 sequence). Text after the last
// line end is a line of its own when it is not empty.
std::vector<std::string> SplitTextLines(std::string_view Text);
// Every line followed by CR LF; a line is written up to its first line end
// (CR or LF) or Ctrl-Z, so that no entry ever becomes two lines (or ends the
// text).
std::string JoinTextLines(const std::vector<std::string>& Lines);

// The whole contents of a file the program reads, which must be a regular
// file (ini/RegularFile.h) of at most MaxBytes. Opening never waits (a FIFO
// with no writer) and nothing is read before the kind and size are known, so
// a FIFO or a device never hangs the program or fills its memory. Failures: a
// file that cannot be opened, EFOpenError "Cannot open file <full name>"; a
// folder, EInOutError 21 (EISDIR); a FIFO, device or socket, EInOutError 22
// (EINVAL); a file above MaxBytes, EInOutError 27 (EFBIG); no memory for it,
// EInOutError 12 (ENOMEM); a failed read, the host's error.
std::string ReadRegularFile(const std::string& FileName, std::size_t MaxBytes);

// An ordered list of strings. Bad index: EStringListError.
class TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual std::string Strings(int Index) const = 0;
    virtual void Put(int Index, const std::string& S) = 0;
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    // Replaces the whole list at once.
    virtual void SetStrings(const std::vector<std::string>& Lines);

    int Add(const std::string& S);
    // First entry equal to S ignoring the case of A to Z, or -1.
    int IndexOf(const std::string& S) const;
    void Assign(const TStrings& Source) { SetStrings(ToVector(Source)); }
    static std::vector<std::string> ToVector(const TStrings& Source);

    // Replaces the list by the lines of a text file (rules above), read by
    // ReadRegularFile with a bound of MaxTextFile, through a symbolic link
    // only where the link is the user's (another user's: EInOutError naming
    // it); its errors leave the list unchanged.
    void LoadFromFile(const std::string& FileName);
    // The text files the program reads (the section names) are small.
    static constexpr std::size_t MaxTextFile = 1 << 20;
    // Writes every entry followed by CR LF (JoinTextLines), replacing the
    // file. A file that cannot be created: EFCreateError "Cannot create file
    // <full name>"; a symbolic link that is not the user's, or that leads to
    // another user's file: EInOutError naming it, nothing written; a failed
    // write: EInOutError.
    void SaveToFile(const std::string& FileName) const;

protected:
    void CheckIndex(int Index, int Limit) const;
};
