// The control panel's controls: what each tab holds and where (in dialog
// units at the smallest window), how each control follows a larger window,
// the tab strip, the window's placement and the tab body's colour.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "memopt/monitors.h"
#include "memopt/panel_parts.h"

namespace memopt::cpanel {
namespace {

// Lays out the panel's children and makes them follow the window's size. BuildControls creates the
// tab strip, then every control from the kControls, check-box and kMonitors tables, at their
// places for the smallest window. Each control is recorded under its tab, for ShowTab and
// EnableTab, and with its kGrowth entry, for Layout. Layout turns the window's growth beyond that
// base client size into moves and resizes measured in twelfths of the extra width and height.
// PlaceWindow and SavePlacement read and write the window's size and position in the "WINDOW"
// settings section. MeasureTabBody samples the tab page's colour for the PanelProc colour
// messages. The image resource holds nine 17-pixel pictures, one per tab.
constexpr int kTabImages = 3018;  // nine 17-pixel pictures, one per tab
// Pixels of this colour in the tab pictures are drawn transparent.
constexpr COLORREF kImageKey = RGB(255, 0, 255);

// One child control: the tab it belongs to, its class, its text (a language
// key when it starts with '#'), style, place in dialog units and id; a level
// bar also its colour.
struct ControlDef {
  int tab;
  const char* cls;
  const char* text;
  DWORD style;
  int x, y, w, h;
  int id;
  // Read only for level bars; every other entry leaves it at 0.
  COLORREF colour = 0;
};

// Shared styles. None includes WS_VISIBLE, so controls start hidden until ShowTab shows their tab.
constexpr DWORD kChild = WS_CHILD | WS_TABSTOP;
constexpr DWORD kLabel = WS_CHILD | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheck = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kRadio = WS_CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON;

// The texts of the General options tab's check boxes, in the order of their options.
const char* const kCheckKeys[kChecks] = {"#548", "#549", "#550", "#551", "#552", "#553",
                                         "#554", "#555", "#556", "#557", "#558"};

// Places are in dialog units and turned into pixels by DialogRect. An id named in kGrowth follows
// the window; any other id stays fixed at its place.
const ControlDef kControls[] = {
    // tab 0: the monitor
    {kMonitorTab, "STATIC", "#520", kLabel, 105, 34, 92, 9, kIdTotalPhysLabel},
    {kMonitorTab, "STATIC", "--- MB", kLabel, 199, 34, 38, 9, kIdTotalPhys},
    {kMonitorTab, "STATIC", "#521", kLabel, 105, 50, 92, 9, kIdAvailPhysLabel},
    {kMonitorTab, "STATIC", "--- MB", kLabel, 199, 50, 38, 9, kIdAvailPhys},
    {kMonitorTab, "STATIC", "#522", kLabel, 105, 66, 92, 9, kIdTotalPageLabel},
    {kMonitorTab, "STATIC", "--- MB", kLabel, 199, 66, 38, 9, kIdTotalPage},
    {kMonitorTab, "STATIC", "#523", kLabel, 105, 82, 92, 9, kIdAvailPageLabel},
    {kMonitorTab, "STATIC", "--- MB", kLabel, 199, 82, 38, 9, kIdAvailPage},
    {kMonitorTab, "STATIC", "#524", kLabel, 105, 100, 92, 9, kIdRefreshLabel},
    {kMonitorTab, "EDIT", "", kEdit | ES_NUMBER, 199, 98, 33, 12, kIdRefresh},
    // tab 1: freeing
    {kFreeTab, TRACKBAR_CLASSA, "", kChild | TBS_HORZ | TBS_AUTOTICKS, 17, 24, 215, 16, kIdFreeSlider},
    {kFreeTab, "STATIC", "", kLabel | SS_CENTER, 17, 41, 215, 9, kIdFreeText},
    {kFreeTab, "STATIC", "#525", kLabel, 17, 66, 215, 9, kIdPhysicalBarLabel},
    {kFreeTab, "STATIC", "#526", kLabel, 17, 105, 215, 9, kIdPageBarLabel},
    {kFreeTab, "STATIC", "#173", kLabel, 17, 185, 160, 9, kIdRunStatus},
    {kFreeTab, "BUTTON", "#527", kChild | BS_DEFPUSHBUTTON, 180, 182, 52, 14, kIdFree},
    {kFreeTab, "STATIC", "#528", kLabel, 17, 54, 60, 9, kIdPassesLabel},
    {kFreeTab, "EDIT", "", kEdit | ES_NUMBER, 80, 52, 30, 12, kIdPasses},
    // tab 2: speed test
    {kSpeedTab, TRACKBAR_CLASSA, "", kChild | TBS_HORZ | TBS_AUTOTICKS, 17, 24, 215, 16, kIdSpeedSize},
    {kSpeedTab, "STATIC", "", kLabel, 17, 41, 215, 9, kIdSpeedSizeText},
    {kSpeedTab, TRACKBAR_CLASSA, "", kChild | TBS_HORZ | TBS_AUTOTICKS, 17, 54, 215, 16, kIdSpeedReps},
    {kSpeedTab, "STATIC", "", kLabel, 17, 71, 215, 9, kIdSpeedRepsText},
    {kSpeedTab, "STATIC", "", kLabel, 17, 82, 215, 9, kIdSpeedTotalText},
    {kSpeedTab, PROGRESS_CLASSA, "", WS_CHILD, 17, 100, 155, 10, kIdSpeedProgress},
    {kSpeedTab, "BUTTON", "#529", kChild, 180, 98, 52, 14, kIdSpeedStart},
    {kSpeedTab, "STATIC", "#530", kLabel, 80, 120, 70, 9, kIdSpeedColumn1},
    {kSpeedTab, "STATIC", "#531", kLabel, 160, 120, 70, 9, kIdSpeedColumn2},
    {kSpeedTab, "STATIC", "#532", kLabel, 17, 134, 60, 9, kIdSpeedRow1},
    {kSpeedTab, "STATIC", "#533", kLabel, 17, 148, 60, 9, kIdSpeedRow1 + 1},
    {kSpeedTab, "STATIC", "#534", kLabel, 17, 162, 60, 9, kIdSpeedRow1 + 2},
    {kSpeedTab, "STATIC", "---", kLabel, 80, 134, 70, 9, kIdSpeedResult1},
    {kSpeedTab, "STATIC", "---", kLabel, 80, 148, 70, 9, kIdSpeedResult1 + 1},
    {kSpeedTab, "STATIC", "---", kLabel, 80, 162, 70, 9, kIdSpeedResult1 + 2},
    {kSpeedTab, "STATIC", "---", kLabel, 160, 134, 70, 9, kIdSpeedResult1 + 3},
    {kSpeedTab, "STATIC", "---", kLabel, 160, 148, 70, 9, kIdSpeedResult1 + 4},
    {kSpeedTab, "STATIC", "---", kLabel, 160, 162, 70, 9, kIdSpeedResult1 + 5},
    // tab 3: processes
    {kProcessesTab, WC_LISTVIEWA, "", kChild | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 12, 22, 226, 156, kIdProcessList},
    {kProcessesTab, "BUTTON", "#535", kChild, 122, 182, 55, 14, kIdEndProcess},
    {kProcessesTab, "BUTTON", "#536", kChild, 180, 182, 52, 14, kIdProcessRefresh},
    // tab 4: boost shortcuts
    {kBoostTab, "STATIC", "#537", kLabel, 17, 28, 200, 9, kIdBoostPathLabel},
    {kBoostTab, "EDIT", "", kEdit, 17, 40, 158, 12, kIdBoostPath},
    {kBoostTab, "BUTTON", "#538", kChild, 180, 39, 52, 14, kIdBoostBrowse},
    {kBoostTab, "STATIC", "#539", kLabel, 17, 62, 60, 9, kIdBoostNumberLabel},
    {kBoostTab, "EDIT", "3", kEdit | ES_NUMBER, 80, 60, 30, 12, kIdBoostNumber},
    {kBoostTab, "STATIC", "#540", kLabel, 17, 80, 60, 9, kIdBoostPlaceLabel},
    {kBoostTab, "COMBOBOX", "", kChild | CBS_DROPDOWNLIST | WS_VSCROLL, 80, 78, 100, 60, kIdBoostPlace},
    {kBoostTab, "BUTTON", "#541", kCheck, 17, 98, 215, 10, kIdBoostPlus},
    {kBoostTab, "BUTTON", "#542", kChild, 180, 120, 52, 14, kIdBoostCreate},
    // tab 5: freeing options and hot keys
    {kFreeingOptionsTab, "BUTTON", "#543", WS_CHILD | BS_GROUPBOX, 12, 22, 110, 70, kIdPriorityGroup},
    {kFreeingOptionsTab, "BUTTON", "#544", kRadio | WS_GROUP, 20, 34, 95, 10, kIdPriority0},
    {kFreeingOptionsTab, "BUTTON", "#545", kRadio, 20, 48, 95, 10, kIdPriority0 + 1},
    {kFreeingOptionsTab, "BUTTON", "#546", kRadio, 20, 62, 95, 10, kIdPriority0 + 2},
    {kFreeingOptionsTab, "BUTTON", "#547", kRadio, 20, 76, 95, 10, kIdPriority0 + 3},
    {kFreeingOptionsTab, "BUTTON", "#559", WS_CHILD | BS_GROUPBOX, 128, 22, 110, 70, kIdAutoGroup},
    {kFreeingOptionsTab, "BUTTON", "#99", kRadio | WS_GROUP, 136, 34, 95, 10, kIdAuto0},
    {kFreeingOptionsTab, "BUTTON", "#185", kRadio, 136, 48, 95, 10, kIdAuto0 + 1},
    {kFreeingOptionsTab, "BUTTON", "#186", kRadio, 136, 62, 95, 10, kIdAuto0 + 2},
    {kFreeingOptionsTab, "STATIC", "#560", kLabel, 17, 102, 110, 9, kIdIntervalLabel},
    {kFreeingOptionsTab, "EDIT", "", kEdit | ES_NUMBER | WS_GROUP, 130, 100, 40, 12, kIdInterval},
    {kFreeingOptionsTab, "STATIC", "#561", kLabel, 17, 118, 110, 9, kIdReachLabel},
    {kFreeingOptionsTab, "EDIT", "", kEdit | ES_NUMBER, 130, 116, 40, 12, kIdReach},
    {kFreeingOptionsTab, "STATIC", "#562", kLabel, 17, 134, 110, 9, kIdTryLabel},
    {kFreeingOptionsTab, "EDIT", "", kEdit | ES_NUMBER, 130, 132, 40, 12, kIdTry},
    {kFreeingOptionsTab, "STATIC", "Ctrl + Alt +", kLabel, 17, 156, 60, 9, kIdHotKeyLabel},
    {kFreeingOptionsTab, "EDIT", "", kEdit | ES_UPPERCASE, 80, 154, 16, 12, kIdHotKey1},
    {kFreeingOptionsTab, "EDIT", "", kEdit | ES_UPPERCASE, 100, 154, 16, 12, kIdHotKey1 + 1},
    {kFreeingOptionsTab, "EDIT", "", kEdit | ES_UPPERCASE, 120, 154, 16, 12, kIdHotKey1 + 2},
    {kFreeingOptionsTab, "STATIC", "", kLabel, 17, 170, 160, 18, kIdHotKeyNote},
    {kFreeingOptionsTab, "BUTTON", "#563", kChild, 180, 182, 52, 14, kIdFreeingReset},
    // tab 6: general options (the check boxes are added from kCheckOptions)
    {kGeneralOptionsTab, "STATIC", "#564", kLabel, 17, 166, 60, 9, kIdTabselLabel},
    {kGeneralOptionsTab, "COMBOBOX", "", kChild | CBS_DROPDOWNLIST | WS_VSCROLL, 80, 164, 100, 80, kIdTabsel},
    {kGeneralOptionsTab, "BUTTON", "#565", kChild, 180, 182, 52, 14, kIdGeneralReset},
    // tab 7: system information
    {kSystemTab, WC_LISTVIEWA, "", kChild | WS_BORDER | LVS_REPORT | LVS_NOSORTHEADER, 12, 22, 226, 156, kIdInfoList},
    {kSystemTab, "BUTTON", "#536", kChild, 180, 182, 52, 14, kIdInfoRefresh},
    // tab 8: about
    {kAboutTab, "STATIC", "#566", kLabel, 17, 30, 215, 100, kIdAboutText},
    {kAboutTab, "BUTTON", "#135", kChild, 100, 182, 58, 14, kIdWebSite},
    {kAboutTab, "BUTTON", "#136", kChild, 162, 182, 70, 14, kIdMail},
};

// The monitor controls (classes of RegisterMonitorClasses); the level bars
// with their colours.
const ControlDef kMonitors[] = {
    {kFreeTab, kGaugeBarClass, "", WS_CHILD, 17, 76, 215, 18, kIdGauge1, RGB(0, 119, 0)},
    {kFreeTab, kGaugeBarClass, "", WS_CHILD, 17, 115, 215, 18, kIdGauge1 + 1, RGB(0, 0, 119)},
    {kFreeTab, kGaugeBarClass, "#138", WS_CHILD, 17, 150, 215, 12, kIdGauge1 + 2, RGB(119, 0, 0)},
    {kFreeTab, kGaugeBarClass, "#139", WS_CHILD, 17, 164, 215, 12, kIdGauge1 + 3, RGB(0, 119, 0)},
    {kFreeTab, kGaugeBarClass, "", WS_CHILD, 17, 136, 215, 12, kIdGauge1 + 4, RGB(0, 85, 0)},
    {kMonitorTab, kEllipseBarClass, "Caption", WS_CHILD, 17, 31, 77, 77, kIdEllipse},
    {kMonitorTab, kGraphicBoxClass, "Caption", WS_CHILD, 17, 129, 170, 43, kIdGraphic},
    {kMonitorTab, kEquaBoxClass, "Caption", WS_CHILD, 193, 129, 39, 43, kIdEqua},
};

// How the controls follow the window (see Growth); the others keep their place.
const Growth kGrowth[] = {
    // tab 0: the figures widen, the graph and the level bars take the lower half
    {kIdTotalPhys, 0, 0, 12, 0}, {kIdAvailPhys, 0, 0, 12, 0}, {kIdTotalPage, 0, 0, 12, 0},
    {kIdAvailPage, 0, 0, 12, 0}, {kIdGraphic, 0, 6, 12, 6}, {kIdEqua, 12, 6, 0, 6},
    // tab 1: the bars widen and spread down, the run line and Free sit at the bottom
    {kIdFreeSlider, 0, 0, 12, 0}, {kIdFreeText, 0, 0, 12, 0}, {kIdPhysicalBarLabel, 0, 3, 12, 0},
    {kIdGauge1, 0, 3, 12, 0}, {kIdPageBarLabel, 0, 6, 12, 0}, {kIdGauge1 + 1, 0, 6, 12, 0},
    {kIdGauge1 + 4, 0, 9, 12, 0}, {kIdGauge1 + 2, 0, 9, 12, 0}, {kIdGauge1 + 3, 0, 9, 12, 0},
    {kIdRunStatus, 0, 12, 12, 0}, {kIdFree, 12, 12, 0, 0},
    // tab 2: sliders and texts widen, the progress row moves a third, the results half
    {kIdSpeedSize, 0, 0, 12, 0}, {kIdSpeedSizeText, 0, 0, 12, 0}, {kIdSpeedReps, 0, 0, 12, 0},
    {kIdSpeedRepsText, 0, 0, 12, 0}, {kIdSpeedTotalText, 0, 0, 12, 0}, {kIdSpeedProgress, 0, 4, 12, 0},
    {kIdSpeedStart, 12, 4, 0, 0}, {kIdSpeedColumn1, 0, 6, 0, 0}, {kIdSpeedColumn2, 6, 6, 0, 0},
    {kIdSpeedRow1, 0, 6, 0, 0}, {kIdSpeedRow1 + 1, 0, 6, 0, 0}, {kIdSpeedRow1 + 2, 0, 6, 0, 0},
    {kIdSpeedResult1, 0, 6, 0, 0}, {kIdSpeedResult1 + 1, 0, 6, 0, 0},
    {kIdSpeedResult1 + 2, 0, 6, 0, 0}, {kIdSpeedResult1 + 3, 6, 6, 0, 0}, {kIdSpeedResult1 + 4, 6, 6, 0, 0},
    {kIdSpeedResult1 + 5, 6, 6, 0, 0},
    // tab 3: the list takes the room, the buttons keep to the bottom-right corner
    {kIdProcessList, 0, 0, 12, 12}, {kIdEndProcess, 12, 12, 0, 0}, {kIdProcessRefresh, 12, 12, 0, 0},
    // tab 4
    {kIdBoostPathLabel, 0, 0, 12, 0}, {kIdBoostPath, 0, 0, 12, 0}, {kIdBoostBrowse, 12, 0, 0, 0},
    {kIdBoostPlus, 0, 0, 12, 0}, {kIdBoostCreate, 12, 4, 0, 0},
    // tab 5: the two groups share the width; the edit rows move a third, the keys two thirds
    {kIdPriorityGroup, 0, 0, 6, 4}, {kIdAutoGroup, 6, 0, 6, 4}, {kIdAuto0, 6, 0, 0, 0}, {kIdAuto0 + 1, 6, 0, 0, 0},
    {kIdAuto0 + 2, 6, 0, 0, 0}, {kIdIntervalLabel, 0, 4, 0, 0}, {kIdInterval, 0, 4, 0, 0}, {kIdReachLabel, 0, 4, 0, 0},
    {kIdReach, 0, 4, 0, 0}, {kIdTryLabel, 0, 4, 0, 0}, {kIdTry, 0, 4, 0, 0}, {kIdHotKeyLabel, 0, 8, 0, 0},
    {kIdHotKey1, 0, 8, 0, 0}, {kIdHotKey1 + 1, 0, 8, 0, 0}, {kIdHotKey1 + 2, 0, 8, 0, 0},
    {kIdHotKeyNote, 0, 8, 12, 0}, {kIdFreeingReset, 12, 12, 0, 0},
    // tab 6: the check boxes are spread by CheckGrowth; the start tab row moves three quarters
    {kIdTabselLabel, 0, 9, 0, 0}, {kIdTabsel, 0, 9, 0, 0}, {kIdGeneralReset, 12, 12, 0, 0},
    // tab 7
    {kIdInfoList, 0, 0, 12, 12}, {kIdInfoRefresh, 12, 12, 0, 0},
    // tab 8
    {kIdAboutText, 0, 0, 12, 6}, {kIdWebSite, 12, 12, 0, 0}, {kIdMail, 12, 12, 0, 0},
};

// The check boxes of the General options tab spread over the upper half of the growth: the k-th
// of them moves down by k / 20 of dy.
Growth CheckGrowth(int k) { return {kIdCheckFirst + k, 0, k * 12.0 / 20, 12, 0}; }


// Language keys of the tab labels, in the order of PanelTab.
const char* const kTabKeys[kPanelTabs] = {"142", "29", "143", "30", "144", "31", "145", "294", "32"};

// Group boxes draw their frame and caption only, and the dialog does not paint
// below its children: their inside is filled here with the tab page's colour,
// around the controls that stand inside them.
WNDPROC g_buttonProc = nullptr;
// Handles WM_ERASEBKGND and returns 1 to mark the background as erased; every other message goes
// to the button class's own procedure.
LRESULT CALLBACK GroupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND && g_buttonProc) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT inside, self;
    GetClientRect(box, &inside);
    GetWindowRect(box, &self);
    int saved = SaveDC(dc);
    // Walks all siblings and clips out each visible one that lies wholly inside the box, so the
    // fill below does not paint over them.
    for (HWND other = GetWindow(GetParent(box), GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
      RECT rc, common;
      if (other == box || !IsWindowVisible(other)) continue;
      GetWindowRect(other, &rc);
      if (!IntersectRect(&common, &rc, &self) || !EqualRect(&common, &rc)) continue;  // only what stands inside
      MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rc), 2);
      ExcludeClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
    }
    // The clip is restored afterwards, so the exclusions don't last beyond this erase.
    FillRect(dc, &inside, GetSysColorBrush(COLOR_WINDOW));
    RestoreDC(dc, saved);
    return 1;
  }
  return CallWindowProcA(g_buttonProc, box, message, wParam, lParam);
}

// Check boxes get a computed growth; any other id is looked up in kGrowth. An id with no entry
// returns Growth{} with id 0, which AddControl takes as "not placed".
Growth GrowthOf(int id) {
  if (id >= kIdCheckFirst && id < kIdCheckFirst + kChecks) return CheckGrowth(id - kIdCheckFirst);
  for (const Growth& growth : kGrowth)
    if (growth.id == id) return growth;
  return Growth{};
}

// MapDialogRect scales by the dialog's font, so the pixel sizes follow that font.
RECT DialogRect(int x, int y, int w, int h) {
  RECT rc{x, y, x + w, y + h};
  MapDialogRect(g_panel->window, &rc);
  return rc;
}

// Returns null when creation fails; such a control is then in neither the tab list nor the placed
// list.
HWND AddControl(int tab, const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id) {
  RECT rc = DialogRect(x, y, w, h);
  // Only group boxes are subclassed, so that their inside gets filled.
  bool group = lstrcmpiA(cls, "BUTTON") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX;
  HWND control = CreateWindowExA(0, cls, text.c_str(), style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                 g_panel->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 g_panel->config.instance, nullptr);
  if (!control) return nullptr;
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_panel->fonts.normal()), FALSE);
  // A negative tab leaves the control out of the tab list, so ShowTab and EnableTab never hide or
  // disable it; the tab strip is added this way.
  if (tab >= 0) g_panel->controls.push_back({tab, control});
  if (group) {
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc)));
    // Every BUTTON shares one class procedure, so the first value returned is kept and used by
    // GroupBoxProc for all boxes.
    if (!g_buttonProc) g_buttonProc = previous;
  }
  Growth growth = GrowthOf(id);
  // The stored rc is the control's base place in pixels, at the smallest window, from which Layout
  // measures its moves.
  if (growth.id) g_panel->placed.push_back({control, rc, growth});
  return control;
}

HWND AddControl(const ControlDef& def) {
  return AddControl(def.tab, def.cls, TextOf(def.text), def.style, def.x, def.y, def.w, def.h, def.id);
}

}  // namespace

void BuildControls() {
  // The tab strip is created first, so the tabs' controls are made after it, and it is visible
  // from the start.
  HWND tabs = AddControl(-1, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 4, 4, 242, 206, kIdTab);
  // The tab control does not own its image list: the panel destroys it after the window.
  g_panel->tabImages = ImageList_LoadImageA(g_panel->config.instance, MAKEINTRESOURCEA(kTabImages), 17, 0, kImageKey,
                                            IMAGE_BITMAP, LR_CREATEDIBSECTION);
  // Without the image list the tabs still get their labels; the mask below then leaves out the
  // image index.
  if (g_panel->tabImages) TabCtrl_SetImageList(tabs, g_panel->tabImages);
  for (int i = 0; i < kPanelTabs; ++i) {
    std::string label = Lang(kTabKeys[i]);
    TCITEMA item{};
    item.mask = TCIF_TEXT | (g_panel->tabImages ? TCIF_IMAGE : 0);
    item.pszText = const_cast<char*>(label.c_str());
    item.iImage = i;
    TabCtrl_InsertItem(tabs, i, &item);
  }
  for (const ControlDef& def : kControls) AddControl(def);
  // The check boxes stand 12 dialog units apart from y 26: the 11th (i = 10) sits at y 146, above
  // the start-tab row at y 164.
  for (int i = 0; i < kChecks; ++i)
    AddControl(kGeneralOptionsTab, "BUTTON", TextOf(kCheckKeys[i]), kCheck, 17, 26 + 12 * i, 215, 10,
               kIdCheckFirst + i);
  for (int id : {kIdPriorityGroup, kIdAutoGroup})
    SendMessageA(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(g_panel->fonts.bold()), FALSE);
  // The monitor controls need their window classes; when registration fails, none of them is
  // created.
  if (RegisterMonitorClasses(g_panel->config.instance)) {
    for (const ControlDef& def : kMonitors) {
      HWND control = AddControl(def);
      // Only level bars take a colour, and only when the control was created.
      if (control && def.cls == kGaugeBarClass)
        SendMessageA(control, kGaugeSetColour, 0, static_cast<LPARAM>(def.colour));
    }
  }
  // The slider runs from 0 to 128, and Page Up and Page Down move it by 10.
  SendMessageA(Item(kIdFreeSlider), TBM_SETRANGE, TRUE, MAKELPARAM(0, 128));
  SendMessageA(Item(kIdFreeSlider), TBM_SETPAGESIZE, 0, 10);
  PrepareSpeedSliders();
  // Each hot-key box takes a single letter.
  for (int id : {static_cast<int>(kIdHotKey1), kIdHotKey1 + 1, kIdHotKey1 + 2}) SendMessageA(Item(id), EM_LIMITTEXT, 1, 0);
  for (const char* key : {"146", "147"}) SendMessageA(Item(kIdBoostPlace), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Lang(key).c_str()));
  SendMessageA(Item(kIdBoostPlace), CB_SETCURSEL, 0, 0);
  for (const char* key : {"148", "149", "150", "151", "152"}) SendMessageA(Item(kIdTabsel), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Lang(key).c_str()));
  PrepareSystemLists();
  // The controls stand where the smallest window puts them; Layout moves them from there.
  RECT client;
  GetClientRect(g_panel->window, &client);
  // Layout measures growth against this client size. The window still has its template size at
  // this point, because PlaceWindow runs after BuildControls.
  g_panel->baseClient = SIZE{client.right, client.bottom};
  g_panel->based = true;
}

// Runs from Initialise and on every WM_SIZE, so it also runs while PlaceWindow resizes the window.
void Layout() {
  RECT client;
  GetClientRect(g_panel->window, &client);
  HWND status = Item(kIdStatus);
  // A status bar resizes itself to its parent's width and keeps its own height when it gets
  // WM_SIZE.
  SendMessageA(status, WM_SIZE, 0, 0);
  RECT bar;
  GetWindowRect(status, &bar);
  int statusHeight = bar.bottom - bar.top;
  // The tab strip fills the client area less 6-pixel margins and the status bar. HWND_BOTTOM keeps
  // it below the tab controls, which are its siblings.
  SetWindowPos(Item(kIdTab), HWND_BOTTOM, 6, 6, client.right - 12, client.bottom - statusHeight - 12, SWP_NOACTIVATE);
  // Before BuildControls has recorded the base size, only the status bar and tab strip are placed.
  if (!g_panel->based || g_panel->placed.empty()) return;
  // Growth is clamped at 0, so a client area smaller than the base never moves controls up or
  // left.
  int dx = std::max<int>(0, client.right - g_panel->baseClient.cx);
  int dy = std::max<int>(0, client.bottom - g_panel->baseClient.cy);
  // Turns twelfths into pixels. With 120 extra pixels, 12 twelfths is 120, 6 is 60 and 4 is 40. A
  // check box with 3 twelfths (k = 5) in 200 extra pixels of height moves 50.
  auto share = [](int growth, double twelfths) { return static_cast<int>(growth * twelfths / 12.0); };
  HDWP batch = BeginDeferWindowPos(static_cast<int>(g_panel->placed.size()));
  for (const Panel::Placed& p : g_panel->placed) {
    const Growth& g = p.growth;
    int x = p.base.left + share(dx, g.moveX), y = p.base.top + share(dy, g.moveY);
    int w = p.base.right - p.base.left + share(dx, g.growW), h = p.base.bottom - p.base.top + share(dy, g.growH);
    // Once a deferred move fails, batch is null and the remaining controls are moved one by one.
    if (batch) batch = DeferWindowPos(batch, p.window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    else SetWindowPos(p.window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) EndDeferWindowPos(batch);
  // Erasing and redrawing all children repaints the group boxes' fill and the gaps the moves
  // leave.
  RedrawWindow(g_panel->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The window's template size becomes the minimum track size and the floor for any stored size.
// Without a stored position, the window is centred in the work area: a 500-pixel width in a
// 1920-pixel work area gives left 710.
void PlaceWindow() {
  RECT rc;
  GetWindowRect(g_panel->window, &rc);
  g_panel->minimum = SIZE{rc.right - rc.left, rc.bottom - rc.top};
  SettingsSection window = WindowSettings();
  int width = g_panel->minimum.cx, height = g_panel->minimum.cy;
  // Stored sizes are used only while the "Size" option is on, and never below the minimum.
  if (window.ReadInt("Size", 0)) {
    width = std::max<int>(width, window.ReadInt("Right", width));
    height = std::max<int>(height, window.ReadInt("Bottom", height));
  }
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int left = work.left + (work.right - work.left - width) / 2;
  int top = work.top + (work.bottom - work.top - height) / 2;
  // A stored position is used only while the "Position" option is on, and it is not checked
  // against the work area.
  if (window.ReadInt("Position", 0)) {
    left = window.ReadInt("Left", left);
    top = window.ReadInt("Top", top);
  }
  SetWindowPos(g_panel->window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Right and Bottom hold the width and height, not edges, which is how PlaceWindow reads them back.
void SavePlacement() {
  SettingsSection window = WindowSettings();
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(g_panel->window, &placement);
  // A maximized window stores a fixed size of 460 by 512 and empty Left and Top, and opens
  // maximized next time.
  if (IsZoomed(g_panel->window)) {
    window.WriteText("ShowMaximized", "1");
    window.WriteText("Right", "460");
    window.WriteText("Bottom", "512");
    window.WriteText("Left", "");
    window.WriteText("Top", "");
    return;
  }
  RECT rc;
  GetWindowRect(g_panel->window, &rc);
  window.WriteText("ShowMaximized", "0");
  window.WriteInt("Left", rc.left);
  window.WriteInt("Top", rc.top);
  window.WriteInt("Right", rc.right - rc.left);
  window.WriteInt("Bottom", rc.bottom - rc.top);
}

// Reads the colour of the tab control's body from a picture of the control
// itself (a theme or the classic look decide it), just inside the body's
// lower left corner, where no tab and no border is drawn.
void MeasureTabBody() {
  // CLR_INVALID stays as a marker until a pixel is read; if nothing is read, COLOR_WINDOW is used.
  COLORREF colour = CLR_INVALID;
  HWND tabs = GetDlgItem(g_panel->window, kIdTab);
  RECT client{};
  // A tab control of 8 pixels or less on either side is not sampled.
  if (tabs && GetClientRect(tabs, &client) && client.right > 8 && client.bottom > 8) {
    RECT body = client;
    TabCtrl_AdjustRect(tabs, FALSE, &body);
    win::ScreenDc screen;
    win::MemoryDc dc(screen.get());
    // The bitmap comes from the screen DC because a fresh memory DC holds only a one-pixel
    // monochrome bitmap.
    win::GdiObject<HBITMAP> picture(CreateCompatibleBitmap(screen.get(), client.right, client.bottom));
    if (dc.get() && picture.get()) {
      win::Selection into(dc.get(), picture.get());
      // The picture is filled with the button face first, so any part the control leaves unpainted
      // has a known colour.
      FillRect(dc.get(), &client, GetSysColorBrush(COLOR_BTNFACE));
      SendMessageA(tabs, WM_PRINT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT | PRF_ERASEBKGND | PRF_NONCLIENT);
      // TabCtrl_AdjustRect with FALSE gives the body inside the strip; the sample sits 2 pixels in
      // from its left and 3 up from its bottom.
      colour = GetPixel(dc.get(), body.left + 2, body.bottom - 3);
    }
  }
  if (colour == CLR_INVALID) colour = GetSysColor(COLOR_WINDOW);
  g_panel->bodyColour = colour;
  // The new brush replaces the old one, which the GdiObject wrapper releases, and PanelProc hands
  // it out for labels and buttons.
  g_panel->bodyBrush = win::GdiObject<HBRUSH>(CreateSolidBrush(colour));
}

}  // namespace memopt::cpanel
