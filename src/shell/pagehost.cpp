#include "shell/pagehost.h"

#include <algorithm>

#include "shell/language.h"
#include "shell/mainwindow.h"
#include "shell/pageworker.h"
#include "ui/buttonex.h"

namespace {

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

const Page& PageAt(int page) { return (*g_main.pages)[static_cast<size_t>(page)]; }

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
  for (HWND box = GetWindow(g_main.window, GW_CHILD); box; box = GetWindow(box, GW_HWNDNEXT)) {
    if (box == control || !IsWindowVisible(box) || !IsClass(box, "Button")) continue;
    if ((GetWindowLongA(box, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX) continue;
    RECT frame{};
    GetWindowRect(box, &frame);
    if (PtInRect(&frame, centre)) return nullptr;
  }
  for (HWND tab = GetWindow(g_main.window, GW_CHILD); tab; tab = GetWindow(tab, GW_HWNDNEXT)) {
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

const HostInfo& Host() {
  static HostInfo info;
  info.instance = g_main.instance;
  info.window = g_main.window;
  info.font = g_main.font;
  info.boldFont = g_main.boldFont;
  info.currentPage = g_main.currentPage;
  return info;
}

int CurrentPageIndex() { return g_main.currentPage; }

const PageInfo& PageInfoOf(int page) { return PageAt(page).info; }
const PageOps& PageOpsOf(int page) { return PageAt(page).ops; }

namespace {
bool g_closeRequested = false;  // the window was closed while something ran
}  // namespace

void ResetPageHost() {
  g_closeRequested = false;
  for (auto& ids : g_pageControls) ids.clear();
  g_layout.clear();
  g_progressBars.clear();
  g_building = false;
  for (bool& built : g_built) built = false;
  for (bool& filled : g_filled) filled = false;
  for (bool& stale : g_layoutStale) stale = false;
  for (auto& tips : g_pendingTips) tips.clear();
  FreeBodyBrushes();
}

void SetPagesBuilding(bool building) { g_building = building; }

static void LayoutPage(int page);

void BuildPageAtStart(int page) {
  if (page < 0 || page >= kPageCount || g_built[page]) return;
  g_built[page] = true;
  PageOpsOf(page).build();
}

bool PageBuilt(int page) { return page >= 0 && page < kPageCount && g_built[page]; }

void EnsurePageBuilt(int page) {
  if (page < 0 || page >= kPageCount || g_building || g_built[page] || !g_main.window) return;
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
  if (PageOpsOf(page).showHide) {
    PageOpsOf(page).showHide(show);
    return;
  }
  for (int id : g_pageControls[page]) {
    // Progress bars show only while their page's worker runs.
    bool progress = std::any_of(g_progressBars.begin(), g_progressBars.end(),
                                [id](const ProgressEntry& e) { return e.id == id; });
    if (progress && show) continue;
    if (HWND control = GetDlgItem(g_main.window, id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  }
}

HWND CreatePageControl(int page, DWORD exStyle, const char* className, const char* text, DWORD style, int id) {
  HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | style, 0, 0, 0, 0, g_main.window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_main.instance, nullptr);
  if (control && g_main.font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_main.font), FALSE);
  AddPageControl(page, id);
  return control;
}

RECT ProgressSlotRect(ProgressSlot slot) {
  RECT part{};
  SendMessageA(g_main.statusBar, SB_GETRECT, slot == ProgressSlot::Left ? 0 : 1, reinterpret_cast<LPARAM>(&part));
  RECT bar{};
  GetWindowRect(g_main.statusBar, &bar);
  MapWindowPoints(nullptr, g_main.window, reinterpret_cast<POINT*>(&bar), 2);
  OffsetRect(&part, bar.left, bar.top);
  InflateRect(&part, -2, -2);
  return part;
}

HWND CreateProgressBar(int page, int id, ProgressSlot slot) {
  RECT r = ProgressSlotRect(slot);
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, nullptr, WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, g_main.window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_main.instance, nullptr);
  if (!bar) return nullptr;
  // Above the status bar, which is a sibling.
  SetWindowPos(bar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  AddPageControl(page, id);
  g_progressBars.push_back({id, slot});
  return bar;
}

void PlaceProgressBars() {
  for (const ProgressEntry& entry : g_progressBars) {
    HWND bar = GetDlgItem(g_main.window, entry.id);
    if (!bar) continue;
    RECT r = ProgressSlotRect(entry.slot);
    SetWindowPos(bar, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  }
}

void HideProgressBars() {
  for (const ProgressEntry& entry : g_progressBars)
    if (HWND bar = GetDlgItem(g_main.window, entry.id)) ShowWindow(bar, SW_HIDE);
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

static void PlaceControl(HWND control, const LayoutRule& r) {
  MoveWindow(control, r.x + ApplyShare(g_main.dx, r.x_dx), r.y + ApplyShare(g_main.dy, r.y_dy),
             r.width + ApplyShare(g_main.dx, r.width_dx), r.height + ApplyShare(g_main.dy, r.height_dy),
             TRUE);
}

static void PlaceEntry(LayoutEntry& entry) {
  // Looking a control up by id walks every child of the window: keep the handle.
  if (!entry.control || !IsWindow(entry.control) || GetDlgCtrlID(entry.control) != entry.id)
    entry.control = GetDlgItem(g_main.window, entry.id);
  if (entry.control) PlaceControl(entry.control, entry.rule);
}

void AddLayout(int id, const LayoutRule& rule) {
  auto it = std::find_if(g_layout.begin(), g_layout.end(), [id](const LayoutEntry& e) { return e.id == id; });
  if (it != g_layout.end()) *it = {id, rule, nullptr};
  else g_layout.push_back({id, rule, nullptr});
  if (g_building) return;
  if (HWND control = GetDlgItem(g_main.window, id)) PlaceControl(control, rule);
}

void RemoveLayout(int id) {
  g_layout.erase(std::remove_if(g_layout.begin(), g_layout.end(), [id](const LayoutEntry& e) { return e.id == id; }),
                 g_layout.end());
}

void LayoutControls() {
  for (LayoutEntry& entry : g_layout) {
    const int page = PageOfControl(entry.id);
    if (page >= 0 && page != g_main.currentPage) g_layoutStale[page] = true;
    else PlaceEntry(entry);
  }
}

static void LayoutPage(int page) {
  for (LayoutEntry& entry : g_layout)
    if (PageOfControl(entry.id) == page) PlaceEntry(entry);
  g_layoutStale[page] = false;
}

// ---- closing while an operation runs ------------------------------------------------

bool CloseRequested() { return g_closeRequested; }

void RequestDeferredClose() {
  if (!g_closeRequested) {
    g_closeRequested = true;
    PageWorker::StopAll();
    SetStatus(0, LangText("9800"));
  }
  if (g_main.window) SetTimer(g_main.window, kCloseTimer, 100, nullptr);
}
