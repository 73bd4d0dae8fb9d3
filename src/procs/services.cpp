/*
 * Carries out the service commands through the service control manager: each command opens the
 * manager and the service with only the access rights its action uses, reads the configuration
 * into a growing buffer and acts on it. Enumeration loads EnumServicesStatusExA and
 * QueryServiceConfig2A from advapi32 at run time, pages through the list with a resume handle and
 * passes each row to the caller as soon as it is built. Deleting and changing a start type both
 * check for the boot and system start types first. Deleting also requires a verified registry
 * export before it stops or removes anything.
 */
#include "procs/services.h"

#include <winsvc.h>

#include <algorithm>
#include <vector>

#include "procs/regexport.h"
#include "ui/win32_handles.h"

namespace procs {
namespace {

// Null counts as no handle and CloseServiceHandle is the closer, so ScHandle serves both manager
// and service handles.
struct ScTraits : win::NullIsNone<SC_HANDLE> {
  static void Close(SC_HANDLE handle) noexcept { CloseServiceHandle(handle); }
};
using ScHandle = win::Unique<ScTraits>;

using EnumExFn = BOOL(WINAPI*)(SC_HANDLE, SC_ENUM_TYPE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD, LPDWORD,
                               LPCSTR);
using QueryConfig2Fn = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPBYTE, DWORD, LPDWORD);

// Calls `query(buffer, size, &needed)` with a buffer that grows to what the
// system asks for. False when the call fails for another reason.
template <class Query>
bool QueryGrowing(std::vector<BYTE>& buffer, Query query) {
  // The buffer is sized to 1024 bytes only when it is empty. A buffer reused for many services
  // keeps the size the last one needed, so later queries usually succeed at once.
  if (buffer.empty()) buffer.resize(1024);
  // There are at most six calls. Each retry grows the buffer to the larger of what was asked and
  // twice its size: 1024 bytes with 1500 needed becomes 2048. If the buffer is still short after
  // the sixth call, the result is false.
  for (int attempt = 0; attempt < 6; ++attempt) {
    DWORD needed = 0;
    if (query(buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER && GetLastError() != ERROR_MORE_DATA) return false;
    buffer.resize(std::max<size_t>(needed, buffer.size() * 2));
  }
  return false;
}

// The configuration's strings point into `buffer` itself, so the buffer must not be resized or
// freed while they are read.
bool ReadConfig(SC_HANDLE service, std::vector<BYTE>& buffer) {
  return QueryGrowing(buffer, [&](BYTE* data, DWORD size, DWORD* needed) {
    return QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(data), size, needed) != 0;
  });
}

// This is only meaningful after ReadConfig returned true for this same buffer.
const QUERY_SERVICE_CONFIGA* Config(const std::vector<BYTE>& buffer) {
  return reinterpret_cast<const QUERY_SERVICE_CONFIGA*>(buffer.data());
}

// A tenth of the wait hint, at least one and at most ten seconds.
DWORD PendingPause(DWORD waitHint) { return std::min<DWORD>(10000, std::max<DWORD>(1000, waitHint / 10)); }

ScHandle OpenManager(DWORD access) { return ScHandle(OpenSCManagerA(nullptr, nullptr, access)); }

}  // namespace

// 0x0B is kernel (0x01), file system (0x02) and recognizer (0x08) drivers. 0x30 is own-process
// (0x10) plus shared-process (0x20), the same as filter 0.
DWORD ServiceTypeMask(int filter) {
  switch (filter) {
    case 1: return 0x0B;
    case 2: return 0x01;
    case 3: return 0x10;
    case 4: return 0x20;
    default: return 0x30;
  }
}

// An out-of-range filter gets filter 0's label, which matches ServiceTypeMask giving it filter 0's
// mask.
int FilterLabelKey(int filter) { return filter >= 0 && filter <= 4 ? 1464 + filter : 1464; }

// Example: state 1 (stopped) gives 1404, and state 7 (paused) gives 1410.
int StateTextKey(DWORD state) { return state >= 1 && state <= 7 ? static_cast<int>(1403 + state) : 0; }

// The keys do not follow start-type order (2 gives 1411, 0 gives 1412), so a switch is used
// instead of an offset.
int StartTypeTextKey(DWORD startType) {
  switch (startType) {
    case 0: return 1412;
    case 1: return 1415;
    case 2: return 1411;
    case 3: return 1413;
    case 4: return 1414;
    default: return 0;
  }
}

bool IsProtectedStartType(DWORD startType) {
  return startType == SERVICE_BOOT_START || startType == SERVICE_SYSTEM_START;
}

// Only a leading quote is checked. `C:\My App\x.exe` becomes `"C:\My App\x.exe"`, while a lone `"`
// (size 1) is wrapped again.
std::string QuoteProgramPath(const std::string& path) {
  if (path.size() >= 2 && path.front() == '"') return path;
  return "\"" + path + "\"";
}

std::string ServiceKeyPath(const std::string& name) {
  return "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + name;
}

// A missing QueryServiceConfig2A only leaves descriptions empty. A missing EnumServicesStatusExA
// returns false, as an unopenable manager does. Once listing has begun, the result is true even if
// a later call fails, so `found` may have seen only part of the list.
bool EnumerateServices(DWORD typeMask, const std::function<void(const ServiceRow&)>& found,
                       const std::atomic<bool>* stop) {
  win::Library advapi("advapi32.dll");
  auto enumEx = advapi.proc<EnumExFn>("EnumServicesStatusExA");
  auto config2 = advapi.proc<QueryConfig2Fn>("QueryServiceConfig2A");
  if (!enumEx) return false;
  ScHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return false;

  // 30720 bytes is the first page size. `config` and `description` are reused for every service.
  std::vector<BYTE> list(30720), config, description;
  DWORD resume = 0;
  // The round limit bounds the loop in case the resume handle never finishes.
  for (int round = 0; round < 10000; ++round) {
    DWORD needed = 0, count = 0;
    BOOL ok = enumEx(manager.get(), SC_ENUM_PROCESS_INFO, typeMask, SERVICE_STATE_ALL, list.data(),
                     static_cast<DWORD>(list.size()), &needed, &count, &resume, nullptr);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    // Any error other than ERROR_MORE_DATA ends the listing, keeping the rows already reported.
    if (!ok && error != ERROR_MORE_DATA) return true;
    if (!ok && count == 0) {
      // Not even one entry fitted: grow to what the system asked for.
      if (needed <= list.size()) return true;
      list.resize(needed);
      continue;
    }
    // The entries' strings live in `list`, so each row is copied before the next call overwrites
    // the page.
    auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSA*>(list.data());
    for (DWORD i = 0; i < count; ++i) {
      if (stop && stop->load()) return true;
      ServiceRow row;
      row.name = entries[i].lpServiceName ? entries[i].lpServiceName : "";
      row.displayName = entries[i].lpDisplayName ? entries[i].lpDisplayName : "";
      row.pid = entries[i].ServiceStatusProcess.dwProcessId;
      row.state = entries[i].ServiceStatusProcess.dwCurrentState;
      row.serviceType = entries[i].ServiceStatusProcess.dwServiceType;
      // A service that cannot be opened for its configuration is still reported, with
      // kUnknownStartType and an empty path and description.
      ScHandle service(OpenServiceA(manager.get(), row.name.c_str(), SERVICE_QUERY_CONFIG));
      if (service) {
        if (ReadConfig(service.get(), config)) {
          row.startType = Config(config)->dwStartType;
          if (Config(config)->lpBinaryPathName) row.programPath = Config(config)->lpBinaryPathName;
        }
        if (config2 && QueryGrowing(description, [&](BYTE* data, DWORD size, DWORD* need) {
              return config2(service.get(), SERVICE_CONFIG_DESCRIPTION, data, size, need) != 0;
            })) {
          auto* text = reinterpret_cast<const SERVICE_DESCRIPTIONA*>(description.data());
          if (text->lpDescription) row.description = text->lpDescription;
        }
      }
      found(row);
    }
    // Success means the last page was read. ERROR_MORE_DATA with entries means the resume handle
    // carries on in the next round.
    if (ok) return true;
  }
  return true;
}

// The four successes share caption 1423 and all other listed outcomes share 1417. StartWaitFailed
// reuses StartConfigFailed's text, and StopWaitFailed reuses StartQueryFailed's text.
// UndoExportFailed falls to the default {0, 0} as well.
MessageKeys OutcomeMessage(ServiceOutcome outcome) {
  switch (outcome) {
    case ServiceOutcome::StartOpenFailed: return {1416, 1417};
    case ServiceOutcome::StartQueryFailed: return {1418, 1417};
    case ServiceOutcome::AlreadyRunning: return {1419, 1417};
    case ServiceOutcome::StartConfigFailed: return {1420, 1417};
    case ServiceOutcome::StartFailed: return {1421, 1417};
    case ServiceOutcome::StartWaitFailed: return {1420, 1417};
    case ServiceOutcome::Started: return {1424, 1423};
    case ServiceOutcome::NotStarted: return {1422, 1417};
    case ServiceOutcome::StopOpenFailed: return {1425, 1417};
    case ServiceOutcome::StopQueryFailed: return {1426, 1417};
    case ServiceOutcome::AlreadyStopped: return {1427, 1417};
    case ServiceOutcome::StopFailed: return {1428, 1417};
    case ServiceOutcome::StopWaitFailed: return {1418, 1417};
    case ServiceOutcome::Stopped: return {1429, 1423};
    case ServiceOutcome::NotStopped: return {1430, 1417};
    case ServiceOutcome::Deleted: return {1437, 1423};
    case ServiceOutcome::NotDeleted: return {1436, 1417};
    case ServiceOutcome::Installed: return {1440, 1423};
    case ServiceOutcome::InstallFailed: return {1439, 1417};
    default: return {};
  }
}

ServiceOutcome StartServiceNamed(const std::string& name) {
  ScHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) return ServiceOutcome::StartOpenFailed;
  ScHandle service(OpenServiceA(manager.get(), name.c_str(),
                                SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_QUERY_CONFIG));
  if (!service) return ServiceOutcome::StartOpenFailed;
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.get(), &status)) return ServiceOutcome::StartQueryFailed;
  // Start pending counts as already running, so a start request is never sent twice.
  if (status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_START_PENDING)
    return ServiceOutcome::AlreadyRunning;
  std::vector<BYTE> config;
  if (!ReadConfig(service.get(), config)) return ServiceOutcome::StartConfigFailed;
  if (Config(config)->dwStartType == SERVICE_DISABLED) {
    // A second handle with change rights is opened only for a disabled service, so starting an
    // enabled service needs no right to change its configuration.
    ScHandle changer(OpenServiceA(manager.get(), name.c_str(), SERVICE_CHANGE_CONFIG));
    if (!changer || !ChangeServiceConfigA(changer.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
      return ServiceOutcome::EnableFailed;
  }
  if (!StartServiceA(service.get(), 0, nullptr)) return ServiceOutcome::StartFailed;

  if (!QueryServiceStatus(service.get(), &status)) return ServiceOutcome::StartWaitFailed;
  // The wait ends when the state leaves start pending, or when the checkpoint has not grown for
  // longer than the wait hint. Example: with a hint of 3000, each pause is 1000 ms (300 raised to
  // the minimum), and the wait ends after more than 3000 ms without a new checkpoint. Unsigned
  // subtraction keeps this right across a tick-count wrap.
  DWORD lastProgress = GetTickCount();
  DWORD checkpoint = status.dwCheckPoint;
  while (status.dwCurrentState == SERVICE_START_PENDING) {
    Sleep(PendingPause(status.dwWaitHint));
    if (!QueryServiceStatus(service.get(), &status)) return ServiceOutcome::StartWaitFailed;
    if (status.dwCheckPoint > checkpoint) {
      checkpoint = status.dwCheckPoint;
      lastProgress = GetTickCount();
    } else if (GetTickCount() - lastProgress > status.dwWaitHint) {
      break;
    }
  }
  return status.dwCurrentState == SERVICE_RUNNING ? ServiceOutcome::Started : ServiceOutcome::NotStarted;
}

ServiceOutcome StopServiceNamed(const std::string& name) {
  ScHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) return ServiceOutcome::StopOpenFailed;
  ScHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS | SERVICE_STOP));
  if (!service) return ServiceOutcome::StopOpenFailed;
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.get(), &status)) return ServiceOutcome::StopQueryFailed;
  if (status.dwCurrentState == SERVICE_STOPPED || status.dwCurrentState == SERVICE_STOP_PENDING)
    return ServiceOutcome::AlreadyStopped;
  // The stop request is sent once and checked after a single pause. Stop pending also counts as
  // Stopped, so the process may still be running.
  if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) return ServiceOutcome::StopFailed;
  Sleep(PendingPause(status.dwWaitHint));
  if (!QueryServiceStatus(service.get(), &status)) return ServiceOutcome::StopWaitFailed;
  return status.dwCurrentState == SERVICE_STOPPED || status.dwCurrentState == SERVICE_STOP_PENDING
             ? ServiceOutcome::Stopped
             : ServiceOutcome::NotStopped;
}

ServiceOutcome DeleteServiceNamed(const std::string& name, const std::string& undoFile,
                                  const UndoExport& exportKey) {
  ScHandle manager = OpenManager(SC_MANAGER_CONNECT);
  if (!manager) return ServiceOutcome::NotDeleted;
  ScHandle service(OpenServiceA(manager.get(), name.c_str(),
                                SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_STOP | DELETE));
  if (!service) return ServiceOutcome::NotDeleted;
  std::vector<BYTE> config;
  if (!ReadConfig(service.get(), config)) return ServiceOutcome::NotDeleted;
  // The start type is checked before the export, so a protected entry leaves no undo file behind.
  if (IsProtectedStartType(Config(config)->dwStartType)) return ServiceOutcome::RefusedBootOrSystem;

  // The export comes before the stop, so a failed export leaves the service running and unchanged.
  bool exported = exportKey ? exportKey(ServiceKeyPath(name), undoFile)
                            : ExportKeyVerified(ServiceKeyPath(name), undoFile);
  if (!exported) return ServiceOutcome::UndoExportFailed;

  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.get(), &status)) return ServiceOutcome::NotDeleted;
  if (status.dwCurrentState != SERVICE_STOPPED) {
    // ControlService's result is ignored; the following status query decides whether deletion goes
    // ahead.
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    Sleep(PendingPause(status.dwWaitHint));
    if (!QueryServiceStatus(service.get(), &status)) return ServiceOutcome::NotDeleted;
  }
  if (status.dwCurrentState != SERVICE_STOPPED && status.dwCurrentState != SERVICE_STOP_PENDING)
    return ServiceOutcome::NotDeleted;
  return DeleteService(service.get()) ? ServiceOutcome::Deleted : ServiceOutcome::NotDeleted;
}

ServiceOutcome InstallServiceFile(const std::string& programFile, std::string* createdName) {
  // The name is the text after the last `\`, `/` or `:`, without its last extension.
  // `C:\Tools\my.svc.exe` gives `my.svc`. A dot at position 0 is kept, so `.exe` stays `.exe`.
  size_t slash = programFile.find_last_of("\\/:");
  std::string title = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
  size_t dot = title.find_last_of('.');
  if (dot != std::string::npos && dot > 0) title.erase(dot);
  // The name is stored before the checks, so the caller receives it even when installing fails.
  if (createdName) *createdName = title;
  if (title.empty()) return ServiceOutcome::InstallFailed;
  ScHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
  if (!manager) return ServiceOutcome::InstallFailed;
  std::string program = QuoteProgramPath(programFile);
  // Only SERVICE_QUERY_STATUS is requested, because the handle serves only to report success and
  // is closed at once.
  ScHandle service(CreateServiceA(manager.get(), title.c_str(), title.c_str(), SERVICE_QUERY_STATUS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                  program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  return service ? ServiceOutcome::Installed : ServiceOutcome::InstallFailed;
}

ServiceOutcome SetServiceStartType(const std::string& name, DWORD startType, const DatabaseLock& takeLock) {
  // Any value other than 2, 3 or 4 fails before the manager is opened, and nothing is changed.
  if (startType != SERVICE_AUTO_START && startType != SERVICE_DEMAND_START && startType != SERVICE_DISABLED)
    return ServiceOutcome::StartTypeFailed;
  ScHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_LOCK);
  if (!manager) return ServiceOutcome::StartTypeFailed;
  SC_LOCK lock = takeLock ? takeLock(manager.get()) : LockServiceDatabase(manager.get());
  // Only a lock held elsewhere stops the command. A lock that failed for another reason lets the
  // change go ahead without the lock.
  if (!lock && GetLastError() == ERROR_SERVICE_DATABASE_LOCKED) return ServiceOutcome::DatabaseLocked;
  ServiceOutcome outcome = ServiceOutcome::StartTypeFailed;
  {
    // The service handle lives in this block so that it is closed before the database lock is
    // released.
    ScHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG));
    std::vector<BYTE> config;
    if (service && ReadConfig(service.get(), config)) {
      if (IsProtectedStartType(Config(config)->dwStartType)) {
        outcome = ServiceOutcome::RefusedBootOrSystem;
      } else if (ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        outcome = ServiceOutcome::StartTypeChanged;
      }
    }
  }
  if (lock) UnlockServiceDatabase(lock);
  return outcome;
}

}  // namespace procs
