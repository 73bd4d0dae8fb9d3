// Tab 0 of the Scan Registry page: the scan categories, the scan worker, the
// found entries and their removal with undo sets.
#include <string>
#include <vector>

#include "scanreg/page_parts.h"
#include "scanreg/regremove.h"
#include "scanreg/regscan.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/settings.h"
#include "ui/format.h"
#include "ui/listviews.h"

namespace srpage {
namespace {

// Label and description keys of the category rows, in row order.
const char* const kCategoryKeys[scanreg::kCategoryCount][2] = {
    {"246", "247"}, {"248", "249"}, {"250", "251"}, {"252", "253"}, {"254", "255"},  {"256", "257"},
    {"1512", "1513"}, {"258", "259"}, {"260", "261"}, {"262", "263"}, {"195", "230"}};

const char* StepKey(scanreg::ScanStep step) {
  switch (step) {
    case scanreg::ScanStep::UsersWalk: return "1353";
    case scanreg::ScanStep::CurrentUserWalk: return "1354";
    case scanreg::ScanStep::LocalMachineWalk: return "1355";
    case scanreg::ScanStep::CurVer: return "250";
    case scanreg::ScanStep::TypeLib: return "252";
    case scanreg::ScanStep::ProgId: return "254";
    case scanreg::ScanStep::ClassClsid: return "256";
    case scanreg::ScanStep::EmptyVendor: return "1511";
    case scanreg::ScanStep::Extension: return "258";
    case scanreg::ScanStep::Font: return "260";
    case scanreg::ScanStep::Uninstall: return "262";
    case scanreg::ScanStep::ClassesRootWalk: return "195";
  }
  return "195";
}

struct ScanTab {
  HWND categories = nullptr;
  HWND found = nullptr;
  bool filling = false;           // the category list is being filled: no writes
  bool removingSelected = false;  // Remove selected runs on the window's thread
  std::vector<scanreg::Finding> findings;  // item data of a row = index here
  std::string summary;            // shown in status part 1 when the tab is chosen
};
ScanTab g_tab;

PageWorker g_scanWorker({IDC_SR_SCAN, IDC_SR_STOP, IDC_SR_SCAN_PROGRESS,
                         {IDC_SR_REMOVE_ALL, IDC_SR_REMOVE_SELECTED}});
PageWorker g_removeWorker({0, 0, IDC_SR_REMOVE_PROGRESS,
                           {IDC_SR_SCAN, IDC_SR_OPEN_REGEDIT, IDC_SR_REMOVE_ALL, IDC_SR_REMOVE_SELECTED}});

bool Busy() { return g_scanWorker.Busy() || g_removeWorker.Busy() || g_tab.removingSelected; }

// Each row keeps its category number, so a sorted list still stores each
// check under its own category.
void FillCategories() {
  HWND list = g_tab.categories;
  std::vector<bool> checked = scanreg::ReadScanMethods(SettingsFile());
  g_tab.filling = true;
  for (int category = 0; category < scanreg::kCategoryCount; ++category) {
    int index = AddIdentityRow(list, category,
                               {Lang(kCategoryKeys[category][0]), Lang(kCategoryKeys[category][1])});
    if (index >= 0) SetRowChecked(list, index, checked[static_cast<size_t>(category)]);
  }
  g_tab.filling = false;
}

std::vector<bool> CheckedCategories() {
  std::vector<bool> checked(scanreg::kCategoryCount, false);
  for (int category = 0; category < scanreg::kCategoryCount; ++category)
    checked[static_cast<size_t>(category)] = IdentityChecked(g_tab.categories, category);
  return checked;
}

HIMAGELIST CategoryImages() {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 11, 1);
  for (int i = 0; i <= 10; ++i)
    if (HICON icon = static_cast<HICON>(
            LoadImageA(Host().instance, MAKEINTRESOURCEA(IDI_SR_CATEGORY0 + i), IMAGE_ICON, 16, 16, 0))) {
      ImageList_AddIcon(images, icon);
      DestroyIcon(icon);
    }
  return images;
}

// The found list is empty: it is disabled and its columns take their first
// widths again, each with a third of the width the list has gained.
void ResetFoundList() {
  HWND list = g_tab.found;
  EnableWindow(list, FALSE);
  RECT r{};
  GetWindowRect(list, &r);
  int extra = (r.right - r.left) - 390;
  int third = extra > 0 ? extra / 3 : 0;
  ListView_SetColumnWidth(list, 0, 220 + third);
  ListView_SetColumnWidth(list, 1, 78 + third);
  ListView_SetColumnWidth(list, 2, 78 + third);
}

// After a scan or a removal: the Remove buttons follow the rows.
void FollowRows() {
  bool rows = ListView_GetItemCount(g_tab.found) > 0;
  EnableWindow(Item(IDC_SR_REMOVE_ALL), rows);
  EnableWindow(Item(IDC_SR_REMOVE_SELECTED), rows);
  if (!rows) ResetFoundList();
}

void AddFinding(const scanreg::Finding& finding) {
  HWND list = g_tab.found;
  g_tab.findings.push_back(finding);
  int index = AddIdentityRow(list, static_cast<LPARAM>(g_tab.findings.size() - 1),
                             {finding.keyText, finding.nameText, finding.dataText}, finding.icon);
  if (index >= 0) ListView_EnsureVisible(list, index, FALSE);
}

std::string ScanSummary(scanreg::ScanOutcome outcome, int count) {
  // The settings reader drops a text's outer blanks: the parts are joined with blanks.
  return Lang(outcome == scanreg::ScanOutcome::Stopped ? "305" : "301") + " " + std::to_string(count) + " " +
         Lang(count == 1 ? "9508" : "302");
}

void StartScan() {
  if (Busy()) return;  // a scan or removal is still on (Scan stays hidden until the last one ends)
  scanreg::ScanSettings settings;
  settings.categories = CheckedCategories();
  settings.fixedDrivesOnly = Options().exclude;
  settings.exclusions = scanreg::LoadExclusions(SettingsFile());

  ListView_DeleteAllItems(g_tab.found);
  g_tab.findings.clear();
  EnableWindow(g_tab.found, TRUE);
  EnableWindow(Item(IDC_SR_STOP), TRUE);
  const int total = scanreg::ScanStepCount(settings.categories);

  g_scanWorker.Start(RunState::Running, [settings, total](PageWorker& worker) {
    worker.SetProgress(0, total);
    StatusIfCurrent(0, " ");
    int step = 0;
    int count = 0;
    scanreg::ScanCallbacks callbacks;
    callbacks.onStep = [&](scanreg::ScanStep s) {
      worker.SetProgress(++step, total);
      StatusIfCurrent(1, Lang("304") + " " + Lang(StepKey(s)));
    };
    callbacks.onFinding = [&](const scanreg::Finding& finding) {
      ++count;
      RunOnWindowThread([&] { AddFinding(finding); });
    };
    scanreg::ScanOutcome outcome = scanreg::ScanRegistry(settings, callbacks, worker.StopFlag());
    worker.SetProgress(total, total);
    std::string summary = ScanSummary(outcome, count);
    RunOnWindowThread([&] {
      g_tab.summary = summary;
      if (outcome == scanreg::ScanOutcome::Stopped || PageCurrent()) SetStatus(0, Lang("303").c_str());
    });
    return summary;
  }, FollowRows);
}

void StopScan() {
  // Scan comes back only when the worker has ended (the worker helper swaps
  // the buttons then): a Scan pressed meanwhile would start a second worker
  // filling the same list.
  g_scanWorker.RequestStop();
  EnableWindow(Item(IDC_SR_STOP), FALSE);
}

// Removes the row of finding `param` when its entry is gone.
void DropRowWhenDone(LPARAM param, scanreg::RemoveStatus status) {
  if (!scanreg::RemovalCounts::RowDone(status)) return;
  DeleteIdentityRow(g_tab.found, param);
}

// The findings of rows `params`, in the same order. The findings do not change
// while a removal runs: Scan is locked.
std::vector<scanreg::RemovalEntry> EntriesOf(const std::vector<LPARAM>& params) {
  std::vector<scanreg::RemovalEntry> entries;
  for (LPARAM param : params) entries.push_back(scanreg::EntryToRemove(g_tab.findings[static_cast<size_t>(param)]));
  return entries;
}

void StartRemoveAll() {
  if (Busy()) return;
  if (ListView_GetItemCount(g_tab.found) == 0) return;
  scanreg::RegistryOptions options = Options();
  if (options.confirm && !AskYesNo("306")) return;
  RegistryRemoval run;
  run.list = g_tab.found;
  run.params = ListIdentities(g_tab.found);
  run.entries = EntriesOf(run.params);
  run.stem = "InvalidEntries-";
  run.undo = options.undo;
  run.statusTexts = {{0, Lang("535")}, {1, Lang(options.undo ? "307" : "308")}};
  run.finish = [](const scanreg::RemovalCounts& counts) { return g_tab.summary = Lang("309") + KeptNote(counts); };
  run.followRows = FollowRows;
  ListView_EnsureVisible(g_tab.found, 0, FALSE);
  StartRegistryRemoval(g_removeWorker, std::move(run));
}

void RemoveSelected() {
  if (Busy()) return;
  std::vector<LPARAM> params = SelectedIdentities(g_tab.found);
  if (params.empty()) {
    ShowWarning("310", "311");
    return;
  }
  scanreg::RegistryOptions options = Options();
  if (options.confirm && !AskYesNo("312")) return;
  EnableWindow(Item(IDC_SR_REMOVE_ALL), FALSE);
  EnableWindow(Item(IDC_SR_REMOVE_SELECTED), FALSE);
  EnableWindow(Item(IDC_SR_SCAN), FALSE);
  SetStatus(1, Lang(options.undo ? "307" : "308").c_str());
  g_tab.removingSelected = true;

  // Runs on the window's thread; the window keeps answering while each export runs.
  scanreg::UndoSet set(UndoFolder(), "InvalidEntries-", options.undo);
  set.pumpMessages = true;
  scanreg::RemovalCallbacks callbacks;
  callbacks.stopRequested = CloseRequested;  // the window was closed: stop after the current item
  callbacks.onEntry = [&](size_t n, scanreg::RemoveStatus status) {
    DropRowWhenDone(params[n], status);
    UpdateWindow(g_tab.found);
  };
  scanreg::RemovalCounts counts = scanreg::RemoveEntries(set, EntriesOf(params), callbacks);
  g_tab.removingSelected = false;
  EnableWindow(Item(IDC_SR_SCAN), TRUE);
  RefreshUndoList();
  int left = ListView_GetItemCount(g_tab.found);
  g_tab.summary = Lang("313") + " " + std::to_string(left) + " " + Lang(left == 1 ? "9509" : "314") + KeptNote(counts);
  SetStatus(1, g_tab.summary.c_str());
  FollowRows();
  TellKept(counts);
}

void OpenSelectedInEditor() {
  std::string entry = SelectedFoundEntry();
  RegeditJumpToEntry(entry.empty() ? nullptr : entry.c_str());
}

void LayOut() {
  const Share n = Share::None, f = Share::Full;
  Place(IDC_SR_GROUP0, {112, 28, 390, 130, n, n, f, n});
  Place(IDC_SR_CATEGORIES, {120, 44, 374, 106, n, n, f, n});
  Place(IDC_SR_FOUND, {112, 164, 390, 166, n, n, f, f});
  Place(IDC_SR_SCAN, {510, 34, 98, 26, f, n, n, n});
  Place(IDC_SR_STOP, {510, 34, 98, 26, f, n, n, n});
  Place(IDC_SR_REMOVE_ALL, {510, 64, 98, 26, f, n, n, n});
  Place(IDC_SR_REMOVE_SELECTED, {510, 94, 98, 26, f, n, n, n});
  Place(IDC_SR_OPEN_REGEDIT, {510, 124, 98, 26, f, n, n, n});
  Place(IDC_SR_HELP0, {510, 304, 98, 26, f, f, n, n});
}

}  // namespace

void BuildScanTab() {
  g_tab.findings.clear();
  g_tab.summary.clear();
  MakeControl(kScanTab, 0, "BUTTON", Lang("266").c_str(), BS_GROUPBOX, IDC_SR_GROUP0);
  g_tab.categories = MakeList(kScanTab, IDC_SR_CATEGORIES, true, true);
  AddListColumn(g_tab.categories, 0, Lang("245"), 220);
  AddListColumn(g_tab.categories, 1, Lang("207"), 160);
  FitColumnsToWidth(g_tab.categories, 1);  // the descriptions are the long texts

  g_tab.found = MakeList(kScanTab, IDC_SR_FOUND, false);
  AddListColumn(g_tab.found, 0, Lang("238"), 250);
  AddListColumn(g_tab.found, 1, Lang("239"), 78);
  AddListColumn(g_tab.found, 2, Lang("240"), 78);
  EnableWindow(g_tab.found, FALSE);

  CreatePageButton(kPage, kScanTab, IDC_SR_SCAN, "182", "232");
  CreatePageButton(kPage, kScanTab, IDC_SR_STOP, "183", "233");
  EnableWindow(CreatePageButton(kPage, kScanTab, IDC_SR_REMOVE_ALL, "184", "234"), FALSE);
  EnableWindow(CreatePageButton(kPage, kScanTab, IDC_SR_REMOVE_SELECTED, "18", "235"), FALSE);
  CreatePageButton(kPage, kScanTab, IDC_SR_OPEN_REGEDIT, "236", "237");
  CreatePageButton(kPage, kScanTab, IDC_SR_HELP0, "10", "11");

  CreateProgressBar(kPage, IDC_SR_SCAN_PROGRESS, ProgressSlot::Left);
  CreateProgressBar(kPage, IDC_SR_REMOVE_PROGRESS, ProgressSlot::Right);
  LayOut();
}

void FillScanTab() {
  FillCategories();
  ListView_SetImageList(g_tab.found, CategoryImages(), LVSIL_SMALL);
}

bool ScanTabCommand(int id) {
  switch (id) {
    case IDC_SR_SCAN: StartScan(); return true;
    case IDC_SR_STOP: StopScan(); return true;
    case IDC_SR_REMOVE_ALL: StartRemoveAll(); return true;
    case IDC_SR_REMOVE_SELECTED: RemoveSelected(); return true;
    case IDC_SR_OPEN_REGEDIT: OpenSelectedInEditor(); return true;
  }
  return false;
}

bool ScanTabNotify(NMHDR* header) {
  if (header->idFrom == IDC_SR_CATEGORIES && header->code == LVN_ITEMCHANGED) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    if (!g_tab.filling && (change->uChanged & LVIF_STATE) &&
        ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
      scanreg::WriteScanMethods(SettingsFile(), CheckedCategories());
    return true;
  }
  if (header->idFrom == IDC_SR_FOUND && header->code == LVN_ITEMACTIVATE) {
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
    if (activate->iItem >= 0) {
      std::string entry = RowText(g_tab.found, activate->iItem, 0);
      RegeditJumpToEntry(entry.c_str());
    }
    return true;
  }
  return false;
}

void EnterScanTab() {
  if (!g_scanWorker.Busy()) SetStatus(1, g_tab.summary.c_str());
}

bool ScanTabBusy() { return Busy(); }

std::string SelectedFoundEntry() {
  HWND list = g_tab.found;
  if (!list) return "";
  int row = FirstSelectedRow(list);
  return row < 0 ? std::string() : RowText(list, row, 0);
}

}  // namespace srpage
