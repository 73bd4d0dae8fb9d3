// The control panel's window: the dialog of class "Lumbra", its procedure
// and command dispatch, the tab switch, the helpers its files share, and
// opening, closing and running the window. The tabs live in their own files
// (see panel_parts.h).
#include "memopt/panel.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

#include "memopt/monitors.h"
#include "memopt/panel_parts.h"
#include "ui/files.h"
#include "ui/format.h"
#include "ui/language.h"
#include "ui/menulook.h"
#include "ui/startprocess.h"
#include "ui/syserror.h"

namespace memopt {
namespace cpanel {

// The control panel's window, reached through the single live Panel that g_panel points to (null
// when no panel is open), which every function here and in the tab files reads. OpenPanel builds
// the Panel, registers the dialog class and creates the window. On WM_INITDIALOG, PanelProc runs
// Initialise, which builds the status bar, fonts, menus, controls and placement, then loads the
// settings and starts the timers. Later messages go to Command, the timer and notify handlers, and
// the colour and sizing cases. ClosePanel saves state, waits for the freeing engine to go idle and
// deletes the Panel. RunPanel wraps all of this with the start checks and the message loop.
Panel* g_panel = nullptr;

// Looks the key up in the panel's language file, or in an empty path when no panel is open, and
// returns a copy, so each call gets its own string.
std::string Lang(const char* key) {
  char buffer[lang::kTextSize];
  return lang::Lookup(lang::kTidemark, g_panel ? g_panel->lng.c_str() : "", key, buffer);
}
// Unlike Lang, returns a pointer into one static buffer, so each call overwrites the text returned
// by the one before.
const char* LookupForDialogs(const char* key) {
  static char buffer[lang::kTextSize];
  return lang::Lookup(lang::kTidemark, g_panel ? g_panel->lng.c_str() : "", key, buffer);
}
// A leading '#' marks a language key: "#520" becomes Lang("520"), and any other text is shown as
// it stands.
std::string TextOf(const char* text) { return text[0] == '#' ? Lang(text + 1) : std::string(text); }

// Both sections live in the panel's settings file, set by OpenPanel from the program's folder.
SettingsSection Options() { return SettingsSection(g_panel->ini, "Options"); }
SettingsSection WindowSettings() { return SettingsSection(g_panel->ini, "WINDOW"); }

// A snapshot source set in the config replaces the system's figures for both kinds of snapshot, so
// tests can feed fixed values.
MemorySnapshot Snapshot() { return g_panel->config.snapshot ? g_panel->config.snapshot() : TakeSnapshot(); }
MemorySnapshot SizingSnapshot() {
  return g_panel->config.snapshot ? g_panel->config.snapshot() : TakeSizingSnapshot();
}

HWND Item(int id) { return GetDlgItem(g_panel->window, id); }

// The status bar has two parts (0 and 1), set up in Initialise.
void SetStatus(int part, const std::string& text) {
  SendMessageA(Item(kIdStatus), SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

// The buffer is zero-filled and one char longer than limit, so the result holds at most limit
// characters and is always terminated.
std::string ItemText(int id, int limit) {
  std::vector<char> text(limit + 1);
  GetDlgItemTextA(g_panel->window, id, text.data(), limit + 1);
  return text.data();
}

std::string Size(uint64_t bytes) {
  std::string text;
  FormatSize(text, bytes);
  return text;
}

std::string ExePath(const char* name) { return g_panel->config.ownFolder + "\\" + name; }

// Language text 568 is filled with the failed target and the system's wording of the error code;
// text 154 is the box's title.
void TellStartFailure(const std::string& what, DWORD error) {
  std::string text = FormatText(Lang("568").c_str(), {what, SystemErrorText(error)});
  MessageBoxA(g_panel->window, text.c_str(), Lang("154").c_str(), MB_OK | MB_ICONWARNING);
}

// GetLastError is read straight after the failed start, before anything else can change it.
bool Start(const std::string& exe, const std::string& arguments) {
  if (ui::StartProcess(ui::QuotedCommand(exe, arguments))) return true;
  TellStartFailure(exe, GetLastError());
  return false;
}

void OpenWithShell(const char* target) {
  if (!ShellOpenQuiet(g_panel->window, target, "", "")) TellStartFailure(target, GetLastError());
}

// Returns an empty string on cancel or failure; the chosen path is at most MAX_PATH characters,
// including the terminator.
std::string AskFileToOpen(const char* filter, DWORD flags) {
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_panel->window;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = flags;
  return GetOpenFileNameA(&ofn) ? std::string(file) : std::string();
}

// Affects only controls registered under that tab; the tab strip is added with tab -1 and is never
// touched here.
void EnableTab(int tab, bool enable) {
  for (const auto& control : g_panel->controls)
    if (control.first == tab) EnableWindow(control.second, enable ? TRUE : FALSE);
}

// Clamping here keeps g_panel->tab within 0 to 8, which the WM_HELP lookup in kHelpTopics relies
// on.
void ShowTab(int tab) {
  if (tab < 0 || tab >= kPanelTabs) tab = 0;
  g_panel->tab = tab;
  TabCtrl_SetCurSel(Item(kIdTab), tab);
  for (const auto& control : g_panel->controls) ShowWindow(control.second, control.first == tab ? SW_SHOW : SW_HIDE);
  // The process list is filled again each time its tab is shown, and the status bar shows how many
  // processes it now holds.
  if (tab == kProcessesTab) {
    FillProcesses();
    SetStatus(0, FormatText(Lang("281").c_str(), {static_cast<int>(g_panel->processes.size())}));
  } else {
    SetStatus(0, Lang("115"));
  }
}

namespace {

constexpr int kDialogTemplate = 100;
constexpr int kAppIcon = 2999;
// One help topic per tab, indexed by the tab number in g_panel->tab.
const int kHelpTopics[kPanelTabs] = {7, 8, 9, 10, 15, 11, 12, 4, 14};

// Runs once from WM_INITDIALOG. The status bar comes first because SetStatus and Layout need it,
// the fonts come before BuildControls because AddControl sets them on each control, and ShowTab
// comes last so that only the start tab's controls are visible.
void Initialise() {
  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                g_panel->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdStatus)),
                                g_panel->config.instance, nullptr);
  // The right edges of the two parts, in pixels.
  int parts[] = {250, 500};
  SendMessageA(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  SetStatus(0, Lang("115"));
  TransparencyDialogConfig opacity;
  opacity.target = g_panel->window;
  opacity.settingsFile = g_panel->ini.c_str();
  opacity.section = "WINDOW";
  opacity.startDefault = 93;
  ApplyStoredTransparency(opacity);
  FontRuleConfig fontRule;
  fontRule.settingsFile = g_panel->ini.c_str();
  // The status bar is passed to MakeUiFonts because it is the only child that exists at this
  // point.
  g_panel->fonts = MakeUiFonts(status, fontRule);
  BuildMenus();
  BuildControls();
  PlaceWindow();
  Layout();
  LoadOptions();
  FillSystemInfo();
  ApplyOnTop();
  SettingsSection options = Options();
  // A stored 0 is treated as unset and replaced by 1, so the slider below never starts at 0.
  if (options.ReadInt("Free", 0) == 0) options.WriteText("Free", "1");
  SendMessageA(Item(kIdFreeSlider), TBM_SETPOS, TRUE, options.ReadInt("Free", 1));
  RestartLiveTimer();
  // The uptime timer ticks once a second. It is skipped when the config turns timers off, so
  // RefreshOnce can drive updates instead.
  if (g_panel->config.startTimers) SetTimer(g_panel->window, kTimerUptime, 1000, nullptr);
  Uptime();
  ApplyAutostart();
  ShowAutostart();
  // Remember comes before ApplySaver, so ClosePanel's Restore can put back the state found before
  // the panel changed it.
  g_panel->saver.Remember();
  ApplySaver();
  Refresh();
  UpdateSpeedTexts();
  SendMessageA(Item(kIdGauge1 + 2), kGaugeSetValue, FreePercent(Snapshot()), 0);
  if (options.ReadInt("Freestart", 0)) FreeAtStart();
  // A tab number on the command line wins over the stored "Tabsel"; see StartTab.
  ShowTab(StartTab(g_panel->config.commandLine, options.ReadInt("Tabsel", 0)));
}

// OptionsCommand and MenuCommand see every command first, and the switch handles only ids that
// neither of them claims.
void Command(int id, int code) {
  if (OptionsCommand(id, code) || MenuCommand(id)) return;
  switch (id) {
    // IsDialogMessageA in RunPanel turns Enter and Esc into IDOK and IDCANCEL, so both keys close
    // the panel.
    case IDOK:
    case IDCANCEL: ClosePanel(); return;
    case kIdFree: FreeCommand(); return;
    case kIdSpeedStart: RunSpeed(); return;
    case kIdEndProcess: EndSelectedProcess(); return;
    case kIdProcessRefresh: FillProcesses(); return;
    case kIdInfoRefresh: FillSystemInfo(); return;
    case kIdBoostCreate: CreateBoost(); return;
    case kIdBoostBrowse: BrowseBoost(); return;
    case kIdFreeingReset: ResetFreeing(); return;
    case kIdGeneralReset: ResetGeneral(); return;
    case kIdWebSite:
    case kCmdWebSite: OpenWithShell("https://tidemark.example.org/"); return;
    case kIdMail:
    case kCmdMail: OpenWithShell("mailto:support@tidemark.example.org"); return;
  }
}

// A dialog procedure returns TRUE for handled messages and FALSE to let the default dialog
// handling run. Real result values go through DWLP_MSGRESULT.
INT_PTR CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // OpenPanel sets g_panel before CreateDialogParamA, and the window handle is stored before
  // Initialise because every helper reaches the window through g_panel.
  if (message == WM_INITDIALOG) {
    g_panel->window = window;
    Initialise();
    return TRUE;
  }
  // Filters out messages that arrive before WM_INITDIALOG, after ClosePanel has deleted the Panel,
  // or for any other window.
  if (!g_panel || g_panel->window != window) return FALSE;
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      ClosePanel();
      return TRUE;
    case WM_TIMER:
      // Only the two panel timers are acted on; any other id is still reported as handled.
      if (wParam == kTimerLive) Refresh();
      else if (wParam == kTimerUptime) Uptime();
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->idFrom == kIdTab && header->code == TCN_SELCHANGE) ShowTab(TabCtrl_GetCurSel(Item(kIdTab)));
      return TRUE;
    }
    case WM_HSCROLL: {
      HWND bar = reinterpret_cast<HWND>(lParam);
      if (bar == Item(kIdFreeSlider)) {
        FreeSliderMoved();
      } else if (bar == Item(kIdSpeedSize) || bar == Item(kIdSpeedReps)) {
        UpdateSpeedTexts();
      }
      return TRUE;
    }
    // The status bar shows help for the highlighted menu item, using the item's id as the language
    // key: item 4011 shows Lang("4011").
    case WM_MENUSELECT: {
      UINT id = LOWORD(wParam), flags = HIWORD(wParam);
      // Flags of 0xFFFF with a null menu means the menu closed. Popups, separators and id 0 have
      // no help text of their own.
      bool command = !(flags & (MF_POPUP | MF_SEPARATOR)) && !(flags == 0xFFFF && !lParam) && id;
      if (flags & MF_SYSMENU) SetStatus(0, flags == 0xFFFF ? Lang("115") : Lang("10072"));
      else SetStatus(0, command ? Lang(std::to_string(id).c_str()) : Lang("115"));
      return TRUE;
    }
    case WM_MEASUREITEM:
      // Owner-drawn menu items are measured and drawn by the shared menu look; their results go
      // back through DWLP_MSGRESULT.
      SetWindowLongPtrA(window, DWLP_MSGRESULT, MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)));
      return TRUE;
    case WM_DRAWITEM:
      SetWindowLongPtrA(window, DWLP_MSGRESULT, DrawMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Labels, check boxes and radio buttons stand on the tab's body.
      char cls[16] = {};
      GetClassNameA(reinterpret_cast<HWND>(lParam), cls, sizeof cls);
      // Edit controls keep the default colours; read-only edits also send WM_CTLCOLORSTATIC.
      if (lstrcmpiA(cls, "Edit") == 0) return FALSE;
      // The brush is measured lazily, at the first coloured control after startup or after a
      // colour or theme change has reset it.
      if (!g_panel->bodyBrush) MeasureTabBody();
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, g_panel->bodyColour);
      return reinterpret_cast<INT_PTR>(g_panel->bodyBrush.get());
    }
    // break, not return TRUE, so the dialog's default handling of these messages still runs.
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      g_panel->bodyBrush = win::GdiObject<HBRUSH>();  // measured again at the next paint
      break;
    case WM_HELP:
      ShowHelp(kHelpTopics[g_panel->tab]);
      return TRUE;
    case WM_SIZE:
      Layout();
      return TRUE;
    case WM_ENTERSIZEMOVE:
      // A drag starts from where the window stands.
      GetWindowRect(window, &g_panel->lastMove);
      return FALSE;
    // Snapping happens only while the "Magnet" option is on. Otherwise, or when the work area
    // can't be read, the system moves the window unchanged.
    case WM_MOVING: {
      if (!Options().ReadInt("Magnet", 0)) return FALSE;
      auto* proposed = reinterpret_cast<RECT*>(lParam);
      RECT work;
      if (!proposed || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return FALSE;
      *proposed = SnapRect(work, g_panel->lastMove, *proposed);
      // The snapped rectangle becomes the reference for the next WM_MOVING of the same drag.
      g_panel->lastMove = *proposed;
      SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // minimum stays 0 until PlaceWindow records it, so no limit is set before that.
      if (g_panel->minimum.cx) {
        info->ptMinTrackSize.x = g_panel->minimum.cx;
        info->ptMinTrackSize.y = g_panel->minimum.cy;
      }
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace
}  // namespace cpanel

using namespace cpanel;

bool TrayProgramPresent(const std::string& folder) {
  return PathExists(folder + "\\traylet.exe") || PathExists(folder + "\\tidemarkpro.exe");
}

// Tabs and spaces around the command line are ignored. " 3 " gives tab 3, while "12" or "x" give
// tab 0 without falling back to tabsel. An empty or blank line uses tabsel when it lies within 0
// to 8, else 0.
int StartTab(const std::string& commandLine, int tabsel) {
  size_t start = commandLine.find_first_not_of(" \t");
  if (start != std::string::npos) {
    size_t end = commandLine.find_last_not_of(" \t");
    std::string text = commandLine.substr(start, end - start + 1);
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '8') return text[0] - '0';
    return 0;  // a number outside 0 to 8 (or no number): the first tab
  }
  return tabsel >= 0 && tabsel < kPanelTabs ? tabsel : 0;
}

// Only one panel exists at a time, so any open one is closed first.
HWND OpenPanel(const PanelConfig& config) {
  ClosePanel();
  auto panel = std::make_unique<Panel>();
  panel->config = config;
  panel->ini = SettingsPathIn(config.ownFolder);
  panel->lng = config.ownFolder + "\\Lang\\default.lng";
  // From here on the Panel is owned through g_panel and deleted only by ClosePanel, which each
  // failure path below calls.
  g_panel = panel.release();
  g_panel->engine = std::make_unique<FreeingEngine>(g_panel->ini, EngineCopy::ControlPanel, PanelHooks());
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  // DefDlgProcA with DLGWINDOWEXTRA makes the registered class usable as a dialog's class, while
  // PanelProc still receives the messages.
  wc.lpfnWndProc = DefDlgProcA;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = config.instance;
  wc.hIcon = LoadIconA(config.instance, MAKEINTRESOURCEA(kAppIcon));
  wc.hIconSm = static_cast<HICON>(LoadImageA(config.instance, MAKEINTRESOURCEA(kAppIcon), IMAGE_ICON, 16, 16, 0));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kPanelClass;
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  // Registration fails when the class already exists from an earlier open; that case is accepted
  // when the class can still be found.
  if (!RegisterClassExA(&wc) && !GetClassInfoExA(config.instance, kPanelClass, &existing)) {
    ClosePanel();
    return nullptr;
  }
  // A null parent makes the window top-level, and CreateDialogParamA returns without a modal loop.
  HWND window = CreateDialogParamA(config.instance, MAKEINTRESOURCEA(kDialogTemplate), nullptr, PanelProc, 0);
  if (!window) {
    ClosePanel();
    return nullptr;
  }
  // The window is created hidden and shown only after Initialise has placed it.
  ShowWindow(window, WindowSettings().ReadInt("ShowMaximized", 0) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return window;
}

// Safe to call with no panel, and with a Panel whose window was never created, as in OpenPanel's
// failure paths.
void ClosePanel() {
  if (!g_panel) return;
  HWND window = g_panel->window;
  if (window && IsWindow(window)) {
    SaveOptionEdits();
    KillTimer(window, kTimerLive);
    KillTimer(window, kTimerUptime);
    if (HWND tray = FindWindowA(kTrayClass, nullptr)) PostMessageA(tray, kTrayReload, 0, 0);
    SavePlacement();
    g_panel->saver.Restore();
    // The worker sets the window's controls: let it end while this thread still
    // answers its messages.
    // A WM_QUIT met meanwhile (the hub posts one to a panel it replaces) is
    // kept and posted again afterwards, so the program's own loop ends.
    g_panel->engine->RequestStop();
    // The engine's worker updates the panel's controls, so messages keep being dispatched until it
    // reports idle, with 5 ms pauses between checks.
    bool quit = false;
    int quitCode = 0;
    while (!g_panel->engine->Idle()) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          quit = true;
          quitCode = static_cast<int>(message.wParam);
          continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      // Sleeping keeps the wait from spinning at full speed while the queue is empty.
      Sleep(5);
    }
    if (quit) PostQuitMessage(quitCode);
    // The menu bar is detached before DestroyWindow, so it survives until DestroyMenuBar frees it
    // below.
    SetMenu(window, nullptr);
    DestroyWindow(window);
  }
  if (g_panel->tabImages) ImageList_Destroy(g_panel->tabImages);
  DestroyMenuBar(g_panel->menuBar);
  // ownsLoop is read before the delete; when set, the quit message ends RunPanel's loop.
  bool quit = g_panel->ownsLoop;
  delete g_panel;
  g_panel = nullptr;
  if (quit) PostQuitMessage(0);
}

// Returns 0 on every path; the process's exit code carries no status.
int RunPanel(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, 0x42FF};
  InitCommonControlsEx(&controls);
  char path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that fills the whole buffer is treated as empty, so the folder becomes empty and the
  // tray check below fails.
  std::string exe(path, n < sizeof path ? n : 0);
  PanelConfig config;
  config.instance = instance;
  config.ownFolder = exe.substr(0, exe.find_last_of('\\'));
  // The panel starts only next to the tray program and otherwise exits silently.
  if (!TrayProgramPresent(config.ownFolder)) return 0;
  // At most one panel runs at a time; a second start brings the first to the front and exits.
  if (HWND running = FindWindowA(kPanelClass, nullptr)) {
    SetForegroundWindow(running);
    return 0;
  }
  const char* line = GetCommandLineA();
  // Skips the program name, quoted or not. For "panel.exe" 5 the rest is " 5", which StartTab
  // trims to tab 5.
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  config.commandLine = line;
  HWND window = OpenPanel(config);
  if (!window) return 0;
  g_panel->ownsLoop = true;
  MSG message;
  // Ends on WM_QUIT (result 0) or an error (-1).
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // g_panel is null once ClosePanel has run. IsDialogMessageA gives the panel keyboard
    // navigation between controls, and Enter and Esc.
    if (g_panel && IsDialogMessageA(g_panel->window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

// -1 means no panel is open.
int CurrentTab() { return g_panel ? g_panel->tab : -1; }
void RefreshOnce() {
  if (g_panel) Refresh();
}
// With no panel open, nothing can be running, so this counts as idle.
bool PanelEngineIdle() { return !g_panel || g_panel->engine->Idle(); }

}  // namespace memopt
