// Tabs 1 and 2 of the Scan Registry page: the software keys and the uninstall
// entries, with their removals through the deletion routines with undo.
#include <cctype>
#include <string>
#include <vector>

#include "scanreg/page_parts.h"
#include "scanreg/regsearch.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "uninstall/software.h"
#include "uninstall/undo_remover.h"
#include "ui/messagewait.h"
#include "ui/format.h"
#include "ui/listviews.h"
#include "ui/shellitems.h"
#include "ui/startprocess.h"
#include "ui/syserror.h"

namespace srpage {
namespace {

// State of tabs 1 and 2: both lists, the rows read for them, and the flag that blocks overlapping
// work. The indexes in the item data are valid only until the next fill replaces keys or entries.
struct SoftwareTabs {
  HWND software = nullptr;
  HWND uninstall = nullptr;
  std::vector<uninstall::SoftwareKeyRow> keys;        // item data = index here
  std::vector<uninstall::UninstallEntry> entries;     // item data = index here
  bool running = false;  // an uninstaller or a removal runs on the window's thread
};
SoftwareTabs g_tabs;

// Rereads the keys and rebuilds the list with redraw turned off, so the list is drawn once after
// all rows are in. The vector and the rows are replaced together, so each row's item data matches
// its index.
void FillSoftware() {
  HWND list = g_tabs.software;
  g_tabs.keys = uninstall::ReadSoftwareKeys();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  for (size_t i = 0; i < g_tabs.keys.size(); ++i) {
    const auto& row = g_tabs.keys[i];
    AddIdentityRow(list, static_cast<LPARAM>(i), {row.vendor, row.product, uninstall::KeyTimeText(row.written)});
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void FillUninstall() {
  HWND list = g_tabs.uninstall;
  g_tabs.entries = uninstall::ReadUninstallEntries();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  // The state is masked to 0..3 to pick one of the four labels; for example, a state of 5 shows
  // the label for 1.
  static const char* const kStateKeys[4] = {"1369", "1370", "1371", "1372"};
  for (size_t i = 0; i < g_tabs.entries.size(); ++i) {
    const auto& entry = g_tabs.entries[i];
    AddIdentityRow(list, static_cast<LPARAM>(i),
           {entry.subkey, entry.displayName, Lang(kStateKeys[static_cast<int>(entry.state) & 3]),
            uninstall::KeyTimeText(entry.written)});
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void ShowCount(int tab) {
  // The count is written only while the given tab is shown. Any tab other than the software tab
  // gets the uninstall list's count.
  if (!TabShown(tab)) return;
  if (tab == kSoftwareTab) {
    int count = ListView_GetItemCount(g_tabs.software);
    SetStatus(1, FormatText(Lang(count == 1 ? "9502" : "1457").c_str(), {count}).c_str());
  } else {
    int count = ListView_GetItemCount(g_tabs.uninstall);
    SetStatus(1, FormatText(Lang(count == 1 ? "9503" : "1458").c_str(), {count}).c_str());
  }
}

// "54" count "114": the question before removing checked rows.
bool ConfirmRemoval(int count) {
  // When confirmation is turned off in the options, removal goes ahead without asking.
  if (!Options().confirm) return true;
  return AskYesNoText(Lang("54") + " " + std::to_string(count) + " " + Lang(count == 1 ? "9512" : "114"));
}

// Removes the rows of `identities` (list order), last to first, into one undo
// set; `remove` deletes one row's keys. A row whose keys could not all be
// removed safely stays. The window answers while each export runs: every row
// is found again through its identity.
template <class RemoveRow>
void RemoveRows(HWND list, const std::vector<LPARAM>& identities, const char* stem, RemoveRow remove) {
  // running keeps other removals and the uninstaller from starting while messages are pumped
  // during the exports.
  g_tabs.running = true;
  scanreg::UndoSet set(UndoFolder(), stem, Options().undo);
  set.pumpMessages = true;
  uninstall::UndoRegistryRemover remover(set);
  for (auto it = identities.rbegin(); it != identities.rend(); ++it) {
    // A row is deleted only if the kept count did not grow during its removal. For example, kept 2
    // before and 3 after leaves the row in the list.
    int keptBefore = remover.counts().kept();
    remove(static_cast<size_t>(*it), remover);
    if (remover.counts().kept() == keptBefore) DeleteIdentityRow(list, *it);
  }
  g_tabs.running = false;
  // Once the set is done, the undo list is refreshed, the count is redrawn for the current tab and
  // any kept entries are reported.
  RefreshUndoList();
  ShowCount(CurrentTab());
  TellKept(remover.counts());
}

// Removes the checked rows of `list`, last to first; `remove` deletes one row's keys.
template <class RemoveRow>
void RemoveChecked(HWND list, const char* stem, RemoveRow remove) {
  // Ignored while a removal or uninstaller is running. With no checked rows, a warning is shown
  // instead of asking.
  if (g_tabs.running) return;
  std::vector<LPARAM> rows = CheckedIdentities(list);
  if (rows.empty()) {
    ShowWarning("116", "117");
    return;
  }
  if (!ConfirmRemoval(static_cast<int>(rows.size()))) return;
  RemoveRows(list, rows, stem, remove);
}

void RemoveUninstallRow(size_t index, uninstall::UndoRegistryRemover& remover) {
  // Only the entry's subkey is passed on; the remover records the deletions in the current undo
  // set.
  uninstall::RemoveUninstallEntry(g_tabs.entries[index].subkey, remover);
}

// The command names a program file that is not there (a "rundll32" command
// is always in order).
bool UninstallerMissing(const std::string& command) {
  std::string lower = command;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // The check is case-insensitive. Only commands with a drive path are checked: a command such as
  // "msiexec /x" with no ":\\" counts as present, and so does any command containing rundll32.
  if (lower.find("rundll32") != std::string::npos || lower.find(":\\") == std::string::npos) return false;
  std::string program = uninstall::CommandProgramPath(command);
  // A command whose program path cannot be extracted also counts as present.
  return !program.empty() && GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void OpenSoftwareKey() {
  int row = FirstSelectedRow(g_tabs.software);
  if (row < 0) {
    // With no row selected, the editor is opened with no entry.
    RegeditJumpToEntry(nullptr);
    return;
  }
  const auto& key = g_tabs.keys[static_cast<size_t>(RowIdentity(g_tabs.software, row))];
  RegeditJumpToPath(uninstall::SoftwareKeyEditorPath(key));
}

void OpenUninstallEntry() {
  int row = FirstSelectedRow(g_tabs.uninstall);
  if (row < 0) {
    RegeditJumpToEntry(nullptr);
    return;
  }
  const auto& entry = g_tabs.entries[static_cast<size_t>(RowIdentity(g_tabs.uninstall, row))];
  RegeditJumpToPath(uninstall::UninstallEntryEditorPath(entry.subkey));
}

void MarkByText() {
  std::string text;
  if (!AskText("IDD_SEARCH", "1373", "1374", "1373", "161", text)) return;
  HWND list = g_tabs.software;
  std::vector<scanreg::MarkRow> rows;
  // Collects column 0, column 1 and the checked state of every row. MarkByText updates them, and
  // the checks are written back by row position.
  for (int row = 0; row < ListView_GetItemCount(list); ++row)
    rows.push_back({RowText(list, row, 0), RowText(list, row, 1), RowChecked(list, row)});
  // An empty text changes nothing.
  if (!scanreg::MarkByText(text, rows)) return;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    SetRowChecked(list, row, rows[static_cast<size_t>(row)].checked);
}

void RunUninstaller() {
  if (g_tabs.running) return;
  int row = FirstSelectedRow(g_tabs.uninstall);
  if (row < 0) {
    ShowWarning("120");
    return;
  }
  // The identity is kept, not the row position, because RemoveRows looks rows up by identity. The
  // entry is copied by value.
  const LPARAM identity = RowIdentity(g_tabs.uninstall, row);
  const uninstall::UninstallEntry entry = g_tabs.entries[static_cast<size_t>(identity)];
  std::string command;
  // A subkey whose command cannot be read gives a warning and nothing runs.
  if (!uninstall::ReadUninstallCommand(entry.subkey, command)) {
    ShowWarning("123", "122");
    return;
  }
  // An uninstaller that is gone cannot run: offer to remove the entry instead.
  if (UninstallerMissing(command)) {
    if (AskYesNoText(FormatText(Lang("9272").c_str(), {entry.displayName})))
      RemoveRows(g_tabs.uninstall, {identity}, "UninstallEntries-", RemoveUninstallRow);
    return;
  }
  // When confirmation is on, the user is asked before the uninstaller is started.
  if (Options().confirm &&
      !AskYesNoText(Lang("118") + entry.displayName + "\"?"))
    return;
  ui::StartedProcess process = ui::StartProcess(command);
  if (!process) {
    ShowWarning("119", "122");
    return;
  }
  // running blocks removals and another uninstaller while the wait pumps messages. The window
  // stays minimised until the list has been reread.
  g_tabs.running = true;
  ShowWindow(Host().window, SW_MINIMIZE);
  // The window keeps painting while the uninstaller runs; closing the window
  // stops waiting for it (the uninstaller goes on by itself).
  ui::WaitWhilePumping(process.process.get(), INFINITE, [] { return CloseRequested(); });
  process.process.reset();
  g_tabs.running = false;
  // The list is reread after the uninstaller ends, whether or not the entry was removed.
  FillUninstall();
  ShowWindow(Host().window, SW_RESTORE);
  ShowCount(kUninstallTab);
}

// The system's Add/Remove Programs applet, started by its control.exe (a
// shell execute of a ".cpl" does nothing on some systems); a failure is told
// with the system's reason.
void OpenAddRemovePrograms() {
  DWORD error = 0;
  // On failure, the system error code is turned into text and shown with the command line.
  if (!StartControlApplet("appwiz.cpl", &error))
    ShowWarningText(FormatText(Lang("9002").c_str(), {"control.exe appwiz.cpl", SystemErrorText(error)}));
}

void LayOut() {
  const Share n = Share::None, f = Share::Full;
  // The two lists take the same rectangle; each belongs to a different tab.
  Place(IDC_SR_SOFTWARE, {112, 34, 390, 296, n, n, f, f});
  Place(IDC_SR_UNINSTALL, {112, 34, 390, 296, n, n, f, f});
  Place(IDC_SR_SOFT_REMOVE, {510, 34, 98, 26, f, n, n, n});
  Place(IDC_SR_SOFT_OPEN, {510, 64, 98, 26, f, n, n, n});
  Place(IDC_SR_SOFT_MARK, {510, 94, 98, 26, f, n, n, n});
  Place(IDC_SR_SOFT_REFRESH_BUTTON, {510, 124, 98, 26, f, n, n, n});
  Place(IDC_SR_HELP1, {510, 304, 98, 26, f, f, n, n});
  Place(IDC_SR_UNIN_RUN, {510, 34, 98, 26, f, n, n, n});
  Place(IDC_SR_UNIN_REMOVE, {510, 64, 98, 26, f, n, n, n});
  Place(IDC_SR_UNIN_OPEN, {510, 94, 98, 26, f, n, n, n});
  Place(IDC_SR_UNIN_APPWIZ, {510, 124, 98, 26, f, n, n, n});
  Place(IDC_SR_UNIN_REFRESH_BUTTON, {510, 154, 98, 26, f, n, n, n});
  Place(IDC_SR_HELP2, {510, 304, 98, 26, f, f, n, n});
}

}  // namespace

void BuildSoftwareTabs() {
  // Both lists have check boxes: the remove buttons act on checked rows, while open and run use
  // the first selected row.
  g_tabs = SoftwareTabs{};
  g_tabs.software = MakeList(kSoftwareTab, IDC_SR_SOFTWARE, true);
  AddListColumn(g_tabs.software, 0, Lang("241"), 185);
  AddListColumn(g_tabs.software, 1, Lang("242"), 200);
  AddListColumn(g_tabs.software, 2, Lang("15"), 130);
  CreatePageButton(kPage, kSoftwareTab, IDC_SR_SOFT_REMOVE, "18", "272");
  CreatePageButton(kPage, kSoftwareTab, IDC_SR_SOFT_OPEN, "236", "237");
  CreatePageButton(kPage, kSoftwareTab, IDC_SR_SOFT_MARK, "1375", "1376");
  CreatePageButton(kPage, kSoftwareTab, IDC_SR_SOFT_REFRESH_BUTTON, "318", "1255");
  CreatePageButton(kPage, kSoftwareTab, IDC_SR_HELP1, "10", "11");

  g_tabs.uninstall = MakeList(kUninstallTab, IDC_SR_UNINSTALL, true);
  AddListColumn(g_tabs.uninstall, 0, Lang("243"), 190);
  AddListColumn(g_tabs.uninstall, 1, Lang("244"), 190);
  AddListColumn(g_tabs.uninstall, 2, Lang("1368"), 245);
  AddListColumn(g_tabs.uninstall, 3, Lang("15"), 130);
  CreatePageButton(kPage, kUninstallTab, IDC_SR_UNIN_RUN, "16", "276");
  CreatePageButton(kPage, kUninstallTab, IDC_SR_UNIN_REMOVE, "18", "272");
  CreatePageButton(kPage, kUninstallTab, IDC_SR_UNIN_OPEN, "236", "237");
  CreatePageButton(kPage, kUninstallTab, IDC_SR_UNIN_APPWIZ, "177", "185");
  CreatePageButton(kPage, kUninstallTab, IDC_SR_UNIN_REFRESH_BUTTON, "318", "1255");
  CreatePageButton(kPage, kUninstallTab, IDC_SR_HELP2, "10", "11");
  LayOut();
}

void FillSoftwareTabs() {
  FillSoftware();
  FillUninstall();
}

bool SoftwareTabsCommand(int id) {
  switch (id) {
    // Each list can be refreshed through two ids, which are handled alike: the list is reread and
    // its count shown.
    case IDC_SR_SOFT_REFRESH:
    case IDC_SR_SOFT_REFRESH_BUTTON:
      FillSoftware();
      ShowCount(kSoftwareTab);
      return true;
    case IDC_SR_UNIN_REFRESH:
    case IDC_SR_UNIN_REFRESH_BUTTON:
      FillUninstall();
      ShowCount(kUninstallTab);
      return true;
    case IDC_SR_SOFT_REMOVE:
      // The row's index selects the key in g_tabs.keys, which is read when the list is filled.
      RemoveChecked(g_tabs.software, "SoftwareEntries-", [](size_t index, uninstall::UndoRegistryRemover& remover) {
        uninstall::RemoveSoftwareKey(g_tabs.keys[index], remover);
      });
      return true;
    case IDC_SR_UNIN_REMOVE:
      RemoveChecked(g_tabs.uninstall, "UninstallEntries-", RemoveUninstallRow);
      return true;
    case IDC_SR_SOFT_OPEN: OpenSoftwareKey(); return true;
    case IDC_SR_UNIN_OPEN: OpenUninstallEntry(); return true;
    case IDC_SR_SOFT_MARK: MarkByText(); return true;
    case IDC_SR_UNIN_RUN: RunUninstaller(); return true;
    case IDC_SR_UNIN_APPWIZ: OpenAddRemovePrograms(); return true;
  }
  return false;
}

bool SoftwareTabsNotify(NMHDR* header) {
  if (header->code != LVN_ITEMACTIVATE) return false;
  // Activation opens the first selected row, not necessarily the activated one.
  if (header->idFrom == IDC_SR_SOFTWARE) OpenSoftwareKey();
  else if (header->idFrom == IDC_SR_UNINSTALL) OpenUninstallEntry();
  else return false;
  return true;
}

void EnterSoftwareTab(int tab) { ShowCount(tab); }

void RefreshSoftwareLists() {
  // Rereads both lists, then shows the count for the current tab.
  FillSoftware();
  FillUninstall();
  ShowCount(CurrentTab());
}

}  // namespace srpage
