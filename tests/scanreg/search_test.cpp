// The registry text search: key paths with everything below them, value names,
// string data (first string of a multi-string, values of any length), stopping,
// and removing the hits through the deletion routines.
#include <gtest/gtest.h>

#include <atomic>

#include "regfixture.h"
#include "scanreg/regremove.h"
#include "scanreg/regsearch.h"
#include "support/registry.h"
#include "support/testenv.h"

using namespace scanreg;

namespace {

// Root of the planted tree under HKEY_CURRENT_USER; SetUp and TearDown delete everything below it,
// so each test starts from the same keys and leaves none behind.
const char kBase[] = "Software\\KelvaneTest\\scanreg\\search";

// The size counts one byte past data.size(): for plain text that is the string's own terminator,
// and for the multi-string built with an explicit length it adds the second null that ends the
// list.
void SetText(HKEY key, const char* name, DWORD type, const std::string& data) {
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size() + 1));
}

// Alpha holds a chain of keys whose top level matches the text; Beta holds values that match by
// name, by data, by both, or not at all.
class SearchTree : public ::testing::Test {
protected:
  void SetUp() override {
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kBase);
    HKEY key;
    std::string base = kBase;
    // One call creates Alpha, NeedleKey, Child and Leaf together; the handle is closed and the
    // variable reused for Beta.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, (base + "\\Alpha\\NeedleKey\\Child\\Leaf").c_str(), &key));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, (base + "\\Beta").c_str(), &key));
    SetText(key, "NeedleName", REG_SZ, "plain");
    // Matches both by name and by data, so it gives two hits.
    SetText(key, "needle2", REG_SZ, "has NEEDLE");
    SetText(key, "Exp", REG_EXPAND_SZ, "%TEMP%\\needle");
    // Only the first string of a multi-string is searched: "needle" sits in the second string
    // here, so this value gives no hit, while Multi1 below does.
    SetText(key, "Multi", REG_MULTI_SZ, std::string("first\0second needle\0", 20));
    SetText(key, "Multi1", REG_MULTI_SZ, std::string("needle first\0x\0", 15));
    // 99993 + 6 = 99999 characters, written as 100000 bytes with the terminator; the test expects
    // the whole text back.
    big_ = std::string(99993, 'x') + "needle";
    SetText(key, "Big", REG_SZ, big_);
    DWORD number = 7;
    // Its name holds the text, yet no expected row names this number value.
    RegSetValueExA(key, "needleNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
  }
  void TearDown() override { testenv::DeleteKeyTree(HKEY_CURRENT_USER, kBase); }

  // A null stop never stops; hits arrive in callback order, and the search covers only the tree
  // under kBase.
  std::vector<SearchHit> Search(const SearchSettings& settings, StopFlag stop = nullptr) {
    std::vector<SearchHit> hits;
    SearchCallbacks callbacks;
    callbacks.onHit = [&](const SearchHit& hit) { hits.push_back(hit); };
    SearchRoot(HKEY_CURRENT_USER, std::string(kBase) + "\\", settings, callbacks, stop);
    return hits;
  }
  // Data longer than 40 characters is shown by its length, so Big appears as "99999 bytes".
  static std::string Rows(const std::vector<SearchHit>& hits) {
    std::string text;
    for (const SearchHit& h : hits)
      text += h.kindText + " | " + h.keyText + " | " + h.nameText + " | " +
              (h.dataText.size() > 40 ? std::to_string(h.dataText.size()) + " bytes" : h.dataText) + " | " +
              std::to_string(h.icon) + "\n";
    return text;
  }
  std::string big_;
};

TEST_F(SearchTree, FindsKeysNamesAndDataIgnoringCase) {
  SearchSettings settings;
  settings.text = "NEEDLE";
  std::vector<SearchHit> hits = Search(settings);
  // Beta's value hits come before Alpha's key hits, and every key below a matching key is a hit
  // too, though Child and Leaf lack the text. Icons: 2 for data, 1 for a name, 0 for a key.
  const std::string b = "HKCU: Software\\KelvaneTest\\scanreg\\search\\";
  // Values come in the registry's enumeration order (sorted by name here).
  EXPECT_EQ(" Data | " + b + "Beta\\ | Big | 99999 bytes | 2\n" +
                " Data | " + b + "Beta\\ | Exp | %TEMP%\\needle | 2\n" +
                " Data | " + b + "Beta\\ | Multi1 | needle first | 2\n" +
                " Value | " + b + "Beta\\ | needle2 | has NEEDLE | 1\n" +
                " Data | " + b + "Beta\\ | needle2 | has NEEDLE | 2\n" +
                " Value | " + b + "Beta\\ | NeedleName | plain | 1\n" +
                " SubKey | " + b + "Alpha\\NeedleKey\\ |  |  | 0\n" +
                " SubKey | " + b + "Alpha\\NeedleKey\\Child\\ |  |  | 0\n" +
                " SubKey | " + b + "Alpha\\NeedleKey\\Child\\Leaf\\ |  |  | 0\n",
            Rows(hits));
  // Six value rows plus three key rows.
  ASSERT_EQ(9u, hits.size());
  EXPECT_TRUE(big_ == hits[0].dataText);  // read in full
  // keyPath is wide, with no root prefix and no trailing backslash, unlike keyText.
  EXPECT_EQ(L"Software\\KelvaneTest\\scanreg\\search\\Beta", hits[0].keyPath);
  EXPECT_EQ(HKEY_CURRENT_USER, hits[0].root);
}

// Keys only gives NeedleKey, Child and Leaf; names only gives needle2 and NeedleName.
TEST_F(SearchTree, MatchBoxesChooseWhatIsSearched) {
  SearchSettings settings;
  settings.text = "needle";
  settings.matchNames = settings.matchData = false;
  EXPECT_EQ(3u, Search(settings).size());
  settings.matchKeys = false;
  settings.matchNames = true;
  EXPECT_EQ(2u, Search(settings).size());
}

TEST_F(SearchTree, EmptyTextAndStop) {
  SearchSettings settings;
  // An empty text ends the search before any walk.
  EXPECT_EQ(SearchOutcome::EmptyText, SearchRegistry(settings, {}, nullptr));
  std::atomic<bool> stop{true};
  settings.text = "needle";
  EXPECT_TRUE(Search(settings, &stop).empty());
}

// A search of every root ends (some keys answer error 6 for every index) and
// finds the tree under HKEY_CURRENT_USER and again under HKEY_USERS.
TEST_F(SearchTree, WholeRegistrySearchEnds) {
  SearchSettings settings;
  // With names and data off, only a key path can hold this fragment, and only Leaf's does.
  settings.text = "scanreg\\search\\Alpha\\NeedleKey\\Child\\Leaf";
  settings.matchNames = settings.matchData = false;
  std::vector<int> roots;
  std::vector<std::string> found;
  SearchCallbacks callbacks;
  callbacks.onRoot = [&](int index) { roots.push_back(index); };
  // Keeps just the root prefix, such as "HKCU: ".
  callbacks.onHit = [&](const SearchHit& hit) { found.push_back(hit.keyText.substr(0, 6)); };
  EXPECT_EQ(SearchOutcome::Finished, SearchRegistry(settings, callbacks, nullptr));
  EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), roots);
  EXPECT_EQ(std::vector<std::string>({"HKCU: ", "HKUS: "}), found);
}

TEST_F(SearchTree, RemovingHitsBelowEarlierRemovedHitsFindsThemGone) {
  SearchSettings settings;
  settings.text = "needle";
  std::vector<SearchHit> hits = Search(settings);
  testenv::TempDir dir;
  UndoSet set(dir.path(), "SearchEntries-", true);
  std::vector<RemovalEntry> entries;
  for (const SearchHit& hit : hits) entries.push_back(EntryToRemove(hit));
  std::vector<RemoveStatus> statuses;
  RemovalCallbacks callbacks;
  callbacks.onEntry = [&](size_t, RemoveStatus status) { statuses.push_back(status); };
  RemoveEntries(set, entries, callbacks);
  using S = RemoveStatus;
  // needle2's data hit finds the value already deleted by its name hit, and Child and Leaf went
  // with NeedleKey's tree.
  EXPECT_EQ(std::vector<S>({S::Removed, S::Removed, S::Removed, S::Removed, S::AlreadyGone, S::Removed, S::Removed,
                            S::AlreadyGone, S::AlreadyGone}),
            statuses);
  // One undo file for each Removed entry, none for AlreadyGone.
  EXPECT_EQ(6u, set.files().size());
  // The Beta key keeps its untouched values; Alpha lost its only subkey and went too.
  EXPECT_TRUE(RegKeyOpens(HKEY_CURRENT_USER, std::string(kBase) + "\\Beta"));
  EXPECT_FALSE(RegKeyOpens(HKEY_CURRENT_USER, std::string(kBase) + "\\Alpha"));
  RestoreReport report = RestoreUndoSet(dir.path(), set.name());
  EXPECT_TRUE(report.ok()) << (report.failed.empty() ? "" : report.failed[0]);
  // The restore brings back all nine hits.
  EXPECT_EQ(9u, Search(settings).size());
}

TEST(MarkByText, ChecksRowsWithTheTextAndLeavesAllAloneForAnEmptyText) {
  std::vector<MarkRow> rows = {{"HKLM: Software\\Acme", "Acme Tools", false},
                               {"HKCU: Software\\Other", "acme helper", false},
                               {"HKCU: Software\\Third", "none", true}};
  // An empty text returns false and leaves every row as it was; a text unchecks the rows that lack
  // it and checks those holding it in any letter case.
  EXPECT_FALSE(MarkByText("", rows));
  EXPECT_FALSE(rows[0].checked);
  EXPECT_TRUE(rows[2].checked);
  EXPECT_TRUE(MarkByText("ACME", rows));
  EXPECT_TRUE(rows[0].checked);
  EXPECT_TRUE(rows[1].checked);
  EXPECT_FALSE(rows[2].checked);
}

}  // namespace
