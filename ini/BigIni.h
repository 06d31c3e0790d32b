// Unit BigIni: an in-memory INI file store for big files.
//
// The whole file is held in memory as an ordered list of sections, each an
// ordered list of text lines, and written back in one pass when something
// changed. Strings are 8-bit byte strings, taken without code-page
// conversion; lines are at most 255 bytes.
//
// File format read:
//   - CR, CR LF and a lone LF end a line (a lone LF too, since editors on this
//     host end lines with LF alone); the first byte 26 (Ctrl-Z) ends the text.
//   - A line keeps its first 255 bytes; the rest up to the line end is skipped.
//   - Empty lines are ignored. A header is a line whose first byte is "[" and
//     whose last is "]"; the name is what lies between, unchanged.
//   - Other lines belong to the current section; lines before the first
//     header are dropped. The load flags act on them in this order: drop
//     comment lines (";" first), drop blanks and tabs around the first "=",
//     drop matching quotes around the value, trim bytes 0-32 at the right,
//     drop lines without "=".
// File format written (FlushFile; ReadAll as a list):
//   for each section with lines: "[" name "]", its lines, one empty line;
//   every line ends with CR LF; a store without lines is a 0-byte file.
//   No name, key or value written holds a line end (CR, LF) or a Ctrl-Z, so
//   each written line reads back as that one line.
//
// Section names compare ignoring the case of A-Z (CompareText, ini/RunTime.h).
// After every completed operation no two sections have names equal in that
// sense. Lookups are served by hash indexes kept in step with the lists; they
// give exactly the results of the linear searches described at each method.
#pragma once

#include "ini/LineList.h"
#include "ini/RunTime.h"
#include "ini/SectionList.h"
#include "ini/StringList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Size in bytes of the text buffer the store's file access was designed
// around. The store reads a file in 256 KiB blocks into memory that keeps the
// whole text and writes through a buffer of up to 1 MiB; this value and
// TextBufferSize change no result and no buffer size.
constexpr int IniTextBufferSize = 16384;

// 1-based position of the first occurrence of Substr in S, compared exactly;
// 0 when there is none or Substr is empty.
int AnsiPos(std::string_view Substr, std::string_view S) noexcept;

class TReadCache;

// The INI store bound to one file.
//
// Errors: a missing file is no error. Any other input/output error raises
// EInOutError (ini/RunTime.h) with the host's error code; see each operation for
// the state the store is left in.
//
// Section names passed to the operations are cut after 253 bytes, and those
// passed to an operation that may create or erase a section (writes,
// DeleteKey, EraseSection) at their first line end (CR or LF) or Ctrl-Z too,
// so that every section held is written as one header line of at most 255
// bytes and reads back under the same name. Reads take a name as it is: no
// section held holds a line end, so a name with one finds nothing (and the
// reads spend nothing on looking for one). Remembered positions that are no valid
// position (after a caller changed SectionNames() directly) count as 0.
//
// Freeing: the destructor never throws. Call Destroy() first: it flushes
// unsaved changes and raises EInOutError if that fails, leaving the store
// intact and usable; after it succeeds, delete the object. A store deleted
// with unsaved changes and without Destroy() tries one flush in the
// destructor and reports a failure on stderr rather than losing it silently.
class TBigIniFile : public TObject {
public:
    // Binds the store to FileName and loads it with all load flags clear.
    // Missing file: empty store. I/O error: EInOutError, no store results.
    explicit TBigIniFile(const std::string& FileName);
    ~TBigIniFile() override;

    TBigIniFile(const TBigIniFile&) = delete;
    TBigIniFile& operator=(const TBigIniFile&) = delete;

    // Value of aKey in aSection: the text after the first "=" of the first
    // line whose key equals aKey ignoring the case of A-Z, provided a line
    // begins with aKey + "=" exactly. Missing section or key: aDefault.
    virtual std::string ReadString(const std::string& aSection, const std::string& aKey,
                                   const std::string& aDefault);
    // Stores aKey "=" aValue (cut after 255 bytes) in place of the first line
    // beginning with aKey + "=", or appends it, creating a missing section at
    // the end. Marks the store only when a line changed. An empty aKey erases
    // aSection instead, or flushes when aSection and aValue are empty too.
    // A value or key holding CR or LF is cut at the first line end; the
    // format has no escape. So is one holding a Ctrl-Z (byte 26), which
    // would end the text when read. A key that is empty once cut writes
    // nothing.
    virtual void WriteString(const std::string& aSection, const std::string& aKey,
                             const std::string& aValue);
    // ReadString converted: optional blanks, sign, then decimal, or "$" / "0x"
    // and hexadecimal (32 bits). Missing or not a number: aDefault.
    virtual int32_t ReadInteger(const std::string& aSection, const std::string& aKey,
                                int32_t aDefault);
    virtual void WriteInteger(const std::string& aSection, const std::string& aKey, int32_t aValue);
    // ReadInteger not 0. Missing or not a number: aDefault.
    virtual bool ReadBool(const std::string& aSection, const std::string& aKey, bool aDefault);
    // Stores "1" or "0".
    virtual void WriteBool(const std::string& aSection, const std::string& aKey, bool aValue);
    // Appends the key of every line of aSection (text before "=", "" without
    // "=") to aStrings. Missing section: nothing.
    virtual void ReadSection(const std::string& aSection, Classes::TStrings& aStrings);
    // Replaces Strings by the section names, each with its line list attached
    // (the store's own lists: read them until the store next changes, never
    // free them).
    virtual void ReadSections(Classes::TStrings& Strings);
    // Appends the lines of aSection as stored. Missing section: nothing.
    virtual void ReadSectionValues(const std::string& aSection, Classes::TStrings& aStrings);
    // Removes aSection and its lines. Missing: nothing changes.
    virtual void EraseSection(const std::string& aSection);
    // Removes the first line beginning with aKey + "=". A missing section is
    // created empty (never written while empty); FHasChanged stays then.
    virtual void DeleteKey(const std::string& aSection, const std::string& aKey);
    // Appends the whole store in the written layout, one entry per line.
    virtual void ReadAll(Classes::TStrings& aStrings);
    // Writes the store to FileName when it changed, then clears FHasChanged
    // (also when FileName is empty and nothing is written). The new file is
    // written beside the old one and replaces it only when complete (the old
    // file's permissions kept; a symbolic link is followed and its target
    // replaced only where the link and the target are the user's own, any
    // other link refused with EInOutError EACCES naming it, nothing written;
    // a file we may not write is refused). Error: EInOutError; the
    // old file stays whole and FHasChanged stays set, so a later FlushFile
    // writes everything again. A big file is used in place under a lease;
    // should the kernel have taken the lease away by force (the process
    // stopped longer than the kernel's lease-break time, say), another
    // program may have changed or cut the file, the text loaded from it is
    // no longer whole, and writing would overwrite that program's file:
    // EInOutError ESTALE, nothing written, until the store is bound to a
    // file afresh (SetFileName).
    virtual void FlushFile();
    // Adds the sections and lines of file aName after the existing ones, read
    // with the current load flags; then removes duplicate sections (the
    // earlier survives unless the callback decides otherwise) and, when it
    // removed any, sets FHasChanged. Without a callback a section whose name
    // is held already is dropped as soon as its header is read. Only a
    // regular file is read, up to the size it had when opened, and a
    // symbolic link only where it is the user's own (one that another user
    // owns: EInOutError EACCES naming it, nothing read). Missing file:
    // nothing. A folder: EInOutError EISDIR; a FIFO, a device or other
    // special file: EInOutError EINVAL, never opened. I/O error: EInOutError;
    // no memory for the text: EInOutError ENOMEM "Not enough memory to load
    // the file". After an error the sections and lines read whole stay,
    // duplicates kept for the callback are not removed.
    virtual void AppendFromFile(const std::string& aName);

    // Frees the store's contents: flushes unsaved changes, then clears the
    // sections. Flush error: EInOutError, the store intact and usable (delete
    // it only after Destroy succeeded).
    void Destroy();

    TSectionList* SectionNames() const noexcept { return FSectionList.get(); }

    const std::string& FileName() const noexcept { return FFileName; }
    // Flushes to the file bound so far (error: EInOutError, nothing else
    // changes), empties the store, binds it to aName and loads it;
    // FHasChanged is false afterwards.
    void SetFileName(const std::string& aName);

    // Consulted by the next load that finds duplicate sections.
    const TEraseSectionCallback& EraseSectionCallback() const noexcept { return FEraseSectionCallback; }
    void SetEraseSectionCallback(TEraseSectionCallback aCallback) { FEraseSectionCallback = std::move(aCallback); }

    // Load flags; they act on the next load (SetFileName, AppendFromFile).
    bool FlagDropCommentLines() const noexcept { return FFlagDropCommentLines; }
    void SetFlagDropCommentLines(bool aValue) noexcept { FFlagDropCommentLines = aValue; }
    bool FlagFilterOutInvalid() const noexcept { return FFlagFilterOutInvalid; }
    void SetFlagFilterOutInvalid(bool aValue) noexcept { FFlagFilterOutInvalid = aValue; }
    bool FlagDropWhiteSpace() const noexcept { return FFlagDropWhiteSpace; }
    void SetFlagDropWhiteSpace(bool aValue) noexcept { FFlagDropWhiteSpace = aValue; }
    bool FlagDropApostrophes() const noexcept { return FFlagDropApostrophes; }
    void SetFlagDropApostrophes(bool aValue) noexcept { FFlagDropApostrophes = aValue; }
    bool FlagTrimRight() const noexcept { return FFlagTrimRight; }
    void SetFlagTrimRight(bool aValue) noexcept { FFlagTrimRight = aValue; }

protected:
    std::string FFileName;
    bool FHasChanged = false;
    std::unique_ptr<TSectionList> FSectionList;
    int FPrevSectionIndex = 0;
    TEraseSectionCallback FEraseSectionCallback;
    int FTextBufferSize = IniTextBufferSize;
    bool FFlagDropCommentLines = false;
    bool FFlagFilterOutInvalid = false;
    bool FFlagDropWhiteSpace = false;
    bool FFlagDropApostrophes = false;
    bool FFlagTrimRight = false;

private:
    // Finds aSection starting at FPrevSectionIndex (wrapping around) and in it
    // the first line beginning with aKey + "=". Missing section: created at
    // the end when CreateNew. Returns the line's position or -1;
    // FoundStringList is the section's lines or nullptr.
    int FindItemIndex(const std::string& aSection, const std::string& aKey, bool CreateNew,
                      TStringList*& FoundStringList);
    void ClearSectionList();
    void LoadFile(const std::string& aName);

    // Serves ReadString outside a run of reads in one section.
    std::unique_ptr<TReadCache> FReadCache;
    // One for each text loaded in place: set once the text is no longer its
    // file's (LeasedMap.h).
    std::vector<std::shared_ptr<const std::atomic<bool>>> FTextsLost;
};

// TBigIniFile with two more properties.
class TBiggerIniFile : public TBigIniFile {
public:
    using TBigIniFile::TBigIniFile;

    bool HasChanged() const noexcept { return FHasChanged; }
    void SetHasChanged(bool aValue) noexcept { FHasChanged = aValue; }
    int TextBufferSize() const noexcept { return FTextBufferSize; }
    void SetTextBufferSize(int aValue) noexcept { FTextBufferSize = aValue; }
};

// The program's store: the running executable's full path (/proc/self/exe)
// with its extension replaced by ".ini", or ".ini" appended when the name has
// none. Error reading the executable's path: EInOutError.
class TAppIniFile : public TBiggerIniFile {
public:
    TAppIniFile();
};

// The file TAppIniFile binds: ProgramIniName(), or, where the program folder
// is not the user's to write (a system-wide install), the same name in
// UserConfigFolder(MakeFolder). Error reading the executable's path or
// making that folder: EInOutError.
std::string AppIniName(bool MakeFolder = true);
// The running executable's full path with its extension replaced by ".ini",
// or ".ini" appended when the name has none: the settings file beside the
// program. Error reading the executable's path: EInOutError.
std::string ProgramIniName();
// The folder of the running executable, without a trailing "/".
std::string AppFolder();
// True when the user may make and replace files in AppFolder().
bool AppFolderWritable();
// The user's own folder for the settings: $XDG_CONFIG_HOME/tovra (an
// absolute $XDG_CONFIG_HOME; else ~/.config/tovra). MakeFolder: made mode
// 0700 when missing, and one that is a link or someone else's raises
// EInOutError; else the name alone, nothing made or checked. No home
// folder: EInOutError ENOENT.
std::string UserConfigFolder(bool MakeFolder = true);
