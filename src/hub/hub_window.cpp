// The hub's main window: the program column, the pages that follow the mouse,
// the launches, the menus, the options page, the status bar and the timer.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hub/actions.h"
#include "hub/hub_app.h"
#include "hub/hub_internal.h"
#include "hub/hub_res.h"
#include "hub/launch.h"
#include "hub/options.h"
#include "ui/appearance.h"
#include "ui/buttonex.h"
#include "ui/format.h"
#include "ui/language.h"
#include "ui/menulook.h"
#include "ui/syserror.h"
#include "ui/uptime.h"
#include "ui/win32_handles.h"
#include "ui/regexact.h"

namespace hubapp {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr int kColumnWidth = 225;
constexpr int kPaneX = 232;
constexpr int kPaneWidth = 560;
constexpr int kPageButtons = 5;

constexpr COLORREF kText = RGB(0, 50, 50);
constexpr COLORREF kPane = RGB(227, 235, 248);
constexpr COLORREF kTitle = RGB(0, 70, 213);
constexpr COLORREF kNote = RGB(189, 224, 255);
constexpr COLORREF kPicture = RGB(236, 233, 216);

// Pages: 0 main, 1..5 the programs in the order of the program table, 6 options.
constexpr int kMainPage = 0;
constexpr int kOptionsPage = 6;

constexpr int kProgramButtonIds[5] = {IDC_PROGRAM_KELVANE, IDC_PROGRAM_HARROWBY, IDC_PROGRAM_DALVENT,
                                      IDC_PROGRAM_TIDEMARK, IDC_PROGRAM_CINDRAL};
// Title and description, caption, and the key pairs of the five page buttons.
struct ProgramTexts {
  int title, description, caption;
  int pairs[kPageButtons][2];
};
constexpr ProgramTexts kProgramTexts[5] = {
    {90, 91, 165, {{91, 99}, {104, 100}, {105, 101}, {106, 102}, {107, 103}}},
    {92, 93, 166, {{93, 108}, {109, 110}, {111, 112}, {113, 114}, {115, 116}}},
    {94, 95, 167, {{95, 118}, {117, 119}, {120, 121}, {122, 123}, {124, 125}}},
    {96, 97, 168, {{97, 126}, {127, 128}, {129, 130}, {131, 132}, {133, 134}}},
    {154, 155, 169, {{155, 162}, {158, 163}, {159, 164}, {160, 114}, {161, 123}}},
};
// Menu command -> page.
constexpr int kPageCommands[7] = {IDM_MAIN_PAGE,     IDM_PAGE_KELVANE,  IDM_PAGE_HARROWBY, IDM_PAGE_DALVENT,
                                  IDM_PAGE_TIDEMARK, IDM_PAGE_CINDRAL,  IDM_PAGE_OPTIONS};
// The toggles: menu command and check box, in the order of hub::kToggleKeys.
constexpr int kToggleCommands[6] = {IDM_TOGGLE_ONTOP, IDM_TOGGLE_MAGNET, IDM_TOGGLE_SOUNDS,
                                    IDM_TOGGLE_POSITIONS, IDM_TOGGLE_SAVER, IDM_TOGGLE_CLOSE};
constexpr int kToggleTextKeys[6] = {509, 510, 528, 511, 512, 529};

struct HubWindow {
  HWND window = nullptr;
  HINSTANCE instance = nullptr;
  HWND status = nullptr;
  HWND list = nullptr;
  HMENU menu = nullptr;
  int page = kMainPage;
  int highlighted = -1;  // page button under the frame, -1 none
  bool playSounds = false;
  bool closeWindow = false;
  bool compact = false;
  bool busy = false;  // a RAM-drive action runs: no second one
  bool captionRestored = false;  // the mouse left the buttons since the page changed
  RECT lastMove{};  // the previous rectangle of a drag, for snapping
  UiFonts fonts;
  win::GdiObject<HFONT> titleFont;
  win::GdiObject<HBRUSH> paneBrush, titleBrush, noteBrush, pictureBrush;
  std::unique_ptr<hub::ScreenSaverState> saver;
  std::vector<HICON> icons;
  std::vector<HBITMAP> bitmaps;
  std::vector<HWND> mainControls, programControls, optionControls;
  std::array<HWND, kPageButtons> pageButtons{};
};
HubWindow* g_hub = nullptr;
// Each hover-subclassed button keeps its previous procedure in this property
// (a button with a tooltip is already subclassed by the common controls).
constexpr const char* kPreviousProc = "OmbrellHoverPrevious";
constexpr UINT kCloseAfterLaunch = WM_APP + 1;

HWND Item(int id) { return GetDlgItem(g_hub->window, id); }

void SetStatus(int part, const std::string& text) {
  SendMessageA(g_hub->status, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

// Says that `what` could not be started, with the system's reason.
void TellStartFailure(const std::string& what, DWORD error) {
  std::string text = FormatText(Lang(201).c_str(), {what, SystemErrorText(error ? error : ERROR_FILE_NOT_FOUND)});
  std::string caption = Lang(198);
  if (Seams().messageBox) Seams().messageBox(text, caption, MB_OK | MB_ICONWARNING);
  else MessageBoxA(g_hub->window, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

void Sound(int id) {
  if (g_hub->playSounds) PlayHubSound(g_hub->instance, id);
}

HWND Child(const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id,
           DWORD exStyle = 0) {
  HWND control = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | style, x, y, w, h, g_hub->window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_hub->instance, nullptr);
  if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_hub->fonts.normal()), FALSE);
  return control;
}

HICON LoadIconSized(int id, int size) {
  HICON icon = static_cast<HICON>(LoadImageA(g_hub->instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
  if (icon) g_hub->icons.push_back(icon);
  return icon;
}

HWND Picture(int bitmapId, int x, int y, int id) {
  HWND control = Child("STATIC", "", SS_BITMAP, x, y, 0, 0, id);
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(g_hub->instance, MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  if (bitmap) {
    g_hub->bitmaps.push_back(bitmap);
    if (control) SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
  return control;
}

// ---------------------------------------------------------------------------
// Menus

void AppendItem(HMENU popup, int id, int textKey) {
  AppendMenuA(popup, MF_STRING, id, MenuText(textKey).c_str());
}

HMENU Popup(HMENU bar, int textKey, UINT extraFlags = 0) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(bar, MF_POPUP | MF_STRING | extraFlags, reinterpret_cast<UINT_PTR>(popup), MenuText(textKey).c_str());
  return popup;
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder, n < MAX_PATH ? n : 0);
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
  return std::string(folder, n < MAX_PATH ? n : 0);
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string RestorePath() { return SystemFolder() + "\\restore\\rstrui.exe"; }

void FreeMenu(HMENU menu) {
  if (!menu) return;
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
    if (HMENU popup = GetSubMenu(menu, i)) FreeMenuRecords(popup);
  DestroyMenu(menu);
}

void SetToggleChecks() {
  for (int i = 0; i < 6; ++i) {
    bool on = hub::ReadFlag(Paths().settingsFile, hub::kToggleKeys[i]);
    if (g_hub->menu) CheckMenuItem(g_hub->menu, kToggleCommands[i], MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    Button_SetCheck(Item(IDC_OPT_ALWAYSONTOP + i), on ? BST_CHECKED : BST_UNCHECKED);
  }
}

// The menu bar: all seven popups in the full window, File, Options and Help in
// the compact one. Every popup gets the banner look with its side caption.
void BuildMenu() {
  HMENU old = g_hub->menu;
  HMENU bar = CreateMenu();
  std::vector<std::pair<HMENU, int>> looks;

  HMENU file = Popup(bar, 500);
  AppendItem(file, IDM_NOTEPAD, 501);
  AppendItem(file, IDM_OPEN_IN_NOTEPAD, 502);
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendItem(file, IDM_EXIT, 505);
  looks.emplace_back(file, 570);

  if (!g_hub->compact) {
    HMENU edit = Popup(bar, 506);
    AppendItem(edit, IDM_WIN_INI, 540);
    AppendItem(edit, IDM_SYSTEM_INI, 541);
    AppendItem(edit, IDM_AUTOEXEC_BAT, 542);
    AppendItem(edit, IDM_CONFIG_SYS, 543);
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    AppendItem(edit, IDM_AUTOEXEC_NT, 544);
    AppendItem(edit, IDM_CONFIG_NT, 545);
    looks.emplace_back(edit, 571);

    HMENU pages = Popup(bar, 546);
    AppendItem(pages, IDM_MAIN_PAGE, 547);
    AppendMenuA(pages, MF_SEPARATOR, 0, nullptr);
    AppendItem(pages, IDM_PAGE_KELVANE, 548);
    AppendItem(pages, IDM_PAGE_HARROWBY, 549);
    AppendItem(pages, IDM_PAGE_DALVENT, 550);
    AppendItem(pages, IDM_PAGE_TIDEMARK, 551);
    AppendItem(pages, IDM_PAGE_CINDRAL, 552);
    AppendItem(pages, IDM_PAGE_OPTIONS, 553);
    looks.emplace_back(pages, 572);

    HMENU tools = Popup(bar, 554);
    AppendItem(tools, IDM_MSINFO, 555);
    AppendItem(tools, IDM_MSCONFIG, 556);
    AppendItem(tools, IDM_CLEANMGR, 557);
    AppendItem(tools, IDM_DEFRAG, 558);
    AppendItem(tools, IDM_REGEDIT, 559);
    AppendMenuA(tools, MF_SEPARATOR, 0, nullptr);
    AppendItem(tools, IDM_SERVICES, 560);
    AppendItem(tools, IDM_COMPMGMT, 561);
    AppendMenuA(tools, MF_SEPARATOR, 0, nullptr);
    AppendItem(tools, IDM_SYSTEM_RESTORE, 562);
    if (!FileExists(RestorePath())) EnableMenuItem(tools, IDM_SYSTEM_RESTORE, MF_BYCOMMAND | MF_GRAYED);
    looks.emplace_back(tools, 573);
  }

  HMENU options = Popup(bar, 507);
  AppendItem(options, IDM_LANGUAGE, 563);
  AppendMenuA(options, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < 6; ++i) AppendItem(options, kToggleCommands[i], kToggleTextKeys[i]);
  AppendItem(options, IDM_TRANSPARENCY, 532);
  // The way between the two window sizes, in both of them.
  AppendMenuA(options, MF_SEPARATOR, 0, nullptr);
  AppendItem(options, IDC_WINDOW_FULL, 177);
  AppendItem(options, IDC_WINDOW_COMPACT, 176);
  CheckMenuRadioItem(options, IDC_WINDOW_COMPACT, IDC_WINDOW_FULL,
                     g_hub->compact ? IDC_WINDOW_COMPACT : IDC_WINDOW_FULL, MF_BYCOMMAND);
  looks.emplace_back(options, 574);

  if (!g_hub->compact) {
    HMENU action = Popup(bar, 514);
    AppendItem(action, IDM_RUN, 516);
    AppendItem(action, IDM_COMMAND, 527);
    AppendItem(action, IDM_CMD, 517);
    AppendMenuA(action, MF_SEPARATOR, 0, nullptr);
    AppendItem(action, IDM_RAMDRIVE_INSTALL, 530);
    AppendItem(action, IDM_RAMDRIVE_REMOVE, 531);
    AppendMenuA(action, MF_SEPARATOR, 0, nullptr);
    AppendItem(action, IDM_REBOOT, 518);
    looks.emplace_back(action, 575);
  }

  HMENU help = Popup(bar, 519, MF_RIGHTJUSTIFY);
  AppendItem(help, IDM_HELP_TOPIC1, 520);
  AppendItem(help, IDM_HELP_TOPIC4, 521);
  AppendItem(help, IDM_HELP_TOPIC2, 523);
  AppendMenuA(help, MF_SEPARATOR, 0, nullptr);
  AppendItem(help, IDM_WEBSITE, 524);
  AppendItem(help, IDM_MAIL, 525);
  AppendMenuA(help, MF_SEPARATOR, 0, nullptr);
  AppendItem(help, IDM_ABOUT, 526);
  looks.emplace_back(help, 576);

  for (auto& [popup, key] : looks) ApplyMenuLook(popup, Lang(key).c_str());
  g_hub->menu = bar;
  SetMenu(g_hub->window, bar);
  FreeMenu(old);
  SetToggleChecks();
  DrawMenuBar(g_hub->window);
}

// The window's system menu offers the two window sizes too (the compact
// window's menu bar is short); ids of the system menu are multiples of 16.
constexpr UINT kSysFull = 0x0E00;
constexpr UINT kSysCompact = 0x0E10;

void SetSystemMenuSizes() {
  HMENU system = GetSystemMenu(g_hub->window, FALSE);
  if (!system) return;
  if (GetMenuState(system, kSysFull, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, kSysFull, MenuText(177).c_str());
    AppendMenuA(system, MF_STRING, kSysCompact, MenuText(176).c_str());
  }
  CheckMenuRadioItem(system, kSysFull, kSysCompact, g_hub->compact ? kSysCompact : kSysFull, MF_BYCOMMAND);
}

// ---------------------------------------------------------------------------
// Pages

void ShowControls(const std::vector<HWND>& controls, bool show) {
  for (HWND control : controls) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void ShowHighlight(int button) {
  g_hub->highlighted = button;
  HWND frame = Item(IDC_PAGE_FRAME);
  if (button < 0) {
    ShowWindow(frame, SW_HIDE);
    return;
  }
  RECT r{};
  GetWindowRect(g_hub->pageButtons[button], &r);
  MapWindowPoints(nullptr, g_hub->window, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(frame, HWND_BOTTOM, r.left - 5, r.top - 5, 90, 97, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  InvalidateRect(g_hub->window, nullptr, TRUE);
}

void SetPageButtonIcons(int program) {
  for (int j = 0; j < kPageButtons; ++j) {
    HWND button = g_hub->pageButtons[j];
    SendMessageA(button, BXM_CLEARIMAGES, 1, 0);
    HICON icon = LoadIconSized(IDI_PAGE_BASE + program * 10 + j, 48);
    if (icon) {
      SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
      SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
    }
    InvalidateRect(button, nullptr, TRUE);
  }
}

void ShowPage(int page) {
  if (page < kMainPage || page > kOptionsPage) return;
  g_hub->page = page;
  g_hub->captionRestored = false;
  bool program = page >= 1 && page <= 5;
  if (!g_hub->compact) {
    ShowControls(g_hub->mainControls, page == kMainPage);
    ShowControls(g_hub->optionControls, page == kOptionsPage);
    ShowControls(g_hub->programControls, program);
  }
  ShowHighlight(-1);
  SetStatus(1, "");
  if (page == kMainPage) {
    SetWindowTextA(g_hub->window, Lang("171").c_str());
  } else if (program) {
    const ProgramTexts& texts = kProgramTexts[page - 1];
    SetWindowTextA(g_hub->window, Lang(texts.caption).c_str());
    SetDlgItemTextA(g_hub->window, IDC_PAGE_TITLE, Lang(texts.title).c_str());
    SetDlgItemTextA(g_hub->window, IDC_PAGE_TEXT, Lang(texts.description).c_str());
    SetDlgItemTextA(g_hub->window, IDC_PAGE_NOTE, Lang("181").c_str());
    SetPageButtonIcons(page - 1);
  } else {
    SetWindowTextA(g_hub->window, Lang("170").c_str());
  }
  InvalidateRect(g_hub->window, nullptr, TRUE);
}

// The mouse entered a program button, the Options button or a page button.
void OnHover(int id) {
  for (int i = 0; i < 5; ++i)
    if (id == kProgramButtonIds[i]) {
      if (g_hub->page != i + 1) {
        Sound(IDW_PAGE_CLICK);
        ShowPage(i + 1);
      }
      return;
    }
  if (id == IDC_HUB_OPTIONS) {
    if (g_hub->page != kOptionsPage) {
      Sound(IDW_PAGE_CLICK);
      ShowPage(kOptionsPage);
    }
    return;
  }
  int button = id - IDC_PAGE_BUTTON1;
  if (button >= 0 && button < kPageButtons && g_hub->page >= 1 && g_hub->page <= 5 && g_hub->highlighted != button) {
    Sound(IDW_PAGE_CLICK);
    const auto& pair = kProgramTexts[g_hub->page - 1].pairs[button];
    SetStatus(1, Lang(pair[0]));
    SetDlgItemTextA(g_hub->window, IDC_PAGE_NOTE, Lang(pair[1]).c_str());
    ShowHighlight(button);
  }
}

LRESULT CALLBACK HoverButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR && g_hub) OnHover(GetDlgCtrlID(button));
  WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropA(button, kPreviousProc));
  if (message == WM_NCDESTROY) {
    RemovePropA(button, kPreviousProc);
    SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return previous ? CallWindowProcA(previous, button, message, wParam, lParam)
                  : DefWindowProcA(button, message, wParam, lParam);
}

void SubclassHover(HWND button) {
  if (!button) return;
  LONG_PTR previous = GetWindowLongPtrA(button, GWLP_WNDPROC);
  SetPropA(button, kPreviousProc, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HoverButtonProc));
}

// ---------------------------------------------------------------------------
// Launching

// With CloseWindow the hub ends after a launch, once the click that started
// it has been handled (the clicked button must not vanish under its own feet).
void AfterLaunch() {
  if (g_hub->closeWindow) PostMessageA(g_hub->window, kCloseAfterLaunch, 0, 0);
}

void Launch(int program, const char* argument) {
  const hub::SuiteProgram* target = hub::ProgramAt(program);
  if (!target) return;
  Sound(IDW_LAUNCH);
  hub::LaunchSeams seams;
  if (Seams().open) seams.open = Seams().open;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetLastError(ERROR_SUCCESS);
  hub::LaunchOutcome outcome = hub::LaunchProgram(*target, Paths().installDir, argument, seams);
  DWORD error = GetLastError();
  SetCursor(previous);
  if (!outcome.started) {
    TellStartFailure(Paths().installDir + target->relativePath, error);
    return;
  }
  AfterLaunch();
}

// A system tool or file; a failure is told once, with the system's reason.
void OpenTool(const std::string& file, const std::string& arguments = std::string(),
              const std::string& folder = std::string()) {
  SetLastError(ERROR_SUCCESS);
  if (!OpenWithShell(file, arguments, folder)) TellStartFailure(file, GetLastError());
}

void OpenInNotepad(const std::string& path) { OpenTool("notepad.exe", hub::QuotedPath(path)); }

void OpenFileInNotepad() {
  std::string filter = Lang("199");
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  filter += '\0';
  std::string title = Lang("489");
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_hub->window;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = "C:\\";
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn)) OpenInNotepad(file);
}

// Context help through the HTML help control, when the help file exists.
void OpenHelp(int topic) {
  char name[260];
  lang::HelpFileName(Paths().languageFile.c_str(), name);
  std::string path = Paths().installDir + "help\\" + name;
  if (!name[0] || !FileExists(path)) return;
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  static win::Library hhctrl("hhctrl.ocx");
  auto htmlHelp = hhctrl.proc<HtmlHelpFn>("HtmlHelpA");
  if (htmlHelp) htmlHelp(g_hub->window, path.c_str(), 0x000F /* HH_HELP_CONTEXT */, static_cast<DWORD_PTR>(topic));
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, Lang("171").c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_TEXT, Lang("179").c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

void About() { DialogBoxParamA(g_hub->instance, MAKEINTRESOURCEA(IDD_OMBRELL_ABOUT), g_hub->window, AboutProc, 0); }

const char* TextOf(const char* key) {
  static char buffer[lang::kTextSize];
  return lang::Lookup(lang::kOmbrell, Paths().languageFile.c_str(), key, buffer);
}

void Transparency() {
  TransparencyDialogConfig config;
  config.instance = g_hub->instance;
  config.target = g_hub->window;
  config.settingsFile = Paths().settingsFile.c_str();
  config.section = hub::kOptionsSection;
  config.key = "Transparent";
  config.startDefault = 93;
  config.dialogDefault = 93;
  config.captionKey = "153";
  config.trackBarId = IDC_HUB_OPACITY_TRACK;
  config.progressBarId = IDC_HUB_OPACITY_PROGRESS;
  config.lookup = TextOf;
  TransparencyDialog(g_hub->window, config);
}

// ---------------------------------------------------------------------------
// RAM drive and reboot from the menu

void RamDrive(bool install) {
  if (g_hub->busy) return;
  g_hub->busy = true;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  EnableWindow(g_hub->window, FALSE);
  hub::RamDriveResult result = hub::RamDriveFromMenu(install, RamDriveSetupNow(), [install] {
    EnableWindow(g_hub->window, TRUE);
    bool yes = HubMessage(g_hub->window, install ? 194 : 195, 75, MB_YESNO | MB_ICONQUESTION) == IDYES;
    EnableWindow(g_hub->window, FALSE);
    return yes;
  });
  EnableWindow(g_hub->window, TRUE);
  SetCursor(previous);
  g_hub->busy = false;
  switch (result) {
    case hub::RamDriveResult::Done: HubMessage(g_hub->window, install ? 196 : 197, 198, MB_OK | MB_ICONINFORMATION); break;
    case hub::RamDriveResult::ToolMissing: HubMessage(g_hub->window, 190, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::InfMissing: HubMessage(g_hub->window, 191, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::ToolNotStarted: HubMessage(g_hub->window, 192, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::ToolFailed: HubMessage(g_hub->window, 193, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::SettingsNotSaved: TellSettingsNotSaved(g_hub->window); break;
    case hub::RamDriveResult::Cancelled: break;
  }
}

void AskReboot() {
  if (HubMessage(g_hub->window, 74, 75, MB_YESNO | MB_ICONQUESTION) == IDYES) hub::Reboot(Seams().exitWindows);
}

// ---------------------------------------------------------------------------
// Options

// Applies a toggle's new state at once and mirrors it into the menu and the box.
void ApplyToggle(int index, bool on) {
  switch (index) {
    case 0:
      SetWindowPos(g_hub->window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case 2: g_hub->playSounds = on; break;
    case 4: if (g_hub->saver) g_hub->saver->Suppress(on); break;
    case 5: g_hub->closeWindow = on; break;
    default: break;  // MagnetWindow and SavePositions act when used
  }
  if (g_hub->menu)
    CheckMenuItem(g_hub->menu, kToggleCommands[index], MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  Button_SetCheck(Item(IDC_OPT_ALWAYSONTOP + index), on ? BST_CHECKED : BST_UNCHECKED);
}

void ToggleFromMenu(int index) {
  ApplyToggle(index, hub::ToggleFlag(Paths().settingsFile, hub::kToggleKeys[index]));
}

void ApplyButton() {
  HWND apply = Item(IDC_OPT_APPLY);
  RECT r{};
  GetWindowRect(apply, &r);
  MapWindowPoints(nullptr, g_hub->window, reinterpret_cast<POINT*>(&r), 2);
  ShowWindow(apply, SW_HIDE);
  HWND bar = Child(PROGRESS_CLASSA, "", WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   IDC_OPT_PROGRESS);
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 7));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  for (int i = 0; i < 6; ++i) {
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    UpdateWindow(bar);
    Sleep(30);
    bool on = Button_GetCheck(Item(IDC_OPT_ALWAYSONTOP + i)) == BST_CHECKED;
    hub::WriteFlag(Paths().settingsFile, hub::kToggleKeys[i], on);
    ApplyToggle(i, on);
  }
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  UpdateWindow(bar);
  Sleep(100);
  ShowWindow(apply, SW_SHOW);
  DestroyWindow(bar);
}

hub::TraySetup TraySetupNow() {
  hub::TraySetup setup;
  setup.installDir = Paths().installDir;
  setup.settingsFile = Paths().settingsFile;
  setup.runRoot = Seams().runRoot;
  if (!Seams().runKey.empty()) setup.runKey = Seams().runKey;
  return setup;
}

// The tray switch as both programs set it: on when the tray runs or starts
// with Windows by the hub's or the memory optimizer's Run value.
void ShowTrayState(bool on) {
  EnableWindow(Item(IDC_TRAY_ON), !on);
  EnableWindow(Item(IDC_TRAY_OFF), on);
  SetDlgItemTextA(g_hub->window, IDC_OPT_TRAYLABEL, (Lang(174) + ": " + Lang(on ? 182 : 183)).c_str());
}

void UpdateTrayButtons() {
  ShowTrayState(hub::TrayRunning() || hub::TrayAutostartOn(TraySetupNow()));
}

void Tray(bool on) {
  if (on) {
    hub::TrayOn(TraySetupNow());
  } else {
    hub::TrayOff(TraySetupNow());
  }
  hub::WriteFlag(Paths().settingsFile, "SystemTray", on);
  ShowTrayState(on);
}

int StatusHeight() {
  RECT r{};
  GetWindowRect(g_hub->status, &r);
  return r.bottom - r.top;
}

// Compact (the program column only) or full window, at the saved or the
// centred position.
void PlaceWindow(bool compact) {
  g_hub->compact = compact;
  hub::WriteFlag(Paths().settingsFile, "WinMinimized", compact);
  BuildMenu();
  hub::HubOptions options = hub::ReadHubOptions(Paths().settingsFile);
  hub::WindowRect rect = hub::HubWindowRect(options, compact, GetSystemMetrics(SM_CXSCREEN),
                                            GetSystemMetrics(SM_CYSCREEN), StatusHeight(),
                                            GetSystemMetrics(SM_CYMENU), GetSystemMetrics(SM_CYCAPTION));
  SetWindowPos(g_hub->window, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(g_hub->status, WM_SIZE, 0, 0);
  SetSystemMenuSizes();
  if (compact) {
    ShowControls(g_hub->mainControls, false);
    ShowControls(g_hub->optionControls, false);
    ShowControls(g_hub->programControls, false);
    ShowWindow(Item(IDC_PAGE_FRAME), SW_HIDE);
  } else {
    ShowPage(g_hub->page);
  }
}

// The window snaps to the work area's edges while it is dragged towards them,
// by the same rule as the suite's other windows.
void Magnet(RECT* moving) {
  RECT work{};
  if (!moving || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
  *moving = SnapRect(work, g_hub->lastMove, *moving);
  g_hub->lastMove = *moving;
}

// ---------------------------------------------------------------------------
// Building the window

void CreateStatusBar() {
  g_hub->status = CreateWindowExA(0, STATUSCLASSNAMEA, Lang("135").c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                  g_hub->window, reinterpret_cast<HMENU>(IDC_HUB_STATUS), g_hub->instance, nullptr);
  int parts[4] = {225, 450, 800, -1};
  SendMessageA(g_hub->status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  SetStatus(0, Lang("135"));
}

void CreateProgramColumn() {
  SetButtonExOwner(g_hub->window);
  SetButtonExDefaultFont(g_hub->fonts.bold());
  for (int i = 0; i < 6; ++i) {
    int id = i < 5 ? kProgramButtonIds[i] : IDC_HUB_OPTIONS;
    std::string text = Lang(i < 5 ? kProgramTexts[i].title : 172);
    HWND button = CreateButtonEx(text.c_str(), WS_VISIBLE | BXS_ICON | BXS_FLAT | WS_CLIPSIBLINGS, 10, 8 + i * 76,
                                 205, 66, id);
    HICON icon = LoadIconSized(i < 5 ? IDI_PROGRAM_BASE + i : IDI_OMBRELL, 48);
    if (button && icon) {
      SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
      SendMessageA(button, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
    }
    if (button) SetButtonTip(button, Lang(i < 5 ? kProgramTexts[i].description : 98).c_str());
    SubclassHover(button);
  }
}

void CreatePages() {
  // Main page: the banner and the system facts.
  g_hub->mainControls.push_back(Picture(IDB_MAIN_BANNER, kPaneX, 8, IDC_MAIN_BANNER));
  g_hub->list = CreateSystemList(g_hub->window, g_hub->instance, IDC_SYSTEM_LIST, kPaneX, 106, kPaneWidth, 350);
  if (g_hub->list) {
    SendMessageA(g_hub->list, WM_SETFONT, reinterpret_cast<WPARAM>(g_hub->fonts.normal()), FALSE);
    g_hub->mainControls.push_back(g_hub->list);
  }

  // Program pages: title, description, five page buttons and the note.
  HWND title = Child("STATIC", "", SS_LEFT | SS_NOPREFIX, kPaneX, 14, kPaneWidth, 26, IDC_PAGE_TITLE);
  SendMessageA(title, WM_SETFONT, reinterpret_cast<WPARAM>(g_hub->titleFont.get()), FALSE);
  g_hub->programControls.push_back(title);
  HWND text = Child("STATIC", "", SS_LEFT | SS_NOPREFIX, kPaneX, 46, kPaneWidth, 48, IDC_PAGE_TEXT);
  g_hub->programControls.push_back(text);
  // The highlight frame lies under the page buttons and never paints over them.
  HWND frame = Picture(IDB_PAGE_FRAME, kPaneX, 110, IDC_PAGE_FRAME);
  SetWindowLongPtrA(frame, GWL_STYLE, GetWindowLongPtrA(frame, GWL_STYLE) | WS_CLIPSIBLINGS);
  SetButtonExDefaultFont(g_hub->fonts.bold());
  for (int j = 0; j < kPageButtons; ++j) {
    HWND button = CreateButtonEx(std::to_string(j + 1).c_str(), BXS_ICON | BXS_IMAGETOP | BXS_FLAT | WS_CLIPSIBLINGS,
                                 kPaneX + 5 + j * 115, 115, 80, 87, IDC_PAGE_BUTTON1 + j);
    SendMessageA(button, BXM_SETBKCOLOR, 0, kPane);
    g_hub->pageButtons[j] = button;
    g_hub->programControls.push_back(button);
    SubclassHover(button);
  }
  HWND note = Child("STATIC", "", SS_LEFT | SS_NOPREFIX, kPaneX, 226, kPaneWidth, 120, IDC_PAGE_NOTE,
                    WS_EX_STATICEDGE);
  g_hub->programControls.push_back(note);

  // Options page.
  g_hub->optionControls.push_back(Picture(IDB_OPTIONS_BANNER, kPaneX, 8, 0));
  g_hub->optionControls.push_back(Child("STATIC", Lang("98"), SS_LEFT | SS_NOPREFIX, kPaneX, 72, kPaneWidth, 34,
                                        IDC_OPT_TEXT));
  for (int i = 0; i < 6; ++i)
    g_hub->optionControls.push_back(Child("BUTTON", Lang(kToggleTextKeys[i]).c_str(), BS_AUTOCHECKBOX | WS_TABSTOP,
                                          kPaneX + 8, 112 + i * 28, 260, 22, IDC_OPT_ALWAYSONTOP + i));
  g_hub->optionControls.push_back(
      Child("BUTTON", Lang("173"), BS_PUSHBUTTON | WS_TABSTOP, kPaneX + 8, 290, 110, 26, IDC_OPT_APPLY));
  g_hub->optionControls.push_back(
      Child("STATIC", Lang("174"), SS_LEFT, kPaneX + 300, 112, 240, 20, IDC_OPT_TRAYLABEL));
  g_hub->optionControls.push_back(
      Child("BUTTON", Lang("151"), BS_PUSHBUTTON | WS_TABSTOP, kPaneX + 300, 136, 110, 26, IDC_TRAY_ON));
  g_hub->optionControls.push_back(
      Child("BUTTON", Lang("152"), BS_PUSHBUTTON | WS_TABSTOP, kPaneX + 420, 136, 110, 26, IDC_TRAY_OFF));
  g_hub->optionControls.push_back(
      Child("STATIC", Lang("175"), SS_LEFT, kPaneX + 300, 180, 240, 20, IDC_OPT_WINDOWLABEL));
  g_hub->optionControls.push_back(
      Child("BUTTON", Lang("176"), BS_PUSHBUTTON | WS_TABSTOP, kPaneX + 300, 204, 110, 26, IDC_WINDOW_COMPACT));
  g_hub->optionControls.push_back(
      Child("BUTTON", Lang("177"), BS_PUSHBUTTON | WS_TABSTOP, kPaneX + 420, 204, 110, 26, IDC_WINDOW_FULL));
  g_hub->optionControls.push_back(Child("BUTTON", Lang("178"), BS_PUSHBUTTON | WS_TABSTOP, kPaneX + 300, 248, 230, 26,
                                        IDC_OPT_TRANSPARENCY));
}

// ---------------------------------------------------------------------------
// Messages

void OnCommand(int id) {
  for (int page = 0; page <= kOptionsPage; ++page)
    if (id == kPageCommands[page]) {
      ShowPage(page);
      return;
    }
  for (int i = 0; i < 6; ++i)
    if (id == kToggleCommands[i]) {
      ToggleFromMenu(i);
      return;
    }
  for (int i = 0; i < 5; ++i)
    if (id == kProgramButtonIds[i]) {
      Launch(i, nullptr);
      return;
    }
  if (id >= IDC_PAGE_BUTTON1 && id < IDC_PAGE_BUTTON1 + kPageButtons) {
    if (g_hub->page >= 1 && g_hub->page <= 5) {
      const hub::SuiteProgram* program = hub::ProgramAt(g_hub->page - 1);
      Launch(g_hub->page - 1, program->pages[id - IDC_PAGE_BUTTON1]);
    }
    return;
  }
  const std::string system = SystemFolder();
  switch (id) {
    case IDC_HUB_OPTIONS:
      if (g_hub->playSounds) PlayHubSound(g_hub->instance, IDW_LAUNCH);
      About();
      break;
    case IDC_OPT_APPLY: ApplyButton(); break;
    case IDC_TRAY_ON: Tray(true); break;
    case IDC_TRAY_OFF: Tray(false); break;
    case IDC_WINDOW_COMPACT: PlaceWindow(true); break;
    case IDC_WINDOW_FULL: PlaceWindow(false); break;
    case IDC_OPT_TRANSPARENCY:
    case IDM_TRANSPARENCY: Transparency(); break;
    case IDM_NOTEPAD: OpenTool("notepad.exe"); break;
    case IDM_OPEN_IN_NOTEPAD: OpenFileInNotepad(); break;
    case IDM_EXIT: DestroyWindow(g_hub->window); break;
    case IDM_WIN_INI: OpenInNotepad(WindowsFolder() + "\\win.ini"); break;
    case IDM_SYSTEM_INI: OpenInNotepad(WindowsFolder() + "\\system.ini"); break;
    case IDM_AUTOEXEC_BAT: OpenInNotepad("c:\\autoexec.bat"); break;
    case IDM_CONFIG_SYS: OpenInNotepad("c:\\config.sys"); break;
    case IDM_AUTOEXEC_NT: OpenInNotepad(system + "\\autoexec.nt"); break;
    case IDM_CONFIG_NT: OpenInNotepad(system + "\\config.nt"); break;
    case IDM_MSINFO: OpenTool("msinfo32.exe"); break;
    case IDM_MSCONFIG: OpenTool("msconfig.exe"); break;
    case IDM_CLEANMGR: OpenTool("cleanmgr.exe"); break;
    case IDM_DEFRAG: OpenTool(FileExists(system + "\\dfrg.msc") ? "dfrg.msc" : "defrag.exe"); break;
    case IDM_REGEDIT: OpenTool(wreg::Shown(wreg::RegistryEditorPath())); break;  // never one beside the hub
    case IDM_SERVICES: OpenTool("services.msc"); break;
    case IDM_COMPMGMT: OpenTool("compmgmt.msc"); break;
    case IDM_SYSTEM_RESTORE:
      if (FileExists(RestorePath())) OpenTool(RestorePath());
      break;
    case IDM_LANGUAGE: OpenTool(Paths().installDir + "language.exe", "", Paths().installDir); break;
    case IDM_RUN:
      if (HWND tray = FindWindowA("Shell_TrayWnd", nullptr)) PostMessageA(tray, WM_COMMAND, 401, 0);
      break;
    case IDM_COMMAND: OpenTool("command", "", "C:\\"); break;
    case IDM_CMD: OpenTool("cmd", "", "C:\\"); break;
    case IDM_RAMDRIVE_INSTALL: RamDrive(true); break;
    case IDM_RAMDRIVE_REMOVE: RamDrive(false); break;
    case IDM_REBOOT: AskReboot(); break;
    case IDM_HELP_TOPIC1: OpenHelp(1); break;
    case IDM_HELP_TOPIC4: OpenHelp(4); break;
    case IDM_HELP_TOPIC2: OpenHelp(2); break;
    case IDM_WEBSITE: OpenTool("http://www.farrowgate.example/ombrell/"); break;
    case IDM_MAIL: OpenTool("mailto:support@farrowgate.example?subject=Report%20about%20Ombrell%202008"); break;
    case IDM_ABOUT: About(); break;
    default: break;
  }
}

void OnMenuSelect(UINT item, UINT flags, HMENU menu) {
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
  SetStatus(0, Lang(static_cast<int>(item)));
}

void OnTimer() {
  RefreshSystemList(g_hub->list);
  SetStatus(2, UptimeText(Lang("72").c_str(), MillisecondsSinceStart()));
}

HBRUSH OnCtlColorStatic(HDC dc, HWND control) {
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
    SetBkColor(dc, RGB(0, 126, 230));
    return g_hub->titleBrush.get();
  }
  return g_hub->paneBrush.get();
}

void OnDestroy() {
  KillTimer(g_hub->window, kTimerId);
  if (hub::ReadFlag(Paths().settingsFile, "SavePositions")) {
    RECT r{};
    GetWindowRect(g_hub->window, &r);
    hub::SavePosition(Paths().settingsFile, r.left, r.top);
  }
  if (g_hub->saver) g_hub->saver->Restore();
  PostQuitMessage(0);
}

LRESULT CALLBACK HubProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_hub || window != g_hub->window) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_MENUSELECT:
      OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
      return 0;
    case WM_MEASUREITEM:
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
      return TRUE;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT r{};
      GetClientRect(window, &r);
      RECT column = r;
      column.right = kColumnWidth;
      FillRect(dc, &column, GetSysColorBrush(COLOR_BTNFACE));
      if (!g_hub->compact) {
        RECT pane = r;
        pane.left = kColumnWidth;
        FillRect(dc, &pane, g_hub->paneBrush.get());
      }
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(
          OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NCDESTROY: {
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      FreeMenu(g_hub->menu);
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
  return LoadStringA(instance, id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

}  // namespace

HWND StartOmbrell(HINSTANCE instance, const char* exePath) {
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

  SetPaths(exePath);
  g_hub = new HubWindow;
  g_hub->instance = instance;
  g_hub->paneBrush.reset(CreateSolidBrush(kPane));
  g_hub->titleBrush.reset(CreateSolidBrush(RGB(0, 126, 230)));
  g_hub->noteBrush.reset(CreateSolidBrush(kNote));
  g_hub->pictureBrush.reset(CreateSolidBrush(kPicture));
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
  hub::HubOptions options = hub::ReadHubOptions(ini);
  g_hub->compact = options.winMinimized;
  BuildMenu();
  TransparencyDialogConfig transparency;
  transparency.target = window;
  transparency.settingsFile = ini.c_str();
  transparency.section = hub::kOptionsSection;
  transparency.startDefault = 93;
  ApplyStoredTransparency(transparency);

  CreateStatusBar();
  FontRuleConfig fontRule;
  fontRule.settingsFile = ini.c_str();
  fontRule.section = hub::kOptionsSection;
  g_hub->fonts = MakeUiFonts(window, fontRule);
  LOGFONTA title{};
  GetObjectA(g_hub->fonts.bold(), sizeof title, &title);
  title.lfHeight = title.lfHeight < 0 ? title.lfHeight * 3 / 2 : -18;
  g_hub->titleFont.reset(CreateFontIndirectA(&title));

  g_hub->saver = std::make_unique<hub::ScreenSaverState>();
  g_hub->saver->Suppress(options.suppressSaver);
  g_hub->playSounds = options.playSounds;
  g_hub->closeWindow = options.closeWindow;

  hub::WriteSuiteKey(Paths().installDir, "Farrowgate", "Copyright (C) 2008 Farrowgate. All rights reserved.",
                     Seams().suiteRoot, Seams().suiteKey.empty() ? hub::kSuiteKey : Seams().suiteKey.c_str());
  CreateProgramColumn();
  CreatePages();
  SetToggleChecks();
  UpdateTrayButtons();
  SetTimer(window, kTimerId, 1000, nullptr);
  OnTimer();

  PlaceWindow(g_hub->compact);
  if (options.alwaysOnTop) ApplyToggle(0, true);
  ShowPage(kMainPage);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

int RunOmbrellLoop() {
  HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDA_OMBRELL));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    HWND window = g_hub ? g_hub->window : nullptr;
    if (window && accelerators && TranslateAcceleratorA(window, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace hubapp
