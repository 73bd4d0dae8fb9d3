// Removal with undo through the real registry editor: the round trip scan ->
// remove -> restore on the planted registry, failed exports, names that are
// never reused, restores that check what came back, and backups.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "regfixture.h"
#include "scanreg/regremove.h"
#include "scanreg/regscan.h"
#include "support/registry.h"
#include "support/testenv.h"

using namespace scanreg;

namespace {

// Scratch key for the smaller tests; each test deletes it when it ends.
const char kScratch[] = "Software\\KelvaneTest\\scanreg\\remove";

// A full scan with every category on, keeping whole findings so they can be turned into removal
// entries.
std::vector<Finding> ScanFindings() {
  std::vector<Finding> findings;
  ScanSettings settings;
  settings.categories.assign(kCategoryCount, true);
  ScanCallbacks callbacks;
  callbacks.onFinding = [&](const Finding& f) { findings.push_back(f); };
  ScanRegistry(settings, callbacks, nullptr);
  return findings;
}

// Lines in a that are not in b. std::set keeps both sorted, which std::set_difference needs.
std::set<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

// Sets are joined into one string so a failed EXPECT_EQ shows the whole difference at once.
std::string Joined(const std::set<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Every snapshot line starts with or belongs to a full key path, so lines from the two hives do
// not collide when merged.
std::set<std::string> Snapshots() {
  std::set<std::string> all = regfixture::Snapshot("HKEY_CURRENT_USER\\Software");
  std::set<std::string> lm = regfixture::Snapshot("HKEY_LOCAL_MACHINE\\Software");
  all.insert(lm.begin(), lm.end());
  return all;
}

// RegCreateKeyA also creates missing parent keys. The size includes the terminating zero.
void MakeValue(const std::string& path, const char* name, const char* data) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key));
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(strlen(data) + 1));
  RegCloseKey(key);
}

// Returns false when the key itself is absent, as well as when the value is.
bool ValueExists(const std::string& path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// Clears the fixture and scans for a baseline, then plants and scans again. Only findings whose
// row text is new count as planted. The test removes them with undo, checks that exactly the
// expected lines vanished, restores, and expects the snapshots to equal the state before removal.
TEST(RemovalRoundTrip, RemovesExactlyThePlantedEntriesAndRestoresThem) {
  regfixture::Remove();
  std::set<std::string> baselineRows;
  for (const Finding& f : ScanFindings()) baselineRows.insert(regfixture::Row(f));
  regfixture::Plant();
  std::vector<Finding> planted;
  {
    regfixture::LockedFile locked;
    for (const Finding& f : ScanFindings())
      if (!baselineRows.count(regfixture::Row(f))) planted.push_back(f);
  }
  ASSERT_FALSE(planted.empty());
  // The working directory is recorded so the test can show that removal leaves it unchanged.
  char cwdBefore[MAX_PATH], cwdAfter[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwdBefore);
  std::set<std::string> before = Snapshots();

  testenv::TempDir dir;
  UndoSet set(dir.path(), "InvalidEntries-", true);
  std::vector<RemovalEntry> entries;
  for (const Finding& f : planted) entries.push_back(EntryToRemove(f));
  RemovalCallbacks callbacks;
  callbacks.onEntry = [&](size_t i, RemoveStatus status) {
    EXPECT_TRUE(RemovalCounts::RowDone(status)) << regfixture::Row(planted[i]);
  };
  const RemovalCounts counts = RemoveEntries(set, entries, callbacks);
  const int removed = counts.removed, gone = counts.alreadyGone;
  EXPECT_EQ(0, counts.kept());
  std::set<std::string> after = Snapshots();
  GetCurrentDirectoryA(MAX_PATH, cwdAfter);
  EXPECT_STREQ(cwdBefore, cwdAfter);

  // Removal must add nothing, so the set of new lines has to be empty.
  EXPECT_EQ("", Joined(Minus(after, before)));
  std::set<std::string> expected;
  for (const std::string& line : regfixture::ExpectedLines("roundtrip_removed.txt")) expected.insert(line);
  std::set<std::string> removedLines = Minus(before, after);
  EXPECT_EQ(Joined(expected),
            regfixture::JoinedAndSaved(std::vector<std::string>(removedLines.begin(), removedLines.end()),
                                       "roundtrip_removed"));
  // Only removed entries make undo files; entries already gone export nothing.
  EXPECT_EQ(static_cast<size_t>(removed), set.files().size());
  EXPECT_GT(gone, 0);  // HKUS rows repeat HKCU rows; the HKCR walk repeats HKLM class rows

  // The restore must import one file per removed entry and bring back the exact snapshot taken
  // before removal.
  RestoreReport report = RestoreUndoSet(dir.path(), set.name());
  EXPECT_TRUE(report.ok()) << (report.failed.empty() ? "" : report.failed[0]);
  EXPECT_EQ(removed, report.files);
  EXPECT_EQ(Joined(before), Joined(Snapshots()));
  regfixture::Remove();
}

// A plain file sits where the undo folder would be created, so no export can be written. Both
// calls then return NotExported and delete nothing.
TEST(Removal, NothingIsDeletedWhenTheUndoFileCannotBeMade) {
  const std::string path = std::string(kScratch) + "\\NoExport";
  MakeValue(path, "Value", "data");
  MakeValue(path + "\\Child", "Other", "data");
  testenv::TempDir dir;
  testenv::WriteTextFile(dir / "undo", "a file where the undo folder should be");
  UndoSet set(dir / "undo", "InvalidEntries-", true);
  EXPECT_EQ(RemoveStatus::NotExported, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, "Value", "ScanHKCU", 0));
  EXPECT_EQ(RemoveStatus::NotExported, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, path, "ScanHKCU", 1));
  EXPECT_TRUE(ValueExists(path, "Value"));
  EXPECT_TRUE(ValueExists(path + "\\Child", "Other"));
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

// The registry editor exits with 0 even when it writes no file.
TEST(Removal, NothingIsDeletedWhenTheEditorWritesNoFile) {
  const std::string path = std::string(kScratch) + "\\Silent";
  MakeValue(path, "Value", "data");
  testenv::TempDir dir;
  UndoSet set(dir.path(), "InvalidEntries-", true);
  // The editor command is swapped for one that exits with 0 and writes nothing. The empty string
  // then brings back the real editor.
  SetRegistryEditorCommand("cmd.exe /c rem");
  RemovalCounts counts;
  RemoveStatus value = DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, "Value", "ScanHKCU", 0);
  RemoveStatus tree = DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, path, "ScanHKCU", 1);
  SetRegistryEditorCommand("");
  EXPECT_EQ(RemoveStatus::NotExported, value);
  EXPECT_EQ(RemoveStatus::NotExported, tree);
  EXPECT_TRUE(ValueExists(path, "Value"));
  EXPECT_TRUE(set.files().empty());
  // Of the four statuses, the two NotExported ones count as kept and in notExported; Removed and
  // AlreadyGone do not count as kept.
  for (RemoveStatus s : {value, tree, RemoveStatus::Removed, RemoveStatus::AlreadyGone}) counts.Add(s);
  EXPECT_EQ(2, counts.kept());
  EXPECT_EQ(2, counts.notExported);
  EXPECT_FALSE(RemovalCounts::RowDone(value));
  EXPECT_TRUE(RemovalCounts::RowDone(RemoveStatus::AlreadyGone));
  // With the real editor the same removal goes through.
  EXPECT_EQ(RemoveStatus::Removed, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, "Value", "ScanHKCU", 2));
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

// A missing key, or a missing value under an existing key, gives AlreadyGone with no export, so
// the undo folder is never created.
TEST(Removal, GoneEntriesAreDroppedWithoutAnyExport) {
  testenv::TempDir dir;
  UndoSet set(dir.path(), "InvalidEntries-", true);
  const std::string path = std::string(kScratch) + "\\Gone";
  EXPECT_EQ(RemoveStatus::AlreadyGone, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, path, "ScanHKCU", 0));
  EXPECT_EQ(RemoveStatus::AlreadyGone, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, "x", "ScanHKCU", 1));
  MakeValue(path, "Kept", "data");
  EXPECT_EQ(RemoveStatus::AlreadyGone, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, "x", "ScanHKCU", 2));
  EXPECT_FALSE(set.created());
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

// With undo off the value is deleted without any export, and no undo folder is created.
TEST(Removal, WithoutUndoNoFolderIsMade) {
  const std::string path = std::string(kScratch) + "\\NoUndo";
  MakeValue(path, "Value", "data");
  testenv::TempDir dir;
  UndoSet set(dir.path(), "InvalidEntries-", false);
  EXPECT_EQ(RemoveStatus::Removed, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, "Value", "ScanHKCU", 0));
  // The key held only this value, and after the call it no longer opens.
  EXPECT_FALSE(RegKeyOpens(HKEY_CURRENT_USER, path));
  EXPECT_FALSE(set.created());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(set.folder().c_str()));
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

// Parent keys a removal leaves empty go only when the caller asks for it; a
// key with a value of its own always stays.
TEST(Removal, EmptyParentsArePrunedOnlyWhenAsked) {
  struct Case {
    bool wholeKey;
    bool pruneParents;
    bool childStays;   // the key that held the removed value (value cases)
    bool parentStays;  // the key above it, left empty
  };
  // Traced: a whole-key removal with pruning also removes the emptied Parent. A value removal with
  // pruning removes both Child and Parent. A value removal without pruning leaves both. The walk
  // stops at Prune, which holds Keep.
  const Case cases[] = {{true, true, false, false},
                        {true, false, false, true},
                        {false, true, false, false},
                        {false, false, true, true}};
  testenv::TempDir dir;
  UndoSet set(dir.path(), "InvalidEntries-", true);
  int n = 0;
  for (const Case& c : cases) {
    const std::string base = std::string(kScratch) + "\\Prune";
    const std::string parent = base + "\\Parent", child = parent + "\\Child";
    MakeValue(base, "Keep", "data");  // the walk up ends here
    MakeValue(child, "Value", "data");
    // The wide overloads are used; widening char by char works because the path is ASCII.
    const std::wstring wideChild(child.begin(), child.end());
    RemoveStatus status =
        c.wholeKey ? DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, wideChild, "ScanHKCU", n++, c.pruneParents)
                   : DeleteValueWithUndo(set, HKEY_CURRENT_USER, wideChild, L"Value", "ScanHKCU", n++, c.pruneParents);
    SCOPED_TRACE(testing::Message() << "wholeKey " << c.wholeKey << " prune " << c.pruneParents);
    EXPECT_EQ(RemoveStatus::Removed, status);
    EXPECT_FALSE(ValueExists(child, "Value"));
    EXPECT_EQ(c.childStays, RegKeyOpens(HKEY_CURRENT_USER, child));
    EXPECT_EQ(c.parentStays, RegKeyOpens(HKEY_CURRENT_USER, parent));
    EXPECT_TRUE(ValueExists(base, "Keep"));
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
  }
  // All four removals export into the same set, giving one file each.
  EXPECT_EQ(4u, set.files().size());
}

// A removal run acts on the entries in list order, reports each outcome with
// its index, passes over entries without a root, finds entries below a key it
// removed gone, numbers each undo file by its entry, and stops when asked.
TEST(RemovalRun, ReportsEachEntryAndStopsWhenAsked) {
  const std::string path = std::string(kScratch) + "\\Run";
  MakeValue(path + "\\Tree\\Sub", "Inner", "data");
  MakeValue(path, "Single", "data");
  MakeValue(path, "Later", "data");
  const std::wstring wide(path.begin(), path.end());
  // Entry 1 has no root and is reported AlreadyGone. Entry 2 removes Tree, so entry 3 under it
  // finds its value gone. The stop callback ends the run after four outcomes, so entry 4 is never
  // touched.
  std::vector<RemovalEntry> entries = {{HKEY_CURRENT_USER, wide, L"Single", false},
                                       {nullptr, wide, L"Later", false},
                                       {HKEY_CURRENT_USER, wide + L"\\Tree", L"", true},
                                       {HKEY_CURRENT_USER, wide + L"\\Tree\\Sub", L"Inner", false},
                                       {HKEY_CURRENT_USER, wide, L"Later", false}};
  testenv::TempDir dir;
  UndoSet set(dir.path(), "InvalidEntries-", true);
  std::vector<std::pair<size_t, RemoveStatus>> seen;
  RemovalCallbacks callbacks;
  callbacks.stopRequested = [&] { return seen.size() == 4; };
  callbacks.onEntry = [&](size_t i, RemoveStatus status) { seen.emplace_back(i, status); };
  RemovalCounts counts = RemoveEntries(set, entries, callbacks);
  using S = RemoveStatus;
  EXPECT_EQ((std::vector<std::pair<size_t, S>>{{0, S::Removed}, {1, S::AlreadyGone}, {2, S::Removed},
                                                {3, S::AlreadyGone}}),
            seen);
  EXPECT_EQ(2, counts.removed);
  EXPECT_EQ(2, counts.alreadyGone);
  EXPECT_EQ(0, counts.kept());
  EXPECT_FALSE(ValueExists(path, "Single"));
  EXPECT_TRUE(ValueExists(path, "Later"));  // no root, then the run stopped before it
  ASSERT_EQ(2u, set.files().size());
  // Undo files are named after the folder, the scan name and "-<entry index>.reg". Only entries 0
  // and 2 exported, so their files end in "-0" and "-2".
  EXPECT_EQ(0u, set.files()[0].rfind(set.folder() + "\\ScanHKCU", 0));
  EXPECT_EQ("-0.reg", set.files()[0].substr(set.files()[0].size() - 6));
  EXPECT_EQ("-2.reg", set.files()[1].substr(set.files()[1].size() - 6));
  // Without a stop the last entry goes too; a failed export keeps an entry and is counted.
  SetRegistryEditorCommand("cmd.exe /c rem");
  counts = RemoveEntries(set, {entries[4]});
  SetRegistryEditorCommand("");
  EXPECT_EQ(1, counts.notExported);
  EXPECT_TRUE(ValueExists(path, "Later"));
  counts = RemoveEntries(set, {entries[4]});
  EXPECT_EQ(1, counts.removed);
  EXPECT_FALSE(ValueExists(path, "Later"));
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

// Two sets made in the same second get different names, and only the first is named prefix plus
// seconds. The same key exported twice, once with a trailing backslash, still gets two separate
// files.
TEST(Removal, RunsInTheSameSecondNeverShareOrOverwriteFiles) {
  const std::string path = std::string(kScratch) + "\\Twice";
  MakeValue(path, "Value", "data");
  testenv::TempDir dir;
  const long long now = SecondsNow();
  UndoSet first(dir.path(), "InvalidEntries-", true, now);
  UndoSet second(dir.path(), "InvalidEntries-", true, now);
  std::string a, b, c;
  ASSERT_TRUE(ExportUndoFile(first, "ScanHKCU", HKEY_CURRENT_USER, path + "\\", 0, &a));  // trailing backslash
  ASSERT_TRUE(ExportUndoFile(first, "ScanHKCU", HKEY_CURRENT_USER, path, 0, &b));
  ASSERT_TRUE(ExportUndoFile(second, "ScanHKCU", HKEY_CURRENT_USER, path, 0, &c));
  EXPECT_EQ("InvalidEntries-" + std::to_string(now), first.name());
  EXPECT_NE(first.name(), second.name());
  EXPECT_NE(a, b);
  EXPECT_EQ(0u, a.rfind(first.folder() + "\\ScanHKCU", 0));
  EXPECT_EQ("-0.reg", a.substr(a.size() - 6));
  EXPECT_EQ(3u, first.files().size() + second.files().size());
  // Each of the three files must start with the header and the exported key.
  for (const std::string& file : {a, b, c}) EXPECT_TRUE(VerifyExportFile(file, "HKEY_CURRENT_USER\\" + path));
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

// Of the three files, report.files counts two. A file that is no export is listed by its path. A
// key that did not come back is listed by its key line. The good file's value really appears in
// the registry.
TEST(Restore, ListsWhatDidNotComeBack) {
  testenv::TempDir dir;
  CreateDirectoryA((dir / "Set-1").c_str(), nullptr);
  testenv::WriteTextFile(dir / "Set-1\\garbage.reg", "this is no registry export\r\n");
  testenv::WriteTextFile(dir / "Set-1\\badroot.reg",
                         "REGEDIT4\r\n\r\n[HKEY_NO_SUCH_ROOT\\Software\\X]\r\n\"A\"=\"b\"\r\n");
  testenv::WriteTextFile(dir / "Set-1\\good.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + std::string(kScratch) +
                                                      "\\Restored]\r\n\"A\"=\"b\"\r\n@=\"default\"\r\n");
  RestoreReport report = RestoreUndoSet(dir.path(), "Set-1");
  std::set<std::string> failed(report.failed.begin(), report.failed.end());
  EXPECT_EQ(std::set<std::string>({dir / "Set-1\\garbage.reg", "[HKEY_NO_SUCH_ROOT\\Software\\X]"}), failed);
  EXPECT_EQ(2, report.files);
  EXPECT_TRUE(ValueExists(std::string(kScratch) + "\\Restored", "A"));

  // A set folder with no files restores as ok with zero files.
  CreateDirectoryA((dir / "Empty-2").c_str(), nullptr);
  report = RestoreUndoSet(dir.path(), "Empty-2");
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(0, report.files);
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

// A backup is a check-passed export of HKEY_LOCAL_MACHINE\SOFTWARE named "BkUp_...". When a file
// already holds the name for the current second, a different name is chosen.
TEST(Backup, MadeAndCheckedUnderAFreeName) {
  testenv::TempDir dir;
  std::string first, second;
  ASSERT_TRUE(MakeBackup(dir.path(), first));
  EXPECT_EQ(0u, first.rfind("BkUp_", 0));
  EXPECT_TRUE(VerifyExportFile(dir / first, "HKEY_LOCAL_MACHINE\\SOFTWARE"));
  testenv::WriteTextFile(dir / ("BkUp_" + std::to_string(SecondsNow()) + ".reg"), "taken");
  ASSERT_TRUE(MakeBackup(dir.path(), second));
  EXPECT_NE(first, second);
  // A folder that cannot take the file: reported, not claimed.
  std::string name;
  // A folder that does not exist makes MakeBackup return false.
  EXPECT_FALSE(MakeBackup(dir / "missing-folder", name));
}

// Restoring a valid export succeeds and imports its value. Garbage content or a missing file makes
// the report not ok.
TEST(Backup, RestoreImportsAndChecks) {
  testenv::TempDir dir;
  testenv::WriteTextFile(dir / "BkUp_1.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + std::string(kScratch) +
                                                 "\\FromBackup]\r\n\"A\"=\"b\"\r\n");
  testenv::WriteTextFile(dir / "BkUp_2.reg", "garbage");
  EXPECT_TRUE(RestoreBackup(dir.path(), "BkUp_1.reg").ok());
  EXPECT_TRUE(ValueExists(std::string(kScratch) + "\\FromBackup", "A"));
  EXPECT_FALSE(RestoreBackup(dir.path(), "BkUp_2.reg").ok());
  EXPECT_FALSE(RestoreBackup(dir.path(), "BkUp_3.reg").ok());
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
}

}  // namespace

namespace {

// Only subfolders are listed as undo sets, with bytes summed over their files (5 + 3 = 8). They
// are sorted with case ignored, so "invalidEntries-7" comes before "SearchEntries-5". ListBackups
// lists the plain file, 9 bytes. Dates are written as zero-padded day.month.year hour:minute. A
// missing folder gives an empty list.
TEST(StoredLists, UndoSetsAndBackupsSortedWithSizes) {
  testenv::TempDir dir;
  CreateDirectoryA((dir / "undo").c_str(), nullptr);
  CreateDirectoryA((dir / "undo\\SearchEntries-5").c_str(), nullptr);
  CreateDirectoryA((dir / "undo\\invalidEntries-7").c_str(), nullptr);
  testenv::WriteTextFile(dir / "undo\\invalidEntries-7\\a.reg", "12345");
  testenv::WriteTextFile(dir / "undo\\invalidEntries-7\\b.reg", "123");
  testenv::WriteTextFile(dir / "undo\\stray.txt", "not a set");
  std::vector<StoredEntry> sets = ListUndoSets(dir / "undo");
  ASSERT_EQ(2u, sets.size());
  EXPECT_EQ("invalidEntries-7", sets[0].name);
  EXPECT_EQ(8u, sets[0].bytes);
  EXPECT_EQ("SearchEntries-5", sets[1].name);
  std::vector<StoredEntry> backups = ListBackups(dir / "undo");
  ASSERT_EQ(1u, backups.size());
  EXPECT_EQ("stray.txt", backups[0].name);
  EXPECT_EQ(9u, backups[0].bytes);
  SYSTEMTIME t = {};
  t.wDay = 3;
  t.wMonth = 4;
  t.wYear = 2009;
  t.wHour = 5;
  t.wMinute = 6;
  EXPECT_EQ("03.04.2009 05:06", StoredDateText(t));
  EXPECT_TRUE(ListUndoSets(dir / "nothing-here").empty());
}

}  // namespace

namespace {

// In these cases an export passes only with the REGEDIT4 header and the exported key as the first
// key line, compared with case ignored. The same key appearing later, a header alone, empty text
// or a missing file all fail.
TEST(VerifyExportFile, HeaderAndTheExportedKeyFirst) {
  testenv::TempDir dir;
  struct Case {
    std::string text;
    bool ok;
  };
  const std::string key = "[HKEY_CURRENT_USER\\Software\\X]\r\n\"A\"=\"b\"\r\n\r\n";
  const Case cases[] = {
      {"REGEDIT4\r\n\r\n" + key, true},
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\software\\x]\r\n\r\n", true},
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Y]\r\n\r\n" + key, false},
      {"REGEDIT5\r\n\r\n" + key, false},
      {"REGEDIT4\r\n\r\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    testenv::WriteTextFile(dir / "x.reg", c.text);
    EXPECT_EQ(c.ok, VerifyExportFile(dir / "x.reg", "HKEY_CURRENT_USER\\Software\\X")) << c.text;
  }
  EXPECT_FALSE(VerifyExportFile(dir / "missing.reg", "HKEY_CURRENT_USER\\Software\\X"));
}

}  // namespace
