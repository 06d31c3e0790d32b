// libFuzzer target of the INI store.
//
// Input layout: byte 0 the five load flags (bit 5: every file the store
// loads is held open for writing meanwhile, so no lease can be had), byte 1 the duplicate-section
// callback (bit 0 set: installed; bit 1: merges the dropped lines into the
// survivor; the other bits answer the calls in turn), bytes 2-3 the length of
// the file in units of 16 bytes, then the file's bytes, then a stream of operations.
//
// The store runs beside a plain model written straight from the rules of the
// store (linear searches, a byte-by-byte reader, the duplicate removal by a
// sorted copy). After every operation both must agree on the result, the
// whole contents, the change flag and both remembered search positions; every
// flushed file must hold the model's layout byte for byte and load the same
// in both; no two sections may have names equal ignoring case.
#include "ini/BigIni.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The abort makes libFuzzer report a crash and keep the input that caused it. It also skips the
// atexit handlers, so the files in WorkDir stay on disk after a failed check.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_bigini: invariant broken: %s\n", what);
    std::abort();
}

// Works in builds with NDEBUG too, unlike assert, and prints the text of the condition that
// failed. The do-while makes it a single statement, so it can be the unbraced body of a loop.
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            Fail(#cond);                                                                           \
    } while (0)

// ---------------------------------------------------------------------------
// The model

// What a name, key or value written keeps: the bytes before its first CR,
// LF or Ctrl-Z.
std::string CutAtLineEnd(const std::string& s) { return s.substr(0, s.find_first_of("\r\n\x1a")); }

using Decide = std::function<bool(const std::string& name, std::vector<std::string>& survivor,
                                  std::vector<std::string>& dropped)>;

// Lines are kept as raw text, not as split pairs, so a line without "=" or a second line with the
// same key keeps its place and is written back as it was.
struct ModelSection {
    std::string name;
    std::vector<std::string> lines;
};

// Each flag is a rule of ProcessLine: drop ";" lines, drop lines without "=", strip blanks around
// the first "=", strip one pair of quotes around a value, strip trailing bytes up to 32.
struct Flags {
    bool comments, invalid, white, quotes, trim;
};

// Ignores case. Section names are matched this way throughout, but IndexOfName compares keys byte
// for byte.
bool Same(const std::string& a, const std::string& b) { return SameText(a, b); }

struct Model {
    std::vector<ModelSection> secs;
    int prevSec = 0;
    int prevIndex = 0;
    bool changed = false;
    std::string fileName;
    Flags flags{};
    Decide decide;
    std::string lastFlush; // layout written by the last flush that wrote
    bool flushed = false;

    // The order of the steps is part of the rules. Headers are recognised before any trimming, so
    // "[A] " with a trailing blank is an ordinary line even when trim is set, and quotes are
    // looked for before the trim, so a blank after the closing quote keeps both quotes.
    void ProcessLine(std::string line, int& current)
    {
        if (flags.comments && !line.empty() && line[0] == ';')
            line.clear();
        if (line.empty())
            return;
        if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
            secs.push_back({line.substr(1, line.size() - 2), {}});
            current = static_cast<int>(secs.size()) - 1;
            return;
        }
        // Blanks left of the first "=" go first, and p follows the "=" as it moves. "k = v"
        // becomes "k=v", but " = v" ends with p at 0 and becomes "= v", because a line without a
        // key keeps the blanks of its value.
        if (flags.white) {
            size_t p = line.find('=');
            while (p != std::string::npos && p > 0 && (line[p - 1] == ' ' || line[p - 1] == '\t')) {
                line.erase(p - 1, 1);
                --p;
            }
            if (p != std::string::npos && p > 0)
                while (p + 1 < line.size() && (line[p + 1] == ' ' || line[p + 1] == '\t'))
                    line.erase(p + 1, 1);
        }
        if (flags.quotes) {
            // p1 is the index of the first value byte, or 0 without "=". The test p1 > 1 demands a
            // key and L - 1 > p1 at least two value bytes. For k="v", p1 is 2 and L is 5, so bytes
            // 2 and 4 are compared. The last byte is erased first because erasing at p1 would
            // shift it.
            const size_t p1 = line.find('=') == std::string::npos ? 0 : line.find('=') + 1;
            const size_t L = line.size();
            if (p1 > 1 && L - 1 > p1 && line[p1] == line[L - 1] && (line[p1] == '"' || line[p1] == '\'')) {
                line.erase(L - 1);
                line.erase(p1, 1);
            }
        }
        if (flags.trim)
            while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32)
                line.pop_back();
        if (flags.invalid && line.find('=') == std::string::npos)
            return;
        // Lines ahead of the first header belong to no section and are dropped.
        if (current >= 0)
            secs[static_cast<size_t>(current)].lines.push_back(line);
    }

    // CR, LF and CR LF each end a line, and Ctrl-Z ends the file, though the text before it still
    // counts as a line. Bytes past the 255th of a line are consumed but not kept. Since current
    // starts at -1 on each call, leading lines of an appended file do not fall into the last
    // section already held.
    void Read(const std::string& b)
    {
        int current = -1;
        size_t i = 0;
        const size_t n = b.size();
        bool eof = false;
        while (i < n && !eof) {
            std::string line;
            while (i < n) {
                const char c = b[i];
                if (c == 26) {
                    eof = true;
                    break;
                }
                ++i;
                if (c == '\r') {
                    if (i < n && b[i] == '\n')
                        ++i;
                    break;
                }
                if (c == '\n')
                    break;
                if (line.size() < 255)
                    line += c;
            }
            ProcessLine(line, current);
        }
    }

    // Leaves one section for each name, ignoring case, and keeps the survivors in their old order.
    // For A, B, a the sorted track is A(0), a(2), B(1), so section 2 is dropped and A, B remain.
    // Returns whether anything was dropped.
    bool EraseDuplicates()
    {
        if (secs.size() < 2)
            return false;
        std::vector<std::pair<std::string, int>> track;
        for (size_t i = 0; i < secs.size(); ++i)
            track.emplace_back(secs[i].name, static_cast<int>(i));
        // Stability keeps equal names in file order. The callback therefore sees the duplicates in
        // a fixed sequence, which matters because its answers depend on the call number.
        std::stable_sort(track.begin(), track.end(),
                         [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
        std::vector<bool> marked(secs.size());
        bool any = false;
        size_t head = 0;
        for (size_t k = 1; k < track.size(); ++k) {
            if (!Same(track[k].first, track[head].first)) {
                head = k;
                continue;
            }
            // The earlier section is the survivor unless decide returns false, which swaps the
            // roles. The callback may already have merged lines into the first candidate; the
            // lines of the section finally dropped are cleared after that. The winner becomes
            // head, so a third duplicate is compared with it.
            size_t keep = track[head].second < track[k].second ? head : k;
            size_t drop = keep == head ? k : head;
            if (decide
                && !decide(track[k].first, secs[static_cast<size_t>(track[keep].second)].lines,
                           secs[static_cast<size_t>(track[drop].second)].lines))
                std::swap(keep, drop);
            secs[static_cast<size_t>(track[drop].second)].lines.clear();
            marked[static_cast<size_t>(track[drop].second)] = true;
            any = true;
            head = keep;
        }
        std::vector<ModelSection> rest;
        for (size_t i = 0; i < secs.size(); ++i)
            if (!marked[i])
                rest.push_back(std::move(secs[i]));
        secs.swap(rest);
        return any;
    }

    // Adds the file's sections behind those already held, then removes duplicates over the whole
    // list, so by default a held section wins over an appended one. Loading alone does not set the
    // change flag; dropping a duplicate does. The section position is reset even when the file
    // does not exist.
    void Append(const std::string& bytes, bool exists)
    {
        prevSec = 0;
        if (!exists)
            return;
        Read(bytes);
        if (EraseDuplicates())
            changed = true;
    }

    // Sections without lines are left out, so a section emptied by DeleteKey is still held in
    // memory but is gone after a reload.
    std::string Layout() const
    {
        std::string out;
        for (const auto& s : secs) {
            if (s.lines.empty())
                continue;
            out += ("[" + s.name + "]").substr(0, 255) + "\r\n";
            for (const auto& l : s.lines)
                out += l + "\r\n";
            out += "\r\n";
        }
        return out;
    }

    // Without a file name nothing is written, yet the change flag is cleared all the same.
    // lastFlush and flushed leave the expected bytes for CheckFlushed, which must run before
    // fileName changes.
    void Flush()
    {
        if (!changed)
            return;
        if (!fileName.empty()) {
            lastFlush = Layout();
            flushed = true;
        }
        changed = false;
    }

    // A name an operation may create or remove is cut at its first line end
    // too; reads take it as it is (no section held holds a line end).
    static std::string Sec(const std::string& s) { return s.substr(0, 253); }
    // 253 name bytes and two brackets make 255, the most that Read keeps of a line, so a written
    // header comes back whole with its closing bracket.
    static std::string WrittenSec(const std::string& s) { return CutAtLineEnd(s).substr(0, 253); }

    // Returns the index of the key's line, or -1. With create set, a missing section is appended
    // and secIndex is valid even though the result is -1; without it, secIndex is -1 as well when
    // the section is missing.
    int FindItemIndex(const std::string& aSection, const std::string& aKey, bool create, int& secIndex)
    {
        const std::string section = create ? WrittenSec(aSection) : Sec(aSection);
        secIndex = -1;
        const int n = static_cast<int>(secs.size());
        if (n > 0) {
            if (prevSec < 0 || prevSec >= n)
                prevSec = 0;
            // The search runs in a circle from prevSec and stops at the entry just before its
            // start. With three sections and prevSec 1 it visits 1, 2, 0. A miss leaves prevSec at
            // that last entry, here 0, and CheckSame expects the store to end there too.
            const int lastIX = prevSec - 1 < 0 ? n - 1 : prevSec - 1;
            for (;;) {
                if (Same(secs[static_cast<size_t>(prevSec)].name, section)) {
                    secIndex = prevSec;
                    break;
                }
                if (prevSec == lastIX)
                    break;
                prevSec = (prevSec + 1) % n;
            }
        }
        if (secIndex < 0) {
            if (create) {
                secs.push_back({section, {}});
                prevSec = static_cast<int>(secs.size()) - 1;
                secIndex = prevSec;
            }
            return -1;
        }
        return IndexOfName(secs[static_cast<size_t>(secIndex)].lines, aKey);
    }

    // Case matters here, and the byte after the key must be "=", so "1" does not match "10=x". A
    // key that itself holds "=" can match: "a=b" finds the line "a=b=c". An empty key finds
    // nothing, even if a line starts with "=".
    static int IndexOfName(const std::vector<std::string>& lines, const std::string& key)
    {
        if (key.empty())
            return -1;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].size() > key.size() && lines[i][key.size()] == '=' && lines[i].compare(0, key.size(), key) == 0)
                return static_cast<int>(i);
        return -1;
    }

    // Uses its own remembered position, prevIndex, separate from prevSec. A hit moves it, while a
    // miss leaves it alone, unlike the search in FindItemIndex.
    int IndexOf(const std::string& aSection, bool written = false)
    {
        const std::string s = written ? WrittenSec(aSection) : Sec(aSection);
        const int n = static_cast<int>(secs.size());
        if (n == 0)
            return -1;
        const int start = prevIndex >= 0 && prevIndex < n ? prevIndex : 0;
        for (int k = 0; k < n; ++k) {
            const int i = (start + k) % n;
            if (Same(secs[static_cast<size_t>(i)].name, s)) {
                prevIndex = i;
                return i;
            }
        }
        return -1;
    }

    // The key must first be found with its exact case; the value then comes from the first line
    // whose name matches ignoring case. With "k=1" and "K=2", reading "K" gives "1". The default
    // is cut to 255 bytes.
    std::string ReadString(const std::string& sec, const std::string& key, const std::string& def)
    {
        int si;
        if (FindItemIndex(sec, key, false, si) < 0)
            return def.substr(0, 255);
        for (const auto& l : secs[static_cast<size_t>(si)].lines) {
            const size_t eq = l.find('=');
            if (eq != std::string::npos && Same(l.substr(0, eq), key))
                return l.substr(eq + 1);
        }
        // Reached when the key holds "=": for "a=b" the lookup accepts "a=b=c", but this loop
        // compares the name "a" and finds no match.
        return "";
    }

    // A missing section leaves the change flag alone. prevSec is reset just when it falls off the
    // end, so otherwise it may now name the following section.
    void EraseSection(const std::string& sec)
    {
        const int i = IndexOf(sec, true);
        if (i < 0)
            return;
        secs.erase(secs.begin() + i);
        prevIndex = 0;
        changed = true;
        if (prevSec >= static_cast<int>(secs.size()))
            prevSec = 0;
    }

    void WriteString(const std::string& sec, const std::string& key, const std::string& value)
    {
        // An empty key is a command: with section and value empty too it flushes, otherwise it
        // erases the section, whatever the value.
        if (key.empty()) {
            if (sec.empty() && value.empty())
                Flush();
            else
                EraseSection(sec);
            return;
        }
        // A key that is empty after the cut, such as "\n1", returns before the lookup, so no
        // section is created for it.
        const std::string k = CutAtLineEnd(key);
        if (k.empty())
            return;
        const std::string line = (k + "=" + CutAtLineEnd(value)).substr(0, 255);
        int si;
        const int idx = FindItemIndex(sec, k, true, si);
        auto& lines = secs[static_cast<size_t>(si)].lines;
        if (idx < 0) {
            lines.push_back(line);
            // Rewriting an identical line leaves the flag unset, so a later flush does not touch
            // the file.
            changed = true;
        } else if (lines[static_cast<size_t>(idx)] != line) {
            changed = true;
            lines[static_cast<size_t>(idx)] = line;
        }
    }

    // Accepts blanks, a sign and then decimal digits or "$" with hex digits; anything else,
    // overflow included, gives def. "0x" is turned into "$" at the very start of the text alone,
    // so "0x10" is 16 while "-0x10" gives def.
    int32_t ReadInteger(const std::string& sec, const std::string& key, int32_t def)
    {
        std::string s = ReadString(sec, key, "");
        if (s.size() >= 2 && s[0] == '0' && (s[1] | 0x20) == 'x')
            s = "$" + s.substr(2);
        size_t i = s.find_first_not_of(' ');
        if (i == std::string::npos)
            return def;
        bool neg = false;
        if (s[i] == '+' || s[i] == '-')
            neg = s[i++] == '-';
        const bool hex = i < s.size() && s[i] == '$';
        if (hex)
            ++i;
        const std::string digits = s.substr(i);
        if (digits.empty())
            return def;
        uint64_t v = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
            return def;
        if (hex) {
            // Hex covers all 32 bits and wraps into the signed range: "$FFFFFFFF" is -1. Decimal
            // must fit: "-2147483648" is accepted, "2147483648" is not, and the negation is done
            // in 64 bits so that the lowest value does not overflow.
            if (v > 0xFFFFFFFFull)
                return def;
            const uint32_t u = neg ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            return static_cast<int32_t>(u);
        }
        if (v > (neg ? 2147483648ull : 2147483647ull))
            return def;
        return static_cast<int32_t>(neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    }

    void DeleteKey(const std::string& sec, const std::string& key)
    {
        int si;
        // The lookup runs with create set, so deleting from a missing section adds an empty one
        // and moves prevSec, while the change flag stays as it was.
        const int idx = FindItemIndex(sec, key, true, si);
        if (idx >= 0) {
            changed = true;
            auto& lines = secs[static_cast<size_t>(si)].lines;
            lines.erase(lines.begin() + idx);
        }
    }
};

// ---------------------------------------------------------------------------
// The harness

class Probe : public TBiggerIniFile {
public:
    using TBiggerIniFile::TBiggerIniFile;
    // Gives CheckSame the position that the model mirrors in prevSec.
    int PrevSec() const { return FPrevSectionIndex; }
};

// exists tells a missing file from an empty one, since both give an empty string. Binary mode
// keeps CR LF intact for the byte comparison.
std::string ReadBytes(const std::string& path, bool& exists)
{
    std::ifstream f(path, std::ios::binary);
    exists = static_cast<bool>(f);
    std::ostringstream s;
    if (exists)
        s << f.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        Fail("cannot write the input file");
}

// Made once per process and shared by all runs. The memory-backed /dev/shm is preferred because
// each input rewrites two files.
const std::string& WorkDir()
{
    static const std::string dir = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/fuzz-bigini-XXXXXX";
        if (!mkdtemp(pattern.data()))
            Fail("mkdtemp");
        return pattern;
    }();
    // The handler is registered after dir is built, so it runs before dir is destroyed. rmdir
    // needs an empty folder, hence the three unlinks first.
    static const bool cleanup = [] {
        std::atexit([] {
            for (const char* name : {"/a.ini", "/b.ini", "/missing.ini"})
                ::unlink((dir + name).c_str());
            ::rmdir(dir.c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

// A cursor over the fuzzer's bytes. Past the end Byte returns 0 and Raw an empty string, so an
// operation cut short still runs with defined arguments.
struct Input {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t Byte()
    {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    std::string Raw(size_t maxLen)
    {
        // min takes n by reference, so it compares with the count left after Byte has taken the
        // length byte.
        const size_t len = std::min<size_t>(Byte() % (maxLen + 1), n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

// The pool is small so that operations often hit the same sections, with case pairs, brackets, "="
// and embedded line ends. Values 200 to 209 give lengths 250 to 259, on both sides of the 253-byte
// limit.
std::string SectionName(Input& in)
{
    static const char* const pool[] = {"A", "a", "B", "Config", "config", "", "x=y", "[z]", " A", "a\r\n[B]"};
    const uint8_t b = in.Byte();
    if (b < 200)
        return pool[b % (sizeof pool / sizeof *pool)];
    if (b < 210)
        return std::string(250 + b % 10, 's');
    return in.Raw(12);
}

// "1" and "10" test the prefix match, "k" and "K" the case rules, and the two keys with a line
// feed the cut in WriteString.
std::string KeyName(Input& in)
{
    static const char* const pool[] = {"k", "K", "10", "1", "dir", "Dir", "", "a=b", "x", "k\n1", "\n1"};
    const uint8_t b = in.Byte();
    if (b < 200)
        return pool[b % (sizeof pool / sizeof *pool)];
    return in.Raw(12);
}

// Lengths 240 to 255 straddle the 255-byte limit once key and "=" are added: "k=" with 254 bytes
// of value loses one. The planted text must end up stored as "v".
std::string Value(Input& in)
{
    const uint8_t b = in.Byte();
    if (b < 16)
        return std::string(240 + b, 'v');
    if (b < 20)
        return "v\r\n5=planted\x1a";
    return in.Raw(20);
}

// Flattens the store into one list in which a leading "[" marks a section name. The overload for
// the model must use the same form, or equal contents would compare unequal.
std::vector<std::string> Contents(TBigIniFile& ini)
{
    std::vector<std::string> out;
    TSectionList* list = ini.SectionNames();
    for (int i = 0; i < list->Count(); ++i) {
        out.push_back("[" + list->Strings(i));
        TStringList* lines = list->GetSectionItems(i);
        for (int j = 0; j < lines->Count(); ++j)
            out.push_back(lines->Strings(j));
    }
    return out;
}

std::vector<std::string> Contents(const Model& m)
{
    std::vector<std::string> out;
    for (const auto& s : m.secs) {
        out.push_back("[" + s.name);
        out.insert(out.end(), s.lines.begin(), s.lines.end());
    }
    return out;
}

std::vector<std::string> Lines(const Classes::TStrings& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i)
        out.push_back(l.Strings(i));
    return out;
}

void CheckSame(Probe& ini, const Model& m)
{
    // No section name or line held can end its line when written.
    for (const auto& entry : Contents(ini))
        CHECK(entry.find_first_of("\r\n\x1a") == std::string::npos);
    CHECK(ini.HasChanged() == m.changed);
    // With unique names the starting point does not change which section a search finds, so a
    // drift of the remembered positions would not show in the results; these two checks catch it.
    CHECK(ini.PrevSec() == m.prevSec);
    CHECK(ini.SectionNames()->FPrevIndex == m.prevIndex);
    CHECK(Contents(ini) == Contents(m));
    std::set<std::string> folded;
    for (const auto& s : m.secs) {
        std::string f = s.name;
        // The cast keeps bytes above 127 from reaching FoldChar as negative numbers.
        for (char& c : f)
            c = static_cast<char>(FoldChar(static_cast<unsigned char>(c)));
        CHECK(folded.insert(f).second);
    }
}

// A flushed file holds the model's layout and loads the same in both.
void CheckFlushed(Model& m)
{
    if (!m.flushed)
        return;
    // Each flush is checked once, while fileName still names the file it went to.
    m.flushed = false;
    bool exists;
    const std::string bytes = ReadBytes(m.fileName, exists);
    CHECK(exists);
    CHECK(bytes == m.lastFlush);
    // The reload is compared with a fresh model and not with m, because the text may read back
    // differently: key "[a" with value "b]" is stored as "[a=b]", which loads as a header.
    Probe again(m.fileName);
    Model fresh;
    fresh.Append(bytes, true);
    fresh.changed = false;
    CHECK(Contents(again) == Contents(fresh));
    CHECK(!again.HasChanged());
}

void Run(const uint8_t* data, size_t size)
{
    Input in{data, size};
    const uint8_t flagBits = in.Byte();
    const uint8_t cbBits = in.Byte();
    // Read in its own statement because the operands of "|" have no fixed order. Bytes 2 and 1
    // give (2 + 256) x 16 = 4128, then capped at what is left of the input.
    const size_t lenLow = in.Byte();
    const size_t fileLen = std::min((lenLow | static_cast<size_t>(in.Byte()) << 8) * 16, in.n);
    const std::string fileBytes(reinterpret_cast<const char*>(in.p), fileLen);
    in.p += fileLen;
    in.n -= fileLen;

    const std::string pathA = WorkDir() + "/a.ini";
    const std::string pathB = WorkDir() + "/b.ini";
    WriteBytes(pathA, fileBytes);
    // The first half of the same bytes, so appending one file to the other tends to bring
    // duplicate sections.
    WriteBytes(pathB, fileBytes.substr(0, fileBytes.size() / 2));
    ::unlink((WorkDir() + "/missing.ini").c_str());

    const Flags flags{(flagBits & 1) != 0, (flagBits & 2) != 0, (flagBits & 4) != 0, (flagBits & 8) != 0,
                      (flagBits & 16) != 0};
    int calls = 0, modelCalls = 0;
    const bool merge = cbBits & 2;
    // Bits 2 to 7 answer in turn, call 6 using bit 2 again. Store and model count their calls
    // separately but get the same answer for the same call number.
    auto answer = [cbBits](int call) { return ((cbBits >> (2 + call % 6)) & 1) != 0; };

    // Starts without a file so that the flags and the callback are in place before bind does the
    // first load.
    Probe ini("");
    Model m;
    ini.SetFlagDropCommentLines(flags.comments);
    ini.SetFlagFilterOutInvalid(flags.invalid);
    ini.SetFlagDropWhiteSpace(flags.white);
    ini.SetFlagDropApostrophes(flags.quotes);
    ini.SetFlagTrimRight(flags.trim);
    m.flags = flags;
    if (cbBits & 1) {
        ini.SetEraseSectionCallback([&](const std::string&, TStringList& survivor, TStringList& dropped) {
            if (merge)
                survivor.AddStrings(dropped);
            return answer(calls++);
        });
        m.decide = [&](const std::string&, std::vector<std::string>& survivor, std::vector<std::string>& dropped) {
            if (merge)
                survivor.insert(survivor.end(), dropped.begin(), dropped.end());
            return answer(modelCalls++);
        };
    }

    // Another writer of the file: the store then reads it, even a big one.
    const bool heldOpen = (flagBits & 32) != 0;
    // Holds the file open for writing until the end of the enclosing block. Without O_CREAT a
    // missing file stays missing; fd is then -1 and nothing is closed.
    struct THeld {
        int fd;
        THeld(bool Hold, const std::string& Path) : fd(Hold ? ::open(Path.c_str(), O_WRONLY | O_CLOEXEC) : -1) {}
        ~THeld()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };

    auto bind = [&](const std::string& path) {
        {
            const THeld held(heldOpen, path);
            ini.SetFileName(path);
        }
        // SetFileName has already flushed the store to its old file, so the model does the same
        // under the old name before taking the new one. When both names are equal, the bytes read
        // below are those just flushed.
        m.Flush();
        CheckFlushed(m);
        m.secs.clear();
        m.prevSec = 0;
        m.prevIndex = 0;
        m.fileName = path;
        bool exists;
        const std::string bytes = ReadBytes(path, exists);
        m.Append(bytes, exists);
        // Duplicates dropped while binding do not count as a change, whereas in case 14 they do.
        m.changed = false;
    };
    bind(pathA);
    CheckSame(ini, m);

    // Each round consumes at least its operation byte, so the loop ends with the input or after
    // 200 operations.
    for (int op = 0; op < 200 && !in.empty(); ++op) {
        switch (in.Byte() % 16) {
        case 0: {
            // The declarators are evaluated from left to right, unlike function arguments, so a
            // saved input decodes the same way under any compiler.
            const auto s = SectionName(in), k = KeyName(in), d = Value(in);
            CHECK(ini.ReadString(s, k, d) == m.ReadString(s, k, d));
            break;
        }
        // Two of the sixteen codes write a string, which keeps the store filled for the other
        // operations.
        case 1:
        case 2: {
            const auto s = SectionName(in), k = KeyName(in), v = Value(in);
            ini.WriteString(s, k, v);
            m.WriteString(s, k, v);
            break;
        }
        case 3: {
            const auto s = SectionName(in), k = KeyName(in);
            CHECK(ini.ReadInteger(s, k, -7) == m.ReadInteger(s, k, -7));
            break;
        }
        case 4: {
            const auto s = SectionName(in), k = KeyName(in);
            const int32_t v = static_cast<int32_t>(in.Byte()) - 128;
            ini.WriteInteger(s, k, v);
            m.WriteString(s, k, std::to_string(v));
            break;
        }
        case 5: {
            const auto s = SectionName(in), k = KeyName(in);
            const bool d = in.Byte() & 1;
            // A bool is an integer compared with 0, so "2" reads as true and text that is no
            // number gives the default.
            CHECK(ini.ReadBool(s, k, d) == (m.ReadInteger(s, k, d ? 1 : 0) != 0));
            break;
        }
        case 6: {
            const auto s = SectionName(in), k = KeyName(in);
            const bool v = in.Byte() & 1;
            ini.WriteBool(s, k, v);
            m.WriteString(s, k, v ? "1" : "0");
            break;
        }
        case 7: {
            const auto s = SectionName(in);
            Classes::TStringList got;
            // ReadSection must append to the list, so this entry has to survive; in case 8
            // ReadSections must replace the list, so its entry has to vanish.
            got.Add("kept");
            ini.ReadSection(s, got);
            std::vector<std::string> want{"kept"};
            const int i = m.IndexOf(s);
            // A line without "=" contributes an empty name rather than being skipped.
            if (i >= 0)
                for (const auto& l : m.secs[static_cast<size_t>(i)].lines)
                    want.push_back(l.substr(0, l.find('=') == std::string::npos ? 0 : l.find('=')));
            CHECK(Lines(got) == want);
            break;
        }
        case 8: {
            Classes::TStringList got;
            got.Add("replaced");
            ini.ReadSections(got);
            std::vector<std::string> want;
            for (const auto& s : m.secs)
                want.push_back(s.name);
            CHECK(Lines(got) == want);
            // The objects must be the store's own line lists, compared by address, not copies.
            for (int i = 0; i < got.Count(); ++i)
                CHECK(got.Objects(i) == ini.SectionNames()->GetSectionItems(i));
            break;
        }
        case 9: {
            const auto s = SectionName(in);
            Classes::TStringList got;
            ini.ReadSectionValues(s, got);
            const int i = m.IndexOf(s);
            CHECK(Lines(got) == (i >= 0 ? m.secs[static_cast<size_t>(i)].lines : std::vector<std::string>{}));
            break;
        }
        case 10: {
            const auto s = SectionName(in);
            ini.EraseSection(s);
            m.EraseSection(s);
            break;
        }
        case 11: {
            const auto s = SectionName(in), k = KeyName(in);
            ini.DeleteKey(s, k);
            m.DeleteKey(s, k);
            break;
        }
        case 12: {
            Classes::TStringList got;
            ini.ReadAll(got);
            // ReadAll must give exactly the lines a flush would write, including the blank one
            // after each section.
            std::string joined;
            for (const auto& l : Lines(got))
                joined += l + "\r\n";
            CHECK(joined == m.Layout());
            break;
        }
        case 13:
            ini.FlushFile();
            m.Flush();
            break;
        case 14: {
            const uint8_t which = in.Byte() % 3;
            const std::string path = which == 0 ? pathA : which == 1 ? pathB : WorkDir() + "/missing.ini";
            bool exists;
            const std::string bytes = ReadBytes(path, exists);
            {
                const THeld held(heldOpen, path);
                ini.AppendFromFile(path);
            }
            // Nothing is flushed or cleared here, so appending the bound file itself makes its
            // sections duplicates of those still held.
            m.Append(bytes, exists);
            break;
        }
        case 15: {
            // The empty name leaves the store without a file, and later flushes then clear the
            // change flag without writing.
            const uint8_t which = in.Byte() % 3;
            bind(which == 0 ? pathA : which == 1 ? pathB : std::string());
            break;
        }
        }
        CheckFlushed(m);
        CheckSame(ini, m);
        // Catches a callback that was missed or made twice even when the contents came out equal.
        CHECK(calls == modelCalls);
    }
    // Destroy must write pending changes: the model flushes next, and CheckFlushed then expects
    // the file to hold that layout.
    ini.Destroy();
    m.Flush();
    CheckFlushed(m);
}

} // namespace

// C linkage is what libFuzzer links against. An empty input is valid too: no flags, an empty file
// and no operations.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
