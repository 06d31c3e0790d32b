// Unit BigIni: the store's operations, in the order of the class. Its parts
// live beside it:
//   NameIndex     the hash index of names behind every lookup
//   LineList      a section's line list and its key lookups
//   SectionList   the section list, its name lookups, duplicate removal
//   ReadCache     reads that jump between sections, through one table
//   TextSource    a file's text: read into a buffer, or leased in place
//   LineScanner   where one line of a file becomes one entry of a section
//   Spans         a big text scanned on several threads, then merged
//   AtomicFile    the flush's writer and the replacing of the old file
#include "ini/BigIni.h"

#include "ini/AtomicFile.h"
#include "ini/LineFormat.h"
#include "ini/LineScanner.h"
#include "ini/ReadCache.h"
#include "ini/Spans.h"
#include "ini/TextSource.h"

#include <cerrno>
#include <climits>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using IniLine::Cut255;
using IniLine::MaxLine;

namespace {

// Section names the callers pass are cut so that every section held can be
// written as one header line and read back under the same name.
std::string_view SectionArg(const std::string& aSection)
{
    return std::string_view(aSection).substr(0, IniLine::MaxSectionName);
}

// A section name that an operation may create or remove is also cut at its
// first line end, so that no header line written can hold one. Reads take
// the name as it is: no section held holds a line end, so a name with one
// finds nothing, and the reads stay free of the scan.
std::string_view WrittenSectionArg(const std::string& aSection)
{
    return IniLine::CutAtLineEnd(aSection).substr(0, IniLine::MaxSectionName);
}

// A value as ReadString returns it. One that does not fit in the string
// itself gets a block of the size the longest line needs, whatever its
// length: a caller that lets go of one value and reads the next is then
// handed the same block straight back by the allocator.
std::string ValueOf(std::string_view Value)
{
    std::string s;
    if (Value.size() > s.capacity())
        s.reserve(MaxLine);
    s.append(Value);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and freeing

TBigIniFile::TBigIniFile(const std::string& FileName)
    : FSectionList(std::make_unique<TSectionList>())
{
    try {
        SetFileName(FileName);
    } catch (...) {
        ClearSectionList();
        throw;
    }
}

TBigIniFile::~TBigIniFile()
{
    if (FHasChanged) {
        // Freed without Destroy(): one last attempt, and a failure is told
        // rather than lost silently, since a destructor cannot raise it.
        try {
            TBigIniFile::FlushFile();
        } catch (const std::exception& e) {
            std::cerr << "tovra: unsaved changes to \"" << FFileName
                      << "\" could not be written: " << e.what() << std::endl;
        } catch (...) {
            std::cerr << "tovra: unsaved changes to \"" << FFileName
                      << "\" could not be written" << std::endl;
        }
    }
    ClearSectionList();
}

void TBigIniFile::Destroy()
{
    FlushFile();
    ClearSectionList();
    FPrevSectionIndex = 0;
    FSectionList->FPrevIndex = 0;
}

void TBigIniFile::ClearSectionList()
{
    if (FReadCache)
        FReadCache->Clear();
    if (!FSectionList)
        return;
    for (int i = 0, n = FSectionList->Count(); i < n; ++i)
        delete FSectionList->GetSectionItems(i);
    FSectionList->Clear();
}

void TBigIniFile::SetFileName(const std::string& aName)
{
    FlushFile();
    ClearSectionList();
    FPrevSectionIndex = 0;
    FSectionList->FPrevIndex = 0;
    FTextsLost.clear();
    FFileName = aName;
    if (!aName.empty())
        AppendFromFile(aName);
    FHasChanged = false;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// The whole text of Source through Scanner, the way Source chose. Text
// scanned in spans has its sections counted before they are added, so the
// name index is made for that many; text scanned in one go adds its sections
// as it goes, and room for a section per KiB up front spares most of the
// index's growth.
void ScanText(IniLoad::TTextSource& Source, IniLoad::TLineScanner& Scanner)
{
    using TWay = IniLoad::TTextSource::TWay;
    IniLoad::TSink main;
    switch (Source.Way()) {
    case TWay::InPlaceInSpans:
        main.current = IniLoad::ScanInSpans(Scanner, Source.Data(), Source.Length());
        break;
    case TWay::InPlace: {
        Scanner.Sections().KeepIndex(Source.Size() / 1024);
        char* lineStart = Source.Data();
        char* scanPos = Source.Data();
        Scanner.Scan(main, lineStart, scanPos, Source.Data() + Source.Length(), true);
        break;
    }
    case TWay::ReadInPlaceInSpans:
    case TWay::ReadInSpans:
        if (Source.ReadInSpans(Scanner, main.current))
            break;
        [[fallthrough]];
    case TWay::ReadInChunks:
        Scanner.Sections().KeepIndex(Source.Size() / 1024);
        Source.ReadAll([&](char*& lineStart, char*& scanPos, char* end, bool atEof) {
            return Scanner.Scan(main, lineStart, scanPos, end, atEof);
        });
        break;
    }
    if (main.current)
        main.current->ShrinkToFit();
}

} // namespace

void TBigIniFile::AppendFromFile(const std::string& aName)
{
    FPrevSectionIndex = 0;
    try {
        LoadFile(aName);
    } catch (const std::bad_alloc&) {
        // Told like any other load error; what was read whole stays.
        throw EInOutError(ENOMEM, "Not enough memory to load the file");
    }
}

void TBigIniFile::LoadFile(const std::string& aName)
{
    IniLoad::TTextSource source;
    if (!source.Open(aName))
        return; // no such file: nothing to add
    source.Prepare();
    if (source.Lost())
        FTextsLost.push_back(source.Lost());
    const IniLoad::TLoadFlags flags{FFlagDropCommentLines, FFlagDropWhiteSpace, FFlagDropApostrophes,
                                    FFlagTrimRight, FFlagFilterOutInvalid};
    // With a callback, the callback decides about duplicates afterwards.
    IniLoad::TLineScanner scanner(flags, source.Buffer(), *FSectionList, static_cast<bool>(FEraseSectionCallback));
    ScanText(source, scanner);
    if (FSectionList->EraseDuplicates(FEraseSectionCallback) || scanner.DroppedDuplicate())
        FHasChanged = true;
    source.Close();
}

// ---------------------------------------------------------------------------
// Reading

int TBigIniFile::FindItemIndex(const std::string& aSection, const std::string& aKey,
                               bool CreateNew, TStringList*& FoundStringList)
{
    const std::string_view section = CreateNew ? WrittenSectionArg(aSection) : SectionArg(aSection);
    FoundStringList = nullptr;
    const int n = FSectionList->Count();
    int SectionIndex = -1;
    if (n > 0) {
        const int start = FPrevSectionIndex >= 0 && FPrevSectionIndex < n ? FPrevSectionIndex : 0;
        SectionIndex = FSectionList->FindFrom(section, start);
        // Found: the search stops there. Not found: it stops just before
        // where it began.
        FPrevSectionIndex = SectionIndex >= 0 ? SectionIndex : (start > 0 ? start - 1 : n - 1);
    }
    if (SectionIndex < 0) {
        if (CreateNew) {
            auto* lines = new TStringList;
            try {
                FPrevSectionIndex = FSectionList->AddSection(section, lines);
            } catch (...) {
                delete lines;
                throw;
            }
            FoundStringList = lines;
        }
        return -1;
    }
    FoundStringList = FSectionList->GetSectionItems(SectionIndex);
    return FoundStringList->IndexOfName(aKey);
}

std::string TBigIniFile::ReadString(const std::string& aSection, const std::string& aKey,
                                    const std::string& aDefault)
{
    // A read outside a run in the section found last goes to the read cache
    // first; what it cannot answer, the search below does, as it finds the
    // same section, line and value.
    const int n = FSectionList->Count();
    TStringList* lines = nullptr;
    if (n > 0 && !aKey.empty()) {
        const int start = FPrevSectionIndex >= 0 && FPrevSectionIndex < n ? FPrevSectionIndex : 0;
        if (!FReadCache)
            FReadCache = std::make_unique<TReadCache>();
        int found;
        std::string_view line;
        switch (FReadCache->Find(*FSectionList, start, SectionArg(aSection), aKey, found, line)) {
        case TReadCache::TAnswer::Line:
            FPrevSectionIndex = found;
            return ValueOf(line.substr(aKey.size() + 1));
        case TReadCache::TAnswer::InRun:
            // What FindItemIndex finds: the section where its search starts.
            FPrevSectionIndex = start;
            lines = FSectionList->GetSectionItems(start);
            break;
        case TReadCache::TAnswer::Ask:
            break;
        }
    }
    // FindItemIndex without its key lookup: both key scans run together.
    if (!lines)
        FindItemIndex(aSection, std::string(), false, lines);
    if (!lines || aKey.empty())
        return Cut255(aDefault);
    int exact, folded;
    lines->FindKey(aKey, exact, folded);
    if (exact < 0)
        return Cut255(aDefault);
    if (folded < 0)
        return std::string(); // a key holding "=": Values never matches
    // That line's key equals aKey ignoring case, so its first "=" follows it.
    const std::string_view s = lines->StringView(folded);
    return ValueOf(s.substr(aKey.size() + 1));
}

namespace {

// The number conversion ReadInteger uses: leading blanks (32), one optional
// sign, then "$" and hexadecimal digits (32 bits, taken as signed) or decimal
// digits within the signed 32-bit range; the whole text must be used.
bool StrToInt32(std::string_view S, int32_t& Value)
{
    size_t i = 0;
    while (i < S.size() && S[i] == ' ')
        ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-'))
        negative = S[i++] == '-';
    if (i < S.size() && S[i] == '$') {
        ++i;
        if (i == S.size())
            return false;
        uint64_t v = 0;
        for (; i < S.size(); ++i) {
            const char c = S[i];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else
                return false;
            v = v * 16 + d;
            if (v > 0xFFFFFFFFull)
                return false;
        }
        uint32_t u = static_cast<uint32_t>(v);
        if (negative)
            u = 0u - u;
        Value = static_cast<int32_t>(u);
        return true;
    }
    if (i == S.size())
        return false;
    uint64_t v = 0;
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > limit)
            return false;
    }
    Value = negative ? static_cast<int32_t>(0 - static_cast<int64_t>(v)) : static_cast<int32_t>(v);
    return true;
}

} // namespace

int32_t TBigIniFile::ReadInteger(const std::string& aSection, const std::string& aKey,
                                 int32_t aDefault)
{
    std::string IStr = ReadString(aSection, aKey, "");
    if (IStr.size() >= 2 && IStr[0] == '0' && (IStr[1] == 'x' || IStr[1] == 'X'))
        IStr = "$" + IStr.substr(2);
    int32_t value;
    return StrToInt32(IStr, value) ? value : aDefault;
}

bool TBigIniFile::ReadBool(const std::string& aSection, const std::string& aKey, bool aDefault)
{
    return ReadInteger(aSection, aKey, aDefault ? 1 : 0) != 0;
}

// ---------------------------------------------------------------------------
// Writing

void TBigIniFile::WriteString(const std::string& aSection, const std::string& aKey,
                              const std::string& aValue)
{
    if (aKey.empty()) {
        if (aSection.empty() && aValue.empty())
            FlushFile();
        else
            EraseSection(aSection);
        return;
    }
    // Neither key nor value may end the line (or the text): each is cut
    // there. A key that begins with a line end makes no line.
    const std::string_view cutKey = IniLine::CutAtLineEnd(aKey);
    if (cutKey.empty())
        return;
    std::string cutCopy;
    if (cutKey.size() < aKey.size())
        cutCopy = cutKey;
    const std::string& key = cutKey.size() < aKey.size() ? cutCopy : aKey;
    std::string newLine = key;
    newLine += '=';
    newLine += IniLine::CutAtLineEnd(aValue);
    if (newLine.size() > MaxLine)
        newLine.resize(MaxLine);
    TStringList* lines = nullptr;
    const int ItemIndex = FindItemIndex(aSection, key, true, lines);
    if (ItemIndex < 0) {
        lines->AddLine(newLine);
        FHasChanged = true;
    } else if (lines->StringView(ItemIndex) != newLine) {
        FHasChanged = true;
        lines->ReplaceLine(ItemIndex, newLine);
    }
}

void TBigIniFile::WriteInteger(const std::string& aSection, const std::string& aKey, int32_t aValue)
{
    WriteString(aSection, aKey, std::to_string(aValue));
}

void TBigIniFile::WriteBool(const std::string& aSection, const std::string& aKey, bool aValue)
{
    static const char* const BoolText[2] = {"0", "1"};
    WriteString(aSection, aKey, BoolText[aValue ? 1 : 0]);
}

// ---------------------------------------------------------------------------
// Erasing

void TBigIniFile::EraseSection(const std::string& aSection)
{
    const int SectionIndex = FSectionList->IndexOf(WrittenSectionArg(aSection));
    if (SectionIndex < 0)
        return;
    TStringList* lines = FSectionList->GetSectionItems(SectionIndex);
    FSectionList->DeleteSection(SectionIndex);
    delete lines;
    FSectionList->FPrevIndex = 0;
    FHasChanged = true;
    if (FPrevSectionIndex >= FSectionList->Count())
        FPrevSectionIndex = 0;
}

void TBigIniFile::DeleteKey(const std::string& aSection, const std::string& aKey)
{
    TStringList* lines = nullptr;
    const int ItemIndex = FindItemIndex(aSection, aKey, true, lines);
    if (ItemIndex >= 0) {
        FHasChanged = true;
        lines->DeleteLine(ItemIndex);
    }
}

// ---------------------------------------------------------------------------
// Listing

void TBigIniFile::ReadSection(const std::string& aSection, Classes::TStrings& aStrings)
{
    const int SectionIndex = FSectionList->IndexOf(SectionArg(aSection));
    if (SectionIndex < 0)
        return;
    TStringList* lines = FSectionList->GetSectionItems(SectionIndex);
    for (int i = 0, n = lines->Count(); i < n; ++i) {
        std::string_view name;
        aStrings.Add(IniLine::SplitName(lines->StringView(i), name) ? name : std::string_view());
    }
}

void TBigIniFile::ReadSections(Classes::TStrings& Strings)
{
    Strings.Assign(*FSectionList);
}

void TBigIniFile::ReadSectionValues(const std::string& aSection, Classes::TStrings& aStrings)
{
    const int SectionIndex = FSectionList->IndexOf(SectionArg(aSection));
    if (SectionIndex >= 0)
        aStrings.AddStrings(*FSectionList->GetSectionItems(SectionIndex));
}

void TBigIniFile::ReadAll(Classes::TStrings& aStrings)
{
    for (int i = 0, n = FSectionList->Count(); i < n; ++i) {
        TStringList* lines = FSectionList->GetSectionItems(i);
        if (!lines || lines->Count() == 0)
            continue;
        aStrings.Add(Cut255("[" + FSectionList->Strings(i) + "]"));
        aStrings.AddStrings(*lines);
        aStrings.Add("");
    }
}

// ---------------------------------------------------------------------------
// Flushing

namespace {

// The size of the written file, counted up to Limit at most.
size_t WrittenSize(const TSectionList& Sections, size_t Limit)
{
    size_t total = 0;
    for (int i = 0, n = Sections.Count(); i < n && total < Limit; ++i) {
        TStringList* lines = Sections.GetSectionItems(i);
        if (!lines || lines->Count() == 0)
            continue;
        total += Sections.StringView(i).size() + 6;
        for (int j = 0, m = lines->Count(); j < m; ++j)
            total += lines->StringView(j).size() + 2;
    }
    return total;
}

// The written layout: each section with lines as its header, its lines and
// one empty line, every line ended by CR LF.
void WriteSections(const TSectionList& Sections, AtomicFile::TReplacement& Out)
{
    for (int i = 0, n = Sections.Count(); i < n; ++i) {
        TStringList* lines = Sections.GetSectionItems(i);
        if (!lines || lines->Count() == 0)
            continue;
        std::string header = "[";
        header += Sections.StringView(i);
        header += ']';
        if (header.size() > MaxLine)
            header.resize(MaxLine);
        Out.Put(header);
        Out.Put("\r\n");
        for (int j = 0, m = lines->Count(); j < m; ++j) {
            Out.Put(lines->StringView(j));
            Out.Put("\r\n");
        }
        Out.Put("\r\n");
    }
}

} // namespace

void TBigIniFile::FlushFile()
{
    if (!FHasChanged)
        return;
    if (!FFileName.empty()) {
        for (const auto& lost : FTextsLost)
            if (lost->load())
                throw EInOutError(ESTALE, "the file was changed by another program while it was held, so what "
                                          "was loaded from it is no longer whole, and saving would overwrite "
                                          "that program's changes");
        // The buffer need not be bigger than the file.
        AtomicFile::TReplacement file(FFileName, WrittenSize(*FSectionList, AtomicFile::MaxBufferSize));
        WriteSections(*FSectionList, file);
        file.Commit();
    }
    FHasChanged = false;
}

// ---------------------------------------------------------------------------
// TAppIniFile

namespace {

// The running executable's full path.
std::string ExePath()
{
    std::string exe(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0)
        RaiseInOutError(errno);
    exe.resize(static_cast<size_t>(n));
    return exe;
}

// Makes Folder (mode 0700) unless it is there; it must then be a folder of
// the user's own, not a link.
void MakePrivateFolder(const std::string& Folder)
{
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
        RaiseInOutError(errno);
    struct stat st {};
    if (::lstat(Folder.c_str(), &st) != 0)
        RaiseInOutError(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        RaiseInOutError(EACCES);
}

} // namespace

std::string AppFolder()
{
    const std::string exe = ExePath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
}

bool AppFolderWritable()
{
    return ::access(AppFolder().c_str(), W_OK | X_OK) == 0;
}

std::string UserConfigFolder(bool MakeFolder)
{
    // A relative $XDG_CONFIG_HOME is no folder of the user's: it is ignored.
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = ::getpwuid(::geteuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/')
            RaiseInOutError(ENOENT);
        base = std::string(home) + "/.config";
    }
    const std::string folder = base + "/tovra";
    if (!MakeFolder)
        return folder;
    // The base folder (~/.config) is made private when missing, as the
    // folders under it hold settings.
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        RaiseInOutError(errno);
    MakePrivateFolder(folder);
    return folder;
}

std::string ProgramIniName()
{
    std::string exe = ExePath();
    const size_t slash = exe.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = exe.rfind('.');
    // A dot that starts the name marks a hidden file, not an extension.
    if (dot != std::string::npos && dot > nameStart)
        exe.resize(dot);
    return exe + ".ini";
}

std::string AppIniName(bool MakeFolder)
{
    const std::string name = ProgramIniName();
    // A program folder the user may not write (a system-wide install) holds
    // no settings of theirs: they are the user's own, in the config folder.
    if (!AppFolderWritable())
        return UserConfigFolder(MakeFolder) + name.substr(name.rfind('/'));
    return name;
}

TAppIniFile::TAppIniFile() : TBiggerIniFile(AppIniName()) {}

// ---------------------------------------------------------------------------
// Helpers of the unit

int AnsiPos(std::string_view Substr, std::string_view S) noexcept
{
    if (Substr.empty())
        return 0;
    const size_t p = S.find(Substr);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
