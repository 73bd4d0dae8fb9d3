/*
 * Builds and runs the Tweak UI page. Each section button owns a tab control, and each tab selects
 * one group: switch and field groups show as check boxes and edit fields backed by SwitchGroup and
 * FieldGroup, and list groups show as list views filled from the engine's list functions.
 * BuildTweaksPage creates every control once, with visibility rules keyed on g_page.section and
 * g_page.current. FillTweaks reads the groups into those controls, SelectGroup changes groups and
 * refills lists, and Apply copies the controls into the engine, saves undo files through ApplyUndo
 * and writes. Applet rows are loaded on a worker thread and reach the GUI thread through
 * g_filledApplets under g_appletMutex plus a posted WM_COMMAND. Leaving a switch or field group,
 * or the page, with unapplied changes asks whether to apply them, and reverts them otherwise.
 */
#include "tweaks/tweaks_page.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "procs/drivers.h"
#include "scanreg/regremove.h"
#include "ui/regexact.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/pageworker.h"
#include "shell/settings.h"
#include "sysinfo/sysfacts.h"
#include "tweaks/tweaks_res.h"
#include "ui/buttonex.h"
#include "ui/format.h"
#include "ui/listviews.h"
#include "ui/shellitems.h"
#include "ui/syserror.h"

using tweaks::GroupDef;
using tweaks::GroupId;
using tweaks::GroupKind;

namespace {

constexpr int kPage = kTweakUiPage;
// Groups are numbered from 0 up to Applets, so every per-group array and vector here has this many
// slots.
constexpr int kGroupCount = static_cast<int>(GroupId::Applets) + 1;
// Entry s belongs to kSections[s]; TabGroup and the section buttons rely on this order.
constexpr int kTabIds[tweaks::kSectionCount] = {IDC_TWEAKS_TAB1, IDC_TWEAKS_TAB2, IDC_TWEAKS_TAB3,
                                                IDC_TWEAKS_TAB4, IDC_TWEAKS_TAB5, IDC_TWEAKS_TAB6};
constexpr int kSectionIcons[tweaks::kSectionCount] = {IDI_TWEAKS_SECTION1, IDI_TWEAKS_SECTION2,
                                                      IDI_TWEAKS_SECTION3, IDI_TWEAKS_SECTION4,
                                                      IDI_TWEAKS_SECTION5, IDI_TWEAKS_SECTION6};
// Captions of the System folders fields, in the order of the catalogue.
constexpr const char* kSystemFolderCaptionKeys[12] = {"7620", "7621", "7622", "7623", "7624", "7625",
                                                      "7626", "7627", "7628", "7629", "7630", "7631"};
// Busy animation of Apply: 77 steps.
constexpr int kBusySteps = 77;

int GroupIndex(GroupId id) { return static_cast<int>(id); }
// Reserves 16 control ids per group: group 2, box 3 gets IDC_TWEAKS_SWITCH_FIRST + 35, so a group
// with more than 16 switches would reuse the next group's ids.
int SwitchId(GroupId group, size_t i) { return IDC_TWEAKS_SWITCH_FIRST + 16 * GroupIndex(group) + static_cast<int>(i); }
// Captions and edit fields use separate bases with the same stride of 20 ids per group.
int FieldCaptionId(GroupId group, size_t i) {
  return IDC_TWEAKS_FIELD_CAPTION_FIRST + 20 * GroupIndex(group) + static_cast<int>(i);
}
int FieldId(GroupId group, size_t i) { return IDC_TWEAKS_FIELD_FIRST + 20 * GroupIndex(group) + static_cast<int>(i); }

// Everything the page keeps between messages; BuildTweaksPage resets it.
struct PageState {
  int section = 0;
  GroupId current = GroupId::Registration;
  std::vector<std::unique_ptr<tweaks::SwitchGroup>> switches;  // by group index (null for others)
  std::vector<std::unique_ptr<tweaks::FieldGroup>> fields;
  // Kept beside each FieldGroup so that RevertGroup can put the texts back.
  std::vector<std::string> fieldBase[kGroupCount];  // each field group's texts as read or last applied
  bool asking = false;  // the question about unapplied changes is open
  bool filling = false;  // the GUI thread is (re)filling a list: item changes are not the user's
  std::vector<tweaks::AppletRow> applets;
  std::vector<tweaks::NewMenuRow> newMenu;
  std::vector<tweaks::FileTypeRow> fileTypes;
  std::vector<tweaks::ScreenSaverRow> screenSavers;
  std::vector<procs::DriverPackage> drivers;
};
PageState g_page;
// Copied in by SetTweakPageSources; BuildSwitches and BuildFields pass its target to each group as
// they construct it, so later changes do not redirect groups already built.
TweakPageSources g_sources;

// Rows the applet filler hands to the GUI thread.
std::mutex g_appletMutex;
// Written by the worker under g_appletMutex and moved out by ShowFilledApplets on the GUI thread.
std::vector<tweaks::AppletRow> g_filledApplets;
// Set from the fill's result; while false, ShowFilledApplets leaves the list as it was.
bool g_appletsReady = false;

// Created on first use and shared by the worker thread and the GUI thread.
tweaks::AppletList& AppletList() {
  static tweaks::AppletList list;
  return list;
}

PageWorker& AppletWorker() {
  static PageWorker worker(PageWorker::Controls{0, 0, 0, {IDC_TWEAKS_APPLET_APPLY}});
  return worker;
}

HWND Item(int id) { return GetDlgItem(Host().window, id); }
std::string Lang(const char* key) { return LangText(key); }

// A label from the engine: a language key, or a registry name shown as it is.
std::string LabelText(const std::string& label) {
  // An all-digit label is a language key ("7620" is looked up); anything else, including an empty
  // label, is shown as it is.
  bool key = !label.empty() && std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
  return key ? Lang(label.c_str()) : label;
}

// Every group control is visible only while its group is current.
HWND AddControl(GroupId group, DWORD exStyle, const char* cls, const char* text, DWORD style, int id) {
  HWND control = CreatePageControl(kPage, exStyle, cls, text, style, id);
  SetVisibilityRule(id, [group] { return g_page.current == group; });
  return control;
}

HWND AddButton(GroupId group, const tweaks::ButtonDef& def, int id) {
  HWND button = CreatePageButton(kPage, kWholePage, id, def.label, def.tooltip);
  SetVisibilityRule(id, [group] { return g_page.current == group; });
  return button;
}

// ---- lists ------------------------------------------------------------------

HWND CreateList(GroupId group, int id, bool checkBoxes, const tweaks::ColumnDef* columns, size_t count) {
  // Report view with single selection; only the applet and New-menu lists get check boxes.
  HWND list = AddControl(group, WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
                         WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, id);
  if (!list) return nullptr;
  DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | (checkBoxes ? LVS_EX_CHECKBOXES : 0);
  ListView_SetExtendedListViewStyle(list, ex);
  // Column captions are language keys, and widths are then fitted to the list.
  for (size_t i = 0; i < count; ++i) AddListColumn(list, static_cast<int>(i), Lang(columns[i].label), columns[i].width);
  FitColumnsToWidth(list);
  return list;
}

// The lists and the icon every row of each shows.
constexpr struct {
  int listId, icon;
} kListIcons[] = {{IDC_TWEAKS_APPLETS, IDI_TWEAKS_APPLET},
                  {IDC_TWEAKS_NEWMENU, IDI_TWEAKS_NEWMENU},
                  {IDC_TWEAKS_FILETYPES, IDI_TWEAKS_FILETYPE},
                  {IDC_TWEAKS_SCREENSAVERS, IDI_TWEAKS_SCREENSAVER},
                  {IDC_TWEAKS_DRIVERS, IDI_TWEAKS_DRIVER}};

// Gives each list its own image list with the row icon at index 0, the image index AddRow uses; an
// icon that fails to load leaves the image list empty.
void SetRowIcons() {
  for (const auto& entry : kListIcons) {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (HICON rowIcon = static_cast<HICON>(
            LoadImageA(Host().instance, MAKEINTRESOURCEA(entry.icon), IMAGE_ICON, 16, 16, 0))) {
      ImageList_AddIcon(images, rowIcon);
      DestroyIcon(rowIcon);
    }
    ListView_SetImageList(Item(entry.listId), images, LVSIL_SMALL);  // the list destroys it with itself
  }
}

// Falls back to the first list definition when the group has none.
const tweaks::ListDef& ListOf(GroupId group) {
  for (const auto& def : tweaks::kLists)
    if (def.group == group) return def;
  return tweaks::kLists[0];
}

// Starts a refill: the rows go and item changes are ignored until EndFill.
HWND BeginFill(int id) {
  HWND list = Item(id);
  // Set before the rows are deleted, so the notifications of the deletion and of the refill are
  // not taken for the user's clicks; redraw stays off until EndFill.
  g_page.filling = true;
  if (list) {
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
  }
  return list;
}

void EndFill(HWND list) {
  if (list) {
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  g_page.filling = false;
}

// Appends a row whose identity is its index in the page's row table, with
// the list's icon; `checked` 0 or 1 sets its check box.
int AddRow(HWND list, size_t index, const std::vector<std::string>& texts, int checked = -1) {
  // The row's identity is an index into the matching g_page vector; checked -1 leaves the check
  // box as the list set it.
  int row = AddIdentityRow(list, static_cast<LPARAM>(index), texts, 0);
  if (row >= 0 && checked >= 0) SetRowChecked(list, row, checked != 0);
  return row;
}

// The row-table index of the selected row, or -1.
int SelectedIndex(int listId) { return static_cast<int>(FirstSelectedIdentity(Item(listId))); }

// Drops the row of the row-table entry `index`.
void DeleteRowOf(int listId, LPARAM index) {
  // Other rows keep their identities, so the indexes into the g_page vector, which is not shrunk,
  // stay valid.
  g_page.filling = true;
  DeleteIdentityRow(Item(listId), index);
  g_page.filling = false;
}

void FillNewMenu() {
  // Rereads the rows from the system on every fill; each row's box shows its checked state.
  g_page.newMenu = tweaks::ListNewMenuItems(g_sources.newMenuClasses);
  HWND list = BeginFill(IDC_TWEAKS_NEWMENU);
  if (list)
    for (size_t i = 0; i < g_page.newMenu.size(); ++i)
      AddRow(list, i, {g_page.newMenu[i].ext, g_page.newMenu[i].description}, g_page.newMenu[i].checked);
  EndFill(list);
}

void FillFileTypes() {
  g_page.fileTypes = tweaks::ListFileTypeActions(g_sources.fileTypeClasses);
  HWND list = BeginFill(IDC_TWEAKS_FILETYPES);
  if (list)
    for (size_t i = 0; i < g_page.fileTypes.size(); ++i) AddRow(list, i, {g_page.fileTypes[i].cls, g_page.fileTypes[i].verb});
  EndFill(list);
}

void UpdateScreenSaverButtons() {
  // Delete and Test need a selected row.
  bool selected = SelectedIndex(IDC_TWEAKS_SCREENSAVERS) >= 0;
  EnableWindow(Item(IDC_TWEAKS_SCR_DELETE), selected);
  EnableWindow(Item(IDC_TWEAKS_SCR_TEST), selected);
}

void FillScreenSavers() {
  g_page.screenSavers = tweaks::ListScreenSavers(g_sources.screenSaverFolders);
  HWND list = BeginFill(IDC_TWEAKS_SCREENSAVERS);
  if (list)
    for (size_t i = 0; i < g_page.screenSavers.size(); ++i) {
      const auto& row = g_page.screenSavers[i];
      AddRow(list, i, {row.title, SizeText(row.size), row.path});
    }
  EndFill(list);
  UpdateScreenSaverButtons();
}

void FillDrivers() {
  // An empty infFolder lists the default driver packages.
  g_page.drivers = g_sources.infFolder.empty() ? procs::ListDriverPackages()
                                               : procs::ListDriverPackages(g_sources.infFolder);
  HWND list = BeginFill(IDC_TWEAKS_DRIVERS);
  if (list)
    for (size_t i = 0; i < g_page.drivers.size(); ++i) {
      const auto& row = g_page.drivers[i];
      AddRow(list, i, {row.fileName, row.className, row.provider, row.path});
    }
  EndFill(list);
}

// The list counts as filling while either the worker or the list itself reports work under way.
bool AppletFillRunning() { return AppletWorker().Busy() || AppletList().filling(); }

void UpdateApplyButton() {
  // Apply is off when the catalogue disables it for the group, and on the applet tab while the
  // applets still load.
  bool enabled = tweaks::Group(g_page.current).applyEnabled &&
                 !(g_page.current == GroupId::Applets && AppletFillRunning());
  EnableWindow(Item(IDC_TWEAKS_APPLY), enabled);
}

// The applets are loaded by the helper program on a worker thread; the rows
// come back to the GUI thread through a posted command.
void StartAppletFill() {
  tweaks::AppletSources sources = g_sources.applets;
  // Without a configured helper, the helper is taken from the install folder.
  std::string helper = g_sources.appletHelper.empty() ? std::string(InstallDir()) + "\\kelvcpl.exe"
                                                      : g_sources.appletHelper;
  DWORD timeout = g_sources.appletTimeoutMs;
  HWND window = Host().window;
  // Everything the worker needs is captured by value, since the lambda runs on another thread and
  // posts back to the window.
  bool started = AppletWorker().Start(RunState::Running, [sources, helper, timeout, window](PageWorker& w) {
    std::vector<tweaks::AppletRow> rows;
    // The stop flag lets the worker end the fill early; rows and the success flag are handed over
    // under the mutex either way.
    bool filled = AppletList().Fill(sources, tweaks::HelperAppletNamer(helper, timeout), rows, w.StopFlag());
    // The row count goes into language text 7638; the string returned becomes the worker's
    // summary, which SelectGroup shows on the status bar.
    std::string summary = FormatText(LangText("7638"), {static_cast<int>(rows.size())});
    {
      std::lock_guard<std::mutex> lock(g_appletMutex);
      g_filledApplets = std::move(rows);
      g_appletsReady = filled;
    }
    // The GUI thread receives this in TweaksCommand and shows the rows through ShowFilledApplets.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_TWEAKS_APPLETS_FILLED, 0), 0);
    return summary;
  });
  (void)started;  // a fill under way already: it fills the list
  UpdateApplyButton();
}

bool PageShown();

void ShowFilledApplets() {
  {
    std::lock_guard<std::mutex> lock(g_appletMutex);
    // A failed fill, or a message that arrives twice, shows nothing.
    if (!g_appletsReady) return;
    // Takes the rows; clear leaves the shared vector empty for the next fill.
    g_page.applets = std::move(g_filledApplets);
    g_filledApplets.clear();
    g_appletsReady = false;
  }
  HWND list = BeginFill(IDC_TWEAKS_APPLETS);
  if (list)
    for (size_t i = 0; i < g_page.applets.size(); ++i) {
      const auto& row = g_page.applets[i];
      AddRow(list, i, {row.file, row.name, row.path}, row.loaded);
    }
  EndFill(list);
  // The fill's count is written when it ends, whichever group is shown by then.
  if (PageShown() && g_page.current != GroupId::Applets) SetStatus(1, " ");
  UpdateApplyButton();
}

// ---- showing groups ------------------------------------------------------------

bool PageShown() { return Host().currentPage == kPage; }
// Declared here because LeavePage and SelectGroup call it before its definition.
void SettleUnappliedChanges();

// Changes not applied go in or back before another page is shown.
void LeavePage() {
  // Only matters when this page is the one shown.
  if (PageShown()) SettleUnappliedChanges();
}

GroupId TabGroup(int section) {
  const tweaks::SectionDef& def = tweaks::kSections[section];
  int tab = TabCtrl_GetCurSel(Item(kTabIds[section]));
  // No selection (-1) or an index past the tabs falls back to the first tab.
  if (tab < 0 || static_cast<size_t>(tab) >= def.tabCount) tab = 0;
  return def.tabs[tab].group;
}

// Makes the group of the section's selected tab current; the list groups
// refill their lists first. Check boxes are not read again. Changes not
// applied in the group being left are applied or put back first.
void SelectGroup(int section) {
  // Must run before current changes, because SettleUnappliedChanges works on g_page.current.
  if (TabGroup(section) != g_page.current) SettleUnappliedChanges();
  g_page.section = section;
  g_page.current = TabGroup(section);
  // List groups are refilled each time they are selected; switch and field groups keep their
  // controls.
  switch (g_page.current) {
    case GroupId::NewMenuItems: FillNewMenu(); break;
    case GroupId::FileTypeActions: FillFileTypes(); break;
    case GroupId::Drivers: FillDrivers(); break;
    case GroupId::Applets: StartAppletFill(); break;
    default: break;
  }
  if (PageShown()) {
    ApplyTabs(kPage);
    // The applet count belongs to the applet list; every other group has no summary.
    std::string summary = g_page.current == GroupId::Applets ? AppletWorker().Summary() : std::string();
    // An empty summary is shown as " ".
    SetStatus(1, summary.empty() ? " " : summary.c_str());
  }
  UpdateApplyButton();
}

// ---- building ------------------------------------------------------------------

void BuildSwitches(GroupId group) {
  const GroupDef& def = tweaks::Group(group);
  auto& owner = g_page.switches[GroupIndex(group)];
  // One engine object per switch group, indexed by GroupIndex; the slots of other groups stay
  // null.
  owner = std::make_unique<tweaks::SwitchGroup>(group, g_sources.target);
  for (size_t i = 0; i < def.switchCount; ++i)
    AddControl(group, 0, "BUTTON", Lang(def.switches[i].label).c_str(), WS_TABSTOP | BS_AUTOCHECKBOX,
               SwitchId(group, i));
}

void BuildFields(GroupId group) {
  const GroupDef& def = tweaks::Group(group);
  g_page.fields[GroupIndex(group)] = std::make_unique<tweaks::FieldGroup>(group, g_sources.target);
  if (group == GroupId::Registration)
    AddControl(group, 0, "STATIC", Lang("366").c_str(), SS_LEFT | SS_NOPREFIX, IDC_TWEAKS_GROUP_CAPTION);
  for (size_t i = 0; i < def.fieldCount; ++i) {
    // Fields without their own caption take the System folders caption of the same index, so such
    // fields must have indexes below 12.
    const char* key = def.fields[i].caption ? def.fields[i].caption : kSystemFolderCaptionKeys[i];
    AddControl(group, 0, "STATIC", Lang(key).c_str(), SS_LEFT | SS_NOPREFIX, FieldCaptionId(group, i));
    HWND edit = AddControl(group, WS_EX_CLIENTEDGE, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, FieldId(group, i));
    // Limits each edit field to 600 characters.
    if (edit) SendMessageA(edit, EM_LIMITTEXT, 600, 0);
  }
}

// Reads every switch and field group (in the catalogue's order) into its
// controls. Nothing is written.
void ReadGroups() {
  // Groups are read in the catalogue's kReadOrder; each dereference relies on BuildSwitches or
  // BuildFields having created the group.
  for (GroupId group : tweaks::kReadOrder) {
    const GroupDef& def = tweaks::Group(group);
    if (def.kind == GroupKind::Switches) {
      auto& switches = *g_page.switches[GroupIndex(group)];
      switches.Read();
      for (size_t i = 0; i < switches.size(); ++i)
        CheckDlgButton(Host().window, SwitchId(group, i), switches.checked(i) ? BST_CHECKED : BST_UNCHECKED);
    } else if (def.kind == GroupKind::Fields) {
      auto& fields = *g_page.fields[GroupIndex(group)];
      fields.Read();
      // The texts just read become the base that RevertGroup restores.
      g_page.fieldBase[GroupIndex(group)].assign(fields.size(), std::string());
      for (size_t i = 0; i < fields.size(); ++i) g_page.fieldBase[GroupIndex(group)][i] = fields.text(i);
      for (size_t i = 0; i < fields.size(); ++i) {
        SetDlgItemTextA(Host().window, FieldId(group, i), fields.text(i).c_str());
        // Fields disabled by FieldGroup::Read stay disabled until the next read.
        EnableWindow(Item(FieldId(group, i)), fields.enabled(i));
      }
    }
  }
}

void BuildLists() {
  using namespace tweaks;
  const ListDef& applets = ListOf(GroupId::Applets);
  CreateList(GroupId::Applets, IDC_TWEAKS_APPLETS, true, applets.columns, applets.columnCount);
  AddButton(GroupId::Applets, kAppletApply, IDC_TWEAKS_APPLET_APPLY);
  AddButton(GroupId::Applets, kAppletOpen, IDC_TWEAKS_APPLET_OPEN);
  AddButton(GroupId::Applets, kAppletDelete, IDC_TWEAKS_APPLET_DELETE);

  const ListDef& newMenu = ListOf(GroupId::NewMenuItems);
  CreateList(GroupId::NewMenuItems, IDC_TWEAKS_NEWMENU, true, newMenu.columns,
             newMenu.columnCount);
  AddButton(GroupId::NewMenuItems, kNewMenuAdd, IDC_TWEAKS_NEWMENU_ADD);
  AddButton(GroupId::NewMenuItems, kNewMenuRemove, IDC_TWEAKS_NEWMENU_REMOVE);

  const ListDef& fileTypes = ListOf(GroupId::FileTypeActions);
  CreateList(GroupId::FileTypeActions, IDC_TWEAKS_FILETYPES, false, fileTypes.columns,
             fileTypes.columnCount);
  AddButton(GroupId::FileTypeActions, kFileTypeRefresh, IDC_TWEAKS_FILETYPE_REFRESH);
  AddButton(GroupId::FileTypeActions, kFileTypeRemove, IDC_TWEAKS_FILETYPE_REMOVE);

  const ListDef& savers = ListOf(GroupId::ScreenSavers);
  CreateList(GroupId::ScreenSavers, IDC_TWEAKS_SCREENSAVERS, false, savers.columns,
             savers.columnCount);
  AddButton(GroupId::ScreenSavers, kScreenSaverDelete, IDC_TWEAKS_SCR_DELETE);
  AddButton(GroupId::ScreenSavers, kScreenSaverTest, IDC_TWEAKS_SCR_TEST);
  AddButton(GroupId::ScreenSavers, kScreenSaverSettings, IDC_TWEAKS_SCR_SETTINGS);

  // The driver list's columns are defined here rather than in the catalogue.
  static const ColumnDef kDriverColumns[] = {{"7632", 120}, {"7633", 90}, {"7634", 120}, {"1234", 220}};
  CreateList(GroupId::Drivers, IDC_TWEAKS_DRIVERS, false, kDriverColumns, 4);
  AddButton(GroupId::Drivers, {"282", "7635"}, IDC_TWEAKS_DRIVER_DELETE);
}

// Base rectangles for a window 160 pixels narrower and 94 pixels lower than
// the default size: the section's tab control fills the page left of the
// section buttons; Apply and Help stand at the bottom of that column.
void LayOut() {
  // n and f are Share values passed in the last four slots of each rectangle.
  const Share n = Share::None, f = Share::Full;
  for (int id : kTabIds) AddLayout(id, {104, 7, 392, 337, n, n, f, f});
  for (int s = 0; s < static_cast<int>(tweaks::kSectionCount); ++s)
    AddLayout(IDC_TWEAKS_SECTION_FIRST + s, {500, 7 + 34 * s, 116, 30, f, n, n, n});
  AddLayout(IDC_TWEAKS_APPLY, {500, 272, 116, 30, f, f, n, n});
  AddLayout(IDC_TWEAKS_HELP, {500, 306, 116, 30, f, f, n, n});

  for (int g = 0; g < kGroupCount; ++g) {
    GroupId group = static_cast<GroupId>(g);
    const GroupDef& def = tweaks::Group(group);
    if (def.kind == GroupKind::Switches) {
      // Boxes stand 22 pixels apart from y 40, so box 11 sits at 282.
      for (size_t i = 0; i < def.switchCount; ++i)
        AddLayout(SwitchId(group, i), {118, 40 + 22 * static_cast<int>(i), 368, 20, n, n, f, n});
    } else if (def.kind == GroupKind::Fields) {
      bool registration = group == GroupId::Registration;
      // Registration fields start below its caption at 68 and stand 30 apart; System folders
      // fields start at 40 and stand 24 apart.
      int top = registration ? 68 : 40, step = registration ? 30 : 24;
      if (registration) AddLayout(IDC_TWEAKS_GROUP_CAPTION, {118, 42, 368, 18, n, n, f, n});
      for (size_t i = 0; i < def.fieldCount; ++i) {
        int y = top + step * static_cast<int>(i);
        // Captions sit 3 pixels lower than their edit fields.
        AddLayout(FieldCaptionId(group, i), {118, y + 3, 126, 18});
        AddLayout(FieldId(group, i), {246, y, 240, 21, n, n, f, n});
      }
    }
  }
  for (int id : {IDC_TWEAKS_APPLETS, IDC_TWEAKS_NEWMENU, IDC_TWEAKS_FILETYPES, IDC_TWEAKS_SCREENSAVERS,
                 IDC_TWEAKS_DRIVERS})
    AddLayout(id, {114, 38, 372, 262, n, n, f, f});
  // Up to three buttons per list, each row in the order of the lists above; 0 marks an empty slot.
  const int rows[][3] = {{IDC_TWEAKS_APPLET_APPLY, IDC_TWEAKS_APPLET_OPEN, IDC_TWEAKS_APPLET_DELETE},
                         {IDC_TWEAKS_NEWMENU_ADD, IDC_TWEAKS_NEWMENU_REMOVE, 0},
                         {IDC_TWEAKS_FILETYPE_REFRESH, IDC_TWEAKS_FILETYPE_REMOVE, 0},
                         {IDC_TWEAKS_SCR_DELETE, IDC_TWEAKS_SCR_TEST, IDC_TWEAKS_SCR_SETTINGS},
                         {IDC_TWEAKS_DRIVER_DELETE, 0, 0}};
  for (const auto& row : rows)
    for (int k = 0; k < 3; ++k)
      if (row[k]) AddLayout(row[k], {114 + 104 * k, 306, 96, 28, n, f, n, n});
}

void BuildTweaksPage() {
  // Starts from an empty state; both vectors are sized so GroupIndex can index them, with null for
  // groups of other kinds.
  g_page = PageState{};
  g_page.switches.resize(kGroupCount);
  g_page.fields.resize(kGroupCount);

  for (size_t s = 0; s < tweaks::kSectionCount; ++s) {
    const tweaks::SectionDef& section = tweaks::kSections[s];
    int id = IDC_TWEAKS_SECTION_FIRST + static_cast<int>(s);
    HWND button = CreatePageButton(kPage, kWholePage, id, section.label, section.tooltip, kPageButtonStyle | BXS_ICON);
    SetPageButtonIcon(button, kSectionIcons[s], 16);
    HWND tab = CreatePageControl(kPage, 0, WC_TABCONTROLA, nullptr, WS_CLIPSIBLINGS | WS_TABSTOP, kTabIds[s]);
    // Each tab control is visible only while its section is current.
    SetVisibilityRule(kTabIds[s], [s] { return g_page.section == static_cast<int>(s); });
    for (size_t t = 0; t < section.tabCount && tab; ++t) {
      std::string label = Lang(section.tabs[t].label);
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(label.c_str());
      // Tab t is inserted at index t, so TabGroup can map the selection back to tabs[t].
      SendMessageA(tab, TCM_INSERTITEMA, t, reinterpret_cast<LPARAM>(&item));
    }
  }
  CreatePageButton(kPage, kWholePage, IDC_TWEAKS_APPLY, tweaks::kApplyLabel, tweaks::kApplyTooltip);
  CreatePageButton(kPage, kWholePage, IDC_TWEAKS_HELP, tweaks::kHelpLabel, tweaks::kHelpTooltip);
  AddPageControl(kPage, IDC_TWEAKS_APPLETS_FILLED);
  // The bar that BusyAnimation fills.
  CreateProgressBar(kPage, IDC_TWEAKS_BUSY, ProgressSlot::Left);

  for (int g = 0; g < kGroupCount; ++g) {
    GroupId group = static_cast<GroupId>(g);
    GroupKind kind = tweaks::Group(group).kind;
    if (kind == GroupKind::Switches) BuildSwitches(group);
    if (kind == GroupKind::Fields) BuildFields(group);
  }
  BuildLists();
  LayOut();
  // The tab controls lie under the group controls, which are created after
  // them; keep them at the bottom of the z-order so the boxes stay on top.
  for (int id : kTabIds)
    if (HWND tab = Item(id)) SetWindowPos(tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // The page opens on the first section with the Registration group current.
  g_page.section = 0;
  g_page.current = GroupId::Registration;
}

// ---- Apply ----------------------------------------------------------------------

void BusyAnimation() {
  // Blocks the GUI thread for about 77 short sleeps while the bar fills, then hides it again;
  // nothing is written during it.
  HWND bar = Item(IDC_TWEAKS_BUSY);
  if (!bar) return;
  SendMessageA(bar, PBM_SETRANGE32, 0, kBusySteps);
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  SendMessageA(bar, PBM_SETPOS, 0, 0);
  ShowWindow(bar, SW_SHOW);
  for (int i = 0; i < kBusySteps; ++i) {
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    UpdateWindow(bar);
    Sleep(1);
  }
  ShowWindow(bar, SW_HIDE);
}

// Saves each key into the undo set "TweakEntries-<seconds>" before Apply
// first changes it; a key that cannot be saved is not changed.
struct ApplyUndo {
  // The undo files go into the install folder's "undo" folder under the stem "TweakEntries-".
  scanreg::UndoSet set{std::string(InstallDir()) + "\\undo", "TweakEntries-", true};
  // Numbers each exported file, starting at 1.
  int files = 0;
  bool exportFailed = false;

  tweaks::ApplyHooks Hooks() {
    set.pumpMessages = true;
    tweaks::ApplyHooks hooks;
    // Captures this, so the ApplyUndo must outlive the Apply call that uses the hooks, as the
    // locals in ApplySwitches and ApplyFields do.
    hooks.beforeChange = [this](HKEY root, const std::string& key) {
      // A failed export refuses the change and also sets exportFailed, which picks the warning
      // text.
      bool ok = scanreg::ExportUndoFile(set, tweaks::TweakUndoPrefix(root), root, key, ++files);
      if (!ok) exportFailed = true;
      return ok;
    };
    return hooks;
  }
};

// Tells how Apply went: the usual message, or which settings could not be
// written (and why, when their undo file could not be made).
void ShowApplyResult(const std::vector<std::string>& failed, bool exportFailed) {
  if (failed.empty()) {
    ShowMessage(tweaks::kAppliedText, tweaks::kAppliedCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::string names;
  // Each failed setting goes on its own line, as language text or as its raw name.
  for (const std::string& label : failed) names += "\n" + LabelText(label);
  // 7637 is used when any undo file could not be made, 7636 otherwise.
  std::string pattern = Lang(exportFailed ? "7637" : "7636");
  ShowWarningText(FormatText(pattern.c_str(), {names}));
}

// Hands the group's boxes or fields to its engine object.
void SyncGroup(GroupId group) {
  // Only sets the state; the engine compares it with its own base to tell what changed.
  const GroupKind kind = tweaks::Group(group).kind;
  if (kind == GroupKind::Switches && g_page.switches[GroupIndex(group)]) {
    auto& switches = *g_page.switches[GroupIndex(group)];
    for (size_t i = 0; i < switches.size(); ++i)
      switches.set(i, IsDlgButtonChecked(Host().window, SwitchId(group, i)) == BST_CHECKED);
  } else if (kind == GroupKind::Fields && g_page.fields[GroupIndex(group)]) {
    auto& fields = *g_page.fields[GroupIndex(group)];
    for (size_t i = 0; i < fields.size(); ++i) {
      HWND edit = Item(FieldId(group, i));
      if (!edit) continue;
      int length = GetWindowTextLengthA(edit);
      // The buffer holds the terminating zero too; the resize then drops it.
      std::string text(static_cast<size_t>(length) + 1, '\0');
      GetWindowTextA(edit, &text[0], length + 1);
      text.resize(static_cast<size_t>(length));
      fields.set(i, text);
    }
  }
}

// Whether a box or field of the group differs from what the system holds
// (as read, or as last applied).
bool GroupChanged(GroupId group) {
  // Syncs first, so edits still only in the controls count as changes.
  SyncGroup(group);
  const GroupKind kind = tweaks::Group(group).kind;
  if (kind == GroupKind::Switches && g_page.switches[GroupIndex(group)]) {
    const auto& switches = *g_page.switches[GroupIndex(group)];
    for (size_t i = 0; i < switches.size(); ++i)
      if (switches.changed(i)) return true;
  } else if (kind == GroupKind::Fields && g_page.fields[GroupIndex(group)]) {
    const auto& fields = *g_page.fields[GroupIndex(group)];
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields.changed(i)) return true;
  }
  return false;
}

// Puts the group's boxes and fields back as the system holds them.
void RevertGroup(GroupId group) {
  const GroupKind kind = tweaks::Group(group).kind;
  if (kind == GroupKind::Switches && g_page.switches[GroupIndex(group)]) {
    auto& switches = *g_page.switches[GroupIndex(group)];
    for (size_t i = 0; i < switches.size(); ++i) {
      if (!switches.changed(i)) continue;
      // A changed box differs from its base, so flipping it restores the state the system holds.
      switches.set(i, !switches.checked(i));
      CheckDlgButton(Host().window, SwitchId(group, i), switches.checked(i) ? BST_CHECKED : BST_UNCHECKED);
    }
  } else if (kind == GroupKind::Fields && g_page.fields[GroupIndex(group)]) {
    auto& fields = *g_page.fields[GroupIndex(group)];
    const auto& base = g_page.fieldBase[GroupIndex(group)];
    // Bounded by both sizes, in case ReadGroups has not filled fieldBase yet.
    for (size_t i = 0; i < fields.size() && i < base.size(); ++i) {
      if (!fields.changed(i)) continue;
      fields.set(i, base[i]);
      SetDlgItemTextA(Host().window, FieldId(group, i), base[i].c_str());
    }
  }
}

void ApplySwitches(GroupId group) {
  auto& switches = *g_page.switches[GroupIndex(group)];
  SyncGroup(group);
  // Each Apply makes a new undo set.
  ApplyUndo undo;
  tweaks::ApplyResult result = switches.Apply(undo.Hooks());
  ShowApplyResult(result.failed, undo.exportFailed);
}

void ApplyFields(GroupId group) {
  auto& fields = *g_page.fields[GroupIndex(group)];
  SyncGroup(group);
  ApplyUndo undo;
  tweaks::ApplyResult result = fields.Apply(undo.Hooks());
  // Only fields that now match the engine's base take the new text; a field that failed keeps its
  // old base, so RevertGroup restores what the system still holds.
  auto& base = g_page.fieldBase[GroupIndex(group)];
  base.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i)
    if (!fields.changed(i)) base[i] = fields.text(i);
  ShowApplyResult(result.failed, undo.exportFailed);
}

// Whether a row's check differs from the applet's state as listed.
bool AppletsChanged() {
  HWND list = Item(IDC_TWEAKS_APPLETS);
  if (!list) return false;
  for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row) {
    LPARAM index = RowIdentity(list, row);
    // Rows whose identity has no entry in g_page.applets are skipped.
    if (index < 0 || static_cast<size_t>(index) >= g_page.applets.size()) continue;
    if (RowChecked(list, row) != g_page.applets[static_cast<size_t>(index)].loaded) return true;
  }
  return false;
}

void ApplyApplets() {
  HWND list = Item(IDC_TWEAKS_APPLETS);
  if (!list) return;
  int count = ListView_GetItemCount(list);
  bool changed = false;
  for (int row = 0; row < count; ++row) {
    LPARAM index = RowIdentity(list, row);
    if (index < 0 || static_cast<size_t>(index) >= g_page.applets.size()) continue;
    auto& applet = g_page.applets[static_cast<size_t>(index)];
    bool loaded = RowChecked(list, row);
    if (loaded != applet.loaded) changed = true;
    // The rows take the checks before AppletList().Apply writes them.
    applet.loaded = loaded;
  }
  if (!changed) {
    ShowMessage("7652", tweaks::kAppliedCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::vector<std::string> failed;
  // A false return shows the same warning as an Apply during the fill, and no per-applet list.
  if (!AppletList().Apply(g_sources.applets, g_page.applets, failed)) {
    ShowWarning("7639");
    return;
  }
  ShowApplyResult(failed, false);
}

void Apply() {
  GroupId group = g_page.current;
  // Groups whose Apply the catalogue disables do nothing.
  if (!tweaks::Group(group).applyEnabled) return;
  // The applet list is written only once it is complete.
  if (group == GroupId::Applets && AppletFillRunning()) {
    ShowWarning("7639");
    return;
  }
  // A group whose boxes all match the system writes nothing.
  const GroupKind kind = tweaks::Group(group).kind;
  // Every List group is compared as the applet list; switch and field groups are synced from their
  // controls first.
  if (kind == GroupKind::List ? !AppletsChanged() : !GroupChanged(group)) {
    ShowMessage("7652", tweaks::kAppliedCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Nothing is written unless the user confirms.
  if (!AskYesNo(tweaks::kApplyQuestion)) return;
  BusyAnimation();
  switch (tweaks::Group(group).kind) {
    case GroupKind::Switches: ApplySwitches(group); break;
    case GroupKind::Fields: ApplyFields(group); break;
    case GroupKind::List: ApplyApplets(); break;
  }
}

// The group being left has boxes or fields that differ from the system:
// asks whether to apply them now; otherwise they are put back, so the page
// never shows a state the system does not hold.
void SettleUnappliedChanges() {
  const GroupId group = g_page.current;
  const GroupKind kind = tweaks::Group(group).kind;
  // asking blocks a nested call while the question is open; list groups are never asked about.
  if (g_page.asking || kind == GroupKind::List || !GroupChanged(group)) return;
  g_page.asking = true;
  if (AskYesNo("7651")) {
    BusyAnimation();
    if (kind == GroupKind::Switches) ApplySwitches(group);
    else ApplyFields(group);
  } else {
    // Declining puts the controls back as the system holds them, so the group is unchanged again.
    RevertGroup(group);
  }
  g_page.asking = false;
}

// ---- list commands ------------------------------------------------------------

// Asks whether to remove the named file and sends the file to the Recycle Bin; the row of
// entry `index` goes only when the file went.
void DeleteListedFile(int listId, LPARAM index, const std::string& name, const std::string& path,
                      bool (*recycle)(const std::string&)) {
  // An empty path means nothing usable is selected.
  if (path.empty()) {
    ShowWarning(tweaks::kNoSelectionText, tweaks::kWarningCaption);
    return;
  }
  if (!AskYesNoText(FormatText(Lang(tweaks::kDeleteFileQuestion).c_str(), {name}))) return;
  // The row stays when the file could not be removed.
  if (!recycle(path)) {
    ShowWarning("7641");
    return;
  }
  DeleteRowOf(listId, index);
}

// Matches the function pointer DeleteListedFile takes; drivers go through
// procs::DeleteDriverPackage instead.
bool RecycleFile(const std::string& path) { return tweaks::RecycleListedFile(path); }
bool RecycleDriver(const std::string& path) { return procs::DeleteDriverPackage(path); }

void OpenApplet() {
  int index = SelectedIndex(IDC_TWEAKS_APPLETS);
  if (index < 0 || static_cast<size_t>(index) >= g_page.applets.size()) {
    ShowWarning(tweaks::kOpenNoSelectionText, tweaks::kWarningCaption);
    return;
  }
  // control.exe starts an applet on every system; a shell execute of a
  // ".cpl" file does nothing on some.
  const std::string& path = g_page.applets[static_cast<size_t>(index)].path;
  DWORD error = 0;
  // The error code fills the message together with the path.
  if (!StartControlApplet(path, &error))
    ShowWarningText(FormatText(Lang("9002").c_str(), {path, SystemErrorText(error)}));
}

void DeleteApplet() {
  int index = SelectedIndex(IDC_TWEAKS_APPLETS);
  if (index < 0 || static_cast<size_t>(index) >= g_page.applets.size()) {
    ShowWarning(tweaks::kNoSelectionText, tweaks::kWarningCaption);
    return;
  }
  const auto& row = g_page.applets[static_cast<size_t>(index)];
  DeleteListedFile(IDC_TWEAKS_APPLETS, index, row.file, row.path, RecycleFile);
}

void DeleteScreenSaver() {
  int index = SelectedIndex(IDC_TWEAKS_SCREENSAVERS);
  if (index < 0 || static_cast<size_t>(index) >= g_page.screenSavers.size()) {
    ShowWarning(tweaks::kNoSelectionText, tweaks::kWarningCaption);
    return;
  }
  const auto& row = g_page.screenSavers[static_cast<size_t>(index)];
  DeleteListedFile(IDC_TWEAKS_SCREENSAVERS, index, row.title, row.path, RecycleFile);
  // The deleted row took the selection with it, so the buttons are updated.
  UpdateScreenSaverButtons();
}

void TestScreenSaver() {
  int index = SelectedIndex(IDC_TWEAKS_SCREENSAVERS);
  if (index < 0 || static_cast<size_t>(index) >= g_page.screenSavers.size()) return;
  // Waits half a second before starting the screen saver with the "open" verb.
  Sleep(500);
  const std::string& path = g_page.screenSavers[static_cast<size_t>(index)].path;
  if (!tweaks::OpenInItsFolder(path, "open")) {
    DWORD error = GetLastError();
    ShowWarningText(FormatText(Lang("9002").c_str(), {path, SystemErrorText(error)}));
  }
}

void DeleteDriver() {
  int index = SelectedIndex(IDC_TWEAKS_DRIVERS);
  if (index < 0 || static_cast<size_t>(index) >= g_page.drivers.size()) {
    ShowWarning(tweaks::kNoSelectionText, tweaks::kWarningCaption);
    return;
  }
  const auto& row = g_page.drivers[static_cast<size_t>(index)];
  DeleteListedFile(IDC_TWEAKS_DRIVERS, index, row.fileName, row.path, RecycleDriver);
}

void AddNewMenuItem() {
  std::string title = Lang(tweaks::kAddItemTitle);
  // nMaxFile is one less than the buffer, so the chosen path always ends in a zero.
  char file[601] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Host().window;
  // The filter ends in the double zero that GetOpenFileName requires.
  ofn.lpstrFilter = "All Files (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file - 1;
  ofn.lpstrInitialDir = "c:\\";
  ofn.lpstrTitle = title.c_str();
  // The dialog must not move the process's current directory (the data folder).
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&ofn)) return;
  // Only an added item refills the list; the two failures show a message.
  switch (tweaks::AddNewMenuItem(g_sources.newMenuClasses, file)) {
    case tweaks::AddResult::Added: FillNewMenu(); break;
    case tweaks::AddResult::NoExtension:
      ShowMessageCaptioned(Lang(tweaks::kNoExtensionText), file, MB_OK | MB_ICONWARNING);
      break;
    case tweaks::AddResult::Failed: ShowWarning("7640"); break;
  }
}

void RemoveNewMenuItem() {
  int index = SelectedIndex(IDC_TWEAKS_NEWMENU);
  if (index < 0 || static_cast<size_t>(index) >= g_page.newMenu.size()) {
    ShowWarning(tweaks::kNoSelectionText, tweaks::kWarningCaption);
    return;
  }
  std::string ext = g_page.newMenu[static_cast<size_t>(index)].ext;
  // The question is the language text followed by the extension and a closing quote.
  if (!AskYesNoText(Lang(tweaks::kRemoveItemQuestion) + ext + "\"?")) return;
  // The values go into an undo set that the undo tab of Scan Registry lists.
  scanreg::UndoSet set(std::string(InstallDir()) + "\\undo", tweaks::kNewMenuUndoStem, true);
  set.pumpMessages = true;
  int n = 0;
  bool unsaved = false;
  // Names and key are widened for the scan-registry deletion; n numbers the undo files from 0
  // within this removal.
  tweaks::UndoValuesDeleter deleter = [&](HKEY root, const std::string& key, const std::vector<std::string>& names) {
    std::vector<std::wstring> wide;
    for (const std::string& name : names) wide.push_back(wreg::Widen(name));
    scanreg::RemoveStatus status = scanreg::DeleteValuesWithUndo(set, root, wreg::Widen(key), wide,
                                                                 scanreg::UndoFilePrefix("NewM", root), n++, false);
    // A value that could not be exported is reported with 7643 instead of 7640 when the removal
    // fails.
    if (status == scanreg::RemoveStatus::NotExported) unsaved = true;
    return scanreg::RemovalCounts::RowDone(status);
  };
  if (!tweaks::RemoveNewMenuItem(g_sources.newMenuClasses, ext, deleter)) ShowWarning(unsaved ? "7643" : "7640");
  // Every row of the extension changed: list them again.
  FillNewMenu();
}

void RemoveFileTypeAction() {
  int index = SelectedIndex(IDC_TWEAKS_FILETYPES);
  if (index < 0 || static_cast<size_t>(index) >= g_page.fileTypes.size()) {
    ShowWarning(tweaks::kNoSelectionText, tweaks::kWarningCaption);
    return;
  }
  const tweaks::FileTypeRow row = g_page.fileTypes[static_cast<size_t>(index)];
  if (!AskYesNoText(Lang(tweaks::kRemoveVerbQuestion) + row.verb + "\"?")) return;
  scanreg::UndoSet set(std::string(InstallDir()) + "\\undo", tweaks::kFileTypeUndoStem, true);
  set.pumpMessages = true;
  // The deleter ignores its last argument and deletes each key tree into the set.
  tweaks::UndoKeyDeleter deleter = [&set](HKEY root, const std::string& key, const std::string& prefix, int n,
                                          const std::string&) {
    return scanreg::Succeeded(scanreg::DeleteKeyTreeWithUndo(set, root, key, prefix, n));
  };
  // Undo files are numbered from 1 in the set named here; on failure the row stays.
  if (!tweaks::RemoveFileTypeAction(g_sources.fileTypeClasses, row, deleter, 1, set.name())) {
    ShowWarning("7642");
    return;
  }
  DeleteRowOf(IDC_TWEAKS_FILETYPES, index);
}

// A New-menu row's check box changed: move its ShellNew values; when that
// fails the box goes back.
void NewMenuToggled(const NMLISTVIEW& change) {
  size_t index = static_cast<size_t>(change.lParam);
  if (index >= g_page.newMenu.size()) return;
  // State image 2 is the checked box of list view check boxes.
  bool checked = (change.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
  auto& row = g_page.newMenu[index];
  if (tweaks::SetNewMenuItem(g_sources.newMenuClasses, row.ext, checked)) {
    row.checked = checked;
    return;
  }
  // filling is set around the reset so that its notification is not taken as another toggle.
  g_page.filling = true;
  SetIdentityChecked(change.hdr.hwndFrom, change.lParam, !checked);
  g_page.filling = false;
  ShowWarning("7640");
}

// ---- page operations ------------------------------------------------------------

bool TweaksCommand(int id, int, HWND) {
  // Section button ids follow each other in section order.
  if (id >= IDC_TWEAKS_SECTION_FIRST && id < IDC_TWEAKS_SECTION_FIRST + static_cast<int>(tweaks::kSectionCount)) {
    SelectGroup(id - IDC_TWEAKS_SECTION_FIRST);
    return true;
  }
  switch (id) {
    case IDC_TWEAKS_APPLY:
    // Both Apply buttons act on whichever group is current.
    case IDC_TWEAKS_APPLET_APPLY: Apply(); return true;
    case IDC_TWEAKS_HELP: OpenHelpContext(tweaks::kHelpContext); return true;
    // Posted by the applet worker when its fill ends.
    case IDC_TWEAKS_APPLETS_FILLED: ShowFilledApplets(); return true;
    case IDC_TWEAKS_APPLET_OPEN: OpenApplet(); return true;
    case IDC_TWEAKS_APPLET_DELETE: DeleteApplet(); return true;
    case IDC_TWEAKS_NEWMENU_ADD: AddNewMenuItem(); return true;
    case IDC_TWEAKS_NEWMENU_REMOVE: RemoveNewMenuItem(); return true;
    case IDC_TWEAKS_FILETYPE_REFRESH: FillFileTypes(); return true;
    case IDC_TWEAKS_FILETYPE_REMOVE: RemoveFileTypeAction(); return true;
    case IDC_TWEAKS_SCR_DELETE: DeleteScreenSaver(); return true;
    case IDC_TWEAKS_SCR_TEST: TestScreenSaver(); return true;
    case IDC_TWEAKS_SCR_SETTINGS:
      if (!tweaks::OpenScreenSaverSettings()) {
        DWORD error = GetLastError();
        ShowWarningText(FormatText(Lang("9002").c_str(), {"rundll32.exe", SystemErrorText(error)}));
      }
      return true;
    case IDC_TWEAKS_DRIVER_DELETE: DeleteDriver(); return true;
    default: return false;
  }
}

bool TweaksNotify(NMHDR* header, LRESULT*) {
  const int id = static_cast<int>(header->idFrom);
  for (size_t s = 0; s < tweaks::kSectionCount; ++s)
    if (id == kTabIds[s] && header->code == TCN_SELCHANGE) {
      SelectGroup(static_cast<int>(s));
      return true;
    }
  if (header->code != LVN_ITEMCHANGED) return false;
  const auto& change = *reinterpret_cast<NMLISTVIEW*>(header);
  // Any item change in the screen saver list may change the selection, so the buttons are updated.
  if (id == IDC_TWEAKS_SCREENSAVERS) {
    UpdateScreenSaverButtons();
    return true;
  }
  // Acts only while the page is shown and on a real check toggle; IsCheckToggle gets filling so
  // that changes made by the code are ignored.
  if (id == IDC_TWEAKS_NEWMENU && PageShown() && (change.uChanged & LVIF_STATE) &&
      tweaks::IsCheckToggle(change.uOldState, change.uNewState, g_page.filling)) {
    NewMenuToggled(change);
    return true;
  }
  return false;
}

void EnterTweaks() {
  SetStatus(1, " ");
  // Reselects the current section's group, which refills its list when it is a list group.
  SelectGroup(g_page.section);
}

// Rechecks Apply on each tick, so it turns back on when the applet fill ends.
void TweaksTick(bool) { UpdateApplyButton(); }

// The screen savers and the switch and field groups, read when the page is first shown.
void FillTweaks() {
  // Icons are set before the first fill, and the switch and field groups are read into their
  // controls last.
  SetRowIcons();
  FillScreenSavers();
  ReadGroups();
}

}  // namespace

PageOps TweaksPageOps() {
  // Hands the page's handlers to the shell; members not set stay empty.
  PageOps ops{};
  ops.build = BuildTweaksPage;
  ops.leave = LeavePage;
  ops.command = TweaksCommand;
  ops.notify = TweaksNotify;
  ops.enter = EnterTweaks;
  ops.tick = TweaksTick;
  ops.fill = FillTweaks;
  return ops;
}

void SetTweakPageSources(const TweakPageSources& sources) { g_sources = sources; }

// Lets other code see whether the applet list is still loading.
bool TweakAppletFillRunning() { return AppletFillRunning(); }
