// ShellApi: the shell's "open".

#include "tests/platform/LayerTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Opening reports more than 32 and printing 0; the recorder must hold just the two opened targets,
// the mail one without the blank after its colon.
TEST_F(LayerTest, ShellOpenHandsTheTargetToTheDesktop)
{
    EXPECT_GT(ShellExecute(nullptr, "open", "mailto: someone@example.org", "", "", SW_SHOW), 32);
    EXPECT_GT(ShellExecute(nullptr, "open", "https://example.org/a b", "", "", SW_SHOW), 32);
    EXPECT_EQ(ShellExecute(nullptr, "print", "x", "", "", SW_SHOW), 0);
    EXPECT_EQ(FRec.ShellTargets,
              (std::vector<std::string>{"mailto:someone@example.org", "https://example.org/a b"}));
}
