/*
 * Runs the memory tray: a hidden window whose notification-area icon shows free memory, with a
 * right-click menu of suite programs, freeing amounts, automation and shell settings. StartTray
 * fills one global Tray record (settings and language paths, default seams, the freeing engine),
 * creates the window and adds the icon. TrayProc then hands icon clicks, hot keys, timers and
 * posted messages to the command, freeing, icon and recycle-bin code on the window's thread. A
 * one-second tick redraws the icon, checks low memory and asks a BinReader thread for recycle-bin
 * readings, whose results return as a posted message. TearDown undoes the tray's changes once,
 * from WM_DESTROY or StopTray.
 */
#include "tray/tray_app.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "hub/launch.h"
#include "memopt/freeing.h"
#include "memopt/memory.h"
#include "memopt/screensaver.h"
#include "tray/tray_res.h"
#include "ui/format.h"
#include "ui/htmlhelp.h"
#include "ui/language.h"
#include "ui/menulook.h"
#include "ui/settings_file.h"
#include "ui/startprocess.h"
#include "ui/syserror.h"
#include "ui/win32_handles.h"
#include "ui/messagewait.h"

namespace tray {
namespace {

// Timer ids of the hidden window. kTimerFree runs only while the auto-free plan has an interval
// and the config allows timers.
constexpr UINT_PTR kTimerTick = 1;   // every second: icon, low memory, recycle bin
constexpr UINT_PTR kTimerFree = 2;   // automatic freeing by time
constexpr UINT_PTR kTimerSaver = 3;  // the screen saver, half a second after the command
// kRedrawMessage is posted by the engine's finish hook and kBinReadMessage by the BinReader
// thread; TrayProc handles both.
constexpr UINT kRedrawMessage = WM_APP + 1;  // the worker ended: show the normal icon again
constexpr UINT kBinReadMessage = WM_APP + 2;  // a reading of the recycle bins is ready
constexpr UINT kIconId = 1;
constexpr char kOmbrellClass[] = "OMBRELLClass";
constexpr char kTovrinClass[] = "tovrinWndClass";
constexpr char kVidrelClass[] = "vidrelWndClass";
// How long a suite program, or an earlier tray, gets to close before the next one starts.
constexpr DWORD kSuiteCloseWaitMs = 5000;

// The five taskbar parts, in the order of the keys "Hide1" to "Hide5".
enum Part { kStart, kTaskBand, kQuickLaunch, kTaskButtons, kClock, kParts };

// Reads the recycle bins on a thread of its own. Asking the shell for the bins'
// size and count walks every file in them (about a quarter of a second for
// 4,000 files), far too long for the window thread's one-second handler. One
// reading at a time: `Request` wakes the thread, which stores the result and
// posts `message` to the window.
class BinReader {
public:
  // wake_ is auto-reset, so several Requests made during one reading bring only one more reading.
  // stop_ is manual-reset, so it stays set for the loop's check. Without both events no thread
  // starts, and Running() is false.
  BinReader(std::function<BinState()> query, HWND window, UINT message)
      : query_(std::move(query)), window_(window), message_(message),
        wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (wake_ && stop_) thread_ = CreateThread(nullptr, 0, &BinReader::Main, this, 0, nullptr);
  }
  // Stopping waits for the thread, so a query under way finishes first and the destructor can take
  // as long as one reading.
  ~BinReader() {
    if (thread_) {
      SetEvent(stop_);
      WaitForSingleObject(thread_, INFINITE);  // at most the reading under way
      CloseHandle(thread_);
    }
    if (wake_) CloseHandle(wake_);
    if (stop_) CloseHandle(stop_);
  }
  BinReader(const BinReader&) = delete;
  BinReader& operator=(const BinReader&) = delete;

  bool Running() const { return thread_ != nullptr; }
  void Request() { SetEvent(wake_); }
  // The latest reading; false when none arrived since the last call.
  bool Take(BinState& out) {
    // The same mutex guards the worker's store, so `latest_` is never read half-written.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fresh_) return false;
    out = latest_;
    fresh_ = false;
    return true;
  }

private:
  // stop_ comes first in the handle array, and when both events are set WaitForMultipleObjects
  // reports the lowest index, so stopping wins. Any result other than the wake event, including a
  // failed wait, ends the loop.
  static DWORD WINAPI Main(void* parameter) {
    BinReader& self = *static_cast<BinReader*>(parameter);
    HANDLE events[2] = {self.stop_, self.wake_};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      // Without a query function, the reading is an empty BinState.
      BinState state = self.query_ ? self.query_() : BinState{};
      {
        std::lock_guard<std::mutex> lock(self.mutex_);
        self.latest_ = state;
        self.fresh_ = true;
      }
      // The message only says a reading is ready; BinReadingArrived collects it with Take.
      PostMessageA(self.window_, self.message_, 0, 0);
    }
    return 0;
  }

  std::function<BinState()> query_;
  HWND window_;
  UINT message_;
  HANDLE wake_;
  HANDLE stop_;
  HANDLE thread_ = nullptr;
  std::mutex mutex_;
  BinState latest_;
  bool fresh_ = false;
};

// All of the tray's state. It is owned through g_tray from StartTray to StopTray and reached only
// through it.
struct Tray {
  TrayConfig config;
  HWND window = nullptr;
  // Set by RunTray; WM_DESTROY then ends that loop with PostQuitMessage.
  bool ownsLoop = false;
  // The settings file, the language file and the folder above the tray's own, each derived in
  // StartTray from config.ownFolder.
  std::string ini;
  std::string lng;
  std::string installDir;
  std::unique_ptr<memopt::FreeingEngine> engine;
  // Counts the engine runs that actually started; RunsStarted reads it.
  std::atomic<int> runs{0};
  memopt::AutoFreePlan plan;
  memopt::LowMemoryGate lowMemory;
  // Comes from LoadPercentsMode and is passed to ChooseIconPicture on every redraw.
  int percentsMode = 0;
  // False until the first picture is drawn, so the first UpdateIcon always draws.
  bool pictureShown = false;
  memopt::IconPicture picture;
  std::string tip;
  HICON icon = nullptr;  // the icon drawn last (owned)
  memopt::HotKeyLetters hotKeyLetters{};
  memopt::HotKeyStates hotKeys{};
  std::string skippedTold;  // the combinations skipped for typing a character, already told
  // Taskbar parts and the desktop icons that this instance hid (and only those
  // are shown again).
  std::array<bool, kParts> hidByUs{};
  bool desktopHidByUs = false;
  // The screen-saver setting found at start, put back at exit.
  memopt::ScreenSaverSwitch saver;
  // Recycle bin automation: one check at a time, and after a refusal wait for
  // a change of the bins.
  bool binCheckRunning = false;
  bool binRefused = false;
  // The bins as they stood when emptying left them over the limit. A reading equal to this state
  // is not emptied again.
  BinState binRefusedState;
  std::unique_ptr<BinReader> binReader;  // started at the first reading
  bool binPending = false;               // a reading was asked for and has not arrived
  bool binAsked = false;                 // a reading was ever asked for
  DWORD binAskedAt = 0;                  // tick count of the last request
  bool binJustEmptied = false;           // the next reading tells whether emptying worked
  // The screen-saver files found at the last menu build; a saver command's id minus kCmdSaverFirst
  // indexes this list.
  std::vector<std::string> saverPaths;
  // The .scr to start when kTimerSaver fires; empty means the system's own saver.
  std::string pendingSaver;
  // Set by TearDown so that its work runs only once.
  bool stopped = false;
};

// Null before StartTray and after StopTray. The accessors at the end of the file check for this;
// the other helpers assume a tray.
Tray* g_tray = nullptr;

// ---- texts ----------------------------------------------------------------------

std::string Lang(const char* key) {
  char buffer[lang::kTextSize];
  // Lang and OmbrellText differ only in the language section they read. Before StartTray, the
  // language file path is "".
  return lang::Lookup(lang::kTrayTidemark, g_tray ? g_tray->lng.c_str() : "", key, buffer);
}

std::string OmbrellText(const char* key) {
  char buffer[lang::kTextSize];
  return lang::Lookup(lang::kTrayOmbrell, g_tray ? g_tray->lng.c_str() : "", key, buffer);
}

// Needs g_tray: the Options section of the settings file in the tray's own folder.
SettingsSection Options() { return SettingsSection(g_tray->ini, "Options"); }

// Drops the last backslash and everything after it, so "C:\a\b" becomes "C:\a". A path without a
// backslash is returned whole.
std::string ParentFolder(const std::string& folder) {
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? folder : folder.substr(0, slash);
}

memopt::MemorySnapshot Snapshot() {
  // A snapshot function set in the config replaces the system reading.
  return g_tray->config.snapshot ? g_tray->config.snapshot() : memopt::TakeSnapshot();
}

// ---- default seams ----------------------------------------------------------------

bool DefaultRun(const std::string& exe, const std::string& arguments, const std::string& folder) {
  // Programs get a quoted path on their command line: under a folder with
  // blanks an unquoted one would first be tried cut at the blank.
  ui::StartOptions options;
  options.folder = folder;
  options.show = SW_SHOWNORMAL;
  if (ui::StartProcess(ui::QuotedCommand(exe, arguments), options)) return true;
  // Documents, addresses and mail links go to the shell.
  DWORD processError = GetLastError();
  if (ShellOpenQuiet(nullptr, exe, arguments, folder)) return true;
  // For a program the reason is the process start's (the shell knows no better).
  if (processError != ERROR_SUCCESS && GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(processError);
  return false;
}

void DefaultExitWindows(UINT flags) {
  HANDLE token = nullptr;
  // Shutting down needs SeShutdownPrivilege enabled in the process token. When the token or the
  // privilege lookup fails, ExitWindowsEx is still tried.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    win::Handle owner(token);
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
  }
  ExitWindowsEx(flags, 0);
}

bool DefaultAsk(HWND owner, const std::string& text, const std::string& caption) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void DefaultTell(HWND owner, const std::string& text, const std::string& caption) {
  MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

UINT DefaultTrackMenu(HWND owner, HMENU menu) {
  POINT at{};
  GetCursorPos(&at);
  // TPM_RETURNCMD makes the chosen id the return value, 0 when the menu is dismissed. TPM_NONOTIFY
  // sends no WM_COMMAND, so ShowMenu runs the command itself.
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
}

BinState DefaultQueryBin() {
  BinState state;
  char drives[512] = {};
  // When the list does not fit, n is the size it needs; both that and 0 give an empty state.
  DWORD n = GetLogicalDriveStringsA(sizeof drives - 1, drives);
  if (n == 0 || n >= sizeof drives) return state;
  // Only fixed drives are added up; a drive whose query fails adds nothing.
  for (const char* root = drives; *root; root += lstrlenA(root) + 1) {
    if (GetDriveTypeA(root) != DRIVE_FIXED) continue;
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    if (SHQueryRecycleBinA(root, &info) == S_OK) {
      state.bytes += static_cast<uint64_t>(info.i64Size);
      state.items += static_cast<uint64_t>(info.i64NumItems);
    }
  }
  return state;
}

// EmptyFlags turns settings into the flags. Flags of 0, as the menu's manual command passes, keep
// the shell's confirmation, progress and sound.
void DefaultEmptyBin(HWND owner, DWORD flags) { SHEmptyRecycleBinA(owner, nullptr, flags); }

// ---- the icon ---------------------------------------------------------------------

NOTIFYICONDATAA IconData(UINT flags) {
  NOTIFYICONDATAA data{};
  // The full record of the system's generation (504 bytes): shells that do
  // not know a larger size would take it for the oldest one, without balloons.
  data.cbSize = offsetof(NOTIFYICONDATAA, guidItem) + sizeof(GUID);
  data.hWnd = g_tray->window;
  data.uID = kIconId;
  data.uFlags = flags;
  // Clicks on the icon come back to the window as kIconMessage, with the mouse message in lParam.
  data.uCallbackMessage = kIconMessage;
  return data;
}

BOOL Notify(DWORD message, NOTIFYICONDATAA* data) { return g_tray->config.seams.notify(message, *data); }

HICON LoadSmallIcon(int id) {
  // With LR_SHARED the system owns the loaded icon, so it is never destroyed here, unlike
  // g_tray->icon.
  return static_cast<HICON>(LoadImageA(g_tray->config.instance, MAKEINTRESOURCEA(id), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

void SetIcon(HICON icon, const std::string& tip) {
  NOTIFYICONDATAA data = IconData(NIF_ICON | NIF_TIP | NIF_MESSAGE);
  data.hIcon = icon;
  lstrcpynA(data.szTip, tip.c_str(), sizeof data.szTip);
  // Modifies first, and adds the icon again when it is not there.
  if (!Notify(NIM_MODIFY, &data)) Notify(NIM_ADD, &data);
}

// Redraws the icon when the engine is idle and the picture changed (or `force`).
void UpdateIcon(bool force) {
  if (!g_tray->engine->Idle()) return;  // the busy icon stays during a run
  memopt::MemorySnapshot snap = Snapshot();
  memopt::IconPicture picture = memopt::ChooseIconPicture(g_tray->percentsMode, snap);
  // Skips the redraw when nothing visible changed, so the one-second tick does not create a new
  // icon every time.
  if (!force && g_tray->pictureShown && picture == g_tray->picture) return;
  HICON icon = MakeIcon(DrawIconPixels(picture));
  if (!icon) return;
  // The tip is language text "10" filled with the available megabytes, the free percent and a "%"
  // sign.
  g_tray->tip = FormatText(OmbrellText("10").c_str(),
                           {memopt::BytesToMb(snap.availPhys), memopt::FreePercent(snap), "%"});
  SetIcon(icon, g_tray->tip);
  // The old icon is destroyed only after the shell holds the new one.
  if (g_tray->icon) DestroyIcon(g_tray->icon);
  g_tray->icon = icon;
  g_tray->picture = picture;
  g_tray->pictureShown = true;
}

// ---- freeing ------------------------------------------------------------------------

void Request(uint64_t amount) {
  // Only a run that actually started is counted; a refused start leaves `runs` unchanged.
  if (g_tray->engine->Start(amount) == memopt::StartResult::Started) ++g_tray->runs;
}

void FreeCommand() {
  if (!g_tray->engine->Idle()) return;
  // With "Clipboard" set, the clipboard is emptied first; when it cannot be opened, the freeing
  // still goes ahead.
  if (Options().ReadInt("Clipboard", 0) && OpenClipboard(g_tray->window)) {
    EmptyClipboard();
    CloseClipboard();
  }
  Request(memopt::FreeCommandAmount(g_tray->ini));
}

void ApplyAutoFree() {
  g_tray->plan = memopt::PlanAutoFree(memopt::ReadAutoFreeSettings(g_tray->ini));
  // The timer is killed first, so a changed or switched-off plan never leaves the old interval
  // running.
  KillTimer(g_tray->window, kTimerFree);
  if (g_tray->plan.timerMs && g_tray->config.startTimers)
    SetTimer(g_tray->window, kTimerFree, g_tray->plan.timerMs, nullptr);
}

// ---- hot keys ---------------------------------------------------------------------

void Balloon(const std::string& text, const std::string& title) {
  NOTIFYICONDATAA data = IconData(NIF_INFO);
  lstrcpynA(data.szInfo, text.c_str(), sizeof data.szInfo);
  lstrcpynA(data.szInfoTitle, title.c_str(), sizeof data.szInfoTitle);
  data.dwInfoFlags = NIIF_WARNING;
  // Uses NIM_MODIFY, so the balloon needs the icon already added.
  Notify(NIM_MODIFY, &data);
}

void RegisterKeys() {
  bool valid = true;
  // Three letters, "FZQ" by default. Index 0 frees memory; 1 and 2 start the helper program
  // without and with its argument (see WM_HOTKEY).
  memopt::HotKeyLetters letters = memopt::ReadHotKeyLetters(g_tray->ini, "FZQ", &valid);
  g_tray->hotKeyLetters = letters;
  g_tray->hotKeys = memopt::RegisterHotKeys(g_tray->window, letters, g_tray->config.altGr);
  // Tell the user which combinations another program holds, and (once) which
  // ones were left out because they type a character on this keyboard, in
  // balloons that do not stop the tray.
  std::string taken = memopt::CombinationsIn(letters, g_tray->hotKeys, memopt::HotKeyState::Taken);
  if (!taken.empty()) Balloon(FormatText(Lang("297").c_str(), {taken}), Lang("298"));
  std::string skipped = memopt::CombinationsIn(letters, g_tray->hotKeys, memopt::HotKeyState::TypesCharacter);
  // A skipped set that was already told is not repeated. skippedTold follows every call, so a set
  // that disappears and then returns is told again.
  if (!skipped.empty() && skipped != g_tray->skippedTold) Balloon(FormatText(Lang("299").c_str(), {skipped}), Lang("298"));
  g_tray->skippedTold = skipped;
}

// The menu text of a helper-program item: the text before its shortcut, and
// the combination when it is registered.
std::string HotKeyItemText(const char* key, int index) {
  // Language text "Name\tCtrl+Alt+Z" gives "Name". When the key is registered, "\tCtrl+Alt+" and
  // the actual letter are added, so the menu shows the real combination.
  std::string text = Lang(key);
  size_t tab = text.find('\t');
  std::string name = tab == std::string::npos ? text : text.substr(0, tab);
  if (g_tray->hotKeys[index] != memopt::HotKeyState::Registered) return name;
  return name + "\tCtrl+Alt+" + g_tray->hotKeyLetters[index];
}

// ---- taskbar, desktop and screen saver ---------------------------------------------

HWND TaskbarPart(int part) {
  // The parts are looked up by class on every call; the taskbar class comes from the config.
  HWND bar = FindWindowA(g_tray->config.taskbarClass.c_str(), nullptr);
  if (!bar) return nullptr;
  HWND rebar = FindWindowExA(bar, nullptr, "ReBarWindow32", nullptr);
  switch (part) {
    // The start button is the taskbar's first BUTTON child.
    case kStart: return FindWindowExA(bar, nullptr, "BUTTON", nullptr);
    case kTaskBand: return rebar;
    case kQuickLaunch: return rebar ? FindWindowExA(rebar, nullptr, "ToolbarWindow32", "Quick Launch") : nullptr;
    case kTaskButtons: return rebar ? FindWindowExA(rebar, nullptr, "MSTaskSwWClass", nullptr) : nullptr;
    case kClock: {
      HWND notify = FindWindowExA(bar, nullptr, "TrayNotifyWnd", nullptr);
      return notify ? FindWindowExA(notify, nullptr, "TrayClockWClass", nullptr) : nullptr;
    }
  }
  return nullptr;
}

HWND DesktopIcons() {
  HWND desktop = FindWindowA(g_tray->config.desktopClass.c_str(), nullptr);
  HWND view = desktop ? FindWindowExA(desktop, nullptr, "SHELLDLL_DefView", nullptr) : nullptr;
  return view ? FindWindowExA(view, nullptr, "SysListView32", nullptr) : nullptr;
}

// Reads the WS_VISIBLE style of this window alone, whereas IsWindowVisible would also depend on
// its parents.
bool Visible(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// Hides `window` when `hide` is set and it is visible, and shows it again only
// when this instance hid it. Windows are looked up on every call: their
// handles die with the shell.
void ApplyHide(HWND window, bool hide, bool& hidByUs) {
  if (!window) return;
  if (hide) {
    if (Visible(window)) {
      ShowWindow(window, SW_HIDE);
      hidByUs = true;
    }
  } else if (hidByUs) {
    ShowWindow(window, SW_SHOW);
    hidByUs = false;
  }
}

void ApplyTaskbar() {
  static const char* const keys[kParts] = {"Hide1", "Hide2", "Hide3", "Hide4", "Hide5"};
  // keys[part] follows the Part enum, so Hide1 is the start button and Hide5 the clock.
  for (int part = 0; part < kParts; ++part)
    ApplyHide(TaskbarPart(part), Options().ReadInt(keys[part], 0) != 0, g_tray->hidByUs[part]);
}

void ApplyDesktop() { ApplyHide(DesktopIcons(), Options().ReadInt("Noicons", 0) != 0, g_tray->desktopHidByUs); }

// Used at teardown. It shows again only what this instance hid, whatever the settings say, and
// clears each flag even when the window is gone.
void RestoreShell() {
  for (int part = 0; part < kParts; ++part) {
    if (!g_tray->hidByUs[part]) continue;
    if (HWND window = TaskbarPart(part)) ShowWindow(window, SW_SHOW);
    g_tray->hidByUs[part] = false;
  }
  if (g_tray->desktopHidByUs) {
    if (HWND icons = DesktopIcons()) ShowWindow(icons, SW_SHOW);
    g_tray->desktopHidByUs = false;
  }
}

// "Nosaver" switches the screen saver off; otherwise the user's own setting
// (found at start) holds.
void ApplySaver() {
  g_tray->saver.Apply(Options().ReadInt("Nosaver", 0) != 0);
}

// ---- recycle bin -----------------------------------------------------------------------

DWORD EmptyFlags() {
  SettingsSection options = Options();
  DWORD flags = 0;
  if (options.ReadInt("RecConf", 0)) flags |= SHERB_NOCONFIRMATION;
  if (options.ReadInt("RecNoUI", 0)) flags |= SHERB_NOPROGRESSUI;
  if (options.ReadInt("RecNoSound", 0)) flags |= SHERB_NOSOUND;
  return flags;
}

bool BinOverLimit(const BinState& state) {
  SettingsSection options = Options();
  int sizeLimit = options.ReadInt("RecSize", 20);
  int itemLimit = options.ReadInt("RecItems", 20);
  // Size compares whole megabytes after integer division. With a limit of 20, 20.9 MB counts as 20
  // and is not over, while 21 MB is. A limit of 0 or below turns that test off; both limits
  // default to 20.
  if (sizeLimit > 0 && state.bytes / 1048576 > static_cast<uint64_t>(sizeLimit)) return true;
  return itemLimit > 0 && state.items > static_cast<uint64_t>(itemLimit);
}

void AskBinReading() {
  // The reader thread starts at the first request, not when the tray starts.
  if (!g_tray->binReader)
    g_tray->binReader = std::make_unique<BinReader>(g_tray->config.seams.queryBin, g_tray->window, kBinReadMessage);
  // When the thread could not start, nothing becomes pending, and the next tick tries again.
  if (!g_tray->binReader->Running()) return;
  g_tray->binReader->Request();
  g_tray->binPending = true;
  g_tray->binAsked = true;
  g_tray->binAskedAt = GetTickCount();
}

// The one-second part: asks for a reading of the bins when none is under way
// and the last one is old enough. The reading itself runs off this thread.
void CheckBin() {
  // Nothing is asked while emptying runs, while a reading is pending, or while automation is off.
  if (g_tray->binCheckRunning || g_tray->binPending || !Options().ReadInt("RecycleAuto", 0)) return;
  // The unsigned tick difference stays correct across GetTickCount's wrap-around.
  if (g_tray->binAsked && GetTickCount() - g_tray->binAskedAt < g_tray->config.binReadInterval) return;
  AskBinReading();
}

// A reading arrived: empty the bins when they are over a limit, unless the
// user refused for exactly these bins. The reading after an emptying tells
// whether it was refused (or failed); then ask again only when the bins change.
void BinReadingArrived() {
  // Cleared before Take, so a failed take cannot block later requests.
  g_tray->binPending = false;
  BinState state;
  if (!g_tray->binReader || !g_tray->binReader->Take(state)) return;
  // This reading follows an emptying. Still being over the limit means the user declined or the
  // emptying failed, and that state is remembered.
  if (g_tray->binJustEmptied) {
    g_tray->binJustEmptied = false;
    if (BinOverLimit(state)) {
      g_tray->binRefused = true;
      g_tray->binRefusedState = state;
    }
    return;
  }
  if (g_tray->binCheckRunning || !Options().ReadInt("RecycleAuto", 0)) return;
  // If the user refused at 30 MB, readings of exactly that state are ignored; any change in bytes
  // or items leads to another emptying.
  if (BinOverLimit(state) && !(g_tray->binRefused && state == g_tray->binRefusedState)) {
    g_tray->binRefused = false;
    g_tray->binCheckRunning = true;  // the confirmation runs a message loop of its own
    g_tray->config.seams.emptyBin(g_tray->window, EmptyFlags());
    g_tray->binCheckRunning = false;
    g_tray->binJustEmptied = true;
    // The follow-up reading is asked for at once, whatever binReadInterval says.
    AskBinReading();
  }
}

INT_PTR CALLBACK BinOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // The check boxes and their keys. Each click is saved immediately, so Cancel does not undo them.
  static const struct { int id; const char* key; } checks[] = {
      {IDC_RB_CONF, "RecConf"}, {IDC_RB_NOUI, "RecNoUI"}, {IDC_RB_NOSOUND, "RecNoSound"}};
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowTextA(dialog, Lang("219").c_str());
      static const int textIds[] = {IDC_RB_SIZELABEL, IDC_RB_ITEMSLABEL, IDC_RB_CONF, IDC_RB_NOUI, IDC_RB_NOSOUND, IDC_RB_GROUP};
      static const char* const textKeys[] = {"220", "221", "222", "223", "224", "225"};
      // Six label controls, paired by position with six language keys.
      for (int i = 0; i < 6; ++i) SetDlgItemTextA(dialog, textIds[i], Lang(textKeys[i]).c_str());
      SetDlgItemTextA(dialog, IDC_RB_UNIT, Lang("226").c_str());
      SetDlgItemTextA(dialog, IDCANCEL, Lang("227").c_str());
      for (const auto& check : checks)
        CheckDlgButton(dialog, check.id, Options().ReadInt(check.key, 0) ? BST_CHECKED : BST_UNCHECKED);
      // At most 18 characters of each limit are shown, and the OK branch reads back at most 18
      // into a 19-byte buffer.
      SetDlgItemTextA(dialog, IDC_RB_SIZE, Options().ReadText("RecSize", "20", 18).c_str());
      SetDlgItemTextA(dialog, IDC_RB_ITEMS, Options().ReadText("RecItems", "20", 18).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      for (const auto& check : checks) {
        if (LOWORD(wParam) == check.id)
          Options().WriteText(check.key, IsDlgButtonChecked(dialog, check.id) == BST_CHECKED ? "1" : "0");
      }
      if (LOWORD(wParam) == IDOK) {
        char text[19] = {};
        GetDlgItemTextA(dialog, IDC_RB_SIZE, text, sizeof text);
        // The text is stored as typed; BinOverLimit reads it back as an integer.
        Options().WriteText("RecSize", text);
        GetDlgItemTextA(dialog, IDC_RB_ITEMS, text, sizeof text);
        Options().WriteText("RecItems", text);
        // New limits end any remembered refusal.
        g_tray->binRefused = false;
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

// ---- programs -------------------------------------------------------------------------

// Starts a program; a failure is told once, with the system's reason.
void Run(const std::string& exe, const std::string& arguments, const std::string& folder) {
  // Cleared first, so a seam that fails without setting an error is reported as
  // ERROR_FILE_NOT_FOUND.
  SetLastError(ERROR_SUCCESS);
  if (g_tray->config.seams.run(exe, arguments, folder)) return;
  DWORD error = GetLastError();
  // Language text "568" receives the program path and the system's text for the error.
  std::string text = FormatText(Lang("568").c_str(), {exe, SystemErrorText(error ? error : ERROR_FILE_NOT_FOUND)});
  g_tray->config.seams.tell(g_tray->window, text, Lang("154"));
}

void RunOwn(const char* exe, const char* arguments = "") {
  Run(g_tray->config.ownFolder + "\\" + exe, arguments, g_tray->config.ownFolder);
}

// A program of the suite is asked to close and awaited, so that it can finish
// its work and save; an outside program is ended the way it expects.
void StartSuiteProgram(const char* relativePath, const char* windowClass, bool ownProgram) {
  // A program of the suite is closed and awaited for up to kSuiteCloseWaitMs; an outside program
  // is signalled and given half a second.
  if (ownProgram) {
    hub::CloseSuiteProgram(windowClass, kSuiteCloseWaitMs);
  } else if (hub::SignalOutsideProgram(windowClass)) {
    Sleep(500);
  }
  // Suite programs live under the folder above the tray's own, and each starts in its own folder.
  std::string path = g_tray->installDir + "\\" + relativePath;
  Run(path, "", ParentFolder(path));
}

void ToggleMonitor(const char* key, const char* windowClass, const char* exe) {
  // When Toggle returns true, the monitor program is started; otherwise WM_DESTROY is posted to
  // every top-level window of its class.
  if (Options().Toggle(key)) {
    RunOwn(exe);
  } else {
    for (HWND w = FindWindowA(windowClass, nullptr); w; w = FindWindowExA(nullptr, w, windowClass, nullptr))
      PostMessageA(w, WM_DESTROY, 0, 0);
  }
}

bool MonitorRunning(const char* key, const char* windowClass) {
  // A setting that is on while no window of the class exists is reset to "0", so the menu's check
  // mark matches what is running.
  if (!Options().ReadInt(key, 0)) return false;
  if (FindWindowA(windowClass, nullptr)) return true;
  Options().WriteText(key, "0");
  return false;
}

// The tray's help lives in the memory optimizer's compiled HTML help file
// (its own folder's help\ and the language file's name for it), opened at a
// context number or, with 0, at its table of contents. WinHelp and its .hlp
// files are gone from current Windows.
void ShowHelp(int context) {
  char name[260];
  lang::HelpFileName(g_tray->lng.c_str(), name);
  std::string path = g_tray->config.ownFolder + "\\help\\" + name;
  HtmlHelpProc help = HtmlHelpEntry();
  if (!help || !name[0]) return;
  if (context) help(g_tray->window, path.c_str(), kHelpContext, static_cast<DWORD_PTR>(context));
  else help(g_tray->window, path.c_str(), kHelpDisplayToc, 0);
}

void Shutdown(UINT flags) {
  // Nothing happens unless the user answers yes.
  if (!g_tray->config.seams.ask(g_tray->window, Lang("296"), Lang("141"))) return;
  g_tray->config.seams.exitWindows(flags);
}

// ---- the menu ---------------------------------------------------------------------------

void Append(HMENU menu, UINT id, const std::string& text, bool checked = false) {
  AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0), id, text.c_str());
}

void AppendPopup(HMENU menu, HMENU popup, const std::string& text) {
  AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text.c_str());
}

// Owns one built menu. The destructor frees the look records of the popups that received them,
// then destroys the root, which also destroys the popups attached to it.
struct BuiltMenu {
  HMENU root = nullptr;
  std::vector<HMENU> looked;  // popups with the banner look
  ~BuiltMenu() {
    for (HMENU popup : looked) FreeMenuRecords(popup);
    if (root) DestroyMenu(root);
  }
};

void FindSavers() {
  g_tray->saverPaths.clear();
  // Both the Windows folder and the system folder are searched; a folder whose name could not be
  // read is skipped.
  char folders[2][MAX_PATH] = {};
  GetWindowsDirectoryA(folders[0], MAX_PATH);
  GetSystemDirectoryA(folders[1], MAX_PATH);
  for (const auto& folder : folders) {
    if (!folder[0]) continue;
    WIN32_FIND_DATAA found{};
    win::FindHandle find((std::string(folder) + "\\*.scr").c_str(), found);
    if (!find) continue;
    do {
      // At most 200 savers are listed, and each one's index becomes its command id offset,
      // kCmdSaverFirst + i.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && g_tray->saverPaths.size() < 200)
        g_tray->saverPaths.push_back(std::string(folder) + "\\" + found.cFileName);
    } while (FindNextFileA(find.get(), &found));
  }
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void BuildMenu(BuiltMenu& built) {
  SettingsSection options = Options();
  memopt::MemorySnapshot snap = Snapshot();

  HMENU root = CreatePopupMenu();
  built.root = root;
  Append(root, kCmdHub, OmbrellText("11"));
  // The first item is the default, drawn bold, and it is also what a double click on the icon
  // runs.
  SetMenuDefaultItem(root, kCmdHub, FALSE);

  HMENU suite = CreatePopupMenu();
  Append(suite, kCmdKelvane, "Kelvane...");
  AppendMenuA(suite, MF_SEPARATOR, 0, nullptr);
  Append(suite, kCmdHarrowby, "Harrowby...");
  AppendMenuA(suite, MF_SEPARATOR, 0, nullptr);
  Append(suite, kCmdDalvent, "Dalvent...");
  AppendMenuA(suite, MF_SEPARATOR, 0, nullptr);
  Append(suite, kCmdTidemark, "Tidemark Pro...");
  AppendPopup(root, suite, OmbrellText("12"));

  HMENU percent = CreatePopupMenu();
  // Ten items for 10% to 100% of memory; Command turns the id back into a percent.
  for (unsigned i = 0; i < 10; ++i) Append(percent, kCmdPercentFirst + i, memopt::PercentMenuLabel(snap, (i + 1) * 10));
  AppendPopup(root, percent, OmbrellText("13"));

  HMENU autoMenu = CreatePopupMenu();
  // Mode 0, 1 or 2 gets the check mark. Command writes id - kCmdAutoOff back, so the three ids
  // must stay consecutive in this order.
  int mode = options.ReadInt("Auto", 0);
  Append(autoMenu, kCmdAutoOff, Lang("99"), mode == 0);
  Append(autoMenu, kCmdAutoOn, Lang("185"), mode == 1);
  Append(autoMenu, kCmdAutoUser, Lang("186"), mode == 2);
  AppendPopup(root, autoMenu, OmbrellText("14"));

  // MonitorRunning can reset a setting while the menu is being built.
  Append(root, kCmdMonmem, Lang("175"), MonitorRunning("Monmem", kTovrinClass));
  Append(root, kCmdVidrel, Lang("241"), MonitorRunning("Vidrel", kVidrelClass));
  // Hot-key slots 1 and 2 are the helper program's two combinations.
  Append(root, kCmdZerkan, HotKeyItemText("188", 1));
  Append(root, kCmdZerkanArg, HotKeyItemText("214", 2));
  Append(root, kCmdNoicons, Lang("193"), options.ReadInt("Noicons", 0) != 0);

  HMENU panels = CreatePopupMenu();
  Append(panels, kCmdControlExe, Lang("269"));
  AppendMenuA(panels, MF_SEPARATOR, 0, nullptr);
  static const char* const appletKeys[] = {"270", "271", "272", "273", "274", "275"};
  // kCmdSysdm + 0 to 5 must line up with the applets table in Command.
  for (int i = 0; i < 6; ++i) Append(panels, kCmdSysdm + i, Lang(appletKeys[i]));
  AppendMenuA(panels, MF_SEPARATOR, 0, nullptr);
  Append(panels, kCmdSndvol, Lang("276"));
  AppendPopup(root, panels, Lang("277"));

  HMENU toolbar = CreatePopupMenu();
  // The display order differs from the key order; each id keeps its own key.
  Append(toolbar, kCmdHide1, Lang("233"), options.ReadInt("Hide1", 0) != 0);
  Append(toolbar, kCmdHide3, Lang("234"), options.ReadInt("Hide3", 0) != 0);
  Append(toolbar, kCmdHide4, Lang("235"), options.ReadInt("Hide4", 0) != 0);
  Append(toolbar, kCmdHide5, Lang("236"), options.ReadInt("Hide5", 0) != 0);
  Append(toolbar, kCmdHide2, Lang("237"), options.ReadInt("Hide2", 0) != 0);
  AppendPopup(root, toolbar, Lang("232"));

  HMENU screen = CreatePopupMenu();
  Append(screen, kCmdNosaver, Lang("191"), options.ReadInt("Nosaver", 0) != 0);
  AppendMenuA(screen, MF_SEPARATOR, 0, nullptr);
  Append(screen, kCmdScreenSaveNow, Lang("190"));
  HMENU savers = CreatePopupMenu();
  // The saver list is rebuilt with every menu and kept until the next one, so a command chosen
  // from this menu still finds its path.
  FindSavers();
  for (size_t i = 0; i < g_tray->saverPaths.size(); ++i)
    Append(savers, kCmdSaverFirst + static_cast<UINT>(i), FileName(g_tray->saverPaths[i]));
  AppendPopup(screen, savers, Lang("268"));
  Append(screen, kCmdSaverSettings, Lang("267"));
  AppendPopup(root, screen, Lang("266"));

  HMENU bin = CreatePopupMenu();
  Append(bin, kCmdEmptyBin, Lang("216"));
  AppendMenuA(bin, MF_SEPARATOR, 0, nullptr);
  Append(bin, kCmdRecycleAuto, Lang("217"), options.ReadInt("RecycleAuto", 0) != 0);
  Append(bin, kCmdRecycleOptions, Lang("218"));
  AppendPopup(root, bin, Lang("215"));

  HMENU shutdown = CreatePopupMenu();
  Append(shutdown, kCmdShutdown, Lang("198"));
  Append(shutdown, kCmdRestart, Lang("199"));
  Append(shutdown, kCmdLogoff, Lang("200"));
  AppendMenuA(shutdown, MF_SEPARATOR, 0, nullptr);
  Append(shutdown, kCmdForcedShutdown, Lang("201"));
  Append(shutdown, kCmdForcedRestart, Lang("202"));
  AppendPopup(root, shutdown, Lang("197"));

  HMENU info = CreatePopupMenu();
  Append(info, kCmdWebSite, OmbrellText("15"));
  Append(info, kCmdMail, Lang("205"));
  AppendMenuA(info, MF_SEPARATOR, 0, nullptr);
  Append(info, kCmdHelpContext3, Lang("134"));
  Append(info, kCmdHelpContext5, Lang("206"));
  Append(info, kCmdHelpContents, Lang("207"));
  AppendPopup(root, info, Lang("203"));

  Append(root, kCmdExit, Lang("208"));

  const std::pair<HMENU, const char*> looks[] = {
      {root, "Ombrell 2008"}, {suite, "Ombrell"},  {percent, "Defragment"}, {autoMenu, "Auto"},
      {panels, "Control Panels"}, {toolbar, "Toolbar"}, {screen, "Screen"}, {bin, "ReBin"},
      {shutdown, "Shutdown"}, {info, "Information"}};
  for (const auto& look : looks) {
    // Only popups that took the look are remembered, so BuiltMenu frees only what was actually
    // set.
    if (ApplyMenuLook(look.first, look.second)) built.looked.push_back(look.first);
  }
}

void Command(UINT id);

void MenuFailure(int step) {
  // The step number becomes the caption. The window is then destroyed, which ends the tray.
  MessageBoxA(g_tray->window, Lang("174").c_str(), std::to_string(step).c_str(), MB_OK | MB_ICONERROR);
  DestroyWindow(g_tray->window);
}

void ShowMenu() {
  POINT at{};
  if (!GetCursorPos(&at)) return MenuFailure(1);
  UINT chosen = 0;
  {
    BuiltMenu built;
    BuildMenu(built);
    if (!built.root) return MenuFailure(3);
    // The window must be in the foreground, or the menu does not close when the user clicks
    // elsewhere.
    SetForegroundWindow(g_tray->window);
    chosen = g_tray->config.seams.trackMenu(g_tray->window, built.root);
    // Lets the menu close properly when the user clicks elsewhere.
    PostMessageA(g_tray->window, WM_NULL, 0, 0);
  }
  // The menu is destroyed before the command runs, so a command that opens a dialog or another
  // menu does not run underneath it.
  if (chosen) Command(chosen);
}

// ---- commands ---------------------------------------------------------------------------

void ToggleAndApply(const char* key, void (*apply)()) {
  Options().Toggle(key);
  apply();
}

void Command(UINT id) {
  // PercentOfCommand gives 0 for ids outside the percent range. A percent command is ignored while
  // a run is under way.
  if (unsigned p = memopt::PercentOfCommand(static_cast<int>(id), memopt::kTrayPercentFirstId)) {
    if (g_tray->engine->Idle()) Request(memopt::PercentAmount(Snapshot(), p));
    return;
  }
  // Saver ids reach beyond kCmdSaverFirst only as far as the current list goes.
  if (id >= kCmdSaverFirst && id < kCmdSaverFirst + g_tray->saverPaths.size()) {
    g_tray->pendingSaver = g_tray->saverPaths[id - kCmdSaverFirst];
    // The saver starts half a second later, from the timer, once the menu has gone.
    SetTimer(g_tray->window, kTimerSaver, 500, nullptr);
    return;
  }
  static const char* const applets[] = {"sysdm.cpl", "desk.cpl", "timedate.cpl", "mmsys.cpl", "appwiz.cpl", "modem.cpl"};
  // The applet's file name goes to control.exe as its argument.
  if (id >= kCmdSysdm && id < kCmdSysdm + 6) return Run("control.exe", applets[id - kCmdSysdm], "");
  switch (id) {
    case kCmdExit: DestroyWindow(g_tray->window); return;
    case kCmdHub: return StartSuiteProgram("ombrell.exe", kOmbrellClass, true);
    case kCmdKelvane:
    case kCmdHarrowby:
    case kCmdDalvent:
    case kCmdTidemark: {
      // The four suite ids are consecutive and index the hub's program table starting from
      // kCmdKelvane; a missing entry does nothing.
      const hub::SuiteProgram* program = hub::ProgramAt(static_cast<int>(id - kCmdKelvane));
      if (program) StartSuiteProgram(program->relativePath, program->windowClass, program->ownProgram);
      return;
    }
    case kCmdAutoOff:
    case kCmdAutoOn:
    case kCmdAutoUser:
      Options().WriteInt("Auto", static_cast<int>(id - kCmdAutoOff));
      ApplyAutoFree();
      return;
    case kCmdMonmem: return ToggleMonitor("Monmem", kTovrinClass, "tovrin.exe");
    case kCmdVidrel: return ToggleMonitor("Vidrel", kVidrelClass, "vidrel.exe");
    case kCmdZerkan: return RunOwn("zerkan.exe");
    case kCmdZerkanArg: return RunOwn("zerkan.exe", "1");
    case kCmdNoicons: return ToggleAndApply("Noicons", ApplyDesktop);
    case kCmdControlExe: return Run("control.exe", "", "");
    case kCmdSndvol: return Run("sndvol32.exe", "", "");
    case kCmdHide1: return ToggleAndApply("Hide1", ApplyTaskbar);
    case kCmdHide2: return ToggleAndApply("Hide2", ApplyTaskbar);
    case kCmdHide3: return ToggleAndApply("Hide3", ApplyTaskbar);
    case kCmdHide4: return ToggleAndApply("Hide4", ApplyTaskbar);
    case kCmdHide5: return ToggleAndApply("Hide5", ApplyTaskbar);
    case kCmdNosaver: return ToggleAndApply("Nosaver", ApplySaver);
    case kCmdScreenSaveNow:
      g_tray->pendingSaver.clear();
      SetTimer(g_tray->window, kTimerSaver, 500, nullptr);
      return;
    case kCmdSaverSettings: return Run("rundll32.exe", "Shell32.dll,Control_RunDLL Desk.cpl @0,1", "");
    case kCmdEmptyBin:
      // binCheckRunning stops the one-second automation from emptying while this manual emptying,
      // with the shell's confirmation, is open.
      if (!g_tray->binCheckRunning) {
        g_tray->binCheckRunning = true;
        g_tray->config.seams.emptyBin(g_tray->window, 0);
        g_tray->binCheckRunning = false;
      }
      return;
    case kCmdRecycleAuto:
      Options().Toggle("RecycleAuto");
      // Switching automation either way forgets any refusal.
      g_tray->binRefused = false;
      return;
    case kCmdRecycleOptions:
      DialogBoxParamA(g_tray->config.instance, "DLGRBIN", g_tray->window, BinOptionsProc, 0);
      return;
    case kCmdShutdown: return Shutdown(EWX_SHUTDOWN);
    case kCmdRestart: return Shutdown(EWX_REBOOT);
    case kCmdLogoff: return Shutdown(EWX_LOGOFF);
    case kCmdForcedShutdown: return Shutdown(EWX_SHUTDOWN | EWX_FORCE);
    case kCmdForcedRestart: return Shutdown(EWX_REBOOT | EWX_FORCE);
    case kCmdWebSite: return Run("https://tidemark.example.org/", "", "");
    case kCmdMail: return Run("mailto:support@tidemark.example.org?subject=Report%20about%20Ombrell%202008", "", "");
    case kCmdHelpContext3: return ShowHelp(3);
    case kCmdHelpContext5: return ShowHelp(5);
    case kCmdHelpContents: return ShowHelp(0);
  }
}

// Runs on kReloadMessage and re-reads everything the settings drive: the auto-free plan, the
// percents mode (against total physical memory), the icon and the hot keys.
void Reload() {
  ApplyAutoFree();
  g_tray->percentsMode = memopt::LoadPercentsMode(g_tray->ini, Snapshot().totalPhys);
  UpdateIcon(true);
  RegisterKeys();
}

void Tick() {
  UpdateIcon(false);
  // The gate decides from the plan, a fresh snapshot, whether the control panel is open, whether
  // the engine is idle and the tick count. A yes requests the plan's amount.
  if (g_tray->lowMemory.Check(g_tray->plan, Snapshot(), memopt::ControlPanelOpen(), g_tray->engine->Idle(),
                              GetTickCount()))
    Request(g_tray->plan.amount);
  CheckBin();
}

// Everything the window set up is undone here, whichever way it ends.
void TearDown() {
  // It is reached from WM_DESTROY and again from StopTray; the flag makes the second call return
  // at once.
  if (g_tray->stopped) return;
  g_tray->stopped = true;
  NOTIFYICONDATAA data = IconData(0);
  // The icon goes first, so it cannot be clicked while the rest is undone.
  Notify(NIM_DELETE, &data);
  g_tray->saver.Restore();
  KillTimer(g_tray->window, kTimerTick);
  KillTimer(g_tray->window, kTimerFree);
  g_tray->binReader.reset();  // waits for a reading under way
  g_tray->binPending = false;
  KillTimer(g_tray->window, kTimerSaver);
  memopt::UnregisterHotKeys(g_tray->window);
  RestoreShell();
  if (g_tray->engine) {
    // The engine is asked to stop and given up to 10 seconds to become idle.
    g_tray->engine->RequestStop();
    g_tray->engine->WaitIdle(10000);
  }
}

LRESULT CALLBACK TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // During CreateWindowExA, g_tray->window is still null, so early messages go straight to
  // DefWindowProcA.
  if (!g_tray || g_tray->window != window) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case kIconMessage:
      // A double click opens the hub, like the menu's default item, and releasing the right button
      // opens the menu.
      if (lParam == WM_LBUTTONDBLCLK) Command(kCmdHub);
      else if (lParam == WM_RBUTTONUP) ShowMenu();
      return 0;
    case kReloadMessage:
      Reload();
      return 0;
    case kRedrawMessage:
      UpdateIcon(true);
      return 0;
    case kBinReadMessage:
      BinReadingArrived();
      return 0;
    case WM_HOTKEY:
      if (wParam == memopt::kHotKeyFirstId) FreeCommand();
      else if (wParam == memopt::kHotKeyFirstId + 1) RunOwn("zerkan.exe");
      else if (wParam == memopt::kHotKeyFirstId + 2) RunOwn("zerkan.exe", "1");
      return 0;
    case WM_TIMER:
      if (wParam == kTimerTick) Tick();
      else if (wParam == kTimerFree) {
        if (g_tray->engine->Idle()) Request(g_tray->plan.amount);
      } else if (wParam == kTimerSaver) {
        // A one-shot timer, killed before it starts anything.
        KillTimer(window, kTimerSaver);
        // An empty path starts the system's own saver through the desktop window; otherwise the
        // chosen .scr runs with "/s".
        if (g_tray->pendingSaver.empty()) PostMessageA(GetDesktopWindow(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        else Run(g_tray->pendingSaver, "/s", "");
      }
      return 0;
    case WM_COMMAND:
      Command(LOWORD(wParam));
      return 0;
    case WM_MEASUREITEM:
      // Owner-drawn items belong to popups that took the banner look; all other items fall through
      // to DefWindowProcA.
      if (MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      if (DrawMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_DESTROY:
      TearDown();
      // Only RunTray's loop is ended; a caller that used StartTray directly keeps its own loop
      // running.
      if (g_tray->ownsLoop) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// ---- the icon picture ---------------------------------------------------------------------

const std::array<COLORREF, 16>& IconPalette() {
  // Index 0 is black, and MakeIcon also treats it as the transparent colour in the mask.
  static const std::array<COLORREF, 16> palette = {
      RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
      RGB(0, 0, 128),     RGB(40, 220, 60), RGB(230, 40, 30), RGB(250, 200, 0),
      RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),
      RGB(255, 255, 0),   RGB(0, 0, 255),   RGB(0, 255, 255), RGB(255, 255, 255)};
  return palette;
}

IconPixels DrawIconPixels(const memopt::IconPicture& picture) {
  // Digits of 3 × 6 pixels, one row string per line ('#' lit).
  static const char* const kDigits[10][6] = {
      {"###", "#.#", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", ".#.", "###"},
      {"###", "..#", "..#", "###", "#..", "###"}, {"###", "..#", ".##", "..#", "..#", "###"},
      {"#.#", "#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "..#", "###"},
      {"###", "#..", "###", "#.#", "#.#", "###"}, {"###", "..#", "..#", ".#.", ".#.", ".#."},
      {"###", "#.#", "###", "#.#", "#.#", "###"}, {"###", "#.#", "#.#", "###", "..#", "###"}};
  constexpr uint8_t kDigitColour = 15;
  constexpr uint8_t kPlateColour = 4;  // dark blue: white digits on it read on any tray colour
  constexpr uint8_t kBarBack = 8;
  IconPixels pixels{};
  // At most four characters, each taking 4 columns (3 lit and 1 gap). Three digits need 11 columns
  // and start at column (16 - 11) / 2 = 2.
  std::string text = picture.number.substr(0, 4);
  int width = static_cast<int>(text.size()) * 4 - 1;
  int left = (16 - width) / 2;
  // The plate behind the digits: one pixel around them, inside the icon.
  if (!text.empty()) {
    // The plate covers rows 2 to 9 and columns left - 1 to left + width, clamped to the icon; for
    // three digits that is columns 1 to 13.
    for (int y = 2; y <= 9; ++y)
      for (int x = std::max(0, left - 1); x <= std::min(15, left + width); ++x) pixels[y * 16 + x] = kPlateColour;
  }
  for (size_t d = 0; d < text.size(); ++d) {
    // A non-digit character keeps its slot but draws nothing.
    if (text[d] < '0' || text[d] > '9') continue;
    const auto& glyph = kDigits[text[d] - '0'];
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 3; ++x)
        if (glyph[y][x] == '#') pixels[(3 + y) * 16 + left + static_cast<int>(d) * 4 + x] = kDigitColour;
  }
  // The level bar: row 13, columns 2 to 13, unlit pixels grey.
  for (int k = 0; k < memopt::kLevelPixels; ++k)
    pixels[13 * 16 + 2 + k] = k < picture.level ? static_cast<uint8_t>(memopt::IconLevelColour(k)) : kBarBack;
  return pixels;
}

HICON MakeIcon(const IconPixels& pixels) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 16;
  info.header.biHeight = 16;
  info.header.biPlanes = 1;
  info.header.biBitCount = 4;
  info.header.biCompression = BI_RGB;
  for (int i = 0; i < 16; ++i) {
    COLORREF c = IconPalette()[i];
    // RGBQUAD stores blue, green, red, in the reverse order of COLORREF.
    info.colours[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  // 4-bit rows of 8 bytes (already a multiple of 4), bottom-up.
  std::array<uint8_t, 16 * 8> colourBits{};
  // 1-bit mask rows padded to 2 bytes (word-aligned for CreateBitmap): 1 = transparent.
  std::array<uint8_t, 16 * 2> maskBits{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t index = pixels[y * 16 + x];
      // The DIB has a positive height, so its rows are stored bottom-up; the mask made by
      // CreateBitmap is top-down.
      int row = 15 - y;
      // Two pixels share a byte, with the left pixel in the high nibble, so x = 5 goes to the low
      // nibble of byte 2 in its row.
      colourBits[row * 8 + x / 2] |= static_cast<uint8_t>(x % 2 ? index : index << 4);
      // Index 0 is transparent: a set mask bit over black colour leaves the screen unchanged. x =
      // 5 sets bit 0x04 of the row's first byte.
      if (index == 0) maskBits[y * 2 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  win::ScreenDc screen;
  win::GdiObject<HBITMAP> colour(CreateDIBitmap(screen.get(), &info.header, CBM_INIT, colourBits.data(),
                                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  win::GdiObject<HBITMAP> mask(CreateBitmap(16, 16, 1, 1, maskBits.data()));
  if (!colour || !mask) return nullptr;
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmColor = colour.get();
  icon.hbmMask = mask.get();
  // CreateIconIndirect copies both bitmaps, so they are not needed once it returns; it returns
  // null on failure.
  return CreateIconIndirect(&icon);
}

// ---- start and stop -----------------------------------------------------------------------

HWND StartTray(const TrayConfig& config) {
  // One tray per process: any earlier one is stopped first.
  StopTray();
  auto state = std::make_unique<Tray>();
  state->config = config;
  TraySeams& seams = state->config.seams;
  // Seams left empty in the config receive the system versions.
  if (!seams.run) seams.run = DefaultRun;
  if (!seams.exitWindows) seams.exitWindows = DefaultExitWindows;
  if (!seams.ask) seams.ask = DefaultAsk;
  if (!seams.tell) seams.tell = DefaultTell;
  if (!seams.trackMenu) seams.trackMenu = DefaultTrackMenu;
  if (!seams.queryBin) seams.queryBin = DefaultQueryBin;
  if (!seams.emptyBin) seams.emptyBin = DefaultEmptyBin;
  if (!seams.notify) seams.notify = [](DWORD message, NOTIFYICONDATAA& data) { return Shell_NotifyIconA(message, &data); };
  // The settings file, Lang\default.lng and the install folder are all derived from the folder of
  // the executable.
  state->ini = memopt::SettingsPathIn(state->config.ownFolder);
  state->lng = state->config.ownFolder + "\\Lang\\default.lng";
  state->installDir = ParentFolder(state->config.ownFolder);
  // g_tray is set before the window exists, because the helpers called below read it.
  g_tray = state.release();

  // A running tray is asked to close; it puts back what it changed.
  hub::CloseSuiteProgram(kWindowClass, kSuiteCloseWaitMs);

  WNDCLASSA wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = TrayProc;
  wc.hInstance = config.instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWindowClass;
  WNDCLASSA existing{};
  // A class that is already registered also counts, as long as its information can be read.
  bool registered = RegisterClassA(&wc) || GetClassInfoA(config.instance, kWindowClass, &existing);
  // A window of this class that is still present, such as an earlier tray that did not close in
  // time, makes this start give up.
  if (!registered || FindWindowA(kWindowClass, nullptr)) {
    delete g_tray;
    g_tray = nullptr;
    return nullptr;
  }

  memopt::EngineHooks hooks;
  if (g_tray->config.snapshot) hooks.snapshot = g_tray->config.snapshot;
  hooks.onStart = [] {
    // The busy icon shows while a run is under way; UpdateIcon leaves it in place until the engine
    // is idle.
    SetIcon(LoadSmallIcon(kIconBusy), g_tray->tip);
  };
  hooks.onFinished = [](bool) {
    // The redraw is posted instead of done here, so it runs in the window procedure; the null
    // checks cover a finish that comes after StopTray.
    if (g_tray && g_tray->window) PostMessageA(g_tray->window, kRedrawMessage, 0, 0);
  };
  g_tray->engine = std::make_unique<memopt::FreeingEngine>(g_tray->ini, memopt::EngineCopy::Tray, hooks);

  // Hidden: created without WS_VISIBLE and never shown.
  g_tray->window = CreateWindowExA(0, kWindowClass, kWindowCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                   CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, config.instance, nullptr);
  if (!g_tray->window) {
    delete g_tray;
    g_tray = nullptr;
    return nullptr;
  }
  memopt::MemorySnapshot snap = Snapshot();
  g_tray->percentsMode = memopt::LoadPercentsMode(g_tray->ini, snap.totalPhys);

  NOTIFYICONDATAA data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  data.hIcon = LoadSmallIcon(kIconNormal);
  lstrcpynA(data.szTip, "Ombrell 2008", sizeof data.szTip);
  // Without its icon the tray has no use, so everything is undone and StartTray returns null.
  if (!Notify(NIM_ADD, &data)) {
    StopTray();
    return nullptr;
  }
  // Replaces the start icon with the drawn picture and its tip.
  UpdateIcon(true);

  // The user's saver setting is remembered before ApplySaver can change it.
  g_tray->saver.Remember();
  ApplyDesktop();
  ApplyTaskbar();
  if (config.startTimers) SetTimer(g_tray->window, kTimerTick, 1000, nullptr);
  ApplyAutoFree();
  // With "RamStart" set, memory is freed once at start.
  if (Options().ReadInt("RamStart", 0)) FreeCommand();
  RegisterKeys();
  ApplySaver();
  return g_tray->window;
}

void StopTray() {
  if (!g_tray) return;
  // Destroying the window runs TearDown through WM_DESTROY. The direct call then returns at once,
  // or does the work itself when the window was already gone.
  if (g_tray->window && IsWindow(g_tray->window)) DestroyWindow(g_tray->window);
  TearDown();
  if (g_tray->icon) DestroyIcon(g_tray->icon);
  delete g_tray;
  g_tray = nullptr;
}

int RunTray(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  char path[MAX_PATH * 2] = {};
  // A path that fills the buffer is treated as unreadable, which leaves the folder empty.
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  TrayConfig config;
  config.instance = instance;
  config.ownFolder = ParentFolder(std::string(path, n < sizeof path ? n : 0));
  HWND window = StartTray(config);
  if (!window) return 0;
  // Set after StartTray, so a window destroyed during the start posts no quit message.
  g_tray->ownsLoop = true;
  HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(kAcceleratorTable));
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (accelerators && TranslateAcceleratorA(window, accelerators, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  StopTray();
  return 0;
}

std::array<bool, 3> RegisteredHotKeys() {
  std::array<bool, 3> registered{};
  // Slots 0 to 2 follow the hot-key order: free memory, the helper, the helper with its argument.
  for (int i = 0; g_tray && i < 3; ++i) registered[i] = g_tray->hotKeys[i] == memopt::HotKeyState::Registered;
  return registered;
}
void TickOnce() {
  if (g_tray) Tick();
}
bool SettleBinReading(DWORD timeoutMs) {
  // Pumps messages, so the posted reading reaches BinReadingArrived, until nothing is pending or
  // the timeout passes.
  return ui::WaitWhilePumping(nullptr, timeoutMs, [] { return !g_tray || !g_tray->binPending; }) ==
         ui::WaitResult::Done;
}
void FreeTimerOnce() {
  // Sent rather than posted, so the timer branch has run by the time this returns.
  if (g_tray) SendMessageA(g_tray->window, WM_TIMER, kTimerFree, 0);
}
std::string IconTip() { return g_tray ? g_tray->tip : std::string(); }
memopt::IconPicture ShownPicture() { return g_tray ? g_tray->picture : memopt::IconPicture{}; }
bool EngineIdle() { return !g_tray || g_tray->engine->Idle(); }
memopt::AutoFreePlan CurrentPlan() { return g_tray ? g_tray->plan : memopt::AutoFreePlan{}; }
int RunsStarted() { return g_tray ? g_tray->runs.load() : 0; }
// Reads the bins on the caller's thread, without going through the reader.
BinState ReadRecycleBins() { return DefaultQueryBin(); }

}  // namespace tray
