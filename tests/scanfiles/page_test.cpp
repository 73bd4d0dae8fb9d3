// The Scan Files page in kelvane's real main window: tabs, drives list, the
// search and its summary, Stop then Start, removal with rows kept for what was
// not removed, the editable lists and their settings sections, the options,
// the broken-shortcut search, and the shipped default sections.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scanfiles/fixture.h"
#include "scanfiles/lists.h"
#include "scanfiles/scanfiles_page.h"
#include "scanreg/scanreg_res.h"
#include "shell/kelvane_fixture.h"
#include "shell/pagehost.h"
#include "startup/startup_page.h"
#include "support/dialogs.h"
#include "sysinfo/sysfacts.h"
#include "ui/format.h"
#include "ui/shellitems.h"
#include "uninstall/uninstall_page.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

using testenv::DialogDriver;

DialogDriver::Step Press(int id) {
  return [id](HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
}
// The "FILETYPE" dialog: both boxes filled, then OK.
DialogDriver::Step FillEdit(const std::string& first, const std::string& second) {
  return [first, second](HWND dialog) {
    SetDlgItemTextA(dialog, 4302, first.c_str());
    SetDlgItemTextA(dialog, 4304, second.c_str());
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

struct Row {
  std::string path, reason, size;
  bool operator<(const Row& o) const { return path < o.path; }
};

class ScanFilesPageTest : public KelvaneWindowTest {
protected:
  void TearDown() override {
    testenv::WaitFor([] { return !ScanFilesBusy() && !ScanFilesShortcutsBusy(); }, 20000);
    SetScanFilesSearchPlaces({}, nullptr);
    SetScanFilesBuiltInJunkFolders(nullptr);
    KelvaneWindowTest::TearDown();
  }

  // Starts on the page, searching `roots` only and none of the system's folders.
  void StartPage(const std::string& ini, std::vector<std::string> roots = {}) {
    if (roots.empty()) roots = {tree_.root()};
    SetScanFilesSearchPlaces(roots, &folders_);
    ASSERT_TRUE(Start("1", ini));  // "1" clicks the second page button: Scan Files
  }
  void Command(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  std::vector<Row> ResultRows() {
    std::vector<Row> rows;
    for (int r = 0; r < Rows(IDC_SF_RESULTS); ++r)
      rows.push_back({Cell(IDC_SF_RESULTS, r, 0), Cell(IDC_SF_RESULTS, r, 1), Cell(IDC_SF_RESULTS, r, 2)});
    return rows;
  }
  int RowOf(int listId, const std::string& first) {
    for (int r = 0; r < Rows(listId); ++r)
      if (Cell(listId, r, 0) == first) return r;
    return -1;
  }
  void Select(int listId, std::initializer_list<int> rows) {
    HWND list = Control(listId);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int r : rows) ListView_SetItemState(list, r, LVIS_SELECTED, LVIS_SELECTED);
  }
  void Search() {
    Command(IDC_SF_START);
    ASSERT_TRUE(testenv::WaitFor([] { return !ScanFilesBusy(); }, 20000));
    testenv::PumpMessages();
  }
  void WaitIdle() {
    ASSERT_TRUE(testenv::WaitFor([] { return !ScanFilesBusy(); }, 20000));
    testenv::PumpMessages();
  }
  std::string IniPath() const { return dir_ / "kelvane.ini"; }
  size_t BuiltIns() { return scanfiles::BuiltInJunkFolders(std::vector<std::string>(6, "x")).size(); }

  sftest::Tree tree_;
  scanfiles::SystemFolders folders_;
};

constexpr char kMasks[] =
    "[TRASHFILES]\n0=1*.tmp>Temporary files\n1=1~*.tmp>Tilde files\n2=0*.bak>Backups\n"
    "[TRASHFILESD]\n0=1*.tmp>Temporary files\n1=0*.old>Old files\n";

TEST_F(ScanFilesPageTest, TabsShowTheirOwnControlsAndTheDrivesComeFromTheDriveTable) {
  StartPage(std::string("[SFOPTIONS]\nConfirm=0\n") + kMasks);
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SF_TAB)));
  EXPECT_EQ(TabCtrl_GetItemCount(Control(IDC_SF_TAB)), 6);
  const int lists[] = {IDC_SF_RESULTS, IDC_SF_MASKS, IDC_SF_JUNK, IDC_SF_EXCLUSIONS, IDC_SF_OPT_CONFIRM,
                       IDC_SF_SHORTCUTS};
  for (int tab = 0; tab < 6; ++tab) {
    ShowTab(IDC_SF_TAB, tab);
    for (int other = 0; other < 6; ++other)
      EXPECT_EQ(IsWindowVisible(Control(lists[other])) != 0, other == tab) << tab << " " << other;
    EXPECT_EQ(IsWindowVisible(Control(IDC_SF_DRIVES)) != 0, tab == 0 || tab == 5) << tab;
  }
  // One row per drive of the table, in its order and with its display text.
  DriveTable table = DriveTableSnapshot();
  ASSERT_EQ(Rows(IDC_SF_DRIVES), static_cast<int>(table.size()));
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(Cell(IDC_SF_DRIVES, static_cast<int>(i), 0), table[i].display);
  // The masks from the settings, checked by their flag.
  ASSERT_EQ(Rows(IDC_SF_MASKS), 3);
  EXPECT_EQ(Cell(IDC_SF_MASKS, 1, 0), "~*.tmp");
  EXPECT_TRUE(ListView_GetCheckState(Control(IDC_SF_MASKS), 1));
  EXPECT_FALSE(ListView_GetCheckState(Control(IDC_SF_MASKS), 2));
  // Nothing found yet: the list and its buttons are off.
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SF_RESULTS)));
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SF_REMOVEALL)));
}

TEST_F(ScanFilesPageTest, SearchListsMasksAndJunkFoldersWithASummary) {
  std::string a = tree_.File("a.tmp", "12345");
  tree_.File("a.tmpx");        // offered for "*.tmp" only through its short name
  tree_.File("report.tmp1");
  std::string tilde = tree_.File("sub\\~x.tmp");
  tree_.File("sub\\plain.bak");  // its mask is not checked
  tree_.File("Recycled\\r.tmp");
  tree_.File("$RECYCLE.BIN\\r.tmp");
  tree_.File("Keeper\\k.tmp");  // excluded by "KEEP" in another case
  std::string junk = tree_.Dir("junk");
  std::string junkFile = tree_.File("junk\\j.dat", "abc");
  tree_.Dir("junk\\inner");
  size_t builtIns = BuiltIns();
  std::string ini = std::string("[SFOPTIONS]\nConfirm=0\nCleanDir=1\n") + kMasks +
                    "[EXCLUDEFOLDERS]\n0=1keep>kept\n1=0sub>not used\n[TRASHFOLDERS]\n1=" + junk +
                    ">*XMy junk\n[TRASHCHECK]\n" + std::to_string(builtIns) + "=1\n";
  StartPage(ini);
  Search();

  std::vector<Row> rows = ResultRows();
  std::sort(rows.begin(), rows.end());
  std::vector<Row> expected = {{a, "*.tmp", SizeText(5)},
                               {junk + "\\inner\\", "My junk", "Directory"},
                               {junkFile, "My junk", SizeText(3)},
                               {tilde, "~*.tmp", SizeText(1)}};
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].path, expected[i].path);
    EXPECT_EQ(rows[i].reason, expected[i].reason) << rows[i].path;
    EXPECT_EQ(rows[i].size, expected[i].size) << rows[i].path;
  }
  EXPECT_EQ(StatusText(0), Text("176"));
  EXPECT_EQ(StatusText(1), Text("174") + " " + SizeText(9) + " " + Text("94") + " 4 " + Text("95"));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SF_START)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SF_STOP)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SF_REMOVEALL)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SF_VIEW)));
}

// A junk folder that covers a drive or the system is refused when added (a
// warning, nothing stored) and skipped when it is found in the settings.
TEST_F(ScanFilesPageTest, JunkFolderCoveringADriveIsRefused) {
  size_t builtIns = BuiltIns();
  std::string ini = std::string("[SFOPTIONS]\nConfirm=0\nCleanDir=1\n[TRASHFOLDERS]\n1=C:\\>whole drive\n") +
                    "[TRASHCHECK]\n" + std::to_string(builtIns) + "=1\n";
  StartPage(ini);
  Search();
  EXPECT_EQ(Rows(IDC_SF_RESULTS), 0);
  EXPECT_EQ(StatusText(1), Text("178") + "  " + FormatText(Text("5203").c_str(), {1}));

  ShowTab(IDC_SF_TAB, 2);
  {
    DialogDriver driver({Press(IDCANCEL), FillEdit("C:\\", "drive"), Press(IDOK)});
    Command(IDC_SF_JUNKADD);
    EXPECT_EQ(driver.StepsRun(), 3u);
    ASSERT_EQ(driver.texts.size(), 3u);
    EXPECT_EQ(driver.texts[2], Text("5205"));
  }
  EXPECT_EQ(Ini("TRASHFOLDERS", "2"), "<missing>");
  EXPECT_EQ(Rows(IDC_SF_JUNK), static_cast<int>(builtIns) + 1);
}

TEST_F(ScanFilesPageTest, StopThenStartAtOnceGivesOneListOfRows) {
  // Enough folders that the walk is still running when Stop comes.
  for (int i = 0; i < 400; ++i) tree_.File("d" + std::to_string(i) + "\\f.tmp");
  StartPage(std::string("[SFOPTIONS]\nConfirm=0\n") + kMasks);
  Command(IDC_SF_START);
  EXPECT_TRUE(ScanFilesBusy());
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SF_STOP)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SF_START)));
  Command(IDC_SF_STOP);
  // Start is not offered until the stopped run has ended.
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SF_START)) && ScanFilesBusy());
  Command(IDC_SF_START);  // at once, as a quick second click would
  WaitIdle();
  std::vector<Row> rows = ResultRows();
  std::set<std::string> paths;
  for (const Row& row : rows) paths.insert(row.path);
  EXPECT_EQ(paths.size(), rows.size()) << "rows of two runs in one list";
  EXPECT_EQ(rows.size(), 400u);

  // Stop alone: a stopped summary and the page's status text.
  Command(IDC_SF_START);
  Command(IDC_SF_STOP);
  WaitIdle();
  EXPECT_EQ(StatusText(0), Text("1111"));
  if (Rows(IDC_SF_RESULTS) > 0) EXPECT_EQ(StatusText(1).rfind(Text("93"), 0), 0u);
  else EXPECT_EQ(StatusText(1), Text("97"));
}

// Closing the window during a search stops it at its next folder: the last
// summary before the window goes is the stopped one, with fewer rows than
// the whole tree has.
TEST_F(ScanFilesPageTest, ClosingDuringASearchStopsIt) {
  for (int i = 0; i < 400; ++i) tree_.File("d" + std::to_string(i) + "\\f.tmp");
  StartPage(std::string("[SFOPTIONS]\nConfirm=0\n") + kMasks);
  Command(IDC_SF_START);
  std::string summary;
  int rows = 0;
  ASSERT_TRUE(CloseAndRunLoop([&] {
    summary = StatusText(1);
    rows = Rows(IDC_SF_RESULTS);
  }));
  EXPECT_EQ(nullptr, window_) << "the window is still there";
  EXPECT_LT(rows, 400);
  if (rows > 0) EXPECT_EQ(0u, summary.rfind(Text("93"), 0)) << summary;
  else EXPECT_EQ(Text("97"), summary);
}

// Remove all: what changed since the search, a folder that gained a file and
// a locked file keep their rows; the summary counts removed, skipped and failed.
TEST_F(ScanFilesPageTest, RemoveAllToTheRecycleBinKeepsWhatItMayNotRemove) {
  std::string junk = tree_.Dir("junk");
  std::string same = tree_.File("junk\\same.tmp", "1");
  std::string grown = tree_.File("junk\\grown.tmp", "1");
  std::string locked = tree_.File("junk\\locked.tmp", "1");
  std::string gained = tree_.Dir("junk\\gained");
  std::string empty = tree_.Dir("junk\\empty\\deeper");
  size_t builtIns = BuiltIns();
  StartPage("[SFOPTIONS]\nRemove=1\nConfirm=0\nCleanDir=1\n[TRASHFOLDERS]\n1=" + junk + ">junk\n[TRASHCHECK]\n" +
            std::to_string(builtIns) + "=1\n");
  Search();
  ASSERT_EQ(Rows(IDC_SF_RESULTS), 6);

  testenv::WriteTextFile(grown, "12");
  tree_.File("junk\\gained\\new.txt", "keep me");
  HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  Command(IDC_SF_REMOVEALL);
  EXPECT_EQ(StatusText(0), Text("535"));
  WaitIdle();
  CloseHandle(lock);

  EXPECT_FALSE(Exists(same));
  EXPECT_FALSE(Exists(empty));
  EXPECT_FALSE(Exists(junk + "\\empty"));
  EXPECT_EQ(testenv::ReadTextFile(grown), "12");
  EXPECT_TRUE(Exists(locked));
  EXPECT_EQ(testenv::ReadTextFile(gained + "\\new.txt"), "keep me");
  std::set<std::string> left;
  for (const Row& row : ResultRows()) left.insert(row.path);
  EXPECT_EQ(left, (std::set<std::string>{grown, locked, gained + "\\"}));
  EXPECT_EQ(StatusText(0), Text("1111"));
  EXPECT_EQ(StatusText(1), FormatText(Text("109").c_str(), {3, 2, 1}));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SF_START)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SF_REMOVEALL)));
}

// Moving needs a folder: without one the removal is refused with a message
// and nothing changes; choosing the option and cancelling keeps the old mode.
TEST_F(ScanFilesPageTest, MoveWithoutAFolderIsRefusedAndCollisionsAreRenamed) {
  std::string a = tree_.File("a.tmp", "first");
  StartPage(std::string("[SFOPTIONS]\nRemove=3\nConfirm=0\n") + kMasks);
  Search();
  ASSERT_EQ(Rows(IDC_SF_RESULTS), 1);
  {
    DialogDriver driver({Press(IDOK)});
    Command(IDC_SF_REMOVEALL);
    ASSERT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(driver.texts[0], Text("5206"));
  }
  EXPECT_FALSE(ScanFilesBusy());
  EXPECT_EQ(Rows(IDC_SF_RESULTS), 1);
  EXPECT_TRUE(Exists(a));

  // The option: cancelling the folder choice leaves "Remove" as it was.
  WritePrivateProfileStringA("SFOPTIONS", "Remove", "1", IniPath().c_str());
  ShowTab(IDC_SF_TAB, 4);
  {
    DialogDriver driver({Press(IDCANCEL)});
    Command(IDC_SF_OPT_MOVE);
  }
  EXPECT_EQ(Ini("SFOPTIONS", "Remove"), "1");
  EXPECT_TRUE(Checked(IDC_SF_OPT_RECYCLE));
  EXPECT_FALSE(Checked(IDC_SF_OPT_MOVE));

  // With a folder holding a file of the same name, the moved one is renamed.
  sftest::Tree dest;
  dest.File("a.tmp", "already here");
  WritePrivateProfileStringA("SFOPTIONS", "Remove", "3", IniPath().c_str());
  WritePrivateProfileStringA("SFOPTIONS", "Folder", dest.root().c_str(), IniPath().c_str());
  Select(IDC_SF_RESULTS, {0});
  Command(IDC_SF_DELETE);
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(testenv::ReadTextFile(dest / "a.tmp"), "already here");
  EXPECT_EQ(testenv::ReadTextFile(dest / "a (2).tmp"), "first");
  EXPECT_EQ(Rows(IDC_SF_RESULTS), 0);
  EXPECT_EQ(StatusText(1), FormatText(Text("109").c_str(), {1, 0, 0}));
}

// Check states of the junk folders are written whole from the rows shown, so
// no row inherits another row's check after a removal, defaults or loading.
TEST_F(ScanFilesPageTest, JunkFolderChecksFollowTheirRows) {
  size_t n = BuiltIns();
  std::string checks = "[TRASHCHECK]\n" + std::to_string(n) + "=1\n" + std::to_string(n + 7) + "=1\n";
  StartPage("[TRASHFOLDERS]\n1=C:\\one>one\n2=C:\\two>two\n3=C:\\three>three\n[TRASHFOLDERSD]\n1=C:\\dflt>d\n" +
            checks);
  // Loading wrote the checks back: one key per row, the stray key gone.
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n).c_str()), "1");
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n + 2).c_str()), "0");
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n + 3).c_str()), "<missing>");
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n + 7).c_str()), "<missing>");

  ShowTab(IDC_SF_TAB, 2);
  int one = RowOf(IDC_SF_JUNK, "C:\\one");
  ASSERT_GE(one, 0);
  Select(IDC_SF_JUNK, {one});
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SF_JUNKREMOVE)));
  {
    DialogDriver driver({Press(IDYES)});
    Command(IDC_SF_JUNKREMOVE);
  }
  EXPECT_EQ(Ini("TRASHFOLDERS", "1"), "C:\\two>two");
  EXPECT_EQ(Ini("TRASHFOLDERS", "2"), "C:\\three>three");
  EXPECT_EQ(Ini("TRASHFOLDERS", "3"), "<missing>");
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n).c_str()), "0") << "two inherited the check of one";
  EXPECT_FALSE(ListView_GetCheckState(Control(IDC_SF_JUNK), RowOf(IDC_SF_JUNK, "C:\\two")));
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SF_JUNKREMOVE)));

  // Checking a row writes the states at once.
  ListView_SetCheckState(Control(IDC_SF_JUNK), RowOf(IDC_SF_JUNK, "C:\\three"), TRUE);
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n + 1).c_str()), "1");

  // A built-in row is neither edited nor removed.
  Select(IDC_SF_JUNK, {0});
  {
    DialogDriver driver({Press(IDOK)});
    Command(IDC_SF_JUNKEDIT);
    ASSERT_EQ(driver.texts.size(), 1u);
    EXPECT_EQ(driver.texts[0], Text("1346"));
  }

  // Defaults: the default folders, unchecked, after the built-in rows.
  {
    DialogDriver driver({Press(IDYES)});
    Command(IDC_SF_JUNKDEFAULTS);
  }
  EXPECT_EQ(Ini("TRASHFOLDERS", "1"), "C:\\dflt>d");
  EXPECT_EQ(Ini("TRASHFOLDERS", "2"), "<missing>");
  EXPECT_EQ(Rows(IDC_SF_JUNK), static_cast<int>(n) + 1);
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n).c_str()), "0");
  EXPECT_EQ(Ini("TRASHCHECK", std::to_string(n + 1).c_str()), "<missing>");
}

TEST_F(ScanFilesPageTest, MaskAndExclusionEditsGoToTheirSections) {
  StartPage(kMasks);
  ShowTab(IDC_SF_TAB, 1);
  {
    DialogDriver driver({FillEdit("*.xyz", "mine")});
    Command(IDC_SF_MASKADD);
  }
  EXPECT_EQ(Ini("TRASHFILES", "3"), "1*.xyz>mine");
  ASSERT_EQ(Rows(IDC_SF_MASKS), 4);
  // Unchecking writes the flag at once.
  ListView_SetCheckState(Control(IDC_SF_MASKS), 0, FALSE);
  EXPECT_EQ(Ini("TRASHFILES", "0"), "0*.tmp>Temporary files");
  // Editing sets the flag again.
  Select(IDC_SF_MASKS, {0});
  {
    DialogDriver driver({FillEdit("*.temp", "edited")});
    Command(IDC_SF_MASKEDIT);
  }
  EXPECT_EQ(Ini("TRASHFILES", "0"), "1*.temp>edited");
  // Removing rewrites the section from key 0.
  Select(IDC_SF_MASKS, {1});
  {
    DialogDriver driver({Press(IDYES)});
    Command(IDC_SF_MASKREMOVE);
  }
  EXPECT_EQ(Ini("TRASHFILES", "1"), "0*.bak>Backups");
  EXPECT_EQ(Ini("TRASHFILES", "2"), "1*.xyz>mine");
  EXPECT_EQ(Ini("TRASHFILES", "3"), "<missing>");
  {
    DialogDriver driver({Press(IDYES)});
    Command(IDC_SF_MASKDEFAULTS);
  }
  EXPECT_EQ(Ini("TRASHFILES", "1"), "0*.old>Old files");
  EXPECT_EQ(Ini("TRASHFILES", "2"), "<missing>");
  EXPECT_EQ(Rows(IDC_SF_MASKS), 2);

  ShowTab(IDC_SF_TAB, 3);
  {
    DialogDriver driver({Press(IDCANCEL), FillEdit("C:\\keep", "kept")});
    Command(IDC_SF_EXCLADD);
  }
  EXPECT_EQ(Ini("EXCLUDEFOLDERS", "0"), "1C:\\keep>kept");
}

TEST_F(ScanFilesPageTest, OptionsWriteAtOnce) {
  StartPage("[SFOPTIONS]\nFolder=C:\\a folder with a rather long name\n");
  ShowTab(IDC_SF_TAB, 4);
  EXPECT_TRUE(Checked(IDC_SF_OPT_CONFIRM)) << "a missing Confirm is on";
  EXPECT_TRUE(Checked(IDC_SF_OPT_RECYCLE)) << "a missing Remove is the Recycle Bin";
  Command(IDC_SF_OPT_CONFIRM);
  EXPECT_EQ(Ini("SFOPTIONS", "Confirm"), "0");
  EXPECT_FALSE(Checked(IDC_SF_OPT_CONFIRM));
  Command(IDC_SF_OPT_LOGFILES);
  EXPECT_EQ(Ini("SFOPTIONS", "Logfiles"), "1");
  EXPECT_TRUE(Checked(IDC_SF_OPT_LOGFILES));
  Command(IDC_SF_OPT_DELETE);
  EXPECT_EQ(Ini("SFOPTIONS", "Remove"), "2");
  std::string label = ControlText(IDC_SF_OPT_MOVE);
  std::string full = Text("221") + " C:\\a folder with a rather long name";
  EXPECT_EQ(label, full.substr(0, 31) + "...");
  ShowTab(IDC_SF_TAB, 5);
  Command(IDC_SF_LNKDESKTOP);
  EXPECT_EQ(Ini("SFOPTIONS", "ShortcutDesktop"), "1");
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SF_DRIVES)));
}

TEST_F(ScanFilesPageTest, BrokenShortcutsAreListedAndRemoved) {
  std::string target = tree_.File("target.txt");
  ASSERT_TRUE(CreateLink(target.c_str(), "valid", (tree_ / "valid.lnk").c_str()));
  std::string gone = tree_.File("gone.txt");
  std::string broken = tree_ / "broken.lnk";
  ASSERT_TRUE(CreateLink(gone.c_str(), "broken", broken.c_str()));
  DeleteFileA(gone.c_str());
  tree_.File("corrupt.lnk", "not a link");
  StartPage("[SFOPTIONS]\nConfirm=0\n");
  ShowTab(IDC_SF_TAB, 5);
  Command(IDC_SF_LNKSTART);
  ASSERT_TRUE(testenv::WaitFor([] { return !ScanFilesShortcutsBusy(); }, 20000));
  testenv::PumpMessages();
  ASSERT_EQ(Rows(IDC_SF_SHORTCUTS), 1);
  EXPECT_EQ(Cell(IDC_SF_SHORTCUTS, 0, 0), broken);
  EXPECT_EQ(Cell(IDC_SF_SHORTCUTS, 0, 1), gone);
  EXPECT_EQ(StatusText(1), Text("174") + " 1 " + Text("175"));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SF_LNKSTART)));

  Select(IDC_SF_SHORTCUTS, {0});
  Command(IDC_SF_LNKDELETE);
  EXPECT_FALSE(Exists(broken));
  EXPECT_TRUE(Exists(tree_ / "valid.lnk"));
  EXPECT_EQ(Rows(IDC_SF_SHORTCUTS), 0);
  EXPECT_EQ(StatusText(1), FormatText(Text("104").c_str(), {1, 0, 0}));
}

// No walk of the page goes through a link: a root holding links out of the
// tree and back into it lists only its own file.
TEST_F(ScanFilesPageTest, LinksAreNeitherWalkedNorListed) {
  StartPage(std::string("[SFOPTIONS]\nConfirm=0\n") + kMasks, {sftest::kLinks + std::string("\\tree")});
  Search();
  std::vector<Row> rows = ResultRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, std::string(sftest::kLinks) + "\\tree\\a.tmp");
}

TEST(ScanFilesDefaults, ShippedSettingsHoldTheCarefulMasks) {
  std::string ini = testenv::SourcePath("res/kelvane/kelvane.ini");
  for (const char* section : {scanfiles::kMasksSection, scanfiles::kMasksDefaults}) {
    std::vector<scanfiles::ListRow> rows = scanfiles::ReadFlaggedList(ini, section);
    std::vector<std::string> on, off;
    for (const auto& row : rows) (row.checked ? on : off).push_back(row.first);
    EXPECT_EQ(on, (std::vector<std::string>{"*.tmp", "~*.tmp", "*.$$$", "*.gid"})) << section;
    EXPECT_EQ(off, (std::vector<std::string>{"*.bak", "*.old", "*.log", "*.dmp", "*.chk"})) << section;
  }
  for (const char* section : {scanfiles::kExclusionsSection, scanfiles::kExclusionsDefaults})
    EXPECT_TRUE(scanfiles::ReadFlaggedList(ini, section).empty()) << section;
}

}  // namespace

namespace {

// Every key and value of a settings section.
std::map<std::string, std::string> SectionOf(const std::string& iniPath, const char* section) {
  std::vector<char> buffer(32768);
  DWORD n = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), iniPath.c_str());
  std::map<std::string, std::string> values;
  for (const char* line = buffer.data(); line < buffer.data() + n && *line; line += strlen(line) + 1) {
    std::string text = line;
    size_t equals = text.find('=');
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return values;
}

// A list whose rows stand for stored entries: where it is shown, its
// section, and the rows toggled after each sort with the key each must change.
struct StoredList {
  const char* name;
  int pageCommand;  // the page button's command
  int tabControl;   // 0: the page has no tab for it
  int tab;
  int listId;
  const char* section;
  std::vector<std::pair<std::string, std::string>> toggles;  // row text (column 0), key it stands for
};

}  // namespace

// Sorted either way, a list still writes a toggled row's check into that
// row's own entry and nowhere else; the junk folders also with a built-in
// folder the system does not report.
TEST_F(ScanFilesPageTest, EveryStoredListRowIsItsEntryWhateverTheOrder) {
  const std::vector<std::string> builtIns = {"", "C:\\b1", "C:\\b2", "C:\\b3", "C:\\b4", "C:\\b5"};
  SetScanFilesBuiltInJunkFolders(&builtIns);
  std::string ini =
      "[TRASHFILES]\n0=1*.tmp>Temporary\n1=0*.bak>Backups\n2=1*.old>Old\n"
      "[TRASHFOLDERS]\n1=C:\\Photos>Photos\n2=C:\\Junk>Junk\n"
      "[TRASHCHECK]\n1=0\n2=0\n3=0\n4=0\n5=1\n6=0\n7=1\n"
      "[EXCLUDEFOLDERS]\n0=1C:\\Keep>k\n1=0C:\\Also>a\n2=1C:\\Zed>z\n"
      "[SRMETHODS]\n0=1\n1=0\n2=1\n3=0\n4=1\n5=0\n6=1\n7=0\n8=1\n9=0\n10=1\n"
      "[EXCLUDEREGISTRY]\n0=1zeta\n1=1alpha\n2=0mid\n"
      "[UNINSTALLFOLDERS]\n0=1C:\\Watched\n1=0C:\\Other\n2=1C:\\Alpha\n"
      "[UNINSTALLREGISTRY]\n0=1HKEY_CURRENT_USER\\Software\\Zed\\\n1=0HKEY_CURRENT_USER\\Software\\Alpha\\\n"
      "[UNINSTALLDRIVES]\nC=1\n"
      "[SULOCATIONS]\n0=1\n1=0\n2=1\n3=0\n4=1\n5=0\n6=1\n7=0\n8=1\n9=0\n10=1\n";
  StartPage(ini);

  // The missing built-in folder moved no row onto another folder's check.
  ShowTab(IDC_SF_TAB, 2);
  EXPECT_FALSE(ListView_GetCheckState(Control(IDC_SF_JUNK), RowOf(IDC_SF_JUNK, "C:\\Photos")));
  EXPECT_TRUE(ListView_GetCheckState(Control(IDC_SF_JUNK), RowOf(IDC_SF_JUNK, "C:\\Junk")));
  EXPECT_TRUE(ListView_GetCheckState(Control(IDC_SF_JUNK), RowOf(IDC_SF_JUNK, "C:\\b5")));

  const StoredList lists[] = {
      {"masks", 501, IDC_SF_TAB, 1, IDC_SF_MASKS, "TRASHFILES", {{"*.bak", "1"}, {"*.tmp", "0"}}},
      {"junk folders", 501, IDC_SF_TAB, 2, IDC_SF_JUNK, "TRASHCHECK", {{"C:\\Photos", "6"}, {"C:\\b2", "2"}}},
      {"exclusions", 501, IDC_SF_TAB, 3, IDC_SF_EXCLUSIONS, "EXCLUDEFOLDERS", {{"C:\\Also", "1"}, {"C:\\Zed", "2"}}},
      {"scan categories", 502, IDC_SR_TABS, 0, IDC_SR_CATEGORIES, "SRMETHODS", {{Text("260"), "8"}, {Text("246"), "0"}}},
      {"registry exclusions", 502, IDC_SR_TABS, 5, IDC_SR_EXCLUSIONS, "EXCLUDEREGISTRY",
       {{"alpha", "1"}, {"zeta", "0"}}},
      {"monitored folders", 500, IDC_CU_TAB, 2, IDC_CU_FOLDERS, "UNINSTALLFOLDERS",
       {{"C:\\Other", "1"}, {"C:\\Alpha", "2"}}},
      {"monitored keys", 500, IDC_CU_TAB, 2, IDC_CU_REGISTRY, "UNINSTALLREGISTRY",
       {{"HKEY_CURRENT_USER\\Software\\Zed\\", "0"}, {"HKEY_CURRENT_USER\\Software\\Alpha\\", "1"}}},
      {"monitored drives", 500, IDC_CU_TAB, 2, IDC_CU_DRIVES, "UNINSTALLDRIVES", {{" [C:]", "C"}}},
      {"startup locations", 503, IDC_SU_TAB, 3, IDC_SU_LOCATIONS, "SULOCATIONS", {{Text("78"), "2"}, {Text("85"), "9"}}},
  };
  for (const StoredList& stored : lists) {
    SCOPED_TRACE(stored.name);
    Command(stored.pageCommand);
    HWND tabs = Control(stored.tabControl);
    ASSERT_TRUE(tabs);
    ShowTab(stored.tabControl, stored.tab);
    HWND list = Control(stored.listId);
    ASSERT_TRUE(list);
    ASSERT_GT(Rows(stored.listId), 0);
    for (int sort = 0; sort < 2; ++sort) {
      // A click on the first column's header: one sort each way.
      NMLISTVIEW click{};
      click.hdr = {list, static_cast<UINT_PTR>(stored.listId), static_cast<UINT>(LVN_COLUMNCLICK)};
      click.iItem = -1;
      click.iSubItem = 0;
      SendMessageA(window_, WM_NOTIFY, stored.listId, reinterpret_cast<LPARAM>(&click));
      const auto& toggle = stored.toggles[static_cast<size_t>(sort) % stored.toggles.size()];
      int row = RowOf(stored.listId, toggle.first);
      ASSERT_GE(row, 0) << toggle.first;
      std::map<std::string, std::string> before = SectionOf(IniPath(), stored.section);
      ASSERT_TRUE(before.count(toggle.second)) << toggle.second;
      bool checked = ListView_GetCheckState(list, row) != 0;
      ListView_SetCheckState(list, row, checked ? FALSE : TRUE);
      testenv::PumpMessages();
      std::map<std::string, std::string> expected = before;
      std::string& value = expected[toggle.second];
      value[0] = value[0] == '1' ? '0' : '1';
      EXPECT_EQ(SectionOf(IniPath(), stored.section), expected) << "sort " << sort << ", row " << toggle.first;
      EXPECT_EQ(ListView_GetCheckState(list, RowOf(stored.listId, toggle.first)) != 0, !checked);
    }
  }
}

// A Stop that arrives as the search ends (after it ended) leaves the next
// search stoppable.
TEST_F(ScanFilesPageTest, StopPressedAsTheSearchEndsKeepsTheNextSearchStoppable) {
  tree_.File("a.tmp");
  StartPage(std::string("[SFOPTIONS]\nConfirm=0\n") + kMasks);
  Search();
  Command(IDC_SF_STOP);
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SF_STOP)));
  for (int i = 0; i < 400; ++i) tree_.File("d" + std::to_string(i) + "\\f.tmp");
  Command(IDC_SF_START);
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SF_STOP)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SF_STOP)));
  Command(IDC_SF_STOP);
  WaitIdle();
  EXPECT_EQ(StatusText(0), Text("1111"));
}

// After a removal the drives list is filled again with the user's checks.
TEST_F(ScanFilesPageTest, RemovalKeepsTheUsersDriveChoice) {
  tree_.File("a.tmp");
  StartPage(std::string("[SFOPTIONS]\nConfirm=0\nRemove=1\n") + kMasks);
  ASSERT_GT(Rows(IDC_SF_DRIVES), 0);
  std::vector<bool> chosen;
  for (int row = 0; row < Rows(IDC_SF_DRIVES); ++row) {
    bool flipped = !ListView_GetCheckState(Control(IDC_SF_DRIVES), row);
    ListView_SetCheckState(Control(IDC_SF_DRIVES), row, flipped ? TRUE : FALSE);
    chosen.push_back(flipped);
  }
  Search();
  ASSERT_EQ(Rows(IDC_SF_RESULTS), 1);
  Command(IDC_SF_REMOVEALL);
  WaitIdle();
  EXPECT_EQ(Rows(IDC_SF_RESULTS), 0);
  ASSERT_EQ(Rows(IDC_SF_DRIVES), static_cast<int>(chosen.size()));
  for (int row = 0; row < Rows(IDC_SF_DRIVES); ++row)
    EXPECT_EQ(ListView_GetCheckState(Control(IDC_SF_DRIVES), row) != 0, chosen[static_cast<size_t>(row)]) << row;
}

namespace {

// One find is counted in the singular. Deleting for good asks a question that says the files are gone for good;
// the Recycle Bin's question does not.
TEST_F(ScanFilesPageTest, DeletingForGoodSaysSoInTheQuestion) {
  tree_.File("gone.tmp", "1");
  StartPage(std::string("[SFOPTIONS]\nConfirm=1\nRemove=2\n") + kMasks);
  Search();
  ASSERT_EQ(Rows(IDC_SF_RESULTS), 1);
  EXPECT_EQ(StatusText(1), Text("174") + " " + SizeText(1) + " " + Text("94") + " 1 file or folder.");
  struct Case { const char* remove; bool forGood; };
  const Case cases[] = {{"2", true}, {"1", false}};
  for (const Case& c : cases) {
    WritePrivateProfileStringA("SFOPTIONS", "Remove", c.remove, IniPath().c_str());
    Select(IDC_SF_RESULTS, {0});
    DialogDriver driver({Press(IDNO)});
    Command(IDC_SF_DELETE);
    ASSERT_EQ(driver.texts.size(), 1u) << c.remove;
    EXPECT_EQ(driver.texts[0].find(Text("108")), 0u);
    EXPECT_EQ(driver.texts[0].find(Text("9501")) != std::string::npos, c.forGood) << driver.texts[0];
    EXPECT_EQ(Rows(IDC_SF_RESULTS), 1) << "No keeps the file";
  }
}

}  // namespace
