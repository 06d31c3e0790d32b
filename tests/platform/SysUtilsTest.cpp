// SysUtils: the case rules of the layer's strings.

#include "tests/platform/LayerTestEnv.h"

#include <gtest/gtest.h>

// Checks ASCII-only case rules and cutting by bytes: the last letter takes bytes 3 and 4, so a
// limit of 3 drops it whole.
TEST(Strings, CaseRulesTouchOnlyAToZ)
{
    EXPECT_EQ(UpperCase("abz \xc3\xa9 {}"), "ABZ \xc3\xa9 {}");
    EXPECT_EQ(lstrcmpi("Config.PROG", "config.prog"), 0);
    EXPECT_LT(lstrcmpi("a", "B"), 0);
    EXPECT_NE(lstrcmpi("\xc3\xa9", "\xc3\x89"), 0);
    EXPECT_EQ(CutUtf8("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(CutUtf8("ab\xc3\xa9", 4), "ab\xc3\xa9");
}
