// Services through Wine's service control manager: test services are
// registered in the throwaway prefix and deleted again.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "procs/regexport.h"
#include "procs/services.h"
#include "support/child_process.h"
#include "support/testenv.h"

namespace {

// Registers a service; returns false when it could not be created.
bool Create(const std::string& name, DWORD type, DWORD start, const std::string& program,
            const std::string& display = std::string(), const std::string& description = std::string()) {
  // Full access to the manager is needed to create services; the display name falls back to the
  // service name when none is given.
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return false;
  SC_HANDLE service = CreateServiceA(manager, name.c_str(), (display.empty() ? name : display).c_str(),
                                     SERVICE_ALL_ACCESS, type, start, SERVICE_ERROR_NORMAL, program.c_str(), nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
  // The description is set only when one is given; its result is not checked, so true means only
  // that the service was created.
  if (service && !description.empty()) {
    SERVICE_DESCRIPTIONA text = {const_cast<char*>(description.c_str())};
    ChangeServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, &text);
  }
  bool ok = service != nullptr;
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return ok;
}

// Any running service is first asked to stop; a failed stop request, for example on a stopped
// service, does not keep it from being deleted.
void Remove(const std::string& name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return;
  if (SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS)) {
    SERVICE_STATUS status;
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    DeleteService(service);
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
}

bool Exists(const std::string& name) {
  // Connect and query-status rights are enough to tell whether the service name is registered.
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
  bool ok = service != nullptr;
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return ok;
}

// Start type and program path of a service, {-1, ""} when it cannot be read.
std::pair<long, std::string> ConfigOf(const std::string& name) {
  std::pair<long, std::string> out{-1, ""};
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG) : nullptr;
  if (service) {
    // The buffer is fixed at 8192 bytes; a configuration that does not fit makes
    // QueryServiceConfigA fail and leaves the result {-1, ""}.
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (QueryServiceConfigA(service, config, static_cast<DWORD>(buffer.size()), &needed)) {
      out.first = static_cast<long>(config->dwStartType);
      out.second = config->lpBinaryPathName ? config->lpBinaryPathName : "";
    }
    CloseServiceHandle(service);
  }
  if (manager) CloseServiceHandle(manager);
  return out;
}

std::map<std::string, procs::ServiceRow> ListAll(DWORD mask) {
  std::map<std::string, procs::ServiceRow> rows;
  // Rows are keyed by service name, so a name delivered twice keeps its last row; the helper fails
  // the test when EnumerateServices returns false.
  EXPECT_TRUE(procs::EnumerateServices(mask, [&](const procs::ServiceRow& row) { rows[row.name] = row; }));
  return rows;
}

TEST(Services, ManyServicesAndLongDescriptionsAreListedWhole) {
  // 300 services with long display names are far more than 30,720 bytes.
  const std::string longName(120, 'D');
  // The "END" tail shows whether the 2,003-character description arrived whole.
  const std::string description = std::string(2000, 'x') + "END";
  // Only service 7 gets this program path, which has spaces, over 300 characters and arguments
  // after the file name.
  const std::string program = "C:\\Program Files\\Kelvane Test\\" + std::string(300, 'p') + ".exe -k arg";
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    // Names run from KvFill000 to KvFill299, so each sorts and is found by a fixed-width number.
    wsprintfA(name, "KvFill%03d", i);
    names.push_back(name);
    ASSERT_TRUE(Create(name, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, i == 7 ? program : "C:\\kvfill.exe",
                       longName + name, i == 7 ? description : std::string()));
  }
  // Filter 0 is the mask 0x30 (own-process and shared-process services), checked in
  // FilterAndTextTables.
  auto rows = ListAll(procs::ServiceTypeMask(0));
  for (const auto& name : names) EXPECT_EQ(rows.count(name), 1u) << name;
  const procs::ServiceRow& row = rows["KvFill007"];
  EXPECT_EQ(row.description, description);
  EXPECT_EQ(row.programPath, program);
  EXPECT_EQ(row.displayName, longName + "KvFill007");
  // These services are never started, so each is stopped and has pid 0.
  EXPECT_EQ(row.state, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(row.startType, static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(row.pid, 0u);

  // The drivers filter does not list them.
  auto drivers = ListAll(procs::ServiceTypeMask(1));
  EXPECT_EQ(drivers.count("KvFill007"), 0u);

  // A stop request ends the listing early.
  std::atomic<bool> stop{true};
  int seen = 0;
  procs::EnumerateServices(procs::ServiceTypeMask(0), [&](const procs::ServiceRow&) { ++seen; }, &stop);
  EXPECT_EQ(seen, 0);
  for (const auto& name : names) Remove(name);
}

TEST(Services, FilterAndTextTables) {
  // The table index is the filter position: 0x30 Win32 services, 0x0B kernel, file system and
  // recognizer drivers, 0x01 kernel drivers, 0x10 own-process, 0x20 shared-process services.
  const DWORD masks[] = {0x30, 0x0B, 0x01, 0x10, 0x20};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(procs::ServiceTypeMask(i), masks[i]);
    // Filter label keys are consecutive, 1464 for filter 0 to 1468 for filter 4.
    EXPECT_EQ(procs::FilterLabelKey(i), 1464 + i);
  }
  EXPECT_EQ(procs::StateTextKey(SERVICE_STOPPED), 1404);
  EXPECT_EQ(procs::StateTextKey(SERVICE_PAUSED), 1410);
  // StartTypeTextKey takes the raw start type: 0 boot, 1 system, 2 automatic, 4 disabled.
  EXPECT_EQ(procs::StartTypeTextKey(0), 1412);
  EXPECT_EQ(procs::StartTypeTextKey(1), 1415);
  EXPECT_EQ(procs::StartTypeTextKey(2), 1411);
  EXPECT_EQ(procs::StartTypeTextKey(4), 1414);
}

TEST(Services, BootAndSystemStartDriversAreNeitherDeletedNorChanged) {
  testenv::TempDir temp;
  for (DWORD start : {DWORD(SERVICE_BOOT_START), DWORD(SERVICE_SYSTEM_START)}) {
    std::string name = start == SERVICE_BOOT_START ? "KvBootDrv" : "KvSystemDrv";
    // Both start types are checked in turn; each driver is removed at the end of its pass.
    ASSERT_TRUE(Create(name, SERVICE_KERNEL_DRIVER, start, "system32\\drivers\\kvtest.sys"));
    // The undo file path is passed, but a refused delete keeps the service, as Exists confirms.
    EXPECT_EQ(procs::DeleteServiceNamed(name, temp / "undo.reg"), procs::ServiceOutcome::RefusedBootOrSystem);
    EXPECT_TRUE(Exists(name));
    EXPECT_EQ(procs::SetServiceStartType(name, SERVICE_AUTO_START), procs::ServiceOutcome::RefusedBootOrSystem);
    // A refused change leaves the start type as it was created.
    EXPECT_EQ(ConfigOf(name).first, static_cast<long>(start));
    Remove(name);
  }
}

TEST(Services, DeleteExportsTheKeyFirstAndKeepsTheServiceWhenThatFails) {
  testenv::TempDir temp;
  ASSERT_TRUE(Create("KvDelete", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, "C:\\kvdelete.exe"));
  // The export callback answering false makes deletion stop before the service is touched.
  EXPECT_EQ(procs::DeleteServiceNamed("KvDelete", temp / "undo.reg",
                                      [](const std::string&, const std::string&) { return false; }),
            procs::ServiceOutcome::UndoExportFailed);
  EXPECT_TRUE(Exists("KvDelete"));

  std::string undo = temp / "KvDelete.reg";
  // With the default export the key is saved first, then the service is deleted, and the saved
  // file holds the service's registry key.
  EXPECT_EQ(procs::DeleteServiceNamed("KvDelete", undo), procs::ServiceOutcome::Deleted);
  EXPECT_FALSE(Exists("KvDelete"));
  EXPECT_TRUE(procs::ExportFileHoldsKey(undo, procs::ServiceKeyPath("KvDelete")));
}

TEST(Services, InstallQuotesTheProgramPathAndStartTypeChanges) {
  std::string created;
  EXPECT_EQ(procs::InstallServiceFile("C:\\Program Files\\Kv Tools\\kvinstall.exe", &created),
            procs::ServiceOutcome::Installed);
  // The created service is named after the file name without its extension.
  EXPECT_EQ(created, "kvinstall");
  auto config = ConfigOf("kvinstall");
  // The path has spaces, so it is stored in quotes; without them the service manager could read
  // "C:\Program" as the program.
  EXPECT_EQ(config.second, "\"C:\\Program Files\\Kv Tools\\kvinstall.exe\"");
  EXPECT_EQ(config.first, SERVICE_DEMAND_START);
  // A second file with the same base name fails because a service named "kvinstall" already
  // exists.
  EXPECT_EQ(procs::InstallServiceFile("C:\\elsewhere\\kvinstall.exe"), procs::ServiceOutcome::InstallFailed);

  EXPECT_EQ(procs::SetServiceStartType("kvinstall", SERVICE_AUTO_START), procs::ServiceOutcome::StartTypeChanged);
  EXPECT_EQ(ConfigOf("kvinstall").first, SERVICE_AUTO_START);
  EXPECT_EQ(procs::SetServiceStartType("kvinstall", SERVICE_DISABLED), procs::ServiceOutcome::StartTypeChanged);
  EXPECT_EQ(ConfigOf("kvinstall").first, SERVICE_DISABLED);
  EXPECT_EQ(ConfigOf("kvinstall").second, config.second);  // only the start type changed

  // Another program holds the database lock: nothing changes.
  auto lockedElsewhere = [](SC_HANDLE) -> SC_LOCK {
    SetLastError(ERROR_SERVICE_DATABASE_LOCKED);
    return nullptr;
  };
  EXPECT_EQ(procs::SetServiceStartType("kvinstall", SERVICE_AUTO_START, lockedElsewhere),
            procs::ServiceOutcome::DatabaseLocked);
  EXPECT_EQ(ConfigOf("kvinstall").first, SERVICE_DISABLED);

  // Starting a disabled service sets it to on-demand first, and leaves it so
  // even when the program cannot start.
  EXPECT_EQ(procs::StartServiceNamed("kvinstall"), procs::ServiceOutcome::StartFailed);
  EXPECT_EQ(ConfigOf("kvinstall").first, SERVICE_DEMAND_START);
  // The failed start left the service stopped, so a stop request reports AlreadyStopped.
  EXPECT_EQ(procs::StopServiceNamed("kvinstall"), procs::ServiceOutcome::AlreadyStopped);
  Remove("kvinstall");
  // After removal the service cannot be opened, which is its own outcome, not StartFailed.
  EXPECT_EQ(procs::StartServiceNamed("kvinstall"), procs::ServiceOutcome::StartOpenFailed);
}

TEST(Services, StartWaitsThroughCheckpointsAndStopStops) {
  // The program path of the helper service is quoted, since the test folder may contain spaces.
  std::string program = procs::QuoteProgramPath(testenv::ExeFolder() + "\\procs_test_service.exe");
  ASSERT_TRUE(Create("KvRealService", SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, program));
  // The helper service reports four start-pending checkpoints 400 ms apart, so Started means the
  // wait went on through them until it reported running.
  EXPECT_EQ(procs::StartServiceNamed("KvRealService"), procs::ServiceOutcome::Started);
  EXPECT_EQ(procs::StartServiceNamed("KvRealService"), procs::ServiceOutcome::AlreadyRunning);
  // Filter 3 is the 0x10 own-process mask, which covers this service.
  auto rows = ListAll(procs::ServiceTypeMask(3));
  ASSERT_EQ(rows.count("KvRealService"), 1u);
  EXPECT_EQ(rows["KvRealService"].state, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_NE(rows["KvRealService"].pid, 0u);
  EXPECT_EQ(procs::StopServiceNamed("KvRealService"), procs::ServiceOutcome::Stopped);

  // Deleting a running service stops it first; its key is saved before.
  testenv::TempDir temp;
  EXPECT_EQ(procs::StartServiceNamed("KvRealService"), procs::ServiceOutcome::Started);
  EXPECT_EQ(procs::DeleteServiceNamed("KvRealService", temp / "real.reg"), procs::ServiceOutcome::Deleted);
  EXPECT_TRUE(procs::ExportFileHoldsKey(temp / "real.reg", procs::ServiceKeyPath("KvRealService")));
  // The service may leave the list only after it has fully stopped, so its absence is waited for;
  // Remove then cleans up if it is still there.
  EXPECT_TRUE(testenv::WaitFor([] { return !Exists("KvRealService"); }));
  Remove("KvRealService");
}

TEST(Services, OutcomeMessages) {
  EXPECT_EQ(procs::OutcomeMessage(procs::ServiceOutcome::Started).text, 1424);
  EXPECT_EQ(procs::OutcomeMessage(procs::ServiceOutcome::Started).caption, 1423);
  EXPECT_EQ(procs::OutcomeMessage(procs::ServiceOutcome::StartFailed).text, 1421);
  EXPECT_EQ(procs::OutcomeMessage(procs::ServiceOutcome::NotDeleted).text, 1436);
  // DatabaseLocked has text key 0.
  EXPECT_EQ(procs::OutcomeMessage(procs::ServiceOutcome::DatabaseLocked).text, 0);
  EXPECT_EQ(procs::QuoteProgramPath("C:\\a b\\c.exe"), "\"C:\\a b\\c.exe\"");
  // A path already in quotes is returned unchanged, not quoted twice.
  EXPECT_EQ(procs::QuoteProgramPath("\"C:\\a b\\c.exe\""), "\"C:\\a b\\c.exe\"");
}

}  // namespace
