#pragma once
// Installed services and drivers through the service control manager, without
// any window. Every call asks only for the access its action needs, so a
// limited user still gets the list. Boot- and system-start entries (start
// types 0 and 1) are never deleted and never get another start type: a wrong
// change there can leave the machine unable to start.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

namespace procs {

// Start type not known (the configuration could not be read).
inline constexpr DWORD kUnknownStartType = 0xFFFFFFFF;

struct ServiceRow {
  DWORD pid = 0;               // 0 for a service that does not run
  std::string name;            // service name
  std::string displayName;
  DWORD serviceType = 0;
  DWORD state = 0;             // SERVICE_STOPPED (1) .. SERVICE_PAUSED (7)
  DWORD startType = kUnknownStartType;
  std::string description;     // full length
  std::string programPath;     // full length
};

// The "OPTIONS"/"Services" filter (0..4) as a service type mask:
// 0 all Win32 services (0x30), 1 drivers (0x0B), 2 kernel drivers (0x01),
// 3 own-process (0x10), 4 shared-process (0x20). Other values give 0x30.
DWORD ServiceTypeMask(int filter);
// Language keys of the filter's label ("1464".."1468"), of a state
// ("1404".."1410") and of a start type ("1411".."1415"); 0 when unknown.
int FilterLabelKey(int filter);
int StateTextKey(DWORD state);
int StartTypeTextKey(DWORD startType);

// Lists every service of the type mask in all states, with its configuration
// and description, however many there are. Polls `stop` between services.
// False when the service control manager cannot be opened.
bool EnumerateServices(DWORD typeMask, const std::function<void(const ServiceRow&)>& found,
                       const std::atomic<bool>* stop = nullptr);

// True for the start types no command may touch (0 boot, 1 system).
bool IsProtectedStartType(DWORD startType);

// The program path of a new service, in double quotes so that blanks in it
// cannot make the system start another program ("C:\Program.exe").
std::string QuoteProgramPath(const std::string& path);

enum class ServiceOutcome {
  // start
  StartOpenFailed, StartQueryFailed, AlreadyRunning, StartConfigFailed, EnableFailed, StartFailed,
  StartWaitFailed, Started, NotStarted,
  // stop
  StopOpenFailed, StopQueryFailed, AlreadyStopped, StopFailed, StopWaitFailed, Stopped, NotStopped,
  // delete
  Deleted, NotDeleted, UndoExportFailed,
  // install
  Installed, InstallFailed,
  // start type
  StartTypeChanged, StartTypeFailed, DatabaseLocked,
  // delete and start type: boot- or system-start entry left alone
  RefusedBootOrSystem,
};

// The warning's text and caption keys of an outcome; {0, 0} for the outcomes
// that end without a message (EnableFailed, DatabaseLocked, StartTypeChanged,
// StartTypeFailed) and for the refusals, whose texts the caller chooses.
struct MessageKeys {
  int text = 0;
  int caption = 0;
};
MessageKeys OutcomeMessage(ServiceOutcome outcome);

// Start: a disabled service is set to on-demand start first; waits while the
// service reports start pending, as long as its checkpoint keeps growing.
ServiceOutcome StartServiceNamed(const std::string& name);
ServiceOutcome StopServiceNamed(const std::string& name);

// Exports a service's registry key to an undo file; returns true when the file
// was written and verified.
using UndoExport = std::function<bool(const std::string& fullKey, const std::string& file)>;

// The registry key of a service: "HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name>".
std::string ServiceKeyPath(const std::string& name);

// Refuses boot- and system-start entries; exports the service's key into
// `undoFile` (through `exportKey`, the verified regedit export by default) and
// deletes nothing when that fails; then stops and deletes the service.
ServiceOutcome DeleteServiceNamed(const std::string& name, const std::string& undoFile,
                                  const UndoExport& exportKey = UndoExport());

// A new own-process service for `programFile`, on-demand start, normal error
// control, named after the file's title without its extension; the program
// path is quoted. `createdName` receives the name.
ServiceOutcome InstallServiceFile(const std::string& programFile, std::string* createdName = nullptr);

// Takes the service database lock (LockServiceDatabase by default); null with
// ERROR_SERVICE_DATABASE_LOCKED as the last error when another program holds it.
// A lock it returns is released with UnlockServiceDatabase.
using DatabaseLock = std::function<SC_LOCK(SC_HANDLE manager)>;

// Changes only the start type (2 automatic, 3 on demand, 4 disabled). Gives up
// when another program holds the database lock.
ServiceOutcome SetServiceStartType(const std::string& name, DWORD startType,
                                   const DatabaseLock& lock = DatabaseLock());

}  // namespace procs
