// The system report's facts straight from the engines, and the software lists.
#include <windows.h>

#include <algorithm>
#include <thread>

#include "cli/commands.h"
#include "procs/drivers.h"
#include "procs/processes.h"
#include "procs/services.h"
#include "sysinfo/cpuid.h"
#include "sysinfo/sysfacts.h"
#include "ui/language.h"
#include "uninstall/software.h"

namespace cli {

namespace {

// The JSON name of each info item; an item without a case gives "".
const char* ItemName(InfoItem item) {
  switch (item) {
    case InfoItem::Product: return "product";
    case InfoItem::Version: return "version";
    case InfoItem::ProductId: return "productId";
    case InfoItem::BuildLab: return "buildLab";
    case InfoItem::ProcessorCount: return "processorCount";
    case InfoItem::ProcessorIdentifier: return "processorIdentifier";
    case InfoItem::Clock: return "clock";
    case InfoItem::Brand: return "brand";
    case InfoItem::Vendor: return "vendor";
    case InfoItem::Type: return "type";
    case InfoItem::Serial: return "serial";
    case InfoItem::ProcessorLevel: return "processorLevel";
    case InfoItem::ProcessorRevision: return "processorRevision";
    case InfoItem::TotalMemory: return "totalMemory";
    case InfoItem::PhysicalMemory: return "physicalMemory";
    case InfoItem::PageFile: return "pageFile";
    case InfoItem::VirtualMemory: return "virtualMemory";
    case InfoItem::UserName: return "userName";
    case InfoItem::ComputerName: return "computerName";
    case InfoItem::Language: return "language";
    case InfoItem::Keyboard: return "keyboard";
    case InfoItem::SystemValue: return "systemValue";
    case InfoItem::PagingFiles: return "pagingFiles";
    case InfoItem::Cache: return "cache";
    case InfoItem::Blank: return "blank";
    case InfoItem::Heading: return "heading";
    case InfoItem::Feature: return "feature";
    case InfoItem::AmdFeature: return "amdFeature";
  }
  return "";
}

// Indexed by cache slot. ProcessorJson builds keys such as "cache_l2" from it.
const char* const kCacheNames[kCacheSlotCount] = {"l1Instruction", "l1Data", "l2", "l3", "trace",
                                                  "instructionTlb", "dataTlb"};

// Any state outside the seven listed is reported as "unknown".
const char* StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "stopped";
    case SERVICE_START_PENDING: return "startPending";
    case SERVICE_STOP_PENDING: return "stopPending";
    case SERVICE_RUNNING: return "running";
    case SERVICE_CONTINUE_PENDING: return "continuePending";
    case SERVICE_PAUSE_PENDING: return "pausePending";
    case SERVICE_PAUSED: return "paused";
  }
  return "unknown";
}

const char* StartTypeName(DWORD startType) {
  switch (startType) {
    case SERVICE_BOOT_START: return "boot";
    case SERVICE_SYSTEM_START: return "system";
    case SERVICE_AUTO_START: return "automatic";
    case SERVICE_DEMAND_START: return "demand";
    case SERVICE_DISABLED: return "disabled";
  }
  return "unknown";
}

const char* EntryStateName(uninstall::EntryState state) {
  switch (state) {
    case uninstall::EntryState::NoCommand: return "noCommand";
    case uninstall::EntryState::UninstallerMissing: return "uninstallerMissing";
    case uninstall::EntryState::InOrder: return "inOrder";
    case uninstall::EntryState::Installer: return "windowsInstaller";
  }
  return "unknown";
}

// Language keys are numbers, and the number's decimal text is the key passed to LangText.
std::string Text(const Context& context, int key) { return LangText(context, std::to_string(key).c_str()); }

// Builds the info rows for the keys in kMainInfoRowKeys, with labels looked up in the language
// file and processor facts taken from cpu and clockHz. Blank rows are dropped, and labels and data
// are converted from ANSI to UTF-8.
Json SystemRows(const Context& context, const CpuInfo& cpu, uint64_t clockHz) {
  InfoSources sources;
  sources.cpu = &cpu;
  sources.clockHz = clockHz;
  InfoTextLookup lookup = [&context](const char* key) {
    // Each lookup fills this stack buffer, and its text is copied into a std::string before the
    // buffer goes out of scope.
    char buffer[lang::kTextSize];
    return std::string(lang::Lookup(lang::kKelvane, context.languageFile.c_str(), key, buffer));
  };
  Json rows = Json::array();
  for (const InfoRow& row : BuildInfoRows(kMainInfoRowKeys, lookup, sources)) {
    if (row.item == InfoItem::Blank) continue;
    Json out;
    out["item"] = ItemName(row.item);
    out["label"] = Utf8(row.label);
    out["data"] = Utf8(row.data);
    rows.push_back(out);
  }
  return rows;
}

Json ProcessorJson(const CpuInfo& cpu, uint64_t clockHz) {
  Json out;
  out["vendor"] = Utf8(cpu.vendor);
  out["familyName"] = Utf8(cpu.familyName);
  out["modelName"] = Utf8(cpu.modelName);
  out["description"] = Utf8(CpuDescription);
  out["brand"] = Utf8(cpu.brandText);
  out["type"] = Utf8(cpu.typeText);
  out["family"] = cpu.family;
  out["model"] = cpu.model;
  out["stepping"] = cpu.stepping;
  out["serial"] = Utf8(cpu.serialText);
  out["clockHz"] = clockHz;
  // Holds the indices of the set bits among the 32 feature flags: flags 0 and 4 set give [0,4].
  Json features = Json::array();
  for (int bit = 0; bit < 32; ++bit)
    if (cpu.featureFlags[bit]) features.push_back(bit);
  out["featureBits"] = features;
  for (int slot = 0; slot < kCacheSlotCount; ++slot)
    out[std::string("cache_") + kCacheNames[slot]] = cpu.cache[slot].present ? Utf8(cpu.cache[slot].text) : "";
  return out;
}

Json DrivesJson() {
  Json drives = Json::array();
  for (const DriveRecord& d : ReadDriveTable()) {
    // Only fixed and CD-ROM drives are measured. Other drives get null byte counts, while their
    // text fields are still filled.
    bool measured = d.driveType == DRIVE_FIXED || d.driveType == DRIVE_CDROM;
    Json row;
    row["root"] = Utf8(d.root);
    row["type"] = d.driveType;
    row["typeName"] = d.typeName;
    row["label"] = Utf8(d.label);
    row["totalBytes"] = measured ? Json(d.totalBytes) : Json(nullptr);
    row["freeBytes"] = measured ? Json(d.freeBytes) : Json(nullptr);
    row["totalText"] = d.totalText;
    row["freeText"] = d.freeText;
    drives.push_back(row);
  }
  return drives;
}

Json ProcessesJson() {
  std::vector<procs::ProcessRecord> records;
  procs::EnumerateProcesses(records);
  Json list = Json::array();
  for (const procs::ProcessRecord& record : records) {
    if (record.pid == procs::kPseudoPid) continue;  // the Idle and _Total entries
    // When the process cannot be opened, path and working set are null rather than empty or zero,
    // so a reader can tell unknown from empty.
    procs::ProcessDetails details = procs::QueryProcessDetails(record.pid);
    Json row;
    row["pid"] = record.pid;
    row["name"] = Utf8(record.name);
    row["path"] = details.opened ? Json(Utf8(details.path)) : Json(nullptr);
    row["workingSet"] = details.opened ? Json(details.workingSet) : Json(nullptr);
    row["windowTitle"] = Utf8(record.title);
    list.push_back(row);
  }
  return list;
}

Json ServicesJson() {
  std::vector<procs::ServiceRow> rows;
  // Win32 services (0x30) and drivers (0x0B).
  procs::EnumerateServices(procs::ServiceTypeMask(0) | procs::ServiceTypeMask(1),
                           [&rows](const procs::ServiceRow& row) { rows.push_back(row); });
  // Services are ordered by name without regard to case. stable_sort keeps the enumeration order
  // for names that differ only in case.
  std::stable_sort(rows.begin(), rows.end(), [](const procs::ServiceRow& a, const procs::ServiceRow& b) {
    return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
  });
  Json list = Json::array();
  for (const procs::ServiceRow& s : rows) {
    Json row;
    row["name"] = Utf8(s.name);
    row["displayName"] = Utf8(s.displayName);
    // A row counts as a driver when its type has any bit of ServiceTypeMask(1), and as a service
    // otherwise.
    row["kind"] = (s.serviceType & procs::ServiceTypeMask(1)) ? "driver" : "service";
    row["serviceType"] = s.serviceType;
    row["state"] = StateName(s.state);
    row["startType"] = StartTypeName(s.startType);
    row["pid"] = s.pid;
    row["programPath"] = Utf8(s.programPath);
    row["description"] = Utf8(s.description);
    list.push_back(row);
  }
  return list;
}

Json DriverPackagesJson() {
  Json list = Json::array();
  for (const procs::DriverPackage& p : procs::ListDriverPackages()) {
    Json row;
    row["file"] = Utf8(p.fileName);
    row["class"] = Utf8(p.className);
    row["provider"] = Utf8(p.provider);
    row["path"] = Utf8(p.path);
    list.push_back(row);
  }
  return list;
}

Json SoftwareKeysJson() {
  Json list = Json::array();
  for (const uninstall::SoftwareKeyRow& k : uninstall::ReadSoftwareKeys()) {
    Json row;
    row["vendor"] = Utf8(k.vendor);
    row["product"] = Utf8(k.product);
    row["written"] = IsoUtc(k.written);
    list.push_back(row);
  }
  return list;
}

// Makes one row per uninstall entry, with its state as a fixed name and as language text, and its
// uninstall command, or null when none can be read.
Json InstalledJson(const Context& context) {
  Json list = Json::array();
  std::string key = uninstall::UninstallKeyPath();
  for (const uninstall::UninstallEntry& e : uninstall::ReadUninstallEntries()) {
    // `command` is fresh for each entry, so no command carries over to the next one.
    std::string command;
    Json row;
    row["subkey"] = Utf8(e.subkey);
    row["displayName"] = Utf8(e.displayName);
    row["state"] = EntryStateName(e.state);
    // The language key is offset by the state's enum value, so each state reads its own text.
    row["stateText"] = Text(context, 1369 + static_cast<int>(e.state));
    row["uninstallCommand"] = uninstall::ReadUninstallCommand(e.subkey, command) ? Json(Utf8(command)) : Json(nullptr);
    row["written"] = IsoUtc(e.written);
    list.push_back(row);
  }
  return list;
}

}  // namespace

// Gathers every section before writing any, then places them after the head in a fixed order. It
// ignores its arguments and always returns kExitNothing.
int RunReport(const Context& context, const ParsedArgs&, Json& doc, std::string&) {
  CpuInfo cpu{};
  DetectCpu(cpu);
  // The clock is measured over a 50 ms sleep: on a thread of its own, while
  // the other facts are gathered (as the Main Info page does).
  uint64_t clockHz = 0;
  // clockHz is captured by reference and written only on this thread. It is read only after the
  // join below.
  std::thread clock([&clockHz] { clockHz = MeasureCpuClock(); });
  Json drives = DrivesJson();
  Json startup = StartupEntriesJson(context);
  Json services = ServicesJson();
  Json packages = DriverPackagesJson();
  Json keys = SoftwareKeysJson();
  Json installed = InstalledJson(context);
  Json processes = ProcessesJson();
  // The join must come before SystemRows and ProcessorJson, which read clockHz.
  clock.join();
  doc["installDir"] = Utf8(context.installDir);
  doc["system"] = SystemRows(context, cpu, clockHz);
  doc["processor"] = ProcessorJson(cpu, clockHz);
  doc["drives"] = drives;
  doc["startup"] = startup;
  doc["services"] = services;
  doc["driverPackages"] = packages;
  doc["softwareKeys"] = keys;
  doc["installed"] = installed;
  doc["processes"] = processes;
  return kExitNothing;
}

// The counts go in as scalar fields, so the CSV and text renderings show them in the document part
// ahead of the lists.
int RunSoftwareList(const Context& context, const ParsedArgs&, Json& doc, std::string&) {
  Json installed = InstalledJson(context);
  Json keys = SoftwareKeysJson();
  doc["installedCount"] = installed.size();
  doc["softwareKeyCount"] = keys.size();
  doc["installed"] = installed;
  doc["softwareKeys"] = keys;
  return kExitNothing;
}

}  // namespace cli
