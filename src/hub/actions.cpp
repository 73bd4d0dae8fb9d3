/*
 * Runs the hub's command-line switches and the reboot. RunSwitch either installs or removes the
 * RAM drive, closing the tray companion first for an install, or asks before rebooting. Reboot
 * enables the shutdown privilege before requesting the restart. Each outside step comes from the
 * passed setup, with the real system call used when it is empty.
 */
#include "hub/actions.h"

#include "hub/launch.h"
#include "ui/win32_handles.h"

namespace hub {

bool Reboot(const std::function<BOOL(UINT, DWORD)>& exitWindows) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  win::Handle token(raw);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) return false;
  // AdjustTokenPrivileges can succeed while granting nothing and report that only through the last
  // error. The error is therefore cleared here and checked after the call.
  SetLastError(ERROR_SUCCESS);
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
  if (GetLastError() != ERROR_SUCCESS) return false;  // e.g. ERROR_NOT_ALL_ASSIGNED
  BOOL accepted = exitWindows ? exitWindows(EWX_REBOOT, 0) : ExitWindowsEx(EWX_REBOOT, 0);
  return accepted != FALSE;
}

int RunSwitch(Switch action, const SwitchSetup& setup) {
  switch (action) {
    case Switch::None:
      return 0;
    case Switch::Install:
    case Switch::Remove: {
      if (action == Switch::Install) {
        if (setup.closeTray) setup.closeTray();
        else SignalOutsideProgram(TrayProgram().windowClass);
      }
      RamDriveResult result =
          action == Switch::Install ? InstallRamDrive(setup.ramDrive) : RemoveRamDrive(setup.ramDrive);
      if (setup.report) setup.report(result);
      return ExitCodeFor(result);
    }
    case Switch::Reboot:
      if (!setup.askReboot || !setup.askReboot()) return 0;
      return Reboot(setup.exitWindows) ? 0 : kRebootFailedExitCode;
  }
  return 0;
}

}  // namespace hub
