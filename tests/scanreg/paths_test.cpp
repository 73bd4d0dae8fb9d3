// The path rules of the scan: cutting a path out of registry text, the string
// test, the missing-file test (absent drives, locked files), exclusions and the
// Scan Registry settings.
#include <gtest/gtest.h>

#include "scanreg/regcommon.h"
#include "support/testenv.h"

using namespace scanreg;

namespace {

// One row of the cut table: the input text, whether PathFromString should accept it, and the text
// expected after cutting, which is only compared for accepted rows.
struct PathCase {
  const char* text;
  bool accepted;
  const char* path;  // the text after cutting (when accepted)
};

TEST(PathFromString, CutsOrRejects) {
  const PathCase cases[] = {
      {"\"C:\\fx\\gone\\a.exe\" /min", true, "C:\\fx\\gone\\a.exe"},
      {"C:\\fx\\gone\\a.exe /min", true, "C:\\fx\\gone\\a.exe"},
      {"C:\\fx\\gone\\lib.dll,4", true, "C:\\fx\\gone\\lib.dll"},
      {"C:\\ab.dll,4", true, "C:\\ab.dll"},      // comma at position 9
      {"C:\\a.dll,4", false, ""},                // comma at position 8
      {"C:\\fx\\abcdefgh,4", false, ""},         // no '.' four places before the comma
      {"@C:\\fx\\gone.dll", true, "C:\\fx\\gone.dll"},
      {"@C:\\fx\\gone.dll,-101", true, "@C:\\fx\\gone.dll"},
      {"\"C:\\fx\\b.exe", false, ""},            // unclosed quote
      {"file://C:\\fx\\page.htm", true, "C:\\fx\\page.htm"},
      {"C:\\fx\\a.exe*x", true, "C:\\fx\\a.exe"},
      {"C:\\fx\\a.txt|b", true, "C:\\fx\\a.txt"},
      {"C:\\fx\\tool.exe;C:\\other", true, "C:\\fx\\tool.exe"},
      {"C:\\fx\\a.ini[section]", true, "C:\\fx\\a.ini"},
      {"C:\\fx\\a.exex", true, "C:\\fx\\a.exex"},  // an extension found but not followed by a cut character
      {"C:\\fx\\folder;x", true, "C:\\fx\\folder"},
      {"C:\\fx\\a/b", false, ""},
  };
  // PathFromString cuts its argument in place, so each row works on its own copy of the text.
  for (const PathCase& c : cases) {
    std::string s = c.text;
    bool accepted = PathFromString(s);
    EXPECT_EQ(c.accepted, accepted) << c.text;
    // Only rows where expectation and result both say accepted compare the cut text; a mismatch in
    // acceptance is already reported on the line above.
    if (c.accepted && accepted) {
      EXPECT_EQ(c.path, s) << c.text;
    }
  }
}

struct StringCase {
  std::string text;
  bool reported;
};

// The missing-file probe always answers true and the fixed-drive rule is off, so only the shape of
// the string decides each row.
TEST(StringTest, ReportsOnlySinglePlainMissingPaths) {
  PathTestOptions options;
  options.fixedDrivesOnly = false;
  options.isMissingFile = [](const std::string&) { return true; };  // the probe is tested below
  // "C:\\fx\\" is 6 characters, and 6 + 253 gives 259. The rows show that lengths 4 through 259
  // pass, while 3 and 260 fail.
  const std::string c259 = "C:\\fx\\" + std::string(253, 'a');
  const StringCase cases[] = {
      {"C:\\", false},                               // 3 characters
      {"C:\\q", true},                               // 4 characters
      {c259, true},                                  // 259 characters
      {c259 + "b", false},                           // 260 characters
      {"RunDLL32.exe C:\\fx\\gone.dll,Run", false},  // rundll in any case
      {"C:\\fx\\a;C:\\fx\\b", false},                // two colons
      {"%SystemRoot%\\x.exe", false},                // no ":\"
      {"\\\\server\\share\\x.exe", false},
      {"[:\\fx\\x.exe", true},                       // between 'Z' and 'a' passes the letter rule
      {"@:\\fx\\x.exe", false},
  };
  // StringTest takes the string by reference, so it gets a copy instead of the table entry.
  for (const StringCase& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(c.reported, StringTest(s, options)) << c.text;
  }
}

// fixedDrivesOnly is left at its default here, and the D: path is refused. The stub counts only
// paths starting with 'C' as fixed drives.
TEST(StringTest, FixedDriveOption) {
  PathTestOptions options;
  options.isMissingFile = [](const std::string&) { return true; };
  options.isFixedDrivePath = [](const std::string& p) { return p[0] == 'C'; };
  std::string onC = "C:\\fx\\a.exe", onD = "D:\\fx\\a.exe";
  EXPECT_TRUE(StringTest(onC, options));
  EXPECT_FALSE(StringTest(onD, options));
  options.fixedDrivesOnly = false;
  // StringTest takes its argument by reference, so the D: path is set again before the second
  // call.
  onD = "D:\\fx\\a.exe";
  EXPECT_TRUE(StringTest(onD, options));
}

// The absent-drive case needs a letter from Q to Y with no root directory; if every one of them is
// in use, the test stops at the ASSERT.
TEST(IsMissingFile, OnlyWhenTheDriveIsThereAndTheFileIsNot) {
  testenv::TempDir dir;
  testenv::WriteTextFile(dir / "here.exe", "x");
  testenv::WriteTextFile(dir / "locked.exe", "x");
  CreateDirectoryA((dir / "sub").c_str(), nullptr);
  // Share mode 0 holds the file open without sharing, so any open of it by IsMissingFile meets a
  // sharing violation.
  HANDLE locked = CreateFileA((dir / "locked.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, locked);
  char absent = 0;
  // The loop ends at the first letter with no root because of the !absent check.
  for (char letter = 'Q'; letter <= 'Y' && !absent; ++letter) {
    char root[4] = {letter, ':', '\\', 0};
    if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) absent = letter;
  }
  ASSERT_NE(0, absent);
  EXPECT_FALSE(IsMissingFile(dir / "here.exe"));
  EXPECT_FALSE(IsMissingFile(dir / "sub"));
  EXPECT_FALSE(IsMissingFile(dir / "locked.exe"));  // a sharing violation is no missing file
  EXPECT_TRUE(IsMissingFile(dir / "gone.exe"));
  // A missing parent folder still counts as a missing file, as long as the drive exists.
  EXPECT_TRUE(IsMissingFile(dir / "gone\\deeper\\x.exe"));  // missing parent
  EXPECT_FALSE(IsMissingFile(std::string(1, absent) + ":\\tools\\x.exe"));  // absent drive
  // A UNC path to a server that cannot be reached is not reported as missing.
  EXPECT_FALSE(IsMissingFile("\\\\nosuchserver\\share\\x.exe"));
  CloseHandle(locked);
}

// Enabled entries match as substrings with case ignored. A disabled entry never matches.
// IsExcludedFinding also checks the second text it is given. An empty enabled entry matches any
// text.
TEST(Exclusions, SubstringIgnoringCaseInCheckOrShownText) {
  ExclusionList list = {{"vendor\\app", true}, {"Other", false}};
  EXPECT_TRUE(IsExcludedEntry(list, "HKCU: Software\\VENDOR\\App\\"));
  EXPECT_FALSE(IsExcludedEntry(list, "HKCU: Software\\Other\\"));
  ExclusionList shown = {{"HKCU: Software\\Vendor", true}};
  EXPECT_FALSE(IsExcludedEntry(shown, "Vendor"));
  EXPECT_TRUE(IsExcludedFinding(shown, "Vendor", "HKCU: Software\\Vendor"));
  EXPECT_TRUE(IsExcludedEntry({{"", true}}, "anything"));
  EXPECT_FALSE(IsExcludedEntry({{"", false}}, "anything"));
}

// Each EXCLUDEREGISTRY key is a number from 0 with a value of '1' (enabled) or '0' (disabled)
// followed by the text. Loading stops at the empty "2=", so "3=1AfterGap" is not loaded and the
// list has 2 entries.
TEST(Exclusions, StoredWithoutGapsAndRenumbered) {
  testenv::TempDir dir;
  std::string ini = dir / "kelvane.ini";
  testenv::WriteTextFile(ini, "[EXCLUDEREGISTRY]\r\n0=1First\r\n1=0Second\r\n2=\r\n3=1AfterGap\r\n");
  ExclusionList list = LoadExclusions(ini);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("First", list[0].text);
  EXPECT_TRUE(list[0].enabled);
  EXPECT_FALSE(list[1].enabled);

  // Saving writes keys 0..n-1 and removes the stale key 3 left after the gap.
  ASSERT_TRUE(SaveExclusions(ini, list));  // the stale key after the gap goes
  EXPECT_TRUE(AddExclusion(ini, ""));      // stored as "1": enabled, matches everything
  list = LoadExclusions(ini);
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ("", list[2].text);
  EXPECT_TRUE(list[2].enabled);

  // After the first entry is erased, saving renumbers: "0Second" moves to key 0 and the empty
  // enabled entry to key 1 as "1". Key 3 is gone, so the default "-" comes back.
  list.erase(list.begin());
  ASSERT_TRUE(SaveExclusions(ini, list));
  char value[64];
  GetPrivateProfileStringA("EXCLUDEREGISTRY", "0", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ("0Second", value);
  GetPrivateProfileStringA("EXCLUDEREGISTRY", "1", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ("1", value);
  GetPrivateProfileStringA("EXCLUDEREGISTRY", "3", "-", value, sizeof value, ini.c_str());
  EXPECT_STREQ("-", value);

  // Only the leading flag character of key 0 changes, from '0' to '1'.
  EXPECT_TRUE(SetExclusionEnabled(ini, 0, true));
  GetPrivateProfileStringA("EXCLUDEREGISTRY", "0", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ("1Second", value);

  // Values are read into 310 characters.
  testenv::WriteTextFile(ini, "[EXCLUDEREGISTRY]\r\n0=1" + std::string(400, 'x') + "\r\n");
  // A 310-character buffer holds 309 characters plus the terminator. Removing the one flag
  // character leaves 308 characters of text.
  list = LoadExclusions(ini);
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(308u, list[0].text.size());
}

// An absent Confirm, Undo or Exclude key reads as on; a value of 0 turns it off.
TEST(Settings, MissingOptionsAreOn) {
  testenv::TempDir dir;
  std::string ini = dir / "kelvane.ini";
  testenv::WriteTextFile(ini, "[SROPTIONS]\r\nUndo=0\r\n");
  RegistryOptions options = ReadRegistryOptions(ini);
  EXPECT_TRUE(options.confirm);
  EXPECT_FALSE(options.undo);
  EXPECT_TRUE(options.exclude);
  testenv::WriteTextFile(ini, "[SROPTIONS]\r\nConfirm=0\r\nUndo=1\r\nExclude=0\r\n");
  options = ReadRegistryOptions(ini);
  EXPECT_FALSE(options.confirm);
  EXPECT_TRUE(options.undo);
  EXPECT_FALSE(options.exclude);
}

// SRMETHODS gives 11 flags for keys 0 to 10. "2=x" and keys that are not listed read as false.
// After writing, key 9 reads 0 and not the default 7, so unchecked methods are written out too.
TEST(Settings, ScanMethodsRoundTrip) {
  testenv::TempDir dir;
  std::string ini = dir / "kelvane.ini";
  testenv::WriteTextFile(ini, "[SRMETHODS]\r\n0=1\r\n1=0\r\n2=x\r\n7=1\r\n");
  std::vector<bool> checked = ReadScanMethods(ini);
  ASSERT_EQ(11u, checked.size());
  EXPECT_EQ(std::vector<bool>({true, false, false, false, false, false, false, true, false, false, false}), checked);
  checked[10] = true;
  ASSERT_TRUE(WriteScanMethods(ini, checked));
  EXPECT_EQ(checked, ReadScanMethods(ini));
  EXPECT_EQ(0, GetPrivateProfileIntA("SRMETHODS", "9", 7, ini.c_str()));
}

}  // namespace
