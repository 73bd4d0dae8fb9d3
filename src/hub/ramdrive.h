#pragma once
// Installing and removing the RAM-drive driver through the device console
// ("devcon.exe" in the driver folder dlvt\drvrs\i386\ of the installation
// folder), and the program runner both use.
//
// Nothing is changed unless the tool and both information files ("quenvol.inf",
// "dalvdrv.inf") are present. The pool sizes that installing raises are kept in
// the hub's settings file (section "RAMDRIVE") and put back on removal.
#include <windows.h>

#include <functional>
#include <string>

namespace hub {

// One run of an outside tool: the program's full path, its arguments and the
// folder it starts in.
struct ToolCall {
  std::string program;
  std::string arguments;
  std::string folder;
};

// Runs a tool and waits for it. True when it started and ended; `exitCode` is
// then its exit code.
using ToolRunner = std::function<bool(const ToolCall& call, DWORD& exitCode)>;

// Starts the tool hidden (its path quoted on the command line) and waits at
// most `timeoutMs` for it to end. With `pumpMessages` the calling thread's
// messages are dispatched while waiting, so a window on it keeps answering
// (its owner must keep a second action from starting meanwhile). False when
// the tool cannot be started or has not ended in time (it is left running).
bool RunToolHidden(const ToolCall& call, DWORD& exitCode, DWORD timeoutMs, bool pumpMessages);

// RunToolHidden as a ToolRunner.
ToolRunner HiddenToolRunner(DWORD timeoutMs = 120000, bool pumpMessages = true);

// The system's pool-size key below HKEY_LOCAL_MACHINE.
inline constexpr const char* kMemoryManagementKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
// Settings-file section and keys that keep the pool sizes found before installing.
inline constexpr const char* kPoolSection = "RAMDRIVE";
inline constexpr const char* kPagedPool = "PagedPoolSize";
inline constexpr const char* kNonPagedPool = "NonPagedPoolSize";

struct RamDriveSetup {
  std::string installDir;    // installation folder, with or without a trailing backslash
  std::string settingsFile;  // the hub's "ombrell.ini"
  HKEY poolRoot = HKEY_LOCAL_MACHINE;
  std::string poolKey = kMemoryManagementKey;
  ToolRunner run = HiddenToolRunner();
  // The logical drives as a bit mask (bit 0 = A:); null: GetLogicalDrives
  // with the system's error dialogs suppressed.
  std::function<DWORD()> logicalDrives;
};

enum class RamDriveResult {
  Done,            // every step ran
  ToolMissing,     // devcon.exe is not in the driver folder: nothing changed
  InfMissing,      // quenvol.inf or dalvdrv.inf is missing: nothing changed
  ToolNotStarted,  // the tool could not be started or did not end in time
  ToolFailed,      // an install step ended with an exit code above 1
  Cancelled,       // the user answered No: nothing changed
  SettingsNotSaved,  // the pool sizes found could not be kept in the settings file: nothing changed
};

// Exit code of the "-i" and "-u" switches for a result: 0 for Done, 2 to 5
// for the failures in the order above, 1 for Cancelled, 7 for SettingsNotSaved.
int ExitCodeFor(RamDriveResult result);

// installation folder + "dlvt\drvrs\i386\".
std::string DriverFolder(const std::string& installDir);

// The last letter from A to Z whose bit is clear in `logicalDrives`; 'Z' when
// every letter is taken.
char FreeDriveLetter(DWORD logicalDrives);

// Done when devcon.exe, quenvol.inf and dalvdrv.inf are in the driver
// folder, else ToolMissing or InfMissing.
RamDriveResult CheckRamDrivePackage(const std::string& installDir);

// The menu's install (`install` true) or removal: checks the package first
// (a missing piece is returned before anything is asked), then asks
// `confirm` (the Yes/No question; null counts as No) and only on Yes runs
// InstallRamDrive or RemoveRamDrive.
RamDriveResult RamDriveFromMenu(bool install, const RamDriveSetup& setup, const std::function<bool()>& confirm);

// After checking the package: keeps the current pool sizes (once, so that a
// second install does not keep its own values) and reads them back from the
// settings file; when that fails nothing is changed (SettingsNotSaved), since
// removal could not put the sizes back. Then sets both to 0xFFFFFFFF,
// runs "remove quenvol" and "remove dalvdrv", writes the free letter as
// "\"X:\"" to Strings/DrvLtr of quenvol.inf, then runs
// "install quenvol.inf quenvol" and "install dalvdrv.inf dalvdrv". Exit codes
// 0 and 1 (reboot needed) of the install steps count as success; the first
// failing step ends the action.
RamDriveResult InstallRamDrive(const RamDriveSetup& setup);

// After checking the package: runs "remove quenvol" and "remove dalvdrv",
// then puts back the pool sizes kept at install (a value that did not exist
// is deleted again). Without kept sizes only a value of 0xFFFFFFFF is reset
// to 0 (the system's own choice); other values are left alone.
RamDriveResult RemoveRamDrive(const RamDriveSetup& setup);

}  // namespace hub
