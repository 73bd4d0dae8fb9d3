// Tab 3 of the Scan Registry page: the registry text search and the removal
// of its hits.
#include <string>
#include <vector>

#include "scanreg/page_parts.h"
#include "scanreg/regremove.h"
#include "scanreg/regsearch.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "ui/format.h"
#include "ui/listviews.h"

namespace srpage {
namespace {

// Language keys for the four root boxes and the three match boxes, in the order of their control
// ids. kRootKeys also names the root being searched in the status text.
const char* const kRootKeys[4] = {"1481", "1482", "1483", "1484"};
const char* const kMatchKeys[3] = {"1485", "1486", "1487"};

// The search tab's state. summary keeps the last result text, which the status bar shows when the
// tab is entered.
struct SearchTab {
  HWND results = nullptr;
  std::vector<scanreg::SearchHit> hits;  // item data of a row = index here
  bool searched = false;                 // a search has ended
  std::string summary;
};
SearchTab g_tab;

// The search worker gets the start, stop and progress ids and lists the option boxes and result
// buttons. The removal worker has no start or stop button (0, 0) and only its own progress bar.
PageWorker g_searchWorker({IDC_SR_SEARCH, IDC_SR_SEARCH_STOP, IDC_SR_SEARCH_PROGRESS,
                           {IDC_SR_SEARCH_ROOT1, IDC_SR_SEARCH_ROOT1 + 1, IDC_SR_SEARCH_ROOT1 + 2,
                            IDC_SR_SEARCH_ROOT1 + 3, IDC_SR_SEARCH_MATCH1, IDC_SR_SEARCH_MATCH1 + 1,
                            IDC_SR_SEARCH_MATCH1 + 2, IDC_SR_SEARCH_REMOVE_SELECTED, IDC_SR_SEARCH_REMOVE_ALL,
                            IDC_SR_SEARCH_OPEN}});
PageWorker g_removeWorker({0, 0, IDC_SR_SEARCH_REMOVE_PROGRESS,
                           {IDC_SR_SEARCH, IDC_SR_SEARCH_REMOVE_SELECTED, IDC_SR_SEARCH_REMOVE_ALL,
                            IDC_SR_SEARCH_OPEN}});

bool Checked(int id) { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Three icons, one per hit kind, in the order of their resource ids. An icon that fails to load is
// skipped, and the icons after it move down one index.
HIMAGELIST HitImages() {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 1);
  for (int i = 0; i < 3; ++i)
    if (HICON icon = static_cast<HICON>(
            LoadImageA(Host().instance, MAKEINTRESOURCEA(IDI_SR_HIT0 + i), IMAGE_ICON, 16, 16, 0))) {
      ImageList_AddIcon(images, icon);
      DestroyIcon(icon);
    }
  return images;
}

// The buttons follow the rows; an empty list is disabled with its first widths.
void FollowRows() {
  // With no rows, the list is disabled and its columns are reset. Column 1 also takes any width
  // the list has beyond 390; for example, a 450-pixel list gives extra = 60, so the widths are 70,
  // 315, 80 and 80.
  HWND list = g_tab.results;
  bool rows = ListView_GetItemCount(list) > 0;
  for (int id : {IDC_SR_SEARCH_REMOVE_SELECTED, IDC_SR_SEARCH_REMOVE_ALL, IDC_SR_SEARCH_OPEN})
    EnableWindow(Item(id), rows);
  if (rows) return;
  EnableWindow(list, FALSE);
  RECT r{};
  GetWindowRect(list, &r);
  int extra = (r.right - r.left) - 390;
  ListView_SetColumnWidth(list, 0, 70);
  ListView_SetColumnWidth(list, 1, 255 + (extra > 0 ? extra : 0));
  ListView_SetColumnWidth(list, 2, 80);
  ListView_SetColumnWidth(list, 3, 80);
}

// A row's item data is the hit's index in g_tab.hits, so hits may only be appended, or cleared
// together with the list. Each new row is scrolled into view.
void AddHit(const scanreg::SearchHit& hit) {
  HWND list = g_tab.results;
  g_tab.hits.push_back(hit);
  int index = AddIdentityRow(list, static_cast<LPARAM>(g_tab.hits.size() - 1),
                             {hit.kindText, hit.keyText, hit.nameText, hit.dataText}, hit.icon);
  if (index >= 0) ListView_EnsureVisible(list, index, FALSE);
}

bool Busy() { return g_searchWorker.Busy() || g_removeWorker.Busy(); }

void StartSearch() {
  if (Busy()) return;
  scanreg::SearchSettings settings;
  char text[260] = {};
  // The edit is limited to 259 characters in BuildSearchTab, so this 260-byte buffer holds the
  // text and its terminator.
  GetWindowTextA(Item(IDC_SR_SEARCH_TEXT), text, sizeof text);
  settings.text = text;
  if (settings.text.empty()) {
    ShowWarning("1332", "1330");
    return;
  }
  // Each root box and each match box becomes one flag of the settings.
  for (int i = 0; i < 4; ++i) settings.roots[i] = Checked(IDC_SR_SEARCH_ROOT1 + i);
  settings.matchKeys = Checked(IDC_SR_SEARCH_MATCH1);
  settings.matchNames = Checked(IDC_SR_SEARCH_MATCH1 + 1);
  settings.matchData = Checked(IDC_SR_SEARCH_MATCH1 + 2);

  // Rows and hits are cleared together so that row item data stays valid as indexes into hits.
  ListView_DeleteAllItems(g_tab.results);
  g_tab.hits.clear();
  EnableWindow(g_tab.results, TRUE);
  EnableWindow(Item(IDC_SR_SEARCH_STOP), TRUE);
  // settings is copied into the worker routine, while count and the callbacks live inside that
  // routine. Progress runs over five steps: 0 at the start, root + 1 as each of the four roots
  // begins, and 5 at the end.
  g_searchWorker.Start(RunState::Running, [settings](PageWorker& worker) {
    worker.SetProgress(0, 5);
    int count = 0;
    scanreg::SearchCallbacks callbacks;
    callbacks.onRoot = [&](int root) {
      worker.SetProgress(root + 1, 5);
      StatusIfCurrent(1, Lang("304") + " " + Lang(kRootKeys[root]));
    };
    callbacks.onHit = [&](const scanreg::SearchHit& hit) {
      ++count;
      // Rows are added on the window's thread. hit is captured by reference, so this relies on the
      // call running AddHit before onHit returns.
      RunOnWindowThread([&] { AddHit(hit); });
    };
    scanreg::SearchOutcome outcome = scanreg::SearchRegistry(settings, callbacks, worker.StopFlag());
    worker.SetProgress(5, 5);
    std::string summary;
    // A stopped search reports how many hits it found so far. A finished search reports the count,
    // or the no-hits text when count is 0. The singular keys are used when count is 1.
    if (outcome == scanreg::SearchOutcome::Stopped)
      summary = FormatText(Lang(count == 1 ? "9506" : "1491").c_str(), {count});
    else if (count > 0) summary = FormatText(Lang(count == 1 ? "9504" : "1478").c_str(), {count});
    else summary = Lang("1493");
    // The summary and flag are written on the window's thread, where g_tab is read.
    RunOnWindowThread([&] {
      g_tab.summary = summary;
      g_tab.searched = true;
    });
    return summary;
  }, FollowRows);
}

void StopSearch() {
  // Search comes back only when the worker has ended.
  g_searchWorker.RequestStop();
  // Only the stop button is disabled here; the search goes on until the worker sees the stop flag.
  EnableWindow(Item(IDC_SR_SEARCH_STOP), FALSE);
}

void StartRemoval(bool all) {
  if (Busy()) return;
  HWND list = g_tab.results;
  std::vector<LPARAM> params;
  // Removing all rows takes every row's identity and asks once. Removing selected rows warns when
  // nothing is selected, then asks. Either way, an empty set or a No answer starts nothing.
  if (all) {
    params = ListIdentities(list);
    if (params.empty()) return;
    if (!AskYesNo("306")) return;
    ListView_EnsureVisible(list, 0, FALSE);
  } else {
    params = SelectedIdentities(list);
    if (params.empty()) {
      ShowWarning("310", "311");
      return;
    }
    if (!AskYesNo("312")) return;
  }
  RegistryRemoval run;
  run.list = list;
  run.params = params;
  // Each identity indexes g_tab.hits; the hits are not cleared during a removal, so the indexes
  // stay valid.
  for (LPARAM param : params) run.entries.push_back(scanreg::EntryToRemove(g_tab.hits[static_cast<size_t>(param)]));
  run.stem = "SearchEntries-";
  // Whether undo sets are made is read from the saved options when each removal starts.
  run.undo = Options().undo;
  run.statusTexts = {{0, Lang("308")}};
  // Removing all uses one fixed text. Removing selected rows counts the rows left in the list once
  // the removal ends. Either way the note about kept entries is appended, and the result is stored
  // as the tab's summary.
  run.finish = [all](const scanreg::RemovalCounts& counts) {
    int left = ListView_GetItemCount(g_tab.results);
    return g_tab.summary =
               (all ? Lang("1489") : FormatText(Lang(left == 1 ? "9505" : "1490").c_str(), {left})) + KeptNote(counts);
  };
  run.followRows = FollowRows;
  StartRegistryRemoval(g_removeWorker, std::move(run));
}

void LayOut() {
  const Share n = Share::None, f = Share::Full;
  Place(IDC_SR_SEARCH_GROUP, {112, 28, 390, 98, n, n, f, n});
  Place(IDC_SR_SEARCH_TEXT, {120, 46, 374, 22, n, n, f, n});
  const int rootX[4] = {120, 214, 308, 414}, rootWidth[4] = {92, 92, 104, 80};
  for (int i = 0; i < 4; ++i) Place(IDC_SR_SEARCH_ROOT1 + i, {rootX[i], 74, rootWidth[i], 20});
  for (int i = 0; i < 3; ++i) Place(IDC_SR_SEARCH_MATCH1 + i, {120 + i * 124, 98, 122, 20});
  Place(IDC_SR_SEARCH_RESULTS, {112, 132, 390, 198, n, n, f, f});
  Place(IDC_SR_SEARCH, {510, 34, 98, 26, f, n, n, n});
  // The search and stop buttons share the same rectangle.
  Place(IDC_SR_SEARCH_STOP, {510, 34, 98, 26, f, n, n, n});
  Place(IDC_SR_SEARCH_REMOVE_SELECTED, {510, 64, 98, 26, f, n, n, n});
  Place(IDC_SR_SEARCH_REMOVE_ALL, {510, 94, 98, 26, f, n, n, n});
  Place(IDC_SR_SEARCH_OPEN, {510, 124, 98, 26, f, n, n, n});
  Place(IDC_SR_HELP3, {510, 304, 98, 26, f, f, n, n});
}

}  // namespace

void BuildSearchTab() {
  // Resets the tab's state, then creates all seven option boxes checked. The results list and the
  // three result buttons start disabled, because there are no rows yet.
  g_tab = SearchTab{};
  MakeControl(kSearchTab, 0, "BUTTON", Lang("1479").c_str(), BS_GROUPBOX, IDC_SR_SEARCH_GROUP);
  HWND edit = MakeControl(kSearchTab, WS_EX_CLIENTEDGE, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, IDC_SR_SEARCH_TEXT);
  // This 259-character limit matches the 260-byte buffer in StartSearch.
  SendMessageA(edit, EM_LIMITTEXT, 259, 0);
  for (int i = 0; i < 4; ++i) {
    HWND box = MakeControl(kSearchTab, 0, "BUTTON", Lang(kRootKeys[i]).c_str(), BS_AUTOCHECKBOX | WS_TABSTOP,
                           IDC_SR_SEARCH_ROOT1 + i);
    SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  }
  for (int i = 0; i < 3; ++i) {
    HWND box = MakeControl(kSearchTab, 0, "BUTTON", Lang(kMatchKeys[i]).c_str(), BS_AUTOCHECKBOX | WS_TABSTOP,
                           IDC_SR_SEARCH_MATCH1 + i);
    SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  }
  g_tab.results = MakeList(kSearchTab, IDC_SR_SEARCH_RESULTS, false);
  AddListColumn(g_tab.results, 0, Lang("180"), 70);
  AddListColumn(g_tab.results, 1, Lang("1488"), 260);
  AddListColumn(g_tab.results, 2, Lang("239"), 80);
  AddListColumn(g_tab.results, 3, Lang("240"), 80);
  EnableWindow(g_tab.results, FALSE);

  CreatePageButton(kPage, kSearchTab, IDC_SR_SEARCH, "1480", "232");
  CreatePageButton(kPage, kSearchTab, IDC_SR_SEARCH_STOP, "183", "233");
  EnableWindow(CreatePageButton(kPage, kSearchTab, IDC_SR_SEARCH_REMOVE_SELECTED, "18", "235"), FALSE);
  EnableWindow(CreatePageButton(kPage, kSearchTab, IDC_SR_SEARCH_REMOVE_ALL, "184", "234"), FALSE);
  EnableWindow(CreatePageButton(kPage, kSearchTab, IDC_SR_SEARCH_OPEN, "236", "237"), FALSE);
  CreatePageButton(kPage, kSearchTab, IDC_SR_HELP3, "10", "11");
  // The search and the removal each get their own progress bar, in the left and right slots.
  CreateProgressBar(kPage, IDC_SR_SEARCH_PROGRESS, ProgressSlot::Left);
  CreateProgressBar(kPage, IDC_SR_SEARCH_REMOVE_PROGRESS, ProgressSlot::Right);
  LayOut();
}

// The hit icons are attached when the page is filled, not when it is built.
void FillSearchTab() { ListView_SetImageList(g_tab.results, HitImages(), LVSIL_SMALL); }

bool SearchTabCommand(int id) {
  switch (id) {
    case IDC_SR_SEARCH: StartSearch(); return true;
    case IDC_SR_SEARCH_STOP: StopSearch(); return true;
    case IDC_SR_SEARCH_REMOVE_SELECTED: StartRemoval(false); return true;
    case IDC_SR_SEARCH_REMOVE_ALL: StartRemoval(true); return true;
    case IDC_SR_SEARCH_OPEN: {
      std::string entry = SelectedSearchEntry();
      // With no row selected, a null entry is passed to the editor jump.
      RegeditJumpToEntry(entry.empty() ? nullptr : entry.c_str());
      return true;
    }
  }
  return false;
}

bool SearchTabNotify(NMHDR* header) {
  // Activating a row jumps to the key text in column 1. Activation with no row is still reported
  // as handled.
  if (header->idFrom == IDC_SR_SEARCH_RESULTS && header->code == LVN_ITEMACTIVATE) {
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
    if (activate->iItem >= 0) RegeditJumpToEntry(RowText(g_tab.results, activate->iItem, 1).c_str());
    return true;
  }
  return false;
}

void EnterSearchTab() {
  // While a search runs, a fixed busy text is shown; otherwise the last summary is shown, which is
  // empty before any search.
  if (g_searchWorker.Busy()) SetStatus(1, Lang("9312").c_str());
  else SetStatus(1, g_tab.summary.c_str());
}

bool SearchTabBusy() { return Busy(); }

std::string SelectedSearchEntry() {
  // Returns an empty string before the list exists or when no row is selected; otherwise column 1
  // of the first selected row.
  if (!g_tab.results) return "";
  int row = FirstSelectedRow(g_tab.results);
  return row < 0 ? std::string() : RowText(g_tab.results, row, 1);
}

}  // namespace srpage
