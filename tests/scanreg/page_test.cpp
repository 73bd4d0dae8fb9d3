// The Scan Registry page in kelvane's real main window: the scan over planted
// entries, removal with undo sets and their restore, a failed export, Stop then
// Scan, the category, exclusion and option settings, and the search.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "scanreg/regcommon.h"
#include "scanreg/regfixture.h"
#include "scanreg/regremove.h"
#include "scanreg/scanreg_page.h"
#include "scanreg/scanreg_res.h"
#include "shell/kelvane_fixture.h"
#include "support/dialogs.h"
#include "support/pictures.h"
#include "support/registry.h"
#include "ui/format.h"

namespace {

// The tests expect regfixture::Plant to leave the values Invalid, QuotedSwitch and Unquoted under
// this HKEY_CURRENT_USER key. The found list shows its rows with "HKCU: " + kApp + "\\" in the key
// column.
constexpr char kApp[] = "Software\\KelvaneTest\\scanreg\\Vendor\\App";

// Builds the ini text that Start is given. Each letter 'a' to 'k' in methods switches on the
// SRMETHODS key of the same index, and absent letters write "0". For example, "abk" gives 0=1, 1=1
// and 10=1, with the other eight keys set to 0. options is pasted in as it is, so it must end with
// a newline before the SRMETHODS header.
std::string Settings(const std::string& methods, const std::string& options = "Confirm=0\nUndo=1\nExclude=1\n") {
  std::string ini = "[SROPTIONS]\n" + options + "[SRMETHODS]\n";
  // Always writes all eleven keys, 0 to 10. Letters after 'k' are never looked for.
  for (int i = 0; i < 11; ++i) ini += std::to_string(i) + "=" + (methods.find(static_cast<char>('a' + i)) != std::string::npos ? "1" : "0") + "\n";
  return ini;
}

// Saves what the screen shows of `window` as <build>\<name>.bmp, for looking at.
void SaveShot(HWND window, const char* name) {
  // PictureFolder is handed the variable name SUITE_BUILD_DIR, not a path.
  testenv::SaveShot(window, testenv::PictureFolder("SUITE_BUILD_DIR"), name);
}

// The fixture builds on the inherited KelvaneWindowTest helpers (Start, Control, Rows, Cell,
// ShowTab, StatusText, Text, Ini, dir_, window_). It adds shortcuts for buttons, list rows,
// selection and the undo folder.
class ScanRegistryPageTest : public KelvaneWindowTest {
protected:
  // The search tab looking for the planted empty vendor key (case ignored,
  // in key names only), run to its end.
  void SearchForLoneVendor() {
    // Tab 3 is the search tab.
    ShowTab(IDC_SR_TABS, 3);
    SetWindowTextA(Control(IDC_SR_SEARCH_TEXT), "kelvanetest\\SCANREG\\vendor\\lone");
    // BM_CLICK toggles each box and notifies the page, so the result depends on the state the
    // boxes had after Start. Roots 1, 3 and 4 and match boxes 2 and 3 are flipped. The second root
    // is left as it was.
    for (int id : {IDC_SR_SEARCH_ROOT1, IDC_SR_SEARCH_ROOT1 + 2, IDC_SR_SEARCH_ROOT1 + 3, IDC_SR_SEARCH_MATCH1 + 1,
                   IDC_SR_SEARCH_MATCH1 + 2})
      SendMessageA(Control(id), BM_CLICK, 0, 0);
    Click(IDC_SR_SEARCH);
    // The run has ended only when the page is idle and the Search button shows again. This helper
    // uses ASSERT, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop on a failure.
    ASSERT_TRUE(testenv::WaitFor([this] { return ScanRegistryPageIdle() && Visible(IDC_SR_SEARCH); }, 60000));
  }
  // The base setup runs first, and dir_ is used right after it. The undo and bkup folders exist
  // before Start, so both lists on the undo tab have folders to read.
  void SetUp() override {
    KelvaneWindowTest::SetUp();
    CreateDirectoryA((dir_ / "undo").c_str(), nullptr);
    CreateDirectoryA((dir_ / "bkup").c_str(), nullptr);
    regfixture::Plant();
  }
  // Waits for any worker to finish before the base teardown takes the window away. Only then are
  // the planted keys removed. The editor command is reset so a failing command set by one test
  // cannot leak into the next.
  void TearDown() override {
    testenv::WaitFor([] { return ScanRegistryPageIdle(); }, 120000);
    KelvaneWindowTest::TearDown();
    regfixture::Remove();
    scanreg::SetRegistryEditorCommand("");
  }

  // Sends the same WM_COMMAND a real press sends, with BN_CLICKED and the button's handle.
  // SendMessage returns only after the handler has finished, so work done in the handler is
  // complete when Click returns. This is why several tests check the registry straight after a
  // click.
  void Click(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Control(id))); }
  bool Visible(int id) { return IsWindowVisible(Control(id)) != FALSE; }
  // A visible Scan button together with an idle page is taken as the end of a scan (see
  // ScanComesBackOnlyWhenTheStoppedWorkerHasEnded).
  bool WaitIdle(DWORD ms = 120000) {
    return testenv::WaitFor([this] { return ScanRegistryPageIdle() && Visible(IDC_SR_SCAN); }, ms);
  }
  // "key | name | data" of every row of the found list that belongs to the fixture.
  std::vector<std::string> PlantedRows() {
    std::vector<std::string> rows;
    for (int row = 0; row < Rows(IDC_SR_FOUND); ++row)
      if (Cell(IDC_SR_FOUND, row, 0).find("KelvaneTest") != std::string::npos ||
          Cell(IDC_SR_FOUND, row, 0).find("SrFx") != std::string::npos)
        rows.push_back(Cell(IDC_SR_FOUND, row, 0) + " | " + Cell(IDC_SR_FOUND, row, 1) + " | " +
                       Cell(IDC_SR_FOUND, row, 2));
    return rows;
  }
  // Returns the first row whose first two cells match exactly, trailing backslash included, or -1
  // when there is none.
  int RowWith(int listId, const std::string& column0, const std::string& column1) {
    for (int row = 0; row < Rows(listId); ++row)
      if (Cell(listId, row, 0) == column0 && Cell(listId, row, 1) == column1) return row;
    return -1;
  }
  // Item index -1 applies the state to every item, which clears any old selection before the
  // wanted rows are selected.
  void Select(int listId, const std::vector<int>& rows) {
    HWND list = Control(listId);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
  }
  // Keeps the order ListUndoSets returns. CheckedSoftwareKeyAndUninstallEntryGoWithOneUndoSetEach
  // relies on that order.
  std::vector<std::string> UndoSets() {
    std::vector<std::string> names;
    for (const auto& entry : scanreg::ListUndoSets(dir_ / "undo")) names.push_back(entry.name);
    return names;
  }
};

TEST_F(ScanRegistryPageTest, ScanListsPlantedRowsThenRemoveSelectedWithUndoAndRestore) {
  // "2" opens the Scan Registry page. Settings("b") switches on only SRMETHODS key 1.
  ASSERT_TRUE(Start("2", Settings("b")));  // value data only
  // Six tabs: tabs 0 to 5 are all used below.
  EXPECT_EQ(6, TabCtrl_GetItemCount(Control(IDC_SR_TABS)));
  EXPECT_TRUE(Visible(IDC_SR_SCAN));
  EXPECT_FALSE(Visible(IDC_SR_STOP));
  // The found list is empty before a scan, so Remove all starts out disabled.
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SR_REMOVE_ALL)));

  Click(IDC_SR_SCAN);
  ASSERT_TRUE(WaitIdle());
  // The rows of the value-data walks, in scan order, as the engine's fixture lists them.
  std::vector<std::string> expected;
  // Keeps the lines marked " | 1 | value" that are not HKCR lines, and cuts each at that marker.
  // For example, "K | N | D | 1 | value…" becomes "K | N | D", the shape PlantedRows produces.
  for (const std::string& line : regfixture::ExpectedLines("planted_expected.txt")) {
    // The walk of HKEY_CLASSES_ROOT is a category of its own.
    size_t icon = line.find(" | 1 | value");
    if (icon != std::string::npos && line.rfind("HKCR: ", 0) != 0) expected.push_back(line.substr(0, icon));
  }
  // Without this check, an empty expected list and an empty result would compare equal.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(regfixture::JoinedAndSaved(expected, "page_expected"), regfixture::JoinedAndSaved(PlantedRows(), "page_rows"));
  int total = Rows(IDC_SR_FOUND);
  // Status part 1 reads Text("301"), then the row count, then Text("302").
  EXPECT_EQ(Text("301") + " " + std::to_string(total) + " " + Text("302"), StatusText(1));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SR_REMOVE_ALL)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SR_REMOVE_SELECTED)));
  SaveShot(window_, "scanreg_tab0");

  // The key column takes the width the window gains; the columns fill the list.
  HWND found = Control(IDC_SR_FOUND);
  // The list is resized to 200 pixels wider and back again. All growth goes to the key column. For
  // example, if the client width goes from 600 to 800, a key column of 300 becomes 500.
  const int keyWidth = ListView_GetColumnWidth(found, 0);
  RECT frame{}, client{};
  GetWindowRect(window_, &frame);
  GetClientRect(found, &client);
  const int before = client.right;
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + 200, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOMOVE);
  GetClientRect(found, &client);
  // Makes sure the list really stretched before the widths are compared.
  ASSERT_GT(client.right, before + 100);
  EXPECT_EQ(keyWidth + client.right - before, ListView_GetColumnWidth(found, 0));
  // The three columns together always fill the client width exactly.
  EXPECT_EQ(client.right, ListView_GetColumnWidth(found, 0) + ListView_GetColumnWidth(found, 1) +
                              ListView_GetColumnWidth(found, 2));
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOMOVE);
  // Shrinking the window gives the key column its old width back.
  EXPECT_EQ(keyWidth, ListView_GetColumnWidth(found, 0));

  // A value really named "Invalid" goes alone; a lone value takes its emptied keys along.
  std::string app = std::string("HKCU: ") + kApp + "\\";
  // The Deep row is the only value under Prune\Only\Deep, so removing it also empties its parents.
  int invalid = RowWith(IDC_SR_FOUND, app, "Invalid");
  int quoted = RowWith(IDC_SR_FOUND, app, "QuotedSwitch");
  int deep = RowWith(IDC_SR_FOUND, "HKCU: Software\\KelvaneTest\\scanreg\\Prune\\Only\\Deep\\", "Bad");
  ASSERT_TRUE(invalid >= 0 && quoted >= 0 && deep >= 0);
  Select(IDC_SR_FOUND, {invalid, quoted, deep});
  // Removal of selected rows finishes inside the handler, so the checks below need no wait.
  Click(IDC_SR_REMOVE_SELECTED);

  EXPECT_FALSE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "Invalid"));
  EXPECT_FALSE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "QuotedSwitch"));
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "Unquoted"));
  // The whole Prune branch is gone, not just the value: the emptied keys were removed up the
  // chain.
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\Prune"));
  // One row leaves the list for each of the three removals.
  EXPECT_EQ(total - 3, Rows(IDC_SR_FOUND));
  EXPECT_EQ(Text("313") + " " + std::to_string(total - 3) + " " + Text("314"), StatusText(1));
  std::vector<std::string> sets = UndoSets();
  // All three removals share one undo set, named with the InvalidEntries- prefix.
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ(0u, sets[0].find("InvalidEntries-"));
  // The undo list already shows the new set before its tab is opened.
  ASSERT_EQ(1, Rows(IDC_SR_UNDO_LIST));

  // Restore the set from the undo tab: everything comes back.
  testenv::BoxAnswerer answerer;
  ShowTab(IDC_SR_TABS, 4);
  EXPECT_TRUE(Visible(IDC_SR_UNDO_LIST));
  EXPECT_FALSE(Visible(IDC_SR_FOUND));
  SaveShot(window_, "scanreg_tab4");
  // The two lists look alike: each stands under its heading.
  const int lists[][3] = {{IDC_SR_BACKUP_LABEL, IDC_SR_BACKUP_LIST, 9514}, {IDC_SR_UNDO_LABEL, IDC_SR_UNDO_LIST, 9515}};
  for (const auto& pair : lists) {
    // The message after << is built only when the check fails.
    ASSERT_TRUE(Visible(pair[0])) << pair[0];
    EXPECT_EQ(Text(std::to_string(pair[2])), ControlText(pair[0]));
    RECT label{}, list{};
    GetWindowRect(Control(pair[0]), &label);
    GetWindowRect(Control(pair[1]), &list);
    // The label sits above its list, with its top no more than 24 pixels above the list's top.
    EXPECT_LE(label.bottom, list.top);
    EXPECT_GE(label.top, list.top - 24);
  }
  Select(IDC_SR_UNDO_LIST, {0});
  Click(IDC_SR_UNDO_RESTORE);
  // The restore shows at least two boxes, and the last one must read Text("1367").
  ASSERT_TRUE(testenv::WaitFor([&] { return ScanRegistryPageIdle() && answerer.Texts().size() >= 2; }, 30000));
  EXPECT_EQ(Text("1367"), answerer.Texts().back());
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "Invalid"));
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "QuotedSwitch"));
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\Prune\\Only\\Deep", "Bad"));
}

TEST_F(ScanRegistryPageTest, FailedExportDeletesNothingKeepsTheRowAndSaysSo) {
  ASSERT_TRUE(Start("2", Settings("b")));
  Click(IDC_SR_SCAN);
  ASSERT_TRUE(WaitIdle());
  int quoted = RowWith(IDC_SR_FOUND, std::string("HKCU: ") + kApp + "\\", "QuotedSwitch");
  ASSERT_GE(quoted, 0);
  int total = Rows(IDC_SR_FOUND);

  // A missing editor makes the undo export fail, and the test requires that nothing is deleted
  // then.
  scanreg::SetRegistryEditorCommand("C:\\no\\such\\editor.exe");
  testenv::BoxAnswerer answerer;
  Select(IDC_SR_FOUND, {quoted});
  Click(IDC_SR_REMOVE_SELECTED);
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "QuotedSwitch"));
  EXPECT_EQ(total, Rows(IDC_SR_FOUND));
  // The status is already set when Click returns, but the box may come later, hence the wait
  // below.
  EXPECT_NE(std::string::npos, StatusText(1).find("1 entry was kept")) << StatusText(1);
  ASSERT_TRUE(testenv::WaitFor([&] { return !answerer.Texts().empty(); }, 5000));
  EXPECT_EQ(0u, answerer.Texts()[0].find("1 entry could not be removed and stays")) << answerer.Texts()[0];
  // The button stays usable, so the kept row can be tried again.
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SR_REMOVE_SELECTED)));
}

// The removal runs of Remove all on the scan and search tabs: an entry whose
// undo file cannot be made stays with its row and is told; with the editor
// back the search's Remove all takes the hit and its row.
TEST_F(ScanRegistryPageTest, RemoveAllKeepsWhatCannotBeSavedAndSaysSo) {
  ASSERT_TRUE(Start("2", Settings("b")));
  Click(IDC_SR_SCAN);
  ASSERT_TRUE(WaitIdle());
  const int total = Rows(IDC_SR_FOUND);
  ASSERT_GT(total, 1);
  scanreg::SetRegistryEditorCommand("C:\\no\\such\\editor.exe");
  testenv::BoxAnswerer answerer;
  Click(IDC_SR_REMOVE_ALL);
  // Remove all, unlike Remove selected, runs until Scan shows again, so the test waits for it.
  ASSERT_TRUE(testenv::WaitFor(
      [&] { return ScanRegistryPageIdle() && Visible(IDC_SR_SCAN) && !answerer.Texts().empty(); }, 120000));
  // Lets pending messages be handled before the status text is read.
  testenv::PumpMessages();
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "QuotedSwitch"));
  EXPECT_EQ(total, Rows(IDC_SR_FOUND));
  // The status is Text("309") followed by FormatText of Text("9310") with the count of kept rows.
  EXPECT_EQ(Text("309") + " " + FormatText(Text("9310").c_str(), {total}), StatusText(1));
  EXPECT_EQ(0u, answerer.Texts()[0].find(std::to_string(total) + " entries could not be removed and stay"))
      << answerer.Texts()[0];
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SR_REMOVE_ALL)));
  // When every export fails, no undo set is left behind.
  EXPECT_TRUE(UndoSets().empty());

  ASSERT_NO_FATAL_FAILURE(SearchForLoneVendor());
  ASSERT_EQ(1, Rows(IDC_SR_SEARCH_RESULTS));
  // Texts()[0] is still the box from the scan's Remove all. The search run adds a question and a
  // warning, so its warning is at index 2.
  Click(IDC_SR_SEARCH_REMOVE_ALL);  // the question and then the warning
  ASSERT_TRUE(testenv::WaitFor([&] { return ScanRegistryPageIdle() && answerer.Texts().size() >= 3; }, 30000));
  testenv::PumpMessages();
  EXPECT_EQ(0u, answerer.Texts()[2].find("1 entry could not be removed and stays")) << answerer.Texts()[2];
  EXPECT_EQ(Text("1489") + " " + FormatText(Text("9507").c_str(), {1}), StatusText(1));
  EXPECT_EQ(1, Rows(IDC_SR_SEARCH_RESULTS));
  EXPECT_TRUE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\Vendor\\Lone"));

  scanreg::SetRegistryEditorCommand("");
  // This is the second run with the editor back: the Lone key goes and its row leaves.
  Click(IDC_SR_SEARCH_REMOVE_ALL);
  ASSERT_TRUE(testenv::WaitFor([&] { return ScanRegistryPageIdle() && Rows(IDC_SR_SEARCH_RESULTS) == 0; }, 30000));
  testenv::PumpMessages();
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\Vendor\\Lone"));
  EXPECT_EQ(Text("1489"), StatusText(1));
  // Four box texts in all: this run added only its question and no warning.
  EXPECT_EQ(4u, answerer.Texts().size());  // the question only
  std::vector<std::string> sets = UndoSets();
  ASSERT_EQ(1u, sets.size());
  // The set made from the search tab uses the SearchEntries- prefix.
  EXPECT_EQ(0u, sets[0].find("SearchEntries-"));
}

// "Āpp" beside a genuine "App": the row shows the name with a marker, and
// removing it removes "Āpp" and leaves "App".
TEST_F(ScanRegistryPageTest, RemovingAMarkedNameRemovesExactlyThatValue) {
  // This key is made here, outside the fixture. It holds a wide-named value next to the plain name
  // App, and both are expected to show as rows.
  const wchar_t kNames[] = L"Software\\KelvaneTest\\scanreg\\PageNames";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kNames, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                           nullptr));
  const wchar_t a[] = L"C:\\srfx-missing\\a.exe", b[] = L"C:\\srfx-missing\\b.exe";
  // sizeof covers the terminating null, so the stored REG_SZ data ends with one.
  RegSetValueExW(key, L"\x0100pp", 0, REG_SZ, reinterpret_cast<const BYTE*>(a), sizeof a);
  RegSetValueExW(key, L"App", 0, REG_SZ, reinterpret_cast<const BYTE*>(b), sizeof b);
  ASSERT_TRUE(Start("2", Settings("b")));
  Click(IDC_SR_SCAN);
  ASSERT_TRUE(WaitIdle());
  // The name is shown with its code point marker.
  int marked = RowWith(IDC_SR_FOUND, "HKCU: Software\\KelvaneTest\\scanreg\\PageNames\\", "<U+0100>pp");
  ASSERT_GE(marked, 0);
  EXPECT_GE(RowWith(IDC_SR_FOUND, "HKCU: Software\\KelvaneTest\\scanreg\\PageNames\\", "App"), 0);
  Select(IDC_SR_FOUND, {marked});
  Click(IDC_SR_REMOVE_SELECTED);
  // Queried through the still-open handle: only the marked value is gone.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, L"\x0100pp", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"App", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
  RegDeleteKeyW(HKEY_CURRENT_USER, kNames);
}

TEST_F(ScanRegistryPageTest, ScanComesBackOnlyWhenTheStoppedWorkerHasEnded) {
  // "abk" switches on SRMETHODS keys 0, 1 and 10.
  ASSERT_TRUE(Start("2", Settings("abk")));
  Click(IDC_SR_SCAN);
  EXPECT_TRUE(Visible(IDC_SR_STOP));
  // Click returns while the stopped worker may still run, so the page is checked at once for not
  // being idle.
  Click(IDC_SR_STOP);
  // The old worker may still be inside a key: Scan is not back yet, and
  // pressing it now starts nothing.
  EXPECT_FALSE(ScanRegistryPageIdle());
  EXPECT_FALSE(Visible(IDC_SR_SCAN));
  // The handler gets the click even though the button is hidden, and it must start no second
  // worker.
  Click(IDC_SR_SCAN);
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(Visible(IDC_SR_STOP));
  // The status begins with Text("305").
  EXPECT_EQ(0u, StatusText(1).find(Text("305"))) << StatusText(1);
  // One worker filled the list: no row twice.
  std::vector<std::string> rows;
  for (int row = 0; row < Rows(IDC_SR_FOUND); ++row)
    rows.push_back(Cell(IDC_SR_FOUND, row, 0) + "|" + Cell(IDC_SR_FOUND, row, 1) + "|" + Cell(IDC_SR_FOUND, row, 2));
  // A set drops duplicates, so equal sizes mean no row appears twice.
  std::set<std::string> distinct(rows.begin(), rows.end());
  EXPECT_EQ(distinct.size(), rows.size());
}

// Closing the window during a scan or a search stops it at its next item: the
// last summary before the window goes is the stopped one.
TEST_F(ScanRegistryPageTest, ClosingDuringAScanStopsIt) {
  ASSERT_TRUE(Start("2", Settings("abk")));
  Click(IDC_SR_SCAN);
  std::string summary;
  // summary holds whatever the callback last read from the status bar.
  ASSERT_TRUE(CloseAndRunLoop([&] { summary = StatusText(1); }));
  EXPECT_EQ(nullptr, window_) << "the window is still there";
  EXPECT_EQ(0u, summary.find(Text("305"))) << summary;
}

TEST_F(ScanRegistryPageTest, ClosingDuringASearchStopsIt) {
  ASSERT_TRUE(Start("2", Settings("")));
  ShowTab(IDC_SR_TABS, 3);
  SetWindowTextA(Control(IDC_SR_SEARCH_TEXT), "no such text in any key");
  // BM_SETCHECK changes the boxes without notifying the page, unlike the BM_CLICK used elsewhere.
  // Every root and match box ends up checked.
  for (int i = 0; i < 4; ++i) SendMessageA(Control(IDC_SR_SEARCH_ROOT1 + i), BM_SETCHECK, BST_CHECKED, 0);
  for (int i = 0; i < 3; ++i) SendMessageA(Control(IDC_SR_SEARCH_MATCH1 + i), BM_SETCHECK, BST_CHECKED, 0);
  Click(IDC_SR_SEARCH);
  std::string summary;
  ASSERT_TRUE(CloseAndRunLoop([&] { summary = StatusText(1); }));
  EXPECT_EQ(nullptr, window_) << "the window is still there";
  const std::string stopped = Text("1491");
  // Only the text before the first % in Text("1491") is compared, since what follows it varies. If
  // there is no %, the whole text is compared.
  EXPECT_EQ(0u, summary.find(stopped.substr(0, stopped.find('%')))) << summary;
}

TEST_F(ScanRegistryPageTest, CategoryExclusionAndOptionChangesAreStored) {
  // Each exclusion value is a check flag followed by the text, so "1first" is a checked entry
  // named first.
  ASSERT_TRUE(Start("2", "[EXCLUDEREGISTRY]\n0=1first\n1=1second\n2=0third\n"));
  // Missing options show as on; the first click stores off.
  ShowTab(IDC_SR_TABS, 5);
  EXPECT_TRUE(Visible(IDC_SR_EXCLUSIONS));
  // There is no SROPTIONS section, yet Confirm shows as checked.
  EXPECT_TRUE(Checked(IDC_SR_OPT_CONFIRM));
  SendMessageA(Control(IDC_SR_OPT_CONFIRM), BM_CLICK, 0, 0);
  EXPECT_EQ("0", Ini("SROPTIONS", "Confirm"));
  SendMessageA(Control(IDC_SR_OPT_UNDO), BM_CLICK, 0, 0);
  // Two clicks bring Undo back on and store "1", which shows that every click writes the option.
  SendMessageA(Control(IDC_SR_OPT_UNDO), BM_CLICK, 0, 0);
  EXPECT_EQ("1", Ini("SROPTIONS", "Undo"));

  ASSERT_EQ(3, Rows(IDC_SR_EXCLUSIONS));
  ListView_SetCheckState(Control(IDC_SR_EXCLUSIONS), 1, FALSE);
  // Unchecking row 1 rewrites only its flag, from "1second" to "0second".
  EXPECT_EQ("0second", Ini("EXCLUDEREGISTRY", "1"));
  testenv::BoxAnswerer answerer;
  Select(IDC_SR_EXCLUSIONS, {0});
  // Removing row 0 renumbers the keys: second moves to 0, third to 1, and key 2 disappears.
  Click(IDC_SR_EXCLUDE_REMOVE);
  EXPECT_EQ("0second", Ini("EXCLUDEREGISTRY", "0"));
  EXPECT_EQ("0third", Ini("EXCLUDEREGISTRY", "1"));
  EXPECT_EQ("<missing>", Ini("EXCLUDEREGISTRY", "2"));
  SaveShot(window_, "scanreg_tab5");
  ShowTab(IDC_SR_TABS, 1);
  SaveShot(window_, "scanreg_tab1");
  ShowTab(IDC_SR_TABS, 2);
  SaveShot(window_, "scanreg_tab2");

  ShowTab(IDC_SR_TABS, 0);
  // Checking row 3 stores all eleven SRMETHODS keys, and only key 3 becomes "1".
  ListView_SetCheckState(Control(IDC_SR_CATEGORIES), 3, TRUE);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(i == 3 ? "1" : "0", Ini("SRMETHODS", std::to_string(i).c_str())) << i;
}

TEST_F(ScanRegistryPageTest, SearchListsKeyPathsAndRemovesAHitWithUndo) {
  ASSERT_TRUE(Start("2", Settings("", "Confirm=0\nUndo=1\n")));
  ShowTab(IDC_SR_TABS, 3);
  SetWindowTextA(Control(IDC_SR_SEARCH_TEXT), "kelvanetest\\SCANREG\\vendor");
  // Every listed box except the second root is flipped with BM_CLICK.
  for (int id : {IDC_SR_SEARCH_ROOT1, IDC_SR_SEARCH_ROOT1 + 1, IDC_SR_SEARCH_ROOT1 + 2, IDC_SR_SEARCH_ROOT1 + 3,
                 IDC_SR_SEARCH_MATCH1 + 1, IDC_SR_SEARCH_MATCH1 + 2})
    if (id != IDC_SR_SEARCH_ROOT1 + 1) SendMessageA(Control(id), BM_CLICK, 0, 0);
  Click(IDC_SR_SEARCH);
  ASSERT_TRUE(testenv::WaitFor([this] { return ScanRegistryPageIdle() && Visible(IDC_SR_SEARCH); }, 60000));
  std::set<std::string> keys;
  for (int row = 0; row < Rows(IDC_SR_SEARCH_RESULTS); ++row) {
    // Each hit shows " SubKey", with its leading space, in column 0 and the key path in column 1.
    EXPECT_EQ(" SubKey", Cell(IDC_SR_SEARCH_RESULTS, row, 0));
    keys.insert(Cell(IDC_SR_SEARCH_RESULTS, row, 1));
  }
  std::set<std::string> want = {"HKCU: Software\\KelvaneTest\\scanreg\\Vendor\\",
                                "HKCU: Software\\KelvaneTest\\scanreg\\Vendor\\App\\",
                                "HKCU: Software\\KelvaneTest\\scanreg\\Vendor\\Lone\\"};
  // count can only be 0 or 1 in a set, so this checks that each wanted key was found.
  for (const std::string& key : want) EXPECT_EQ(1u, keys.count(key)) << key;
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SR_SEARCH_REMOVE_SELECTED)));
  SaveShot(window_, "scanreg_tab3");

  // Remove the Lone key and then the App key's hits below an earlier removal.
  testenv::BoxAnswerer answerer;
  int lone = -1;
  for (int row = 0; row < Rows(IDC_SR_SEARCH_RESULTS); ++row)
    if (Cell(IDC_SR_SEARCH_RESULTS, row, 1) == "HKCU: Software\\KelvaneTest\\scanreg\\Vendor\\Lone\\") lone = row;
  ASSERT_GE(lone, 0);
  int before = Rows(IDC_SR_SEARCH_RESULTS);
  Select(IDC_SR_SEARCH_RESULTS, {lone});
  Click(IDC_SR_SEARCH_REMOVE_SELECTED);
  // The removal is waited for; only the Lone key goes, while App stays.
  ASSERT_TRUE(testenv::WaitFor([this] { return ScanRegistryPageIdle(); }, 30000));
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\Vendor\\Lone"));
  EXPECT_TRUE(testenv::KeyExists(HKEY_CURRENT_USER, kApp));
  EXPECT_EQ(before - 1, Rows(IDC_SR_SEARCH_RESULTS));
  std::vector<std::string> sets = UndoSets();
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ(0u, sets[0].find("SearchEntries-"));
}

// One hit is "1 entry", not "1 entries".
TEST_F(ScanRegistryPageTest, OneHitIsCountedInTheSingular) {
  ASSERT_TRUE(Start("2", Settings("", "Confirm=0\nUndo=1\n")));
  ASSERT_NO_FATAL_FAILURE(SearchForLoneVendor());
  testenv::PumpMessages();
  ASSERT_EQ(1, Rows(IDC_SR_SEARCH_RESULTS));
  // The status must match both the formatted Text("9504") and the literal singular wording.
  EXPECT_EQ(FormatText(Text("9504").c_str(), {1}), StatusText(1));
  EXPECT_EQ("1 entry found.", StatusText(1));
}

TEST_F(ScanRegistryPageTest, CheckedSoftwareKeyAndUninstallEntryGoWithOneUndoSetEach) {
  ASSERT_TRUE(Start("2", Settings("", "Confirm=0\nUndo=1\n")));
  ShowTab(IDC_SR_TABS, 1);
  // Opening tab 1 sets the status to Text("1457") formatted with the software list's row count.
  EXPECT_EQ(FormatText(Text("1457").c_str(), {Rows(IDC_SR_SOFTWARE)}), StatusText(1));
  int vendor = RowWith(IDC_SR_SOFTWARE, "SrFxEmpty", "SrFxEmpty");
  ASSERT_GE(vendor, 0);
  // The software and uninstall lists act on checked rows, not on selected ones.
  ListView_SetCheckState(Control(IDC_SR_SOFTWARE), vendor, TRUE);
  Click(IDC_SR_SOFT_REMOVE);
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\SrFxEmpty"));
  EXPECT_LT(RowWith(IDC_SR_SOFTWARE, "SrFxEmpty", "SrFxEmpty"), 0);

  ShowTab(IDC_SR_TABS, 2);
  int entry = -1;
  for (int row = 0; row < Rows(IDC_SR_UNINSTALL); ++row)
    if (Cell(IDC_SR_UNINSTALL, row, 0) == "SrFxNoCommand") entry = row;
  ASSERT_GE(entry, 0);
  // Column 2 of the uninstall list shows Text("1369") for this entry.
  EXPECT_EQ(Text("1369"), Cell(IDC_SR_UNINSTALL, entry, 2));
  ListView_SetCheckState(Control(IDC_SR_UNINSTALL), entry, TRUE);
  Click(IDC_SR_UNIN_REMOVE);
  EXPECT_FALSE(scanreg::RegKeyOpens(HKEY_LOCAL_MACHINE,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SrFxNoCommand"));
  std::vector<std::string> sets = UndoSets();
  // Two removals give one set each, listed here as software first, then uninstall.
  ASSERT_EQ(2u, sets.size());
  EXPECT_EQ(0u, sets[0].find("SoftwareEntries-"));
  EXPECT_EQ(0u, sets[1].find("UninstallEntries-"));
  EXPECT_EQ(2, Rows(IDC_SR_UNDO_LIST));
}

TEST_F(ScanRegistryPageTest, BackupIsCheckedAndRestoringAsksFirstAndReportsWhatFailed) {
  // The garbage file is written before Start, so it is the only entry in the backup list.
  ASSERT_TRUE(testenv::WriteTextFile(dir_ / "bkup\\BkUp_1.reg", "not a registry export\r\n"));
  ASSERT_TRUE(Start("2", Settings("")));
  ShowTab(IDC_SR_TABS, 4);
  ASSERT_EQ(1, Rows(IDC_SR_BACKUP_LIST));

  testenv::BoxAnswerer answerer;
  Click(IDC_SR_BACKUP_MAKE);
  // Making a backup shows two boxes. The second begins with Text("125") and the new file's BkUp_
  // name.
  ASSERT_TRUE(testenv::WaitFor([&] { return answerer.Texts().size() >= 2; }, 60000));
  EXPECT_EQ(Text("124"), answerer.Texts()[0]);
  EXPECT_EQ(0u, answerer.Texts()[1].find(Text("125") + " BkUp_")) << answerer.Texts()[1];
  ASSERT_EQ(2, Rows(IDC_SR_BACKUP_LIST));

  // The garbage file: our own question first, then what did not come back.
  int garbage = -1;
  for (int row = 0; row < Rows(IDC_SR_BACKUP_LIST); ++row)
    if (Cell(IDC_SR_BACKUP_LIST, row, 0) == "BkUp_1.reg") garbage = row;
  ASSERT_GE(garbage, 0);
  Select(IDC_SR_BACKUP_LIST, {garbage});
  Click(IDC_SR_BACKUP_RESTORE);
  ASSERT_TRUE(testenv::WaitFor([&] { return answerer.Texts().size() >= 4; }, 30000));
  // Restoring first asks with Text("9314") formatted with the file name. The next box begins with
  // Text("9315").
  EXPECT_EQ(FormatText(Text("9314").c_str(), {"BkUp_1.reg"}), answerer.Texts()[2]);
  EXPECT_EQ(0u, answerer.Texts()[3].find(Text("9315"))) << answerer.Texts()[3];
}

// The undo-set list is read again whenever its tab is shown: sets made by
// other pages appear.
TEST_F(ScanRegistryPageTest, UndoListIsReadAgainWhenShown) {
  ASSERT_TRUE(Start("2", Settings("")));
  ShowTab(IDC_SR_TABS, 4);
  ASSERT_EQ(0, Rows(IDC_SR_UNDO_LIST));
  // These are made while the tab shows. They appear only after switching away to tab 0 and back.
  CreateDirectoryA((dir_ / "undo\\TweakEntries-1").c_str(), nullptr);
  testenv::WriteTextFile(dir_ / "bkup\\BkUp_2.reg", "x");
  ShowTab(IDC_SR_TABS, 0);
  ShowTab(IDC_SR_TABS, 4);
  EXPECT_EQ(1, Rows(IDC_SR_UNDO_LIST));
  // The backup list is read again too, and the new file is the only one there.
  EXPECT_EQ(1, Rows(IDC_SR_BACKUP_LIST));
}

// An entry whose uninstaller is missing is not run: removing the entry is
// offered instead, with an undo set.
TEST_F(ScanRegistryPageTest, MissingUninstallerOffersToRemoveTheEntry) {
  ASSERT_TRUE(Start("2", Settings("", "Confirm=0\nUndo=1\n")));
  ShowTab(IDC_SR_TABS, 2);
  int entry = -1;
  for (int row = 0; row < Rows(IDC_SR_UNINSTALL); ++row)
    if (Cell(IDC_SR_UNINSTALL, row, 0) == "SrFxQuiet") entry = row;
  ASSERT_GE(entry, 0);
  // Column 2 shows Text("1370") for the entry, and column 1 gives the name used in the box.
  EXPECT_EQ(Text("1370"), Cell(IDC_SR_UNINSTALL, entry, 2));
  const std::string name = Cell(IDC_SR_UNINSTALL, entry, 1);
  Select(IDC_SR_UNINSTALL, {entry});
  {
    // The scope closes the answerer once the run click's box has been seen.
    testenv::BoxAnswerer answerer;
    Click(IDC_SR_UNIN_RUN);
    ASSERT_FALSE(answerer.Texts().empty());
    EXPECT_EQ(FormatText(Text("9272").c_str(), {name}), answerer.Texts()[0]);
  }
  // After the offer, the entry is gone, its row is gone, and one UninstallEntries- set is left.
  EXPECT_FALSE(scanreg::RegKeyOpens(HKEY_LOCAL_MACHINE,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SrFxQuiet"));
  for (int row = 0; row < Rows(IDC_SR_UNINSTALL); ++row) EXPECT_NE("SrFxQuiet", Cell(IDC_SR_UNINSTALL, row, 0));
  std::vector<std::string> sets = UndoSets();
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ(0u, sets[0].find("UninstallEntries-"));
}

// Add/Remove Programs starts the system's applet through control.exe.
TEST_F(ScanRegistryPageTest, AddRemoveProgramsOpensTheApplet) {
  ASSERT_TRUE(Start("2", Settings("")));
  ShowTab(IDC_SR_TABS, 2);
  testenv::BoxAnswerer answerer;  // a failure would be told in a box
  Click(IDC_SR_UNIN_APPWIZ);
  HWND applet = nullptr;
  EXPECT_TRUE(testenv::WaitFor([&] {
    // Looks the applet up by its window title and closes it when found.
    applet = FindWindowA(nullptr, "Add/Remove Programs");
    return applet != nullptr;
  }, 20000));
  if (applet) PostMessageA(applet, WM_CLOSE, 0, 0);
  // The stream after << is evaluated only on failure, when at least one text exists.
  EXPECT_TRUE(answerer.Texts().empty()) << answerer.Texts()[0];
}

}  // namespace
