#pragma once
// Process enumeration and the process commands, without any window.
//
// On the NT family the list comes from the performance data ("process" object,
// "id process" counter); when that yields nothing (counters disabled, or a
// system whose performance data has no process object) the tool-help snapshot
// is used instead. The Idle and _Total entries of the performance data carry
// process id 0, which is stored as kPseudoPid; lists count and skip rows by
// that id, never by position.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace procs {

// Stored instead of process id 0 (the Idle and _Total entries).
inline constexpr DWORD kPseudoPid = static_cast<DWORD>(-2);

struct ProcessRecord {
  DWORD pid = 0;
  HWND window = nullptr;  // a top-level window of the process (the last one found)
  std::string name;       // executable file name
  std::string title;      // that window's title, at most 63 characters; empty: none
};

// Default table size of the lists.
inline constexpr size_t kProcessCapacity = 256;

// ---- performance data (pure parsers, exposed for tests) ---------------------

// Title indexes of the "process" object and its "id process" counter taken
// from a "Counters" multi-string (number, name, number, name, ...). Names are
// compared ignoring case. Zero where a name is missing.
struct PerfIndexes {
  DWORD processObject = 0;
  DWORD idCounter = 0;
};
PerfIndexes ParseCounterNames(const char* data, size_t size);

// One instance found in a performance-data block.
struct PerfInstance {
  std::string name;  // instance name + ".exe" ("unknown" when not convertible)
  DWORD pid = 0;     // 0 is stored as kPseudoPid
};

// Walks a performance-data block of `size` bytes: checks the "PERF" signature,
// finds the object `indexes.processObject` and its counter `indexes.idCounter`
// and returns its instances (at most `capacity` - 1). Every length and offset
// read from the block is checked against `size`; a block that does not hold
// together yields the instances read before the fault (none for a bad header).
std::vector<PerfInstance> ParsePerfProcesses(const BYTE* block, size_t size, const PerfIndexes& indexes,
                                             size_t capacity = kProcessCapacity);

// ---- enumeration --------------------------------------------------------------

// Enables "SeDebugPrivilege" in the own token; false when any step fails.
bool EnableDebugPrivilege();

// Where the records came from.
enum class ProcessSource { None, PerformanceData, ToolHelp };

// Fills `records` (at most `capacity`) and gives every record its top-level
// window and title. NT family: performance data first, tool-help when that
// yields no process. Returns the source used.
ProcessSource EnumerateProcesses(std::vector<ProcessRecord>& records, size_t capacity = kProcessCapacity);

// The two paths on their own (used by EnumerateProcesses; tests call them).
std::vector<ProcessRecord> ProcessesFromPerformanceData(size_t capacity);
std::vector<ProcessRecord> ProcessesFromToolHelp(size_t capacity);

// The record with process id `pid`, or null. Rows of a sorted list are mapped
// back to their record by this id, never by row index.
const ProcessRecord* FindRecordByPid(const std::vector<ProcessRecord>& records, DWORD pid);

// Real processes: records whose id is not kPseudoPid.
size_t CountRealProcesses(const std::vector<ProcessRecord>& records);

// ---- details of one process ------------------------------------------------------

struct ProcessDetails {
  bool opened = false;              // false: path and memory are not known
  std::string path;                 // full path of the first module
  unsigned long long workingSet = 0;
};
// Opens the process for querying and reading; psapi is loaded at run time.
ProcessDetails QueryProcessDetails(DWORD pid);

// ---- ending a process --------------------------------------------------------------

// Why a process must not be closed or killed.
enum class Refusal {
  None,
  IdleEntry,       // the Idle/_Total pseudo entry (or process id 0)
  OwnProcess,      // the calling program itself
  SystemProcess,   // csrss, winlogon, lsass, smss, services, wininit or System from the system folder
};

// Pure rule. `path` is the process's executable path (empty when it could not
// be read); `systemDir` the system folder. A critical name whose path is not
// known is refused as well: it cannot be shown to run from elsewhere.
Refusal CheckEndRefusal(DWORD pid, const std::string& name, const std::string& path, DWORD ownPid,
                        const std::string& systemDir);

// The same rule with the live own process id, system folder and path.
Refusal CheckEndRefusal(const ProcessRecord& record);

enum class EndResult {
  Refused,          // see the refusal
  Failed,           // could not be opened or terminated
  Closed,           // ended by itself after the close request
  Terminated,       // terminated (kill, or close confirmed by the user)
  StillRunning,     // did not close and the user chose to leave it running
};

// Asked when a process did not close within the wait: true terminates it.
using ConfirmTerminate = std::function<bool(const ProcessRecord&)>;

// Close: refuses by CheckEndRefusal; posts WM_CLOSE to every top-level window of
// the process and waits `waitMs`; a process that is still running (perhaps
// asking whether to save) is terminated only when `confirm` says so.
EndResult CloseProcess(const ProcessRecord& record, const ConfirmTerminate& confirm, Refusal* why = nullptr,
                       DWORD waitMs = 5000);

// Kill: refuses by CheckEndRefusal, otherwise terminates with exit code 1 and
// posts WM_CLOSE to the record's window.
EndResult KillProcess(const ProcessRecord& record, Refusal* why = nullptr);

}  // namespace procs
