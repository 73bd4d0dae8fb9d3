// The settings sections of the masks, junk-folders and exclusions lists.
#include <gtest/gtest.h>

#include "scanfiles/lists.h"
#include "support/testenv.h"

using namespace scanfiles;

namespace {

struct IniFile {
  testenv::TempDir dir;
  std::string path = dir / "kelvane.ini";
  void Put(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, path.c_str());
  }
  std::string Get(const char* section, const char* key) {
    char buf[1024] = {};
    GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, path.c_str());
    return buf;
  }
};

}  // namespace

TEST(Lists, NumberedSectionStopsAtFirstGapAndCutsAt310) {
  IniFile ini;
  ini.Put(kMasksSection, "0", "1*.tmp>Temporary > files");
  ini.Put(kMasksSection, "1", "0*.bak");
  ini.Put(kMasksSection, "3", "1*.old>after the gap");
  std::string longValue = "1" + std::string(400, 'm') + ">d";
  ini.Put(kExclusionsSection, "0", longValue.c_str());

  std::vector<ListRow> rows = ReadFlaggedList(ini.path, kMasksSection);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].first, "*.tmp");
  EXPECT_EQ(rows[0].second, "Temporary > files");  // split at the first ">"
  EXPECT_TRUE(rows[0].checked);
  EXPECT_EQ(rows[1].first, "*.bak");
  EXPECT_EQ(rows[1].second, "");
  EXPECT_FALSE(rows[1].checked);

  std::vector<std::string> values = ReadNumberedSection(ini.path, kExclusionsSection, 0);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].size(), kMaxListValue);
}

TEST(Lists, WriteRewritesTheWholeSection) {
  IniFile ini;
  for (const char* key : {"0", "1", "2", "3"}) ini.Put(kExclusionsSection, key, "1x>y");
  std::vector<ListRow> rows = {{"C:\\Keep", "mine", true}, {"cache", "web", false}};
  ASSERT_TRUE(WriteFlaggedList(ini.path, kExclusionsSection, rows));
  EXPECT_EQ(ini.Get(kExclusionsSection, "0"), "1C:\\Keep>mine");
  EXPECT_EQ(ini.Get(kExclusionsSection, "1"), "0cache>web");
  EXPECT_EQ(ini.Get(kExclusionsSection, "2"), "<none>");

  ASSERT_TRUE(SetFlag(ini.path, kExclusionsSection, 1, true));
  EXPECT_EQ(ini.Get(kExclusionsSection, "1"), "1cache>web");
  EXPECT_FALSE(SetFlag(ini.path, kExclusionsSection, 5, true));
  EXPECT_EQ(ini.Get(kExclusionsSection, "5"), "<none>");
}

TEST(Lists, DefaultsReplaceTheSection) {
  IniFile ini;
  ini.Put(kMasksDefaults, "0", "1*.tmp>Temporary files");
  ini.Put(kMasksDefaults, "1", "0*.bak>Backups");
  for (const char* key : {"0", "1", "2"}) ini.Put(kMasksSection, key, "1*.x>mine");
  ASSERT_TRUE(RestoreDefaults(ini.path, kMasksSection, kMasksDefaults, 0));
  EXPECT_EQ(ini.Get(kMasksSection, "0"), "1*.tmp>Temporary files");
  EXPECT_EQ(ini.Get(kMasksSection, "1"), "0*.bak>Backups");
  EXPECT_EQ(ini.Get(kMasksSection, "2"), "<none>");

  ini.Put(kJunkDefaults, "1", "C:\\Cache>cache");
  ini.Put(kJunkSection, "1", "D:\\A>a");
  ini.Put(kJunkSection, "2", "D:\\B>b");
  ASSERT_TRUE(RestoreDefaults(ini.path, kJunkSection, kJunkDefaults, 1));
  EXPECT_EQ(ini.Get(kJunkSection, "1"), "C:\\Cache>cache");
  EXPECT_EQ(ini.Get(kJunkSection, "2"), "<none>");
}

// A junk folder's check state is stored under a key of its own: a built-in
// folder under its place in the fixed order (0 to 5), a folder of the user
// under 5 + its key. A built-in folder the system does not report, or a
// removed row, must not hand one folder's check to another.
TEST(Lists, JunkChecksFollowTheirFolders) {
  IniFile ini;
  // The second built-in folder is not reported.
  std::vector<ListRow> builtIn = BuiltInJunkFoldersFrom({"C:\\b0", "", "C:\\b2"}, {"b0", "b1", "b2"});
  ASSERT_EQ(builtIn.size(), 2u);
  EXPECT_EQ(builtIn[1].builtIn, 2);
  ini.Put(kJunkSection, "1", "D:\\A>a");
  ini.Put(kJunkSection, "2", "D:\\B>b");
  ini.Put(kJunkSection, "3", "D:\\C>c");
  ini.Put(kJunkChecks, "1", "1");   // the missing built-in folder's own state
  ini.Put(kJunkChecks, "2", "1");   // b2
  ini.Put(kJunkChecks, "6", "1");   // D:\A
  ini.Put(kJunkChecks, "12", "1");  // a stale key beyond the rows

  std::vector<ListRow> rows = LoadJunkFolders(ini.path, builtIn);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2].first, "D:\\A");
  EXPECT_EQ(rows[2].second, "a");
  EXPECT_EQ(rows[2].key, 1);
  EXPECT_EQ(rows[4].key, 3);
  std::vector<bool> checks;
  for (const auto& r : rows) checks.push_back(r.checked);
  EXPECT_EQ(checks, (std::vector<bool>{false, true, true, false, false}));
  // Loading wrote the states back: the stale key is gone, the missing folder's kept.
  EXPECT_EQ(ini.Get(kJunkChecks, "12"), "<none>");
  EXPECT_EQ(ini.Get(kJunkChecks, "8"), "0");
  EXPECT_EQ(ini.Get(kJunkChecks, "1"), "1");

  // Remove the checked D:\A: D:\B (unchecked) must stay unchecked.
  rows.erase(rows.begin() + 2);
  ASSERT_TRUE(SaveJunkFolders(ini.path, rows));
  EXPECT_EQ(ini.Get(kJunkSection, "1"), "D:\\B>b");
  EXPECT_EQ(ini.Get(kJunkSection, "2"), "D:\\C>c");
  EXPECT_EQ(ini.Get(kJunkSection, "3"), "<none>");
  rows = LoadJunkFolders(ini.path, builtIn);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[1].checked);
  EXPECT_FALSE(rows[2].checked) << rows[2].first;
  EXPECT_FALSE(rows[3].checked) << rows[3].first;
  EXPECT_EQ(ini.Get(kJunkChecks, "8"), "<none>");

  // The same folders with every built-in folder reported: each keeps its state.
  std::vector<ListRow> all =
      BuiltInJunkFoldersFrom({"C:\\b0", "C:\\b1", "C:\\b2", "C:\\b3", "C:\\b4", "C:\\b5"}, {});
  rows = LoadJunkFolders(ini.path, all);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_TRUE(rows[1].checked);
  EXPECT_TRUE(rows[2].checked);
  EXPECT_FALSE(rows[6].checked) << rows[6].first;
}

TEST(Lists, BuiltInJunkFoldersInTheirOrder) {
  std::vector<std::string> texts = {"t0", "t1", "t2", "t3", "t4", "t5"};
  std::vector<ListRow> rows = BuiltInJunkFolders(texts);
  ASSERT_GE(rows.size(), 3u);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(rows[rows.size() - 2].first, std::string(windows) + "\\Temp");
  EXPECT_EQ(rows[rows.size() - 2].second, "t4");
  EXPECT_EQ(rows.back().first, std::string(windows) + "\\Prefetch");
  EXPECT_EQ(rows.back().second, "t5");
  for (const auto& r : rows) EXPECT_EQ(r.key, 0);
  EXPECT_EQ(rows.back().builtIn, 5);
  // The temporary folder in its long form, without a short name in it.
  bool tempSeen = false;
  for (const auto& r : rows)
    if (r.second == "t3") {
      tempSeen = true;
      EXPECT_EQ(r.first.find('~'), std::string::npos) << r.first;
    }
  EXPECT_TRUE(tempSeen);
}

TEST(Lists, RemovalSettingsDefaults) {
  IniFile ini;
  RemovalSettings s = ReadRemovalSettings(ini.path);
  EXPECT_EQ(s.remove, 1);
  EXPECT_TRUE(s.confirm);
  EXPECT_EQ(s.folder, "");
  ini.Put(kOptionsSection, "Remove", "7");
  ini.Put(kOptionsSection, "Confirm", "0");
  ini.Put(kOptionsSection, "Folder", "C:\\Moved");
  s = ReadRemovalSettings(ini.path);
  EXPECT_EQ(s.remove, 0);
  EXPECT_FALSE(s.confirm);
  EXPECT_EQ(s.folder, "C:\\Moved");
  ini.Put(kOptionsSection, "Remove", "3");
  EXPECT_EQ(ReadRemovalSettings(ini.path).remove, 3);
}
