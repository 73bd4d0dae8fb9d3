#pragma once
// System facts shown as two-column rows (label, data): operating system,
// processors, memory, user, language, keyboard, BIOS, paging files, caches and
// processor features; the memory and uptime texts; the one-decimal size text;
// and the process-wide drive table.
//
// Nothing here knows a window or a language file: the caller passes the table
// of language keys and the lookup that turns a key into text, so kelvane's
// Main Info page, the hub's system page and the memory optimizer's system tab
// produce their rows from the same code with their own keys.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "sysinfo/cpuid.h"

// ---------------------------------------------------------------------------
// Texts

// One-decimal size: "0 bytes" for 0; below 1,048,576 tenths of 102 bytes with
// " KB", below 1,073,741,824 tenths of 104,857 bytes with " MB", otherwise
// tenths of 107,374,182 bytes with " GB" (truncated): 1,536 -> "1.5 KB",
// 500 -> "0.4 KB", 1,048,576 -> "1.0 MB", 4,294,967,296 -> "4.0 GB".
std::string SizeText(uint64_t value);

// Memory figures in bytes, from GlobalMemoryStatusEx when the system has it
// (above 4 GiB the older call saturates), else from GlobalMemoryStatus.
struct MemoryFigures {
  uint64_t totalPhysical = 0, availablePhysical = 0;
  uint64_t totalPageFile = 0, availablePageFile = 0;
  uint64_t totalVirtual = 0, availableVirtual = 0;
};
MemoryFigures ReadMemoryFigures();

// "Avail: <available>  Used: <total - available>" with both sizes in the byte
// format of FormatSize; the used part never goes below 0.
std::string MemoryUseText(uint64_t available, uint64_t total);
// "<bytes> bytes, <bytes / 1,047,168> MB, <bytes / 1,073,184,768 with two decimals> GB".
std::string TotalMemoryText(uint64_t bytes);

// "%.2f MHz" of hz / 1,000,000.
std::string ClockText(uint64_t hz);

// The text after the first '=' of the first entry of an environment block
// (NUL-separated, double-NUL-ended) whose text contains `name` in any case.
// False when no entry contains it.
bool FindEnvironmentEntry(const char* block, const char* name, std::string& value);

// ---------------------------------------------------------------------------
// Rows

// What a row shows. Rows whose source cannot be read are left out (see
// BuildInfoRows).
enum class InfoItem : int {
  Product,            // product name + " " + service pack      (needs the product name)
  Version,            // version format: major, minor, build, platform (needs the product name)
  ProductId,          // "ProductId" or "Unknown"                (needs the product name)
  BuildLab,           // "BuildLab" or "Unknown"                 (needs the product name)
  ProcessorCount,     // "%d"
  ProcessorIdentifier,// PROCESSOR_IDENTIFIER of the environment (only when set)
  Clock,              // ClockText of InfoSources::clockHz
  Brand, Vendor, Type,// texts of InfoSources::cpu
  Serial,             // serial text when feature bit 18 is set, else "Disabled"
  ProcessorLevel, ProcessorRevision,
  TotalMemory,        // TotalMemoryText
  PhysicalMemory, PageFile, VirtualMemory,  // MemoryUseText, refreshed every second
  UserName,           // at most 50 characters, "Unnamed" when unknown
  ComputerName,       // at most 16 characters, "Unnamed" when unknown
  Language,           // "%X is %s, Native: %s"
  Keyboard,           // keyboard type in words
  SystemValue,        // a value of HKLM\HARDWARE\DESCRIPTION\System (param: SystemValueName)
  PagingFiles,        // "PagingFiles" of the memory-management key (when readable)
  Cache,              // CacheRecord text (param: CacheSlot)
  Blank,              // empty row without icon
  Heading,            // label only, no icon
  Feature,            // "True"/"False" of CPUID leaf 1 EDX bit param
  AmdFeature,         // "True"/"False" of AMD extended EDX bit param
};

// Values of HKLM\HARDWARE\DESCRIPTION\System for InfoItem::SystemValue.
enum SystemValueName : int {
  kSystemIdentifier = 0,
  kSystemBiosDate,
  kSystemBiosVersion,
  kVideoBiosDate,
  kVideoBiosVersion,
};

// One row of a key table: what it shows and the language key of its label.
struct InfoRowSpec {
  InfoItem item;
  const char* labelKey;  // null for a blank row
  int param;             // bit, cache slot or SystemValueName; 0 otherwise
};

// A program's rows in list order, plus the key of the version format (four
// integers: major, minor, build, platform id).
struct InfoRowKeys {
  const InfoRowSpec* rows;
  std::size_t count;
  const char* versionFormatKey;
};

// Turns a language key into text (each program reads its own file and section).
using InfoTextLookup = std::function<std::string(const char* key)>;

struct InfoSources {
  const CpuInfo* cpu = nullptr;  // rows that need the processor record are left out when null
  uint64_t clockHz = 0;  // 0: not measured (yet): the row shows ""
};

struct InfoRow {
  std::string label, data;
  bool icon = true;              // false for blank and heading rows
  InfoItem item = InfoItem::Blank;
};

// kelvane's Main Info rows and keys.
extern const InfoRowKeys kMainInfoRowKeys;

// The rows of `keys`, in order, with labels from `lookup`. A row is left out
// when its source cannot be read: the four product rows when the version key
// has no "ProductName", the processor identifier without the environment
// entry, the hardware and paging-file rows without their values.
std::vector<InfoRow> BuildInfoRows(const InfoRowKeys& keys, const InfoTextLookup& lookup,
                                   const InfoSources& sources);

// The data text of a memory row (PhysicalMemory, PageFile, VirtualMemory) for
// the given figures; empty for any other item.
std::string MemoryRowData(InfoItem item, const MemoryFigures& figures);

// The paging-file row's text for a "PagingFiles" entry "path initial maximum"
// (sizes in MB): "C:\pagefile.sys, 1024 MB - 2048 MB". An entry without sizes,
// or with both 0 (the system sizes the file), is shown as it stands.
std::string PagingFileText(const std::string& entry);

// The version key of the rule: "Software\Microsoft\Windows\CurrentVersion" when
// it opens and holds a non-empty "RegisteredOwner" (Windows 9x keeps the owner
// there), otherwise "Software\Microsoft\Windows NT\CurrentVersion".
const char* VersionKeyPath();

// ---------------------------------------------------------------------------
// Drive table

struct DriveRecord {
  std::string root;        // "C:\"
  std::string display;     // " [C:]"
  std::string label;       // volume label (at most 19 characters); "Removable" unless fixed or CD-ROM
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;  // all free bytes of the volume, not only the caller's share
  std::string totalText;   // SizeText, " " when not measured
  std::string freeText;
  std::string typeName;    // DriveTypeName
  UINT driveType = 0;      // DRIVE_UNKNOWN (0) to DRIVE_RAMDISK (6)
};
using DriveTable = std::vector<DriveRecord>;

// "Undetermined", "Not Exist", "Removable", "Drive Fixed", "Drive Remote",
// "CD-ROM", "RAM Disk" for types 0 to 6; "" for anything else.
const char* DriveTypeName(UINT type);

// Reads every logical drive with the system's critical-error boxes suppressed
// (empty removable drives ask nothing); only fixed and CD-ROM drives are
// measured.
DriveTable ReadDriveTable();

// Refills the process-wide table. Worker threads of other pages read it while
// the GUI thread may rebuild it, so the table is only handed out as a copy.
// Until the first refill, the first reader (a snapshot or a fixed-drive
// check) reads the drives itself.
void BuildDriveTable();
DriveTable DriveTableSnapshot();

// True when the first character of `path` is the letter (any case) of a fixed
// drive of the table.
bool IsFixedDrivePath(const char* path);

// The list image of a drive type: 0 -> 5, 1 -> 6, 2 -> 0, 3 -> 1, 4 -> 2,
// 5 -> 3, 6 -> 4 (the drive image lists of the pages follow this order).
int DriveImageIndex(UINT type);

// True when the volume of `letter` answers the disk-extents query (a volume on
// a local disk).
bool VolumeHasDiskExtents(char letter);

