/*
 * Holds the fixed table of the six pages and their operations, the control ids each page has
 * registered, and the layout rules that size controls to the window. Pages register ids through
 * AddPageControl; ShowPage's default path and PageOfControl then read those lists. AddLayout keeps
 * one rule per control id and places the control at once, and LayoutControls replays every rule
 * against the current g_main.dx and g_main.dy.
 */
#include "shell/pages.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/language.h"
#include "shell/mainwindow.h"
#include "sysinfo/maininfo.h"

namespace {

// Pages 1 to 5 have no controls yet: their build creates nothing and the
// default show/hide operation works on the (empty) list of registered controls.
void BuildNothing() {}

// Status part 1 is emptied when the monitor tab is missing or another tab is chosen, so an earlier
// count does not stay.
void EnterCleanUninstaller() {
  // On the second tab of the monitor, status part 1 counts the monitored
  // changes: lists 1020, 1021 and 1022..1025 together.
  HWND tab = GetDlgItem(g_main.window, 983);
  if (tab && TabCtrl_GetCurSel(tab) == 1) {
    // A list that does not exist counts as 0 items.
    auto count = [](int id) {
      HWND list = GetDlgItem(g_main.window, id);
      return list ? ListView_GetItemCount(list) : 0;
    };
    int others = count(1022) + count(1023) + count(1024) + count(1025);
    char text[1024];
    // Three ints are passed in order: the items of list 1020, of list 1021, and the sum of lists
    // 1022 to 1025, for example 3, 5 and 2+0+1+4=7.
    snprintf(text, sizeof text, LangText("1473"), count(1020), count(1021), others);
    SetStatus(1, text);
  } else {
    SetStatus(1, "");
  }
}

void EnterBlankSummary() { SetStatus(1, " "); }

// Rows follow PageIndex order; the Main Info row has only its status key, with no button, icon,
// title, caption, tip or hint.
const PageInfo kPageInfo[kPageCount] = {
    {0, nullptr, 0, nullptr, nullptr, "1109", nullptr, nullptr},
    {500, "Clean Un", 159, "Clean Uninstaller", "99", "1110", "1", "71"},
    {501, "Scan Files", 160, "Scan Files", "103", "1111", "2", "72"},
    {502, "Scan Reg", 162, "Scan Registry", "111", "1112", "3", "73"},
    {503, "Start Up", 161, "Start Up Manager", "135", "1113", "4", "74"},
    {504, "Tweak UI", 158, "Tweak UI", "138", "1114", "5", "75"},
};

// Only Main Info supplies showHide and command, so ShowPage falls back to the registered controls
// for every other page.
PageOps g_pageOps[kPageCount] = {
    {BuildMainInfoPage, ShowMainInfoControls, MainInfoCommand, nullptr, nullptr},
    {BuildNothing, nullptr, nullptr, nullptr, EnterCleanUninstaller},
    {BuildNothing, nullptr, nullptr, nullptr, nullptr},
    {BuildNothing, nullptr, nullptr, nullptr, nullptr},
    {BuildNothing, nullptr, nullptr, nullptr, EnterBlankSummary},
    {BuildNothing, nullptr, nullptr, nullptr, EnterBlankSummary},
};

// Per page, control ids in the order they were registered, with no duplicates. An id registered on
// two pages is reported by PageOfControl as the lower page.
std::vector<int> g_pageControls[kPageCount];

struct LayoutEntry {
  int id;
  LayoutRule rule;
};
std::vector<LayoutEntry> g_layout;

}  // namespace

// No range check: page must be 0 to kPageCount-1.
const PageInfo& PageInfoOf(int page) { return kPageInfo[page]; }
PageOps& PageOpsOf(int page) { return g_pageOps[page]; }

void AddPageControl(int page, int id) {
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

// Out-of-range pages are ignored, and a page's own showHide replaces the default loop entirely.
// Ids that no longer have a window are skipped.
void ShowPage(int page, bool show) {
  if (page < 0 || page >= kPageCount) return;
  if (g_pageOps[page].showHide) {
    g_pageOps[page].showHide(show);
    return;
  }
  for (int id : g_pageControls[page])
    if (HWND control = GetDlgItem(g_main.window, id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

// Integer division truncates toward zero: a delta of -5 gives -2 for Half and -1 for Third. None
// gives 0.
int ApplyShare(int delta, Share share) {
  switch (share) {
    case Share::Full: return delta;
    case Share::Half: return delta / 2;
    case Share::Third: return delta / 3;
    case Share::None: break;
  }
  return 0;
}

// Each value is its base plus its share: with dx 160, a rule of width 200 and width_dx Half gives
// width 280.
static void PlaceControl(HWND control, const LayoutRule& r) {
  MoveWindow(control, r.x + ApplyShare(g_main.dx, r.x_dx), r.y + ApplyShare(g_main.dy, r.y_dy),
             r.width + ApplyShare(g_main.dx, r.width_dx), r.height + ApplyShare(g_main.dy, r.height_dy),
             TRUE);
}

// A second rule for the same id replaces the first where it stands, keeping its place in the
// order. The control is placed only if its window already exists.
void AddLayout(int id, const LayoutRule& rule) {
  auto it = std::find_if(g_layout.begin(), g_layout.end(), [id](const LayoutEntry& e) { return e.id == id; });
  if (it != g_layout.end()) it->rule = rule;
  else g_layout.push_back({id, rule});
  if (HWND control = GetDlgItem(g_main.window, id)) PlaceControl(control, rule);
}

void RemoveLayout(int id) {
  g_layout.erase(std::remove_if(g_layout.begin(), g_layout.end(), [id](const LayoutEntry& e) { return e.id == id; }),
                 g_layout.end());
}

// Controls are placed in the order their rules were first added.
void LayoutControls() {
  for (const LayoutEntry& entry : g_layout)
    if (HWND control = GetDlgItem(g_main.window, entry.id)) PlaceControl(control, entry.rule);
}
