#pragma once
// The hub's command-line actions ("-i", "-u", "-r") and the reboot, with the
// parts that reach outside the process passed in, so that a caller (the menu
// commands, the switches, the tests) decides how the user is asked and how the
// system is restarted.
#include <windows.h>

#include <functional>

#include "hub/cmdline.h"
#include "hub/ramdrive.h"

namespace hub {

// Enables "SeShutdownPrivilege" in the process token and, when that succeeds
// without error, calls `exitWindows(EWX_REBOOT, 0)` (null: ExitWindowsEx).
// True when the reboot was requested and accepted.
bool Reboot(const std::function<BOOL(UINT flags, DWORD reason)>& exitWindows = nullptr);

struct SwitchSetup {
  RamDriveSetup ramDrive;
  // "-i" first ends a running tray companion. Null: WM_DESTROY and WM_QUIT
  // posted to its window.
  std::function<void()> closeTray;
  // "-r": the Yes/No question; true for Yes. Null: no reboot.
  std::function<bool()> askReboot;
  std::function<BOOL(UINT flags, DWORD reason)> exitWindows;
  // Told the result of "-i" and "-u" before the exit code is returned (may be
  // empty), so that a failure the user must know of can be shown.
  std::function<void(RamDriveResult result)> report;
};

// Exit code of "-r" when the reboot was wanted but could not be requested.
inline constexpr int kRebootFailedExitCode = 6;

// Runs one switch and returns the process's exit code: for "-i" and "-u" that
// of ExitCodeFor (0 only when every step ran); for "-r" 0 unless the reboot
// was wanted and failed. None does nothing and gives 0.
int RunSwitch(Switch action, const SwitchSetup& setup);

}  // namespace hub
