/*
 * Holds the hub's shared state: its install paths, the replaceable seams and a count of sounds
 * started. It also holds the helpers the other hub files call: language lookup, shell opening,
 * message boxes and sounds. Each helper uses its seam when one is set and the real system call
 * otherwise. Lang reads the language file from the stored paths, so SetPaths must run before any
 * lookup. OmbrellMain first tries a command-line switch, which sets the paths and runs without a
 * window; only when the line holds none does the main window start.
 */
#include "hub/hub_app.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <thread>

#include "hub/actions.h"
#include "hub/cmdline.h"
#include "hub/hub_internal.h"
#include "hub/hub_res.h"
#include "ui/format.h"
#include "ui/language.h"
#include "ui/syserror.h"

namespace hubapp {

namespace {
HubPaths g_paths;
HubSeams g_seams;
std::atomic<int> g_sounds{0};
}  // namespace

HubPaths& Paths() { return g_paths; }

std::string InstallFolderOf(const char* exePath) {
  std::string path;
  if (exePath) {
    path = exePath;
  } else {
    std::string buffer(MAX_PATH * 4, '\0');
    DWORD n = GetModuleFileNameA(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    // A failed call returns 0 and a truncated one returns the buffer size. Either way the path
    // stays empty, so the folder below becomes ".\".
    path = buffer.substr(0, n < buffer.size() ? n : 0);
  }
  size_t slash = path.find_last_of('\\');
  // The trailing backslash is kept: "C:\Tools\hub.exe" gives "C:\Tools\", and a name without any
  // backslash gives ".\".
  return slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
}

void SetPaths(const char* exePath) {
  g_paths.installDir = InstallFolderOf(exePath);
  g_paths.settingsFile = g_paths.installDir + "ombrell.ini";
  g_paths.languageFile = g_paths.installDir + "lang\\default.lng";
}

void SetHubSeams(const HubSeams& seams) { g_seams = seams; }
const HubSeams& Seams() { return g_seams; }

std::string Lang(const char* key) {
  char buffer[lang::kTextSize];
  // Lookup writes into this stack buffer. The text is copied into the returned std::string before
  // the buffer goes out of scope.
  return lang::Lookup(lang::kOmbrell, g_paths.languageFile.c_str(), key, buffer);
}

std::string Lang(int key) { return Lang(std::to_string(key).c_str()); }

std::string MenuText(int key) {
  std::string text = Lang(key);
  // Language files spell a tab as the two characters backslash and t. Each is replaced in place,
  // so "Open\tCtrl+O" gets a real tab, and the search resumes just past it.
  for (size_t at = text.find("\\t"); at != std::string::npos; at = text.find("\\t", at + 1)) text.replace(at, 2, "\t");
  return text;
}

bool OpenWithShell(const std::string& file, const std::string& arguments, const std::string& folder) {
  if (g_seams.open) return g_seams.open(file, arguments, folder);
  return ShellOpenQuiet(nullptr, file, arguments, folder);
}

int HubMessage(HWND owner, int textKey, int captionKey, UINT flags) {
  std::string text = Lang(textKey);
  std::string caption = Lang(captionKey);
  if (g_seams.messageBox) return g_seams.messageBox(text, caption, flags);
  return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

void PlayHubSound(HINSTANCE instance, int id) {
  // The count rises before the thread exists, so SoundsStarted includes this sound even if the
  // thread has not run yet.
  ++g_sounds;
  // The thread only starts the sound: SND_ASYNC returns at once.
  std::thread([instance, id] {
    PlaySoundA(MAKEINTRESOURCEA(id), instance, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
  }).detach();
}

int SoundsStarted() { return g_sounds.load(); }

namespace {

// The "-r" question: system-modal, with the hub's own icon.
bool AskRebootAfterInstall() {
  std::string text = Lang(77);
  std::string caption = Lang(76);
  // Through the seam only text, caption and flags pass, so the custom icon and hInstance below
  // apply only to the real box.
  if (g_seams.messageBox) return g_seams.messageBox(text, caption, MB_YESNO | MB_SYSTEMMODAL | MB_USERICON) == IDYES;
  MSGBOXPARAMSA box{};
  box.cbSize = sizeof box;
  box.hInstance = GetModuleHandleA(nullptr);
  box.lpszText = text.c_str();
  box.lpszCaption = caption.c_str();
  box.dwStyle = MB_YESNO | MB_SYSTEMMODAL | MB_USERICON;
  box.lpszIcon = MAKEINTRESOURCEA(IDI_OMBRELL);
  return MessageBoxIndirectA(&box) == IDYES;
}

}  // namespace

void TellSettingsNotSaved(HWND owner) {
  std::string text = FormatText(Lang(200).c_str(), {g_paths.settingsFile});
  std::string caption = Lang(198);
  if (g_seams.messageBox) g_seams.messageBox(text, caption, MB_OK | MB_ICONERROR);
  else MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

hub::RamDriveSetup RamDriveSetupNow() {
  hub::RamDriveSetup setup;
  setup.installDir = g_paths.installDir;
  setup.settingsFile = g_paths.settingsFile;
  setup.poolRoot = g_seams.poolRoot;
  setup.poolKey = g_seams.poolKey;
  if (g_seams.runTool) setup.run = g_seams.runTool;
  return setup;
}

bool RunCommandLineSwitch(const char* commandLine, const char* exePath, int& exitCode) {
  hub::Switch action = hub::ParseSwitch(commandLine);
  if (action == hub::Switch::None) return false;
  // Paths are set only once a switch is found. RamDriveSetupNow and the language lookups below
  // then read this install folder.
  SetPaths(exePath);
  hub::SwitchSetup setup;
  setup.ramDrive = RamDriveSetupNow();
  // Without a window there is nothing to keep answering while the tool runs.
  if (!g_seams.runTool) setup.ramDrive.run = hub::HiddenToolRunner(120000, false);
  setup.askReboot = AskRebootAfterInstall;
  setup.report = [](hub::RamDriveResult result) {
    // Only this result is shown, with no owner window. The other failures reach the caller through
    // the exit code alone.
    if (result == hub::RamDriveResult::SettingsNotSaved) TellSettingsNotSaved(nullptr);
  };
  setup.exitWindows = g_seams.exitWindows;
  exitCode = hub::RunSwitch(action, setup);
  return true;
}

int OmbrellMain(HINSTANCE instance) {
  int exitCode = 0;
  // A switch ends the program with its exit code before any window is created.
  if (RunCommandLineSwitch(GetCommandLineA(), nullptr, exitCode)) return exitCode;
  if (!StartOmbrell(instance)) return 1;
  return RunOmbrellLoop();
}

}  // namespace hubapp
