// The hub's main window: its procedure and command dispatch, its placement
// and status bar, the timer, opening the window and the message loop. The
// pages and the menus live in their own files (see window_parts.h).
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "hub/actions.h"
#include "hub/hub_app.h"
#include "hub/window_parts.h"
#include "ui/buttonex.h"
#include "ui/format.h"
#include "ui/menulook.h"
#include "ui/syserror.h"
#include "ui/uptime.h"

namespace hubapp {

// This holds all hub state. It is null before StartOmbrell and after the window's WM_NCDESTROY.
// The helpers below dereference it without checking, so they may only run while the window exists.
HubWindow* g_hub = nullptr;

HWND Item(int id) { return GetDlgItem(g_hub->window, id); }

void SetStatus(int part, const std::string& text) {
  // The part is 0..3, the four parts set in CreateStatusBar.
  SendMessageA(g_hub->status, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

void TellStartFailure(const std::string& what, DWORD error) {
  // An error of 0 becomes ERROR_FILE_NOT_FOUND, so the message always carries a reason. Key 201 is
  // formatted with the path and the error text.
  std::string text = FormatText(Lang(201).c_str(), {what, SystemErrorText(error ? error : ERROR_FILE_NOT_FOUND)});
  std::string caption = Lang(198);
  // When the messageBox seam is set, it replaces the real message box.
  if (Seams().messageBox) Seams().messageBox(text, caption, MB_OK | MB_ICONWARNING);
  else MessageBoxA(g_hub->window, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

void Sound(int id) {
  // Both the page-click and the launch sounds pass through here, so the sound toggle silences
  // every one.
  if (g_hub->playSounds) PlayHubSound(g_hub->instance, id);
}

HWND Child(const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id,
           DWORD exStyle) {
  // WS_CHILD is always added. Visibility and all other styles come from the caller.
  HWND control = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | style, x, y, w, h, g_hub->window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_hub->instance, nullptr);
  if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_hub->fonts.normal()), FALSE);
  return control;
}

HICON LoadIconSized(int id, int size) {
  // The icon is loaded at the requested size and kept in g_hub->icons, so WM_NCDESTROY destroys
  // it.
  HICON icon = static_cast<HICON>(LoadImageA(g_hub->instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
  if (icon) g_hub->icons.push_back(icon);
  return icon;
}

HWND Picture(int bitmapId, int x, int y, int id) {
  // The control starts at zero size; an SS_BITMAP static takes the bitmap's size when STM_SETIMAGE
  // gives it one.
  HWND control = Child("STATIC", "", SS_BITMAP, x, y, 0, 0, id);
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(g_hub->instance, MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (bitmap) {
    // The bitmap is kept for deletion even when the control could not be created.
    g_hub->bitmaps.push_back(bitmap);
    if (control) SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
  return control;
}

namespace {

constexpr UINT_PTR kTimerId = 1;

// The status bar's height feeds HubWindowRect, so the window's size leaves room for the bar.
int StatusHeight() {
  RECT r{};
  GetWindowRect(g_hub->status, &r);
  return r.bottom - r.top;
}

}  // namespace

void PlaceWindow(bool compact) {
  g_hub->compact = compact;
  // The size is stored at once, so the next start opens in the same size.
  hub::WriteFlag(Paths().settingsFile, "WinMinimized", compact);
  // The menu is rebuilt after g_hub->compact has been updated.
  BuildMenu();
  hub::HubOptions options = hub::ReadHubOptions(Paths().settingsFile);
  // The rectangle comes from the stored options, the screen size and the heights of the status
  // bar, menu bar and caption.
  hub::WindowRect rect = hub::HubWindowRect(options, compact, GetSystemMetrics(SM_CXSCREEN),
                                            GetSystemMetrics(SM_CYSCREEN), StatusHeight(),
                                            GetSystemMetrics(SM_CYMENU), GetSystemMetrics(SM_CYCAPTION));
  SetWindowPos(g_hub->window, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
  // WM_SIZE makes the status bar fit the new window width.
  SendMessageA(g_hub->status, WM_SIZE, 0, 0);
  SetSystemMenuSizes();
  if (compact) {
    ShowControls(g_hub->mainControls, false);
    ShowControls(g_hub->optionControls, false);
    ShowControls(g_hub->programControls, false);
    // The frame is in none of the three lists, so it is hidden here on its own.
    ShowWindow(Item(IDC_PAGE_FRAME), SW_HIDE);
  } else {
    // Showing the current page again brings back its controls.
    ShowPage(g_hub->page);
  }
}

namespace {

// The window snaps to the work area's edges while it is dragged towards them,
// by the same rule as the suite's other windows.
void Magnet(RECT* moving) {
  RECT work{};
  // With no rectangle or no work area, the drag goes on unchanged.
  if (!moving || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
  *moving = SnapRect(work, g_hub->lastMove, *moving);
  // The snapped rectangle becomes the reference for the next WM_MOVING of the same drag.
  g_hub->lastMove = *moving;
}

void CreateStatusBar() {
  g_hub->status = CreateWindowExA(0, STATUSCLASSNAMEA, Lang("135").c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                  g_hub->window, reinterpret_cast<HMENU>(IDC_HUB_STATUS), g_hub->instance, nullptr);
  // These are the right edges of the parts: 0–225, 225–450, 450–800, and 800 to the bar's end
  // (−1). Part 0 holds menu help, part 1 page-button text and part 2 the uptime.
  int parts[4] = {225, 450, 800, -1};
  SendMessageA(g_hub->status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  SetStatus(0, Lang("135"));
}

void OnCommand(int id) {
  // The handlers are tried in order and the first to accept the id wins. IDC_HUB_OPTIONS reaches
  // the About box only when none of the three takes it.
  if (LaunchCommand(id) || OptionsCommand(id) || MenuCommand(id)) return;
  if (id == IDC_HUB_OPTIONS) {
    Sound(IDW_LAUNCH);
    About();
  }
}

void OnMenuSelect(UINT item, UINT flags, HMENU menu) {
  // A flags value of 0xFFFF with no menu is how WM_MENUSELECT signals that the menu has closed;
  // the status returns to its default line.
  if (flags == 0xFFFF && !menu) {
    SetStatus(0, Lang("73"));
    return;
  }
  if ((flags & MF_SYSMENU) && (flags & MF_POPUP)) {
    SetStatus(0, Lang("105"));
    return;
  }
  if (flags & (MF_SEPARATOR | MF_POPUP)) {
    SetStatus(0, Lang("73"));
    return;
  }
  if (flags & MF_SYSMENU) {
    // The system's own items have no help line; the window sizes have theirs.
    if (item == kSysFull || item == kSysCompact) SetStatus(0, Lang(item == kSysFull ? IDC_WINDOW_FULL : IDC_WINDOW_COMPACT));
    else SetStatus(0, Lang("73"));
    return;
  }
  // Any other item's help line uses the language key equal to its command id.
  SetStatus(0, Lang(static_cast<int>(item)));
}

void OnTimer() {
  // The memory rows and the uptime are refreshed every second.
  RefreshSystemList(g_hub->list);
  SetStatus(2, UptimeText(Lang("72").c_str(), MillisecondsSinceStart()));
}

HBRUSH OnCtlColorStatic(HDC dc, HWND control) {
  // The returned brush paints the static's background, while SetBkColor sets the colour behind the
  // text. Controls not listed here get the pane colours.
  int id = GetDlgCtrlID(control);
  SetTextColor(dc, kText);
  SetBkColor(dc, kPane);
  if (id == IDC_PAGE_TITLE) {
    SetTextColor(dc, kTitle);
    return g_hub->paneBrush.get();
  }
  if (id == IDC_PAGE_NOTE) {
    SetBkColor(dc, kNote);
    return g_hub->noteBrush.get();
  }
  if (id == IDC_MAIN_BANNER) {
    SetBkColor(dc, kPicture);
    return g_hub->pictureBrush.get();
  }
  if (id == IDC_PAGE_FRAME) {
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, kFrame);
    return g_hub->titleBrush.get();
  }
  return g_hub->paneBrush.get();
}

void OnDestroy() {
  KillTimer(g_hub->window, kTimerId);
  // The flag is read from the file at close, so the last stored value decides.
  if (hub::ReadFlag(Paths().settingsFile, "SavePositions")) {
    RECT r{};
    GetWindowRect(g_hub->window, &r);
    hub::SavePosition(Paths().settingsFile, r.left, r.top);
  }
  // The screen saver state is restored so the hub's suppression ends with it.
  if (g_hub->saver) g_hub->saver->Restore();
  // This ends the loop in RunOmbrellLoop with exit code 0.
  PostQuitMessage(0);
}

LRESULT CALLBACK HubProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // While CreateWindowExA runs, g_hub->window is still null, so the creation messages go to
  // DefWindowProcA.
  if (!g_hub || window != g_hub->window) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_MENUSELECT:
      OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
      return 0;
    case WM_MEASUREITEM:
      // wParam 0 means a menu item; any other case falls through to default handling.
      if (wParam == 0 && MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      if (wParam == 0 && DrawMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case kCloseAfterLaunch:
      DestroyWindow(window);
      return 0;
    case WM_TIMER:
      if (wParam == kTimerId) OnTimer();
      return 0;
    case WM_MOUSEMOVE:
      // Once per visit: changing the caption makes the system send another
      // mouse move, which must not start the same work again.
      if (g_hub->page != kMainPage && !g_hub->captionRestored) {
        g_hub->captionRestored = true;
        SetWindowTextA(window, Lang("171").c_str());
        SetStatus(0, Lang("135"));
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) {
        OpenHelp(1);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The low four bits of WM_SYSCOMMAND are used by the system, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == kSysFull || (wParam & 0xFFF0) == kSysCompact) {
        PlaceWindow((wParam & 0xFFF0) == kSysCompact);
        return 0;
      }
      break;
    case WM_ENTERSIZEMOVE:
      // A drag starts from where the window stands.
      GetWindowRect(window, &g_hub->lastMove);
      return 0;
    case WM_MOVING:
      if (hub::ReadFlag(Paths().settingsFile, "MagnetWindow")) Magnet(reinterpret_cast<RECT*>(lParam));
      // TRUE goes back with the rectangle possibly snapped.
      return TRUE;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT r{};
      GetClientRect(window, &r);
      RECT column = r;
      column.right = kColumnWidth;
      // The column is always painted; in compact mode the pane is not painted.
      FillRect(dc, &column, GetSysColorBrush(COLOR_BTNFACE));
      if (!g_hub->compact) {
        RECT pane = r;
        pane.left = kColumnWidth;
        FillRect(dc, &pane, g_hub->paneBrush.get());
      }
      // A nonzero result tells the system the background is erased.
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(
          OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NCDESTROY: {
      // Default handling runs first, then the resources are freed. Deleting g_hub releases what
      // its members own. After this, RunOmbrellLoop stops translating accelerators and
      // StartOmbrell may open a new window.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      DestroyMenuBar(g_hub->menu);
      for (HICON icon : g_hub->icons) DestroyIcon(icon);
      for (HBITMAP bitmap : g_hub->bitmaps) DeleteObject(bitmap);
      delete g_hub;
      g_hub = nullptr;
      return result;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::string ResourceString(HINSTANCE instance, UINT id, const char* fallback) {
  char text[256] = {};
  // LoadStringA returns 0 for a missing string, so the fallback is used. Longer strings are cut to
  // 255 characters.
  return LoadStringA(instance, id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

}  // namespace

HWND StartOmbrell(HINSTANCE instance, const char* exePath) {
  // A second call while a window exists returns null.
  if (g_hub) return nullptr;  // one window per process
  INITCOMMONCONTROLSEX controls{sizeof controls, 0x223};
  InitCommonControlsEx(&controls);

  std::string caption = ResourceString(instance, IDS_OMBRELL_CAPTION, "Ombrell 2008");
  std::string className = ResourceString(instance, IDS_OMBRELL_CLASS, kHubClass);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = HubProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_OMBRELL));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className.c_str();
  RegisterClassExA(&wc);  // already registered by an earlier window of this process: fine

  // SetPaths must come before any Paths() call below.
  SetPaths(exePath);
  g_hub = new HubWindow;
  g_hub->instance = instance;
  // The brushes exist before the window, so the first WM_ERASEBKGND and WM_CTLCOLORSTATIC find
  // them.
  g_hub->paneBrush.reset(CreateSolidBrush(kPane));
  g_hub->titleBrush.reset(CreateSolidBrush(kFrame));
  g_hub->noteBrush.reset(CreateSolidBrush(kNote));
  g_hub->pictureBrush.reset(CreateSolidBrush(kPicture));
  // The window is created at zero size; PlaceWindow sets the real rectangle later.
  HWND window = CreateWindowExA(0, className.c_str(), caption.c_str(),
                                WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS, 0, 0, 0, 0, nullptr,
                                nullptr, instance, nullptr);
  if (!window) {
    delete g_hub;
    g_hub = nullptr;
    return nullptr;
  }
  g_hub->window = window;
  const std::string& ini = Paths().settingsFile;

  // The tray companion follows SystemTray at every start. Off, the hub takes
  // back only what it did itself: its own Run value and a tray it started.
  if (hub::ReadFlag(ini, "SystemTray")) hub::TrayOn(TraySetupNow());
  else hub::TrayOffAtStart(TraySetupNow());
  // The options are read once and used for the startup state below.
  hub::HubOptions options = hub::ReadHubOptions(ini);
  g_hub->compact = options.winMinimized;
  BuildMenu();
  TransparencyDialogConfig transparency;
  transparency.target = window;
  transparency.settingsFile = ini.c_str();
  transparency.section = hub::kOptionsSection;
  transparency.startDefault = 93;
  ApplyStoredTransparency(transparency);

  // The status bar must exist before PlaceWindow, which measures it through StatusHeight.
  CreateStatusBar();
  FontRuleConfig fontRule;
  fontRule.settingsFile = ini.c_str();
  fontRule.section = hub::kOptionsSection;
  // The fonts must exist before any control, since Child sets fonts.normal on each one.
  g_hub->fonts = MakeUiFonts(window, fontRule);
  LOGFONTA title{};
  GetObjectA(g_hub->fonts.bold(), sizeof title, &title);
  // The title is 1.5 times the bold height: −12 becomes −18. A non-negative height gets −18
  // instead.
  title.lfHeight = title.lfHeight < 0 ? title.lfHeight * 3 / 2 : -18;
  g_hub->titleFont.reset(CreateFontIndirectA(&title));

  // The saver object must exist before any toggle can call Suppress on it.
  g_hub->saver = std::make_unique<hub::ScreenSaverState>();
  g_hub->saver->Suppress(options.suppressSaver);
  g_hub->playSounds = options.playSounds;
  g_hub->closeWindow = options.closeWindow;

  // An empty suiteKey seam means hub::kSuiteKey is used.
  hub::WriteSuiteKey(Paths().installDir, "Farrowgate", "Copyright (C) 2008 Farrowgate. All rights reserved.",
                     Seams().suiteRoot, Seams().suiteKey.empty() ? hub::kSuiteKey : Seams().suiteKey.c_str());
  CreateProgramColumn();
  CreatePages();
  CreateOptionsPage();
  // The boxes and tray buttons must already exist for these two calls.
  SetToggleChecks();
  UpdateTrayButtons();
  SetTimer(window, kTimerId, 1000, nullptr);
  // The first tick runs at once, so the memory rows and the uptime show without waiting a second.
  OnTimer();

  // PlaceWindow sizes the window before ShowPage shows the main page.
  PlaceWindow(g_hub->compact);
  // ApplyToggle also checks the box and the menu item.
  if (options.alwaysOnTop) ApplyToggle(0, true);
  ShowPage(kMainPage);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

int RunOmbrellLoop() {
  HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDA_OMBRELL));
  MSG msg;
  // The condition > 0 stops on WM_QUIT (0) and on an error (−1).
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // The window is read again for each message, since g_hub becomes null after the window is
    // destroyed.
    HWND window = g_hub ? g_hub->window : nullptr;
    if (window && accelerators && TranslateAcceleratorA(window, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // This returns the code given to PostQuitMessage.
  return static_cast<int>(msg.wParam);
}

}  // namespace hubapp
