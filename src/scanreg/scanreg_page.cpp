/*
 * Assembles the Scan Registry page from its tab parts and gives the host a table of callbacks.
 * Building creates the tab strip and then runs each tab's build routine, and filling runs each
 * tab's fill routine. Commands and notifications go to the tabs in a fixed order until one handles
 * them. The helpers after the anonymous namespace (control creation, layout, tab and page state,
 * status text, folder paths and options) are the calls the tab files share. Tab state is always
 * read from the host's current page and the tab control's current tab.
 */
#include "scanreg/scanreg_page.h"

#include "scanreg/page_parts.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/settings.h"
#include "ui/listviews.h"

namespace srpage {
namespace {

void BuildTabStrip() {
  // One language key per tab, in the order of the tab indices.
  static const char* const kTabKeys[kTabCount] = {"267", "268", "269", "534", "270", "271"};
  std::vector<std::string> labels;
  for (const char* key : kTabKeys) labels.push_back(Lang(key));
  HWND tabs = AddTabStrip(kPage, IDC_SR_TABS, labels, 0);
  // Without the tab strip there is nothing to attach the icon list or layout to, so the rest is
  // skipped.
  if (!tabs) return;
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  // If the icon fails to load, the image list stays empty. The list keeps its own copy of an added
  // icon, so the loaded handle is destroyed straight away.
  if (HICON icon = static_cast<HICON>(
          LoadImageA(Host().instance, MAKEINTRESOURCEA(IDI_SR_TAB), IMAGE_ICON, 16, 16, 0))) {
    ImageList_AddIcon(images, icon);
    DestroyIcon(icon);
  }
  TabCtrl_SetImageList(tabs, images);  // lives as long as the program
  Place(IDC_SR_TABS, {104, 4, 512, 334, Share::None, Share::None, Share::Full, Share::Full});
}

void EnterTab() {
  // Each tab has its own entry routine. The software and uninstall tabs share one routine that is
  // told which tab is shown, and any tab not named here goes to EnterStoreTab.
  switch (CurrentTab()) {
    case kScanTab: EnterScanTab(); break;
    case kSoftwareTab:
    case kUninstallTab: EnterSoftwareTab(CurrentTab()); break;
    case kSearchTab: EnterSearchTab(); break;
    default: EnterStoreTab(CurrentTab()); break;
  }
}

// The controls are only created here; the lists stay empty until Fill runs.
void BuildPage() {
  BuildTabStrip();
  BuildScanTab();
  BuildSoftwareTabs();
  BuildSearchTab();
  BuildStoreTabs();
}

// The lists, read when the page is first shown.
void Fill() {
  FillScanTab();
  FillSoftwareTabs();
  FillSearchTab();
  FillStoreTabs();
}

// The six help buttons, one per tab, all open the same help context. Any other id is offered to
// each tab in turn, and || stops at the first one that handles it; the result is false when none
// does.
bool Command(int id, int, HWND) {
  if (id == IDC_SR_HELP0 || id == IDC_SR_HELP1 || id == IDC_SR_HELP2 || id == IDC_SR_HELP3 ||
      id == IDC_SR_HELP4 || id == IDC_SR_HELP5) {
    OpenHelpContext(kHelpContext);
    return true;
  }
  return ScanTabCommand(id) || SoftwareTabsCommand(id) || SearchTabCommand(id) || StoreTabsCommand(id);
}

// The tab index is ignored because EnterTab reads the current tab itself.
void TabChanged(int) { EnterTab(); }

// Each tab checks the control id and code itself; the result pointer is never written.
bool Notify(NMHDR* header, LRESULT*) {
  return ScanTabNotify(header) || SoftwareTabsNotify(header) || SearchTabNotify(header) ||
         StoreTabsNotify(header);
}

// The search tab's selected row is used while that tab is shown; every other tab uses the
// selection in the found-entries list.
std::string SelectedEntry() {
  return CurrentTab() == kSearchTab ? SelectedSearchEntry() : SelectedFoundEntry();
}

}  // namespace

HWND Item(int id) { return GetDlgItem(Host().window, id); }

std::string Lang(const char* key) { return LangText(key); }

// Creates the control on the page and registers its id with the given tab.
HWND MakeControl(int tab, DWORD exStyle, const char* className, const char* text, DWORD style, int id) {
  HWND control = CreatePageControl(kPage, exStyle, className, text, style, id);
  AddTabControl(kPage, tab, id);
  return control;
}

// Report-style list with grid lines and full-row selection. Check boxes and single selection are
// chosen by the caller.
HWND MakeList(int tab, int id, bool checkBoxes, bool singleSelection) {
  DWORD style = WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | (singleSelection ? LVS_SINGLESEL : 0);
  HWND list = MakeControl(tab, WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr, style, id);
  if (list)
    ListView_SetExtendedListViewStyle(
        list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | (checkBoxes ? LVS_EX_CHECKBOXES : 0));
  FitColumnsToWidth(list);
  return list;
}

void Place(int id, const LayoutRule& rule) { AddLayout(id, rule); }

int CurrentTab() { return ::CurrentTab(kPage); }

bool PageCurrent() { return Host().currentPage == kPage; }

// True only while this page is the host's current page and the given tab is the selected one.
bool TabShown(int tab) { return PageCurrent() && CurrentTab() == tab; }

// Status text produced while another page is shown is dropped.
void StatusIfCurrent(int part, const std::string& text) {
  if (PageCurrent()) SetStatus(part, text.c_str());
}

std::string UndoFolder() { return std::string(InstallDir()) + "\\undo"; }
std::string BackupFolder() { return std::string(InstallDir()) + "\\bkup"; }
scanreg::RegistryOptions Options() { return scanreg::ReadRegistryOptions(SettingsFile()); }

// Joins at most limit lines, putting a newline before each one, and adds "\n..." when lines were
// cut. Example: lines A, B, C with limit 2 give "\nA\nB\n...".
std::string ListLines(const std::vector<std::string>& lines, size_t limit) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < limit; ++i) text += "\n" + lines[i];
  if (lines.size() > limit) text += "\n...";
  return text;
}

}  // namespace srpage

// Members that are not set here stay value-initialised by ops{}.
PageOps ScanRegistryPageOps() {
  PageOps ops{};
  ops.build = srpage::BuildPage;
  ops.command = srpage::Command;
  ops.notify = srpage::Notify;
  ops.enter = srpage::EnterTab;
  ops.selectedRegistryEntry = srpage::SelectedEntry;
  ops.fill = srpage::Fill;
  ops.tabChanged = srpage::TabChanged;
  return ops;
}

// Only the scan, search and store workers are checked here.
bool ScanRegistryPageIdle() {
  return !srpage::ScanTabBusy() && !srpage::SearchTabBusy() && !srpage::StoreTabsBusy();
}
