#include "shell/mainwindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "shell/commands.h"
#include "shell/language.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/pagehost_frame.h"
#include "shell/pageworker.h"
#include "shell/resource.h"
#include "shell/settings.h"
#include "shell/splash.h"
#include "ui/buttonex.h"
#include "ui/drawing.h"
#include "ui/format.h"
#include "ui/language.h"
#include "ui/listviews.h"
#include "ui/menulook.h"
#include "ui/settings_file.h"

MainWindowState g_main;

namespace {

constexpr int kBaseWidth = 776;
constexpr int kBaseHeight = 441;
constexpr int kStatusParts[2] = {230, 9640};
constexpr DWORD kPageButtonStyle = BXS_TOGGLE | BXS_ICON | BXS_IMAGETOP | WS_VISIBLE;

WNDPROC g_buttonProc = nullptr;  // the page buttons' own procedure, before subclassing
HBITMAP g_panelBitmap = nullptr;

LRESULT CALLBACK MainWndProc(HWND, UINT, WPARAM, LPARAM);

// Posted to the main window once it is shown: work that start-up leaves until
// the window is on screen and answering (Main Info's fill, which makes its
// tooltips and starts the processor clock measurement, the fill of the page
// the command line opened, and the menu bar's banner look).
constexpr UINT kFinishStart = WM_APP + 90;

// ---- status bar -------------------------------------------------------------

void SetStatusParts() {
  int parts[2] = {kStatusParts[0], kStatusParts[1]};
  SendMessageA(Host().statusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

void CreateStatusBar() {
  EditHost().statusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | WS_BORDER, LangText("96"), Host().window,
                                         IDC_STATUSBAR);
  SetStatusParts();
}

int StatusBarHeight() {
  RECT r{};
  if (Host().statusBar) GetWindowRect(Host().statusBar, &r);
  return r.bottom - r.top;
}

// ---- page-button bar ---------------------------------------------------------

LRESULT CALLBACK PageButtonProc(HWND button, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR: {
      int page = GetDlgCtrlID(button) - IDC_PAGEBUTTON_FIRST + 1;
      if (page >= 1 && page < kPageCount)
        for (int each = 0; each < kPageCount; ++each)
          if (PageBuilt(each) && PageOpsOf(each).pageButtonHover) PageOpsOf(each).pageButtonHover(page);
      break;
    }
    case WM_KEYDOWN:
      return SendMessageA(Host().window, msg, wParam, lParam);
  }
  return CallWindowProcA(g_buttonProc, button, msg, wParam, lParam);
}

void DestroyPageBar() {
  for (int id = IDC_PAGEBUTTON_FIRST; id <= IDC_PAGEBUTTON_LAST; ++id)
    if (HWND button = GetDlgItem(Host().window, id)) DestroyWindow(button);
  if (HWND panel = GetDlgItem(Host().window, IDC_PAGEPANEL)) DestroyWindow(panel);
  if (g_panelBitmap) {
    DeleteObject(g_panelBitmap);
    g_panelBitmap = nullptr;
  }
}

void BuildPageBar() {
  DestroyPageBar();
  COLORREF panelColor = GetSysColor(COLOR_BTNFACE) - 0x232323;

  // The panel is a bitmap static; with a centred image the rest of the control
  // is filled with the bitmap's top-left colour, so the whole panel shows it.
  HWND panel = CreateWindowExA(WS_EX_CLIENTEDGE, "STATIC", nullptr,
                               WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 7, 7, 90, 345, Host().window,
                               reinterpret_cast<HMENU>(IDC_PAGEPANEL), Host().instance, nullptr);
  g_panelBitmap = CreateSolidBitmap(80, 10, panelColor);
  SendMessageA(panel, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(g_panelBitmap));
  AddLayout(IDC_PAGEPANEL, {7, 7, 90, 345, Share::None, Share::None, Share::None, Share::Full});

  for (int page = 1; page < kPageCount; ++page) {
    const PageInfo& info = PageInfoOf(page);
    HWND button = CreateButtonEx(info.buttonText, kPageButtonStyle, 9, 9 + 87 * (page - 1), 86, 87, info.buttonId);
    if (!button) continue;
    SendMessageA(button, BXM_SETBKCOLOR, 0, panelColor);
    HANDLE icon = LoadImageA(Host().instance, MAKEINTRESOURCEA(info.iconId), IMAGE_ICON, 48, 48, LR_SHARED);
    SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
    WNDPROC own = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageButtonProc)));
    if (own != PageButtonProc) g_buttonProc = own;
  }
}

// ---- sizes and placement -------------------------------------------------------

void ComputeDefaultSize() {
  g_main.defaultWidth =
      kBaseWidth + 2 * (GetSystemMetrics(SM_CXFOCUSBORDER) + GetSystemMetrics(SM_CXDRAG) +
                        GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXBORDER));
  g_main.defaultHeight = kBaseHeight +
                         2 * (GetSystemMetrics(SM_CYFOCUSBORDER) + GetSystemMetrics(SM_CYDRAG) +
                              GetSystemMetrics(SM_CYSIZEFRAME) + GetSystemMetrics(SM_CYBORDER)) +
                         GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYCAPTION) + StatusBarHeight();
}

void PlaceAtStart() {
  RECT r = StartRectangle(g_main.defaultWidth, g_main.defaultHeight);
  SetWindowPos(Host().window, HWND_BOTTOM, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

// The rectangle the window has when it is neither minimized nor maximized, in
// screen coordinates. A minimized window's own rectangle is its icon's.
RECT RestoredRectangle() {
  RECT r{};
  GetWindowRect(Host().window, &r);
  if (!IsIconic(Host().window)) return r;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(Host().window, &placement)) return r;
  // The normal position is in work-area coordinates.
  r = placement.rcNormalPosition;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &monitor))
    OffsetRect(&r, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
  return r;
}

void SavePlacement() {
  RECT r = RestoredRectangle();
  WriteOption("Left", r.left);
  WriteOption("Top", r.top);
  WriteOption("Right", r.right - r.left);
  WriteOption("Bottom", r.bottom - r.top);
  if (IsZoomed(Host().window)) {
    WriteOption("ShowMaximized", 1);
    WriteOptionText("Right", "642");
    WriteOptionText("Bottom", "424");
    WriteOptionText("Left", "");
    WriteOptionText("Top", "");
  } else {
    WriteOption("ShowMaximized", 0);
  }
}

// ---- start-up checks ----------------------------------------------------------------

// Without its language file every label, row and status text is blank: say
// which file is missing (in English: there is no text to take it from) and go on.
void WarnWhenLanguageFileMissing() {
  if (lang::HasTexts(lang::kKelvane, LanguageFile())) return;
  std::string text = "The language file is missing or empty:\n";
  text += LanguageFile();
  text += "\n\nKelvane starts without its texts.";
  MessageBoxA(nullptr, text.c_str(), kProductCaption, MB_OK | MB_ICONWARNING);
}

// A settings write failed (read-only folder or file): said once per run, naming the file.
bool g_settingsFailureTold = false;
void ResetSettingsWriteFailureReport() { g_settingsFailureTold = false; }
void ReportSettingsWriteFailure(const char* file) {
  if (g_settingsFailureTold) return;
  g_settingsFailureTold = true;
  std::string text = FormatText(LangText("9001"), {file});
  MessageBoxA(Host().window, text.c_str(), LangText("53"), MB_OK | MB_ICONWARNING);
}

// ---- message handlers -----------------------------------------------------------

// The page whose control or list menu carries command `id`, or -1.
int OwnerOfCommand(int id) {
  int page = PageOfControl(id);
  for (int p = 0; p < kPageCount && page < 0; ++p)
    for (const ListMenu& menu : PageInfoOf(p).listMenus) {
      if (menu.refreshCommand == id) page = p;
      for (const ListMenuItem& item : menu.items)
        if (item.key && item.command == id) page = p;
    }
  return page;
}

// Gives a command to the pages whose controls exist; true when one took it.
bool RouteToBuiltPages(int id, int code, HWND control) {
  for (int page = 0; page < kPageCount; ++page)
    if (PageBuilt(page) && PageOpsOf(page).command && PageOpsOf(page).command(id, code, control)) return true;
  return false;
}

void OnCommand(HWND, int id, HWND control, UINT code) {
  if (id >= IDC_PAGEBUTTON_FIRST && id <= IDC_PAGEBUTTON_LAST) {
    SwitchToPage(id - IDC_PAGEBUTTON_FIRST + 1);
    return;
  }
  if (id == IDM_MAININFO) {
    ShowFirstPage();
    return;
  }
  if (HandleMenuCommand(id) || HandleOptionCommand(id)) return;
  EnsurePageFilled(OwnerOfCommand(id));
  if (RouteToBuiltPages(id, static_cast<int>(code), control) || control) return;
  // A command sent without a control (a menu, an accelerator, another part of
  // the program) may name a control of a page that was never built; its page
  // is known only once the controls exist: build the rest, then route it.
  bool built = false;
  for (int page = 0; page < kPageCount; ++page)
    if (!PageBuilt(page)) {
      EnsurePageBuilt(page);
      built = true;
    }
  if (!built) return;
  // A command that names no control (the system report) is offered to every
  // page, as on any later use.
  const int owner = OwnerOfCommand(id);
  if (owner >= 0) EnsurePageFilled(owner);
  RouteToBuiltPages(id, static_cast<int>(code), control);
}

LRESULT OnNotify(HWND, int, NMHDR* header) {
  // A click on a column header sorts any list by that column.
  if (header->code == LVN_COLUMNCLICK) {
    SortListByColumn(header->hwndFrom, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    return 0;
  }
  // A page's tab strip shows the chosen tab and tells the page.
  if (HandleTabChange(header)) return 0;
  // List keys, activations, item changes and clicks go to the page that owns
  // the sending control; each page applies its own conditions.
  int page = PageOfControl(static_cast<int>(header->idFrom));
  LRESULT result = 0;
  if (page >= 0 && PageOpsOf(page).notify) PageOpsOf(page).notify(header, &result);
  return result;
}

void OnSize(HWND, UINT, int, int) {
  UpdateLayout();
  if (Host().statusBar) {
    SendMessageA(Host().statusBar, WM_SIZE, 0, 0);
    SetStatusParts();
    PlaceProgressBars();
  }
}

void OnGetMinMaxInfo(HWND, MINMAXINFO* info) {
  info->ptMinTrackSize.x = g_main.defaultWidth;
  info->ptMinTrackSize.y = g_main.defaultHeight;
}

// Handlers of the main window running now, the current one included: more
// than one means a handler below keeps the window answering while it works.
int g_handlerDepth = 0;

// Whether closing now would pull the window from under running work.
bool CloseMustWait() { return g_handlerDepth > 1 || PageWorker::AnyBusy(); }

// Records a close that has to wait: asks every worker to stop, says so in the
// status bar, and looks again shortly.
void RequestDeferredClose() {
  if (!CloseRequested()) {
    NoteCloseRequested();
    PageWorker::StopAll();
    SetStatus(0, LangText("9800"));
  }
  if (Host().window) SetTimer(Host().window, kCloseTimer, 100, nullptr);
}

void OnTimer(HWND window, UINT id) {
  if (id == kCloseTimer) {
    if (CloseMustWait()) return;
    KillTimer(window, kCloseTimer);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return;
  }
  if (id != kSecondTimer) return;
  for (int page = 0; page < kPageCount; ++page)
    if (PageBuilt(page) && PageOpsOf(page).tick) PageOpsOf(page).tick(page == Host().currentPage);
}

void OnMouseMove(HWND, int, int, UINT) {
  if (PageOpsOf(Host().currentPage).mouseMove) PageOpsOf(Host().currentPage).mouseMove();
}

void OnDestroy(HWND window) {
  SavePlacement();
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, g_main.screenSaverWasActive, nullptr, SPIF_SENDCHANGE);
  KillTimer(window, kSecondTimer);
  KillTimer(window, kCloseTimer);
  FreeMenuLook();
  DestroyPageBar();
  PostQuitMessage(0);
}

BOOL CALLBACK PassSysColorChange(HWND child, LPARAM) {
  SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

LRESULT HandleMainMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    HANDLE_MSG(window, WM_COMMAND, OnCommand);
    HANDLE_MSG(window, WM_NOTIFY, OnNotify);
    HANDLE_MSG(window, WM_SIZE, OnSize);
    HANDLE_MSG(window, WM_GETMINMAXINFO, OnGetMinMaxInfo);
    HANDLE_MSG(window, WM_TIMER, OnTimer);
    HANDLE_MSG(window, WM_MOUSEMOVE, OnMouseMove);
    HANDLE_MSG(window, WM_DESTROY, OnDestroy);
    case WM_CLOSE:
      // A removal or another long operation ends after its current item first.
      if (CloseMustWait()) {
        RequestDeferredClose();
        return 0;
      }
      break;
    case WM_DRAWITEM:
      if (wParam == 0 && DrawMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_MEASUREITEM:
      if (wParam == 0 && MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (HBRUSH brush = PageControlBackground(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_SYSCOLORCHANGE:
      // Child controls learn of new system colours only from their parent.
      EnumChildWindows(window, PassSysColorChange, 0);
      return 0;
    case WM_CONTEXTMENU:
      ShowContextMenu(reinterpret_cast<HWND>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) OpenHelpContext(1);
      return 0;
    case kFinishStart:
      // Main Info's fill starts the processor clock measurement, which the
      // report reads from its list: it runs even when the command line opened
      // another page.
      EnsurePageFilled(kMainInfoPage);
      EnsurePageFilled(Host().currentPage);
      ApplyBarLook();
      return 0;
    case kRunOnWindowThread:
      RunWindowThreadCall(lParam);
      return 0;
    case WM_INITMENUPOPUP:
      ApplyBarLook();  // a popup opened before start-up finished
      break;
    case WM_MENUSELECT:
      MenuHelp(static_cast<UINT>(wParam), reinterpret_cast<HMENU>(lParam));
      return 0;
    case WM_MOVING:
      if (ReadOption("Magnet", 0) == 1) return SnapToEdges(reinterpret_cast<RECT*>(lParam));
      return 1;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  struct Depth {
    Depth() { ++g_handlerDepth; }
    ~Depth() { --g_handlerDepth; }
  } depth;
  return HandleMainMessage(window, msg, wParam, lParam);
}

}  // namespace

// ---- public operations ------------------------------------------------------------

bool RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainWindowClass;
  if (!RegisterClassExA(&wc)) return false;
  return FindWindowA(kMainWindowClass, nullptr) == nullptr;
}

RECT StartRectangle(int defaultWidth, int defaultHeight) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int width = defaultWidth, height = defaultHeight;
  if (ReadOption("Size", 0) == 1) {
    width = std::clamp(ReadOption("Right", width), defaultWidth, std::max(defaultWidth, screenWidth));
    height = std::clamp(ReadOption("Bottom", height), defaultHeight, std::max(defaultHeight, screenHeight));
  }
  RECT centred{screenWidth / 2 - width / 2, screenHeight / 2 - height / 2, 0, 0};
  centred.right = centred.left + width;
  centred.bottom = centred.top + height;
  if (ReadOption("Position", 0) != 1) return centred;

  RECT r{ReadOption("Left", centred.left), ReadOption("Top", centred.top), 0, 0};
  r.right = r.left + width;
  r.bottom = r.top + height;
  HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONULL);
  if (!monitor) return centred;  // off every monitor (one was unplugged, or a hand-edited value)
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return centred;
  const RECT& work = info.rcWork;
  // Into the work area; when the window is larger, its top-left corner stays visible.
  int left = std::max(static_cast<int>(work.left), std::min(static_cast<int>(r.left), static_cast<int>(work.right) - width));
  int top = std::max(static_cast<int>(work.top), std::min(static_cast<int>(r.top), static_cast<int>(work.bottom) - height));
  return RECT{left, top, left + width, top + height};
}

void ClickPageButton(int id) {
  HWND button = GetDlgItem(Host().window, id);
  if (!button) return;
  LPARAM point = MAKELPARAM(10, 10);
  SendMessageA(button, WM_LBUTTONUP, 0, point);
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageA(button, WM_LBUTTONUP, 0, point);
}

void UpdateLayout() {
  RECT r{};
  GetWindowRect(Host().window, &r);
  EditHost().dx = (r.right - r.left) - g_main.defaultWidth + 160;
  EditHost().dy = (r.bottom - r.top) - g_main.defaultHeight + 94;
  LayoutControls();
}

void SwitchToPage(int page) {
  if (page < 1 || page >= kPageCount) return;
  if (Host().currentPage == kMainInfoPage) ShowPage(kMainInfoPage, false);
  if (page == Host().currentPage) return;

  const PageInfo& info = PageInfoOf(page);
  SetWindowTextA(Host().window, LangText(info.captionKey));
  HideProgressBars();
  ShowPage(Host().currentPage, false);
  EditHost().currentPage = page;
  ShowPage(page, true);
  SetStatus(0, LangText(info.statusKey));
  if (PageOpsOf(page).enter) PageOpsOf(page).enter();

  // The shown page's button is pressed whatever route opened the page (its
  // own click, a shortcut key, a menu, another page): a button not pressed yet
  // goes through its click, whose command finds the page current and stops.
  HWND button = GetDlgItem(Host().window, info.buttonId);
  if (button && SendMessageA(button, BXM_GETCHECK, 0, 0) != BST_CHECKED) ClickPageButton(info.buttonId);

  if (ReadSettingInt("ADVICES", info.tipKey, 0) == 1) ShowTip(page);
}

void ShowFirstPage() {
  BuildPageBar();
  SetWindowTextA(Host().window, kProductCaption);
  HideProgressBars();
  ShowPage(Host().currentPage, false);
  EditHost().currentPage = 0;
  SetStatus(0, LangText(PageInfoOf(0).statusKey));
  ShowPage(0, true);
  if (PageOpsOf(0).enter) PageOpsOf(0).enter();
}

HWND StartKelvane(HINSTANCE instance, const char* commandLine, const PageTable& pages, const char* modulePath) {
  if (pages.size() != kPageCount) return nullptr;
  INITCOMMONCONTROLSEX icc{sizeof icc, 0x223};
  InitCommonControlsEx(&icc);

  if (modulePath) BuildPaths(modulePath);
  else BuildPaths();

  if (!RegisterMainClass(instance)) return nullptr;
  WarnWhenLanguageFileMissing();
  SetSettingsWriteFailureHook(ReportSettingsWriteFailure);
  ForgetUnsavedSettings();
  ResetSettingsWriteFailureReport();
  // The options start-up reads come from one read of their section; the
  // snapshot ends before anything can be asked of the user.
  struct SnapshotScope {
    SnapshotScope() { BeginSettingsSnapshot(); }
    ~SnapshotScope() { EndSettingsSnapshot(); }
  } snapshot;
  g_main = MainWindowState{};
  ResetPageHost(pages);
  EditHost().instance = instance;
  g_main.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_MAIN));

  // The splash is the first window on screen: its thread is started before
  // the main window exists, so that what the user sees first costs no more
  // than a bare window (a thread's first window is the dear one under some
  // window systems; the main window's own comes after it, unseen).
  const int opacity = StoredOpacity(KelvaneTransparencyConfig(), 95);
  HGLOBAL splashPicture = LoadSplashPicture(instance, IDB_SPLASH);
  HWND splash = StartSplash(splashPicture, instance);
  if (splashPicture) GlobalFree(splashPicture);  // the splash keeps its own copy

  // The menu bar is given to the window as it is created: attached later, it
  // would make the window compute its frame a second time.
  HMENU menuBar = BuildMenuBar();
  EditHost().window = CreateWindowExA(0, kMainWindowClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                  nullptr, menuBar, instance, nullptr);
  if (!Host().window) {
    if (menuBar) DestroyMenu(menuBar);
    if (splash) PostMessageA(splash, kSplashClose, 0, 0);
    return nullptr;
  }
  SetButtonExOwner(Host().window);
  SetOptionsMenuWindow(Host().window);

  ApplyTransparency(Host().window, opacity);

  if (!splash) {
    MessageBoxA(nullptr, "Splash failed to run", "SPLASHTEST", MB_OK | MB_ICONERROR);
  } else {
    SendMessageA(splash, kSplashSetTextColor, 0x808080, 0);
    ApplyTransparency(splash, opacity);
  }

  CreateStatusBar();
  CreateUiFonts();
  if (Host().font) SetButtonExDefaultFont(Host().font);
  BuildPageBar();
  SetWindowTextA(Host().window, kProductCaption);

  ComputeDefaultSize();
  PlaceAtStart();

  static const char* const kSplashKeys[kPageCount] = {"153", "154", "155", "156", "157", "158"};
  // The first page creates its controls here; every other page creates them
  // when it is first needed, and what a page fills from the system waits until
  // it is first shown (EnsurePageBuilt, EnsurePageFilled). The page named on
  // the command line is built when its button is clicked below.
  SetPagesBuilding(true);
  for (int page = 0; page < kPageCount; ++page) {
    SetSplashText(splash, LangText(kSplashKeys[page]));
    if (page == kMainInfoPage) BuildPageAtStart(page);
  }
  SetPagesBuilding(false);
  SetSplashText(splash, LangText("159"));
  UpdateLayout();

  SetForegroundWindow(Host().window);
  // The splash goes when the main window is in front. A dialog before that
  // (the password, the tip of the page named on the command line) comes
  // without the splash over it.
  auto closeSplash = [&splash] {
    if (splash) PostMessageA(splash, kSplashClose, 0, 0);
    splash = nullptr;
  };
  const bool pageNamed = commandLine && commandLine[0] >= '0' && commandLine[0] <= '4';
  const bool protectedStart = ReadOption("Protect", 0) == 1;
  if (pageNamed || protectedStart) closeSplash();

  ApplyOnTop();
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &g_main.screenSaverWasActive, 0);
  ApplyScreenSaver();

  SetTimer(Host().window, kSecondTimer, 1000, nullptr);
  if (PageOpsOf(0).enter) PageOpsOf(0).enter();

  // With protection on, the password is asked while the window is still
  // hidden and its page unfilled: nothing of it can be read behind the prompt
  // (the page named on the command line, and its tip, come after it).
  EndSettingsSnapshot();
  if (protectedStart && !PasswordPrompt()) {
    DestroyWindow(Host().window);
    return nullptr;
  }

  if (pageNamed) ClickPageButton(IDC_PAGEBUTTON_FIRST + (commandLine[0] - '0'));

  ShowWindow(Host().window, ReadOption("ShowMaximized", 0) == 1 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  closeSplash();
  PostMessageA(Host().window, kFinishStart, 0, 0);
  return Host().window;
}

void ProcessMessage(MSG& msg) {
  if (g_main.accelerators && TranslateAcceleratorA(Host().window, g_main.accelerators, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) ProcessMessage(msg);
  return static_cast<int>(msg.wParam);
}
