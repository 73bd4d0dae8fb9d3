// Tabs 1 and 2 of the Scan Registry page: the software keys and the uninstall
// entries, with their removals through the deletion routines with undo.
#include <cctype>
#include <string>
#include <vector>

#include "scanreg/page_parts.h"
#include "scanreg/regsearch.h"
#include "scanreg/undo_remover.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "uninstall/software.h"
#include "ui/messagewait.h"
#include "ui/format.h"
#include "ui/listviews.h"
#include "ui/shellitems.h"
#include "ui/startprocess.h"
#include "ui/syserror.h"

namespace srpage {
namespace {

struct SoftwareTabs {
  HWND software = nullptr;
  HWND uninstall = nullptr;
  std::vector<uninstall::SoftwareKeyRow> keys;        // item data = index here
  std::vector<uninstall::UninstallEntry> entries;     // item data = index here
  bool running = false;  // an uninstaller or a removal runs on the window's thread
};
SoftwareTabs g_tabs;

int AddRow(HWND list, LPARAM param, const std::vector<std::string>& texts) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = ListView_GetItemCount(list);
  item.pszText = const_cast<char*>(texts[0].c_str());
  item.lParam = param;
  int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  for (size_t column = 1; index >= 0 && column < texts.size(); ++column)
    ListView_SetItemText(list, index, static_cast<int>(column), const_cast<char*>(texts[column].c_str()));
  return index;
}

void FillSoftware() {
  HWND list = g_tabs.software;
  g_tabs.keys = uninstall::ReadSoftwareKeys();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  for (size_t i = 0; i < g_tabs.keys.size(); ++i) {
    const auto& row = g_tabs.keys[i];
    AddRow(list, static_cast<LPARAM>(i), {row.vendor, row.product, uninstall::KeyTimeText(row.written)});
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void FillUninstall() {
  HWND list = g_tabs.uninstall;
  g_tabs.entries = uninstall::ReadUninstallEntries();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  static const char* const kStateKeys[4] = {"1369", "1370", "1371", "1372"};
  for (size_t i = 0; i < g_tabs.entries.size(); ++i) {
    const auto& entry = g_tabs.entries[i];
    AddRow(list, static_cast<LPARAM>(i),
           {entry.subkey, entry.displayName, Lang(kStateKeys[static_cast<int>(entry.state) & 3]),
            uninstall::KeyTimeText(entry.written)});
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void ShowCount(int tab) {
  if (!TabShown(tab)) return;
  if (tab == kSoftwareTab) {
    int count = ListView_GetItemCount(g_tabs.software);
    SetStatus(1, FormatText(Lang(count == 1 ? "9502" : "1457").c_str(), {count}).c_str());
  } else {
    int count = ListView_GetItemCount(g_tabs.uninstall);
    SetStatus(1, FormatText(Lang(count == 1 ? "9503" : "1458").c_str(), {count}).c_str());
  }
}

std::vector<int> CheckedRows(HWND list) {
  std::vector<int> rows;
  for (int row = 0; row < ListView_GetItemCount(list); ++row)
    if (RowChecked(list, row)) rows.push_back(row);
  return rows;
}

// "54" count "114": the question before removing checked rows.
bool ConfirmRemoval(int count) {
  if (!Options().confirm) return true;
  return Message(Lang("54") + " " + std::to_string(count) + " " + Lang(count == 1 ? "9512" : "114"), "55",
                 MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TellKept(const scanreg::RemovalCounts& counts) {
  if (counts.kept() == 0) return;
  Message(FormatText(Lang(counts.kept() == 1 ? "9516" : "9311").c_str(), {counts.kept(), counts.notExported,
                                              counts.accessDenied + counts.unreadable, counts.failed}),
          "53", MB_OK | MB_ICONWARNING);
}

// Removes `rows` of `list` (list order), last to first, into one undo set;
// `remove` deletes one row's keys. A row whose keys could not all be removed
// safely stays.
template <class RemoveRow>
void RemoveRows(HWND list, const std::vector<int>& rows, const char* stem, RemoveRow remove) {
  g_tabs.running = true;
  scanreg::UndoSet set(UndoFolder(), stem, Options().undo);
  set.pumpMessages = true;
  UndoRemover remover(set);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    int keptBefore = remover.counts().kept();
    remove(static_cast<size_t>(ItemParam(list, *it)), remover);
    if (remover.counts().kept() == keptBefore) ListView_DeleteItem(list, *it);
  }
  g_tabs.running = false;
  RefreshUndoList();
  ShowCount(CurrentTab());
  TellKept(remover.counts());
}

// Removes the checked rows of `list`, last to first; `remove` deletes one row's keys.
template <class RemoveRow>
void RemoveChecked(HWND list, const char* stem, RemoveRow remove) {
  if (g_tabs.running) return;
  std::vector<int> rows = CheckedRows(list);
  if (rows.empty()) {
    ShowWarning("116", "117");
    return;
  }
  if (!ConfirmRemoval(static_cast<int>(rows.size()))) return;
  RemoveRows(list, rows, stem, remove);
}

void RemoveUninstallRow(size_t index, UndoRemover& remover) {
  uninstall::RemoveUninstallEntry(g_tabs.entries[index].subkey, remover);
}

// The command names a program file that is not there (a "rundll32" command
// is always in order).
bool UninstallerMissing(const std::string& command) {
  std::string lower = command;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (lower.find("rundll32") != std::string::npos || lower.find(":\\") == std::string::npos) return false;
  std::string program = uninstall::CommandProgramPath(command);
  return !program.empty() && GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void OpenEditorPath(const std::string& path) {
  size_t slash = path.find('\\');
  if (path.empty() || slash == std::string::npos) {
    RegeditJumpToEntry(nullptr);
    return;
  }
  RegeditJump(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
}

int FirstSelected(HWND list) { return ListView_GetNextItem(list, -1, LVNI_SELECTED); }

void OpenSoftwareKey() {
  int row = FirstSelected(g_tabs.software);
  if (row < 0) {
    RegeditJumpToEntry(nullptr);
    return;
  }
  OpenEditorPath(uninstall::SoftwareKeyEditorPath(g_tabs.keys[static_cast<size_t>(ItemParam(g_tabs.software, row))]));
}

void OpenUninstallEntry() {
  int row = FirstSelected(g_tabs.uninstall);
  if (row < 0) {
    RegeditJumpToEntry(nullptr);
    return;
  }
  const auto& entry = g_tabs.entries[static_cast<size_t>(ItemParam(g_tabs.uninstall, row))];
  OpenEditorPath(uninstall::UninstallEntryEditorPath(entry.subkey));
}

void MarkByText() {
  std::string text;
  if (!AskText("IDD_SEARCH", "1373", "1374", "1373", "161", text)) return;
  HWND list = g_tabs.software;
  std::vector<scanreg::MarkRow> rows;
  for (int row = 0; row < ListView_GetItemCount(list); ++row)
    rows.push_back({ItemText(list, row, 0), ItemText(list, row, 1), RowChecked(list, row)});
  // An empty text changes nothing.
  if (!scanreg::MarkByText(text, rows)) return;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    SetRowChecked(list, row, rows[static_cast<size_t>(row)].checked);
}

void RunUninstaller() {
  if (g_tabs.running) return;
  int row = FirstSelected(g_tabs.uninstall);
  if (row < 0) {
    ShowWarning("120");
    return;
  }
  const uninstall::UninstallEntry entry = g_tabs.entries[static_cast<size_t>(ItemParam(g_tabs.uninstall, row))];
  std::string command;
  if (!uninstall::ReadUninstallCommand(entry.subkey, command)) {
    ShowWarning("123", "122");
    return;
  }
  // An uninstaller that is gone cannot run: offer to remove the entry instead.
  if (UninstallerMissing(command)) {
    if (Message(FormatText(Lang("9272").c_str(), {entry.displayName}), "55", MB_YESNO | MB_ICONQUESTION) == IDYES)
      RemoveRows(g_tabs.uninstall, {row}, "UninstallEntries-", RemoveUninstallRow);
    return;
  }
  if (Options().confirm &&
      Message(Lang("118") + entry.displayName + "\"?", "55", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  ui::StartedProcess process = ui::StartProcess(command);
  if (!process) {
    ShowWarning("119", "122");
    return;
  }
  g_tabs.running = true;
  ShowWindow(Host().window, SW_MINIMIZE);
  // The window keeps painting while the uninstaller runs; closing the window
  // stops waiting for it (the uninstaller goes on by itself).
  ui::WaitWhilePumping(process.process.get(), INFINITE, [] { return CloseRequested(); });
  process.process.reset();
  g_tabs.running = false;
  FillUninstall();
  ShowWindow(Host().window, SW_RESTORE);
  ShowCount(kUninstallTab);
}

// The system's Add/Remove Programs applet, started by its control.exe (a
// shell execute of a ".cpl" does nothing on some systems); a failure is told
// with the system's reason.
void OpenAddRemovePrograms() {
  DWORD error = 0;
  if (!StartControlApplet("appwiz.cpl", &error))
    Message(FormatText(Lang("9002").c_str(), {"control.exe appwiz.cpl", SystemErrorText(error)}), "53",
            MB_OK | MB_ICONWARNING);
}

void LayOut() {
  const Share n = Share::None, f = Share::Full;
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
  g_tabs = SoftwareTabs{};
  g_tabs.software = MakeList(kSoftwareTab, IDC_SR_SOFTWARE, true);
  AddListColumn(g_tabs.software, 0, Lang("241"), 185);
  AddListColumn(g_tabs.software, 1, Lang("242"), 200);
  AddListColumn(g_tabs.software, 2, Lang("15"), 130);
  MakeButton(kSoftwareTab, IDC_SR_SOFT_REMOVE, "18", "272");
  MakeButton(kSoftwareTab, IDC_SR_SOFT_OPEN, "236", "237");
  MakeButton(kSoftwareTab, IDC_SR_SOFT_MARK, "1375", "1376");
  MakeButton(kSoftwareTab, IDC_SR_SOFT_REFRESH_BUTTON, "318", "1255");
  MakeButton(kSoftwareTab, IDC_SR_HELP1, "10", "11");

  g_tabs.uninstall = MakeList(kUninstallTab, IDC_SR_UNINSTALL, true);
  AddListColumn(g_tabs.uninstall, 0, Lang("243"), 190);
  AddListColumn(g_tabs.uninstall, 1, Lang("244"), 190);
  AddListColumn(g_tabs.uninstall, 2, Lang("1368"), 245);
  AddListColumn(g_tabs.uninstall, 3, Lang("15"), 130);
  MakeButton(kUninstallTab, IDC_SR_UNIN_RUN, "16", "276");
  MakeButton(kUninstallTab, IDC_SR_UNIN_REMOVE, "18", "272");
  MakeButton(kUninstallTab, IDC_SR_UNIN_OPEN, "236", "237");
  MakeButton(kUninstallTab, IDC_SR_UNIN_APPWIZ, "177", "185");
  MakeButton(kUninstallTab, IDC_SR_UNIN_REFRESH_BUTTON, "318", "1255");
  MakeButton(kUninstallTab, IDC_SR_HELP2, "10", "11");
  LayOut();
}

void FillSoftwareTabs() {
  FillSoftware();
  FillUninstall();
}

bool SoftwareTabsCommand(int id) {
  switch (id) {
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
      RemoveChecked(g_tabs.software, "SoftwareEntries-", [](size_t index, UndoRemover& remover) {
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
  if (header->idFrom == IDC_SR_SOFTWARE) OpenSoftwareKey();
  else if (header->idFrom == IDC_SR_UNINSTALL) OpenUninstallEntry();
  else return false;
  return true;
}

void EnterSoftwareTab(int tab) { ShowCount(tab); }

void RefreshSoftwareLists() {
  FillSoftware();
  FillUninstall();
  ShowCount(CurrentTab());
}

}  // namespace srpage
