/*
 * Checks hub::ParseSwitch on whole command lines. The first token, the program's own path, is
 * skipped even when it holds "-u" or "-i". Only whole arguments count, and letter case and quotes
 * around a switch make no difference. When several switches are given, Install beats Remove and
 * Remove beats Reboot, whatever their order.
 */
#include "hub/cmdline.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a full command line and the switch ParseSwitch must return for it.
struct SwitchCase {
  const char* commandLine;
  hub::Switch expected;
};

class ParseSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ParseSwitchTest, ReadsArgumentsAsWholeTokens) {
  EXPECT_EQ(hub::ParseSwitch(GetParam().commandLine), GetParam().expected) << GetParam().commandLine;
}

// The trailing blank in the fourth row checks that a space after the quoted path adds no token.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSwitchTest,
    ::testing::Values(
        // The program's own path never counts, quoted or not.
        SwitchCase{"\"C:\\Program Files\\my-utils\\ombrell.exe\"", hub::Switch::None},
        SwitchCase{"C:\\my-utils\\ombrell.exe", hub::Switch::None},
        SwitchCase{"C:\\tools-i-r\\ombrell.exe", hub::Switch::None},
        SwitchCase{"\"C:\\a -u b\\ombrell.exe\" ", hub::Switch::None},
        // Whole tokens only.
        SwitchCase{"ombrell.exe -run", hub::Switch::None},
        SwitchCase{"ombrell.exe x-i", hub::Switch::None},
        SwitchCase{"ombrell.exe \"C:\\my-utils\\file\"", hub::Switch::None},
        SwitchCase{"ombrell.exe -u", hub::Switch::Remove},
        SwitchCase{"ombrell.exe -U", hub::Switch::Remove},
        SwitchCase{"ombrell.exe\t-r", hub::Switch::Reboot},
        SwitchCase{"ombrell.exe \"-i\"", hub::Switch::Install},
        SwitchCase{"\"C:\\Program Files\\my-utils\\ombrell.exe\" -I", hub::Switch::Install},
        // Order of precedence, wherever the switches stand.
        SwitchCase{"ombrell.exe -u -i", hub::Switch::Install},
        SwitchCase{"ombrell.exe -r -u", hub::Switch::Remove},
        SwitchCase{"ombrell.exe -r -i -u", hub::Switch::Install},
        SwitchCase{"", hub::Switch::None}));

// A null pointer is tested on its own, since every table row holds a string.
TEST(ParseSwitch, NullLineIsANormalStart) { EXPECT_EQ(hub::ParseSwitch(nullptr), hub::Switch::None); }

}  // namespace
