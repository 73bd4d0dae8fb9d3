#pragma once
// kelvane's main window: start-up order, single instance, status bar,
// page-button bar, page switching, layout, placement and message handling.
// Pages do not include this header: they reach the window through pagehost.h.
#include <windows.h>

#include "shell/commands.h"
#include "shell/pagehost.h"

inline constexpr char kMainWindowClass[] = "KelvaneWndClass";
inline constexpr char kProductCaption[] = "Kelvane";

// Control and command ids owned by the main window.
enum MainIds : int {
  IDC_STATUSBAR = 300,
  IDC_PAGEBUTTON_FIRST = IDC_PAGEBUTTON1,  // pages 1..5
  IDC_PAGEBUTTON_LAST = IDC_PAGEBUTTON5,
  IDC_PAGEPANEL = 1063,
};

inline constexpr UINT_PTR kSecondTimer = 1;
// Looks again whether a deferred close may proceed (a close that waits for
// running work).
inline constexpr UINT_PTR kCloseTimer = 2;

// Process-wide state of the main window. The window, its status bar, the
// current page, the layout deltas and the fonts are the page host's record
// (Host(), EditHost()).
struct MainWindowState {
  HACCEL accelerators = nullptr;
  int defaultWidth = 0;   // also the minimum tracking size
  int defaultHeight = 0;
  BOOL screenSaverWasActive = FALSE;
};
extern MainWindowState g_main;

// Registers "KelvaneWndClass"; false when registration fails or another
// instance already has a window of that class (then the program must not start).
bool RegisterMainClass(HINSTANCE instance);

// Start-up steps up to showing the window and the password prompt, with the
// program's pages. `modulePath` is the program file the paths are built from
// (null: the running program). Returns the main window, or null when the
// program must end (second instance, no window, password prompt cancelled).
HWND StartKelvane(HINSTANCE instance, const char* commandLine, const PageTable& pages,
                  const char* modulePath = nullptr);

// One message of the loop: accelerators first, then translate and dispatch.
void ProcessMessage(MSG& msg);
// The message loop; returns the quit code.
int RunMessageLoop();

// Clicks a page button as the mouse does: release, press, release at (10, 10).
void ClickPageButton(int id);

// Page switching: pages 1..5 (commands 500..504) and the first page (1109).
void SwitchToPage(int page);
void ShowFirstPage();

// Recomputes dx/dy from the window size and lays every control out again.
void UpdateLayout();

// Where the window opens: the default size centred on the screen, or the saved
// size and position. A saved rectangle that lies off every monitor is centred;
// otherwise it is moved into the nearest work area, and a size larger than the
// screen is cut to it.
RECT StartRectangle(int defaultWidth, int defaultHeight);
