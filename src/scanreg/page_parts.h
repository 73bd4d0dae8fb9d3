#pragma once
// What the tabs of the Scan Registry page share: control creation (each
// control registered to its tab with the page host, which shows and hides
// them), and the page's folders and options.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scanreg/regcommon.h"
#include "scanreg/regremove.h"
#include "scanreg/scanreg_res.h"
#include "shell/pagehost.h"
#include "shell/pageworker.h"
#include "ui/listviews.h"

namespace srpage {

inline constexpr int kPage = kScanRegistryPage;
enum Tab : int { kScanTab = 0, kSoftwareTab, kUninstallTab, kSearchTab, kStoreTab, kOptionsTab, kTabCount };
inline constexpr int kHelpContext = 12;

HWND Item(int id);
std::string Lang(const char* key);

// Controls of a tab, created hidden and registered with the page.
HWND MakeControl(int tab, DWORD exStyle, const char* className, const char* text, DWORD style, int id);
// A report list with grid lines and full-row selection (check boxes on request).
HWND MakeList(int tab, int id, bool checkBoxes, bool singleSelection = false);
// Places a control by its base rectangle (see LayoutRule).
void Place(int id, const LayoutRule& rule);

// The chosen tab of the page's strip.
int CurrentTab();
bool PageCurrent();
// The page is current and `tab` is chosen.
bool TabShown(int tab);
// Status texts written only while the page is current.
void StatusIfCurrent(int part, const std::string& text);

std::string UndoFolder();    // InstallDir\undo
std::string BackupFolder();  // InstallDir\bkup
scanreg::RegistryOptions Options();

// The one-text dialog ("SRADDTEXT", "IDD_SEARCH"): true on OK with the text.
// Null button keys keep the template's texts.
bool AskText(const char* templateName, const char* captionKey, const char* labelKey, const char* okKey,
             const char* cancelKey, std::string& text);

// One line per entry, at most `limit` lines, then "...".
std::string ListLines(const std::vector<std::string>& lines, size_t limit = 12);

// After a removal run: " N entries were kept." for the summary, "" when every
// entry left the list.
std::string KeptNote(const scanreg::RemovalCounts& counts);
// After a removal run: the warning that tells how many entries stayed and why;
// nothing when none did.
void TellKept(const scanreg::RemovalCounts& counts);

// A removal run of listed registry entries on a removal worker of the page.
struct RegistryRemoval {
  HWND list = nullptr;
  std::vector<LPARAM> params;                  // the item data of each entry's row
  std::vector<scanreg::RemovalEntry> entries;  // in the same order
  std::string stem;                            // the undo set's name before its seconds
  bool undo = true;
  std::vector<std::pair<int, std::string>> statusTexts;  // status part and text while it runs
  // On the window's thread after the run: sets and returns the tab's summary.
  std::function<std::string(const scanreg::RemovalCounts& counts)> finish;
  // Once the worker has ended: the buttons follow the rows left.
  std::function<void()> followRows;
};
// Removes the entries into one undo set and drops the row of each entry that
// left the registry, with progress; closing the window stops the run after
// the current entry. Then the undo list is rebuilt, the summary written, and
// the entries kept are told.
void StartRegistryRemoval(PageWorker& worker, RegistryRemoval run);

// ---- the tabs --------------------------------------------------------------------

void BuildScanTab();
void FillScanTab();  // the categories and their checks from the settings
bool ScanTabCommand(int id);
bool ScanTabNotify(NMHDR* header);
void EnterScanTab();
bool ScanTabBusy();
std::string SelectedFoundEntry();

void BuildSoftwareTabs();
void FillSoftwareTabs();  // the software keys and the installed programs
bool SoftwareTabsCommand(int id);
bool SoftwareTabsNotify(NMHDR* header);
void EnterSoftwareTab(int tab);
void RefreshSoftwareLists();

void BuildSearchTab();
void FillSearchTab();  // the icons of the hits
bool SearchTabCommand(int id);
bool SearchTabNotify(NMHDR* header);
void EnterSearchTab();
bool SearchTabBusy();
std::string SelectedSearchEntry();

void BuildStoreTabs();
void FillStoreTabs();  // the backups, undo sets and exclusions
bool StoreTabsCommand(int id);
bool StoreTabsNotify(NMHDR* header);
void EnterStoreTab(int tab);
bool StoreTabsBusy();
// Rebuilds the undo-set list (after removals elsewhere).
void RefreshUndoList();
void RefreshBackupList();

}  // namespace srpage
