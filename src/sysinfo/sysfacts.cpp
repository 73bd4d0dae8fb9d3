/*
 * Turns registry values, environment entries, system calls and the processor record passed in
 * InfoSources into label and data rows for the information pages, and formats the texts those rows
 * and other pages share. BuildInfoRows reads the version, system and memory facts once, then asks
 * RowData for each spec of a key table and drops the rows whose source cannot be read. The
 * process-wide drive table sits behind g_driveMutex. BuildDriveTable fills it, or the first reader
 * does when nobody has yet, and callers only ever get a copy of it.
 */
#include "sysinfo/sysfacts.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "ui/format.h"
#include "ui/helpers.h"
#include "ui/apilookup.h"
#include "ui/win32_handles.h"

namespace {

// ---------------------------------------------------------------------------
// Registry

// A text value of `key` read into a 600-byte buffer: a longer value counts as
// unreadable; a multi-string gives its first string. False for values that
// are missing or not text, and when the key is not open.
bool ReadText(const win::RegKey& key, const char* name, std::string& out) {
  // Cleared first, so every path that returns false leaves `out` empty.
  out.clear();
  if (!key) return false;
  char data[600];
  DWORD type = 0;
  DWORD size = sizeof data - 1;  // room for a terminator the stored data may lack
  // A value longer than 599 bytes makes the query fail instead of being cut short, so it counts as
  // unreadable.
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
  // `size` is at most 599 here, so the terminator lands just after the stored bytes, and the copy
  // below stops at whichever terminator comes first.
  data[size < sizeof data ? size : sizeof data - 1] = '\0';
  out = data;  // up to the first terminator: the first string of a multi-string
  return true;
}

constexpr char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kWindowsNtKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kSystemKey[] = "HARDWARE\\DESCRIPTION\\System";
constexpr char kMemoryKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";

// Indexed by SystemValueName: the enum's order must match this array, and RowData drops a row
// whose param falls outside it.
constexpr const char* kSystemValueNames[] = {"Identifier", "SystemBiosDate", "SystemBiosVersion",
                                             "VideoBiosDate", "VideoBiosVersion"};

// ---------------------------------------------------------------------------
// Small texts

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 1024-byte buffer, so vsnprintf cuts longer results to 1023 characters.
std::string Printf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

const char* TrueFalse(int flag) { return flag ? "True" : "False"; }

// Maps the type code of GetKeyboardType(0) to words; any code outside 1 to 7 gives "Unknown".
const char* KeyboardName(int type) {
  switch (type) {
    case 1: return "IBM PC/XT or compatible (83-key) keyboard";
    case 2: return "Olivetti \"ICO\" (102-key) keyboard";
    case 3: return "IBM PC/AT (84-key) or similar keyboard";
    case 4: return "IBM enhanced (101- or 102-key) keyboard";
    case 5: return "Nokia 1050 and similar keyboards";
    case 6: return "Nokia 9140 and similar keyboards";
    case 7: return "Japanese keyboard";
  }
  return "Unknown";
}

// The language id is printed in hex without leading zeros, for example 0x0409 becomes "409 is
// <name>, Native: <native>". Both buffers start zeroed, so a failing GetLocaleInfoA leaves an
// empty name.
std::string LanguageText() {
  LANGID language = GetSystemDefaultLangID();
  LCID locale = MAKELCID(language, SORT_DEFAULT);
  char name[128] = {};
  char native[128] = {};
  GetLocaleInfoA(locale, LOCALE_SLANGUAGE, name, sizeof name);
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SNATIVELANGNAME, native, sizeof native);
  return Printf("%X is %s, Native: %s", static_cast<unsigned>(language), name, native);
}

// The 51-byte buffer holds at most 50 characters. A longer name makes GetUserNameA fail, and the
// row then reads "Unnamed".
std::string UserNameText() {
  char name[51] = {};
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || !name[0]) return "Unnamed";
  return name;
}

// Same rule as the user name, with room for 16 characters.
std::string ComputerNameText() {
  char name[17] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size) || !name[0]) return "Unnamed";
  return name;
}

// `present` tells RowData whether to show the row at all. The block is freed on every path that
// obtained one.
std::string ProcessorIdentifierText(bool& present) {
  std::string value;
  LPCH block = GetEnvironmentStringsA();
  present = block && FindEnvironmentEntry(block, "PROCESSOR_IDENTIFIER", value);
  if (block) FreeEnvironmentStringsA(block);
  return value;
}

// Facts read once per BuildInfoRows call.
struct Facts {
  // False when the version key has no readable ProductName. The other version fields then stay
  // unread, and all four product rows are dropped.
  bool haveProduct = false;
  std::string product, productId, buildLab;
  OSVERSIONINFOA version{};
  SYSTEM_INFO system{};
  MemoryFigures memory;
};

// Reads the product name from the key chosen by VersionKeyPath. Only when that works does it read
// the system version and the two optional values, each of which falls back to "Unknown".
void ReadVersionFacts(Facts& facts) {
  win::RegKey key = win::OpenKey(HKEY_LOCAL_MACHINE, VersionKeyPath(), KEY_READ);
  std::string name;
  facts.haveProduct = ReadText(key, "ProductName", name);
  if (!facts.haveProduct) return;
  // GetVersionExA needs the structure size set before the call.
  facts.version.dwOSVersionInfoSize = sizeof facts.version;
  GetVersionExA(&facts.version);
  // szCSDVersion is the service-pack text; when it is empty, the product text ends in a blank.
  facts.product = name + " " + facts.version.szCSDVersion;
  if (!ReadText(key, "ProductId", facts.productId)) facts.productId = "Unknown";
  if (!ReadText(key, "BuildLab", facts.buildLab)) facts.buildLab = "Unknown";
}

// The data of one row; false when the row is left out.
bool RowData(const InfoRowKeys& keys, const InfoRowSpec& spec, const Facts& facts, const InfoTextLookup& lookup,
             const InfoSources& sources, std::string& data) {
  const CpuInfo* cpu = sources.cpu;
  // Each case sets `data` and returns whether the row is shown. A case returning false may already
  // have written `data`, which BuildInfoRows then discards with the row.
  switch (spec.item) {
    case InfoItem::Product:
      data = facts.product;
      return facts.haveProduct;
    case InfoItem::Version: {
      if (!facts.haveProduct) return false;
      const OSVERSIONINFOA& v = facts.version;
      // The language text at versionFormatKey receives four integers. The build keeps only its low
      // 16 bits, so 0x04000A28 becomes 2600.
      data = FormatText(lookup(keys.versionFormatKey).c_str(),
                            {static_cast<long long>(v.dwMajorVersion), static_cast<long long>(v.dwMinorVersion),
                             static_cast<long long>(v.dwBuildNumber & 0xFFFF),
                             static_cast<long long>(v.dwPlatformId)});
      return true;
    }
    case InfoItem::ProductId:
      data = facts.productId;
      return facts.haveProduct;
    case InfoItem::BuildLab:
      data = facts.buildLab;
      return facts.haveProduct;
    case InfoItem::ProcessorCount:
      data = Printf("%d", static_cast<int>(facts.system.dwNumberOfProcessors));
      return true;
    case InfoItem::ProcessorIdentifier: {
      bool present = false;
      data = ProcessorIdentifierText(present);
      return present;
    }
    case InfoItem::Clock:
      // An unmeasured clock (0 Hz) still shows its row, with empty data, so the page can fill it
      // in later.
      data = ClockText(sources.clockHz);
      return true;
    case InfoItem::Brand:
      if (cpu) data = cpu->brandText;
      return cpu != nullptr;
    case InfoItem::Vendor:
      if (cpu) data = cpu->vendor;
      return cpu != nullptr;
    case InfoItem::Type:
      if (cpu) data = cpu->typeText;
      return cpu != nullptr;
    case InfoItem::Serial:
      // Feature bit 18 chooses between the serial text and "Disabled"; the row itself needs only
      // the processor record.
      if (cpu) data = cpu->featureFlags[18] ? cpu->serialText : "Disabled";
      return cpu != nullptr;
    case InfoItem::ProcessorLevel:
      data = Printf("%d", facts.system.wProcessorLevel);
      return true;
    case InfoItem::ProcessorRevision:
      data = Printf("%d", facts.system.wProcessorRevision);
      return true;
    case InfoItem::TotalMemory:
      data = TotalMemoryText(facts.memory.totalPhysical);
      return true;
    case InfoItem::PhysicalMemory:
    case InfoItem::PageFile:
    case InfoItem::VirtualMemory:
      data = MemoryRowData(spec.item, facts.memory);
      return true;
    case InfoItem::UserName:
      data = UserNameText();
      return true;
    case InfoItem::ComputerName:
      data = ComputerNameText();
      return true;
    case InfoItem::Language:
      data = LanguageText();
      return true;
    case InfoItem::Keyboard:
      data = KeyboardName(GetKeyboardType(0));
      return true;
    case InfoItem::SystemValue: {
      // `param` indexes kSystemValueNames; a value out of range drops the row.
      if (spec.param < 0 || spec.param >= static_cast<int>(std::size(kSystemValueNames))) return false;
      return ReadText(win::OpenKey(HKEY_LOCAL_MACHINE, kSystemKey, KEY_READ), kSystemValueNames[spec.param], data);
    }
    case InfoItem::PagingFiles:
      // The value's first string goes through PagingFileText; an unreadable value drops the row.
      if (!ReadText(win::OpenKey(HKEY_LOCAL_MACHINE, kMemoryKey, KEY_READ), "PagingFiles", data)) return false;
      data = PagingFileText(data);
      return true;
    case InfoItem::Cache:
      // Cache slots run from 0 to kCacheSlotCount - 1; anything else drops the row.
      if (!cpu || spec.param < 0 || spec.param >= kCacheSlotCount) return false;
      data = cpu->cache[spec.param].text;
      return true;
    case InfoItem::Blank:
    case InfoItem::Heading:
      data.clear();
      return true;
    case InfoItem::Feature:
      // Flag bits run from 0 to 31, the same range as the AMD case below.
      if (!cpu || spec.param < 0 || spec.param >= 32) return false;
      data = TrueFalse(cpu->featureFlags[spec.param]);
      return true;
    case InfoItem::AmdFeature:
      if (!cpu || spec.param < 0 || spec.param >= 32) return false;
      data = TrueFalse(cpu->amdExtendedFlags[spec.param]);
      return true;
  }
  // Reached only for an item value outside the enum, which drops the row.
  return false;
}

// ---------------------------------------------------------------------------
// Drive table

std::mutex g_driveMutex;
// Shared by the GUI thread and worker threads, so it is only read or written while g_driveMutex is
// held.
DriveTable g_driveTable;
bool g_driveTableBuilt = false;  // BuildDriveTable ran, or a reader built the table

}  // namespace

// ---------------------------------------------------------------------------
// Texts

std::string SizeText(uint64_t value) {
  if (value == 0) return "0 bytes";
  // Every unit counts in tenths: each divisor is a tenth of its unit, rounded down (1,024 / 10
  // gives 102).
  uint64_t divisor = 102;
  char unit = 'K';
  if (value >= 1073741824ULL) {
    divisor = 107374182;
    unit = 'G';
  } else if (value >= 1048576ULL) {
    // 104,857 rather than 104,858: with the larger divisor one megabyte
    // (1,048,576 bytes, 9.99996 tenths) would read "0.9 MB".
    divisor = 104857;
    unit = 'M';
  }
  // For example, 1,536 / 102 gives 15 tenths, "1.5 KB", and 5,368,709,120 / 107,374,182 gives 50
  // tenths, "5.0 GB". The result is truncated, never rounded.
  uint64_t tenths = value / divisor;
  return Printf("%llu.%u %cB", static_cast<unsigned long long>(tenths / 10), static_cast<unsigned>(tenths % 10),
                unit);
}

MemoryFigures ReadMemoryFigures() {
  MemoryFigures f;
  // GlobalMemoryStatusEx is missing on Windows 95/98: looked up at run time.
  using StatusEx = BOOL(WINAPI*)(LPMEMORYSTATUSEX);
  // Static, so the lookup runs once on the first call; the pointer stays null on systems that lack
  // the function.
  static const StatusEx statusEx = win::LookupApi<StatusEx>("kernel32.dll", "GlobalMemoryStatusEx");
  MEMORYSTATUSEX ex{};
  // dwLength must be set, or the call fails and the older call below is used instead.
  ex.dwLength = sizeof ex;
  if (statusEx && statusEx(&ex)) {
    f.totalPhysical = ex.ullTotalPhys;
    f.availablePhysical = ex.ullAvailPhys;
    f.totalPageFile = ex.ullTotalPageFile;
    f.availablePageFile = ex.ullAvailPageFile;
    f.totalVirtual = ex.ullTotalVirtual;
    f.availableVirtual = ex.ullAvailVirtual;
    return f;
  }
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  // The older call has 32-bit fields, whose values widen into the 64-bit figures.
  GlobalMemoryStatus(&status);
  f.totalPhysical = status.dwTotalPhys;
  f.availablePhysical = status.dwAvailPhys;
  f.totalPageFile = status.dwTotalPageFile;
  f.availablePageFile = status.dwAvailPageFile;
  f.totalVirtual = status.dwTotalVirtual;
  f.availableVirtual = status.dwAvailVirtual;
  return f;
}

std::string MemoryUseText(uint64_t available, uint64_t total) {
  std::string avail, used;
  FormatSize(avail, available);
  // Used is clamped, so an available figure above the total gives 0 instead of a wrapped, huge
  // number.
  FormatSize(used, total > available ? total - available : 0);
  return "Avail: " + avail + "  Used: " + used;
}

std::string TotalMemoryText(uint64_t bytes) {
  // The integer megabytes and the two-decimal gigabytes come from the same byte count; 0 bytes
  // gives "0 bytes, 0 MB, 0.00 GB".
  return Printf("%llu bytes, %llu MB, %.2f GB", static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(bytes / 1047168ULL), static_cast<double>(bytes) / 1073184768.0);
}

// 0 Hz gives an empty text, and 2,400,000,000 Hz gives "2400.00 MHz".
std::string ClockText(uint64_t hz) { return hz ? Printf("%.2f MHz", static_cast<double>(hz) / 1000000.0) : std::string(); }

bool FindEnvironmentEntry(const char* block, const char* name, std::string& value) {
  value.clear();
  if (!block) return false;
  // Walks the NUL-separated entries until it reaches the empty one. The first entry containing
  // `name` ends the search, and an entry without '=' still counts as found, with an empty value.
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
    if (!FindNoCase(entry, name)) continue;
    const char* equals = std::strchr(entry, '=');
    if (equals) value = equals + 1;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Rows

namespace {
// The Main Info page's rows in list order. Each row holds an item, the language key of its label,
// and a param (a SystemValueName, a CacheSlot or a flag bit). Blank rows carry no label key, so
// BuildInfoRows gives them no label.
constexpr InfoRowSpec kMainInfoRows[] = {
    {InfoItem::Product, "477", 0},
    {InfoItem::Version, "478", 0},
    {InfoItem::ProductId, "370", 0},
    {InfoItem::BuildLab, "1334", 0},
    {InfoItem::ProcessorCount, "479", 0},
    {InfoItem::ProcessorIdentifier, "480", 0},
    {InfoItem::Clock, "494", 0},
    {InfoItem::Brand, "541", 0},
    {InfoItem::Vendor, "542", 0},
    {InfoItem::Type, "543", 0},
    {InfoItem::Serial, "546", 0},
    {InfoItem::ProcessorLevel, "481", 0},
    {InfoItem::ProcessorRevision, "482", 0},
    {InfoItem::TotalMemory, "486", 0},
    {InfoItem::PhysicalMemory, "487", 0},
    {InfoItem::PageFile, "488", 0},
    {InfoItem::VirtualMemory, "1238", 0},
    {InfoItem::UserName, "483", 0},
    {InfoItem::ComputerName, "484", 0},
    {InfoItem::Language, "485", 0},
    {InfoItem::Keyboard, "1449", 0},
    {InfoItem::SystemValue, "1450", kSystemIdentifier},
    {InfoItem::SystemValue, "1451", kSystemBiosDate},
    {InfoItem::SystemValue, "1452", kSystemBiosVersion},
    {InfoItem::SystemValue, "1453", kVideoBiosDate},
    {InfoItem::SystemValue, "1454", kVideoBiosVersion},
    {InfoItem::PagingFiles, "1455", 0},
    {InfoItem::Cache, "547", kL1InstructionCache},
    {InfoItem::Cache, "548", kL1DataCache},
    {InfoItem::Cache, "549", kL2Cache},
    {InfoItem::Cache, "550", kL3Cache},
    {InfoItem::Cache, "551", kTraceCache},
    {InfoItem::Cache, "552", kInstructionTlb},
    {InfoItem::Cache, "553", kDataTlb},
    {InfoItem::Blank, nullptr, 0},
    {InfoItem::Heading, "554", 0},
    {InfoItem::Blank, nullptr, 0},
    {InfoItem::AmdFeature, "555", 29},
    {InfoItem::Feature, "556", 30},
    {InfoItem::Feature, "557", 22},
    {InfoItem::Feature, "558", 9},
    {InfoItem::Feature, "559", 2},
    {InfoItem::Feature, "560", 21},
    {InfoItem::Feature, "561", 28},
    {InfoItem::Feature, "562", 14},
    {InfoItem::Feature, "563", 7},
    {InfoItem::Feature, "564", 23},
    {InfoItem::AmdFeature, "565", 22},
    {InfoItem::Feature, "566", 5},
    {InfoItem::Feature, "567", 12},
    {InfoItem::Feature, "568", 6},
    {InfoItem::Feature, "569", 13},
    {InfoItem::Feature, "570", 3},
    {InfoItem::Feature, "571", 17},
    {InfoItem::Feature, "572", 11},
    {InfoItem::Feature, "573", 25},
    {InfoItem::Feature, "574", 26},
    {InfoItem::Feature, "575", 4},
    {InfoItem::Feature, "576", 16},
    {InfoItem::Feature, "577", 0},
    {InfoItem::Feature, "578", 1},
    {InfoItem::AmdFeature, "579", 31},
    {InfoItem::AmdFeature, "580", 30},
};
}  // namespace

// The version format key "476" receives the four integers of the Version row.
const InfoRowKeys kMainInfoRowKeys{kMainInfoRows, std::size(kMainInfoRows), "476"};

// A key that does not open makes ReadText return false, so the NT path is also the fallback for a
// missing key.
const char* VersionKeyPath() {
  win::RegKey windows = win::OpenKey(HKEY_LOCAL_MACHINE, kWindowsKey, KEY_READ);
  std::string owner;
  if (ReadText(windows, "RegisteredOwner", owner) && !owner.empty()) return kWindowsKey;
  return kWindowsNtKey;
}

std::string MemoryRowData(InfoItem item, const MemoryFigures& f) {
  switch (item) {
    case InfoItem::PhysicalMemory: return MemoryUseText(f.availablePhysical, f.totalPhysical);
    case InfoItem::PageFile: return MemoryUseText(f.availablePageFile, f.totalPageFile);
    case InfoItem::VirtualMemory: return MemoryUseText(f.availableVirtual, f.totalVirtual);
    default: return {};
  }
}

// The facts are read once before the loop, so every row of one call sees the same memory figures
// and version.
std::vector<InfoRow> BuildInfoRows(const InfoRowKeys& keys, const InfoTextLookup& lookup, const InfoSources& sources) {
  Facts facts;
  ReadVersionFacts(facts);
  GetSystemInfo(&facts.system);
  facts.memory = ReadMemoryFigures();

  std::vector<InfoRow> rows;
  for (std::size_t i = 0; i < keys.count; ++i) {
    const InfoRowSpec& spec = keys.rows[i];
    InfoRow row;
    row.item = spec.item;
    // A row whose data cannot be read is skipped, so the result can be shorter than keys.count.
    if (!RowData(keys, spec, facts, lookup, sources, row.data)) continue;
    // Blank and heading rows get no icon; every other shown row gets one.
    row.icon = spec.item != InfoItem::Blank && spec.item != InfoItem::Heading;
    if (spec.labelKey) row.label = lookup(spec.labelKey);
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---------------------------------------------------------------------------
// Drive table

const char* DriveTypeName(UINT type) {
  static const char* const kNames[] = {"Undetermined", "Not Exist", "Removable", "Drive Fixed",
                                       "Drive Remote", "CD-ROM",    "RAM Disk"};
  // `type` indexes the names; any value above 6 gives an empty name.
  return type < std::size(kNames) ? kNames[type] : "";
}

DriveTable ReadDriveTable() {
  DriveTable table;
  // SEM_FAILCRITICALERRORS stops empty removable drives from raising a system dialog; the previous
  // mode is restored before returning.
  UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  char roots[260] = {};
  // Each root in the list is "X:\" plus a terminator, four characters in all.
  DWORD length = GetLogicalDriveStringsA(sizeof roots, roots);
  if (length >= sizeof roots) length = 0;  // the list did not fit: nothing trustworthy in the buffer
  // length / 4 roots: drives C: and D: give a length of 8 and two records.
  for (DWORD n = 0; n < length / 4; ++n) {
    DriveRecord record;
    record.root = roots + 4 * n;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(record.root[0])));
    record.display = std::string(" [") + letter + ":]";
    record.driveType = GetDriveTypeA(record.root.c_str());
    record.typeName = DriveTypeName(record.driveType);
    // Only fixed and CD-ROM drives are asked for their label and space; every other drive gets
    // placeholder texts.
    if (record.driveType == DRIVE_FIXED || record.driveType == DRIVE_CDROM) {
      char label[MAX_PATH + 1] = {};
      if (GetVolumeInformationA(record.root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
        record.label.assign(label, strnlen(label, 19));
      ULARGE_INTEGER available{}, total{}, totalFree{};
      if (GetDiskFreeSpaceExA(record.root.c_str(), &available, &total, &totalFree)) {
        record.totalBytes = total.QuadPart;
        // totalFree is the free space of the whole volume, not the caller's share of it.
        record.freeBytes = totalFree.QuadPart;
      }
      // A failed space query leaves 0 bytes, which SizeText shows as "0 bytes".
      record.totalText = SizeText(record.totalBytes);
      record.freeText = SizeText(record.freeBytes);
    } else {
      record.label = "Removable";
      record.totalText = " ";
      record.freeText = " ";
    }
    table.push_back(std::move(record));
  }
  SetErrorMode(previousMode);
  return table;
}

void BuildDriveTable() {
  // The drives are read before the lock is taken, so readers are only held up for the swap.
  DriveTable table = ReadDriveTable();
  std::lock_guard<std::mutex> lock(g_driveMutex);
  // The lock is declared after `table`, so it is released before the old records held in `table`
  // are freed.
  g_driveTable.swap(table);
  g_driveTableBuilt = true;
}

namespace {

// Reads the drives when nobody built the table yet: the first reader pays for
// it, so start-up does not query every volume before the window shows. The
// volumes are read outside the lock; a table built meanwhile is kept.
void EnsureDriveTable() {
  {
    std::lock_guard<std::mutex> lock(g_driveMutex);
    if (g_driveTableBuilt) return;
  }
  DriveTable table = ReadDriveTable();
  std::lock_guard<std::mutex> lock(g_driveMutex);
  // Another thread may have built the table while this one read the drives. Its table is kept, and
  // this reading is dropped.
  if (g_driveTableBuilt) return;
  g_driveTable.swap(table);
  g_driveTableBuilt = true;
}

}  // namespace

DriveTable DriveTableSnapshot() {
  EnsureDriveTable();
  std::lock_guard<std::mutex> lock(g_driveMutex);
  // Returns a copy made under the lock, so the caller can use it while the table is rebuilt.
  return g_driveTable;
}

bool IsFixedDrivePath(const char* path) {
  // A null or empty path is never on a fixed drive. Only the first character is compared, so
  // "c:\x" and "C:" both match drive C.
  if (!path || !path[0]) return false;
  int letter = std::toupper(static_cast<unsigned char>(path[0]));
  EnsureDriveTable();
  std::lock_guard<std::mutex> lock(g_driveMutex);
  // The lock is held for the whole scan of the table.
  for (const DriveRecord& record : g_driveTable)
    if (record.driveType == DRIVE_FIXED && std::toupper(static_cast<unsigned char>(record.root[0])) == letter)
      return true;
  return false;
}

int DriveImageIndex(UINT type) {
  // Indexed by drive type; unknown types above 6 get image 5, the same as type 0.
  static const int kImages[] = {5, 6, 0, 1, 2, 3, 4};
  return type < std::size(kImages) ? kImages[type] : 5;
}

bool VolumeHasDiskExtents(char letter) {
  char device[8];
  // Builds "\\.\X:", the volume device; 8 bytes hold its 6 characters and the terminator.
  std::snprintf(device, sizeof device, "\\\\.\\%c:", letter);
  HANDLE volume = CreateFileA(device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  if (volume == INVALID_HANDLE_VALUE) return false;
  BYTE extents[50];
  DWORD returned = 0;
  // IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS
  BOOL ok = DeviceIoControl(volume, 0x560000, nullptr, 0, extents, sizeof extents, &returned, nullptr);
  // The handle is closed on the one path that opened it, before the result is returned.
  CloseHandle(volume);
  return ok != FALSE;
}

std::string PagingFileText(const std::string& entry) {
  // The last two blank-separated words are the sizes when both are numbers;
  // the path before them may itself hold blanks.
  std::vector<std::string> words;
  size_t pos = 0;
  // Splits on blanks and skips runs of them: "C:\a b.sys 0 512" gives four words.
  while (pos < entry.size()) {
    while (pos < entry.size() && entry[pos] == ' ') ++pos;
    const size_t end = entry.find(' ', pos);
    if (pos < entry.size()) words.push_back(entry.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end == std::string::npos ? entry.size() : end;
  }
  auto isNumber = [](const std::string& w) {
    // Keeping to fewer than 10 digits holds the value within what strtoul can return.
    return !w.empty() && w.size() < 10 && w.find_first_not_of("0123456789") == std::string::npos;
  };
  // A path word and two numbers are needed at least; anything less returns the entry unchanged.
  if (words.size() < 3 || !isNumber(words[words.size() - 1]) || !isNumber(words[words.size() - 2])) return entry;
  const std::string& initial = words[words.size() - 2];
  const std::string& maximum = words[words.size() - 1];
  // When both sizes are 0, the entry is returned as it stands, for example "C:\pagefile.sys 0 0".
  if (std::strtoul(initial.c_str(), nullptr, 10) == 0 && std::strtoul(maximum.c_str(), nullptr, 10) == 0) return entry;
  std::string path = words[0];
  // The words before the sizes are joined with single blanks, so repeated blanks in a path
  // collapse: "C:\a  b.sys 10 20" gives "C:\a b.sys, 10 MB - 20 MB".
  for (size_t i = 1; i + 2 < words.size(); ++i) path += " " + words[i];
  return path + ", " + initial + " MB - " + maximum + " MB";
}
