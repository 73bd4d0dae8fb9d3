#pragma once
// ombrell's application shell: the command-line switches, the main window of
// class "OMBRELLClass" with its program buttons, pages, menus, options and
// system page, and the message loop. WinMain only calls OmbrellMain; tests
// create the real window in their own process with StartOmbrell.
#include <windows.h>

#include <functional>
#include <string>

#include "hub/ramdrive.h"

namespace hubapp {

// What reaches outside the process, replaceable by tests. Every member left
// empty means the real system call.
struct HubSeams {
  // Opens a program or file with the shell ("open", shown normally).
  std::function<bool(const std::string& file, const std::string& arguments, const std::string& folder)> open;
  // Message boxes (text, caption, MB_* flags); returns the button pressed.
  std::function<int(const std::string& text, const std::string& caption, UINT flags)> messageBox;
  // ExitWindowsEx for the reboot.
  std::function<BOOL(UINT flags, DWORD reason)> exitWindows;
  // Runs the device console for the RAM-drive actions.
  hub::ToolRunner runTool;
  // Where the pool sizes, the suite key and the tray's Run values live.
  HKEY poolRoot = HKEY_LOCAL_MACHINE;
  std::string poolKey = hub::kMemoryManagementKey;
  HKEY suiteRoot = HKEY_LOCAL_MACHINE;
  std::string suiteKey;  // empty: the suite key
  HKEY runRoot = HKEY_CURRENT_USER;
  std::string runKey;    // empty: the Run key
};
void SetHubSeams(const HubSeams& seams);

inline constexpr const char* kHubClass = "OMBRELLClass";

// The installation folder (with a trailing backslash) of `exePath`, or of the
// running executable when null.
std::string InstallFolderOf(const char* exePath);

// Runs the switch of `commandLine` ("-i", "-u", "-r" as whole arguments) for
// the installation folder of `exePath`. False when the line holds none (the
// window starts); otherwise true with the process's exit code in `exitCode`.
bool RunCommandLineSwitch(const char* commandLine, const char* exePath, int& exitCode);

// Registers the class, creates and shows the main window of the hub installed
// beside `exePath` (null: the running executable). Null when it failed.
HWND StartOmbrell(HINSTANCE instance, const char* exePath = nullptr);

// The message loop of the hub's window (dialog keys and accelerators).
int RunOmbrellLoop();

// The whole program: a switch, or the window and its message loop.
int OmbrellMain(HINSTANCE instance);

// How many sounds were started since the process began (each on its own thread).
int SoundsStarted();

}  // namespace hubapp
