// The runs of the Scan Files page: the junk-file search, the broken-shortcut
// search and the removals, each on a PageWorker thread. The engine reports to
// a sink on the worker thread; the sink hands rows to the GUI thread in
// batches (at most about 100 ms apart) through RunOnWindowThread, so every
// list and page variable is touched on the GUI thread only.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "scanfiles/remove_engine.h"
#include "scanfiles/scanfiles_page_internal.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/pageworker.h"
#include "shell/settings.h"
#include "sysinfo/sysfacts.h"
#include "ui/format.h"
#include "ui/shellitems.h"
#include "ui/syserror.h"

namespace sfpage {

namespace {

// The longest gap between hand-offs of rows to the GUI thread and between folder texts in the
// status bar, so a busy run posts at most about ten batches a second per sink.
constexpr DWORD kBatchMs = 100;

// The worker of the junk-file search and of the removals from the results list; both share the
// results progress bar, so only one of them can run at a time.
PageWorker& SearchWorker() {
  static PageWorker worker({0, 0, IDC_SF_PROGRESS, {}});
  return worker;
}
// The worker of the broken-shortcut search and of the removals from the shortcuts list, with the
// shortcuts tab's own progress bar.
PageWorker& ShortcutWorker() {
  static PageWorker worker({0, 0, IDC_SF_LNKPROGRESS, {}});
  return worker;
}

HWND Results() { return Item(IDC_SF_RESULTS); }
HWND Shortcuts() { return Item(IDC_SF_SHORTCUTS); }

// Called from worker threads as well; while another page is shown the status bar is left alone, so
// that page's texts are not overwritten.
void SetVisibleStatus(int part, const std::string& text) {
  if (PageShown()) SetStatus(part, text.c_str());
}

// What was asked for while a stopped run of the worker was ending (Start
// pressed at once after Stop): it runs once that run's follow-up has run.
std::function<void()>& Pending(const PageWorker& worker) {
  // One slot per worker: a later request made while the same run is ending replaces the earlier
  // one, so only the last Start or removal asked for runs.
  static std::function<void()> search, shortcuts;
  return &worker == &SearchWorker() ? search : shortcuts;
}

void RunPending(const PageWorker& worker) {
  // The slot is emptied before the action runs, because a moved-from std::function holds no
  // defined value; the action may itself store a new pending request through Settled, and that
  // request must survive.
  std::function<void()> action = std::move(Pending(worker));
  Pending(worker) = nullptr;
  if (action) action();
}

// True when no run is on. `retry` asked for while a stopped run is ending runs
// when it has ended; while a run is still going nothing is done.
bool Settled(PageWorker& worker, std::function<void()> retry) {
  // While a run is still going and no Stop was asked for, `retry` is dropped, so pressing Start
  // during a run does nothing.
  if (!worker.Busy()) return true;
  if (worker.StopRequested()) Pending(worker) = std::move(retry);
  return false;
}

// The widths `base` for a list `baseListWidth` wide; the first two columns
// share what the list has beyond that (less a vertical scroll bar).
void ResetColumns(HWND list, const std::vector<int>& base, int baseListWidth) {
  RECT r{};
  GetClientRect(list, &r);
  // Example: a client width of 500 with a 17-pixel scroll bar leaves 500 - 17 - 2 - 370 = 111
  // extra; columns 0 and 1 each get 55 more, so the results columns become 315, 108 and 57. A list
  // narrower than the base gives no extra.
  int extra = std::max(0, static_cast<int>(r.right) - GetSystemMetrics(SM_CXVSCROLL) - 2 - baseListWidth);
  for (size_t c = 0; c < base.size(); ++c) {
    int width = base[c] + (c < 2 ? extra / 2 : 0);
    ListView_SetColumnWidth(list, static_cast<int>(c), width);
  }
}

std::vector<std::string> CheckedDriveRoots() {
  std::vector<std::string> roots;
  HWND list = Item(IDC_SF_DRIVES);
  int count = ListView_GetItemCount(list);
  for (int row = 0; row < count; ++row) {
    if (!RowChecked(list, row)) continue;
    std::string text = RowText(list, row, 0);  // " [C:]"
    // Character 2 of " [C:]" is the drive letter, so the root becomes "C:"; rows whose text is
    // shorter than three characters are skipped.
    if (text.size() >= 3) roots.push_back(std::string(1, text[2]) + ":");
  }
  return roots;
}

std::vector<std::string> SearchRoots() {
  // Roots set for testing take the place of the checked drives.
  if (!State().testRoots.empty()) return State().testRoots;
  return CheckedDriveRoots();
}

scanfiles::SystemFolders Folders() {
  return State().testFolders ? State().folders : scanfiles::SystemFolders::FromSystem();
}

void SetFindButtons(bool enable) {
  for (int id : {IDC_SF_REMOVEALL, IDC_SF_DELETE, IDC_SF_VIEW}) EnableControl(id, enable);
}
void SetShortcutButtons(bool enable) {
  for (int id : {IDC_SF_LNKREMOVEALL, IDC_SF_LNKDELETE, IDC_SF_LNKPROPERTIES}) EnableControl(id, enable);
}

// ---- the search's sink (worker thread) -------------------------------------------

void AddFinds(const std::vector<scanfiles::Find>& finds);
void AddShortcuts(const std::vector<scanfiles::BrokenShortcut>& found);

// Collects finds on the worker thread and hands them over in batches; OnStage flushes at once so
// the rows of one stage are listed before those of the next stage.
class PageSink : public scanfiles::SearchSink {
public:
  PageSink(PageWorker& worker, int steps) : worker_(worker), totalSteps_(steps) {
    searching_ = LangText("92");
    last_ = lastFolder_ = GetTickCount();
  }
  void OnFind(const scanfiles::Find& find) override {
    pending_.push_back(find);
    // Unsigned tick arithmetic keeps the 100 ms test right when the tick count wraps.
    if (GetTickCount() - last_ >= kBatchMs) Flush();
  }
  void OnStage(scanfiles::Stage) override { Flush(); }
  void OnFolder(const std::string& path) override {
    DWORD now = GetTickCount();
    // The folder text is limited to one every 100 ms on its own clock; a folder can also flush
    // waiting finds, so rows still appear during long stretches without new finds.
    if (now - lastFolder_ >= kBatchMs) {
      lastFolder_ = now;
      SetVisibleStatus(1, searching_ + " " + path);
    }
    if (now - last_ >= kBatchMs) Flush();
  }
  // The count runs from 1 up to the steps given at construction, which StartSearch sets to the
  // number of roots plus one.
  void OnProgressStep() override { worker_.SetProgress(++steps_, totalSteps_); }
  void Flush() {
    // The lambda reads pending_ by reference, so the batch is cleared only after the hand-off call
    // returns.
    if (!pending_.empty()) RunOnWindowThread([this] { AddFinds(pending_); });
    pending_.clear();
    last_ = GetTickCount();
  }

private:
  PageWorker& worker_;
  int steps_ = 0, totalSteps_;
  std::string searching_;
  std::vector<scanfiles::Find> pending_;
  DWORD last_, lastFolder_;
};

// The same batching as PageSink for broken shortcuts, with no stages and no progress steps.
class LinkSink : public scanfiles::ShortcutSink {
public:
  LinkSink() {
    searching_ = LangText("92");
    last_ = lastFolder_ = GetTickCount();
  }
  void OnBroken(const scanfiles::BrokenShortcut& found) override {
    pending_.push_back(found);
    if (GetTickCount() - last_ >= kBatchMs) Flush();
  }
  void OnFolder(const std::string& path) override {
    DWORD now = GetTickCount();
    if (now - lastFolder_ >= kBatchMs) {
      lastFolder_ = now;
      SetVisibleStatus(1, searching_ + " " + path);
    }
    if (now - last_ >= kBatchMs) Flush();
  }
  void Flush() {
    if (!pending_.empty()) RunOnWindowThread([this] { AddShortcuts(pending_); });
    pending_.clear();
    last_ = GetTickCount();
  }

private:
  std::string searching_;
  std::vector<scanfiles::BrokenShortcut> pending_;
  DWORD last_, lastFolder_;
};

// ---- rows (GUI thread) -----------------------------------------------------------

void AddFinds(const std::vector<scanfiles::Find>& finds) {
  HWND list = Results();
  PageState& page = State();
  // Redrawing is held off while the batch is added, so the list repaints once per batch and not
  // once per row.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  for (const scanfiles::Find& find : finds) {
    page.finds.push_back(find);
    // Folders add nothing to the total, so the summary's size counts files only.
    if (!find.isFolder) page.total += find.size;
    // The row's item data is its index in page.finds, not a pointer, so rows stay valid when the
    // vector grows and reallocates.
    AddIdentityRow(list, static_cast<LPARAM>(page.finds.size() - 1),
                   {find.path, find.reason, find.isFolder ? "Directory" : SizeText(find.size)});
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Scrolls to the newest row so the user follows the search as it goes.
  ListView_EnsureVisible(list, ListView_GetItemCount(list) - 1, FALSE);
}

void AddShortcuts(const std::vector<scanfiles::BrokenShortcut>& found) {
  HWND list = Shortcuts();
  PageState& page = State();
  for (const scanfiles::BrokenShortcut& link : found) {
    // Size and time as found: the removal takes only the shortcut it was shown.
    scanfiles::Find item;
    item.path = link.link;
    item.reason = link.target;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // When the attributes cannot be read, size and time keep their defaults.
    if (GetFileAttributesExA(link.link.c_str(), GetFileExInfoStandard, &data)) {
      item.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      item.lastWrite = data.ftLastWriteTime;
    }
    item.stage = scanfiles::Stage::Shortcuts;
    page.shortcuts.push_back(item);
    AddIdentityRow(list, static_cast<LPARAM>(page.shortcuts.size() - 1), {link.link, link.target});
  }
  ListView_EnsureVisible(list, ListView_GetItemCount(list) - 1, FALSE);
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    // Parts are joined with single spaces: {"Found", "2 KB"} gives "Found 2 KB".
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// The summary of a search whose rows are all listed.
std::string SearchSummary(const scanfiles::SearchResult& result) {
  // The count comes from the list, which by now holds every row the sink handed over.
  int rows = ListView_GetItemCount(Results());
  bool stopped = result.stopped;
  // With rows, the text is the stopped or finished phrase, the total size, a joining word, the row
  // count and a noun whose key is chosen for exactly one row; with no rows only a stopped or
  // nothing-found text is used.
  std::string summary = rows > 0 ? Joined({Lang(stopped ? "93" : "174"), SizeText(State().total), Lang("94"),
                                           std::to_string(rows), Lang(rows == 1 ? "9517" : "95")})
                                 : Lang(stopped ? "97" : "178");
  if (!result.skippedJunkFolders.empty())
    summary += "  " + FormatText(LangText("5203"), {result.skippedJunkFolders.size()});
  if (result.longPathsSkipped) summary += "  " + FormatText(LangText("5204"), {result.longPathsSkipped});
  return summary;
}

// After a search has ended (its summary shown): the page's controls.
void SearchEnded(const scanfiles::SearchResult& result) {
  PageState& page = State();
  HWND list = Results();
  // Runs as the worker's follow-up; Stop is enabled again here after StopSearch disabled it, and
  // the drives list after StartSearch disabled it.
  page.searchShown = false;
  EnableControl(IDC_SF_STOP, true);
  EnableControl(IDC_SF_DRIVES, true);
  ShowCurrentTab();
  // The first row is selected and focused so View and Delete have a row to act on; an empty list
  // is disabled again with its buttons.
  if (ListView_GetItemCount(list) > 0) {
    SetFindButtons(true);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    ResetResultsList();
  }
  SetVisibleStatus(0, Lang(result.stopped ? "1111" : "176"));
  // The queued request runs last, so the controls it sets are not overwritten by this follow-up.
  RunPending(SearchWorker());
}

std::string ShortcutsSummary(const scanfiles::ShortcutResult& result) {
  std::string summary = Joined({Lang("174"), std::to_string(ListView_GetItemCount(Shortcuts())), Lang("175")});
  if (result.longPathsSkipped) summary += "  " + FormatText(LangText("5204"), {result.longPathsSkipped});
  return summary;
}

void ShortcutsEnded(const scanfiles::ShortcutResult& result) {
  PageState& page = State();
  HWND list = Shortcuts();
  int rows = ListView_GetItemCount(list);
  page.shortcutShown = false;
  EnableControl(IDC_SF_LNKSTOP, true);
  ShowCurrentTab();
  if (rows > 0) {
    SetShortcutButtons(true);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    ResetShortcutsList();
  }
  // The status texts are the same stopped and finished keys as for the file search.
  SetVisibleStatus(0, result.stopped ? Lang("1111") : Lang("176"));
  RunPending(ShortcutWorker());
}

std::string RemovalSummary(int listId, const scanfiles::RemoveSummary& summary) {
  // The format takes removed, skipped and failed in that order; the key depends on which list the
  // removal came from.
  std::string text = FormatText(LangText(listId == IDC_SF_RESULTS ? "109" : "104"),
                                {summary.removed, summary.skipped, summary.failed});
  if (summary.refused) text += "  " + FormatText(LangText("5221"), {summary.refused});
  return text;
}

void RemovalEnded(int listId) {
  // Follow-up of a removal run: the list's Stop comes back and the buttons follow whatever rows
  // are left.
  PageState& page = State();
  bool files = listId == IDC_SF_RESULTS;
  HWND list = Item(listId);
  int rows = ListView_GetItemCount(list);
  if (files) {
    page.searchShown = false;
    EnableControl(IDC_SF_STOP, true);
    if (rows > 0) SetFindButtons(true);
    else ResetResultsList();
  } else {
    page.shortcutShown = false;
    EnableControl(IDC_SF_LNKSTOP, true);
    if (rows > 0) SetShortcutButtons(true);
    else ResetShortcutsList();
  }
  ShowCurrentTab();
  // The drives list is filled again because a removal can change the drives; the user's checks are
  // kept.
  RefillDriveList();
  SetVisibleStatus(0, Lang("1111"));
  RunPending(files ? SearchWorker() : ShortcutWorker());
}

// ---- removal -------------------------------------------------------------------------

// What a removal needs from the settings; false (after saying why) when nothing may be done.
bool RemovalMode(const char* questionKey, scanfiles::RemoveMode& mode, std::string& folder) {
  scanfiles::RemovalSettings settings = scanfiles::ReadRemovalSettings(IniFile());
  // A setting of 0 returns false without a message and nothing is removed.
  if (settings.remove == 0) return false;  // an unknown "Remove" removes nothing
  mode = static_cast<scanfiles::RemoveMode>(settings.remove);
  folder = settings.folder;
  if (mode == scanfiles::RemoveMode::MoveToFolder) {
    // An empty folder counts as missing without asking the file system; anything that is not an
    // existing directory stops the removal with a warning.
    DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ShowWarning("5206");
      return false;
    }
  }
  // With confirmation off, the removal goes ahead without a question.
  if (!settings.confirm) return true;
  if (mode != scanfiles::RemoveMode::Delete) return AskYesNo(questionKey);
  // Deleting for good cannot be undone from the Recycle Bin: the question says so.
  // One lookup at a time: each overwrites the text of the one before.
  std::string text = LangText(questionKey);
  text += "\n\n";
  text += LangText("9501");
  return AskYesNoText(text);
}

// The items of the rows of `identities` (indexes into `store`), with their identities.
void RowItems(const std::vector<scanfiles::Find>& store, const std::vector<LPARAM>& identities,
              std::vector<scanfiles::Find>& items, std::vector<LPARAM>& data) {
  for (LPARAM index : identities) {
    // Identities outside the store are skipped, so items and data stay parallel: data[i] is the
    // row identity of items[i].
    if (index < 0 || static_cast<size_t>(index) >= store.size()) continue;
    items.push_back(store[static_cast<size_t>(index)]);
    data.push_back(index);
  }
}

void StartRemoval(int listId, PageWorker& worker, const std::vector<scanfiles::Find>& store,
                  const char* questionKey) {
  bool files = listId == IDC_SF_RESULTS;
  // The retry keeps references to the worker and the store; both are the function-local static
  // workers and vectors of the page state.
  if (!Settled(worker, [listId, &worker, &store, questionKey] { StartRemoval(listId, worker, store, questionKey); }))
    return;
  HWND list = Item(listId);
  if (ListView_GetItemCount(list) == 0) return;
  scanfiles::RemoveMode mode;
  std::string folder;
  if (!RemovalMode(questionKey, mode, folder)) return;
  // Copies of the items and identities are kept in shared pointers that the worker lambda holds,
  // so the run does not read the page's vectors while the GUI thread changes them.
  auto items = std::make_shared<std::vector<scanfiles::Find>>();
  auto data = std::make_shared<std::vector<LPARAM>>();
  RowItems(store, ListIdentities(list), *items, *data);

  if (files) {
    // Setting the flag makes ShowCurrentTab show Stop in place of Start for the length of the
    // removal.
    State().searchShown = true;
    SetFindButtons(false);
  } else {
    State().shortcutShown = true;
    SetShortcutButtons(false);
  }
  ShowCurrentTab();
  SetStatus(0, LangText("535"));
  SetStatus(1, "");
  // Scrolls to the top, where the removal starts taking rows away.
  ListView_EnsureVisible(list, 0, FALSE);
  bool started = worker.Start(RunState::Removing, [=](PageWorker& w) {
    std::vector<LPARAM> pending;
    DWORD last = GetTickCount();
    size_t done = 0;
    int total = static_cast<int>(items->size());
    auto flush = [&] {
      // Rows of removed items are deleted in batches on the GUI thread; rows whose items were
      // skipped or failed stay listed.
      if (!pending.empty()) RunOnWindowThread([&] { DeleteIdentityRows(Item(listId), pending); });
      pending.clear();
      last = GetTickCount();
    };
    scanfiles::RemoveSummary summary = scanfiles::RemoveFinds(
        *items, mode, folder,
        [&](size_t index, scanfiles::Outcome outcome) {
          // `index` counts into the items copy, so (*data)[index] is the identity of that item's
          // row.
          if (outcome == scanfiles::Outcome::Removed) pending.push_back((*data)[index]);
          w.SetProgress(static_cast<int>(++done), total);
          if (GetTickCount() - last >= kBatchMs) flush();
        },
        w.StopFlag());
    // A last flush sends the rows removed after the last batch before the follow-up runs.
    flush();
    w.FollowWith([listId] { RemovalEnded(listId); });
    return RemovalSummary(listId, summary);
  });
  // When the worker refuses to start, the Start button comes back.
  if (!started) {
    if (files) State().searchShown = false;
    else State().shortcutShown = false;
    ShowCurrentTab();
  }
}

// Removes the selected rows' items on the GUI thread.
void DeleteSelected(int listId, const std::vector<scanfiles::Find>& store, const char* questionKey,
                    const char* summaryKey) {
  HWND list = Item(listId);
  std::vector<LPARAM> rows = SelectedIdentities(list);
  if (rows.empty()) return;
  scanfiles::RemoveMode mode;
  std::string folder;
  if (!RemovalMode(questionKey, mode, folder)) return;
  std::vector<scanfiles::Find> items;
  std::vector<LPARAM> data;
  RowItems(store, rows, items, data);
  // Runs synchronously on the GUI thread without progress or a stop flag; outcomes are indexed
  // like items.
  scanfiles::RemoveSummary summary = scanfiles::RemoveFinds(items, mode, folder, nullptr, nullptr);
  std::vector<LPARAM> gone;
  for (size_t i = 0; i < items.size(); ++i)
    if (summary.outcomes[i] == scanfiles::Outcome::Removed) gone.push_back(data[i]);
  DeleteIdentityRows(list, gone);
  SetStatus(0, LangText("1111"));
  std::string counts = FormatText(LangText(summaryKey), {summary.removed, summary.skipped, summary.failed});
  if (summary.refused) counts += "  " + FormatText(LangText("5221"), {summary.refused});
  SetStatus(1, counts.c_str());
  // When rows are left, the first row is selected so the next action has a target; an empty list
  // is disabled with its buttons.
  if (ListView_GetItemCount(list) > 0) {
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (listId == IDC_SF_RESULTS) {
    SetFindButtons(false);
    ResetResultsList();
  } else {
    SetShortcutButtons(false);
    ResetShortcutsList();
  }
}

// The selected row, else the first; -1 for an empty list.
int ChosenRow(HWND list) {
  int row = FirstSelectedRow(list);
  // With nothing selected the first row is used, so View and Properties work without a selection.
  if (row < 0 && ListView_GetItemCount(list) > 0) row = 0;
  return row;
}

}  // namespace

void CreateSearchWorkers() {
  // Calls both accessors once so each static worker is constructed here and not at its first use.
  SearchWorker();
  ShortcutWorker();
}

void ResetResultsList() {
  HWND list = Results();
  // Does nothing before the page's controls exist.
  if (!list) return;
  EnableWindow(list, FALSE);
  SetFindButtons(false);
  // The base widths of the results columns add up to 370, the width they are laid out for.
  ResetColumns(list, {260, 53, 57}, 370);
}

void ResetShortcutsList() {
  HWND list = Shortcuts();
  if (!list) return;
  EnableWindow(list, FALSE);
  SetShortcutButtons(false);
  ResetColumns(list, {210, 140}, 370);
}

void StartSearch() {
  PageWorker& worker = SearchWorker();
  // Passes itself as the retry, so a Start pressed just after Stop runs again once the stopped
  // search has ended.
  if (!Settled(worker, StartSearch)) return;
  PageState& page = State();
  SettingsSection options = KelvaneSettings(scanfiles::kOptionsSection);
  auto settings = std::make_shared<scanfiles::SearchSettings>();
  // Only a setting that starts with '1' turns an option on.
  settings->logFiles = options.ReadText("Logfiles")[0] == '1';
  settings->startMenu = options.ReadText("StartMenu")[0] == '1';
  settings->programFiles = options.ReadText("ProgramFiles")[0] == '1';
  settings->windowsFolder = options.ReadText("WinSystem")[0] == '1';
  settings->junkFolders = options.ReadText("CleanDir")[0] == '1';
  settings->masks = MaskRowsForSearch();
  settings->junk = JunkRowsForSearch();
  settings->exclusions = ExclusionRowsForSearch();
  // Everything the search reads is gathered here on the GUI thread, so the worker never touches
  // the lists or the settings.
  settings->roots = SearchRoots();
  settings->logFilesLabel = Lang("1380");
  settings->startMenuLabel = Lang("1472");
  settings->programFilesLabel = Lang("1510");
  settings->windowsFolderLabel = Lang("5214");
  settings->folders = Folders();
  // One progress step per root plus one: two checked drives give a bar of 3 steps.
  int steps = static_cast<int>(settings->roots.size()) + 1;

  HWND list = Results();
  ListView_DeleteAllItems(list);
  // The finds and the total are cleared together with the rows, so row indexes start at 0 again.
  page.finds.clear();
  page.total = 0;
  EnableWindow(list, TRUE);
  SetFindButtons(false);
  EnableControl(IDC_SF_DRIVES, false);
  EnableControl(IDC_SF_STOP, true);
  page.searchShown = true;
  ShowCurrentTab();
  SetVisibleStatus(0, " ");
  bool started = worker.Start(RunState::Running, [settings, steps](PageWorker& w) {
    w.SetProgress(0, steps);
    PageSink sink(w, steps);
    scanfiles::SearchResult result = scanfiles::RunSearch(*settings, sink, w.StopFlag());
    sink.Flush();
    std::string summary;
    // The summary is built on the GUI thread, where the results list can be counted, and read back
    // on the worker to become the worker's summary.
    RunOnWindowThread([&] { summary = SearchSummary(result); });
    w.FollowWith([result] { SearchEnded(result); });
    return summary;
  });
  // When the worker refuses to start, Start and the drives list come back.
  if (!started) {
    page.searchShown = false;
    EnableControl(IDC_SF_DRIVES, true);
    ShowCurrentTab();
  }
}

// A Stop that arrives after the search has ended (pressed as it ended) finds
// nothing to stop and leaves the buttons alone.
void StopSearch() {
  if (!State().searchShown || !SearchWorker().Busy()) return;
  SearchWorker().RequestStop();
  // Start comes back only when the run has ended.
  EnableControl(IDC_SF_STOP, false);
}

void StartShortcutSearch() {
  PageWorker& worker = ShortcutWorker();
  if (!Settled(worker, StartShortcutSearch)) return;
  PageState& page = State();
  std::vector<std::string> roots;
  // With the desktop option on, the shortcut search looks in the system's shortcut folders and not
  // in the checked drives.
  if (KelvaneSettings(scanfiles::kOptionsSection).ReadText("ShortcutDesktop")[0] == '1')
    roots = Folders().shortcutRoots;
  else
    roots = SearchRoots();
  HWND list = Shortcuts();
  ListView_DeleteAllItems(list);
  page.shortcuts.clear();
  EnableWindow(list, TRUE);
  SetShortcutButtons(false);
  EnableControl(IDC_SF_LNKSTOP, true);
  page.shortcutShown = true;
  ShowCurrentTab();
  bool started = worker.Start(RunState::Running, [roots](PageWorker& w) {
    LinkSink sink;
    scanfiles::ShortcutResult result = scanfiles::RunShortcutSearch(roots, sink, w.StopFlag());
    sink.Flush();
    std::string summary;
    RunOnWindowThread([&] { summary = ShortcutsSummary(result); });
    w.FollowWith([result] { ShortcutsEnded(result); });
    return summary;
  });
  if (!started) {
    page.shortcutShown = false;
    ShowCurrentTab();
  }
}

void StopShortcutSearch() {
  if (!State().shortcutShown || !ShortcutWorker().Busy()) return;
  ShortcutWorker().RequestStop();
  EnableControl(IDC_SF_LNKSTOP, false);
}

void RemoveAllFinds() {
  StartRemoval(IDC_SF_RESULTS, SearchWorker(), State().finds, "108");
}

void DeleteSelectedFinds() {
  // A Delete pressed while a stopped run is ending runs once that run has ended; during a running
  // search it does nothing.
  if (!Settled(SearchWorker(), DeleteSelectedFinds)) return;
  DeleteSelected(IDC_SF_RESULTS, State().finds, "108", "109");
}

void ViewFind() {
  HWND list = Results();
  int row = ChosenRow(list);
  if (row < 0) return;
  // The index comes from the row's item data and is checked against the store before use.
  LPARAM index = RowIdentity(list, row);
  if (index < 0 || static_cast<size_t>(index) >= State().finds.size()) return;
  const scanfiles::Find& find = State().finds[static_cast<size_t>(index)];
  // A folder is opened with the explore verb, and a file in Notepad with its path in quotes so
  // spaces stay part of it.
  bool started = find.isFolder ? RunTool(find.path.c_str(), "", "explore")
                               : RunTool("notepad.exe", ("\"" + find.path + "\"").c_str());
  if (!started) {
    // The error is read straight after the failure, before other calls can change it.
    DWORD error = GetLastError();
    ShowWarningText(FormatText(LangText("9002"), {find.isFolder ? find.path : "notepad.exe", SystemErrorText(error)}));
  }
}

void RemoveAllShortcuts() {
  StartRemoval(IDC_SF_SHORTCUTS, ShortcutWorker(), State().shortcuts, "105");
}

void DeleteSelectedShortcuts() {
  if (!Settled(ShortcutWorker(), DeleteSelectedShortcuts)) return;
  DeleteSelected(IDC_SF_SHORTCUTS, State().shortcuts, "106", "104");
}

void ShortcutProperties() {
  HWND list = Shortcuts();
  int row = ChosenRow(list);
  if (row < 0) return;
  // The path comes from the row's first column, not from the store.
  std::string path = RowText(list, row, 0);
  // The properties, or the folder with the shortcut selected; never the shortcut's target.
  DWORD error = 0;
  if (ShowItemProperties(Host().window, path, &error) == PropertiesShown::No) {
    ShowWarningText(FormatText(LangText("9271"), {path, SystemErrorText(error)}));
  }
}

void EnterPage() {
  PageWorker& worker = SearchWorker();
  // During a removal, the page shows the removal status text and clears the second part.
  if (worker.state() == RunState::Removing) {
    SetStatus(0, LangText("535"));
    SetStatus(1, "");
    return;
  }
  if (worker.state() == RunState::Running) {
    // During a search, the progress bar is hidden and shown again, and the status stays as the
    // search writes it.
    if (HWND bar = Item(IDC_SF_PROGRESS)) {
      ShowWindow(bar, SW_HIDE);
      ShowWindow(bar, SW_SHOW);
    }
    return;
  }
  // Before the first search there is no summary of this page: another page's stays out.
  if (worker.Summary().empty()) SetStatus(1, "");
  else worker.ShowSummary();
}

}  // namespace sfpage

// A removal from the results list also counts as busy, since it runs on the search worker.
bool ScanFilesBusy() { return sfpage::SearchWorker().Busy(); }
bool ScanFilesShortcutsBusy() { return sfpage::ShortcutWorker().Busy(); }
