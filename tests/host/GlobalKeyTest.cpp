// Key combinations as the settings file and the key field give them: what
// each text means, and the texts that mean no key at all.

#include "host/GlobalKey.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks the two ways to a key combination: ParseKeyCombination reads a text, and
// KeyPressCombination takes the modifiers, keysym and Qt name of a key press. Each has a table of
// rows and one parameterized test that compares the combination's Text() with the expected one. An
// expected nullopt means the input is refused, while an empty string is a valid combination that
// holds no key.
struct TParseCase {
    const char* Name;
    std::string Text;
    std::optional<std::string> Expected; // the combination's text; nullopt: not a combination
};

// Modifiers come back in the fixed order Super, Ctrl, Alt, Shift whatever order was typed, and
// keys under their X keysym names, so PgDown becomes Next and "/" becomes slash. A letter or space
// needs a modifier other than Shift, but F12 may stand alone. The NUL row passes its length, 12,
// because a plain literal would end at the NUL and test only "Super+sp".
const TParseCase kParseCases[] = {
    // valid, as written back
    {"Default", "Super+space", "Super+space"},
    {"QtNames", "Meta+Space", "Super+space"},
    {"ModifiersInAnyOrder", "Shift+Alt+Ctrl+Super+Return", "Super+Ctrl+Alt+Shift+Return"},
    {"ControlLongName", "Control+Alt+t", "Ctrl+Alt+t"},
    {"SpacesAroundNames", " Ctrl + Alt + Delete ", "Ctrl+Alt+Delete"},
    {"QtAliases", "Ctrl+Esc", "Ctrl+Escape"},
    {"QtPageNames", "Alt+PgDown", "Alt+Next"},
    {"OneCharacter", "Super+/", "Super+slash"},
    {"FunctionKeyAlone", "F12", "F12"},
    {"MultimediaKeyAlone", "XF86Launch1", "XF86Launch1"},
    // case
    {"ModifierCase", "SUPER+ctrl+space", "Super+Ctrl+space"},
    {"KeyNameCase", "Super+SPACE", "Super+space"},
    {"CapitalLetterIsTheKey", "Ctrl+Alt+T", "Ctrl+Alt+t"},
    {"KeypadName", "Super+KP_Enter", "Super+KP_Enter"},
    // empty: no key
    {"Empty", "", ""},
    {"SpacesOnly", "   ", ""},
    // unknown names
    {"UnknownKey", "Super+Spacebar", std::nullopt},
    {"UnknownModifier", "Hyper+space", std::nullopt},
    {"ModifierAlone", "Super", std::nullopt},
    {"ModifierKeyAsTheKey", "Ctrl+Super_L", std::nullopt},
    {"LockKeyAsTheKey", "Ctrl+Caps_Lock", std::nullopt},
    {"ModifierTwice", "Ctrl+Control+k", std::nullopt},
    {"TwoKeys", "Super+space+a", std::nullopt},
    {"LetterWithoutModifier", "a", std::nullopt},
    {"LetterWithShiftOnly", "Shift+a", std::nullopt},
    {"SpaceAlone", "space", std::nullopt},
    // junk
    {"EmptyName", "Super++space", std::nullopt},
    {"TrailingPlus", "Super+", std::nullopt},
    {"LeadingPlus", "+space", std::nullopt},
    {"LineFeedAfter", "Super+space\n", std::nullopt},
    {"LineEndInside", "Super\r\n+space", std::nullopt},
    {"NulInside", std::string("Super+sp\0ace", 12), std::nullopt},
    {"Tab", "Super+\tspace", std::nullopt},
    {"NotUtf8", "Super+\xff", std::nullopt},
    {"HugeText", std::string(300, 'a'), std::nullopt},
};

class KeyParse : public ::testing::TestWithParam<TParseCase> {};

TEST_P(KeyParse, GivesTheCombinationOrNone)
{
    const TParseCase& c = GetParam();
    const std::optional<TKeyCombination> got = ParseKeyCombination(c.Text);
    // Stops the test on a mismatch, so the expected value is read below only when there is one.
    ASSERT_EQ(got.has_value(), c.Expected.has_value()) << (got ? got->Text() : "not a combination");
    if (got) {
        EXPECT_EQ(got->Text(), *c.Expected);
        EXPECT_EQ(got->Empty(), c.Expected->empty());
        // What is written back reads as the same combination.
        EXPECT_EQ(ParseKeyCombination(got->Text()), got);
    }
}

INSTANTIATE_TEST_SUITE_P(GlobalKey, KeyParse, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<TParseCase>& I) { return std::string(I.param.Name); });

// A Keysym of 0 means the press brought none, and the key is then taken from QtName.
struct TPressCase {
    const char* Name;
    unsigned Modifiers;
    uint32_t Keysym;
    std::string QtName;
    std::optional<std::string> Expected;
};

// The shifted letter arrives as 'K' and is stored as k, with Shift kept as a modifier. Without a
// keysym, the character Qt names is turned into its keysym name, "!" into exclam and "+" into
// plus. The refusals match those for texts: a modifier by itself, a bare letter, or a key with
// neither keysym nor name.
const TPressCase kPressCases[] = {
    {"KeysymWins", kmSuper, 0x20, "Space", "Super+space"},
    {"ShiftedLetterIsLowered", kmCtrl | kmShift, 'K', "K", "Ctrl+Shift+k"},
    {"QtNameWithoutKeysym", kmSuper, 0, "Space", "Super+space"},
    {"QtPunctuationWithoutKeysym", kmCtrl | kmShift, 0, "!", "Ctrl+Shift+exclam"},
    {"QtPlusWithoutKeysym", kmAlt, 0, "+", "Alt+plus"},
    {"ModifierKeyAlone", kmSuper, 0xffeb /* Super_L */, "Meta", std::nullopt},
    {"LetterAlone", 0, 'a', "A", std::nullopt},
    {"UnknownKey", kmCtrl, 0, "", std::nullopt},
};

class KeyPress : public ::testing::TestWithParam<TPressCase> {};

TEST_P(KeyPress, MakesTheCombinationOrNone)
{
    const TPressCase& c = GetParam();
    const std::optional<TKeyCombination> got = KeyPressCombination(c.Modifiers, c.Keysym, c.QtName);
    // Whether there is a combination is compared first; on a mismatch the message shows what was
    // made instead.
    ASSERT_EQ(got.has_value(), c.Expected.has_value()) << (got ? got->Text() : "no combination");
    if (got) {
        EXPECT_EQ(got->Text(), *c.Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(GlobalKey, KeyPress, ::testing::ValuesIn(kPressCases),
                         [](const ::testing::TestParamInfo<TPressCase>& I) { return std::string(I.param.Name); });

} // namespace
