// Find by typing: which captions a typed text finds, and which slots.

#include "bar/Find.h"

#include <gtest/gtest.h>

namespace {

// Checks the caption search in two layers. A table of caption and typed text pairs fixes when
// CaptionFinds matches, and one test then has FindSlots apply such matching to whole tables of
// captions and programs. Neither needs a window, since both functions work on plain strings and
// arrays.
struct FindCase {
    const char* name;
    const char* caption;
    const char* typed;
    bool finds;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

// A match may begin only at the start of a word but may run on past its end, so "vs co" finds "VS
// Code". Blanks and punctuation begin a new word; a change of case or a digit before a letter does
// not, so "zip" misses "7zip". Letters compare by Unicode case folding, where "ß" equals "ss", and
// composed and decomposed accents are the same, but an accent still counts.
const FindCase kFinds[] = {
    {"StartOfCaption", "Terminal", "ter", true},
    {"WholeCaption", "Terminal", "terminal", true},
    {"LongerThanCaption", "Terminal", "terminals", false},
    {"UpperCaseTyped", "terminal", "TER", true},
    {"MiddleOfWordNot", "Terminal", "min", false},
    {"SecondWord", "VS Code", "code", true},
    {"RunsOnPastTheWord", "VS Code", "vs co", true},
    {"SpaceTypedMustBeThere", "VSCode", "vs c", false},
    {"NoSplitAtCaseChange", "VSCode", "code", false},
    {"AfterHyphen", "x-term", "term", true},
    {"AfterDot", "gnome.calc", "calc", true},
    {"AfterUnderscore", "my_tool", "tool", true},
    {"AfterParenthesis", "Editor (beta)", "beta", true},
    {"AfterSeveralBlanks", "Web   Browser", "bro", true},
    {"AfterDigitNot", "7zip", "zip", false},
    {"DigitWord", "Office 365", "365", true},
    {"FoldsSharpS", "STRASSE", "straße", true},
    {"FoldsSharpSOtherWay", "Straße", "STRASSE", true},
    {"AccentedUpperAndLower", "Émile", "émi", true},
    {"ComposedAgainstDecomposed", "E\xCC\x81mile", "\xC3\xA9mi", true},
    {"AccentNotIgnored", "Émile", "emi", false},
    {"GreekFinalSigma", "ΧΑΟΣ", "χαος", true},
    {"CyrillicSecondWord", "Мой Терминал", "тер", true},
    {"LetterAfterAccentedLetterNot", "Café", "é", false},
    {"EmptyTypedFindsNothing", "Terminal", "", false},
    {"EmptyCaption", "", "a", false},
};

class CaptionFindsTest : public ::testing::TestWithParam<FindCase> {};

} // namespace

TEST_P(CaptionFindsTest, FindsByTheStartOfAnyWord)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(CaptionFinds(c.caption, c.typed), c.finds) << c.caption << " / " << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Find, CaptionFindsTest, ::testing::ValuesIn(kFinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindSlots, InSlotOrderOnlyThoseWithAProgramAndWithinLast)
{
    // Slots are numbered 1 to 100 and used directly as indexes, hence 101 places with place 0
    // unused.
    std::array<std::string, 101> captions{}, programs{};
    const auto put = [&](int slot, const char* caption, const char* program) {
        captions[static_cast<size_t>(slot)] = caption;
        programs[static_cast<size_t>(slot)] = program;
    };
    // Filled out of order, so that a result in slot order cannot come from the order of entry.
    put(64, "Terminal", "xterm");
    put(3, "x-term", "xterm");
    put(12, "Terra", "");      // nothing to start
    put(100, "Tetris", "tetris");
    put(0, "Terminal", "xterm"); // not a slot
    EXPECT_EQ(FindSlots(captions, programs, "te"), (std::vector<int>{3, 64, 100}));
    EXPECT_EQ(FindSlots(captions, programs, "ter"), (std::vector<int>{3, 64}));
    // The last argument is an inclusive limit: 64 keeps slot 64 and drops 100, while 63 leaves
    // only slot 3.
    EXPECT_EQ(FindSlots(captions, programs, "te", 64), (std::vector<int>{3, 64}));
    EXPECT_EQ(FindSlots(captions, programs, "te", 63), (std::vector<int>{3}));
    EXPECT_TRUE(FindSlots(captions, programs, "xyz").empty());
}
