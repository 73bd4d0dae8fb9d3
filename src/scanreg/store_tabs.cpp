// Tabs 4 and 5 of the Scan Registry page: backups and undo sets; the
// exclusion list and the three options.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scanreg/page_parts.h"
#include "scanreg/regremove.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/settings.h"
#include "sysinfo/sysfacts.h"
#include "ui/format.h"
#include "ui/listviews.h"
#include "ui/shellitems.h"
#include "ui/syserror.h"

namespace srpage {
namespace {

// Window handles of the three lists and two flags that the tab handlers share. BuildStoreTabs
// resets it before it makes any control, so until then every handle is null and the two refresh
// functions do nothing.
struct StoreTabs {
  HWND backups = nullptr;
  HWND undoSets = nullptr;
  HWND exclusions = nullptr;
  bool filling = false;  // the exclusion list is being filled: no writes
  bool working = false;  // a backup is made or restored on the window's thread
};
StoreTabs g_tabs;

// Worker for undo-set restores. It carries the store progress bar's id and the ids of the six
// buttons that make, restore or delete backups and undo sets. While it is busy, RestoreUndoSet and
// DeleteUndoSets return at once, and StoreTabsBusy reports true.
PageWorker g_restoreWorker({0, 0, IDC_SR_STORE_PROGRESS,
                            {IDC_SR_BACKUP_MAKE, IDC_SR_BACKUP_RESTORE, IDC_SR_BACKUP_DELETE, IDC_SR_UNDO_RESTORE,
                             IDC_SR_UNDO_DELETE, IDC_SR_UNDO_DELETE_ALL}});

// Settings key names in the order of the three check boxes. StoreTabsCommand indexes this by the
// box id minus IDC_SR_OPT_CONFIRM, so the boxes' ids must stay consecutive in this same order.
const char* const kOptionKeys[3] = {"Confirm", "Undo", "Exclude"};

// Replaces every row with one row per entry: name, date text and size text. Each row's identity is
// the entry's position, counting from 0. Redraw stays off while the rows go in, and the whole list
// is repainted afterwards.
void FillStored(HWND list, const std::vector<scanreg::StoredEntry>& entries) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  int param = 0;
  for (const scanreg::StoredEntry& entry : entries)
    AddIdentityRow(list, param++, {entry.name, scanreg::StoredDateText(entry.lastWrite), SizeText(entry.bytes)});
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Gives the first column of the first selected row, or an empty string when nothing is selected;
// every caller treats an empty result as "no row chosen".
std::string FirstSelectedName(HWND list) {
  int row = FirstSelectedRow(list);
  return row < 0 ? std::string() : RowText(list, row, 0);
}

// Starts a tool; a failure is told with the system's reason.
void RunToolOrSay(const std::string& file, const std::string& parameters = "", const char* verb = "") {
  if (RunTool(file.c_str(), parameters.c_str(), verb)) return;
  // The error code is read right after the failed start, before Lang and FormatText run calls of
  // their own that could overwrite it.
  DWORD error = GetLastError();
  ShowWarningText(FormatText(Lang("9002").c_str(), {file, SystemErrorText(error)}));
}

// ---- backups ---------------------------------------------------------------------

void MakeBackupFile() {
  // A second request while a backup is being made returns without asking, and so does a "no" to
  // the question.
  if (g_tabs.working || !AskYesNo("124")) return;
  g_tabs.working = true;
  std::string folder = BackupFolder();
  // The folder may not exist yet. When it already exists, the failed CreateDirectoryA call is
  // ignored.
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string name;
  bool made = scanreg::MakeBackup(folder, name, true);
  g_tabs.working = false;
  // The list is read again whether or not the backup was made, so it matches what the folder now
  // holds.
  RefreshBackupList();
  if (made)
    ShowMessageText(Lang("125") + " " + name + " " + Lang("126"), "127", MB_OK | MB_ICONINFORMATION);
  else
    ShowWarningText(Lang("9313"));
}

void RestoreBackupFile() {
  if (g_tabs.working) return;
  std::string name = FirstSelectedName(g_tabs.backups);
  if (name.empty()) {
    ShowWarning("128");
    return;
  }
  // The registry editor imports a file at once without asking: ask first.
  if (!AskYesNoText(FormatText(Lang("9314").c_str(), {name}))) return;
  g_tabs.working = true;
  // working stays set for the whole restore, so StoreTabsBusy reports it and a second request
  // returns at once.
  scanreg::RestoreReport report = scanreg::RestoreBackup(BackupFolder(), name, true);
  g_tabs.working = false;
  RefreshSoftwareLists();
  // One warning lists every item that failed to restore. A restore with no failures says nothing.
  if (!report.ok()) ShowWarningText(Lang("9315") + ListLines(report.failed));
}

void DeleteBackups() {
  // A row is its file: each is found again by its name.
  std::vector<std::string> names = SelectedTexts(g_tabs.backups);
  if (names.empty()) {
    ShowWarning("129");
    return;
  }
  if (Options().confirm && !AskYesNo("130")) return;
  // A name whose file cannot be deleted stays in its row. The loop goes on with the next name.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    std::string path = BackupFolder() + "\\" + *name;
    // A row is removed once its file is gone: either deleted just now, or already missing, which
    // GetFileAttributesA shows as INVALID_FILE_ATTRIBUTES.
    if (DeleteFileA(path.c_str()) || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
      DeleteTextRowsWhere(g_tabs.backups, [&](const std::string& text) { return text == *name; });
  }
  UpdateWindow(g_tabs.backups);
}

void ViewBackup() {
  std::string name = FirstSelectedName(g_tabs.backups);
  if (name.empty()) {
    ShowWarning("121");
    return;
  }
  // The path is quoted, so a folder or file name with spaces reaches Notepad as one argument.
  std::string quoted = "\"" + BackupFolder() + "\\" + name + "\"";
  RunToolOrSay("notepad.exe", quoted);
}

// ---- undo sets -----------------------------------------------------------------------

void RestoreUndoSet() {
  if (g_restoreWorker.Busy()) return;
  std::string name = FirstSelectedName(g_tabs.undoSets);
  if (name.empty()) {
    ShowWarning("131");
    return;
  }
  if (!AskYesNoText(Lang("1366") + " " + name + "?")) return;
  // The lambda captures only the name by value. The list refreshes are handed to
  // RunOnWindowThread, and the closing message is handed to FollowWith.
  g_restoreWorker.Start(RunState::Running, [name](PageWorker& worker) {
    std::string folder = UndoFolder() + "\\" + name;
    // total is one more than the number of .reg files in the set's folder. Example: with 3 files,
    // total is 4, progress starts at 1 of 4, and each callback from RestoreUndoSet adds one,
    // reaching 4 of 4 after the third.
    int total = 1;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*.reg").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do ++total;
      while (FindNextFileA(find, &data));
      FindClose(find);
    }
    int done = 1;
    worker.SetProgress(done, total);
    scanreg::RestoreReport report =
        scanreg::RestoreUndoSet(UndoFolder(), name, [&] { worker.SetProgress(++done, total); });
    // Both lists are read again after the restore, because an undo set changes what is installed
    // and what the undo folder holds.
    RunOnWindowThread([] {
      RefreshSoftwareLists();
      RefreshUndoList();
    });
    std::string summary = report.ok() ? Lang("1367") : Lang("9316") + ListLines(report.failed);
    // The text and the success flag are captured by value, because report and summary end with
    // this lambda. A failed restore shows the warning icon and the list of failed items.
    worker.FollowWith([summary, ok = report.ok()] {
      ShowMessageText(summary, "162", MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONWARNING));
    });
    return std::string();
  });
}

// Moves a path to the Recycle Bin with no dialogs. Success is judged by whether the path is gone
// afterwards, not by the operation's return value, so a path that was already missing counts as
// deleted.
bool DeleteFolderToBin(const std::string& path) {
  std::string from = path;
  from.push_back('\0');  // the list of paths ends with a second zero
  SHFILEOPSTRUCTA op{};
  op.hwnd = Host().window;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FOF_ALLOWUNDO sends the folder to the Recycle Bin rather than erasing it. The other three
  // flags keep the confirmation, error and progress windows from appearing.
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationA(&op);
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// A row is its undo set's folder: each is found again by its name.
void DeleteUndoRows(const std::vector<std::string>& names) {
  // A row goes only when its folder is gone; a folder that could not be removed keeps its row.
  for (auto name = names.rbegin(); name != names.rend(); ++name)
    if (DeleteFolderToBin(UndoFolder() + "\\" + *name))
      DeleteTextRowsWhere(g_tabs.undoSets, [&](const std::string& text) { return text == *name; });
  UpdateWindow(g_tabs.undoSets);
}

void DeleteUndoSets(bool all) {
  if (g_restoreWorker.Busy()) return;
  std::vector<std::string> rows;
  if (all) {
    // With all set, the first-column texts of the list are taken. An empty list gives its own
    // warning, not the "select a row" one.
    rows = ColumnTexts(g_tabs.undoSets);
    if (rows.empty()) {
      ShowWarning("531", "530");
      return;
    }
  } else {
    rows = SelectedTexts(g_tabs.undoSets);
    if (rows.empty()) {
      ShowWarning("133");
      return;
    }
  }
  // The confirm question is asked only when the Confirm option is on; otherwise the rows are
  // deleted straight away.
  if (Options().confirm && !AskYesNo("134")) return;
  DeleteUndoRows(rows);
}

void OpenUndoSet() {
  std::string name = FirstSelectedName(g_tabs.undoSets);
  if (name.empty()) {
    ShowWarning("132");
    return;
  }
  // The set's folder is opened with the "explore" verb. If it cannot be opened, the system's
  // reason is shown.
  RunToolOrSay(UndoFolder() + "\\" + name, "", "explore");
}

// ---- exclusions and options ------------------------------------------------------------

// Each row keeps its key in "EXCLUDEREGISTRY" as its identity.
void LoadExclusionList() {
  HWND list = g_tabs.exclusions;
  // filling stays set while the rows and their check marks go in, so the LVN_ITEMCHANGED messages
  // this causes write nothing back to the settings file.
  g_tabs.filling = true;
  ListView_DeleteAllItems(list);
  scanreg::ExclusionList exclusions = scanreg::LoadExclusions(SettingsFile());
  for (size_t key = 0; key < exclusions.size(); ++key) {
    // Each row's identity is the entry's index in the loaded list. RemoveExclusions and
    // StoreTabsNotify use it as the stored key. A row that failed to be added (index below 0) gets
    // no check state.
    int index = AddIdentityRow(list, static_cast<LPARAM>(key), {exclusions[key].text});
    if (index >= 0) SetRowChecked(list, index, exclusions[key].enabled);
  }
  g_tabs.filling = false;
}

// The text dialog ("SRADDTEXT" and "IDD_SEARCH"): caption, label, OK and
// Cancel texts; the text entered comes back.
struct TextDialog {
  const char* captionKey;
  const char* labelKey;
  const char* okKey;      // null: keep "OK"
  const char* cancelKey;  // null: keep "Cancel"
  std::string text;
};

INT_PTR CALLBACK TextDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The pointer is kept in DWLP_USER at WM_INITDIALOG and read back from there for every later
  // message.
  auto* data = reinterpret_cast<TextDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      data = reinterpret_cast<TextDialog*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, Lang(data->captionKey).c_str());
      SetDlgItemTextA(dialog, IDC_SR_DIALOG_LABEL, Lang(data->labelKey).c_str());
      if (data->okKey) SetDlgItemTextA(dialog, IDOK, Lang(data->okKey).c_str());
      if (data->cancelKey) SetDlgItemTextA(dialog, IDCANCEL, Lang(data->cancelKey).c_str());
      // The edit box takes at most 259 characters, so with its terminating zero the text fits the
      // 260-byte buffer read when OK is pressed.
      SendDlgItemMessageA(dialog, IDC_SR_DIALOG_EDIT, EM_LIMITTEXT, 259, 0);
      SetFocus(GetDlgItem(dialog, IDC_SR_DIALOG_EDIT));
      // FALSE keeps the focus on the edit box set just above; TRUE would let the dialog manager
      // move the focus to a control of its own choice.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char text[260] = {};
        GetDlgItemTextA(dialog, IDC_SR_DIALOG_EDIT, text, sizeof text);
        data->text = text;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

void AddExclusion() {
  std::string text;
  if (!AskText("SRADDTEXT", "31", "36", nullptr, nullptr, text)) return;
  scanreg::AddExclusion(SettingsFile(), text);
  // The list is loaded again, so each row's identity matches the stored entries again.
  LoadExclusionList();
}

void RemoveExclusions() {
  // Identities are the stored indices from the last LoadExclusionList.
  std::vector<LPARAM> selected = SelectedIdentities(g_tabs.exclusions);
  if (selected.empty()) {
    ShowWarning("56");
    return;
  }
  if (!AskYesNo("57")) return;
  // The stored entries, less the chosen ones, in their stored order.
  scanreg::ExclusionList stored = scanreg::LoadExclusions(SettingsFile());
  scanreg::ExclusionList kept;
  for (size_t key = 0; key < stored.size(); ++key)
    if (std::find(selected.begin(), selected.end(), static_cast<LPARAM>(key)) == selected.end())
      kept.push_back(stored[key]);
  scanreg::SaveExclusions(SettingsFile(), kept);
  LoadExclusionList();
}

void LayOut() {
  const Share n = Share::None, f = Share::Full, h = Share::Half;
  // Each list under its heading: the two lists look alike.
  Place(IDC_SR_BACKUP_LABEL, {112, 32, 390, 16, n, n, f, n});
  Place(IDC_SR_BACKUP_LIST, {112, 48, 390, 126, n, n, f, h});
  Place(IDC_SR_UNDO_LABEL, {112, 180, 390, 16, n, h, f, n});
  Place(IDC_SR_UNDO_LIST, {112, 196, 390, 134, n, h, f, h});
  Place(IDC_SR_BACKUP_MAKE, {510, 48, 98, 24, f, n, n, n});
  Place(IDC_SR_BACKUP_RESTORE, {510, 76, 98, 24, f, n, n, n});
  Place(IDC_SR_BACKUP_DELETE, {510, 104, 98, 24, f, n, n, n});
  Place(IDC_SR_BACKUP_VIEW, {510, 132, 98, 24, f, n, n, n});
  Place(IDC_SR_UNDO_RESTORE, {510, 196, 98, 24, f, h, n, n});
  Place(IDC_SR_UNDO_DELETE_ALL, {510, 224, 98, 24, f, h, n, n});
  Place(IDC_SR_UNDO_DELETE, {510, 252, 98, 24, f, h, n, n});
  Place(IDC_SR_UNDO_OPEN, {510, 280, 98, 24, f, h, n, n});
  Place(IDC_SR_HELP4, {510, 304, 98, 26, f, f, n, n});

  Place(IDC_SR_EXCLUDE_GROUP, {112, 28, 390, 204, n, n, f, f});
  Place(IDC_SR_EXCLUSIONS, {120, 46, 374, 178, n, n, f, f});
  Place(IDC_SR_EXCLUDE_ADD, {510, 46, 98, 26, f, n, n, n});
  Place(IDC_SR_EXCLUDE_REMOVE, {510, 76, 98, 26, f, n, n, n});
  Place(IDC_SR_OPTIONS_GROUP, {112, 238, 390, 92, n, f, f, n});
  // The three option boxes sit 24 units apart, with ids counted from IDC_SR_OPT_CONFIRM in the
  // order of kOptionKeys.
  for (int i = 0; i < 3; ++i) Place(IDC_SR_OPT_CONFIRM + i, {122, 256 + i * 24, 370, 20, n, f, f, n});
  Place(IDC_SR_HELP5, {510, 304, 98, 26, f, f, n, n});
}

HWND MakeStoredList(int id) {
  // The three columns match the three texts FillStored gives each row: name, date and size.
  HWND list = MakeList(kStoreTab, id, false);
  AddListColumn(list, 0, Lang("277"), 200);
  AddListColumn(list, 1, Lang("278"), 120);  // a whole date and time
  AddListColumn(list, 2, Lang("279"), 60);
  return list;
}

}  // namespace

void BuildStoreTabs() {
  // Resets the handles and both flags before the controls are made again.
  g_tabs = StoreTabs{};
  MakeControl(kStoreTab, 0, "STATIC", Lang("9514").c_str(), SS_LEFT | SS_NOPREFIX, IDC_SR_BACKUP_LABEL);
  MakeControl(kStoreTab, 0, "STATIC", Lang("9515").c_str(), SS_LEFT | SS_NOPREFIX, IDC_SR_UNDO_LABEL);
  g_tabs.backups = MakeStoredList(IDC_SR_BACKUP_LIST);
  g_tabs.undoSets = MakeStoredList(IDC_SR_UNDO_LIST);
  CreatePageButton(kPage, kStoreTab, IDC_SR_BACKUP_MAKE, "9320", "98");
  CreatePageButton(kPage, kStoreTab, IDC_SR_BACKUP_RESTORE, "280", "281");
  CreatePageButton(kPage, kStoreTab, IDC_SR_BACKUP_DELETE, "282", "283");
  CreatePageButton(kPage, kStoreTab, IDC_SR_BACKUP_VIEW, "284", "285");
  CreatePageButton(kPage, kStoreTab, IDC_SR_UNDO_RESTORE, "280", "286");
  CreatePageButton(kPage, kStoreTab, IDC_SR_UNDO_DELETE_ALL, "528", "529");
  CreatePageButton(kPage, kStoreTab, IDC_SR_UNDO_DELETE, "282", "287");
  CreatePageButton(kPage, kStoreTab, IDC_SR_UNDO_OPEN, "284", "289");
  CreatePageButton(kPage, kStoreTab, IDC_SR_HELP4, "10", "11");
  // This progress bar's id is the one g_restoreWorker was given.
  CreateProgressBar(kPage, IDC_SR_STORE_PROGRESS, ProgressSlot::Right);

  MakeControl(kOptionsTab, 0, "BUTTON", Lang("100").c_str(), BS_GROUPBOX, IDC_SR_EXCLUDE_GROUP);
  g_tabs.exclusions = MakeList(kOptionsTab, IDC_SR_EXCLUSIONS, true);
  AddListColumn(g_tabs.exclusions, 0, Lang("112"), 365);
  CreatePageButton(kPage, kOptionsTab, IDC_SR_EXCLUDE_ADD, "29", "31");
  CreatePageButton(kPage, kOptionsTab, IDC_SR_EXCLUDE_REMOVE, "18", "34");
  MakeControl(kOptionsTab, 0, "BUTTON", Lang("292").c_str(), BS_GROUPBOX, IDC_SR_OPTIONS_GROUP);
  scanreg::RegistryOptions options = Options();
  // The check boxes start out showing the stored options, in the order of kOptionKeys.
  const bool on[3] = {options.confirm, options.undo, options.exclude};
  const char* const labels[3] = {"293", "294", "295"};
  for (int i = 0; i < 3; ++i) {
    HWND box = MakeControl(kOptionsTab, 0, "BUTTON", Lang(labels[i]).c_str(), BS_AUTOCHECKBOX | WS_TABSTOP,
                           IDC_SR_OPT_CONFIRM + i);
    SendMessageA(box, BM_SETCHECK, on[i] ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  CreatePageButton(kPage, kOptionsTab, IDC_SR_HELP5, "10", "11");
  LayOut();
}

void FillStoreTabs() {
  RefreshBackupList();
  RefreshUndoList();
  LoadExclusionList();
}

// Returns true when the id belongs to these two tabs; false lets the caller offer it elsewhere.
bool StoreTabsCommand(int id) {
  switch (id) {
    case IDC_SR_BACKUP_MAKE: MakeBackupFile(); return true;
    case IDC_SR_BACKUP_RESTORE: RestoreBackupFile(); return true;
    case IDC_SR_BACKUP_DELETE: DeleteBackups(); return true;
    case IDC_SR_BACKUP_VIEW: ViewBackup(); return true;
    case IDC_SR_UNDO_RESTORE: RestoreUndoSet(); return true;
    case IDC_SR_UNDO_DELETE: DeleteUndoSets(false); return true;
    case IDC_SR_UNDO_DELETE_ALL: DeleteUndoSets(true); return true;
    case IDC_SR_UNDO_OPEN: OpenUndoSet(); return true;
    case IDC_SR_BACKUP_REFRESH: RefreshBackupList(); return true;
    case IDC_SR_UNDO_REFRESH: RefreshUndoList(); return true;
    case IDC_SR_EXCLUDE_ADD: AddExclusion(); return true;
    case IDC_SR_EXCLUDE_REMOVE: RemoveExclusions(); return true;
    case IDC_SR_OPT_CONFIRM:
    case IDC_SR_OPT_UNDO:
    case IDC_SR_OPT_EXCLUDE: {
      // The box shows the option; the file follows the box (a missing key
      // shows as on, so flipping the stored text could disagree with it).
      bool checked = SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
      // Writes "1" or "0" under the key that the box's offset from IDC_SR_OPT_CONFIRM selects.
      KelvaneSettings("SROPTIONS").WriteText(kOptionKeys[id - IDC_SR_OPT_CONFIRM], checked ? "1" : "0");
      return true;
    }
  }
  return false;
}

bool StoreTabsNotify(NMHDR* header) {
  // Activating a backup row opens it in Notepad, and activating an undo-set row starts its
  // restore. Activation in any other list is not handled here.
  if (header->code == LVN_ITEMACTIVATE) {
    if (header->idFrom == IDC_SR_BACKUP_LIST) ViewBackup();
    else if (header->idFrom == IDC_SR_UNDO_LIST) RestoreUndoSet();
    else return false;
    return true;
  }
  if (header->idFrom == IDC_SR_EXCLUSIONS && header->code == LVN_ITEMCHANGED) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // Writes only for a real check-box change: not while the list is being filled, only for a real
    // row, and only when the state-image bits differ. Selection and focus changes therefore write
    // nothing.
    if (!g_tabs.filling && change->iItem >= 0 && (change->uChanged & LVIF_STATE) &&
        ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK)) {
      LPARAM key = RowIdentity(g_tabs.exclusions, change->iItem);
      // The row's identity is its stored index; a negative identity is skipped.
      if (key >= 0) scanreg::SetExclusionEnabled(SettingsFile(), static_cast<int>(key), RowChecked(g_tabs.exclusions, change->iItem));
    }
    // Every item change from the exclusion list counts as handled, whether or not anything was
    // written.
    return true;
  }
  return false;
}

bool AskText(const char* templateName, const char* captionKey, const char* labelKey, const char* okKey,
             const char* cancelKey, std::string& text) {
  // data lives on this stack frame, and DialogBoxParamA returns only after the dialog has closed.
  TextDialog data{captionKey, labelKey, okKey, cancelKey, {}};
  if (DialogBoxParamA(Host().instance, templateName, Host().window, TextDialogProc,
                      reinterpret_cast<LPARAM>(&data)) != IDOK)
    return false;
  // text is changed only when OK was pressed; after Cancel it keeps what the caller passed in.
  text = data.text;
  return true;
}

// Other pages make undo sets and backups too: the lists are read again
// whenever their tab is shown.
void EnterStoreTab(int tab) {
  SetStatus(1, " ");
  // The lists are read again only on the store tab, and only while neither a backup nor an
  // undo-set restore is running.
  if (tab == kStoreTab && !StoreTabsBusy()) {
    RefreshBackupList();
    RefreshUndoList();
  }
}

// True while the undo-set worker runs or while a backup is being made or restored.
bool StoreTabsBusy() { return g_restoreWorker.Busy() || g_tabs.working; }

void RefreshUndoList() {
  // Does nothing before BuildStoreTabs has made the list, while the handle is still null.
  if (g_tabs.undoSets) FillStored(g_tabs.undoSets, scanreg::ListUndoSets(UndoFolder()));
}

void RefreshBackupList() {
  if (g_tabs.backups) FillStored(g_tabs.backups, scanreg::ListBackups(BackupFolder()));
}

}  // namespace srpage
