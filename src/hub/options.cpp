/*
 * Reads and writes the hub's flags and window position in the OPTIONS section of its settings
 * file. It also computes the hub window's rectangle, saves and restores the screen saver switch,
 * writes the suite's registry key and turns the tray companion's autostart on and off. The tray
 * functions share state across hub runs: TrayOn records the tray it started as a pid/creation-time
 * mark under TrayStarted in the settings file. TrayOffAtStart ends a tray only when the running
 * one carries that same mark, so a tray started some other way is left alone. TrayOn and TrayOff
 * both write Autostart 0 into tidemarkpro.ini.
 */
#include "hub/options.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "hub/launch.h"
#include "ui/startprocess.h"
#include "ui/win32_handles.h"

namespace hub {
namespace {

int ReadInt(const std::string& ini, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA(kOptionsSection, key, fallback, ini.c_str()));
}

std::string WithSlash(const std::string& folder) {
  if (!folder.empty() && folder.back() != '\\') return folder + "\\";
  return folder;
}

bool SetText(HKEY key, const char* name, const std::string& text) {
  // The size counts the terminating null, which REG_SZ data is stored with.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// A process told apart from a later one with the same id: its id and the
// time it was created, as "id/time".
std::string ProcessMark(HANDLE process, DWORD pid) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::string();
  // Joins the two halves of the 64-bit creation time. A later process that reuses the pid has a
  // different time, so a mark such as 1234/<time> names one process only; unreadable times give an
  // empty mark.
  unsigned long long time = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return std::to_string(pid) + "/" + std::to_string(time);
}

// Starts the tray; `mark` receives the started process's mark.
bool StartTray(const std::string& commandLine, const std::string& folder, std::string& mark) {
  ui::StartOptions options;
  options.folder = folder;
  options.show = SW_SHOWNORMAL;
  ui::StartedProcess started = ui::StartProcess(commandLine, options);
  if (!started) return false;
  mark = ProcessMark(started.process.get(), started.id);
  return true;
}

constexpr const char* kStartedTrayKey = "TrayStarted";

// The mark of the process that owns the tray's window, or "" when none runs.
std::string RunningTrayMark() {
  // Only the first window of the class is checked. No window or a failed OpenProcess gives an
  // empty string, which never equals a non-empty remembered mark.
  HWND window = FindWindowA(TrayProgram().windowClass, nullptr);
  if (!window) return std::string();
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  win::Handle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  return process ? ProcessMark(process.get(), pid) : std::string();
}

bool RunValueExists(const TraySetup& setup, const char* name) {
  win::RegKey key = win::OpenKey(setup.runRoot, setup.runKey.c_str(), KEY_QUERY_VALUE);
  return key && RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void WriteTrayAutostartOff(const std::string& installDir) {
  // Writes into the memory optimizer's own ini under its OPTIONS section, apart from the hub's
  // settings file.
  std::string ini = WithSlash(installDir) + "tdmk\\tidemarkpro.ini";
  WritePrivateProfileStringA("OPTIONS", "Autostart", "0", ini.c_str());
}

}  // namespace

HubOptions ReadHubOptions(const std::string& ini) {
  HubOptions o;
  o.alwaysOnTop = ReadInt(ini, "AlwaysOnTop", 0) != 0;
  o.magnetWindow = ReadInt(ini, "MagnetWindow", 0) != 0;
  o.playSounds = ReadInt(ini, "PlaySounds", 0) != 0;
  o.savePositions = ReadInt(ini, "SavePositions", 0) != 0;
  o.suppressSaver = ReadInt(ini, "SuppressSaver", 0) != 0;
  o.closeWindow = ReadInt(ini, "CloseWindow", 0) != 0;
  o.top = ReadInt(ini, "Top", 0);
  o.left = ReadInt(ini, "Left", 0);
  o.winMinimized = ReadInt(ini, "WinMinimized", 0) != 0;
  o.systemTray = ReadInt(ini, "SystemTray", 0) != 0;
  // These defaults differ from the rest: a missing Transparent reads as 93 and a missing ClearFont
  // as on.
  o.transparent = ReadInt(ini, "Transparent", 93);
  o.clearFont = ReadInt(ini, "ClearFont", 1) != 0;
  return o;
}

bool ReadFlag(const std::string& ini, const char* key, bool fallback) {
  return ReadInt(ini, key, fallback ? 1 : 0) != 0;
}

void WriteFlag(const std::string& ini, const char* key, bool on) {
  WritePrivateProfileStringA(kOptionsSection, key, on ? "1" : "0", ini.c_str());
}

bool ToggleFlag(const std::string& ini, const char* key) {
  // A missing key reads as off, so the first toggle writes 1 and returns true.
  bool on = !ReadFlag(ini, key);
  WriteFlag(ini, key, on);
  return on;
}

void SavePosition(const std::string& ini, int x, int y) {
  WritePrivateProfileStringA(kOptionsSection, "Top", std::to_string(x).c_str(), ini.c_str());
  WritePrivateProfileStringA(kOptionsSection, "Left", std::to_string(y).c_str(), ini.c_str());
}

WindowRect HubWindowRect(const HubOptions& options, bool compact, int screenWidth, int screenHeight,
                         int statusHeight, int menuHeight, int captionHeight) {
  WindowRect r;
  r.width = compact ? 225 : 800;
  // Example: status 20, menu 20 and caption 19 give a height of 520; without saved positions, a
  // 1024 by 768 screen places the window at (112, 119), compact or not.
  r.height = statusHeight + menuHeight + captionHeight + 461;
  if (options.savePositions) {
    r.x = options.top;
    r.y = options.left;
  } else {
    r.x = screenWidth / 2 - 400;
    r.y = screenHeight / 2 - 265;
  }
  return r;
}

// The switch is read once, at construction, so Restore puts back the state from before any
// Suppress call.
ScreenSaverState::ScreenSaverState() { SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &wasActive_, 0); }

ScreenSaverState::~ScreenSaverState() { Restore(); }

void ScreenSaverState::Suppress(bool suppress) {
  // SPIF_SENDCHANGE broadcasts the change; the remembered state is untouched, so any number of
  // calls is undone by one Restore.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, suppress ? FALSE : TRUE, nullptr, SPIF_SENDCHANGE);
}

void ScreenSaverState::Restore() {
  // restored_ makes an explicit Restore and the destructor's later call put the state back only
  // once.
  if (restored_) return;
  restored_ = true;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(wasActive_), nullptr, SPIF_SENDCHANGE);
}

bool WriteSuiteKey(const std::string& installDir, const char* company, const char* copyright, HKEY root,
                   const char* keyPath) {
  HKEY raw = nullptr;
  if (RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
    return false;
  win::RegKey key(raw);
  bool ok = SetText(key.get(), "Path", WithSlash(installDir));
  // Each SetText comes before && ok, so every value is still attempted after an earlier one
  // failed, and the result is true only when all four were written.
  ok = SetText(key.get(), "Version", "2008") && ok;
  ok = SetText(key.get(), "Company", company ? company : "") && ok;
  ok = SetText(key.get(), "Copyright", copyright ? copyright : "") && ok;
  return ok;
}

std::string TrayPath(const std::string& installDir) { return WithSlash(installDir) + TrayProgram().relativePath; }

bool TrayRunning() { return FindWindowA(TrayProgram().windowClass, nullptr) != nullptr; }

bool TrayOn(const TraySetup& setup) {
  std::string path = TrayPath(setup.installDir);
  std::string quoted = QuotedPath(path);
  bool started = false;
  if (!TrayRunning()) {
    // The path always contains a backslash from the tray's relative path, so this is the tray's
    // folder.
    std::string folder = path.substr(0, path.find_last_of('\\'));
    std::string mark;
    // With a start seam no mark is produced, so nothing is remembered and TrayOffAtStart will
    // later leave that tray running.
    started = setup.start ? setup.start(quoted, folder) : StartTray(quoted, folder, mark);
    if (started && !mark.empty() && !setup.settingsFile.empty())
      WritePrivateProfileStringA(kOptionsSection, kStartedTrayKey, mark.c_str(), setup.settingsFile.c_str());
  }
  HKEY raw = nullptr;
  // The Run value is written whether or not a tray was started now, and a key that cannot be
  // created is ignored.
  if (RegCreateKeyExA(setup.runRoot, setup.runKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) ==
      ERROR_SUCCESS) {
    win::RegKey key(raw);
    SetText(key.get(), "OmbrellTray", quoted);
  }
  WriteTrayAutostartOff(setup.installDir);
  return started;
}

void TrayOff(const TraySetup& setup) {
  // Signals any running tray, whoever started it, and forgets the remembered mark by deleting its
  // entry with a null value.
  SignalOutsideProgram(TrayProgram().windowClass);
  if (!setup.settingsFile.empty())
    WritePrivateProfileStringA(kOptionsSection, kStartedTrayKey, nullptr, setup.settingsFile.c_str());
  win::RegKey key = win::OpenKey(setup.runRoot, setup.runKey.c_str(), KEY_SET_VALUE);
  if (key) {
    RegDeleteValueA(key.get(), "OmbrellTray");
    // Both Run values are removed here, the memory optimizer's too, unlike TrayOffAtStart.
    RegDeleteValueA(key.get(), "TidemarkPro");
  }
  WriteTrayAutostartOff(setup.installDir);
}

bool TrayOffAtStart(const TraySetup& setup) {
  if (win::RegKey key = win::OpenKey(setup.runRoot, setup.runKey.c_str(), KEY_SET_VALUE))
    RegDeleteValueA(key.get(), "OmbrellTray");
  if (setup.settingsFile.empty()) return false;
  // 64 characters hold a mark: at most 10 pid digits, the slash and 20 time digits.
  char remembered[64] = {};
  GetPrivateProfileStringA(kOptionsSection, kStartedTrayKey, "", remembered, sizeof remembered,
                           setup.settingsFile.c_str());
  if (!remembered[0]) return false;
  // The mark is deleted before the comparison, so it is used at one start only, even when it does
  // not match.
  WritePrivateProfileStringA(kOptionsSection, kStartedTrayKey, nullptr, setup.settingsFile.c_str());
  if (RunningTrayMark() != remembered) return false;  // not the tray the hub started
  return SignalOutsideProgram(TrayProgram().windowClass);
}

bool TrayAutostartOn(const TraySetup& setup) {
  // Either value counts, so autostart is reported as on even when only the memory optimizer set it
  // up.
  return RunValueExists(setup, "OmbrellTray") || RunValueExists(setup, "TidemarkPro");
}

}  // namespace hub
