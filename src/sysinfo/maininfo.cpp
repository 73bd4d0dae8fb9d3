#include "sysinfo/maininfo.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "shell/language.h"
#include "shell/menus.h"
#include "sysinfo/cpuid.h"
#include "sysinfo/maininfo_res.h"
#include "ui/messagewait.h"
#include "ui/win32_handles.h"
#include "ui/listviews.h"
#include "ui/uptime.h"

namespace {

constexpr int kNameColumnWidth = 140;
constexpr int kDataColumnWidth = 240;
constexpr int kHelpContext = 1;
// Posted to the list when the clock measurement is done.
constexpr UINT kClockMeasured = WM_APP + 41;

// The three rows that the one-second timer refreshes, in refresh order.
constexpr InfoItem kMemoryItems[3] = {InfoItem::PhysicalMemory, InfoItem::PageFile, InfoItem::VirtualMemory};

struct PageState {
  HWND list = nullptr;
  WNDPROC listProc = nullptr;     // the list's own procedure, before subclassing
  int dataColumnMinimum = kDataColumnWidth;
  std::vector<win::GdiObject<HBITMAP>> bitmaps;  // loaded for the static controls, which do not free them
  bool hintShown = false;         // the window's own hint is in the hint box
};
PageState g_page;

// The measured clock, handed from the measuring thread to the GUI thread.
std::atomic<uint64_t> g_clockHz{0};
std::atomic<bool> g_clockShown{false};

const std::vector<int>& PageControlIds() {
  static const std::vector<int> ids = {
      IDC_MAININFO_ICON,  IDC_MAININFO_TOP1,      IDC_MAININFO_TOP1 + 1, IDC_MAININFO_TOP3,
      IDC_MAININFO_LIST,  IDC_MAININFO_SIDE1,     IDC_MAININFO_SIDE1 + 1, IDC_MAININFO_SIDE3,
      IDC_HINT_TITLE,     IDC_HINT_TEXT,          IDC_MAININFO_HELP};
  return ids;
}

std::string Lang(const char* key) { return LangText(key); }

HWND CreateChild(DWORD exStyle, const char* cls, const char* text, DWORD style, int id) {
  return CreatePageControl(kMainInfoPage, exStyle, cls, text, WS_VISIBLE | style, id);
}

// A static control showing bitmap resource `resource`; the middle header
// picture stretches with the window (SS_REALSIZECONTROL).
void CreatePicture(int id, int resource, DWORD extraStyle) {
  HWND control = CreateChild(0, "STATIC", nullptr, SS_BITMAP | extraStyle, id);
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(Host().instance, MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (!control || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    return;
  }
  SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  g_page.bitmaps.emplace_back(bitmap);
}

// The data column fills the list's width, and is never narrower than its
// longest text (a horizontal scroll bar then shows the rest).
void FitDataColumn(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  int fill = client.right - ListView_GetColumnWidth(list, 0);
  ListView_SetColumnWidth(list, 1, std::max(fill, g_page.dataColumnMinimum));
}

void ShowClockRow(HWND list) {
  if (!SetIdentityText(list, static_cast<LPARAM>(InfoItem::Clock), 1, ClockText(g_clockHz.load()))) return;
  g_clockShown = true;
}

LRESULT CALLBACK ListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kClockMeasured) {
    ShowClockRow(list);
    return 0;
  }
  LRESULT result = CallWindowProcA(g_page.listProc, list, msg, wParam, lParam);
  if (msg == WM_SIZE) FitDataColumn(list);
  return result;
}

void CreateList() {
  HWND list = CreateChild(WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
                          WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, IDC_MAININFO_LIST);
  g_page.list = list;
  if (!list) return;
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  if (HICON rowIcon = static_cast<HICON>(
          LoadImageA(Host().instance, MAKEINTRESOURCEA(IDI_MAININFO_ROW), IMAGE_ICON, 16, 16, 0))) {
    ImageList_AddIcon(images, rowIcon);
    DestroyIcon(rowIcon);
  }
  ListView_SetImageList(list, images, LVSIL_SMALL);  // the list destroys it with itself
  AddListColumn(list, 0, "name", kNameColumnWidth);
  AddListColumn(list, 1, "data", kDataColumnWidth);

  InfoSources sources;
  CpuInfo cpu{};
  DetectCpu(cpu);
  sources.cpu = &cpu;
  sources.clockHz = 0;  // filled in when the measurement is done
  std::vector<InfoRow> rows = BuildInfoRows(kMainInfoRowKeys, Lang, sources);

  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  int widest = 0;
  for (const InfoRow& row : rows) {
    // Each row keeps the fact it shows: the refresh finds its rows after a sort.
    AddIdentityRow(list, static_cast<LPARAM>(row.item), {row.label, row.data}, row.icon ? 0 : I_IMAGENONE);
    widest = std::max(widest, ListView_GetStringWidth(list, const_cast<char*>(row.data.c_str())));
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Text plus the margins the list keeps on both sides of a sub-item.
  g_page.dataColumnMinimum = std::max(kDataColumnWidth, widest + 16);
  g_page.listProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
  g_clockShown = false;
}

// The measurement sleeps for 50 ms on a thread of its own: the window does not
// wait for it. It starts when the page is first filled, once the window is on
// screen, so that the thread's start does not delay the window. The thread
// only posts; a list that is gone by then ignores nothing harmful.
void StartClockMeasurement() {
  HWND list = g_page.list;
  if (!list) return;
  std::thread([list] {
    g_clockHz = MeasureCpuClock();
    PostMessageA(list, kClockMeasured, 0, 0);
  }).detach();
}

void ShowUptimeIfCurrent(bool current) {
  RefreshMemoryRows();
  if (current) ShowUptime();
}

void ShowPageButtonHint(int page) {
  const PageInfo& info = PageInfoOf(page);
  SetDlgItemTextA(Host().window, IDC_HINT_TITLE, info.title);
  SetDlgItemTextA(Host().window, IDC_HINT_TEXT, LangText(info.hintKey));
  g_page.hintShown = false;
}

void ShowWindowHint() {
  if (g_page.hintShown) return;
  SetDlgItemTextA(Host().window, IDC_HINT_TITLE, LangText("152"));
  std::string text = "\n";
  text += LangText("490");
  SetDlgItemTextA(Host().window, IDC_HINT_TEXT, text.c_str());
  g_page.hintShown = true;
}

void ShowMainInfoControls(bool show) {
  for (int id : PageControlIds())
    if (HWND control = GetDlgItem(Host().window, id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  if (show) ShowUptime();
}

bool MainInfoCommand(int id, int, HWND) {
  if (id != IDC_MAININFO_HELP) return false;
  OpenHelpContext(kHelpContext);
  return true;
}

// Base rectangles for a window 160 pixels narrower and 94 pixels lower than the
// default size: the header band across the top, the list with the picture
// column at its right, the hint box below the list and Help at the bottom right.
void LayOut() {
  const Share n = Share::None, f = Share::Full, h = Share::Half;
  AddLayout(IDC_MAININFO_ICON, {106, 9, 48, 48});
  AddLayout(IDC_MAININFO_TOP1, {160, 7, 180, 52});
  AddLayout(IDC_MAININFO_TOP1 + 1, {340, 7, 156, 52, n, n, f, n});
  AddLayout(IDC_MAININFO_TOP3, {496, 7, 120, 52, f, n, n, n});
  AddLayout(IDC_MAININFO_LIST, {104, 64, 392, 194, n, n, f, f});
  AddLayout(IDC_MAININFO_SIDE1, {500, 64, 116, 62, f, n, n, n});
  AddLayout(IDC_MAININFO_SIDE1 + 1, {500, 130, 116, 62, f, h, n, n});
  AddLayout(IDC_MAININFO_SIDE3, {500, 196, 116, 62, f, f, n, n});
  AddLayout(IDC_HINT_TITLE, {104, 262, 392, 82, n, f, f, n});
  AddLayout(IDC_HINT_TEXT, {114, 280, 372, 58, n, f, f, n});
  AddLayout(IDC_MAININFO_HELP, {516, 306, 100, 30, f, f, n, n});
}

}  // namespace

void BuildMainInfoPage() {
  g_page = PageState{};
  // The rules come first: each control is created where it belongs.
  LayOut();
  // The drive table, which the other pages' lists are filled from, is read
  // when one of them first needs it (DriveTableSnapshot), not before the
  // window shows.

  HWND icon = CreateChild(0, "STATIC", nullptr, SS_ICON | SS_CENTERIMAGE, IDC_MAININFO_ICON);
  if (HANDLE image = LoadImageA(Host().instance, MAKEINTRESOURCEA(IDI_MAININFO), IMAGE_ICON, 48, 48, LR_SHARED))
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
  CreatePicture(IDC_MAININFO_TOP1, IDB_MAININFO_TOP1, 0);
  CreatePicture(IDC_MAININFO_TOP1 + 1, IDB_MAININFO_TOP2, SS_REALSIZECONTROL);
  CreatePicture(IDC_MAININFO_TOP3, IDB_MAININFO_TOP3, 0);
  CreatePicture(IDC_MAININFO_SIDE1, IDB_MAININFO_SIDE1, 0);
  CreatePicture(IDC_MAININFO_SIDE1 + 1, IDB_MAININFO_SIDE2, 0);
  CreatePicture(IDC_MAININFO_SIDE3, IDB_MAININFO_SIDE3, 0);

  CreateList();

  // The hint box: its title and text change when the cursor is over a page
  // button or the window (main window); these are the texts it starts with.
  CreateChild(0, "BUTTON", Lang("152").c_str(), BS_GROUPBOX, IDC_HINT_TITLE);
  std::string hint = " \n" + Lang("490");
  CreateChild(0, "STATIC", hint.c_str(), SS_LEFT | SS_NOPREFIX, IDC_HINT_TEXT);

  CreatePageButton(kMainInfoPage, kWholePage, IDC_MAININFO_HELP, "10", "11", kPageButtonStyle | WS_VISIBLE);

  if (g_page.list) FitDataColumn(g_page.list);
}

PageOps MainInfoPageOps() {
  PageOps ops{};
  ops.build = BuildMainInfoPage;
  ops.showHide = ShowMainInfoControls;
  ops.command = MainInfoCommand;
  ops.enter = ShowUptime;
  ops.fill = StartClockMeasurement;
  ops.tick = ShowUptimeIfCurrent;
  ops.pageButtonHover = ShowPageButtonHint;
  ops.mouseMove = ShowWindowHint;
  return ops;
}

bool WaitForClockRow(DWORD timeoutMs) {
  return ui::WaitWhilePumping(nullptr, timeoutMs, [] { return g_clockShown.load(); }) == ui::WaitResult::Done;
}

void RefreshMemoryRows() {
  HWND list = g_page.list;
  if (!list || !IsWindow(list)) return;
  MemoryFigures figures = ReadMemoryFigures();
  // A row that is not listed (a fact the system lacks) is left out.
  for (InfoItem memoryItem : kMemoryItems)
    SetIdentityText(list, static_cast<LPARAM>(memoryItem), 1, MemoryRowData(memoryItem, figures));
}

void ShowUptime() {
  std::string format = Lang("1280");
  SetStatus(1, UptimeText(format.c_str(), MillisecondsSinceStart()).c_str());
}

