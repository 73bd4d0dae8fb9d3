#include "shell/pagehost.h"

#include <algorithm>
#include <map>

#include "shell/language.h"
#include "shell/pagehost_frame.h"
#include "ui/buttonex.h"

namespace {

HostInfo g_host;
const PageTable* g_pages = nullptr;

std::vector<int> g_pageControls[kPageCount];

struct LayoutEntry {
  int id;
  LayoutRule rule;
  HWND control;  // found by id when placed first; looked up again once it is gone
};
std::vector<LayoutEntry> g_layout;

struct ProgressEntry {
  int id;
  ProgressSlot slot;
};
std::vector<ProgressEntry> g_progressBars;

// While the pages are built the window is hidden: layout rules are only
// recorded (the whole window is laid out once after the build) and pages are
// not filled.
bool g_building = false;

// Per page: its controls exist (built at start or on first need), filled
// already, and the button tips waiting for the first fill.
bool g_built[kPageCount] = {};
bool g_filled[kPageCount] = {};
// Per page: its controls wait to be placed for the current dx and dy. Only the
// current page's controls (and the window's own) are placed on every resize;
// a page is placed when it is shown.
bool g_layoutStale[kPageCount] = {};
struct PendingTip {
  HWND button;
  std::string text;
};
std::vector<PendingTip> g_pendingTips[kPageCount];

const Page& PageAt(int page) { return (*g_pages)[static_cast<size_t>(page)]; }

// The tab strip of a page and the tabs of its controls (a page the host shows).
struct TabbedPage {
  int stripId = 0;  // 0: the page has no strip
  std::map<int, std::vector<int>> tabsOf;  // control id -> the tabs it belongs to
  bool shown = false;                      // the host shows the page
};
TabbedPage g_tabbed[kPageCount];

// Control id -> when it shows. Kept across starts: the page workers, which
// live as long as the program, set theirs once.
std::map<int, std::function<bool()>>& Rules() {
  static std::map<int, std::function<bool()>> rules;
  return rules;
}

bool ValidPage(int page) { return page >= 0 && page < kPageCount; }

bool IsProgressBar(int id) {
  return std::any_of(g_progressBars.begin(), g_progressBars.end(), [id](const ProgressEntry& e) { return e.id == id; });
}

// The body colour of each tab control met, and one brush per colour.
std::vector<std::pair<HWND, COLORREF>> g_tabBodies;
std::vector<std::pair<COLORREF, HBRUSH>> g_bodyBrushes;

void FreeBodyBrushes() {
  for (auto& entry : g_bodyBrushes) DeleteObject(entry.second);
  g_bodyBrushes.clear();
  g_tabBodies.clear();
}

// What the tab control paints in the middle of its body (a theme paints its
// pane while erasing).
COLORREF TabBodyColour(HWND tab) {
  for (const auto& entry : g_tabBodies)
    if (entry.first == tab) return entry.second;
  RECT client{};
  GetClientRect(tab, &client);
  COLORREF colour = GetSysColor(COLOR_BTNFACE);
  if (client.right > 0 && client.bottom > 0) {
    HDC screen = GetDC(tab);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The body may be painted while erasing (a theme's pane) or while painting.
    SendMessageA(tab, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    RECT body = client;
    TabCtrl_AdjustRect(tab, FALSE, &body);
    COLORREF read = GetPixel(memory, (body.left + body.right) / 2, (body.top + body.bottom) / 2);
    if (read != CLR_INVALID) colour = read;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(tab, screen);
  }
  g_tabBodies.emplace_back(tab, colour);
  return colour;
}

bool IsClass(HWND window, const char* name) {
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  return lstrcmpiA(cls, name) == 0;
}

}  // namespace

HBRUSH PageControlBackground(HDC dc, HWND control) {
  const int page = PageOfControl(GetDlgCtrlID(control));
  if (page < 0 || !IsWindowVisible(control) || IsClass(control, "Edit")) return nullptr;
  RECT rect{};
  GetWindowRect(control, &rect);
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // Inside a group box the window's own colour shows (the box draws its
  // parent's background): the default brush matches it.
  for (HWND box = GetWindow(g_host.window, GW_CHILD); box; box = GetWindow(box, GW_HWNDNEXT)) {
    if (box == control || !IsWindowVisible(box) || !IsClass(box, "Button")) continue;
    if ((GetWindowLongA(box, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX) continue;
    RECT frame{};
    GetWindowRect(box, &frame);
    if (PtInRect(&frame, centre)) return nullptr;
  }
  for (HWND tab = GetWindow(g_host.window, GW_CHILD); tab; tab = GetWindow(tab, GW_HWNDNEXT)) {
    if (tab == control || !IsWindowVisible(tab) || !IsClass(tab, WC_TABCONTROLA)) continue;
    if (PageOfControl(GetDlgCtrlID(tab)) != page) continue;
    RECT body{};
    GetWindowRect(tab, &body);
    TabCtrl_AdjustRect(tab, FALSE, &body);
    if (!PtInRect(&body, centre)) continue;
    const COLORREF colour = TabBodyColour(tab);
    SetBkColor(dc, colour);
    for (const auto& entry : g_bodyBrushes)
      if (entry.first == colour) return entry.second;
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush) g_bodyBrushes.emplace_back(colour, brush);
    return brush;
  }
  return nullptr;
}

const HostInfo& Host() { return g_host; }
HostInfo& EditHost() { return g_host; }

int CurrentPageIndex() { return g_host.currentPage; }

const PageInfo& PageInfoOf(int page) { return PageAt(page).info; }
const PageOps& PageOpsOf(int page) { return PageAt(page).ops; }

namespace {
bool g_closeRequested = false;  // the window was closed while something ran
}  // namespace

void ResetPageHost(const PageTable& pages) {
  g_host = HostInfo{};
  g_pages = &pages;
  g_closeRequested = false;
  for (auto& ids : g_pageControls) ids.clear();
  g_layout.clear();
  g_progressBars.clear();
  g_building = false;
  for (bool& built : g_built) built = false;
  for (bool& filled : g_filled) filled = false;
  for (bool& stale : g_layoutStale) stale = false;
  for (auto& tips : g_pendingTips) tips.clear();
  for (auto& tabbed : g_tabbed) tabbed = TabbedPage{};
  FreeBodyBrushes();
}

void SetPagesBuilding(bool building) { g_building = building; }

static void LayoutPage(int page);
static RECT StartRect(int id);

void BuildPageAtStart(int page) {
  if (page < 0 || page >= kPageCount || g_built[page]) return;
  g_built[page] = true;
  PageOpsOf(page).build();
  if (!g_tabbed[page].stripId) return;
  // The strip lies under the controls of its tabs, which stay hidden until
  // the page is shown.
  if (HWND strip = GetDlgItem(g_host.window, g_tabbed[page].stripId))
    SetWindowPos(strip, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ApplyTabs(page);
}

bool PageBuilt(int page) { return page >= 0 && page < kPageCount && g_built[page]; }

void EnsurePageBuilt(int page) {
  if (page < 0 || page >= kPageCount || g_building || g_built[page] || !g_host.window) return;
  // Its rules are recorded while the controls are created and applied once after.
  g_building = true;
  BuildPageAtStart(page);
  g_building = false;
  LayoutPage(page);
}

void EnsurePageFilled(int page) {
  if (page < 0 || page >= kPageCount || g_building || g_filled[page]) return;
  EnsurePageBuilt(page);
  g_filled[page] = true;  // first: filling sends notifications that come back here
  for (const PendingTip& tip : g_pendingTips[page])
    if (IsWindow(tip.button)) SetButtonTip(tip.button, tip.text.c_str());
  g_pendingTips[page].clear();
  if (PageOpsOf(page).fill) PageOpsOf(page).fill();
}

void SetPageButtonTip(int page, HWND button, const char* text) {
  if (!button) return;
  if (page < 0 || page >= kPageCount || g_filled[page]) {
    SetButtonTip(button, text);
    return;
  }
  g_pendingTips[page].push_back({button, text ? text : ""});
}

void AddPageControl(int page, int id) {
  if (page < 0 || page >= kPageCount) return;
  auto& ids = g_pageControls[page];
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

int PageOfControl(int id) {
  for (int page = 0; page < kPageCount; ++page) {
    const auto& ids = g_pageControls[page];
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return page;
  }
  return -1;
}

void ShowPage(int page, bool show) {
  if (page < 0 || page >= kPageCount) return;
  if (show) {
    EnsurePageFilled(page);
    if (g_layoutStale[page]) LayoutPage(page);
  } else if (!g_built[page]) {
    return;  // nothing to hide, and hiding must not build it
  }
  if (!show && PageOpsOf(page).leave) PageOpsOf(page).leave();
  if (PageOpsOf(page).showHide) {
    PageOpsOf(page).showHide(show);
    return;
  }
  g_tabbed[page].shown = show;
  ApplyTabs(page);
}

HWND CreatePageControl(int page, DWORD exStyle, const char* className, const char* text, DWORD style, int id) {
  const RECT at = StartRect(id);
  HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | style, at.left, at.top, at.right - at.left,
                                 at.bottom - at.top, g_host.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 g_host.instance, nullptr);
  if (control && g_host.font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_host.font), FALSE);
  AddPageControl(page, id);
  return control;
}

HWND CreateLabelledPageButton(int page, int tab, int id, const std::string& label, const char* tipKey, DWORD style) {
  const RECT at = StartRect(id);
  HWND button = CreateButtonEx(label.c_str(), style, at.left, at.top, at.right - at.left, at.bottom - at.top, id);
  if (button) {
    if (tipKey) SetPageButtonTip(page, button, LangText(tipKey));
    if (g_host.font) SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(g_host.font), FALSE);
  }
  if (tab == kWholePage) AddPageControl(page, id);
  else AddTabControl(page, tab, id);
  return button;
}

HWND CreatePageButton(int page, int tab, int id, const char* textKey, const char* tipKey, DWORD style) {
  return CreateLabelledPageButton(page, tab, id, textKey ? std::string(LangText(textKey)) : std::string(), tipKey,
                                  style);
}

void SetPageButtonIcon(HWND button, int icon, int size) {
  if (!button) return;
  if (HANDLE image = LoadImageA(g_host.instance, MAKEINTRESOURCEA(icon), IMAGE_ICON, size, size, LR_SHARED))
    SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(image));
}

// ---- tabs ---------------------------------------------------------------------------

HWND AddTabStrip(int page, int id, const std::vector<std::string>& labels, int image) {
  HWND strip = CreatePageControl(page, 0, WC_TABCONTROLA, nullptr, WS_CLIPSIBLINGS | WS_TABSTOP, id);
  if (!ValidPage(page) || !strip) return strip;
  g_tabbed[page].stripId = id;
  for (size_t tab = 0; tab < labels.size(); ++tab) {
    TCITEMA item{};
    item.mask = TCIF_TEXT | (image >= 0 ? TCIF_IMAGE : 0);
    item.pszText = const_cast<char*>(labels[tab].c_str());
    item.iImage = image;
    SendMessageA(strip, TCM_INSERTITEMA, tab, reinterpret_cast<LPARAM>(&item));
  }
  return strip;
}

void AddTabControl(int page, int tab, int id) {
  if (!ValidPage(page)) return;
  AddPageControl(page, id);
  auto& tabs = g_tabbed[page].tabsOf[id];
  if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) tabs.push_back(tab);
}

void SetVisibilityRule(int id, std::function<bool()> visible) { Rules()[id] = std::move(visible); }

int CurrentTab(int page) {
  if (!ValidPage(page) || !g_tabbed[page].stripId) return 0;
  HWND strip = GetDlgItem(g_host.window, g_tabbed[page].stripId);
  int tab = strip ? TabCtrl_GetCurSel(strip) : 0;
  return tab < 0 ? 0 : tab;
}

void SelectTab(int page, int tab) {
  if (!ValidPage(page) || !g_tabbed[page].stripId) return;
  if (HWND strip = GetDlgItem(g_host.window, g_tabbed[page].stripId)) TabCtrl_SetCurSel(strip, tab);
  ApplyTabs(page);
  if (PageOpsOf(page).tabChanged) PageOpsOf(page).tabChanged(CurrentTab(page));
}

void ApplyTabs(int page) {
  if (!ValidPage(page) || !g_built[page] || PageOpsOf(page).showHide) return;
  // Only on the window's thread: the rules read the page's own state.
  const TabbedPage& tabbed = g_tabbed[page];
  const bool visible = tabbed.shown && page == g_host.currentPage;
  const int current = CurrentTab(page);
  std::vector<HWND> shown;
  // Hide first, then show: a control may belong to two tabs.
  for (int id : g_pageControls[page]) {
    HWND control = GetDlgItem(g_host.window, id);
    if (!control) continue;
    bool show = visible;
    auto tabs = tabbed.tabsOf.find(id);
    if (show && tabs != tabbed.tabsOf.end())
      show = std::find(tabs->second.begin(), tabs->second.end(), current) != tabs->second.end();
    auto rule = Rules().find(id);
    if (show && rule != Rules().end()) show = rule->second();
    // A progress bar without a rule is its page's to show.
    if (show && rule == Rules().end() && IsProgressBar(id)) continue;
    if (show) shown.push_back(control);
    else ShowWindow(control, SW_HIDE);
  }
  for (HWND control : shown) ShowWindow(control, SW_SHOW);
  // Group boxes do not paint their inside and the strip does not paint under
  // its siblings: the window's own background fills what the hidden controls
  // of the last tab leave.
  HWND strip = tabbed.stripId ? GetDlgItem(g_host.window, tabbed.stripId) : nullptr;
  if (visible && strip) {
    RECT area{};
    GetWindowRect(strip, &area);
    MapWindowPoints(nullptr, g_host.window, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(g_host.window, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

bool HandleTabChange(const NMHDR* header) {
  if (header->code != TCN_SELCHANGE) return false;
  const int id = static_cast<int>(header->idFrom);
  const int page = PageOfControl(id);
  if (!ValidPage(page) || g_tabbed[page].stripId != id) return false;
  ApplyTabs(page);
  if (PageOpsOf(page).tabChanged) PageOpsOf(page).tabChanged(CurrentTab(page));
  return true;
}

RECT ProgressSlotRect(ProgressSlot slot) {
  RECT part{};
  SendMessageA(g_host.statusBar, SB_GETRECT, slot == ProgressSlot::Left ? 0 : 1, reinterpret_cast<LPARAM>(&part));
  RECT bar{};
  GetWindowRect(g_host.statusBar, &bar);
  MapWindowPoints(nullptr, g_host.window, reinterpret_cast<POINT*>(&bar), 2);
  OffsetRect(&part, bar.left, bar.top);
  InflateRect(&part, -2, -2);
  return part;
}

HWND CreateProgressBar(int page, int id, ProgressSlot slot) {
  RECT r = ProgressSlotRect(slot);
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, nullptr, WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, g_host.window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_host.instance, nullptr);
  if (!bar) return nullptr;
  // Above the status bar, which is a sibling.
  SetWindowPos(bar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  AddPageControl(page, id);
  g_progressBars.push_back({id, slot});
  return bar;
}

void PlaceProgressBars() {
  for (const ProgressEntry& entry : g_progressBars) {
    HWND bar = GetDlgItem(g_host.window, entry.id);
    if (!bar) continue;
    RECT r = ProgressSlotRect(entry.slot);
    SetWindowPos(bar, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  }
}

void HideProgressBars() {
  for (const ProgressEntry& entry : g_progressBars)
    if (HWND bar = GetDlgItem(g_host.window, entry.id)) ShowWindow(bar, SW_HIDE);
}

int ApplyShare(int delta, Share share) {
  switch (share) {
    case Share::Full: return delta;
    case Share::Half: return delta / 2;
    case Share::Third: return delta / 3;
    case Share::None: break;
  }
  return 0;
}

static RECT RuleRect(const LayoutRule& r) {
  const int x = r.x + ApplyShare(g_host.dx, r.x_dx), y = r.y + ApplyShare(g_host.dy, r.y_dy);
  return {x, y, x + r.width + ApplyShare(g_host.dx, r.width_dx), y + r.height + ApplyShare(g_host.dy, r.height_dy)};
}

// A control that is already where its rule puts it is left alone: each move
// is a round of window-manager work even when nothing changes.
static void PlaceControl(HWND control, const LayoutRule& rule) {
  const RECT want = RuleRect(rule);
  RECT now{};
  GetWindowRect(control, &now);
  MapWindowPoints(HWND_DESKTOP, g_host.window, reinterpret_cast<POINT*>(&now), 2);
  if (EqualRect(&now, &want)) return;
  MoveWindow(control, want.left, want.top, want.right - want.left, want.bottom - want.top, TRUE);
}

// Where control `id` is created: at its rule's place when the page set the
// rule first, so that the first layout has nothing to move.
static RECT StartRect(int id) {
  for (const LayoutEntry& entry : g_layout)
    if (entry.id == id) return RuleRect(entry.rule);
  return RECT{};
}

static void PlaceEntry(LayoutEntry& entry) {
  // Looking a control up by id walks every child of the window: keep the handle.
  if (!entry.control || !IsWindow(entry.control) || GetDlgCtrlID(entry.control) != entry.id)
    entry.control = GetDlgItem(g_host.window, entry.id);
  if (entry.control) PlaceControl(entry.control, entry.rule);
}

void AddLayout(int id, const LayoutRule& rule) {
  auto it = std::find_if(g_layout.begin(), g_layout.end(), [id](const LayoutEntry& e) { return e.id == id; });
  if (it != g_layout.end()) *it = {id, rule, nullptr};
  else g_layout.push_back({id, rule, nullptr});
  if (g_building) return;
  if (HWND control = GetDlgItem(g_host.window, id)) PlaceControl(control, rule);
}

void RemoveLayout(int id) {
  g_layout.erase(std::remove_if(g_layout.begin(), g_layout.end(), [id](const LayoutEntry& e) { return e.id == id; }),
                 g_layout.end());
}

void LayoutControls() {
  for (LayoutEntry& entry : g_layout) {
    const int page = PageOfControl(entry.id);
    if (page >= 0 && page != g_host.currentPage) g_layoutStale[page] = true;
    else PlaceEntry(entry);
  }
}

static void LayoutPage(int page) {
  for (LayoutEntry& entry : g_layout)
    if (PageOfControl(entry.id) == page) PlaceEntry(entry);
  g_layoutStale[page] = false;
}

void SetStatus(int part, const char* text) {
  SendMessageA(g_host.statusBar, SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
}

// ---- closing while an operation runs ------------------------------------------------

bool CloseRequested() { return g_closeRequested; }

void NoteCloseRequested() { g_closeRequested = true; }
