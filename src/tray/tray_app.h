// The tray companion: one hidden window of class "TidemarkProWndClass" with a
// notification-area icon that shows the free memory, its menu of the suite's
// programs and quick actions, and automatic freeing by time and on low memory.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "memopt/tray_rules.h"

namespace tray {

constexpr char kWindowClass[] = "TidemarkProWndClass";
constexpr char kWindowCaption[] = "Ombrell Tray";
constexpr UINT kIconMessage = WM_USER + 16;  // 1040: the notification icon's callback
constexpr UINT kReloadMessage = WM_USER + 22;  // 1046: the control panel closed, read the settings again
constexpr UINT kAcceleratorTable = 10000;
constexpr int kIconNormal = 3000;
constexpr int kIconBusy = 3001;

// Menu command ids.
enum Command : int {
  kCmdExit = 300,
  kCmdControlExe = 1239,  // 1240..1245: the applets, 1246: the volume control
  kCmdSysdm = 1240,
  kCmdSndvol = 1246,
  kCmdSaverFirst = 5001,  // one per screen saver found
  kCmdPercentFirst = 10020,  // ..10029
  kCmdHelpContents = 10033,
  kCmdScreenSaveNow = 10034,
  kCmdMail = 10037,
  kCmdWebSite = 10038,
  kCmdHub = 10039,
  kCmdKelvane = 10040,
  kCmdHarrowby = 10041,
  kCmdDalvent = 10042,
  kCmdTidemark = 10043,
  kCmdNosaver = 10047,
  kCmdNoicons = 10049,
  kCmdForcedShutdown = 10050,
  kCmdZerkan = 10051,
  kCmdMonmem = 10052,
  kCmdForcedRestart = 10054,
  kCmdRestart = 10055,
  kCmdShutdown = 10056,
  kCmdLogoff = 10057,
  kCmdAutoOff = 10058,
  kCmdAutoOn = 10059,
  kCmdAutoUser = 10060,
  kCmdHelpContext5 = 10061,
  kCmdHelpContext3 = 10062,
  kCmdZerkanArg = 10063,
  kCmdEmptyBin = 10064,
  kCmdRecycleAuto = 10065,
  kCmdRecycleOptions = 10066,
  kCmdHide1 = 10076,
  kCmdHide2 = 10077,
  kCmdHide3 = 10078,
  kCmdHide4 = 10079,
  kCmdHide5 = 10080,
  kCmdVidrel = 10081,
  kCmdSaverSettings = 10082,
};

// The 16 × 16 picture of the icon as palette indices (0 is transparent), a
// pure function of what the icon shows.
using IconPixels = std::array<uint8_t, 16 * 16>;
IconPixels DrawIconPixels(const memopt::IconPicture& picture);
// The palette of the icon (16 colours, COLORREF).
const std::array<COLORREF, 16>& IconPalette();
// An icon made from the pixels; null on failure. The caller destroys it.
HICON MakeIcon(const IconPixels& pixels);

// What the recycle bins hold over all fixed drives.
struct BinState {
  uint64_t bytes = 0;
  uint64_t items = 0;
  bool operator==(const BinState& o) const { return bytes == o.bytes && items == o.items; }
};

// Everything that reaches outside the process; tests record and answer.
struct TraySeams {
  // Starts `exe` with `arguments` (may be empty) in `folder`, shown normally.
  std::function<bool(const std::string& exe, const std::string& arguments, const std::string& folder)> run;
  // Ends the session: enable the shutdown privilege, ExitWindowsEx(flags).
  std::function<void(UINT flags)> exitWindows;
  // A Yes/No question: true on Yes.
  std::function<bool(HWND owner, const std::string& text, const std::string& caption)> ask;
  // Tells the user something went wrong (a message box).
  std::function<void(HWND owner, const std::string& text, const std::string& caption)> tell;
  // Shows the menu at the cursor and returns the chosen command (0: none).
  std::function<UINT(HWND owner, HMENU menu)> trackMenu;
  // The recycle bins over all fixed drives (called on a thread of its own),
  // and emptying them with the flags (on the window thread).
  std::function<BinState()> queryBin;
  std::function<void(HWND owner, DWORD flags)> emptyBin;
  // The notification area: Shell_NotifyIcon.
  std::function<BOOL(DWORD message, NOTIFYICONDATAA& data)> notify;
};

struct TrayConfig {
  HINSTANCE instance = nullptr;  // holds icons 3000/3001, accelerators, DLGRBIN
  std::string ownFolder;         // tdmk\ (no trailing backslash)
  // Top-level classes of the taskbar and the desktop (tests use windows of their own).
  std::string taskbarClass = "Shell_TrayWnd";
  std::string desktopClass = "Progman";
  // Whether the one-second timer and the freeing timer run (tests drive them by hand).
  bool startTimers = true;
  // Automatic emptying reads the bins at most this often (milliseconds).
  DWORD binReadInterval = 3000;
  memopt::SnapshotSource snapshot;  // default: the system's figures
  memopt::AltGrCharacter altGr;     // default: the active keyboard layout
  TraySeams seams;
};

// Closes a running tray, creates the window, adds the icon, applies the
// settings and registers the hot keys. Null when the class cannot be
// registered, the window made or the icon added.
HWND StartTray(const TrayConfig& config);
// Undoes everything StartTray did (icon, timers, hot keys, hidden taskbar
// parts, the screen-saver setting) and destroys the window. Safe to call twice.
void StopTray();

// Runs the tray as a program: start, message loop, stop. The exit code.
int RunTray(HINSTANCE instance);

// ---- for tests --------------------------------------------------------------
// The hot keys the window holds (true: registered).
std::array<bool, 3> RegisteredHotKeys();
// Runs the handlers of timer 1 (icon, low memory, recycle bin) and timer 2.
void TickOnce();
void FreeTimerOnce();
// Handles the window's messages until no reading of the recycle bins is
// outstanding; false when one still is after `timeoutMs`.
bool SettleBinReading(DWORD timeoutMs);
// The tip text and picture currently shown.
std::string IconTip();
memopt::IconPicture ShownPicture();
// The freeing engine is idle.
bool EngineIdle();
// The period of the freeing timer (0: stopped) and the amount it asks for.
memopt::AutoFreePlan CurrentPlan();
// Number of runs started so far (all starters).
int RunsStarted();

// The size and item count of the recycle bins of every fixed drive, as the
// tray reads them.
BinState ReadRecycleBins();

}  // namespace tray
