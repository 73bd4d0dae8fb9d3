#include "scanreg/scanreg_page.h"

#include <algorithm>
#include <map>
#include <memory>

#include "scanreg/page_parts.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/settings.h"
#include "ui/buttonex.h"
#include "ui/listviews.h"

namespace srpage {
namespace {

// Sent to the tab control: run the std::function<void()> at lParam.
constexpr UINT kRunOnGui = WM_APP + 60;
// Posted to the tab control: apply the visibility once the worker at lParam is idle.
constexpr UINT kAfterWorker = WM_APP + 61;

struct PageState {
  HWND tabs = nullptr;
  WNDPROC tabsProc = nullptr;
  bool visible = false;  // the page's controls are shown
  std::vector<int> tabControls[kTabCount];
  std::map<int, std::function<bool()>> rules;
};
PageState g_page;

struct AfterRun {
  const PageWorker* worker;
  std::function<void()> then;
};

LRESULT CALLBACK TabsProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kRunOnGui) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
  }
  if (msg == kAfterWorker) {
    auto* after = reinterpret_cast<AfterRun*>(lParam);
    if (after->worker->Busy()) {
      // The worker is between the end of its work and its last button swap.
      Sleep(1);
      PostMessageA(window, kAfterWorker, 0, lParam);
    } else {
      std::unique_ptr<AfterRun> done(after);
      ApplyVisibility();
      if (done->then) done->then();
    }
    return 0;
  }
  return CallWindowProcA(g_page.tabsProc, window, msg, wParam, lParam);
}

void AddTab(HWND tabs, int index, const char* key) {
  std::string text = Lang(key);
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<char*>(text.c_str());
  item.iImage = 0;
  SendMessageA(tabs, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

void BuildTabControl() {
  HWND tabs = CreatePageControl(kPage, 0, WC_TABCONTROLA, nullptr, WS_CLIPSIBLINGS | WS_TABSTOP, IDC_SR_TABS);
  g_page.tabs = tabs;
  if (!tabs) return;
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  if (HICON icon = static_cast<HICON>(
          LoadImageA(Host().instance, MAKEINTRESOURCEA(IDI_SR_TAB), IMAGE_ICON, 16, 16, 0))) {
    ImageList_AddIcon(images, icon);
    DestroyIcon(icon);
  }
  TabCtrl_SetImageList(tabs, images);  // lives as long as the program
  static const char* const kTabKeys[kTabCount] = {"267", "268", "269", "534", "270", "271"};
  for (int i = 0; i < kTabCount; ++i) AddTab(tabs, i, kTabKeys[i]);
  g_page.tabsProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(tabs, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TabsProc)));
  Place(IDC_SR_TABS, {104, 4, 512, 334, Share::None, Share::None, Share::Full, Share::Full});
}

void EnterTab() {
  switch (CurrentTab()) {
    case kScanTab: EnterScanTab(); break;
    case kSoftwareTab:
    case kUninstallTab: EnterSoftwareTab(CurrentTab()); break;
    case kSearchTab: EnterSearchTab(); break;
    default: EnterStoreTab(CurrentTab()); break;
  }
}

void BuildPage() {
  g_page = PageState{};
  BuildTabControl();
  BuildScanTab();
  BuildSoftwareTabs();
  BuildSearchTab();
  BuildStoreTabs();
  // Controls drawn after the tab control lie above it.
  for (const auto& ids : g_page.tabControls)
    for (int id : ids)
      if (HWND control = Item(id))
        SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The lists, read when the page is first shown.
void Fill() {
  FillScanTab();
  FillSoftwareTabs();
  FillSearchTab();
  FillStoreTabs();
}

void ShowHide(bool show) {
  g_page.visible = show;
  ApplyVisibility();
}

bool Command(int id, int, HWND) {
  if (id == IDC_SR_HELP0 || id == IDC_SR_HELP1 || id == IDC_SR_HELP2 || id == IDC_SR_HELP3 ||
      id == IDC_SR_HELP4 || id == IDC_SR_HELP5) {
    OpenHelpContext(kHelpContext);
    return true;
  }
  return ScanTabCommand(id) || SoftwareTabsCommand(id) || SearchTabCommand(id) || StoreTabsCommand(id);
}

bool Notify(NMHDR* header, LRESULT*) {
  if (header->idFrom == IDC_SR_TABS && header->code == TCN_SELCHANGE) {
    ApplyVisibility();
    EnterTab();
    return true;
  }
  return ScanTabNotify(header) || SoftwareTabsNotify(header) || SearchTabNotify(header) ||
         StoreTabsNotify(header);
}

std::string SelectedEntry() {
  return CurrentTab() == kSearchTab ? SelectedSearchEntry() : SelectedFoundEntry();
}

}  // namespace

HWND Item(int id) { return GetDlgItem(Host().window, id); }

std::string Lang(const char* key) { return LangText(key); }

HWND MakeControl(int tab, DWORD exStyle, const char* className, const char* text, DWORD style, int id) {
  HWND control = CreatePageControl(kPage, exStyle, className, text, style, id);
  g_page.tabControls[tab].push_back(id);
  return control;
}

HWND MakeButton(int tab, int id, const char* textKey, const char* tipKey) {
  std::string text = Lang(textKey);
  HWND button = CreateButtonEx(text.c_str(), BXS_ROUNDED | BXS_TABSTOP, 0, 0, 0, 0, id);
  if (button && tipKey) SetPageButtonTip(kPage, button, LangText(tipKey));
  AddPageControl(kPage, id);
  g_page.tabControls[tab].push_back(id);
  return button;
}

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

void SetVisibilityRule(int id, std::function<bool()> visible) { g_page.rules[id] = std::move(visible); }

int CurrentTab() {
  int tab = g_page.tabs ? TabCtrl_GetCurSel(g_page.tabs) : 0;
  return tab < 0 ? 0 : tab;
}

bool PageCurrent() { return Host().currentPage == kPage; }

bool TabShown(int tab) { return PageCurrent() && CurrentTab() == tab; }

void ApplyVisibility() {
  // Only on the window's thread: show and hide never wait on a worker.
  bool visible = g_page.visible && PageCurrent();
  if (g_page.tabs) ShowWindow(g_page.tabs, visible ? SW_SHOW : SW_HIDE);
  int current = CurrentTab();
  for (int tab = 0; tab < kTabCount; ++tab)
    for (int id : g_page.tabControls[tab]) {
      bool show = visible && tab == current;
      auto rule = g_page.rules.find(id);
      if (show && rule != g_page.rules.end()) show = rule->second();
      if (HWND control = Item(id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    }
  // Progress bars belong to no tab: they show while their work runs.
  for (int id : {IDC_SR_SCAN_PROGRESS, IDC_SR_REMOVE_PROGRESS, IDC_SR_SEARCH_PROGRESS, IDC_SR_SEARCH_REMOVE_PROGRESS,
                 IDC_SR_STORE_PROGRESS}) {
    auto rule = g_page.rules.find(id);
    bool show = visible && rule != g_page.rules.end() && rule->second();
    if (HWND bar = Item(id)) ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
  }
}

void AfterWorker(const PageWorker& worker, std::function<void()> then) {
  if (!g_page.tabs) return;
  auto* after = new AfterRun{&worker, std::move(then)};
  if (!PostMessageA(g_page.tabs, kAfterWorker, 0, reinterpret_cast<LPARAM>(after))) delete after;
}

void RunOnGui(const std::function<void()>& fn) {
  if (g_page.tabs) SendMessageA(g_page.tabs, kRunOnGui, 0, reinterpret_cast<LPARAM>(&fn));
}

void StatusIfCurrent(int part, const std::string& text) {
  if (PageCurrent()) SetStatus(part, text.c_str());
}

std::string UndoFolder() { return std::string(InstallDir()) + "\\undo"; }
std::string BackupFolder() { return std::string(InstallDir()) + "\\bkup"; }
scanreg::RegistryOptions Options() { return scanreg::ReadRegistryOptions(SettingsFile()); }

std::string ListLines(const std::vector<std::string>& lines, size_t limit) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < limit; ++i) text += "\n" + lines[i];
  if (lines.size() > limit) text += "\n...";
  return text;
}

}  // namespace srpage

PageOps ScanRegistryPageOps() {
  PageOps ops{};
  ops.build = srpage::BuildPage;
  ops.showHide = srpage::ShowHide;
  ops.command = srpage::Command;
  ops.notify = srpage::Notify;
  ops.enter = srpage::EnterTab;
  ops.selectedRegistryEntry = srpage::SelectedEntry;
  ops.fill = srpage::Fill;
  return ops;
}

bool ScanRegistryPageIdle() {
  return !srpage::ScanTabBusy() && !srpage::SearchTabBusy() && !srpage::StoreTabsBusy();
}
