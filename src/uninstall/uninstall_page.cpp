/*
 * Records what a setup program changes and lets the user undo it, on a page with three tabs. The
 * monitor tab takes a snapshot of the configured drives, folders and registry keys, runs a chosen
 * setup and then analyses the differences into a record in the data folder. The results tab lists
 * those records and shows six result lists for the selected one; entries can be removed from disk
 * or registry, or just dropped from the record. The settings tab stores what the monitor covers,
 * and each change there first asks whether an existing snapshot may be discarded, then drops it.
 * Snapshot and analysis run on one PageWorker and report back through RunReport callbacks, while
 * user actions arrive through PageCommand and PageNotify; g_page and g_filling are the state these
 * paths share, and FillPage needs the controls BuildPage creates.
 */
#include "uninstall/uninstall_page.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scanreg/regremove.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/pageworker.h"
#include "shell/settings.h"
#include "sysinfo/sysfacts.h"
#include "ui/buttonex.h"
#include "ui/format.h"
#include "ui/registry.h"
#include "ui/shellitems.h"
#include "uninstall/monitor.h"
#include "uninstall/record.h"
#include "uninstall/textlines.h"
#include "uninstall/undo_remover.h"
#include "uninstall/uninstall_dialogs.h"
#include "uninstall/uninstall_res.h"
#include "ui/listviews.h"
#include "ui/syserror.h"

namespace {

constexpr int kPage = kCleanUninstallerPage;
// Help context numbers handed to OpenHelpContext by the three help buttons.
constexpr int kMonitorHelp = 7, kResultsHelp = 8, kSettingsHelp = 9;

// The order matters: result strip tab i shows list i (AssignTabs), and BuildResultsTab gives list
// i the heading at index i.
const int kResultLists[6] = {IDC_CU_FILES,     IDC_CU_REGISTRY_RESULT, IDC_CU_WININI,
                             IDC_CU_SYSTEMINI, IDC_CU_AUTOEXEC,        IDC_CU_CONFIG};
// Controls of main tab 0. The six result lists and the icon buttons are missing from the next list
// because AssignTabs registers them separately with a visibility rule.
const std::vector<int> kMonitorIds = {IDC_CU_STEP1,     IDC_CU_STEP2,    IDC_CU_STEP3,       IDC_CU_SNAPSHOT_LINE,
                                      IDC_CU_ANALYSIS_LINE, IDC_CU_ITEM_LINE, IDC_CU_SNAPSHOT, IDC_CU_SETUP_PATH,
                                      IDC_CU_BROWSE,    IDC_CU_RUN,      IDC_CU_ANALYSE,     IDC_CU_CLEAR,
                                      IDC_CU_SNAPSHOT_BAR, IDC_CU_ANALYSIS_BAR, IDC_CU_MONITOR_HELP};
const std::vector<int> kResultIds = {IDC_CU_RECORDS, IDC_CU_UNINSTALL, IDC_CU_DELETE_RECORD, IDC_CU_RESULTS_HELP,
                                     IDC_CU_RESULT_TAB};
const std::vector<int> kSettingsIds = {IDC_CU_DRIVES,        IDC_CU_FOLDERS,        IDC_CU_REGISTRY,
                                       IDC_CU_SYSFILES,      IDC_CU_ADD_FOLDER,     IDC_CU_REMOVE_FOLDERS,
                                       IDC_CU_ADD_KEY,       IDC_CU_REMOVE_KEYS,    IDC_CU_SETTINGS_HELP,
                                       IDC_CU_DRIVES_LABEL,  IDC_CU_FOLDERS_LABEL,  IDC_CU_REGISTRY_LABEL};
// Icon buttons of the files list (result tab 0). LayOut gives button i the same rectangle as
// registry button i, and only one set is visible at a time.
const std::vector<int> kFileButtons = {IDC_CU_DELETE_FILES, IDC_CU_DROP_FILES, IDC_CU_PROPERTIES};
const std::vector<int> kRegistryButtons = {IDC_CU_DELETE_REGISTRY, IDC_CU_DROP_REGISTRY, IDC_CU_REGEDIT};

// Shared between LoadResults, which sets the record, and RewriteRecordFile, which writes back into
// it; an empty path makes RewriteRecordFile do nothing.
struct PageState {
  std::string record;  // full path of the record shown in the result lists ("" none)
};
PageState g_page;
// Check-box changes the page makes itself (filling, the snapshot's unchecking)
// are not the user's and change no setting.
std::atomic<bool> g_filling{false};

std::string Lang(const char* key) { return LangText(key); }
// Looks up a page control on the host window; a control that does not exist gives null, which
// RowCount and ControlText check for.
HWND Item(int id) { return GetDlgItem(Host().window, id); }
void SetText(int id, const std::string& text) { SetWindowTextA(Item(id), text.c_str()); }

// Trailing backslashes are stripped so callers can append "\\" + name without doubling it; for
// example "D:\Data\\" becomes "D:\Data".
std::string DataFolder() {
  std::string folder = DataDir();
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

// The buffer gets one extra char for the terminating null that GetWindowTextA writes, then shrinks
// back to the text length. A missing or empty control yields "".
std::string ControlText(int id) {
  HWND control = Item(id);
  int length = control ? GetWindowTextLengthA(control) : 0;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (length > 0) GetWindowTextA(control, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

int CurrentTab() { return ::CurrentTab(kPage); }
// Index 0..5 of the selected result strip tab, matching the positions in kResultLists.
int CurrentResultTab() { return TabCtrl_GetCurSel(Item(IDC_CU_RESULT_TAB)); }
bool PageIsCurrent() { return Host().currentPage == kPage; }

// A function-local static: the same worker runs every snapshot and analysis started here and
// answers CleanUninstallerBusy.
PageWorker& Worker() {
  static PageWorker worker({0, 0, 0,
                            {IDC_CU_SNAPSHOT, IDC_CU_RUN, IDC_CU_ANALYSE, IDC_CU_BROWSE, IDC_CU_SYSFILES,
                             IDC_CU_DRIVES, IDC_CU_FOLDERS, IDC_CU_REGISTRY, IDC_CU_ADD_FOLDER,
                             IDC_CU_REMOVE_FOLDERS, IDC_CU_ADD_KEY, IDC_CU_REMOVE_KEYS, IDC_CU_UNINSTALL,
                             IDC_CU_DELETE_RECORD}});
  return worker;
}

// ---- lists ------------------------------------------------------------------------

int RowCount(int id) {
  HWND list = Item(id);
  // A list that was never created counts as empty rather than failing.
  return list ? ListView_GetItemCount(list) : 0;
}

void FillRows(int id, const std::vector<std::string>& rows) { FillTextRows(Item(id), rows); }

// Report-view list with full-row selection; exListStyle adds extras such as LVS_EX_CHECKBOXES for
// the settings lists.
HWND CreateList(int id, DWORD style, DWORD exListStyle) {
  HWND list = CreatePageControl(kPage, WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
                                WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | style, id);
  if (list) ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | exListStyle);
  FitColumnsToWidth(list);
  return list;
}

HWND CreateIconButton(int id, int icon, const char* tipKey) {
  HWND button =
      CreatePageButton(kPage, kWholePage, id, nullptr, tipKey, BXS_ICON | BXS_IMAGEONLY | BXS_FLAT | BXS_TABSTOP);
  SetPageButtonIcon(button, icon, 24);
  return button;
}

// Status part 1 on the results tab: the rows of the files list, of the
// registry list and of the four system-file lists together.
std::string CountsText() {
  // Example: wininI 2 rows, system.ini 0, autoexec 1, config 0 gives others = 3, and the text
  // receives the file count, the registry count and 3.
  int others = RowCount(IDC_CU_WININI) + RowCount(IDC_CU_SYSTEMINI) + RowCount(IDC_CU_AUTOEXEC) +
               RowCount(IDC_CU_CONFIG);
  return FormatText(Lang("1473").c_str(), {RowCount(IDC_CU_FILES), RowCount(IDC_CU_REGISTRY_RESULT), others});
}

// Only the results tab (main tab 1) has a summary; on the other tabs the empty string clears
// status part 1.
std::string StatusSummary() { return CurrentTab() == 1 ? CountsText() : std::string(); }

void ShowSummary() {
  // Guarded so that a fill while another page is shown does not overwrite that page's status bar.
  if (PageIsCurrent()) SetStatus(1, StatusSummary().c_str());
}

// ---- monitor tab ---------------------------------------------------------------------

void RefreshSnapshotStatus() {
  FILETIME written{};
  // Three states. A complete listing shows its local write time and allows clearing. An incomplete
  // one still allows clearing so it can be removed. With no snapshot, clearing is disabled.
  if (uninstall::HasSnapshotListing(DataFolder(), &written)) {
    FILETIME local{};
    SYSTEMTIME time{};
    // The stored time is a UTC FILETIME; converting to local time first makes the shown date match
    // the user's clock.
    FileTimeToLocalFileTime(&written, &local);
    FileTimeToSystemTime(&local, &time);
    SetText(IDC_CU_SNAPSHOT_LINE, Lang("50") + scanreg::StoredDateText(time));
    SetText(IDC_CU_ANALYSIS_LINE, Lang("46"));
    EnableWindow(Item(IDC_CU_CLEAR), TRUE);
  } else if (uninstall::GetSnapshotState(DataFolder()) == uninstall::SnapshotState::Incomplete) {
    // Cut off by a crash or taken by an older version: never analysed.
    SetText(IDC_CU_SNAPSHOT_LINE, Lang("9282"));
    SetText(IDC_CU_ANALYSIS_LINE, Lang("3"));
    EnableWindow(Item(IDC_CU_CLEAR), TRUE);
  } else {
    SetText(IDC_CU_SNAPSHOT_LINE, Lang("2"));
    SetText(IDC_CU_ANALYSIS_LINE, Lang("3"));
    EnableWindow(Item(IDC_CU_CLEAR), FALSE);
  }
  // The per-item progress line belongs only to a running snapshot or analysis, so every refresh
  // empties it.
  SetText(IDC_CU_ITEM_LINE, "");
}

// Every change of what the monitor covers ends the snapshot, so a snapshot
// always matches the configuration it was taken with.
void DropSnapshot() {
  // Clears the files first, then rereads the state, so the lines and the clear button describe
  // what is actually left on disk.
  uninstall::ClearSnapshot(DataFolder());
  RefreshSnapshotStatus();
}

bool HasSnapshot() { return uninstall::HasAnySnapshotFile(DataFolder()); }

// Asks before a change would discard the snapshot taken before a setup
// (`question` first when given); true without a question when there is none.
bool MayDiscardSnapshot(const char* question = nullptr) {
  // With no snapshot, a given question key is asked on its own and no question means yes. With a
  // snapshot, both texts become one prompt, the question first, a blank line, then the snapshot
  // warning.
  if (!HasSnapshot()) return question ? AskYesNo(question) : true;
  return AskYesNoText(question ? Lang(question) + "\n\n" + Lang("9270") : Lang("9270"));
}

// The snapshot's own remove button.
void ClearSnapshotCommand() {
  // A snapshot that is already gone, or a No answer, only refreshes the display so it matches the
  // files again.
  if (!HasSnapshot() || !MayDiscardSnapshot()) {
    RefreshSnapshotStatus();
    return;
  }
  DropSnapshot();
}

uninstall::MonitorConfig CurrentConfig() {
  // The config is reloaded from the settings file on each call, so the excluded InstallDir entry
  // below is added to a fresh list and never piles up.
  uninstall::MonitorConfig config = uninstall::LoadMonitorConfig(SettingsFile());
  // The installation with its data folder and records is never an addition.
  config.excludedFolders.push_back(InstallDir());
  return config;
}

void SetBar(int id, int position, int range) {
  HWND bar = Item(id);
  // A range of 0 keeps the previous range, so SetBar(id, 0, 0) only moves the bar back to its
  // start. A step of 1 matches the ++step in RunReport.
  if (range > 0) SendMessageA(bar, PBM_SETRANGE32, 0, range);
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  SendMessageA(bar, PBM_SETPOS, position, 0);
}

std::string ProblemText(const std::string& item, uninstall::MonitorProblem problem, size_t count) {
  using P = uninstall::MonitorProblem;
  // Most problems insert only the item. UnreadableLines inserts the count and then the item, and
  // the two Incomplete cases ignore both. A value outside the switch falls through to the bare
  // item text.
  switch (problem) {
    case P::ListingNotWritten: return FormatText(Lang("9231").c_str(), {item});
    case P::WalkStopped: return FormatText(Lang("9232").c_str(), {item});
    case P::RootMissing: return FormatText(Lang("9233").c_str(), {item});
    case P::RefusedRoot: return FormatText(Lang("9234").c_str(), {item});
    case P::UnknownHive: return FormatText(Lang("9235").c_str(), {item});
    case P::ListingMissing: return FormatText(Lang("9236").c_str(), {item});
    case P::ResultNotWritten: return FormatText(Lang("9237").c_str(), {item});
    case P::UnreadableLines: return FormatText(Lang("9238").c_str(), {count, item});
    case P::SnapshotIncomplete: return Lang("9284");
    case P::AnalysisIncomplete: return Lang("9283");
  }
  return item;
}

// What a snapshot or an analysis reports while it runs. The run stops when
// its worker is asked to (the window closes): a stopped snapshot or analysis
// leaves nothing behind, so there is nothing to tell.
struct RunReport {
  explicit RunReport(const PageWorker& worker) : worker(worker) {}
  const PageWorker& worker;
  // Bar position for the current run. It starts at 0 because SnapshotWork and AnalysisWork reset
  // the bar to 0 before the run.
  int step = 0;
  // Problem texts gathered during the run, one per line, shown together at the end.
  std::string problems;
  uninstall::MonitorEvents Events(int barId) {
    uninstall::MonitorEvents events;
    events.stop = worker.StopFlag();
    // Each step shows the item and advances the bar by one; for example, the third item puts the
    // bar at 3 of the ProgressSteps range.
    events.onStep = [this, barId](const std::string& item) {
      SetText(IDC_CU_ITEM_LINE, item);
      SendMessageA(Item(barId), PBM_SETPOS, ++step, 0);
    };
    events.onProblem = [this](const std::string& item, uninstall::MonitorProblem problem, size_t count) {
      problems += ProblemText(item, problem, count) + "\n";
    };
    return events;
  }
  void ShowProblems() const {
    // Nothing is shown for a clean run or for one stopped on request.
    if (problems.empty() || worker.StopRequested()) return;
    RunOnWindowThread([this] { ShowWarningText(problems); });
  }
};

std::string SnapshotWork(PageWorker& worker) {
  // Both bars get the same range from ProgressSteps for this configuration, so they fill at the
  // same rate for a snapshot and for an analysis.
  const uninstall::MonitorConfig config = CurrentConfig();
  const int steps = uninstall::ProgressSteps(config);
  SetBar(IDC_CU_SNAPSHOT_BAR, 0, steps);
  SetBar(IDC_CU_ANALYSIS_BAR, 0, steps);
  SetText(IDC_CU_SNAPSHOT_LINE, Lang("44"));
  SetText(IDC_CU_ANALYSIS_LINE, Lang("3"));
  // A folder on an included drive gets no listing of its own (the drive's
  // covers it); its row keeps showing its stored state.
  RunReport report(worker);
  // Runs on the worker; the events write the item line and the snapshot bar as the walk proceeds.
  uninstall::TakeSnapshot(DataFolder(), config, report.Events(IDC_CU_SNAPSHOT_BAR));
  // The status is reread from disk rather than assumed, so a stopped or partial snapshot shows its
  // real state.
  RefreshSnapshotStatus();
  SetBar(IDC_CU_SNAPSHOT_BAR, 0, 0);
  report.ShowProblems();
  // The returned summary is what the worker receives back from the run.
  return StatusSummary();
}

// Loads the records list; the first row is selected and its lists shown.
void ReloadRecords();

std::string AnalysisWork(PageWorker& worker) {
  const uninstall::MonitorConfig config = CurrentConfig();
  const int steps = uninstall::ProgressSteps(config);
  SetBar(IDC_CU_SNAPSHOT_BAR, 0, steps);
  SetBar(IDC_CU_ANALYSIS_BAR, 0, steps);
  SetText(IDC_CU_ANALYSIS_LINE, Lang("45"));
  RunReport report(worker);
  // Progress of the analysis goes to the second bar; the snapshot bar keeps the range set above.
  uninstall::Analyse(DataFolder(), config, report.Events(IDC_CU_ANALYSIS_BAR));
  SetText(IDC_CU_ANALYSIS_LINE, Lang("46"));
  SetText(IDC_CU_ITEM_LINE, "");
  SetBar(IDC_CU_ANALYSIS_BAR, 0, 0);
  report.ShowProblems();
  // The report dialog appears only when the analysis in the Temp subfolder is complete. It
  // receives the setup path typed on the monitor tab, and if it returns true the records are
  // reloaded and the results tab is selected.
  if (uninstall::AnalysisComplete(DataFolder() + "\\Temp")) {
    const std::string setup = ControlText(IDC_CU_SETUP_PATH);
    RunOnWindowThread([&setup] {
      std::string name;
      if (ShowReportDialog(Host().window, DataFolder(), setup, &name)) {
        ReloadRecords();
        SelectTab(kPage, 1);
      }
    });
  }
  // Refreshed last so the lines and the clear button reflect the snapshot after the analysis.
  RefreshSnapshotStatus();
  return StatusSummary();
}

void StartRun(PageWorker::Work work) {
  // Clearing is blocked while a run is starting. If Start refuses the work, the refresh restores
  // the button from the snapshot's real state.
  EnableWindow(Item(IDC_CU_CLEAR), FALSE);
  if (!Worker().Start(RunState::Running, std::move(work))) RefreshSnapshotStatus();
}

void TakeSnapshotCommand() { StartRun(SnapshotWork); }

void AnalyseCommand() {
  // An analysis needs some snapshot file, and a snapshot left incomplete is refused with its own
  // warning instead of being analysed.
  if (!uninstall::HasAnySnapshotFile(DataFolder())) {
    ShowWarning("3", "2");
    return;
  }
  if (uninstall::GetSnapshotState(DataFolder()) == uninstall::SnapshotState::Incomplete) {
    ShowWarning("9284");
    return;
  }
  StartRun(AnalysisWork);
}

void RunSetupCommand() {
  const std::string path = ControlText(IDC_CU_SETUP_PATH);
  // An empty path field warns instead of trying to run anything.
  if (path.empty()) {
    ShowWarning("1331", "1330");
    return;
  }
  if (!RunTool(path.c_str(), "", "open")) {
    // The error code is read right after the failed RunTool, before other calls can replace it,
    // and is shown as system text next to the path.
    DWORD error = GetLastError();
    ShowWarningText(FormatText(Lang("9002").c_str(), {path, SystemErrorText(error)}));
  }
}

void BrowseCommand() {
  // A 32768-char buffer leaves room for long paths in the dialog's result.
  std::vector<char> file(32768, '\0');
  const std::string title = Lang("102");
  std::string filter = Lang("9213");
  // The filter is display text, a null, "*.*", then two nulls; the doubled null ends the filter
  // list. std::string keeps embedded nulls, so c_str() points at the whole sequence.
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  filter += '\0';
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Host().window;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.c_str();
  // OFN_NOCHANGEDIR keeps the process's current directory unchanged after browsing.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (GetOpenFileNameA(&ofn)) SetText(IDC_CU_SETUP_PATH, file.data());
}

// ---- settings tab ---------------------------------------------------------------------

const char* SectionOf(int listId) {
  // Any id other than drives and folders maps to the registry section, including ids that are not
  // settings lists.
  switch (listId) {
    case IDC_CU_DRIVES: return "UNINSTALLDRIVES";
    case IDC_CU_FOLDERS: return "UNINSTALLFOLDERS";
    default: return "UNINSTALLREGISTRY";
  }
}

void FillDrives() {
  HWND list = Item(IDC_CU_DRIVES);
  SettingsSection drives = KelvaneSettings("UNINSTALLDRIVES");
  g_filling = true;
  ListView_DeleteAllItems(list);
  // Each drive row's identity is its upper-case letter, and its check comes from the key named by
  // that letter, unchecked by default; for example, root "c:\" gives identity 'C' and reads key
  // "C". A drive with an empty root gets no row.
  for (const DriveRecord& drive : DriveTableSnapshot()) {
    if (drive.root.empty()) continue;
    char letter = drive.root[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    int row = AddIdentityRow(list, static_cast<LPARAM>(letter), {drive.display}, DriveImageIndex(drive.driveType));
    // Checking is done while g_filling is set, so SettingsRowChanged ignores these programmatic
    // changes.
    if (row >= 0) SetRowChecked(list, row, drives.ReadInt(std::string(1, letter).c_str(), 0) != 0);
  }
  g_filling = false;
}

// A numbered section ("0", "1", ... up to the first missing key): each value
// is a flag character followed by the entry. Each row keeps its key number.
void FillNumbered(int listId) {
  // Example: value "1C:\Tools" gives a checked row "C:\Tools", and "0..." gives an unchecked one.
  // A value one char long gives an empty row. Keys "0", "1", "3" show only two rows because the
  // scan stops at the missing "2". Values are read up to 310 chars.
  HWND list = Item(listId);
  SettingsSection section = KelvaneSettings(SectionOf(listId));
  g_filling = true;
  ListView_DeleteAllItems(list);
  for (int n = 0;; ++n) {
    const std::string key = std::to_string(n);
    if (!section.Has(key.c_str())) break;
    std::string value = section.ReadText(key.c_str(), "", 310);
    // The row's identity is its key number n; SettingsRowChanged and RemoveRowsCommand use it to
    // find the stored entry.
    int row = AddIdentityRow(list, n, {value.size() > 1 ? value.substr(1) : std::string()});
    if (row >= 0) SetRowChecked(list, row, !value.empty() && value[0] == '1');
  }
  g_filling = false;
}

void FillSettings() {
  FillDrives();
  FillNumbered(IDC_CU_FOLDERS);
  FillNumbered(IDC_CU_REGISTRY);
  // BS_CHECKBOX does not toggle itself, so its state is always set from the stored "Check" value,
  // here and in ToggleSystemFiles.
  SendMessageA(Item(IDC_CU_SYSFILES), BM_SETCHECK,
               KelvaneSettings("SYSFILES").ReadInt("Check", 0) ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The user checked or unchecked a row: after the question about the
// snapshot, the snapshot goes and the flag is stored under the row's identity
// (drive letter or key); on No the box goes back.
void SettingsRowChanged(int listId, const NMLISTVIEW& change) {
  // State image index lives in bits 12 to 15: 1 is unchecked, 2 is checked, 0 is none. Example:
  // old 0x1000 and new 0x2000 give 1 and 2, a check. Changes from or to 0, and those that leave
  // the index unchanged (such as selection changes), are ignored.
  if (g_filling || !(change.uChanged & LVIF_STATE)) return;
  const UINT before = (change.uOldState & LVIS_STATEIMAGEMASK) >> 12;
  const UINT after = (change.uNewState & LVIS_STATEIMAGEMASK) >> 12;
  if (before == 0 || after == 0 || before == after) return;
  const bool checked = after == 2;
  HWND list = Item(listId);
  if (!MayDiscardSnapshot()) {
    g_filling = true;
    // The box goes back under g_filling so the undo is not handled as another user change.
    SetIdentityChecked(list, change.lParam, !checked);
    g_filling = false;
    return;
  }
  DropSnapshot();
  SettingsSection section = KelvaneSettings(SectionOf(listId));
  if (listId == IDC_CU_DRIVES) {
    // For drives the key is the letter carried in the row's identity, and the value is written
    // whole.
    section.WriteText(std::string(1, static_cast<char>(change.lParam)).c_str(), checked ? "1" : "0");
    return;
  }
  const std::string key = std::to_string(change.lParam);
  // For numbered entries only the flag character changes and the text stays; a key that no longer
  // exists is left alone.
  std::string value = section.ReadText(key.c_str(), "", 310);
  if (value.empty()) return;
  value[0] = checked ? '1' : '0';
  section.WriteText(key.c_str(), value.c_str());
}

void ToggleSystemFiles() {
  // The stored value is flipped instead of reading the box, since a plain BS_CHECKBOX does not
  // change on a click.
  if (!MayDiscardSnapshot()) return;
  DropSnapshot();
  SettingsSection section = KelvaneSettings("SYSFILES");
  const bool on = section.ReadInt("Check", 0) == 0;
  section.WriteText("Check", on ? "1" : "0");
  SendMessageA(Item(IDC_CU_SYSFILES), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void AddFolderCommand() {
  std::string path;
  // The folder is chosen before the snapshot question, so a No discards only the chosen path.
  if (!BrowseFolder(path, LangText("101")) || path.empty()) return;
  if (!MayDiscardSnapshot()) return;
  DropSnapshot();
  // Rows are keyed 0..count-1 without gaps (FillNumbered stops at the first gap), so the row count
  // is the next free key. The entry is stored checked with the "1" prefix.
  const std::string key = std::to_string(RowCount(IDC_CU_FOLDERS));
  KelvaneSettings("UNINSTALLFOLDERS").WriteText(key.c_str(), ("1" + path).c_str());
  FillNumbered(IDC_CU_FOLDERS);
}

void AddKeyCommand() {
  std::string stored;
  if (!ShowAddKeyDialog(Host().window, stored)) return;
  if (!MayDiscardSnapshot()) return;
  DropSnapshot();
  const std::string key = std::to_string(RowCount(IDC_CU_REGISTRY));
  KelvaneSettings("UNINSTALLREGISTRY").WriteText(key.c_str(), ("1" + stored).c_str());
  FillNumbered(IDC_CU_REGISTRY);
}

// Removes the chosen rows' entries by their keys; the others keep their
// stored values (flag and text), numbered again from "0" in stored order.
void RemoveRowsCommand(int listId) {
  std::vector<LPARAM> selected = SelectedIdentities(Item(listId));
  if (selected.empty()) {
    ShowWarning("56", "53");
    return;
  }
  if (!MayDiscardSnapshot("57")) return;
  const char* section = SectionOf(listId);
  SettingsSection settings = KelvaneSettings(section);
  std::vector<std::string> kept;
  for (int n = 0;; ++n) {
    const std::string key = std::to_string(n);
    if (!settings.Has(key.c_str())) break;
    // Row identities equal the key numbers FillNumbered gave them, so the selected identities can
    // be matched against n directly.
    if (std::find(selected.begin(), selected.end(), static_cast<LPARAM>(n)) == selected.end())
      kept.push_back(settings.ReadText(key.c_str(), "", 310));
  }
  DropSnapshot();
  WritePrivateProfileStringA(section, nullptr, nullptr, SettingsFile());
  for (size_t i = 0; i < kept.size(); ++i) settings.WriteText(std::to_string(i).c_str(), kept[i].c_str());
  FillNumbered(listId);
}

// ---- results tab --------------------------------------------------------------------

std::string SelectedRecordName() {
  // First-column text of the first selected record row; "" when nothing is selected.
  HWND list = Item(IDC_CU_RECORDS);
  int row = FirstSelectedRow(list);
  return row < 0 ? std::string() : RowText(list, row);
}

void LoadResults() {
  const std::string name = SelectedRecordName();
  // With no selection the lists stay the default empty RecordLists, so all six result lists are
  // cleared.
  g_page.record = name.empty() ? std::string() : DataFolder() + "\\" + name;
  uninstall::RecordLists lists;
  if (!g_page.record.empty()) lists = uninstall::LoadRecordLists(g_page.record);
  FillRows(IDC_CU_FILES, lists.files);
  FillRows(IDC_CU_REGISTRY_RESULT, lists.registry);
  FillRows(IDC_CU_WININI, lists.winIni);
  FillRows(IDC_CU_SYSTEMINI, lists.systemIni);
  FillRows(IDC_CU_AUTOEXEC, lists.autoexec);
  FillRows(IDC_CU_CONFIG, lists.config);
  if (CurrentTab() == 1) ShowSummary();
}

void ReloadRecords() {
  HWND list = Item(IDC_CU_RECORDS);
  // Redraw is off while the list is refilled, then the list is repainted once.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  for (const uninstall::RecordInfo& record : uninstall::ListRecords(DataFolder())) {
    FILETIME local{};
    SYSTEMTIME time{};
    FileTimeToLocalFileTime(&record.written, &local);
    FileTimeToSystemTime(&local, &time);
    // Every record row gets identity 0; records are found by their name text, not by identity.
    AddIdentityRow(list, 0, {record.name, scanreg::StoredDateText(time)});
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  // Selecting the first row raises LVN_ITEMCHANGED, which loads the results only while the page is
  // current. The explicit LoadResults below covers the other case.
  if (ListView_GetItemCount(list) > 0) ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED,
                                                             LVIS_SELECTED | LVIS_FOCUSED);
  LoadResults();
}

// Only the files list and the registry list are written back; any other id maps to the registry
// file.
const char* ListFileOf(int listId) { return listId == IDC_CU_FILES ? "harddisk.dog" : "registry.dog"; }

// Writes the list back into the record's file.
void RewriteRecordFile(int listId) {
  // Replaces the record's list file with the column texts still in the list, so a removed or
  // dropped row stays gone once the record is reloaded.
  if (g_page.record.empty()) return;
  uninstall::RewriteListFile(g_page.record + "\\" + ListFileOf(listId), ColumnTexts(Item(listId)));
}

// Returns the ShowMessage result, compared against IDYES by the callers.
int AskItem(const char* textKey) { return ShowMessage(textKey, "231", MB_YESNO | MB_ICONQUESTION); }

void ReportKept(size_t kept) {
  if (kept == 0) return;
  // A singular and a plural text, picked by whether exactly one entry could not be removed.
  ShowWarningText(FormatText(Lang(kept == 1 ? "9510" : "9240").c_str(), {kept}));
}

void DeleteFilesCommand() {
  HWND list = Item(IDC_CU_FILES);
  // Row texts are taken first because deleting rows shifts indices; each path is then looked up
  // again by its text.
  const std::vector<std::string> selected = SelectedTexts(list);
  if (selected.empty()) {
    ShowWarning("52", "53");
    return;
  }
  if (!AskYesNo("108")) return;
  size_t kept = 0;
  for (const std::string& path : selected) {
    int row = FindTextRow(list, path);
    if (row < 0) continue;  // went with a folder before
    if (uninstall::IsPlainFolder(path)) {
      // Each plain folder gets its own confirmation; a No deselects its row and moves on to the
      // next path.
      if (AskItem("1250") != IDYES) {
        SetRowSelected(list, row, false);
        continue;
      }
      // When the folder is removed, every row for which RowInsideFolder is true goes with it. A
      // failure counts as kept and leaves the rows.
      if (uninstall::RemoveFolderRow(path, uninstall::RecycleFile))
        DeleteTextRowsWhere(list, [&](const std::string& text) { return uninstall::RowInsideFolder(text, path); });
      else
        ++kept;
    } else if (uninstall::RemoveListedPath(path, uninstall::RecycleFile)) {
      ListView_DeleteItem(list, row);
    } else {
      ++kept;
    }
    // Repaints after each entry so removals show while the loop continues.
    UpdateWindow(list);
  }
  // The record file is rewritten once, after all entries, from the rows that are left.
  RewriteRecordFile(IDC_CU_FILES);
  ShowSummary();
  ReportKept(kept);
}

void DropRowsCommand(int listId) {
  HWND list = Item(listId);
  std::vector<int> selected = SelectedRows(list);
  if (selected.empty()) {
    ShowWarning("52", "53");
    return;
  }
  if (!AskYesNo("1267")) return;
  // Walks the indices backwards so that, with indices in ascending order, deleting one row does
  // not shift the ones still to delete. Only the record changes; nothing on disk or in the
  // registry is touched.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) ListView_DeleteItem(list, *it);
  RewriteRecordFile(listId);
  ShowSummary();
}

void DeleteRegistryCommand() {
  HWND list = Item(IDC_CU_REGISTRY_RESULT);
  const std::vector<std::string> selected = SelectedTexts(list);
  if (selected.empty()) {
    ShowWarning("52", "53");
    return;
  }
  if (!AskYesNo("312")) return;
  // One undo remover writes under InstallDir's undo folder for the whole batch.
  uninstall::UndoRegistryRemover remover(std::string(InstallDir()) + "\\undo", true);
  size_t kept = 0;
  for (const std::string& line : selected) {
    int row = FindTextRow(list, line);
    if (row < 0) continue;
    // A line ending in ']' is a key line; it needs its own confirmation, and its removal drops
    // every row for which RowOfKey is true.
    const bool isKey = !line.empty() && line.back() == ']';
    if (isKey && AskItem("1254") != IDYES) {
      SetRowSelected(list, row, false);
      continue;
    }
    // A non-empty result from DeleteRecordRegistry means the line was not removed, so it counts as
    // kept and its row stays.
    if (!uninstall::DeleteRecordRegistry({line}, remover, kUninstallUndoTag, {}).empty()) {
      ++kept;
      continue;
    }
    if (isKey)
      DeleteTextRowsWhere(list, [&](const std::string& text) { return uninstall::RowOfKey(text, line); });
    else
      ListView_DeleteItem(list, row);
    UpdateWindow(list);
  }
  RewriteRecordFile(IDC_CU_REGISTRY_RESULT);
  ShowSummary();
  ReportKept(kept);
}

void PropertiesCommand() {
  HWND list = Item(IDC_CU_FILES);
  int row = FirstSelectedRow(list);
  if (row < 0) {
    ShowWarning("52", "53");
    return;
  }
  const std::string path = RowText(list, row);
  // The properties, or the folder with the item selected; never the item itself.
  DWORD error = 0;
  // On failure the warning shows the path with the system text for the returned error code.
  if (ShowItemProperties(Host().window, path, &error) == PropertiesShown::No) {
    ShowWarningText(FormatText(Lang("9271").c_str(), {path, SystemErrorText(error)}));
  }
}

void RegeditCommand() {
  HWND list = Item(IDC_CU_REGISTRY_RESULT);
  int row = FirstSelectedRow(list);
  // With no selection an empty path is passed on to RegeditJumpToPath.
  RegeditJumpToPath(row < 0 ? std::string() : uninstall::RegistryRowEditorPath(RowText(list, row)));
}

void UninstallCommand() {
  const std::string name = SelectedRecordName();
  if (name.empty()) {
    ShowWarning("58", "55");
    return;
  }
  ShowUninstallDialog(Host().window, DataFolder() + "\\" + name, name);
  // Reloaded after the dialog so the records list matches the data folder again.
  ReloadRecords();
}

void DeleteRecordCommand() {
  const std::string name = SelectedRecordName();
  if (name.empty()) {
    ShowWarning("52", "53");
    return;
  }
  if (!AskYesNoText(Lang("54") + " \"" + name + "\"?")) return;
  const std::string path = DataFolder() + "\\" + name;
  // Files are removed first because RemoveDirectoryA only removes an empty folder. The warning
  // appears only if the folder still exists, so a folder that is already gone is not reported.
  uninstall::DeletePlainFiles(path);
  if (!RemoveDirectoryA(path.c_str()) && uninstall::PathExists(path)) ShowWarning("9241");
  ReloadRecords();
}

// ---- building ---------------------------------------------------------------------

void AddTab(HWND tab, int index, const std::string& text) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(tab, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

HIMAGELIST DriveImages() {
  // Icons are added in id order, so the image index is id minus IDI_CU_DRIVE_FIRST as long as
  // every icon loads; one that fails to load shifts the ones after it. Each icon is copied into
  // the list and then destroyed.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 7, 1);
  for (int id = IDI_CU_DRIVE_FIRST; id <= IDI_CU_DRIVE_LAST; ++id) {
    if (HICON icon = static_cast<HICON>(LoadImageA(Host().instance, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0))) {
      ImageList_AddIcon(images, icon);
      DestroyIcon(icon);
    }
  }
  return images;
}

void BuildMonitorTab() {
  CreatePageControl(kPage, 0, "BUTTON", Lang("9201").c_str(), BS_GROUPBOX, IDC_CU_STEP1);
  CreatePageControl(kPage, 0, "BUTTON", Lang("9202").c_str(), BS_GROUPBOX, IDC_CU_STEP2);
  CreatePageControl(kPage, 0, "BUTTON", Lang("9203").c_str(), BS_GROUPBOX, IDC_CU_STEP3);
  CreatePageControl(kPage, 0, "STATIC", "", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, IDC_CU_SNAPSHOT_LINE);
  CreatePageControl(kPage, 0, "STATIC", "", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, IDC_CU_ANALYSIS_LINE);
  CreatePageControl(kPage, 0, "STATIC", "", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, IDC_CU_ITEM_LINE);
  CreatePageControl(kPage, 0, PROGRESS_CLASSA, nullptr, 0, IDC_CU_SNAPSHOT_BAR);
  CreatePageControl(kPage, 0, PROGRESS_CLASSA, nullptr, 0, IDC_CU_ANALYSIS_BAR);
  CreatePageControl(kPage, WS_EX_CLIENTEDGE, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, IDC_CU_SETUP_PATH);
  CreatePageButton(kPage, kWholePage, IDC_CU_SNAPSHOT, "4");
  CreatePageButton(kPage, kWholePage, IDC_CU_CLEAR, "18");
  CreateLabelledPageButton(kPage, kWholePage, IDC_CU_BROWSE, "...");
  CreatePageButton(kPage, kWholePage, IDC_CU_RUN, "9260");
  CreatePageButton(kPage, kWholePage, IDC_CU_ANALYSE, "8");
  CreatePageButton(kPage, kWholePage, IDC_CU_MONITOR_HELP, "10", "11");
}

void BuildResultsTab() {
  HWND records = CreateList(IDC_CU_RECORDS, LVS_SINGLESEL, 0);
  AddListColumn(records, 0, Lang("14"), 280);
  // Result strip tab labels are padded with spaces; headings[i] labels kResultLists[i], each list
  // having one 1200-pixel column.
  AddListColumn(records, 1, Lang("15"), 120);  // wide enough for the whole date and time
  CreatePageButton(kPage, kWholePage, IDC_CU_UNINSTALL, "16", "17");
  CreatePageButton(kPage, kWholePage, IDC_CU_DELETE_RECORD, "18", "19");
  CreatePageButton(kPage, kWholePage, IDC_CU_RESULTS_HELP, "10", "11");

  HWND tab = CreatePageControl(kPage, 0, WC_TABCONTROLA, nullptr, WS_CLIPSIBLINGS | WS_TABSTOP, IDC_CU_RESULT_TAB);
  AddTab(tab, 0, Lang("26"));
  AddTab(tab, 1, Lang("27"));
  AddTab(tab, 2, "   " + Lang("9216") + "   ");
  AddTab(tab, 3, " " + Lang("9217") + " ");
  AddTab(tab, 4, " " + Lang("9218") + " ");
  AddTab(tab, 5, " " + Lang("9219") + " ");
  static const char* const headings[6] = {"20", "21", "22", "23", "24", "25"};
  for (int i = 0; i < 6; ++i) {
    HWND list = CreateList(kResultLists[i], 0, 0);
    AddListColumn(list, 0, Lang(headings[i]), 1200);
  }
  CreateIconButton(IDC_CU_DELETE_FILES, IDI_CU_DELETE, "1253");
  CreateIconButton(IDC_CU_DROP_FILES, IDI_CU_DROP, "1266");
  CreateIconButton(IDC_CU_PROPERTIES, IDI_CU_PROPERTIES, "1249");
  CreateIconButton(IDC_CU_DELETE_REGISTRY, IDI_CU_DELETE, "235");
  CreateIconButton(IDC_CU_DROP_REGISTRY, IDI_CU_DROP, "1266");
  CreateIconButton(IDC_CU_REGEDIT, IDI_CU_REGEDIT, "237");
}

void BuildSettingsTab() {
  CreatePageControl(kPage, 0, "STATIC", Lang("9204").c_str(), SS_LEFT, IDC_CU_DRIVES_LABEL);
  CreatePageControl(kPage, 0, "STATIC", Lang("9205").c_str(), SS_LEFT, IDC_CU_FOLDERS_LABEL);
  CreatePageControl(kPage, 0, "STATIC", Lang("9206").c_str(), SS_LEFT, IDC_CU_REGISTRY_LABEL);
  const std::string heading = Lang("9214");
  // All three settings lists get check boxes and share one column heading.
  HWND drives = CreateList(IDC_CU_DRIVES, 0, LVS_EX_CHECKBOXES);
  AddListColumn(drives, 0, heading, 126);
  AddListColumn(CreateList(IDC_CU_FOLDERS, 0, LVS_EX_CHECKBOXES), 0, heading, 600);
  AddListColumn(CreateList(IDC_CU_REGISTRY, 0, LVS_EX_CHECKBOXES), 0, heading, 600);
  CreatePageControl(kPage, 0, "BUTTON", Lang("28").c_str(), BS_CHECKBOX | WS_TABSTOP, IDC_CU_SYSFILES);
  CreatePageButton(kPage, kWholePage, IDC_CU_ADD_FOLDER, "29");
  CreatePageButton(kPage, kWholePage, IDC_CU_REMOVE_FOLDERS, "18");
  CreatePageButton(kPage, kWholePage, IDC_CU_ADD_KEY, "29");
  CreatePageButton(kPage, kWholePage, IDC_CU_REMOVE_KEYS, "18");
  CreatePageButton(kPage, kWholePage, IDC_CU_SETTINGS_HELP, "10", "11");
}

// Base rectangles for a window 160 pixels narrower and 94 pixels lower than the
// default size. Every tab's controls lie inside the main tab control.
void LayOut() {
  // The short names n, f, h are Share::None, Share::Full and Share::Half.
  const Share n = Share::None, f = Share::Full, h = Share::Half;
  AddLayout(IDC_CU_TAB, {104, 7, 523, 345, n, n, f, f});
  // Monitor: three steps, one group each.
  AddLayout(IDC_CU_STEP1, {114, 36, 503, 88, n, n, f, n});
  AddLayout(IDC_CU_SNAPSHOT_LINE, {126, 58, 365, 18, n, n, f, n});
  AddLayout(IDC_CU_SNAPSHOT_BAR, {126, 90, 365, 18, n, n, f, n});
  AddLayout(IDC_CU_SNAPSHOT, {503, 52, 104, 30, f, n, n, n});
  AddLayout(IDC_CU_CLEAR, {503, 86, 104, 30, f, n, n, n});
  AddLayout(IDC_CU_STEP2, {114, 130, 503, 60, n, n, f, n});
  AddLayout(IDC_CU_SETUP_PATH, {126, 152, 330, 24, n, n, f, n});
  AddLayout(IDC_CU_BROWSE, {460, 150, 34, 28, f, n, n, n});
  AddLayout(IDC_CU_RUN, {503, 148, 104, 30, f, n, n, n});
  AddLayout(IDC_CU_STEP3, {114, 196, 503, 88, n, n, f, n});
  AddLayout(IDC_CU_ANALYSIS_LINE, {126, 218, 365, 18, n, n, f, n});
  AddLayout(IDC_CU_ANALYSIS_BAR, {126, 250, 365, 18, n, n, f, n});
  AddLayout(IDC_CU_ANALYSE, {503, 212, 104, 30, f, n, n, n});
  AddLayout(IDC_CU_ITEM_LINE, {116, 316, 380, 18, n, f, f, n});
  AddLayout(IDC_CU_MONITOR_HELP, {507, 310, 100, 30, f, f, n, n});
  // Results: the records with their buttons, the six result lists below.
  AddLayout(IDC_CU_RECORDS, {114, 38, 385, 108, n, n, f, n});
  AddLayout(IDC_CU_UNINSTALL, {507, 38, 100, 30, f, n, n, n});
  AddLayout(IDC_CU_DELETE_RECORD, {507, 76, 100, 30, f, n, n, n});
  AddLayout(IDC_CU_RESULTS_HELP, {507, 114, 100, 30, f, n, n, n});
  AddLayout(IDC_CU_RESULT_TAB, {114, 152, 503, 192, n, n, f, f});
  // All six result lists share one rectangle, because the visibility rules show only one at a
  // time.
  for (int id : kResultLists) AddLayout(id, {120, 178, 447, 160, n, n, f, f});
  for (size_t i = 0; i < 3; ++i) {
    // Buttons i of both sets stack at y = 180, 218 and 256 (180 + 38 * i), in the same place for
    // files and registry.
    AddLayout(kFileButtons[i], {573, 180 + 38 * static_cast<int>(i), 36, 34, f, n, n, n});
    AddLayout(kRegistryButtons[i], {573, 180 + 38 * static_cast<int>(i), 36, 34, f, n, n, n});
  }
  // Settings: drives at the left, folders and keys sharing the rest.
  AddLayout(IDC_CU_DRIVES_LABEL, {114, 38, 150, 16});
  AddLayout(IDC_CU_DRIVES, {114, 56, 150, 214, n, n, n, f});
  AddLayout(IDC_CU_FOLDERS_LABEL, {272, 38, 168, 16, n, n, h, n});
  AddLayout(IDC_CU_FOLDERS, {272, 56, 168, 214, n, n, h, f});
  AddLayout(IDC_CU_ADD_FOLDER, {272, 276, 80, 28, n, f, n, n});
  AddLayout(IDC_CU_REMOVE_FOLDERS, {358, 276, 80, 28, n, f, n, n});
  AddLayout(IDC_CU_REGISTRY_LABEL, {448, 38, 169, 16, h, n, h, n});
  AddLayout(IDC_CU_REGISTRY, {448, 56, 169, 214, h, n, h, f});
  AddLayout(IDC_CU_ADD_KEY, {448, 276, 80, 28, h, f, n, n});
  AddLayout(IDC_CU_REMOVE_KEYS, {534, 276, 80, 28, h, f, n, n});
  AddLayout(IDC_CU_SYSFILES, {114, 316, 360, 20, n, f, f, n});
  AddLayout(IDC_CU_SETTINGS_HELP, {517, 312, 100, 30, f, f, n, n});
}

// Each control to its tab; the result lists and their buttons also follow
// the chosen tab of the result strip.
void AssignTabs() {
  for (int id : kMonitorIds) AddTabControl(kPage, 0, id);
  for (int id : kResultIds) AddTabControl(kPage, 1, id);
  for (int id : kSettingsIds) AddTabControl(kPage, 2, id);
  for (int i = 0; i < 6; ++i) {
    AddTabControl(kPage, 1, kResultLists[i]);
    // i is captured by value so each list compares against its own index.
    SetVisibilityRule(kResultLists[i], [i] { return CurrentResultTab() == i; });
  }
  for (int id : kFileButtons) {
    AddTabControl(kPage, 1, id);
    // File buttons show only with result tab 0, registry buttons only with tab 1; on the four
    // system-file tabs neither set is visible.
    SetVisibilityRule(id, [] { return CurrentResultTab() == 0; });
  }
  for (int id : kRegistryButtons) {
    AddTabControl(kPage, 1, id);
    SetVisibilityRule(id, [] { return CurrentResultTab() == 1; });
  }
}

void BuildPage() {
  AddTabStrip(kPage, IDC_CU_TAB, {Lang("38"), Lang("39"), Lang("40")});
  BuildMonitorTab();
  BuildResultsTab();
  BuildSettingsTab();
  AssignTabs();
  // The result strip and the step groups lie under the controls they frame.
  SetWindowPos(Item(IDC_CU_RESULT_TAB), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (int id : {IDC_CU_STEP1, IDC_CU_STEP2, IDC_CU_STEP3})
    SetWindowPos(Item(id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  LayOut();
}

// Settings, the snapshot state and the records, read when the page is first shown.
void FillPage() {
  // The image list is set before FillSettings so the drive rows can use their image indexes.
  ListView_SetImageList(Item(IDC_CU_DRIVES), DriveImages(), LVSIL_SMALL);  // the list destroys it with itself
  FillSettings();
  RefreshSnapshotStatus();
  ReloadRecords();
}

// ---- commands and notifications ---------------------------------------------------

bool PageCommand(int id, int code, HWND) {
  // Returns true for every id it handles. For the system-files box, codes other than BN_CLICKED
  // are swallowed without action. Unknown ids return false so the host can handle them.
  switch (id) {
    case IDC_CU_SNAPSHOT: TakeSnapshotCommand(); return true;
    case IDC_CU_RUN: RunSetupCommand(); return true;
    case IDC_CU_BROWSE: BrowseCommand(); return true;
    case IDC_CU_ANALYSE: AnalyseCommand(); return true;
    case IDC_CU_CLEAR: ClearSnapshotCommand(); return true;
    case IDC_CU_SYSFILES:
      if (code == BN_CLICKED) ToggleSystemFiles();
      return true;
    case IDC_CU_ADD_FOLDER: AddFolderCommand(); return true;
    case IDC_CU_REMOVE_FOLDERS: RemoveRowsCommand(IDC_CU_FOLDERS); return true;
    case IDC_CU_ADD_KEY: AddKeyCommand(); return true;
    case IDC_CU_REMOVE_KEYS: RemoveRowsCommand(IDC_CU_REGISTRY); return true;
    case IDC_CU_UNINSTALL: UninstallCommand(); return true;
    case IDC_CU_DELETE_RECORD: DeleteRecordCommand(); return true;
    case IDC_CU_DELETE_FILES: DeleteFilesCommand(); return true;
    case IDC_CU_DROP_FILES: DropRowsCommand(IDC_CU_FILES); return true;
    case IDC_CU_PROPERTIES: PropertiesCommand(); return true;
    case IDC_CU_DELETE_REGISTRY: DeleteRegistryCommand(); return true;
    case IDC_CU_DROP_REGISTRY: DropRowsCommand(IDC_CU_REGISTRY_RESULT); return true;
    case IDC_CU_REGEDIT: RegeditCommand(); return true;
    case IDC_CU_REFRESH_RECORDS: ReloadRecords(); return true;
    case IDC_CU_REFRESH_RESULTS: LoadResults(); return true;
    case IDC_CU_MONITOR_HELP: OpenHelpContext(kMonitorHelp); return true;
    case IDC_CU_RESULTS_HELP: OpenHelpContext(kResultsHelp); return true;
    case IDC_CU_SETTINGS_HELP: OpenHelpContext(kSettingsHelp); return true;
    default: return false;
  }
}

bool PageNotify(NMHDR* header, LRESULT*) {
  const int id = static_cast<int>(header->idFrom);
  switch (header->code) {
    case TCN_SELCHANGE:
      // Changing the result strip re-runs the tab visibility rules so the matching list and its
      // buttons show, then refreshes the counts.
      if (id == IDC_CU_RESULT_TAB) {
        ApplyTabs(kPage);
        ShowSummary();
        return true;
      }
      return false;
    case LVN_ITEMCHANGED: {
      // List changes are ignored while the page is not current.
      if (!PageIsCurrent()) return false;
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if (id == IDC_CU_DRIVES || id == IDC_CU_FOLDERS || id == IDC_CU_REGISTRY) {
        SettingsRowChanged(id, *change);
        return true;
      }
      // Only a row that becomes selected loads results; deselecting the previous row does not
      // clear them.
      if (id == IDC_CU_RECORDS && (change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
          !(change->uOldState & LVIS_SELECTED)) {
        LoadResults();
        return true;
      }
      return false;
    }
    case LVN_ITEMACTIVATE:
    case NM_DBLCLK:
      // On the records list, activation is consumed and only a double-click opens the uninstall
      // dialog. On the files and registry lists only a double-click acts; activation falls through
      // as unhandled.
      if (id == IDC_CU_RECORDS) {
        if (header->code == NM_DBLCLK) UninstallCommand();
        return true;
      }
      if (id == IDC_CU_FILES && header->code == NM_DBLCLK) {
        PropertiesCommand();
        return true;
      }
      if (id == IDC_CU_REGISTRY_RESULT && header->code == NM_DBLCLK) {
        RegeditCommand();
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Entering the page writes part 1 unconditionally, so a stale text from another page is replaced,
// by an empty one on the monitor and settings tabs.
void EnterPage() { SetStatus(1, StatusSummary().c_str()); }

}  // namespace

PageOps CleanUninstallerPageOps() {
  PageOps ops{};
  ops.build = BuildPage;
  ops.command = PageCommand;
  ops.notify = PageNotify;
  ops.enter = EnterPage;
  ops.fill = FillPage;
  // Switching main tabs updates part 1, so the counts show only on the results tab.
  ops.tabChanged = [](int) { ShowSummary(); };
  return ops;
}

// True while a snapshot or analysis started from this page is still running on its worker.
bool CleanUninstallerBusy() { return Worker().Busy(); }
