#pragma once
// kelvane's main window: start-up order, single instance, status bar,
// page-button bar, page switching, layout, placement and message handling.
#include <windows.h>

inline constexpr char kMainWindowClass[] = "KelvaneWndClass";
inline constexpr char kProductCaption[] = "Kelvane";

// Control and command ids owned by the main window.
enum MainIds : int {
  IDC_STATUSBAR = 300,
  IDC_PAGEBUTTON_FIRST = 500,  // 500..504: pages 1..5
  IDC_PAGEBUTTON_LAST = 504,
  IDC_PAGEPANEL = 1063,
  IDC_HINT_TEXT = 1040,        // Main Info's hint box text
  IDC_HINT_TITLE = 1064,       // Main Info's hint box title
  IDM_MAININFO = 1109,
  IDC_SCANFILES_PROGRESS = 540,
  IDC_SCANREG_PROGRESS = 636,
};

inline constexpr int kAcceleratorTable = 10000;
inline constexpr int kAppIcon = 71;
inline constexpr UINT_PTR kSecondTimer = 1;

// Process-wide state of the main window, read by every page.
struct MainWindowState {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HWND statusBar = nullptr;
  HACCEL accelerators = nullptr;
  int currentPage = 0;
  int defaultWidth = 0;   // also the minimum tracking size
  int defaultHeight = 0;
  int dx = 160;           // layout deltas (see LayoutRule)
  int dy = 94;
  HFONT font = nullptr;   // normal and bold UI fonts
  HFONT boldFont = nullptr;
  BOOL screenSaverWasActive = FALSE;
  bool hintShown = false;
};
extern MainWindowState g_main;

// Registers "KelvaneWndClass"; false when registration fails or another
// instance already has a window of that class (then the program must not start).
bool RegisterMainClass(HINSTANCE instance);

// Start-up steps up to showing the window and the password prompt. `modulePath`
// is the program file the paths are built from (null: the running program).
// Returns the main window, or null when the program must end (second instance,
// no window, password prompt cancelled).
HWND StartKelvane(HINSTANCE instance, const char* commandLine, const char* modulePath = nullptr);

// One message of the loop: accelerators first, then translate and dispatch.
void ProcessMessage(MSG& msg);
// The message loop; returns the quit code.
int RunMessageLoop();

// Sets status-bar part 0 or 1.
void SetStatus(int part, const char* text);

// Clicks a page button as the mouse does: release, press, release at (10, 10).
void ClickPageButton(int id);

// Page switching (commands 500..504) and the Main Info command (1109).
void SwitchToPage(int page);
void ShowMainInfo();

// Recomputes dx/dy from the window size and lays every control out again.
void UpdateLayout();
