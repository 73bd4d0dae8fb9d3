// kelvane's StartUp Manager page. Four tabs share one tab control: the startup
// entries of the eleven places (checked: enabled), the running processes, the
// installed services and the places that are listed. Every change goes through
// the engines (startup, procs); this file turns their findings into rows and
// their outcomes into messages.
#include "startup/startup_page.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "procs/processes.h"
#include "procs/services.h"
#include "scanfiles/scanfiles_page.h"
#include "scanreg/regremove.h"
#include "scanreg/scanreg_res.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/settings.h"
#include "startup/startup_res.h"
#include "startup/sysreport.h"
#include "sysinfo/maininfo.h"
#include "sysinfo/sysfacts.h"
#include "ui/files.h"
#include "ui/format.h"
#include "ui/shellitems.h"
#include "ui/win32_handles.h"
#include "ui/listviews.h"
#include "ui/shellitems.h"
#include "ui/syserror.h"

namespace {

// Every page helper in this file (controls, tab membership, the current tab, progress bars) takes
// this id, so each control created here belongs to this page and appears only while it is shown.
constexpr int kPage = kStartUpPage;
constexpr int kHelpContext = 4;
// Tab positions as CurrentTab and TabChanged report them; they follow the order of the labels
// BuildPage passes to AddTabStrip (346, 347, 348, 9471), so changing one order means changing the
// other.
enum Tab : int { kStartupTab = 0, kProcessTab = 1, kServiceTab = 2, kLocationTab = 3 };

// Lists of other pages the report reads.
constexpr int kMainInfoList = IDC_MAININFO_LIST;
// These ids belong to other pages, but Item finds every control on the shared host window.
// GatherReport builds and fills those pages before reading them.
constexpr int kDriveList = IDC_SF_DRIVES;
constexpr int kSoftwareKeysList = IDC_SR_SOFTWARE;
constexpr int kUninstallList = IDC_SR_UNINSTALL;

// Page state shared by all the functions here and by the public refresh functions at the end of
// the file.
struct PageState {
  // Read on first use: the folder lookups load the shell library, which the
  // program's start does not otherwise need.
  std::optional<startup::Places> places;
  std::vector<startup::Entry> entries;          // the startup rows' entries, by the index in their item data
  std::vector<procs::ProcessRecord> processes;  // the process rows' records, found by process id
  // FillLocations sets this around its own check changes, because a check set from code also
  // raises LVN_ITEMCHANGED, which PageNotify would otherwise take for a click and write back while
  // the switches are only half restored.
  bool fillingLocations = false;                // the locations list is being filled: no settings write
};
// The page's single state; BuildPage empties entries and processes, and RefreshStartupList and
// RefreshProcessList refill them.
PageState g;

// Fills the places on the first call and returns a reference to the stored value. SetStartupPlaces
// replaces the stored places, so an earlier reference then sees the new ones.
const startup::Places& Places() {
  if (!g.places) g.places = startup::DefaultPlaces();
  return *g.places;
}

// Returns null when the control was never built, so every caller checks the handle or passes it to
// calls that put up with null.
HWND Item(int id) { return GetDlgItem(Host().window, id); }
std::string Lang(const char* key) { return LangText(key); }
// The language keys are decimal texts, so a numeric key such as 76 is looked up as "76".
std::string Lang(int key) { return LangText(std::to_string(key).c_str()); }

// Creates a report-style list view tied to one tab, always with full-row select, plus `exStyle`
// (check boxes for the startup and location lists). It returns null when creation failed, and the
// builders then skip the columns.
HWND CreateList(int id, DWORD style, DWORD exStyle, int tab) {
  HWND list = CreatePageControl(kPage, WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
                                WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | style, id);
  if (list) ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | exStyle);
  AddTabControl(kPage, tab, id);
  return list;
}

// SS_NOPREFIX shows an "&" in a path or title as it is instead of underlining the next letter;
// SS_LEFTNOWORDWRAP clips long text to one line.
void CreateStatic(int id, DWORD style, int tab) {
  CreatePageControl(kPage, 0, "STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX | style, id);
  AddTabControl(kPage, tab, id);
}

// The global qualifier is needed: without it the call would resolve to this function and recurse.
int CurrentTab() { return ::CurrentTab(kPage); }

// A file chosen in the open-file dialog ("" when none), owned by `owner`
// (the main window, or the dialog that asks for the file).
std::string ChooseFile(HWND owner, const char* titleKey, const char* initialFolder = nullptr) {
  // Zeroed so the dialog opens with an empty file box; the chosen path must fit in MAX_PATH or the
  // dialog fails and "" comes back.
  char path[MAX_PATH] = {};
  // Kept in a local string because lpstrTitle points into it until GetOpenFileNameA returns.
  std::string title = Lang(titleKey);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  // Pairs of display text and pattern; the literal's own terminator supplies the second null that
  // ends the list.
  dialog.lpstrFilter = "All Files (*.*)\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrInitialDir = initialFolder;
  // OFN_NOCHANGEDIR keeps the process's current directory as it was after browsing;
  // OFN_FILEMUSTEXIST means only an existing file comes back.
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  return GetOpenFileNameA(&dialog) ? path : "";
}

// ---- startup entries ---------------------------------------------------------------

// A row's item data: the entry's index in g.entries above the location index,
// so every operation knows the row's place without reading its text.
LPARAM StartupParam(size_t entryIndex, int location) {
  // The location takes the low 8 bits and the entry index the bits above, e.g. entry 5 at location
  // 3 gives (5 << 8) | 3 = 1283.
  return static_cast<LPARAM>((entryIndex << 8) | static_cast<unsigned>(location & 0xFF));
}

// Decodes StartupParam and checks both halves against g.entries. For 1283 it looks at entry 5 and
// returns it only if that entry's location is 3, so a row whose data no longer matches the current
// listing yields null instead of another entry.
const startup::Entry* EntryOfRow(HWND list, int row) {
  LPARAM param = RowIdentity(list, row);
  if (param < 0) return nullptr;
  size_t index = static_cast<size_t>(param) >> 8;
  if (index >= g.entries.size() || g.entries[index].location != static_cast<int>(param & 0xFF)) return nullptr;
  return &g.entries[index];
}

// Picks the image-list position in FillPage's icon order (folder, user key, machine key, win.ini)
// from the fixed location order: 0–1 give 0, 2–3 give 1, 4–8 give 2, and 9–10 give 3.
int RowImage(int location) {
  if (location <= 1) return 0;   // Startup folders
  if (location <= 3) return 1;   // keys of the current user
  if (location <= 8) return 2;   // keys of the machine
  return 3;                      // win.ini
}

// An index outside 0..10 gives an empty name, so a bad location shows a blank column instead of
// failing.
std::string LocationName(int location) {
  const startup::Location* place = startup::GetLocation(location);
  return place ? Lang(place->nameKey) : "";
}

// Writes "checked of total" into status slot 1, e.g. {7, 12} when 7 of 12 rows are checked;
// without the list both counts are 0.
void ShowStartupStatus() {
  HWND list = Item(IDC_SU_LIST);
  int rows = list ? ListView_GetItemCount(list) : 0;
  int checked = list ? CountChecked(list) : 0;
  SetStatus(1, FormatText(LangText("1469"), {checked, rows}).c_str());
}

// Why an entry was not changed, for the messages.
std::string OutcomeReason(startup::Outcome outcome) {
  // Done and Unchanged map to an empty reason, since callers report only outcomes that Succeeded
  // rejects.
  switch (outcome) {
    case startup::Outcome::Collision: return Lang("9420");
    case startup::Outcome::NotFound: return Lang("9421");
    case startup::Outcome::WriteFailed: return Lang("9422");
    case startup::Outcome::RemoveFailed: return Lang("9423");
    case startup::Outcome::BadLocation: return Lang("9424");
    case startup::Outcome::NeedsShortPath: return Lang("9425");
    default: return "";
  }
}

bool Succeeded(startup::Outcome outcome) {
  // Unchanged counts as success, so a row that needed no move is never listed as a problem.
  return outcome == startup::Outcome::Done || outcome == startup::Outcome::Unchanged;
}

// One entry that could not be changed: its name as listed and why. Problems are collected and
// shown together in one message.
struct Problem {
  std::string name;
  startup::Outcome outcome;
};

// ---- Startup-folder files -------------------------------------------------------

bool IsFolderPlace(int location) {
  // Also false for an index out of range, since GetLocation then returns null.
  const startup::Location* place = startup::GetLocation(location);
  return place && place->kind == startup::LocationKind::Folder;
}

// The Startup folder of a place, or its "-" twin for disabled entries.
std::string FolderOfPlace(int location, bool enabled) {
  // Only locations 0 and 1 are folder places: 0 is the user's folder and any other index gives the
  // common one, so callers check IsFolderPlace first. The twin adds "-" to the path, e.g.
  // "...\Startup" becomes "...\Startup-".
  std::string folder = location == 0 ? Places().userStartup : Places().commonStartup;
  if (!enabled) folder += "-";
  return folder;
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
  // Compares only the last strlen(tail) characters, ignoring case, so "Tool.LNK" matches ".lnk"; a
  // text shorter than the tail returns false without reading before its start.
  size_t n = std::strlen(tail);
  return text.size() >= n && lstrcmpiA(text.c_str() + text.size() - n, tail) == 0;
}

// A file of a Startup folder goes to the Recycle Bin, never away for good.
bool RecycleFile(const std::string& path) {
  // The result is judged by whether the path is gone afterwards, not by the shell call's return.
  // The flags keep confirmation and error windows from appearing, so a batch of removals runs
  // without prompts.
  FileOp(path.c_str(), FO_DELETE, FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI);
  return !PathExists(path);
}

// The "-" twin of a Startup folder goes once its last entry has left.
void RemoveTwinWhenEmpty(int location, bool enabled) {
  // Acts only for an entry that came from the twin. FolderOfPlace(location, false) is the twin's
  // path, and RemoveDirectoryA leaves a folder that still holds entries in place.
  if (!enabled) RemoveDirectoryA(FolderOfPlace(location, false).c_str());  // fails unless empty
}

// Removes an entry; a Startup-folder file goes to the Recycle Bin.
startup::Outcome RemoveStartupEntry(const startup::Entry& entry) {
  // Registry and win.ini entries go through the engine; folder files are handled here so they
  // reach the Recycle Bin. The existence check comes first, so a file that went away after listing
  // reports NotFound and not RemoveFailed.
  if (!IsFolderPlace(entry.location)) return startup::RemoveEntry(Places(), entry);
  std::string path = FolderOfPlace(entry.location, entry.enabled) + "\\" + entry.name;
  if (!PathExists(path)) return startup::Outcome::NotFound;
  if (!RecycleFile(path)) return startup::Outcome::RemoveFailed;
  RemoveTwinWhenEmpty(entry.location, entry.enabled);
  return startup::Outcome::Done;
}

// A shortcut's target and arguments as one command text: the target quoted
// when it holds a blank.
std::string JoinCommand(const std::string& target, const std::string& arguments) {
  // E.g. target "C:\Program Files\App\app.exe" with arguments "/min" gives "\"C:\Program
  // Files\App\app.exe\" /min"; a target without a blank stays unquoted. SplitCommand takes such a
  // text apart again.
  std::string command = target.find(' ') != std::string::npos ? "\"" + target + "\"" : target;
  if (!arguments.empty()) command += " " + arguments;
  return command;
}

// A command text split into a shortcut's target and arguments: a quoted
// target ends at its closing quote; otherwise the whole text when it names an
// existing file, else the longest part before a blank that does; when none
// does, the whole text is the target.
void SplitCommand(const std::string& command, std::string& target, std::string& arguments) {
  // Trims spaces only; tabs and other white space stay part of the text.
  auto trim = [](std::string s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  std::string text = trim(command);
  if (!text.empty() && text[0] == '"') {
    size_t close = text.find('"', 1);
    // close - 1 is the length between the quotes: in "\"a b\" /x" close is 4 and the target is "a
    // b". Without a closing quote, the rest after the opening quote is the target and there are no
    // arguments.
    target = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    arguments = close == std::string::npos ? "" : trim(text.substr(close + 1));
    return;
  }
  target = text;
  arguments.clear();
  // The whole text is tried first, so an existing path with blanks stays one target with no
  // arguments.
  if (PathExists(text)) return;
  // Walks the blanks from right to left, so the longest existing prefix wins: "C:\Program
  // Files\a.exe /min" tries "C:\Program Files\a.exe" before "C:\Program". The blank > 0 test stops
  // the loop before blank - 1 could wrap around.
  for (size_t blank = text.rfind(' '); blank != std::string::npos && blank > 0; blank = text.rfind(' ', blank - 1)) {
    if (PathExists(text.substr(0, blank))) {
      target = text.substr(0, blank);
      arguments = trim(text.substr(blank + 1));
      return;
    }
  }
}

// The page's bar in the status bar's left slot, shown while Apply or the
// removal of several rows works through the list.
class BusyBar {
public:
  // Shows the bar when constructed and hides it when destroyed, so every way out of Apply or
  // Remove hides it. A step count of 0 still gets a range of 0..1.
  explicit BusyBar(int steps) : bar_(Item(IDC_SU_PROGRESS)) {
    if (!bar_) return;
    SendMessageA(bar_, PBM_SETRANGE32, 0, steps > 0 ? steps : 1);
    SendMessageA(bar_, PBM_SETPOS, 0, 0);
    ShowWindow(bar_, SW_SHOW);
    // Repaints at once, because the work that follows runs on this thread without handling
    // messages, and a queued paint would not arrive until it ends.
    UpdateWindow(bar_);
  }
  ~BusyBar() {
    if (bar_) ShowWindow(bar_, SW_HIDE);
  }
  // A copy would hide the shared bar when it is destroyed while the original is still counting.
  BusyBar(const BusyBar&) = delete;
  BusyBar& operator=(const BusyBar&) = delete;
  void Set(int done) {
    if (!bar_) return;
    SendMessageA(bar_, PBM_SETPOS, done, 0);
    UpdateWindow(bar_);
  }

private:
  HWND bar_;
};

// Shows nothing for an empty list; otherwise one warning with heading 9400 and one line per
// problem (name and reason through format 9426).
void ReportProblems(const std::vector<Problem>& problems) {
  if (problems.empty()) return;
  std::string text = Lang("9400");
  for (const Problem& p : problems) text += "\n" + FormatText(LangText("9426"), {p.name, OutcomeReason(p.outcome)});
  ShowWarningText(text);
}

// Moves every row whose check state differs from its listed state. Selected
// rows' entries are returned as they stand afterwards (for Remove).
std::vector<startup::Entry> ApplyCheckStates(std::vector<Problem>& problems,
                                             std::vector<std::pair<std::string, bool>>* applied = nullptr) {
  // Each row is copied with its listed entry, check state and selection before anything moves,
  // because the engine changes the places while the rows stay as listed until the caller
  // refreshes. Rows that map to no entry are skipped, so the indices of rows, selected and moved
  // agree with each other but not with list row numbers.
  HWND list = Item(IDC_SU_LIST);
  std::vector<startup::RowState> rows;
  std::vector<bool> selected;
  int count = list ? ListView_GetItemCount(list) : 0;
  for (int row = 0; row < count; ++row) {
    const startup::Entry* entry = EntryOfRow(list, row);
    if (!entry) continue;
    rows.push_back({*entry, RowChecked(list, row)});
    selected.push_back(RowSelected(list, row));
  }
  std::vector<bool> moved(rows.size(), false);
  BusyBar bar(static_cast<int>(rows.size()));
  // Only Done marks a row as moved and as applied; any outcome other than Done or Unchanged is
  // recorded as a problem. The bar goes to the reported row + 1.
  startup::ApplyStates(Places(), rows, [&](size_t row, startup::Outcome outcome) {
    if (outcome == startup::Outcome::Done) {
      moved[row] = true;
      if (applied) applied->push_back({rows[row].listed.name, rows[row].wanted});
    }
    if (!Succeeded(outcome)) problems.push_back({rows[row].listed.name, outcome});
    bar.Set(static_cast<int>(row) + 1);
  });
  std::vector<startup::Entry> chosen;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!selected[i]) continue;
    startup::Entry entry = rows[i].listed;
    // A selected row that moved is returned in its new state, so Remove looks where it is now: a
    // row listed disabled in the twin and checked before Remove is searched for in the enabled
    // place.
    if (moved[i]) entry.enabled = rows[i].wanted;
    chosen.push_back(entry);
  }
  return chosen;
}

// One message after Apply: what was applied, and what was not and why.
std::string ApplySummary(const std::vector<std::pair<std::string, bool>>& applied,
                         const std::vector<Problem>& problems) {
  // Gives text 9812 alone when nothing was applied and nothing failed. Otherwise the applied names
  // come with 9814 or 9815 according to their new state, the problems follow after a blank line
  // under 9400, and 9816 closes the text only when something was applied.
  std::string text;
  if (!applied.empty()) {
    text = Lang("9811");
    for (const auto& [name, enabled] : applied)
      text += "\n" + FormatText(LangText("9426"), {name, Lang(enabled ? "9814" : "9815")});
  }
  if (!problems.empty()) {
    if (!text.empty()) text += "\n\n";
    text += Lang("9400");
    for (const Problem& p : problems) text += "\n" + FormatText(LangText("9426"), {p.name, OutcomeReason(p.outcome)});
  }
  if (text.empty()) return Lang("9812");
  if (!applied.empty()) text += "\n\n" + Lang("9816");
  return text;
}

// After confirmation, the list is refreshed before the summary appears, so the rows behind the
// message already show the new places; the icon becomes a warning when any row failed.
void ApplyStartup() {
  if (!AskYesNo("137")) return;
  std::vector<Problem> problems;
  std::vector<std::pair<std::string, bool>> applied;
  ApplyCheckStates(problems, &applied);
  RefreshStartupList();
  ShowMessageText(ApplySummary(applied, problems), "274",
                  MB_OK | (problems.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
  ShowStartupStatus();
}

// Pending check states are applied before the question, so they stay applied even when the answer
// is no. One entry is asked about by name and location, several by count. If no selected row maps
// to an entry, nothing is asked and only the refresh and report run.
void RemoveStartup() {
  HWND list = Item(IDC_SU_LIST);
  int count = list ? static_cast<int>(ListView_GetSelectedCount(list)) : 0;
  if (count == 0) {
    ShowWarning("350");
    return;
  }
  std::vector<Problem> problems;
  std::vector<startup::Entry> chosen = ApplyCheckStates(problems);
  bool yes = false;
  if (chosen.size() == 1) {
    yes = AskYesNoText(FormatText(LangText("9402"), {chosen[0].name, LocationName(chosen[0].location)}));
  } else if (!chosen.empty()) {
    yes = AskYesNoText(FormatText(LangText("9403"), {static_cast<int>(chosen.size())}));
  }
  if (yes) {
    // A single removal passes 0 steps, so the bar stays at its start and only a batch advances it.
    BusyBar bar(chosen.size() > 1 ? static_cast<int>(chosen.size()) : 0);
    int done = 0;
    for (const startup::Entry& entry : chosen) {
      startup::Outcome outcome = RemoveStartupEntry(entry);
      if (!Succeeded(outcome)) problems.push_back({entry.name, outcome});
      if (chosen.size() > 1) {
        bar.Set(++done);
        Sleep(1);
      }
    }
  }
  // Refreshed even after a "no", since applying the check states may already have moved entries.
  RefreshStartupList();
  ReportProblems(problems);
  ShowStartupStatus();
}

// Double click: the folder of the command in the explorer, or the properties
// of a command without a folder.
void OpenStartupRow(int row) {
  // Reads the command column as shown.
  std::string command = RowText(Item(IDC_SU_LIST), row, 1);
  size_t slash = command.rfind('\\');
  if (slash == std::string::npos) {
    // The properties of the program the search path finds; never the program itself.
    char found[MAX_PATH] = {};
    // When the buffer is too small SearchPathA returns the size it needs, so a length of MAX_PATH
    // or more, like 0, falls back to the command as typed.
    DWORD length = SearchPathA(nullptr, command.c_str(), nullptr, MAX_PATH, found, nullptr);
    std::string path = length && length < MAX_PATH ? std::string(found) : command;
    DWORD error = 0;
    if (ShowItemProperties(Host().window, path, &error) == PropertiesShown::No) {
      ShowWarningText(FormatText(LangText("9271"), {command, SystemErrorText(error)}));
    }
    return;
  }
  // The folder keeps its trailing backslash, e.g. "\"C:\Program Files\App\app.exe\" /min" gives
  // "\"C:\Program Files\App\", and the leading quote is dropped below. A folder that starts with
  // "%" holds an unexpanded variable and is not opened.
  std::string folder = command.substr(0, slash + 1);
  if (folder[0] == '%') return;
  if (folder[0] == '"') folder.erase(0, 1);
  RunTool(folder.c_str(), "", "explore");
}

// ---- the add/edit dialog -------------------------------------------------------

struct EditContext {
  // RunEditDialog fills the context on its stack and passes it to the dialog as its creation
  // parameter; it stays alive for the whole modal dialog. For a readable shortcut, shownCommand is
  // the joined target and arguments, not the listed command.
  bool edit = false;
  startup::Entry old;          // the entry as listed (where it is now)
  bool shownEnabled = true;    // the enabled box as the dialog opened
  std::string shownCommand;    // the command box as the dialog opened
  bool shortcut = false;       // a Startup-folder shortcut that could be read
  LinkFields link;             // its stored fields
};

// Stay keeps the dialog open for correction, Saved closes it with IDOK and leads to a refresh, and
// Unchanged closes it like Cancel.
enum class SaveResult { Stay, Saved, Unchanged };

void SaveWarning(HWND dialog, const std::string& name, const std::string& reason) {
  // The dialog owns the message box, so the box is modal to it and not to the main window.
  ShowMessageText(FormatText(LangText("9404"), {name, reason}), "53", MB_OK | MB_ICONWARNING, dialog);
}

// Edit of a Startup-folder file. A shortcut keeps its fields: a new name
// renames it, another place moves it, a new command changes only its target
// and arguments. A file that is not a shortcut is never turned into one: it
// can be renamed or moved between the Startup folders, nothing else. Nothing
// is deleted except through the Recycle Bin.
SaveResult SaveFolderEdit(HWND dialog, const EditContext& context, const startup::NewEntry& now) {
  const startup::Entry& old = context.old;
  const bool commandChanged = now.command != context.shownCommand;
  const bool nameChanged = now.name != old.name;
  // An enabled box left as it opened keeps the listed state. The box starts from the row's check,
  // which may differ from where the file is: a file listed as enabled and unchecked in the list,
  // then only renamed, stays in the Startup folder.
  const bool enabled = now.enabled == context.shownEnabled ? old.enabled : now.enabled;
  const std::string oldPath = FolderOfPlace(old.location, old.enabled) + "\\" + old.name;
  if (!PathExists(oldPath)) {
    SaveWarning(dialog, old.name, OutcomeReason(startup::Outcome::NotFound));
    return SaveResult::Stay;
  }
  // A file that is not a readable shortcut cannot take a new command or leave the folder places,
  // so both are refused before anything is touched.
  if (!context.shortcut && (commandChanged || !IsFolderPlace(now.location))) {
    ShowWarningText(FormatText(LangText("9810"), {old.name}));
    return SaveResult::Stay;
  }
  if (!IsFolderPlace(now.location)) {
    // A shortcut becomes a registry value or a win.ini item: written first,
    // then the shortcut goes to the Recycle Bin.
    startup::NewEntry entry = now;
    entry.enabled = enabled;
    // Written first, so a collision or failure keeps the dialog open and the shortcut untouched;
    // once the new entry exists, a failed recycle only warns and the save still counts.
    startup::Outcome written = startup::AddEntry(Places(), entry);
    if (written != startup::Outcome::Done) {
      SaveWarning(dialog, now.name, OutcomeReason(written));
      return SaveResult::Stay;
    }
    if (!RecycleFile(oldPath)) SaveWarning(dialog, old.name, OutcomeReason(startup::Outcome::RemoveFailed));
    else RemoveTwinWhenEmpty(old.location, old.enabled);
    return SaveResult::Saved;
  }
  std::string name = old.name;
  // A shortcut's new name goes through ShortcutFileName, so "Tool" and "Tool.lnk" both become
  // "Tool.lnk"; any other file takes the typed name as it is.
  if (nameChanged) name = context.shortcut ? startup::ShortcutFileName(now.name) : now.name;
  const std::string folder = FolderOfPlace(now.location, enabled);
  const std::string newPath = folder + "\\" + name;
  if (newPath != oldPath) {
    // Fails harmlessly when the folder already exists.
    CreateDirectoryA(folder.c_str(), nullptr);  // the "-" twin may be missing
    // The case-insensitive comparison lets a rename that changes only case ("tool.lnk" to
    // "Tool.lnk") go ahead, although PathExists finds the old file under the new name.
    if (lstrcmpiA(newPath.c_str(), oldPath.c_str()) != 0 && PathExists(newPath)) {
      SaveWarning(dialog, name, OutcomeReason(startup::Outcome::Collision));
      return SaveResult::Stay;
    }
    if (!MoveFileA(oldPath.c_str(), newPath.c_str())) {
      SaveWarning(dialog, name, OutcomeReason(startup::Outcome::WriteFailed));
      return SaveResult::Stay;
    }
    // The old twin is tried only when the file left that folder; a rename inside the twin leaves
    // it holding the file.
    if (folder != FolderOfPlace(old.location, old.enabled)) RemoveTwinWhenEmpty(old.location, old.enabled);
  }
  // The command changes after the move and at newPath, so it acts on the file where it is now; a
  // failure here only warns, since the rename or move has already happened.
  if (context.shortcut && commandChanged) {
    std::string target, arguments;
    SplitCommand(now.command, target, arguments);
    if (!SetLinkCommand(newPath.c_str(), target, arguments))
      SaveWarning(dialog, name, OutcomeReason(startup::Outcome::WriteFailed));
  }
  return SaveResult::Saved;
}

std::string DialogText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  int length = control ? GetWindowTextLengthA(control) : 0;
  // One extra character for the terminator GetWindowTextA writes, then cut back to the text's
  // length; a missing control gives "".
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (length) GetWindowTextA(control, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

SaveResult SaveDialogEntry(HWND dialog, const EditContext& context) {
  startup::NewEntry now;
  now.name = DialogText(dialog, IDC_SU_NAME);
  now.command = DialogText(dialog, IDC_SU_COMMAND);
  // The combo lists the locations in index order (EditDialogProc), so its selection is the
  // location index.
  now.location = static_cast<int>(SendDlgItemMessageA(dialog, IDC_SU_LOCATION, CB_GETCURSEL, 0, 0));
  now.enabled = IsDlgButtonChecked(dialog, IDC_SU_ENABLED) == BST_CHECKED;
  if (now.name.empty() || now.command.empty()) {
    ShowWarning("90", "91");
    return SaveResult::Stay;
  }
  if (context.edit) {
    // OK with nothing changed writes nothing.
    if (now.name == context.old.name && now.command == context.shownCommand &&
        now.location == context.old.location && now.enabled == context.shownEnabled)
      return SaveResult::Unchanged;
    if (IsFolderPlace(context.old.location)) return SaveFolderEdit(dialog, context, now);
    // The enabled box left as it was keeps the entry where it is.
    if (now.enabled == context.shownEnabled) now.enabled = context.old.enabled;
  }
  startup::Outcome outcome = context.edit ? startup::EditEntry(Places(), context.old, now)
                                          : startup::AddEntry(Places(), now);
  if (outcome == startup::Outcome::Done) return SaveResult::Saved;
  SaveWarning(dialog, now.name, OutcomeReason(outcome));
  // Written but the old entry stayed: the dialog's work is done.
  return outcome == startup::Outcome::RemoveFailed ? SaveResult::Saved : SaveResult::Stay;
}

INT_PTR CALLBACK EditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The context pointer is kept in the dialog's user data for the WM_COMMAND handler; a
      // command arriving before this point finds null and IDOK is then ignored.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const auto* context = reinterpret_cast<const EditContext*>(lParam);
      SetWindowTextA(dialog, LangText(context->edit ? "87" : "88"));
      SetDlgItemTextA(dialog, IDC_SU_NAME_LABEL, LangText("524"));
      SetDlgItemTextA(dialog, IDC_SU_COMMAND_LABEL, LangText("525"));
      SetDlgItemTextA(dialog, IDC_SU_LOCATION_LABEL, LangText("526"));
      SetDlgItemTextA(dialog, IDC_SU_ENABLED, LangText("527"));
      SetDlgItemTextA(dialog, IDCANCEL, LangText("161"));
      for (int location = 0; location < startup::kLocationCount; ++location)
        SendDlgItemMessageA(dialog, IDC_SU_LOCATION, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(LocationName(location).c_str()));
      // Add starts at location 0 with the box checked; edit starts at the listed location and the
      // row's check state.
      int location = context->edit ? context->old.location : 0;
      SendDlgItemMessageA(dialog, IDC_SU_LOCATION, CB_SETCURSEL, location, 0);
      CheckDlgButton(dialog, IDC_SU_ENABLED, !context->edit || context->shownEnabled ? BST_CHECKED : BST_UNCHECKED);
      if (context->edit) {
        SetDlgItemTextA(dialog, IDC_SU_NAME, context->old.name.c_str());
        SetDlgItemTextA(dialog, IDC_SU_COMMAND, context->shownCommand.c_str());
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const auto* context = reinterpret_cast<const EditContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
      switch (LOWORD(wParam)) {
        case IDC_SU_BROWSE: {
          // The browse starts at "c:\" and puts the chosen path into the command box unquoted.
          std::string file = ChooseFile(dialog, "89", "c:\\");
          if (!file.empty()) SetDlgItemTextA(dialog, IDC_SU_COMMAND, file.c_str());
          return TRUE;
        }
        case IDOK:
          if (context) {
            SaveResult result = SaveDialogEntry(dialog, *context);
            if (result == SaveResult::Saved) EndDialog(dialog, IDOK);
            if (result == SaveResult::Unchanged) EndDialog(dialog, IDCANCEL);
          }
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
    }
  }
  // Unhandled messages return FALSE so the default dialog handling processes them.
  return FALSE;
}

void RunEditDialog(bool edit) {
  EditContext context;
  context.edit = edit;
  if (edit) {
    HWND list = Item(IDC_SU_LIST);
    // Edit needs a selected row that maps to a current entry; otherwise the same warning as for a
    // missing selection.
    const startup::Entry* entry = EntryOfRow(list, FirstSelectedRow(list));
    if (!entry) {
      ShowWarning("350");
      return;
    }
    context.old = *entry;
    // The box shows the row's check state as it is now, not the listed state, so an unapplied
    // change to the check is visible in the dialog.
    context.shownEnabled = RowChecked(list, FirstSelectedRow(list));
    context.shownCommand = entry->command;
    // Only ".lnk" files in the folder places are read as shortcuts; when reading fails, the entry
    // is edited as a plain file.
    if (IsFolderPlace(entry->location) && EndsWithNoCase(entry->name, ".lnk")) {
      std::string path = FolderOfPlace(entry->location, entry->enabled) + "\\" + entry->name;
      context.shortcut = ReadLinkFields(path.c_str(), context.link);
      if (context.shortcut) context.shownCommand = JoinCommand(context.link.target, context.link.arguments);
    }
  }
  if (DialogBoxParamA(Host().instance, MAKEINTRESOURCEA(IDD_SUREGEDIT), Host().window, EditDialogProc,
                      reinterpret_cast<LPARAM>(&context)) == IDOK) {
    RefreshStartupList();
    ShowStartupStatus();
  }
}

// ---- locations -----------------------------------------------------------------------

void FillLocations() {
  // Each row's identity is its location index, so SaveLocations finds the eleven rows by identity
  // in any order. The flag stays set from the deletion through the last check.
  HWND list = Item(IDC_SU_LOCATIONS);
  if (!list) return;
  g.fillingLocations = true;
  ListView_DeleteAllItems(list);
  startup::LocationSwitches shown = startup::ReadLocationSwitches(SettingsFile());
  for (int location = 0; location < startup::kLocationCount; ++location) {
    const startup::Location* place = startup::GetLocation(location);
    // GetLocation cannot return null here, because the loop stays inside 0..kLocationCount - 1.
    int row = AddIdentityRow(list, location, {Lang(place->nameKey), Lang(place->descriptionKey)}, RowImage(location));
    SetRowChecked(list, row, shown[static_cast<size_t>(location)]);
  }
  g.fillingLocations = false;
}

// Reads all eleven checks and writes the whole set each time one changes.
void SaveLocations() {
  HWND list = Item(IDC_SU_LOCATIONS);
  startup::LocationSwitches shown{};
  for (int location = 0; location < startup::kLocationCount; ++location)
    shown[static_cast<size_t>(location)] = IdentityChecked(list, location);
  startup::WriteLocationSwitches(SettingsFile(), shown);
}

// ---- processes -------------------------------------------------------------------------

const procs::ProcessRecord* SelectedProcess() {
  // Returns a pointer into g.processes, valid until the next RefreshProcessList refills it.
  HWND list = Item(IDC_PROC_LIST);
  int row = FirstSelectedRow(list);
  if (row < 0) return nullptr;
  // Rows sort by any column: the row's process id names its record.
  return procs::FindRecordByPid(g.processes, static_cast<DWORD>(RowIdentity(list, row)));
}

std::string RefusalText(procs::Refusal refusal, const std::string& name) {
  switch (refusal) {
    case procs::Refusal::IdleEntry: return Lang("9430");
    case procs::Refusal::OwnProcess: return Lang("9431");
    // Only the system-process refusal names the process.
    case procs::Refusal::SystemProcess: return FormatText(LangText("9432"), {name});
    default: return "";
  }
}

// Works on a copy of the record, so nothing after the questions depends on g.processes staying as
// it is.
void EndSelectedProcess(bool kill) {
  const procs::ProcessRecord* found = SelectedProcess();
  if (!found) {
    ShowWarning("1227");
    return;
  }
  procs::ProcessRecord record = *found;
  procs::Refusal refusal = procs::CheckEndRefusal(record);
  if (refusal != procs::Refusal::None) {
    ShowWarningText(RefusalText(refusal, record.name));
    return;
  }
  if (!AskYesNoText(Lang(kill ? "1444" : "1445") + " " + record.name + Lang("1446"))) return;
  // The handle is opened before the process is ended, so the one-second wait below can let it exit
  // before the list is refreshed; when the open fails there is no wait.
  win::Handle process(OpenProcess(SYNCHRONIZE, FALSE, record.pid));
  procs::EndResult result;
  if (kill) {
    result = procs::KillProcess(record, &refusal);
  } else {
    result = procs::CloseProcess(record, [](const procs::ProcessRecord& r) {
      return AskYesNoText(FormatText(LangText("9433"), {r.name}));
    }, &refusal);
  }
  if (result == procs::EndResult::Refused) ShowWarningText(RefusalText(refusal, record.name));
  if (result == procs::EndResult::Failed) ShowWarning("1228", "231");
  if (process) WaitForSingleObject(process.get(), 1000);
  RefreshProcessList(true);
}

void RunProgram() {
  std::string file = ChooseFile(Host().window, "102");
  if (!file.empty()) RunTool(file.c_str());
}

// Column 3 holds the path; a row whose path could not be read shows the locked text, which has no
// backslash, so nothing opens.
void OpenProcessFolder() {
  HWND list = Item(IDC_PROC_LIST);
  int row = FirstSelectedRow(list);
  if (row < 0) {
    ShowWarning("1227");
    return;
  }
  std::string path = RowText(list, row, 3);
  size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return;
  RunTool(path.substr(0, slash + 1).c_str(), "", "explore");
}

// ---- services --------------------------------------------------------------------

int ServiceFilter() {
  // Clamps the stored option to the five filter buttons, so a stored 7 or -1 becomes 0.
  int filter = ReadOption("Services", 0);
  return filter < 0 || filter > 4 ? 0 : filter;
}

std::string SelectedServiceName() {
  HWND list = Item(IDC_SVC_LIST);
  int row = FirstSelectedRow(list);
  return row < 0 ? "" : RowText(list, row, 1);
}

void ShowServiceOutcome(procs::ServiceOutcome outcome, const std::string& name) {
  // The two refusals that name the service get formatted texts; any other outcome uses its message
  // key pair, and a text key of 0 shows nothing.
  if (outcome == procs::ServiceOutcome::RefusedBootOrSystem) {
    ShowWarningText(FormatText(LangText("9440"), {name}));
    return;
  }
  if (outcome == procs::ServiceOutcome::UndoExportFailed) {
    ShowWarningText(FormatText(LangText("9441"), {name}));
    return;
  }
  procs::MessageKeys keys = procs::OutcomeMessage(outcome);
  if (!keys.text) return;
  std::string text = std::to_string(keys.text);
  std::string caption = std::to_string(keys.caption);
  ShowMessage(text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

// The undo file of a deleted service: a new file in the program's undo folder.
// A deleted service's key goes into an undo set of its own, "ServiceEntries-"
// + seconds, checked like every registry undo file and listed by the undo tab
// of Scan Registry, from where it can be restored.
bool ExportServiceKey(const std::string& fullKey, const std::string&) {
  // Only keys below HKEY_LOCAL_MACHINE are exported: "HKEY_LOCAL_MACHINE\SYSTEM\...\Svc" gives the
  // subkey "SYSTEM\...\Svc", and any other root returns false. The second parameter is not used.
  const std::string machine = "HKEY_LOCAL_MACHINE\\";
  if (fullKey.compare(0, machine.size(), machine) != 0) return false;
  scanreg::UndoSet set(std::string(InstallDir()) + "\\undo", "ServiceEntries-", true);
  set.pumpMessages = true;
  return scanreg::ExportUndoFile(set, scanreg::UndoFilePrefix("Serv", HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE,
                                 fullKey.substr(machine.size()), 0);
}

void ServiceCommand(int id) {
  // Install needs no selection; every other command needs a selected service name and a
  // confirmation.
  if (id == IDC_SVC_INSTALL) {
    std::string file = ChooseFile(Host().window, "1438");
    if (file.empty()) return;
    std::string name;
    ShowServiceOutcome(procs::InstallServiceFile(file, &name), name);
    RefreshServiceList();
    return;
  }
  std::string name = SelectedServiceName();
  if (name.empty()) {
    ShowWarning("1431");
    return;
  }
  // Start asks 1432, stop 1434, delete 1435; the three start-type commands share 1441.
  const char* question = id == IDC_SVC_START ? "1432" : id == IDC_SVC_STOP ? "1434" : id == IDC_SVC_DELETE ? "1435" : "1441";
  if (!AskYesNoText(Lang(question) + " " + name + Lang("1433"))) return;
  procs::ServiceOutcome outcome;
  switch (id) {
    case IDC_SVC_START: outcome = procs::StartServiceNamed(name); break;
    case IDC_SVC_STOP: outcome = procs::StopServiceNamed(name); break;
    case IDC_SVC_DELETE: outcome = procs::DeleteServiceNamed(name, std::string(), ExportServiceKey); break;
    case IDC_SVC_AUTOMATIC: outcome = procs::SetServiceStartType(name, SERVICE_AUTO_START); break;
    case IDC_SVC_MANUAL: outcome = procs::SetServiceStartType(name, SERVICE_DEMAND_START); break;
    // The switch is reached only for the seven service commands, so the default is the Disable
    // button.
    default: outcome = procs::SetServiceStartType(name, SERVICE_DISABLED); break;
  }
  ShowServiceOutcome(outcome, name);
  RefreshServiceList();
}

void ChooseServiceFilter(int filter) {
  WriteOption("Services", filter);
  RefreshServiceList();
}

// ---- detail lines ------------------------------------------------------------------

void ShowDetails(int listId, int row) {
  // Each list fills three detail lines from its columns: a process shows "[pid ] name - memory",
  // then its path, then its title; a service shows pid, name, display name, state and start type,
  // then its description, then its program path.
  HWND list = Item(listId);
  if (!list || row < 0) return;
  if (listId == IDC_PROC_LIST) {
    SetDlgItemTextA(
        Host().window, IDC_PROC_DETAIL1,
        ("[" + RowText(list, row, 0) + " ] " + RowText(list, row, 1) + " - " + RowText(list, row, 2)).c_str());
    SetDlgItemTextA(Host().window, IDC_PROC_DETAIL1 + 1, RowText(list, row, 3).c_str());
    SetDlgItemTextA(Host().window, IDC_PROC_DETAIL1 + 2, RowText(list, row, 4).c_str());
  } else {
    SetDlgItemTextA(Host().window, IDC_SVC_DETAIL1,
                    (RowText(list, row, 0) + " [ " + RowText(list, row, 1) + " ] " + RowText(list, row, 2) + " " +
                     RowText(list, row, 3) + " " + RowText(list, row, 4)).c_str());
    SetDlgItemTextA(Host().window, IDC_SVC_DETAIL1 + 1, RowText(list, row, 5).c_str());
    SetDlgItemTextA(Host().window, IDC_SVC_DETAIL1 + 2, RowText(list, row, 6).c_str());
  }
}

// ---- tabs ----------------------------------------------------------------------------

void ShowTabStatus(int tab) {
  // The process and service tabs set their status inside their refresh functions, so nothing is
  // set for them here.
  if (tab == kStartupTab) ShowStartupStatus();
  if (tab == kLocationTab) SetStatus(1, " ");
}

void TabChanged(int tab) {
  // Every switch to a list tab lists it anew; the locations tab is not refilled, since its checks
  // are saved as they change.
  if (tab == kProcessTab) RefreshProcessList(true);
  if (tab == kServiceTab) RefreshServiceList();
  if (tab == kStartupTab) RefreshStartupList();
  ShowTabStatus(tab);
}

// ---- building ------------------------------------------------------------------------

void BuildStartupTab() {
  // The column order (name, command, location) is the order in which RefreshStartupList gives its
  // cells.
  HWND list = CreateList(IDC_SU_LIST, 0, LVS_EX_CHECKBOXES, kStartupTab);
  if (list) {
    AddListColumn(list, 0, Lang("332"), 140);
    AddListColumn(list, 1, Lang("333"), 190);
    AddListColumn(list, 2, Lang("334"), 150);
  }
  CreatePageButton(kPage, kStartupTab, IDC_SU_REFRESH, "318", "319");
  CreatePageButton(kPage, kStartupTab, IDC_SU_APPLY, "320", "321");
  CreatePageButton(kPage, kStartupTab, IDC_SU_ADD, "29", "322");
  CreatePageButton(kPage, kStartupTab, IDC_SU_EDIT, "323", "324");
  CreatePageButton(kPage, kStartupTab, IDC_SU_REMOVE, "282", "325");
  CreatePageButton(kPage, kStartupTab, IDC_SU_HELP, "10", "11");
  CreateProgressBar(kPage, IDC_SU_PROGRESS, ProgressSlot::Left);
}

void BuildProcessTab() {
  HWND list = CreateList(IDC_PROC_LIST, LVS_SINGLESEL, 0, kProcessTab);
  if (list) {
    AddListColumn(list, 0, Lang("9450"), 70);
    AddListColumn(list, 1, Lang("9451"), 110);
    AddListColumn(list, 2, Lang("9452"), 70);
    AddListColumn(list, 3, Lang("9453"), 200);
    AddListColumn(list, 4, Lang("9454"), 160);
  }
  for (int line = 0; line < 3; ++line) CreateStatic(IDC_PROC_DETAIL1 + line, 0, kProcessTab);
  CreatePageButton(kPage, kProcessTab, IDC_PROC_REFRESH, "318", "319");
  CreatePageButton(kPage, kProcessTab, IDC_PROC_RUN, "9410", "9411");
  CreatePageButton(kPage, kProcessTab, IDC_PROC_CLOSE, "9412", "9413");
  CreatePageButton(kPage, kProcessTab, IDC_PROC_KILL, "9414", "9415");
}

void BuildServiceTab() {
  for (int filter = 0; filter < 5; ++filter) {
    // WS_GROUP on the first button makes the five one radio group; the stored filter then picks
    // the checked one.
    CreatePageControl(kPage, 0, "BUTTON", Lang(1459 + filter).c_str(),
                      BS_AUTORADIOBUTTON | (filter == 0 ? WS_GROUP : 0), IDC_SVC_FILTER0 + filter);
    AddTabControl(kPage, kServiceTab, IDC_SVC_FILTER0 + filter);
  }
  CheckRadioButton(Host().window, IDC_SVC_FILTER0, IDC_SVC_FILTER0 + 4, IDC_SVC_FILTER0 + ServiceFilter());
  CreateStatic(IDC_SVC_LABEL, 0, kServiceTab);
  if (Host().boldFont) SendMessageA(Item(IDC_SVC_LABEL), WM_SETFONT, reinterpret_cast<WPARAM>(Host().boldFont), FALSE);
  HWND list = CreateList(IDC_SVC_LIST, LVS_SINGLESEL, 0, kServiceTab);
  if (list) {
    const int widths[7] = {44, 100, 150, 70, 70, 200, 200};
    // Keys 9455..9461 head the seven columns in the order of the cells RefreshServiceList adds.
    for (int column = 0; column < 7; ++column) AddListColumn(list, column, Lang(9455 + column), widths[column]);
  }
  for (int line = 0; line < 3; ++line) CreateStatic(IDC_SVC_DETAIL1 + line, 0, kServiceTab);
  CreatePageButton(kPage, kServiceTab, IDC_SVC_REFRESH, "318", "319");
  CreatePageButton(kPage, kServiceTab, IDC_SVC_START, "9416", "588");
  CreatePageButton(kPage, kServiceTab, IDC_SVC_STOP, "9417", "589");
  CreatePageButton(kPage, kServiceTab, IDC_SVC_DELETE, "282", "9418");
  CreatePageButton(kPage, kServiceTab, IDC_SVC_INSTALL, "9419", "9438");
  CreatePageButton(kPage, kServiceTab, IDC_SVC_AUTOMATIC, "9435", "1398");
  CreatePageButton(kPage, kServiceTab, IDC_SVC_MANUAL, "9436", "1400");
  CreatePageButton(kPage, kServiceTab, IDC_SVC_DISABLE, "9437", "1402");
}

void BuildLocationTab() {
  // The startup list owns the image list both show (FillPage); this one must not free it.
  HWND list = CreateList(IDC_SU_LOCATIONS, LVS_SINGLESEL | LVS_SHAREIMAGELISTS, LVS_EX_CHECKBOXES, kLocationTab);
  if (!list) return;
  AddListColumn(list, 0, Lang("9470"), 280);
  AddListColumn(list, 1, Lang("207"), 215);
}

// Base rectangles inside the tab control (window 160 narrower, 94 lower than
// its default size); lists grow with the window, button rows follow its bottom.
void LayOut() {
  // The startup buttons sit 82 apart and are 78 wide, so the fifth starts at 112 + 4 * 82 = 440;
  // the eight service buttons fit the same width at 62 apart and 59 wide.
  const Share n = Share::None, f = Share::Full;
  AddLayout(IDC_SU_TAB, {104, 7, 512, 337, n, n, f, f});
  AddLayout(IDC_SU_LIST, {112, 36, 496, 250, n, n, f, f});
  AddLayout(IDC_SU_LOCATIONS, {112, 36, 496, 290, n, n, f, f});
  AddLayout(IDC_PROC_LIST, {112, 36, 496, 196, n, n, f, f});
  AddLayout(IDC_SVC_LIST, {112, 72, 496, 160, n, n, f, f});
  for (int filter = 0; filter < 5; ++filter) AddLayout(IDC_SVC_FILTER0 + filter, {112 + filter * 99, 34, 97, 16});
  AddLayout(IDC_SVC_LABEL, {112, 54, 496, 16, n, n, f, n});
  for (int line = 0; line < 3; ++line) {
    AddLayout(IDC_PROC_DETAIL1 + line, {114, 238 + line * 16, 492, 15, n, f, f, n});
    AddLayout(IDC_SVC_DETAIL1 + line, {114, 238 + line * 16, 492, 15, n, f, f, n});
  }
  const int startupButtons[] = {IDC_SU_REFRESH, IDC_SU_APPLY, IDC_SU_ADD, IDC_SU_EDIT, IDC_SU_REMOVE};
  for (int i = 0; i < 5; ++i) AddLayout(startupButtons[i], {112 + i * 82, 294, 78, 28, n, f, n, n});
  AddLayout(IDC_SU_HELP, {530, 294, 78, 28, f, f, n, n});
  const int processButtons[] = {IDC_PROC_REFRESH, IDC_PROC_RUN, IDC_PROC_CLOSE, IDC_PROC_KILL};
  for (int i = 0; i < 4; ++i) AddLayout(processButtons[i], {112 + i * 82, 294, 78, 28, n, f, n, n});
  const int serviceButtons[] = {IDC_SVC_REFRESH, IDC_SVC_START,     IDC_SVC_STOP,   IDC_SVC_DELETE,
                                IDC_SVC_INSTALL, IDC_SVC_AUTOMATIC, IDC_SVC_MANUAL, IDC_SVC_DISABLE};
  for (int i = 0; i < 8; ++i) AddLayout(serviceButtons[i], {112 + i * 62, 294, 59, 28, n, f, n, n});
}

void BuildPage() {
  // Emptied because every list is created anew without rows, so no earlier entry or record can be
  // reached through stale item data.
  g.entries.clear();
  g.processes.clear();
  AddTabStrip(kPage, IDC_SU_TAB, {Lang("346"), Lang("347"), Lang("348"), Lang("9471")});
  BuildStartupTab();
  BuildProcessTab();
  BuildServiceTab();
  BuildLocationTab();
  LayOut();
}

// The icons of the startup and location rows and the locations, when the page
// is first shown; the other lists are filled when their tab is shown.
void FillPage() {
  // The icons are added in RowImage's order; an icon that fails to load shifts every later
  // position down by one. ImageList_AddIcon copies the icon, so the loaded one is destroyed at
  // once.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
  for (int icon : {IDI_SU_FOLDER, IDI_SU_USERKEY, IDI_SU_MACHINEKEY, IDI_SU_WININI}) {
    if (HICON image = static_cast<HICON>(LoadImageA(Host().instance, MAKEINTRESOURCEA(icon), IMAGE_ICON, 16, 16, 0))) {
      ImageList_AddIcon(images, image);
      DestroyIcon(image);
    }
  }
  // Both lists show this one image list; only the startup list frees it, since the locations list
  // is created with LVS_SHAREIMAGELISTS.
  ListView_SetImageList(Item(IDC_SU_LIST), images, LVSIL_SMALL);
  ListView_SetImageList(Item(IDC_SU_LOCATIONS), images, LVSIL_SMALL);
  FillLocations();
}

void EnterPage() {
  int tab = CurrentTab();
  if (tab == kStartupTab) RefreshStartupList();
  if (tab == kProcessTab) RefreshProcessList(true);
  ShowTabStatus(tab);
  // The service list is refreshed after ShowTabStatus, so its own running count is the status that
  // remains.
  if (tab == kServiceTab) RefreshServiceList();
}

// Returns true for every command this page handles.
bool PageCommand(int id, int code, HWND) {
  switch (id) {
    case kSystemReportCommand: WriteSystemReport(); return true;
    case IDC_SU_APPLY: ApplyStartup(); return true;
    case IDC_SU_ADD: RunEditDialog(false); return true;
    case IDC_SU_EDIT: RunEditDialog(true); return true;
    case IDC_SU_REMOVE: RemoveStartup(); return true;
    case IDC_SU_REFRESH: RefreshStartupList(); ShowStartupStatus(); return true;
    case IDC_SU_HELP: OpenHelpContext(kHelpContext); return true;
    case IDC_PROC_REFRESH: RefreshProcessList(true); return true;
    case IDC_PROC_RUN: RunProgram(); return true;
    case IDC_PROC_CLOSE: EndSelectedProcess(false); return true;
    case IDC_PROC_KILL: EndSelectedProcess(true); return true;
    case IDC_PROC_OPENFOLDER: OpenProcessFolder(); return true;
    case IDC_SVC_REFRESH: RefreshServiceList(); return true;
    case IDC_SVC_START: case IDC_SVC_STOP: case IDC_SVC_DELETE: case IDC_SVC_INSTALL:
    case IDC_SVC_AUTOMATIC: case IDC_SVC_MANUAL: case IDC_SVC_DISABLE:
      ServiceCommand(id);
      return true;
    default: break;
  }
  if (id >= IDC_SVC_FILTER0 && id < IDC_SVC_FILTER0 + 5) {
    // Only a click changes the filter; other notifications from the radio buttons are handled and
    // ignored.
    if (code == BN_CLICKED) ChooseServiceFilter(id - IDC_SVC_FILTER0);
    return true;
  }
  return false;
}

bool PageNotify(NMHDR* header, LRESULT*) {
  int id = static_cast<int>(header->idFrom);
  if (id == IDC_SU_LIST) {
    // Delete in the startup list removes the selected rows just like the Remove button.
    if (header->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_DELETE) {
      RemoveStartup();
      return true;
    }
    if (header->code == NM_DBLCLK) {
      int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
      if (row >= 0) OpenStartupRow(row);
      return true;
    }
    return false;
  }
  if (id == IDC_SU_LOCATIONS && header->code == LVN_ITEMCHANGED) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // Saves only when the state-image bits (the check box) changed, so selection and focus changes
    // write nothing; changes made while FillLocations runs are ignored.
    if (!g.fillingLocations && (change->uChanged & LVIF_STATE) &&
        ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
      SaveLocations();
    return true;
  }
  if (id == IDC_PROC_LIST || id == IDC_SVC_LIST) {
    if (header->code == LVN_ITEMCHANGED) {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      // Details are shown when a row becomes selected, and again on each click.
      if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) ShowDetails(id, change->iItem);
      return true;
    }
    if (header->code == NM_CLICK) {
      ShowDetails(id, reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
      return true;
    }
  }
  return false;
}

// ---- system report ------------------------------------------------------------------

std::vector<std::vector<std::string>> ListRows(int listId, int columns) {
  // Returns the first `columns` cell texts of each row; a missing list gives no rows.
  std::vector<std::vector<std::string>> rows;
  HWND list = Item(listId);
  if (!list) return rows;
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < columns; ++column) cells.push_back(RowText(list, row, column));
    rows.push_back(cells);
  }
  return rows;
}

std::vector<report::Section> GatherReport() {
  // The pages whose lists the report reads are built and filled first.
  for (int page : {kMainInfoPage, kScanFilesPage, kStartUpPage, kScanRegistryPage}) EnsurePageFilled(page);
  // The startup entries and the services are listed when their tab is
  // shown: an empty list is filled now, so no section depends on what was
  // shown before.
  if (HWND list = Item(IDC_SU_LIST); list && ListView_GetItemCount(list) == 0) RefreshStartupList();
  if (HWND list = Item(IDC_SVC_LIST); list && ListView_GetItemCount(list) == 0) RefreshServiceList();
  std::vector<report::Section> sections;
  report::Section system{report::kSystemHeader, {}, true};
  // The system section's two-column rows, plus a line with the install folder.
  for (const auto& row : ListRows(kMainInfoList, 2)) system.lines.push_back(report::LeaderLine(row[0], row[1]));
  system.lines.push_back(report::LeaderLine("Kelvane Path:", InstallDir()));
  sections.push_back(system);

  report::Section drives{report::kDrivesHeader, {}, true};
  auto driveRows = ListRows(kDriveList, 5);
  if (driveRows.empty()) {
    // The Scan Files page fills its drive list from this table.
    for (const DriveRecord& drive : DriveTableSnapshot())
      driveRows.push_back({drive.display, drive.typeName, drive.label, drive.totalText, drive.freeText});
  }
  for (const auto& row : driveRows)
    drives.lines.push_back(report::DriveLine(row[0], row[1], row[2], row[3], row[4]));
  sections.push_back(drives);

  report::Section entries{report::kStartupHeader, {}, false};
  if (HWND list = Item(IDC_SU_LIST)) {
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
      entries.lines.push_back(
          report::StartupLine(RowChecked(list, row), RowText(list, row, 0), RowText(list, row, 1)));
  }
  sections.push_back(entries);

  // Refreshed without status, so writing the report leaves the status bar as it was.
  RefreshProcessList(false);
  report::Section processes{report::kProcessesHeader, {}, true};
  if (HWND list = Item(IDC_PROC_LIST)) {
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      // The Idle and _Total entries carry the stored pseudo id, wherever they sort.
      if (static_cast<DWORD>(RowIdentity(list, row)) == procs::kPseudoPid) continue;
      processes.lines.push_back(report::ProcessLine(RowText(list, row, 0), RowText(list, row, 1),
                                                    RowText(list, row, 2), RowText(list, row, 3)));
    }
  }
  sections.push_back(processes);

  report::Section services{report::kServicesHeader, {}, false};
  for (const auto& row : ListRows(IDC_SVC_LIST, 7))
    services.lines.push_back(report::ServiceLine(row[3], row[4], row[2], row[6]));
  sections.push_back(services);

  report::Section software{report::kSoftwareHeader, {}, false};
  for (const auto& row : ListRows(kSoftwareKeysList, 2)) software.lines.push_back(report::LeaderLine(row[0], row[1]));
  sections.push_back(software);
  report::Section installed{report::kInstalledHeader, {}, false};
  for (const auto& row : ListRows(kUninstallList, 2)) installed.lines.push_back(report::LeaderLine(row[0], row[1]));
  sections.push_back(installed);
  return sections;
}

}  // namespace

// ---- public --------------------------------------------------------------------------

PageOps StartUpPageOps() {
  PageOps ops{};
  ops.build = BuildPage;
  ops.command = PageCommand;
  ops.notify = PageNotify;
  ops.enter = EnterPage;
  ops.fill = FillPage;
  ops.tabChanged = TabChanged;
  return ops;
}

void SetStartupPlaces(const startup::Places& places) { g.places = places; }

void RefreshStartupList() {
  HWND list = Item(IDC_SU_LIST);
  if (!list) return;
  // Drawing is off while rows are deleted and added, then turned on again below.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  // Emptied together with the rows, so every row's item data indexes an entry of this listing
  // only.
  g.entries.clear();
  startup::LocationSwitches shown = startup::ReadLocationSwitches(SettingsFile());
  startup::ListEntries(Places(), shown, [list](const startup::Entry& entry) {
    size_t index = g.entries.size();
    g.entries.push_back(entry);
    // The entry is stored before its row is added, so the index in the item data is its position
    // in g.entries.
    int row = AddIdentityRow(list, StartupParam(index, entry.location),
                             {entry.name, entry.command, LocationName(entry.location)}, RowImage(entry.location));
    // The check marks an entry found in its enabled place; setting it here writes no settings,
    // since PageNotify saves only for the locations list.
    if (row >= 0) SetRowChecked(list, row, entry.enabled);
  });
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

void RefreshProcessList(bool status) {
  HWND list = Item(IDC_PROC_LIST);
  if (!list) return;
  // The records are read again before the rows are rebuilt; each row's identity is its process id.
  procs::EnumerateProcesses(g.processes);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  unsigned long long total = 0;
  std::string locked = Lang("1385");
  for (const procs::ProcessRecord& record : g.processes) {
    procs::ProcessDetails details = procs::QueryProcessDetails(record.pid);
    int row = AddIdentityRow(list, static_cast<LPARAM>(record.pid),
                             {" " + std::to_string(record.pid), record.name,
                              details.opened ? SizeText(details.workingSet) : locked,
                              details.opened ? details.path : locked, record.title});
    // Only processes whose details could be read add to the total working set.
    if (row >= 0 && details.opened) total += details.workingSet;
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  if (!status) return;
  int count = static_cast<int>(procs::CountRealProcesses(g.processes));
  // With a total the status shows size and count through 1386, e.g. {"12 MB", 40}; a total of 0
  // shows the count alone through 1387.
  std::string text = total ? FormatText(LangText("1386"), {SizeText(total), count}) : FormatText(LangText("1387"), {count});
  SetStatus(1, text.c_str());
}

void RefreshServiceList() {
  HWND list = Item(IDC_SVC_LIST);
  if (!list) return;
  int filter = ServiceFilter();
  // The radio buttons follow the stored filter, which may have changed since the tab was built.
  CheckRadioButton(Host().window, IDC_SVC_FILTER0, IDC_SVC_FILTER0 + 4, IDC_SVC_FILTER0 + filter);
  SetDlgItemTextA(Host().window, IDC_SVC_LABEL, Lang(procs::FilterLabelKey(filter)).c_str());
  struct Row {
    procs::ServiceRow service;
    std::string state, startType;
  };
  std::vector<Row> rows;
  procs::EnumerateServices(procs::ServiceTypeMask(filter), [&rows](const procs::ServiceRow& service) {
    int stateKey = procs::StateTextKey(service.state);
    int startKey = procs::StartTypeTextKey(service.startType);
    rows.push_back({service, stateKey ? Lang(stateKey) : "", startKey ? Lang(startKey) : ""});
  });
  // By state text, descending, ignoring case.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    // The stable sort orders by state text descending, ignoring case, and keeps services with the
    // same state in the order they were enumerated.
    return lstrcmpiA(a.state.c_str(), b.state.c_str()) > 0;
  });
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  std::string running = Lang("1407");
  int runningCount = 0;
  for (const Row& r : rows) {
    // Every service row has identity 0; services are found by their name column.
    int row = AddIdentityRow(list, 0,
                             {std::to_string(r.service.pid), r.service.name, r.service.displayName, r.state,
                              r.startType, r.service.description, r.service.programPath});
    // Counts rows whose state text equals the text of key 1407.
    if (row >= 0 && r.state == running) ++runningCount;
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  SetStatus(1, FormatText(LangText("1470"), {runningCount, static_cast<int>(rows.size())}).c_str());
}

bool WriteSystemReport(bool open) {
  std::vector<report::Section> sections = GatherReport();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::string text = report::BuildReport(now, sections);
  std::string file;
  // Every "\n" becomes "\r\n" in the file written.
  for (char c : text) {
    if (c == '\n') file += '\r';
    file += c;
  }
  std::string path = std::string(InstallDir()) + "\\sysreport.txt";
  // CREATE_ALWAYS replaces a report left from an earlier run.
  win::Handle handle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
  // The first failure is kept: opening first, then writing. A short write with no system error
  // becomes ERROR_WRITE_FAULT.
  DWORD error = handle ? ERROR_SUCCESS : GetLastError();
  DWORD written = 0;
  if (handle && (!WriteFile(handle.get(), file.data(), static_cast<DWORD>(file.size()), &written, nullptr) ||
                 written != file.size()))
    error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  // The file is closed before any warning or before the editor opens it.
  handle.reset();
  if (error != ERROR_SUCCESS) {
    ShowWarningText(FormatText(LangText("9467"), {path, SystemErrorText(error)}));
    return false;
  }
  // The path is quoted, so a folder with blanks opens as one file.
  if (open) RunTool("notepad.exe", ("\"" + path + "\"").c_str());
  return true;
}
