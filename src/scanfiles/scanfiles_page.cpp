/*
 * Builds and runs the Scan Files page: Build creates the tab strip, the controls of every tab, the
 * two progress bars, the tab membership and the layout, then the search workers and empty result
 * lists; Fill loads drives, the three editable lists and the options. Command and Notify route ids
 * first to the fixed buttons and menu ids, then to OptionCommand, then to ListCommand. All page
 * data sits in one PageState reached through State(), which Build resets and the two test hooks at
 * the end overwrite. Option controls write straight to the options section and ShowOptions rereads
 * it, so the settings, not the controls, hold each choice.
 */
#include "scanfiles/scanfiles_page.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>

#include "scanfiles/drive_list.h"
#include "scanfiles/scanfiles_page_internal.h"
#include "scanfiles/scanfiles_res.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/settings.h"
#include "sysinfo/sysfacts.h"
#include "ui/shellitems.h"
#include "ui/listviews.h"

namespace sfpage {

// True only while the host shows this page; ShowCurrentTab uses it to leave the drives list alone
// while another page is up.
bool PageShown() { return CurrentPageIndex() == kScanFilesPage; }

PageState& State() {
  // Function-local static: one PageState for the whole program, built on first call and shared by
  // Build, the visibility rules and the test hooks.
  static PageState state;
  return state;
}

std::string Lang(const char* key) { return LangText(key); }

HWND Item(int id) { return GetDlgItem(Host().window, id); }

std::string IniFile() { return SettingsFile(); }

void EnableControl(int id, bool enable) {
  if (HWND control = Item(id)) EnableWindow(control, enable ? TRUE : FALSE);
}

// Columns 1..n get the given widths and column 0 what is left of the client width after a vertical
// scroll bar and 2 pixels. Example: client 370, scroll bar 17, others {170}: 370-17-2-170 = 181
// for column 0.
void FitFirstColumn(HWND list, const std::vector<int>& others) {
  if (!list) return;
  RECT r{};
  GetClientRect(list, &r);
  int rest = r.right - GetSystemMetrics(SM_CXVSCROLL) - 2;
  for (size_t c = 0; c < others.size(); ++c) {
    ListView_SetColumnWidth(list, static_cast<int>(c + 1), others[c]);
    rest -= others[c];
  }
  // A narrow list still gets a first column of at least 100 pixels, even if that overflows the
  // client width.
  ListView_SetColumnWidth(list, 0, std::max(rest, 100));
}

namespace {

constexpr int kHelpContext = 10;

// The index must lie in 0..kTabCount-1. IDC_SF_DRIVES is in both the search and the shortcuts
// lists, so it belongs to both tabs.
const std::vector<int>& TabControls(int tab) {
  static const std::vector<int> tabs[kTabCount] = {
      {IDC_SF_SEARCHGROUP, IDC_SF_DRIVES, IDC_SF_RESULTS, IDC_SF_REMOVEALL, IDC_SF_DELETE, IDC_SF_VIEW,
       IDC_SF_HELP},
      {IDC_SF_MASKGROUP, IDC_SF_MASKS, IDC_SF_MASKADD, IDC_SF_MASKEDIT, IDC_SF_MASKREMOVE, IDC_SF_MASKDEFAULTS},
      {IDC_SF_JUNKGROUP, IDC_SF_JUNK, IDC_SF_JUNKADD, IDC_SF_JUNKEDIT, IDC_SF_JUNKREMOVE, IDC_SF_JUNKDEFAULTS},
      {IDC_SF_EXCLGROUP, IDC_SF_EXCLUSIONS, IDC_SF_EXCLADD, IDC_SF_EXCLEDIT, IDC_SF_EXCLREMOVE,
       IDC_SF_EXCLDEFAULTS},
      {IDC_SF_OPT_REMOVEGROUP, IDC_SF_OPT_SEARCHGROUP, IDC_SF_OPT_RECYCLE, IDC_SF_OPT_DELETE, IDC_SF_OPT_MOVE,
       IDC_SF_OPT_CONFIRM, IDC_SF_OPT_LOGFILES, IDC_SF_OPT_STARTMENU, IDC_SF_OPT_PROGRAMFILES,
       IDC_SF_OPT_WINSYSTEM, IDC_SF_OPT_CLEANDIR},
      {IDC_SF_LNKGROUP, IDC_SF_LNKDESKTOP, IDC_SF_DRIVES, IDC_SF_SHORTCUTS, IDC_SF_LNKREMOVEALL,
       IDC_SF_LNKDELETE, IDC_SF_LNKPROPERTIES, IDC_SF_LNKHELP},
  };
  return tabs[tab];
}

// Each control to its tab; Start and Stop follow the run of their tab.
void AssignTabs() {
  for (int t = 0; t < kTabCount; ++t)
    for (int id : TabControls(t)) AddTabControl(kScanFilesPage, t, id);
  // Each Start/Stop pair shares one layout rectangle; the rules below pick which of the two is
  // visible.
  AddTabControl(kScanFilesPage, kSearchTab, IDC_SF_START);
  AddTabControl(kScanFilesPage, kSearchTab, IDC_SF_STOP);
  AddTabControl(kScanFilesPage, kShortcutsTab, IDC_SF_LNKSTART);
  AddTabControl(kScanFilesPage, kShortcutsTab, IDC_SF_LNKSTOP);
  // The rules read State() each time they are evaluated, so they follow searchShown and
  // shortcutShown as the runs change them.
  SetVisibilityRule(IDC_SF_START, [] { return !State().searchShown; });
  SetVisibilityRule(IDC_SF_STOP, [] { return State().searchShown; });
  SetVisibilityRule(IDC_SF_LNKSTART, [] { return !State().shortcutShown; });
  SetVisibilityRule(IDC_SF_LNKSTOP, [] { return State().shortcutShown; });
}

// The option check boxes and their keys in "SFOPTIONS".
struct OptionBox {
  int id;
  const char* key;
  const char* labelKey;
};
// The order here sets the order of the boxes on the options tab, 23 pixels apart as LayOut places
// them.
constexpr OptionBox kOptionBoxes[] = {
    {IDC_SF_OPT_LOGFILES, "Logfiles", "1380"},       {IDC_SF_OPT_STARTMENU, "StartMenu", "1471"},
    {IDC_SF_OPT_PROGRAMFILES, "ProgramFiles", "1507"}, {IDC_SF_OPT_WINSYSTEM, "WinSystem", "1508"},
    {IDC_SF_OPT_CLEANDIR, "CleanDir", "1509"},
};

SettingsSection Options() { return KelvaneSettings(scanfiles::kOptionsSection); }

HWND Create(DWORD exStyle, const char* cls, const char* text, DWORD style, int id) {
  return CreatePageControl(kScanFilesPage, exStyle, cls, text, style, id);
}

// With checkBoxes each row gets a check box; the drives list and the three editable lists use it.
HWND CreateList(int id, DWORD extraStyle, bool checkBoxes) {
  HWND list = Create(WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
                     WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | extraStyle, id);
  if (list)
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | (checkBoxes ? LVS_EX_CHECKBOXES : 0));
  FitColumnsToWidth(list);
  return list;
}

void CreateGroup(int id, const char* key) { Create(0, "BUTTON", Lang(key).c_str(), BS_GROUPBOX, id); }

void CreateCheck(int id, const char* key, DWORD style) {
  Create(0, "BUTTON", Lang(key).c_str(), style | WS_TABSTOP, id);
}

// The third option button: "Move into the folder" + the folder, cut after
// 31 characters with "..." when longer than 30.
std::string MoveLabel() {
  std::string text = Lang("221");
  std::string folder = Options().ReadText("Folder");
  if (!folder.empty()) text += " " + folder;
  if (text.size() > 30) text = text.substr(0, 31) + "...";
  return text;
}

void ShowOptions() {
  SettingsSection options = Options();
  // Remove stores 1 for recycle, 2 for delete, 3 for move; a missing key reads as 1.
  int remove = options.ReadInt("Remove", 1);
  CheckRadioButton(Host().window, IDC_SF_OPT_RECYCLE, IDC_SF_OPT_MOVE,
                   remove == 2 ? IDC_SF_OPT_DELETE : remove == 3 ? IDC_SF_OPT_MOVE : IDC_SF_OPT_RECYCLE);
  // Any other stored value first checks Recycle, then clears all three buttons by passing id 0.
  if (remove != 1 && remove != 2 && remove != 3)
    CheckRadioButton(Host().window, IDC_SF_OPT_RECYCLE, IDC_SF_OPT_MOVE, 0);
  SetWindowTextA(Item(IDC_SF_OPT_MOVE), MoveLabel().c_str());
  CheckDlgButton(Host().window, IDC_SF_OPT_CONFIRM,
                 scanfiles::ReadRemovalSettings(IniFile()).confirm ? BST_CHECKED : BST_UNCHECKED);
  for (const OptionBox& box : kOptionBoxes)
    CheckDlgButton(Host().window, box.id, options.ReadText(box.key)[0] == '1' ? BST_CHECKED : BST_UNCHECKED);
  bool desktop = options.ReadText("ShortcutDesktop")[0] == '1';
  CheckDlgButton(Host().window, IDC_SF_LNKDESKTOP, desktop ? BST_CHECKED : BST_UNCHECKED);
}

// The third option button: a folder is asked for first; "3" is written only
// with a folder to move into, so a cancelled choice leaves the removal as it was.
void ChooseMoveFolder() {
  std::string title = Lang("110");
  std::string folder;
  if (BrowseFolder(folder, title.c_str())) {
    Options().WriteText("Folder", folder.c_str());
    Options().WriteText("Remove", "3");
  } else if (!Options().ReadText("Folder").empty()) {
    Options().WriteText("Remove", "3");
  }
  // The radio buttons are plain BS_RADIOBUTTON, which never check themselves, so this redraw is
  // what shows the stored choice, or restores the old one after a cancel.
  ShowOptions();
}

// True when the id belongs to an option control, so Command stops there; false lets it fall
// through to ListCommand.
bool OptionCommand(int id) {
  if (id == IDC_SF_OPT_RECYCLE || id == IDC_SF_OPT_DELETE) {
    Options().WriteText("Remove", id == IDC_SF_OPT_RECYCLE ? "1" : "2");
    ShowOptions();
    return true;
  }
  if (id == IDC_SF_OPT_MOVE) {
    ChooseMoveFolder();
    return true;
  }
  if (id == IDC_SF_OPT_CONFIRM) {
    // A missing key counts as on: the box writes the opposite of what it shows.
    bool on = scanfiles::ReadRemovalSettings(IniFile()).confirm;
    Options().WriteText("Confirm", on ? "0" : "1");
    ShowOptions();
    return true;
  }
  for (const OptionBox& box : kOptionBoxes) {
    if (box.id != id) continue;
    // The stored key is flipped and the boxes redrawn from settings, because BS_CHECKBOX boxes do
    // not toggle on a click.
    Options().Toggle(box.key);
    ShowOptions();
    return true;
  }
  if (id == IDC_SF_LNKDESKTOP) {
    // The value Toggle returns decides the drives list: true disables it.
    bool desktop = Options().Toggle("ShortcutDesktop");
    EnableControl(IDC_SF_DRIVES, !desktop);
    ShowOptions();
    return true;
  }
  return false;
}

// The drives list; each row keeps its drive letter as its identity.
void FillDrives() {
  HWND list = Item(IDC_SF_DRIVES);
  if (!list) return;
  FillDriveList(list);
  // Row text like " [C:]" carries the letter at index 2; it is upper-cased so the identity matches
  // whatever case the list shows. Rows shorter than 3 characters get no identity.
  for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row) {
    std::string text = RowText(list, row, 0);  // " [C:]"
    if (text.size() >= 3) SetRowIdentity(list, row, static_cast<unsigned char>(toupper(static_cast<unsigned char>(text[2]))));
  }
}


void SetDriveChecks(bool checked) {
  HWND list = Item(IDC_SF_DRIVES);
  int count = ListView_GetItemCount(list);
  for (int row = 0; row < count; ++row) SetRowChecked(list, row, checked);
}

HIMAGELIST DriveImages() {
  // Icons are added in id order from removable to no-root; one that fails to load is skipped, so
  // every later image moves down one index.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 7, 1);
  for (int id = IDI_SF_DRIVE_REMOVABLE; id <= IDI_SF_DRIVE_NOROOT; ++id) {
    HICON icon = static_cast<HICON>(LoadImageA(Host().instance, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0));
    if (icon) {
      ImageList_AddIcon(images, icon);
      DestroyIcon(icon);
    }
  }
  return images;
}

void BuildSearchTab() {
  CreateGroup(IDC_SF_SEARCHGROUP, "169");
  HWND drives = CreateList(IDC_SF_DRIVES, LVS_SINGLESEL, true);
  if (drives) {
    const char* keys[] = {"188", "189", "190", "191", "192"};
    const int widths[] = {70, 80, 110, 61, 61};
    // Keys and widths pair by index: column 0 uses "188" at 70 pixels.
    for (int c = 0; c < 5; ++c) AddListColumn(drives, c, Lang(keys[c]).c_str(), widths[c]);
  }
  HWND results = CreateList(IDC_SF_RESULTS, 0, false);
  if (results) {
    AddListColumn(results, 0, Lang("5211").c_str(), 285);
    AddListColumn(results, 1, Lang("189").c_str(), 53);
    AddListColumn(results, 2, Lang("194").c_str(), 57);
  }
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_START, "182", "1251");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_STOP, "183", "1246");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_REMOVEALL, "184", "1252");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_DELETE, "18", "1253");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_VIEW, "186", "1249");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_HELP, "10", "11");
}

void BuildListTab(int groupId, const char* groupKey, int listId, const char* firstKey, int firstWidth,
                  int secondWidth, const int buttons[4], const char* const tips[4]) {
  CreateGroup(groupId, groupKey);
  if (HWND list = CreateList(listId, 0, true)) {
    AddListColumn(list, 0, Lang(firstKey).c_str(), firstWidth);
    AddListColumn(list, 1, Lang("207").c_str(), secondWidth);
    // The junk list's third column has width 0, so it is hidden; Build keeps it at 0 through
    // FitFirstColumn.
    if (listId == IDC_SF_JUNK) AddListColumn(list, 2, "Priority", 0);
  }
  const char* labels[4] = {"29", "200", "202", "204"};
  for (int b = 0; b < 4; ++b) CreatePageButton(kScanFilesPage, kWholePage, buttons[b], labels[b], tips[b]);
}

void BuildOptionsTab() {
  CreateGroup(IDC_SF_OPT_REMOVEGROUP, "5201");
  CreateGroup(IDC_SF_OPT_SEARCHGROUP, "5202");
  CreateCheck(IDC_SF_OPT_RECYCLE, "196", BS_RADIOBUTTON);
  CreateCheck(IDC_SF_OPT_DELETE, "197", BS_RADIOBUTTON);
  CreateCheck(IDC_SF_OPT_MOVE, "221", BS_RADIOBUTTON);
  CreateCheck(IDC_SF_OPT_CONFIRM, "198", BS_CHECKBOX);
  for (const OptionBox& box : kOptionBoxes) CreateCheck(box.id, box.labelKey, BS_CHECKBOX);
}

void BuildShortcutsTab() {
  CreateGroup(IDC_SF_LNKGROUP, "173");
  CreateCheck(IDC_SF_LNKDESKTOP, "1365", BS_CHECKBOX);
  if (HWND list = CreateList(IDC_SF_SHORTCUTS, 0, false)) {
    AddListColumn(list, 0, Lang("5210").c_str(), 220);
    AddListColumn(list, 1, Lang("181").c_str(), 150);
  }
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_LNKSTART, "182", "1245");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_LNKSTOP, "183", "1246");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_LNKREMOVEALL, "184", "1247");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_LNKDELETE, "18", "1248");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_LNKPROPERTIES, "186", "1249");
  CreatePageButton(kScanFilesPage, kWholePage, IDC_SF_LNKHELP, "10", "11");
}

// Base rectangles for a window 160 pixels narrower and 94 pixels lower than the
// default size: the tab fills the page; inside it the lists take the width left
// of the button column and the height down to the bottom.
void LayOut() {
  // In each rectangle the four shares follow x, y, width and height. As used here, the button
  // column shifts in x only, the help buttons in x and y, and the lists grow in width and height.
  const Share n = Share::None, f = Share::Full;
  AddLayout(IDC_SF_TAB, {104, 5, 508, 339, n, n, f, f});
  for (int group : {IDC_SF_SEARCHGROUP, IDC_SF_MASKGROUP, IDC_SF_JUNKGROUP, IDC_SF_EXCLGROUP, IDC_SF_LNKGROUP})
    AddLayout(group, {112, 30, 386, 306, n, n, f, f});
  AddLayout(IDC_SF_DRIVES, {120, 48, 370, 84, n, n, f, n});
  AddLayout(IDC_SF_RESULTS, {120, 138, 370, 190, n, n, f, f});
  for (int list : {IDC_SF_MASKS, IDC_SF_JUNK, IDC_SF_EXCLUSIONS}) AddLayout(list, {120, 48, 370, 280, n, n, f, f});
  AddLayout(IDC_SF_LNKDESKTOP, {120, 136, 370, 20, n, n, f, n});
  AddLayout(IDC_SF_SHORTCUTS, {120, 160, 370, 168, n, n, f, f});

  // Buttons are 28 pixels tall with a 6-pixel gap, so tops fall 34 pixels apart: 36, 70, 104, 138.
  auto column = [&](int id, int y) { AddLayout(id, {508, y, 96, 28, f, n, n, n}); };
  column(IDC_SF_START, 36);
  column(IDC_SF_STOP, 36);
  column(IDC_SF_REMOVEALL, 70);
  column(IDC_SF_DELETE, 104);
  column(IDC_SF_VIEW, 138);
  column(IDC_SF_LNKSTART, 36);
  column(IDC_SF_LNKSTOP, 36);
  column(IDC_SF_LNKREMOVEALL, 70);
  column(IDC_SF_LNKDELETE, 104);
  column(IDC_SF_LNKPROPERTIES, 138);
  const int listButtons[3][4] = {{IDC_SF_MASKADD, IDC_SF_MASKEDIT, IDC_SF_MASKREMOVE, IDC_SF_MASKDEFAULTS},
                                 {IDC_SF_JUNKADD, IDC_SF_JUNKEDIT, IDC_SF_JUNKREMOVE, IDC_SF_JUNKDEFAULTS},
                                 {IDC_SF_EXCLADD, IDC_SF_EXCLEDIT, IDC_SF_EXCLREMOVE, IDC_SF_EXCLDEFAULTS}};
  for (const auto& buttons : listButtons)
    for (int b = 0; b < 4; ++b) column(buttons[b], 36 + 34 * b);
  AddLayout(IDC_SF_HELP, {508, 300, 96, 28, f, f, n, n});
  AddLayout(IDC_SF_LNKHELP, {508, 300, 96, 28, f, f, n, n});

  AddLayout(IDC_SF_OPT_REMOVEGROUP, {112, 30, 492, 124, n, n, f, n});
  AddLayout(IDC_SF_OPT_RECYCLE, {124, 50, 470, 20, n, n, f, n});
  AddLayout(IDC_SF_OPT_DELETE, {124, 74, 470, 20, n, n, f, n});
  AddLayout(IDC_SF_OPT_MOVE, {124, 98, 470, 20, n, n, f, n});
  AddLayout(IDC_SF_OPT_CONFIRM, {124, 126, 470, 20, n, n, f, n});
  AddLayout(IDC_SF_OPT_SEARCHGROUP, {112, 164, 492, 140, n, n, f, n});
  // The five option boxes land at 184, 207, 230, 253 and 276.
  int y = 184;
  for (const OptionBox& box : kOptionBoxes) {
    AddLayout(box.id, {124, y, 470, 20, n, n, f, n});
    y += 23;
  }
}

void Build() {
  PageState& page = State();
  // A rebuilt page starts with no finds or shortcuts, a zero total, and both Start buttons
  // showing.
  page.finds.clear();
  page.shortcuts.clear();
  page.total = 0;
  page.searchShown = page.shortcutShown = false;

  std::vector<std::string> labels;
  // Tab labels come from keys 213 upward, one per tab in tab order.
  for (int t = 0; t < kTabCount; ++t) labels.push_back(Lang(std::to_string(213 + t).c_str()));
  AddTabStrip(kScanFilesPage, IDC_SF_TAB, labels);
  BuildSearchTab();
  const int maskButtons[4] = {IDC_SF_MASKADD, IDC_SF_MASKEDIT, IDC_SF_MASKREMOVE, IDC_SF_MASKDEFAULTS};
  const char* const maskTips[4] = {"208", "209", "210", "211"};
  BuildListTab(IDC_SF_MASKGROUP, "170", IDC_SF_MASKS, "212", 120, 170, maskButtons, maskTips);
  const int junkButtons[4] = {IDC_SF_JUNKADD, IDC_SF_JUNKEDIT, IDC_SF_JUNKREMOVE, IDC_SF_JUNKDEFAULTS};
  const char* const folderTips[4] = {"199", "201", "203", "205"};
  BuildListTab(IDC_SF_JUNKGROUP, "171", IDC_SF_JUNK, "206", 170, 120, junkButtons, folderTips);
  const int exclButtons[4] = {IDC_SF_EXCLADD, IDC_SF_EXCLEDIT, IDC_SF_EXCLREMOVE, IDC_SF_EXCLDEFAULTS};
  BuildListTab(IDC_SF_EXCLGROUP, "172", IDC_SF_EXCLUSIONS, "1514", 170, 120, exclButtons, folderTips);
  BuildOptionsTab();
  BuildShortcutsTab();
  CreateProgressBar(kScanFilesPage, IDC_SF_PROGRESS, ProgressSlot::Left);
  CreateProgressBar(kScanFilesPage, IDC_SF_LNKPROGRESS, ProgressSlot::Left);
  // Tab membership and layout are registered only after every control exists; the first columns
  // are fitted last.
  AssignTabs();
  LayOut();
  FitFirstColumn(Item(IDC_SF_MASKS), {170});
  // The junk list passes {170, 0}: column 1 takes 170 and hidden column 2 stays 0, so column 0
  // gets the rest.
  FitFirstColumn(Item(IDC_SF_JUNK), {170, 0});
  FitFirstColumn(Item(IDC_SF_EXCLUSIONS), {170});

  CreateSearchWorkers();
  ResetResultsList();
  ResetShortcutsList();
}

// The drives, the three editable lists and the options, read when the page is
// first shown.
void Fill() {
  // The drive icons are attached before the rows are filled.
  ListView_SetImageList(Item(IDC_SF_DRIVES), DriveImages(), LVSIL_SMALL);
  FillDrives();
  LoadMasks();
  LoadJunkFolders();
  LoadExclusions();
  ShowOptions();
  // The drives list stays enabled unless the desktop-shortcut option is on and the shortcuts tab
  // is current.
  EnableControl(IDC_SF_DRIVES,
                Options().ReadText("ShortcutDesktop")[0] != '1' || CurrentTab(kScanFilesPage) != kShortcutsTab);
  for (int id : {IDC_SF_MASKS, IDC_SF_JUNK, IDC_SF_EXCLUSIONS}) UpdateListButtons(id);
}

bool Command(int id, int, HWND) {
  switch (id) {
    case IDC_SF_START: StartSearch(); return true;
    case IDC_SF_STOP: StopSearch(); return true;
    case IDC_SF_REMOVEALL: RemoveAllFinds(); return true;
    case IDC_SF_DELETE:
    // The Delete button and the results menu's delete command share one handler.
    case IDM_SF_DELETEFILES: DeleteSelectedFinds(); return true;
    case IDC_SF_VIEW: ViewFind(); return true;
    case IDC_SF_HELP:
    case IDC_SF_LNKHELP: OpenHelpContext(kHelpContext); return true;
    case IDC_SF_LNKSTART: StartShortcutSearch(); return true;
    case IDC_SF_LNKSTOP: StopShortcutSearch(); return true;
    case IDC_SF_LNKREMOVEALL: RemoveAllShortcuts(); return true;
    case IDC_SF_LNKDELETE:
    case IDM_SF_DELETELNK: DeleteSelectedShortcuts(); return true;
    case IDC_SF_LNKPROPERTIES: ShortcutProperties(); return true;
    case IDM_SF_CHECKDRIVES: SetDriveChecks(true); return true;
    case IDM_SF_UNCHECKDRIVES: SetDriveChecks(false); return true;
    case IDM_SF_REFRESHDRIVES: FillDrives(); return true;
    case IDM_SF_SELECTFILES: SelectAllRows(Item(IDC_SF_RESULTS), true); return true;
    case IDM_SF_UNSELECTFILES: SelectAllRows(Item(IDC_SF_RESULTS), false); return true;
    case IDM_SF_SELECTLNK: SelectAllRows(Item(IDC_SF_SHORTCUTS), true); return true;
    case IDM_SF_UNSELECTLNK: SelectAllRows(Item(IDC_SF_SHORTCUTS), false); return true;
    default: break;
  }
  if (OptionCommand(id)) return true;
  // Ids left unhandled by the switch and the option controls go to the editable lists' commands,
  // whose result is returned.
  return ListCommand(id);
}

bool Notify(NMHDR* header, LRESULT*) {
  int id = static_cast<int>(header->idFrom);
  // Only the masks, junk and exclusion lists are editable; the other lists reach only the
  // LVN_ITEMACTIVATE branch.
  bool editable = id == IDC_SF_MASKS || id == IDC_SF_JUNK || id == IDC_SF_EXCLUSIONS;
  if (header->code == LVN_ITEMCHANGED && editable) {
    ListItemChanged(reinterpret_cast<NMLISTVIEW*>(header));
    return true;
  }
  if (header->code == NM_CLICK && editable) {
    UpdateListButtons(id);
    return true;
  }
  // A double click sends both NM_DBLCLK and LVN_ITEMACTIVATE: act on the second only.
  if (header->code == LVN_ITEMACTIVATE) {
    if (editable) EditSelected(id);
    else if (id == IDC_SF_SHORTCUTS) ShortcutProperties();
    else if (id == IDC_SF_RESULTS) ViewFind();
    return true;
  }
  return false;
}


}  // namespace

// Keeps the user's drive checks across a refill by matching rows on their drive-letter identity
// rather than their position.
void RefillDriveList() {
  HWND list = Item(IDC_SF_DRIVES);
  if (!list) return;
  // The user's checks by drive letter; a drive new to the list starts as the system says.
  std::vector<std::pair<LPARAM, bool>> before;
  for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row)
    before.emplace_back(RowIdentity(list, row), RowChecked(list, row));
  FillDrives();
  // A drive that has left the list is simply not restored; a drive new to the list keeps the check
  // FillDrives gave it.
  for (const auto& drive : before) SetIdentityChecked(list, drive.first, drive.second);
}

void ShowCurrentTab() {
  ApplyTabs(kScanFilesPage);
  if (!PageShown()) return;
  const int tab = CurrentTab(kScanFilesPage);
  // On the shortcuts tab the desktop option decides; on the search tab the list is disabled while
  // a run is busy; other tabs leave it as it is.
  if (tab == kShortcutsTab) EnableControl(IDC_SF_DRIVES, Options().ReadText("ShortcutDesktop")[0] != '1');
  else if (tab == kSearchTab) EnableControl(IDC_SF_DRIVES, !ScanFilesBusy());
}

}  // namespace sfpage

PageOps ScanFilesPageOps() {
  PageOps ops{};
  ops.build = sfpage::Build;
  ops.command = sfpage::Command;
  ops.notify = sfpage::Notify;
  // The current tab's controls are applied before EnterPage runs.
  ops.enter = [] {
    sfpage::ShowCurrentTab();
    sfpage::EnterPage();
  };
  ops.fill = sfpage::Fill;
  ops.tabChanged = [](int) { sfpage::ShowCurrentTab(); };
  return ops;
}

void SetScanFilesBuiltInJunkFolders(const std::vector<std::string>* paths) {
  sfpage::PageState& page = sfpage::State();
  // Null clears the flag and the list, so the system's folders are used again.
  page.testBuiltIns = paths != nullptr;
  page.builtInPaths = paths ? *paths : std::vector<std::string>{};
}

void SetScanFilesSearchPlaces(const std::vector<std::string>& roots, const scanfiles::SystemFolders* folders) {
  sfpage::PageState& page = sfpage::State();
  // Roots are stored as given; an empty vector also resets them. A null folders pointer stores a
  // default SystemFolders and clears testFolders.
  page.testRoots = roots;
  page.testFolders = folders != nullptr;
  page.folders = folders ? *folders : scanfiles::SystemFolders{};
}
