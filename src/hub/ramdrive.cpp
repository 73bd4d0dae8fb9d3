/*
 * Installs and removes two drivers with devcon.exe from the driver folder below the installation,
 * and preserves two pool-size registry values around them. Install checks the package and keeps
 * the current pool values in the settings file before overwriting them. It then removes earlier
 * drivers, writes a free drive letter into quenvol.inf, and installs quenvol, then dalvdrv.
 * Removal runs the tool's remove steps and puts the kept values back. Every tool run goes through
 * the setup's run callback, for which HiddenToolRunner supplies a hidden runner that can pump
 * messages, and ExitCodeFor maps each outcome to a process exit code.
 */
#include "hub/ramdrive.h"

#include <cstdlib>
#include <vector>

#include "ui/files.h"
#include "ui/messagewait.h"
#include "ui/startprocess.h"
#include "ui/win32_handles.h"

namespace hub {
namespace {

std::string WithSlash(const std::string& folder) {
  if (!folder.empty() && folder.back() != '\\') return folder + "\\";
  return folder;
}

RamDriveResult CheckPackage(const std::string& driverFolder) {
  // The tool is checked before the inf files, so a package missing both reports ToolMissing.
  if (!FileExists(driverFolder + "devcon.exe")) return RamDriveResult::ToolMissing;
  if (!FileExists(driverFolder + "quenvol.inf") || !FileExists(driverFolder + "dalvdrv.inf"))
    return RamDriveResult::InfMissing;
  return RamDriveResult::Done;
}

// Runs the device console with `arguments` in the driver folder. Install
// steps fail on exit codes above 1; removal steps only need to have run
// (nothing to remove is not an error).
RamDriveResult Step(const RamDriveSetup& setup, const std::string& driverFolder, const char* arguments,
                    bool checkExitCode) {
  ToolCall call{driverFolder + "devcon.exe", arguments, driverFolder};
  DWORD exitCode = 0;
  // A missing run callback counts the same as a tool that could not be started.
  if (!setup.run || !setup.run(call, exitCode)) return RamDriveResult::ToolNotStarted;
  if (checkExitCode && exitCode > 1) return RamDriveResult::ToolFailed;
  return RamDriveResult::Done;
}

DWORD LogicalDrives(const RamDriveSetup& setup) {
  if (setup.logicalDrives) return setup.logicalDrives();
  // These flags keep Windows from showing error dialogs during the drive query; the previous mode
  // is put back right after.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  DWORD drives = GetLogicalDrives();
  SetErrorMode(previous);
  return drives;
}

// A kept pool value: "none" when the value did not exist, else its decimal number.
constexpr const char* kNoValue = "none";

bool ReadPoolValue(HKEY key, const char* name, DWORD& value) {
  DWORD type = 0, size = sizeof value;
  // Only a REG_DWORD of exactly four bytes counts; any other type or size is treated as absent and
  // kept as none.
  return key && RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof value;
}

void SetPoolValue(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::string KeptValue(const std::string& ini, const char* name) {
  char text[32] = {};
  GetPrivateProfileStringA(kPoolSection, name, "", text, sizeof text, ini.c_str());
  return text;
}

// Keeps the sizes found and reads each one back: false when the settings file
// does not hold them afterwards (read-only, full disk, no folder).
bool KeepPoolValues(const RamDriveSetup& setup, HKEY key) {
  for (const char* name : {kPagedPool, kNonPagedPool}) {
    // Skipping an already kept name keeps a second install from recording the values the first
    // install wrote in place of the originals.
    if (!KeptValue(setup.settingsFile, name).empty()) continue;  // kept by an earlier install
    DWORD value = 0;
    std::string text = ReadPoolValue(key, name, value) ? std::to_string(value) : kNoValue;
    WritePrivateProfileStringA(kPoolSection, name, text.c_str(), setup.settingsFile.c_str());
    // Flushing and reading back detects a file that was not written, and install then stops before
    // the registry is changed.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, setup.settingsFile.c_str());  // flush the cache
    if (KeptValue(setup.settingsFile, name) != text) return false;
  }
  return true;
}

void RestorePoolValues(const RamDriveSetup& setup, HKEY key) {
  for (const char* name : {kPagedPool, kNonPagedPool}) {
    std::string kept = KeptValue(setup.settingsFile, name);
    // With no record, only a value equal to the one install writes is set to 0; any other value
    // stays.
    if (kept.empty()) {
      DWORD value = 0;
      if (ReadPoolValue(key, name, value) && value == 0xFFFFFFFFu) SetPoolValue(key, name, 0);
      continue;
    }
    if (kept == kNoValue) {
      RegDeleteValueA(key, name);
    } else {
      char* end = nullptr;
      // The whole text must parse: 4096 is written back, while 12x leaves the registry value
      // untouched. Either way the kept entry is deleted below.
      unsigned long value = std::strtoul(kept.c_str(), &end, 10);
      if (end && *end == '\0') SetPoolValue(key, name, static_cast<DWORD>(value));
    }
    WritePrivateProfileStringA(kPoolSection, name, nullptr, setup.settingsFile.c_str());
  }
}

RamDriveResult RemoveDrivers(const RamDriveSetup& setup, const std::string& driverFolder) {
  // Exit codes are not checked, so removing drivers that are not installed still succeeds. dalvdrv
  // is skipped only when the tool could not run for quenvol.
  RamDriveResult result = Step(setup, driverFolder, "remove quenvol", false);
  if (result != RamDriveResult::Done) return result;
  return Step(setup, driverFolder, "remove dalvdrv", false);
}

}  // namespace

bool RunToolHidden(const ToolCall& call, DWORD& exitCode, DWORD timeoutMs, bool pumpMessages) {
  exitCode = 0;
  ui::StartOptions options;
  options.program = call.program;
  options.folder = call.folder;
  options.show = SW_HIDE;
  options.flags = CREATE_NO_WINDOW;
  ui::StartedProcess started = ui::StartProcess(ui::QuotedCommand(call.program, call.arguments), options);
  if (!started) return false;
  HANDLE process = started.process.get();
  // A quit request seen while waiting is posted again for the owner's message
  // loop; from then on the wait no longer pumps but still lets the tool end.
  if (pumpMessages) ui::WaitWhilePumping(process, timeoutMs, {}, true);
  else WaitForSingleObject(process, timeoutMs);
  // A tool still running after the timeout gives false, which Step turns into ToolNotStarted; the
  // tool itself is not ended.
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(process, &exitCode) != 0;
}

ToolRunner HiddenToolRunner(DWORD timeoutMs, bool pumpMessages) {
  // Captures the timeout and the pump choice by value, so the runner stays usable after this
  // function returns.
  return [timeoutMs, pumpMessages](const ToolCall& call, DWORD& exitCode) {
    return RunToolHidden(call, exitCode, timeoutMs, pumpMessages);
  };
}

int ExitCodeFor(RamDriveResult result) {
  switch (result) {
    case RamDriveResult::Done: return 0;
    case RamDriveResult::ToolMissing: return 2;
    case RamDriveResult::InfMissing: return 3;
    case RamDriveResult::ToolNotStarted: return 4;
    case RamDriveResult::ToolFailed: return 5;
    case RamDriveResult::Cancelled: return 1;
    case RamDriveResult::SettingsNotSaved: return 7;
  }
  return 1;
}

std::string DriverFolder(const std::string& installDir) { return WithSlash(installDir) + "dlvt\\drvrs\\i386\\"; }

char FreeDriveLetter(DWORD logicalDrives) {
  char letter = 'Z';
  bool found = false;
  // The loop keeps overwriting, so the highest free letter wins. For example, only Z in use gives
  // Y, and A, C and D in use give Z; with all 26 in use the fallback is Z as well.
  for (int i = 0; i < 26; ++i)
    if (!(logicalDrives & (1u << i))) {
      letter = static_cast<char>('A' + i);
      found = true;
    }
  return found ? letter : 'Z';
}

RamDriveResult CheckRamDrivePackage(const std::string& installDir) { return CheckPackage(DriverFolder(installDir)); }

RamDriveResult RamDriveFromMenu(bool install, const RamDriveSetup& setup, const std::function<bool()>& confirm) {
  RamDriveResult result = CheckRamDrivePackage(setup.installDir);
  if (result != RamDriveResult::Done) return result;
  // The package is checked before asking, so the user is not asked to confirm a step that cannot
  // run; a missing confirm callback means Cancelled.
  if (!confirm || !confirm()) return RamDriveResult::Cancelled;
  return install ? InstallRamDrive(setup) : RemoveRamDrive(setup);
}

RamDriveResult InstallRamDrive(const RamDriveSetup& setup) {
  std::string driverFolder = DriverFolder(setup.installDir);
  RamDriveResult result = CheckPackage(driverFolder);
  if (result != RamDriveResult::Done) return result;

  {
    HKEY raw = nullptr;
    // A key that cannot be created or opened is skipped, and the drivers are then installed
    // without keeping or changing pool values.
    RegCreateKeyExA(setup.poolRoot, setup.poolKey.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                    &raw, nullptr);
    win::RegKey key(raw);
    if (key) {
      if (!KeepPoolValues(setup, key.get())) return RamDriveResult::SettingsNotSaved;
      // The values are overwritten only after the originals were kept and read back.
      SetPoolValue(key.get(), kPagedPool, 0xFFFFFFFFu);
      SetPoolValue(key.get(), kNonPagedPool, 0xFFFFFFFFu);
    }
  }

  // Earlier drivers are removed first, so the install steps do not meet drivers that are already
  // present.
  result = RemoveDrivers(setup, driverFolder);
  if (result != RamDriveResult::Done) return result;

  char letter[8];
  // Writes the letter in quotes, such as "Z:", as the DrvLtr entry of the inf's Strings section.
  // The 8-byte buffer holds those four characters and the null.
  wsprintfA(letter, "\"%c:\"", FreeDriveLetter(LogicalDrives(setup)));
  WritePrivateProfileStringA("Strings", "DrvLtr", letter, (driverFolder + "quenvol.inf").c_str());

  // An exit code above 1 fails the install, and dalvdrv is not installed when quenvol failed.
  result = Step(setup, driverFolder, "install quenvol.inf quenvol", true);
  if (result != RamDriveResult::Done) return result;
  return Step(setup, driverFolder, "install dalvdrv.inf dalvdrv", true);
}

RamDriveResult RemoveRamDrive(const RamDriveSetup& setup) {
  std::string driverFolder = DriverFolder(setup.installDir);
  RamDriveResult result = CheckPackage(driverFolder);
  if (result != RamDriveResult::Done) return result;
  result = RemoveDrivers(setup, driverFolder);
  if (result != RamDriveResult::Done) return result;
  win::RegKey key = win::OpenKey(setup.poolRoot, setup.poolKey.c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE);
  // Pool values are restored only after both removals ran, and a missing key still returns Done.
  if (key) RestorePoolValues(setup, key.get());
  return RamDriveResult::Done;
}

}  // namespace hub
