#pragma once
// The hub's suite-wide settings ("ombrell.ini", section "OPTIONS"), its window
// placement, the suite key in the registry and the tray companion's autostart.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace hub {

inline constexpr const char* kOptionsSection = "OPTIONS";

// The six toggles in the order of the options page's check boxes (374 to 379)
// and of the Apply button's walk.
inline constexpr const char* kToggleKeys[6] = {"AlwaysOnTop",   "MagnetWindow",  "PlaySounds",
                                               "SavePositions", "SuppressSaver", "CloseWindow"};

struct HubOptions {
  bool alwaysOnTop = false;
  bool magnetWindow = false;
  bool playSounds = false;
  bool savePositions = false;
  bool suppressSaver = false;
  bool closeWindow = false;
  int top = 0;   // "Top": the saved x coordinate
  int left = 0;  // "Left": the saved y coordinate
  bool winMinimized = false;
  bool systemTray = false;
  int transparent = 93;
  bool clearFont = true;
};

// Reads every option with its default. A flag is set when its number is not 0.
HubOptions ReadHubOptions(const std::string& settingsFile);

// One flag of "OPTIONS": read (non-zero is set), write ("1"/"0"), toggle
// (writes the opposite and returns the new state).
bool ReadFlag(const std::string& settingsFile, const char* key, bool fallback = false);
void WriteFlag(const std::string& settingsFile, const char* key, bool on);
bool ToggleFlag(const std::string& settingsFile, const char* key);

// Saves the window position: its x coordinate under "Top" and its y
// coordinate under "Left" (the crossed order ReadHubOptions reads back).
void SavePosition(const std::string& settingsFile, int x, int y);

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Compact (225 wide) or full (800 wide) by `compact`; as high as the status
// bar, the menu bar and the caption plus 461. At (Top, Left) when
// SavePositions is set, else at (screen width / 2 - 400, screen height / 2 - 265).
WindowRect HubWindowRect(const HubOptions& options, bool compact, int screenWidth, int screenHeight,
                         int statusHeight, int menuHeight, int captionHeight);

// ---------------------------------------------------------------------------
// Screen saver

// Remembers whether the screen saver is active when made and puts that state
// back once: on Restore() (the window's WM_DESTROY) or, at the latest, when the
// object is destroyed, so that every way the hub ends (closing, ending itself
// after a launch, leaving WinMain) restores it. Move-free; one per process.
class ScreenSaverState {
public:
  ScreenSaverState();
  ~ScreenSaverState();
  ScreenSaverState(const ScreenSaverState&) = delete;
  ScreenSaverState& operator=(const ScreenSaverState&) = delete;

  // The screen saver is made inactive when `suppress` is true, active otherwise.
  void Suppress(bool suppress);
  // Puts the remembered state back; later calls do nothing.
  void Restore();
  bool wasActive() const { return wasActive_; }

private:
  BOOL wasActive_ = FALSE;
  bool restored_ = false;
};

// ---------------------------------------------------------------------------
// Suite key

inline constexpr const char* kSuiteKey = "SOFTWARE\\Farrowgate\\Ombrell\\";

// Creates the key when missing and writes "Path" (the installation folder,
// ending with a backslash), "Version" = "2008", "Company" and "Copyright".
// False when the key cannot be created or a value cannot be written.
bool WriteSuiteKey(const std::string& installDir, const char* company, const char* copyright,
                   HKEY root = HKEY_LOCAL_MACHINE, const char* keyPath = kSuiteKey);

// ---------------------------------------------------------------------------
// Tray companion autostart

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct TraySetup {
  std::string installDir;
  // The hub's "ombrell.ini": it remembers the tray process the hub started
  // (empty: nothing is remembered).
  std::string settingsFile;
  HKEY runRoot = HKEY_CURRENT_USER;
  std::string runKey = kRunKey;
  // Starts the tray from its command line in its folder. Null: CreateProcessA,
  // shown normally.
  std::function<bool(const std::string& commandLine, const std::string& folder)> start;
};

// installation folder + "tdmk\traylet.exe".
std::string TrayPath(const std::string& installDir);

// True when a window of the tray's class exists.
bool TrayRunning();

// Tray on: starts the tray (its path quoted) unless it runs, and remembers
// the process it started; sets the Run value "OmbrellTray" to the quoted path;
// writes OPTIONS/Autostart = "0" to tdmk\tidemarkpro.ini. True when a new
// tray was started.
bool TrayOn(const TraySetup& setup);

// The hub's start with its switch off: deletes only its own Run value
// "OmbrellTray" and ends only a tray that the hub itself started. The memory
// optimizer's autostart ("TidemarkPro", OPTIONS/Autostart) and a tray started
// by it or by the user stay as they are. True when a tray was ended.
bool TrayOffAtStart(const TraySetup& setup);

// Whether the tray starts with Windows by either program's Run value
// ("OmbrellTray" of the hub, "TidemarkPro" of the memory optimizer).
bool TrayAutostartOn(const TraySetup& setup);

// Tray off: posts WM_DESTROY and WM_QUIT to a running tray; deletes the Run
// values "OmbrellTray" and "TidemarkPro"; writes OPTIONS/Autostart = "0".
void TrayOff(const TraySetup& setup);

}  // namespace hub
