#pragma once
// What the parts of the Scan Files page share: its state, the list helpers and
// the entry points of the tabs. Not for other pages.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <vector>

#include "scanfiles/lists.h"
#include "scanfiles/scan_engine.h"
#include "scanfiles/scanfiles_page.h"
#include "ui/listviews.h"

namespace sfpage {

enum Tab : int { kSearchTab = 0, kMasksTab, kJunkTab, kExclusionsTab, kOptionsTab, kShortcutsTab, kTabCount };

// The page's state on the GUI thread.
struct PageState {
  std::vector<scanfiles::Find> finds;      // rows of the results list point here (item data)
  uint64_t total = 0;                      // sizes of the listed files
  std::vector<scanfiles::Find> shortcuts;  // rows of the shortcuts list point here; reason = target
  std::vector<scanfiles::ListRow> junkRows;  // the junk-folders list as loaded
  bool loadingLists = false;               // check changes while loading are not written
  bool searchShown = false;                // Stop instead of Start on the search tab
  bool shortcutShown = false;              // the same on the shortcuts tab
  std::vector<std::string> testRoots;      // see SetScanFilesSearchPlaces
  bool testFolders = false;
  bool testBuiltIns = false;               // see SetScanFilesBuiltInJunkFolders
  std::vector<std::string> builtInPaths;
  scanfiles::SystemFolders folders;
};
PageState& State();

// Whether the page is the one shown (any thread: the workers read it).
bool PageShown();

// ---- helpers ----
std::string Lang(const char* key);
HWND Item(int id);
std::string IniFile();
// Gives columns 1.. the widths `others` and column 0 the rest of the list's width.
void FitFirstColumn(HWND list, const std::vector<int>& others);
// The controls follow the chosen tab and the runs (Start or Stop), and the
// drives list is enabled as that tab needs.
void ShowCurrentTab();
void EnableControl(int id, bool enable);
// Fills the drives list again (after a removal) keeping the user's checks.
void RefillDriveList();

// ---- lists tab (scanfiles_lists_page.cpp) ----
void LoadMasks();
void LoadJunkFolders();
void LoadExclusions();
bool ListCommand(int id);
// A check box of an editable list changed, or its selection.
void ListItemChanged(NMLISTVIEW* change);
void UpdateListButtons(int listId);
void EditSelected(int listId);
std::vector<scanfiles::MaskRow> MaskRowsForSearch();
std::vector<scanfiles::JunkFolderRow> JunkRowsForSearch();
std::vector<scanfiles::ExclusionRow> ExclusionRowsForSearch();
std::vector<std::string> JunkDescriptions();

// ---- searches and removals (scanfiles_search_page.cpp) ----
void CreateSearchWorkers();
void StartSearch();
void StopSearch();
void StartShortcutSearch();
void StopShortcutSearch();
void RemoveAllFinds();
void DeleteSelectedFinds();
void ViewFind();
void RemoveAllShortcuts();
void DeleteSelectedShortcuts();
void ShortcutProperties();
void EnterPage();
void ResetResultsList();
void ResetShortcutsList();

}  // namespace sfpage
