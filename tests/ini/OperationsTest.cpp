// Reading, writing, erasing and listing; the change flag; the remembered
// search positions.
#include "tests/ini/IniTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using initest::ReadAllOf;
using initest::TempDir;
using initest::TProbeIniFile;
using initest::WriteFile;
using Lines = std::vector<std::string>;

// A store loaded from text in a scratch folder.
struct Loaded {
    // path is made from dir, so dir has to be declared first: members are initialised in the order
    // of their declaration.
    explicit Loaded(const std::string& text) : path(dir.File("t.ini"))
    {
        WriteFile(path, text);
        // The store loads in its constructor, so it can only be made once the file is written.
        // That is why it is held by pointer instead of being a plain member.
        ini = std::make_unique<TProbeIniFile>(path);
    }
    TempDir dir;
    std::string path;
    // Declared last, so it is destroyed first, while its folder still exists.
    std::unique_ptr<TProbeIniFile> ini;
};

struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    std::string expected; // with default "d"
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// "dir" and "Dir" differ only in case, "a=b=c" has two equals signs, and two lines are no keys at
// all. The cases below are built on these.
const char kReadText[] = "[Config]\r\nEmpty=\r\n10=x\r\ndir=a\r\nDir=b\r\na=b=c\r\nnovalue\r\n=v\r\n[Other]\r\nk=other\r\n";

// A lookup has two steps. A line starting with the exact key and "=" must exist, else the default
// is returned; then the value is taken from the first line whose name matches without regard to
// case. So "Dir" finds its own line but gives "a" from "dir=a", while "DIR" finds none. "a=b"
// matches the start of "a=b=c", but no line has that name, as names end at the first "=", and the
// result is empty.
const ReadCase kReadCases[] = {
    {"EmptyValueIsNotDefault", "Config", "Empty", ""},
    {"KeyIsNoPrefixOfLongerKey", "Config", "1", "d"},
    {"ExactKeyFound", "Config", "10", "x"},
    {"EarlierLineDifferingInCaseWins", "Config", "Dir", "a"},
    {"KeyMatchedExactlyFirst", "Config", "DIR", "d"},
    {"SectionIgnoresCase", "CONFIG", "dir", "a"},
    {"ValueAfterFirstEquals", "Config", "a", "b=c"},
    {"KeyHoldingEqualsFindsLineButNoValue", "Config", "a=b", ""},
    {"EmptyKeyNeverFound", "Config", "", "d"},
    {"LineWithoutEqualsIsNoKey", "Config", "novalue", "d"},
    {"MissingKey", "Config", "nokey", "d"},
    {"MissingSection", "Nowhere", "k", "d"},
    {"OtherSection", "other", "k", "other"},
};

class ReadStringTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadStringTest, ReturnsValueOrDefault)
{
    const ReadCase& c = GetParam();
    Loaded s(kReadText);
    EXPECT_EQ(s.ini->ReadString(c.section, c.key, "d"), c.expected);
    EXPECT_FALSE(s.ini->HasChanged());
    EXPECT_EQ(s.ini->SectionNames()->Count(), 2); // reading creates no section
}

INSTANTIATE_TEST_SUITE_P(BigIni, ReadStringTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected number is what ReadInteger gives with 7 as the default, so text that is no number
// shows up as 7.
struct IntCase {
    const char* name;
    std::string stored;
    int32_t expected; // with default 7
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

// Blanks may stand before the number, but a tab, or a blank after it or behind the sign, makes it
// invalid. A minus is accepted before "$" but not before "0x". Hex digits fill 32 bits, so
// $FFFFFFFF is -1, while nine digits are too many. Decimal numbers must fit the signed range:
// 2147483647 is accepted and 2147483648 gives the default.
const IntCase kIntCases[] = {
    {"HexLower0x", "0x1F", 31},
    {"HexUpper0X", "0X1f", 31},
    {"HexDollar", "$1F", 31},
    {"LeadingBlank", " 42", 42},
    {"LeadingBlanksAndSign", "  -12", -12},
    {"PlusSign", "+5", 5},
    {"LeadingZeros", "007", 7},
    {"TrailingBlank", "42 ", 7},
    {"LeadingTab", "\t5", 7},
    {"NegativeDollar", "-$10", -16},
    {"Negative0xIsNoNumber", "-0x10", 7},
    {"DollarAllOnes", "$FFFFFFFF", -1},
    {"NegatedDollarMin", "-$80000000", INT32_MIN},
    {"HexTooWide", "$100000000", 7},
    {"DecimalTooBig", "2147483648", 7},
    {"DecimalMax", "2147483647", INT32_MAX},
    {"DecimalMin", "-2147483648", INT32_MIN},
    {"Empty", "", 7},
    {"Letter", "x", 7},
    {"PrefixOnly", "0x", 7},
    {"DollarOnly", "$", 7},
    {"SignOnly", "-", 7},
    {"BlankBetweenSignAndDigits", "- 5", 7},
    {"NulByte", std::string("5\0", 2), 7},
};

class ReadIntegerTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadIntegerTest, ConvertsOrDefaults)
{
    const IntCase& c = GetParam();
    // The text goes through a real load, with no flags set, so blanks and the NUL byte reach the
    // conversion as written here.
    Loaded s("[S]\r\nk=" + c.stored + "\r\n");
    EXPECT_EQ(s.ini->ReadInteger("S", "k", 7), c.expected);
}

INSTANTIATE_TEST_SUITE_P(BigIni, ReadIntegerTest, ::testing::ValuesIn(kIntCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BigIniOps, ReadBoolFollowsReadInteger)
{
    Loaded s("[S]\r\ntwo=2\r\nminus=-1\r\nzero=0\r\nyes=yes\r\nempty=\r\n");
    // A number other than 0 is true, negative ones included.
    EXPECT_TRUE(s.ini->ReadBool("S", "two", false));
    EXPECT_TRUE(s.ini->ReadBool("S", "minus", false));
    EXPECT_FALSE(s.ini->ReadBool("S", "zero", true));
    // "yes" is no number, so the default decides: the same line reads as true here and as false in
    // the next check. An empty value behaves in the same way.
    EXPECT_TRUE(s.ini->ReadBool("S", "yes", true));
    EXPECT_FALSE(s.ini->ReadBool("S", "yes", false));
    EXPECT_TRUE(s.ini->ReadBool("S", "empty", true));
    EXPECT_FALSE(s.ini->ReadBool("S", "missing", false));
}

TEST(BigIniOps, WriteIntegerAndBoolStoreText)
{
    Loaded s("");
    s.ini->WriteBool("S", "t", true);
    s.ini->WriteBool("S", "f", false);
    s.ini->WriteInteger("S", "n", -5);
    s.ini->WriteInteger("S", "min", INT32_MIN);
    // Booleans are stored as 1 and 0. The section is created by the first write, and the keys
    // follow in the order they were written.
    EXPECT_EQ(ReadAllOf(*s.ini), (Lines{"[S]", "t=1", "f=0", "n=-5", "min=-2147483648", ""}));
}

TEST(BigIniOps, WriteStringReplacesExactKeyOrAppends)
{
    Loaded s("[S]\r\n10=x\r\nDir=old\r\n[T]\r\nt=1\r\n");
    s.ini->WriteString("S", "1", "one");     // "10=x" is no line of key 1
    s.ini->WriteString("S", "dir", "new");   // "Dir" differs in case: appended
    s.ini->WriteString("s", "10", "ten");    // replaced in place
    s.ini->WriteString("New", "k", "v");     // a new section goes last
    EXPECT_EQ(ReadAllOf(*s.ini),
              (Lines{"[S]", "10=ten", "Dir=old", "1=one", "dir=new", "", "[T]", "t=1", "", "[New]", "k=v", ""}));
    // The line "dir=new" makes the key known, but the value comes from the first line that matches
    // without regard to case, which is "Dir=old".
    EXPECT_EQ(s.ini->ReadString("S", "dir", "d"), "old");
}

TEST(BigIniOps, WriteStringCutsLineAfter255Bytes)
{
    Loaded s("");
    s.ini->WriteString("S", "key", std::string(300, 'v'));
    // The limit is for the whole line: 4 bytes of "key=" leave 251 of the 300 for the value.
    EXPECT_EQ(s.ini->ReadString("S", "key", "d"), std::string(251, 'v'));
    s.ini->WriteString("S", std::string(260, 'k'), "v"); // the "=" is cut off too
    // Position 0 is the header and 1 the line of "key", so 2 is the line just written. The key
    // alone is longer than 255 bytes, so neither "=" nor the value is left.
    EXPECT_EQ(ReadAllOf(*s.ini)[2], std::string(255, 'k'));
}

TEST(BigIniOps, LongSectionNameIsCutSoItReadsBack)
{
    Loaded s("");
    const std::string longName(300, 's');
    s.ini->WriteString(longName, "k", "v");
    // 253 bytes and the two brackets make 255, the longest line a load keeps whole. A longer
    // header would lose its "]" when read and turn into an ordinary line.
    EXPECT_EQ(s.ini->SectionNames()->Strings(0), longName.substr(0, 253));
    s.ini->FlushFile();
    TBiggerIniFile again(s.path);
    // The name is cut in the same way for a lookup, so the caller may go on using the long one.
    EXPECT_EQ(again.ReadString(longName, "k", "d"), "v");
    EXPECT_EQ(again.ReadString(longName.substr(0, 253), "k", "d"), "v");
}

// A value, key or section name holding a line end (CR, LF, CR LF) or a
// Ctrl-Z is cut there, so no text written can plant a line of its own in
// the file (or end it early): the flushed file holds exactly one line for
// the write, and loads back to it.
struct LineEndCase {
    const char* name;
    std::string section, key, value;
    std::string file; // flushed, after "[Config.Prog]\r\n1=kept\r\n" ... as below
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

// What counts is what is left after the cut. "2\n5" writes key 2, and a section name cut to
// "Config.Prog" reaches the section already there. A key cut to nothing writes nothing: the store
// stays unchanged, so that file keeps its old bytes without the empty line a flush adds. It does
// not erase the section either, as a key given empty would.
const LineEndCase kLineEnds[] = {
    {"PlainValueIsWhole", "Config.Prog", "2", "doc x.txt", "[Config.Prog]\r\n1=kept\r\n2=doc x.txt\r\n\r\n"},
    {"LfInValue", "Config.Prog", "2", "'doc\n5=touch PWNED\nx.txt'",
     "[Config.Prog]\r\n1=kept\r\n2='doc\r\n\r\n"},
    {"CrInValue", "Config.Prog", "2", "a\r1=touch PWNED", "[Config.Prog]\r\n1=kept\r\n2=a\r\n\r\n"},
    {"CrLfInValue", "Config.Prog", "2", "a\r\n[Config]\r\nx=1", "[Config.Prog]\r\n1=kept\r\n2=a\r\n\r\n"},
    {"CtrlZInValue", "Config.Prog", "2", "a\x1a" "b", "[Config.Prog]\r\n1=kept\r\n2=a\r\n\r\n"},
    {"ValueStartingWithLfIsEmpty", "Config.Prog", "2", "\n5=x", "[Config.Prog]\r\n1=kept\r\n2=\r\n\r\n"},
    {"LfInKey", "Config.Prog", "2\n5", "v", "[Config.Prog]\r\n1=kept\r\n2=v\r\n\r\n"},
    {"KeyStartingWithLfWritesNothing", "Config.Prog", "\n5", "v", "[Config.Prog]\r\n1=kept\r\n"},
    {"LfInSectionName", "Config.Prog\n[Config]", "2", "v", "[Config.Prog]\r\n1=kept\r\n2=v\r\n\r\n"},
    {"CrInNewSectionName", "New\rX", "k", "v", "[Config.Prog]\r\n1=kept\r\n\r\n[New]\r\nk=v\r\n\r\n"},
};

class WriteLineEndTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(WriteLineEndTest, CutsAtTheFirstLineEnd)
{
    const LineEndCase& c = GetParam();
    Loaded s("[Config.Prog]\r\n1=kept\r\n");
    s.ini->WriteString(c.section, c.key, c.value);
    s.ini->FlushFile();
    EXPECT_EQ(initest::ReadFile(s.path), c.file);
    TBiggerIniFile again(s.path);
    // Loading the flushed file has to give the lines held in memory, so the cut was made in the
    // store and not only while writing the file.
    EXPECT_EQ(ReadAllOf(again), ReadAllOf(*s.ini));
    // Several cases try to bring in a line for key 5; none may exist afterwards.
    EXPECT_EQ(again.ReadString("Config.Prog", "5", "none"), "none");
}

INSTANTIATE_TEST_SUITE_P(BigIni, WriteLineEndTest, ::testing::ValuesIn(kLineEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A read takes a section name as it is: none held holds a line end, so a
// name with one finds nothing and leaves the section before it alone,
// while an erase cuts the name as a write does.
TEST(BigIniOps, SectionNameWithALineEndIsReadAsItIsAndErasedCut)
{
    Loaded s("[Config.Prog]\r\n1=kept\r\n");
    EXPECT_EQ(s.ini->ReadString("Config.Prog\n[X]", "1", "none"), "none");
    Classes::TStringList names;
    s.ini->ReadSection("Config.Prog\r", names);
    EXPECT_EQ(names.Count(), 0);
    EXPECT_EQ(s.ini->ReadString("Config.Prog", "1", "none"), "kept");
    // Cut at the CR the name is "Config.Prog", so this erases the section that the reads above
    // could not find under such a name.
    s.ini->EraseSection("Config.Prog\r\n[X]");
    EXPECT_EQ(s.ini->SectionNames()->Count(), 0);
}

TEST(BigIniOps, WriteStringWithEmptyKeyErasesSectionOrFlushes)
{
    Loaded s("[A]\r\na=1\r\n[B]\r\nb=1\r\n");
    // An empty key asks for the whole section to be erased. The value is ignored, and the section
    // name matches without regard to case.
    s.ini->WriteString("a", "", "ignored value");
    EXPECT_EQ(ReadAllOf(*s.ini), (Lines{"[B]", "b=1", ""}));
    EXPECT_TRUE(s.ini->HasChanged());
    // Erasing changes the store in memory only; the file keeps its old text until a flush.
    EXPECT_EQ(initest::ReadFile(s.path), "[A]\r\na=1\r\n[B]\r\nb=1\r\n");
    // With section, key and value all empty the call writes the store out: the change mark is
    // cleared and "[A]" is gone from the file.
    s.ini->WriteString("", "", "");
    EXPECT_FALSE(s.ini->HasChanged());
    EXPECT_EQ(initest::ReadFile(s.path), "[B]\r\nb=1\r\n\r\n");
}

TEST(BigIniOps, WriteStringWithEmptyKeyAndSectionErasesEmptyNamedSection)
{
    Loaded s("[]\r\na=1\r\n[B]\r\nb=1\r\n");
    // With a value that is not empty, the same call erases the section whose name is empty, here
    // "[]".
    s.ini->WriteString("", "", "v");
    EXPECT_EQ(ReadAllOf(*s.ini), (Lines{"[B]", "b=1", ""}));
}

TEST(BigIniOps, DeleteKeyRemovesFirstLineOnly)
{
    Loaded s("[S]\r\nk=1\r\nx=0\r\nk=2\r\n");
    s.ini->DeleteKey("S", "k");
    // The second line of key k survives and is now the one a read would find.
    EXPECT_EQ(ReadAllOf(*s.ini), (Lines{"[S]", "x=0", "k=2", ""}));
    EXPECT_TRUE(s.ini->HasChanged());
}

TEST(BigIniOps, DeleteKeyOnMissingSectionAddsEmptySection)
{
    Loaded s("[S]\r\nk=1\r\n");
    // The section is looked up in a way that creates it when missing, so deleting a key can leave
    // a new section without lines.
    s.ini->DeleteKey("Missing", "k");
    Classes::TStringList names;
    names.Add("replaced");
    s.ini->ReadSections(names);
    // ReadSections replaces what the list held, so "replaced" is gone.
    EXPECT_EQ(initest::Lines(names), (Lines{"S", "Missing"}));
    // The objects of the list are the store's own line lists and not copies, so a change made
    // through one of them changes the store.
    EXPECT_EQ(names.Objects(1), s.ini->SectionNames()->GetSectionItems(1));
    EXPECT_FALSE(s.ini->HasChanged());
    s.ini->SetHasChanged(true);
    s.ini->FlushFile();
    // The empty section is not written. The mark was set by hand because adding that section does
    // not count as a change.
    EXPECT_EQ(initest::ReadFile(s.path), "[S]\r\nk=1\r\n\r\n");
}

TEST(BigIniOps, ErasingOnlySectionFlushesEmptyFile)
{
    Loaded s("[S]\r\nk=1\r\n");
    s.ini->EraseSection("s");
    s.ini->FlushFile();
    // With no section left the file is cut to 0 bytes; not even an empty line is written.
    EXPECT_EQ(initest::ReadFile(s.path), "");
}

TEST(BigIniOps, ListsAppendExceptReadSections)
{
    Loaded s("[S1]\r\na=1\r\n;note\r\nb\r\n[S2]\r\n[S3]\r\ny=2\r\n");
    s.ini->DeleteKey("S2", "none"); // S2 exists but is empty
    Classes::TStringList keys;
    keys.Add("before");
    s.ini->ReadSection("s1", keys);
    // There is one entry for each line: ";note" and "b" have no "=", so their names are empty
    // strings.
    EXPECT_EQ(initest::Lines(keys), (Lines{"before", "a", "", ""}));
    s.ini->ReadSection("missing", keys);
    // A missing section adds nothing and leaves the entries already there.
    EXPECT_EQ(keys.Count(), 4);

    Classes::TStringList values;
    values.Add("before");
    s.ini->ReadSectionValues("S1", values);
    s.ini->ReadSectionValues("missing", values);
    EXPECT_EQ(initest::Lines(values), (Lines{"before", "a=1", ";note", "b"}));

    Classes::TStringList all;
    all.Add("before");
    s.ini->ReadAll(all);
    // S2 has no lines and is left out, its header included.
    EXPECT_EQ(initest::Lines(all), (Lines{"before", "[S1]", "a=1", ";note", "b", "", "[S3]", "y=2", ""}));
}

TEST(BigIniOps, ListedLinesOutliveTheStore)
{
    Classes::TStringList values;
    {
        Loaded s("[S]\r\nk=loaded text\r\n");
        // The end of this block destroys the store and its file. The list must then hold its own
        // text and not point into the store's buffer.
        s.ini->ReadSectionValues("S", values);
    }
    ASSERT_EQ(values.Count(), 1);
    EXPECT_EQ(values.Strings(0), "k=loaded text");
}

// FHasChanged after one operation on a freshly loaded store.
struct ChangeCase {
    const char* name;
    // Run on a new store for each case, so no case sees the change mark of another.
    std::function<void(TBiggerIniFile&)> op;
    bool changed;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// A write counts as a change only if the line differs from the one held: "1" written over "1"
// leaves the mark clear, also through WriteInteger and WriteBool. Keys are matched with case when
// deleting, so "X" does not remove "x", while the section names "a" and "b" do match.
const ChangeCase kChangeCases[] = {
    {"WriteNewKey", [](TBiggerIniFile& f) { f.WriteString("A", "new", "1"); }, true},
    {"WriteNewSection", [](TBiggerIniFile& f) { f.WriteString("Z", "k", "1"); }, true},
    {"WriteDifferentValue", [](TBiggerIniFile& f) { f.WriteString("A", "x", "2"); }, true},
    {"WriteSameValue", [](TBiggerIniFile& f) { f.WriteString("a", "x", "1"); }, false},
    {"WriteIntegerSameValue", [](TBiggerIniFile& f) { f.WriteInteger("A", "x", 1); }, false},
    {"WriteBoolSameValue", [](TBiggerIniFile& f) { f.WriteBool("A", "x", true); }, false},
    {"EraseSection", [](TBiggerIniFile& f) { f.EraseSection("b"); }, true},
    {"EraseMissingSection", [](TBiggerIniFile& f) { f.EraseSection("Z"); }, false},
    {"EmptyKeyOnMissingSection", [](TBiggerIniFile& f) { f.WriteString("Z", "", "v"); }, false},
    {"DeleteKey", [](TBiggerIniFile& f) { f.DeleteKey("A", "x"); }, true},
    {"DeleteMissingKey", [](TBiggerIniFile& f) { f.DeleteKey("A", "X"); }, false},
    {"DeleteKeyMissingSection", [](TBiggerIniFile& f) { f.DeleteKey("Z", "x"); }, false},
    {"Reads",
     [](TBiggerIniFile& f) {
         // The list only collects what the reads give; its content is not checked.
         Classes::TStringList l;
         f.ReadString("A", "x", "");
         f.ReadInteger("A", "x", 0);
         f.ReadBool("Z", "x", false);
         f.ReadSection("A", l);
         f.ReadSections(l);
         f.ReadSectionValues("A", l);
         f.ReadAll(l);
     },
     false},
    {"FlushAfterWrite",
     [](TBiggerIniFile& f) {
         f.WriteString("A", "x", "2");
         // A flush clears the mark that the write before it has set.
         f.FlushFile();
     },
     false},
    {"SetHasChanged", [](TBiggerIniFile& f) { f.SetHasChanged(true); }, true},
};

class ChangeFlagTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeFlagTest, FollowsOperation)
{
    // The file has a section A with x=1 and a section B; the cases refer to these and to a section
    // Z that does not exist.
    Loaded s("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    GetParam().op(*s.ini);
    EXPECT_EQ(s.ini->HasChanged(), GetParam().changed);
}

INSTANTIATE_TEST_SUITE_P(BigIni, ChangeFlagTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BigIniOps, RememberedSectionPosition)
{
    Loaded s("[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
    TProbeIniFile& ini = *s.ini;
    EXPECT_EQ(ini.PrevSectionIndex(), 0);
    ini.ReadString("c", "c", "");
    EXPECT_EQ(ini.PrevSectionIndex(), 2);
    // The search begins at the remembered position 2, wraps around to 0 and stops at 1, the last
    // one tried.
    ini.ReadString("missing", "k", ""); // stops just before where it began
    EXPECT_EQ(ini.PrevSectionIndex(), 1);
    ini.SetPrevSectionIndex(0);
    ini.ReadString("missing", "k", "");
    // From position 0 the same failing search ends at 2.
    EXPECT_EQ(ini.PrevSectionIndex(), 2);
    ini.WriteString("New", "k", "v");
    // A write remembers the section it created.
    EXPECT_EQ(ini.PrevSectionIndex(), 3);

    Classes::TStringList values;
    ini.ReadSectionValues("B", values);
    // The section list has a remembered position of its own, which ReadSectionValues and
    // EraseSection move. It is separate from the one that ReadString uses.
    EXPECT_EQ(ini.SectionNames()->FPrevIndex, 1);
    ini.EraseSection("A");
    // B, C and New have moved down to 0, 1 and 2, so the list's position 1 for B becomes 0.
    EXPECT_EQ(ini.SectionNames()->FPrevIndex, 0);
    EXPECT_EQ(ini.PrevSectionIndex(), 0); // 3 is no position any more
    ini.ReadString("new", "k", "");
    EXPECT_EQ(ini.PrevSectionIndex(), 2);
    ini.EraseSection("B");
    // Only C and New are left. The remembered 2 is past the end and falls back to 0.
    EXPECT_EQ(ini.PrevSectionIndex(), 0);
}

// Sections of equal names can only exist when a caller adds them to the
// section list itself; the search then finds the first in the wrap-around
// order from the remembered position. With many sections the search runs on
// the name index, with few it compares in order: both must agree.
class DuplicateSearchTest : public ::testing::TestWithParam<int> {};

TEST_P(DuplicateSearchTest, FindsFirstFromRememberedPosition)
{
    const int fillers = GetParam();
    Loaded s("");
    TProbeIniFile& ini = *s.ini;
    // Positions: A = 0, fillers, B, a.
    ini.WriteString("A", "x", "first");
    for (int i = 0; i < fillers; ++i)
        ini.WriteString("F" + std::to_string(i), "k", "v");
    ini.WriteString("B", "x", "b");
    // The section is added straight to the list, because a write to "a" would find "A" and create
    // no second section.
    auto* lines = new TStringList;
    lines->Add("x=second");
    // With no fillers B is at 1 and "a" at 2; with 20 fillers they are at 21 and 22.
    const int b = fillers + 1, second = fillers + 2;
    ini.SectionNames()->AddObject("a", lines);

    struct Step {
        int prev;
        const char* expected;
        int prevAfter;
    };
    // From 0 the search meets "A" first; from any later position it meets "a" before it wraps
    // around. -3 and 99 are no positions, so the search starts at 0.
    for (const Step& st : {Step{0, "first", 0}, Step{1, "second", second}, Step{b, "second", second},
                           Step{second, "second", second}, Step{-3, "first", 0}, Step{99, "first", 0}}) {
        ini.SetPrevSectionIndex(st.prev);
        EXPECT_EQ(ini.ReadString("A", "x", "d"), st.expected) << "from " << st.prev;
        EXPECT_EQ(ini.PrevSectionIndex(), st.prevAfter) << "from " << st.prev;
    }

    Classes::TStringList out;
    // ReadSectionValues starts from the list's own position, so this one has to be set instead of
    // the store's.
    ini.SectionNames()->FPrevIndex = b;
    ini.ReadSectionValues("A", out);
    EXPECT_EQ(initest::Lines(out), (Lines{"x=second"}));
    EXPECT_EQ(ini.SectionNames()->FPrevIndex, second);
    ini.EraseSection("a"); // FPrevIndex is at the later one
    ini.SetPrevSectionIndex(b);
    // Starting at B the search now finds nothing behind it and wraps around to "A" at 0, which
    // shows that the erase took the later section.
    EXPECT_EQ(ini.ReadString("A", "x", "d"), "first");
}

// Each value is a number of filler sections: 0 keeps the list short enough for the plain
// comparison, 20 makes it long enough for the index.
INSTANTIATE_TEST_SUITE_P(BigIni, DuplicateSearchTest, ::testing::Values(0, 20),
                         [](const auto& info) { return info.param ? "Indexed" : "Linear"; });

// Key lookups switch to an index once a big section has been searched a few
// times; the index must follow appends, replacements and deletions. A small
// section is always scanned: both must agree.
class KeySearchTest : public ::testing::TestWithParam<int> {};

TEST_P(KeySearchTest, IndexedKeysGiveLinearResults)
{
    // k5 occurs twice, here near the start and again near the end, so deleting the first line must
    // bring the second into view.
    std::string text = "[S]\r\nk0=0\r\nk5=5\r\n";
    for (int i = 0; i < GetParam(); ++i)
        text += "f" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    text += "Dir=old\r\nnovalue\r\nx=1\r\nk5=again\r\nlast=1\r\n";
    Loaded s(text);
    TProbeIniFile& ini = *s.ini;
    for (int round = 0; round < 3; ++round) { // the index is built on the way
        // No line starts with "dir=" yet, so "Dir=old" does not count and the default is returned.
        EXPECT_EQ(ini.ReadString("S", "dir", "d"), "d");
        EXPECT_EQ(ini.ReadString("S", "k5", "d"), "5");
        EXPECT_EQ(ini.ReadString("S", "K5", "d"), "d");
        EXPECT_EQ(ini.ReadString("S", "novalue", "d"), "d");
    }
    ini.WriteString("S", "dir", "new"); // appended last
    // The key is known now through "dir=new", but the value still comes from the earlier
    // "Dir=old". An index has to keep both steps of the lookup apart.
    EXPECT_EQ(ini.ReadString("S", "dir", "d"), "old");
    ini.WriteString("S", "x", "2");
    EXPECT_EQ(ini.ReadString("S", "x", "d"), "2");
    ini.DeleteKey("S", "Dir");
    // With "Dir=old" gone the first match is the appended line.
    EXPECT_EQ(ini.ReadString("S", "dir", "d"), "new");
    ini.DeleteKey("S", "k5");
    EXPECT_EQ(ini.ReadString("S", "k5", "d"), "again");
    EXPECT_EQ(ini.ReadString("S", "last", "d"), "1");
    // This is the first line of the section, so each line behind it moves up by one. The index
    // must not go on using the old positions, which the next read of "last" checks.
    ini.DeleteKey("S", "k0");
    EXPECT_EQ(ini.ReadString("S", "last", "d"), "1");
    EXPECT_EQ(ini.ReadString("S", "k0", "d"), "d");
    // A caller changing the lines directly is seen too.
    ini.SectionNames()->GetSectionItems(0)->SetStrings(0, "k0=direct");
    EXPECT_EQ(ini.ReadString("S", "k0", "d"), "direct");
    EXPECT_EQ(ini.ReadString("S", "k5", "d"), "again");
}

INSTANTIATE_TEST_SUITE_P(BigIni, KeySearchTest, ::testing::Values(2, 40),
                         [](const auto& info) { return info.param > 10 ? "Indexed" : "Linear"; });

} // namespace

namespace {

TEST(BigIniOps, KeysRepeatingInManyCasesKeepFirstLineRules)
{
    std::string text = "[S]\r\n";
    // Even positions hold "Aa=" and odd ones "A=", each with its position as the value: "Aa=0",
    // "A=1", "Aa=2", "A=3" and so on.
    for (int i = 0; i < 100; ++i)
        text += (i % 2 ? "A=" : "Aa=") + std::to_string(i) + "\r\n";
    text += "a=last\r\naa=low\r\n";
    Loaded s(text);
    TProbeIniFile& ini = *s.ini;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ini.ReadString("S", "a", "d"), "1");   // found as "a=", read from the first "A="
        // "aa=low" makes the key known, and the first line matching without regard to case is
        // "Aa=0".
        EXPECT_EQ(ini.ReadString("S", "aa", "d"), "0");
        // No line starts with "AA=", so the many lines differing only in case do not help.
        EXPECT_EQ(ini.ReadString("S", "AA", "d"), "d");
    }
    ini.DeleteKey("S", "A"); // the first "A=" line, position 1
    // "A=1" is gone and "A=3" is now the first match.
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "3");
    ini.DeleteKey("S", "a");
    // The only line starting with "a=" was deleted. The key is unknown again, although many "A="
    // lines remain.
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "d");
    ini.WriteString("S", "a", "new");
    // "a=new" goes last and only makes the key known; the value still comes from "A=3".
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "3");
    ini.WriteString("S", "A", "changed"); // replaces the first "A=" line in place
    EXPECT_EQ(ini.ReadString("S", "a", "d"), "changed");
    // One deletion before it moved that line from position 3 to 2, so the replacement has to land
    // there.
    EXPECT_EQ(ini.SectionNames()->GetSectionItems(0)->Strings(2), "A=changed");
}

} // namespace

namespace {

// Reads that keep jumping between sections are served from one table of every
// section's keys once there were enough of them; every change, by the store or
// by a caller straight on its lists, must show at once, with the same section
// found and remembered as the ordinary search gives.
TEST(BigIniOps, ReadsAcrossSectionsFollowEveryChange)
{
    // 800 keys in all, so one pass of readAcross already makes 800 reads, each in another section
    // than the one before.
    constexpr int Sections = 40, Keys = 20;
    std::string text;
    for (int s = 0; s < Sections; ++s) {
        text += "[S" + std::to_string(s) + "]\r\n";
        if (s == 5)
            text += "dir=a\r\nDir=b\r\n";
        for (int k = 0; k < Keys; ++k)
            text += "k" + std::to_string(k) + "=v" + std::to_string(s) + "_" + std::to_string(k) + "\r\n";
    }
    Loaded loaded(text);
    TProbeIniFile& ini = *loaded.ini;
    auto value = [](int s, int k) { return "v" + std::to_string(s) + "_" + std::to_string(k); };
    // Every key once, each read in another section than the one before.
    auto readAcross = [&](const std::function<std::string(int, int)>& expected) {
        for (int k = 0; k < Keys; ++k)
            for (int s = 0; s < Sections; ++s) {
                const std::string section = (s % 2 ? "s" : "S") + std::to_string(s);
                ASSERT_EQ(ini.ReadString(section, "k" + std::to_string(k), "d"), expected(s, k)) << section << " k" << k;
                // A read answered from the table must leave the same remembered position as a
                // search through the sections.
                ASSERT_EQ(ini.PrevSectionIndex(), s);
            }
    };
    // The read before each checked one is in another section.
    auto readFrom = [&](int from, const std::string& section, const std::string& key) {
        // This read also sets the position from which the next search starts, so from decides
        // which of two equal names is met first.
        ini.ReadString("S" + std::to_string(from), "k0", "");
        return ini.ReadString(section, key, "d");
    };
    for (int round = 0; round < 3; ++round)
        readAcross(value);
    EXPECT_EQ(readFrom(0, "S5", "dir"), "a");
    EXPECT_EQ(readFrom(0, "S5", "Dir"), "a");
    EXPECT_EQ(readFrom(0, "S5", "DIR"), "d");
    // "k3=x=" starts no line of the section, so the key is unknown even though k3 exists.
    EXPECT_EQ(readFrom(0, "S5", "k3=x"), "d");
    EXPECT_EQ(readFrom(0, "S5", "nokey"), "d");
    EXPECT_EQ(readFrom(0, "Nowhere", "k1"), "d");
    EXPECT_EQ(ini.PrevSectionIndex(), Sections - 1); // just before where it began

    // Four kinds of change at once, two by the store and two made directly on its lists. The whole
    // pass afterwards checks that they show and that the other keys keep their values.
    ini.WriteString("S3", "k1", "new");
    ini.DeleteKey("S4", "k2");
    ini.SectionNames()->GetSectionItems(6)->SetStrings(0, "k0=direct");
    ini.SectionNames()->GetSectionItems(7)->Insert(0, "K3=upper"); // the first line of key k3 now
    readAcross([&](int s, int k) -> std::string {
        if (s == 3 && k == 1)
            return "new";
        if (s == 4 && k == 2)
            return "d";
        if (s == 6 && k == 0)
            return "direct";
        if (s == 7 && k == 3)
            return "upper";
        return value(s, k);
    });

    // Renamed, and two sections of one name: the first from where the
    // search starts wins.
    ini.SectionNames()->SetStrings(9, "Renamed");
    EXPECT_EQ(readFrom(0, "S9", "k0"), "d");
    EXPECT_EQ(readFrom(0, "renamed", "k0"), value(9, 0));
    // Positions 10 and 11 now both carry the name "S11".
    ini.SectionNames()->SetStrings(10, "S11");
    // Enough rounds for the reads to be served from the table, if they ever are, while two
    // sections have one name.
    for (int round = 0; round < 200; ++round) {
        // Starting at 12 the search wraps around and meets position 10 before 11; starting at 1 it
        // meets 10 first as well.
        ASSERT_EQ(readFrom(12, "S11", "k0"), value(10, 0));
        ASSERT_EQ(ini.PrevSectionIndex(), 10);
        ASSERT_EQ(readFrom(1, "S11", "k0"), value(10, 0));
        ASSERT_EQ(readFrom(10, "S12", "k0"), value(12, 0));
    }
    ini.SetPrevSectionIndex(11);
    ini.SectionNames()->SetStrings(10, "S10");

    ini.EraseSection("S8");
    EXPECT_EQ(readFrom(0, "S8", "k0"), "d");
    EXPECT_EQ(readFrom(0, "S20", "k0"), value(20, 0));
    // The erased section stood at 8, so S20 has moved from 20 to 19. A table made before the erase
    // would give the old position.
    EXPECT_EQ(ini.PrevSectionIndex(), 19);
}

// Each kind of change, made while the table of every section's keys is
// current (built from a store nothing changed since), shows in the very next
// read across sections.
struct AcrossChange {
    // One change with the key to read afterwards and the value expected then, where "d" is the
    // default and means that the key is gone.
    const char* name;
    // Gets the path of the store's file too, so that a case can put another file next to it.
    std::function<void(TProbeIniFile&, const std::string& Path)> change;
    const char* section;
    const char* key;
    std::string expected;
};

const AcrossChange kAcrossChanges[] = {
    {"WriteReplaces", [](TProbeIniFile& f, const std::string&) { f.WriteString("S3", "k1", "new"); }, "S3", "k1",
     "new"},
    {"DeleteKey", [](TProbeIniFile& f, const std::string&) { f.DeleteKey("S3", "k1"); }, "S3", "k1", "d"},
    {"EraseSection", [](TProbeIniFile& f, const std::string&) { f.EraseSection("S3"); }, "S3", "k1", "d"},
    {"LineSetDirectly",
     [](TProbeIniFile& f, const std::string&) { f.SectionNames()->GetSectionItems(3)->SetStrings(1, "k1=direct"); },
     "S3", "k1", "direct"},
    {"LineInsertedDirectly",
     [](TProbeIniFile& f, const std::string&) { f.SectionNames()->GetSectionItems(3)->Insert(0, "K1=first"); }, "S3",
     "k1", "first"},
    {"LineDeletedDirectly",
     [](TProbeIniFile& f, const std::string&) { f.SectionNames()->GetSectionItems(3)->Delete(1); }, "S3", "k1", "d"},
    {"SectionGivenOtherLines",
     [](TProbeIniFile& f, const std::string&) {
         // The old list stays alive and unchanged until the test ends.
         static std::unique_ptr<TStringList> old;
         // The pointer takes over the replaced list. As that list still exists, the new one cannot
         // get the same address, so the change has to be noticed from two lists that differ only
         // in being different objects.
         old.reset(f.SectionNames()->GetSectionItems(3));
         auto* other = new TStringList; // the store's from here on
         other->Add("k1=other");
         f.SectionNames()->SetObjects(3, other);
     },
     "S3", "k1", "other"},
    {"SectionRenamed", [](TProbeIniFile& f, const std::string&) { f.SectionNames()->SetStrings(3, "T3"); }, "T3", "k1",
     "v3_1"},
    {"FileAppended",
     [](TProbeIniFile& f, const std::string& Path) {
         // The file is written into the scratch folder, next to the store's own, and goes away
         // with it.
         initest::WriteFile(Path + ".more", "[More]\r\nk1=more\r\n");
         f.AppendFromFile(Path + ".more");
     },
     "More", "k1", "more"},
};

void PrintTo(const AcrossChange& c, std::ostream* os)
{
    *os << c.name;
}

class AcrossChangeTest : public ::testing::TestWithParam<AcrossChange> {};

TEST_P(AcrossChangeTest, ShowsInTheNextRead)
{
    constexpr int Sections = 40, Keys = 20;
    std::string text;
    for (int s = 0; s < Sections; ++s) {
        text += "[S" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < Keys; ++k)
            text += "k" + std::to_string(k) + "=v" + std::to_string(s) + "_" + std::to_string(k) + "\r\n";
    }
    Loaded loaded(text);
    TProbeIniFile& ini = *loaded.ini;
    // 2400 reads with nothing changed in between, each in another section than the one before, so
    // that the table is built and current when the change is made.
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < Keys; ++k)
            for (int s = 0; s < Sections; ++s)
                ASSERT_EQ(ini.ReadString("S" + std::to_string(s), "k" + std::to_string(k), "d"),
                          "v" + std::to_string(s) + "_" + std::to_string(k));
    const AcrossChange& c = GetParam();
    c.change(ini, loaded.path);
    // A read in S20 comes between the change and the check, so the checked read is again one that
    // moves to another section.
    ini.ReadString("S20", "k0", "");
    EXPECT_EQ(ini.ReadString(c.section, c.key, "d"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(BigIniOps, AcrossChangeTest, ::testing::ValuesIn(kAcrossChanges),
                         [](const ::testing::TestParamInfo<AcrossChange>& i) { return std::string(i.param.name); });

// The typed operations reach the string operations through the virtual table,
// so a store that overrides them is seen by its own callers.
class TUpperIniFile : public TBiggerIniFile {
public:
    using TBiggerIniFile::TBiggerIniFile;
    // Notes the key and then reads as usual, so the test can see which typed reads came through
    // here.
    std::string ReadString(const std::string& aSection, const std::string& aKey, const std::string& aDefault) override
    {
        reads.push_back(aKey);
        return TBiggerIniFile::ReadString(aSection, aKey, aDefault);
    }
    void WriteString(const std::string& aSection, const std::string& aKey, const std::string& aValue) override
    {
        // The brackets make a value written through this override recognisable in the stored
        // lines.
        TBiggerIniFile::WriteString(aSection, aKey, "[" + aValue + "]");
    }
    // Only notes the name and erases nothing, so an erase that reaches this override leaves the
    // sections as they are.
    void EraseSection(const std::string& aSection) override { erased.push_back(aSection); }
    std::vector<std::string> reads, erased;
};

TEST(BigIniOps, TypedOperationsCallOverrides)
{
    TUpperIniFile ini("");
    ini.WriteInteger("S", "n", 5);
    ini.WriteBool("S", "b", true);
    EXPECT_EQ(ini.ReadInteger("S", "n", 7), 7); // "[5]" is no number
    // "[1]" is no number either, so the default false is returned although true was written.
    EXPECT_FALSE(ini.ReadBool("S", "b", false));
    // One entry for each typed read: ReadInteger and ReadBool both end in a single call of
    // ReadString.
    EXPECT_EQ(ini.reads, (std::vector<std::string>{"n", "b"}));
    EXPECT_EQ(ReadAllOf(ini), (Lines{"[S]", "n=[5]", "b=[1]", ""}));
    ini.WriteString("S", "", "x"); // reaches the override's base, which erases through the table
    EXPECT_EQ(ini.erased, (std::vector<std::string>{"S"}));
}

} // namespace
