#pragma once
// What the tabs of the Scan Registry page share: control creation (each
// control registered to its tab with the page host, which shows and hides
// them), and the page's folders and options.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "scanreg/regcommon.h"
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
HWND MakeButton(int tab, int id, const char* textKey, const char* tipKey);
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

std::string ItemText(HWND list, int row, int column);
LPARAM ItemParam(HWND list, int row);
int RowOfParam(HWND list, LPARAM param);
std::vector<int> SelectedRows(HWND list);
bool RowChecked(HWND list, int row);
void SetRowChecked(HWND list, int row, bool checked);

std::string UndoFolder();    // InstallDir\undo
std::string BackupFolder();  // InstallDir\bkup
scanreg::RegistryOptions Options();

// A message box owned by the main window with a ready text.
int Message(const std::string& text, const char* captionKey, UINT flags);

// The one-text dialog ("SRADDTEXT", "IDD_SEARCH"): true on OK with the text.
// Null button keys keep the template's texts.
bool AskText(const char* templateName, const char* captionKey, const char* labelKey, const char* okKey,
             const char* cancelKey, std::string& text);

// One line per entry, at most `limit` lines, then "...".
std::string ListLines(const std::vector<std::string>& lines, size_t limit = 12);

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
