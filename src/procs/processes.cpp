/*
 * Finds running processes, reads their path and working set, and ends them while guarding critical
 * system processes. On NT, EnumerateProcesses first reads the performance registry:
 * ParseCounterNames finds the Process object and the ID Process counter, and ParsePerfProcesses
 * walks the binary block with bounds checks. When that yields nothing, it falls back to ToolHelp,
 * then attaches each process's window and title. Pid 0 is stored as kPseudoPid throughout.
 * CloseProcess and KillProcess both go through CheckEndRefusal before opening the process.
 */
#include "procs/processes.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winperf.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/helpers.h"
#include "ui/win32_handles.h"

namespace procs {
namespace {

// Copies a structure out of the block when it lies wholly inside [0, limit).
template <class T>
bool ReadAt(const BYTE* block, size_t limit, size_t offset, T& out) {
  // The check is written as `limit - offset` so that `offset + sizeof(T)` cannot wrap. Example:
  // limit 100 and offset 96 leave 4 bytes, too few for an 8-byte T.
  if (offset > limit || limit - offset < sizeof(T)) return false;
  std::memcpy(&out, block + offset, sizeof(T));
  return true;
}

// offset + add without wrapping; false when the sum passes `limit`.
bool Advance(size_t offset, size_t add, size_t limit, size_t& out) {
  // Same idea: comparing against `limit - add` avoids computing a sum that could overflow.
  if (add > limit || offset > limit - add) return false;
  out = offset + add;
  return true;
}

bool EqualNoCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// memcpy copies the UTF-16 bytes because they may be unaligned; an odd final byte is dropped and
// trailing NULs are trimmed. The conversion to ANSI is limited to MAX_PATH - 1 bytes; if it fails,
// for example because the buffer is too small, an empty name is returned, which the caller turns
// into "unknown".
std::string WideName(const BYTE* data, size_t bytes) {
  std::wstring wide(bytes / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(&wide[0], data, wide.size() * sizeof(wchar_t));
  while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
  if (wide.empty()) return std::string();
  char buffer[MAX_PATH];
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), buffer, MAX_PATH - 1,
                              nullptr, nullptr);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

std::string AfterLastBackslash(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a whole registry value, however long.
bool QueryValueBytes(HKEY key, const char* name, std::vector<BYTE>& data) {
  // The first call only asks for the size. Each buffer is size + 2 zero bytes, so a string value
  // stored without its terminator still ends in zeros. The value can grow between calls, so up to
  // 8 attempts are made, each grown to the larger of the reported size and double plus 64.
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    data.assign(size + 2, 0);
    DWORD got = size;
    rc = RegQueryValueExA(key, name, nullptr, nullptr, data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      data.resize(got);
      return true;
    }
    if (rc != ERROR_MORE_DATA) return false;
    size = std::max<DWORD>(got, size * 2 + 64);
  }
  return false;
}

// The system paths of the most critical processes may be given in kernel
// form; bring them to a plain drive path.
std::string PlainPath(std::string path) {
  if (path.compare(0, 4, "\\??\\") == 0) path.erase(0, 4);
  static const char kRoot[] = "\\SystemRoot\\";
  if (path.size() >= sizeof(kRoot) - 1 && lstrcmpiA(path.substr(0, sizeof(kRoot) - 1).c_str(), kRoot) == 0) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    path = std::string(windows) + "\\" + path.substr(sizeof(kRoot) - 1);
  }
  return path;
}

// Returning TRUE keeps EnumWindows visiting every top-level window. PostMessageA does not wait, so
// a hung window cannot stall the caller.
BOOL CALLBACK PostCloseToPid(HWND window, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == static_cast<DWORD>(param)) PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

// ---- performance data ---------------------------------------------------------

PerfIndexes ParseCounterNames(const char* data, size_t size) {
  // "Counters" is a multi-string of alternating index and name entries, and the first match of
  // each name wins. Example: "12\0Process\034\0ID Process\0\0" gives processObject 12 and
  // idCounter 34. A final string without a NUL is taken up to `size`.
  PerfIndexes found;
  size_t pos = 0;
  auto next = [&](std::string& out) {
    if (pos >= size) return false;
    const char* start = data + pos;
    const void* end = std::memchr(start, '\0', size - pos);
    size_t len = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : size - pos;
    out.assign(start, len);
    pos += len + 1;
    return true;
  };
  std::string number, name;
  while (next(number) && next(name)) {
    if (number.empty()) break;  // the closing empty string of the list
    // A non-numeric index parses as 0, which leaves the field still 0, so a later match can fill
    // it.
    DWORD index = static_cast<DWORD>(std::strtoul(number.c_str(), nullptr, 10));
    if (found.processObject == 0 && EqualNoCase(name, "process")) found.processObject = index;
    if (found.idCounter == 0 && EqualNoCase(name, "id process")) found.idCounter = index;
  }
  return found;
}

std::vector<PerfInstance> ParsePerfProcesses(const BYTE* block, size_t size, const PerfIndexes& indexes,
                                             size_t capacity) {
  std::vector<PerfInstance> out;
  PERF_DATA_BLOCK header;
  // Every read goes through ReadAt or Advance against a limit that narrows from the block to the
  // object to the instance. A bad length stops the walk and returns the instances gathered so far.
  if (!block || !ReadAt(block, size, 0, header)) return out;
  if (std::memcmp(header.Signature, L"PERF", 4 * sizeof(WCHAR)) != 0) return out;
  // The limit is the smaller of the bytes actually held and the length the header claims.
  const size_t limit = std::min<size_t>(size, header.TotalByteLength);

  size_t objectAt = header.HeaderLength;
  for (DWORD o = 0; o < header.NumObjectTypes; ++o) {
    PERF_OBJECT_TYPE object;
    if (!ReadAt(block, limit, objectAt, object) || object.TotalByteLength < sizeof(object)) return out;
    size_t objectEnd = 0;
    if (!Advance(objectAt, object.TotalByteLength, limit, objectEnd)) return out;
    // Only the first object carrying the Process index is parsed; the function returns as soon as
    // that object is done.
    if (object.ObjectNameTitleIndex != indexes.processObject) {
      objectAt = objectEnd;
      continue;
    }

    // The "id process" counter's offset inside each instance's counter block.
    size_t counterAt = 0;
    if (!Advance(objectAt, object.HeaderLength, objectEnd, counterAt)) return out;
    bool haveCounter = false;
    DWORD idOffset = 0;
    for (DWORD c = 0; c < object.NumCounters; ++c) {
      PERF_COUNTER_DEFINITION counter;
      // Rejecting a ByteLength below the structure size also rules out a zero step, which would
      // keep reading the same definition.
      if (!ReadAt(block, objectEnd, counterAt, counter) || counter.ByteLength < sizeof(counter)) return out;
      if (counter.CounterNameTitleIndex == indexes.idCounter) {
        haveCounter = true;
        idOffset = counter.CounterOffset;
        break;
      }
      if (!Advance(counterAt, counter.ByteLength, objectEnd, counterAt)) return out;
    }
    // A negative NumInstances, such as PERF_NO_INSTANCES (-1), gives an empty list, as does a
    // missing ID Process counter.
    if (!haveCounter || object.NumInstances <= 0) return out;

    size_t instanceAt = 0;
    if (!Advance(objectAt, object.DefinitionLength, objectEnd, instanceAt)) return out;
    // At most capacity - 1 instances are kept: capacity 100 allows 99, and a capacity of 0 or 1
    // allows none.
    const size_t most = capacity > 0 ? capacity - 1 : 0;
    for (LONG i = 0; i < object.NumInstances && out.size() < most; ++i) {
      PERF_INSTANCE_DEFINITION instance;
      if (!ReadAt(block, objectEnd, instanceAt, instance) || instance.ByteLength < sizeof(instance)) return out;
      size_t instanceEnd = 0;
      if (!Advance(instanceAt, instance.ByteLength, objectEnd, instanceEnd)) return out;
      size_t nameAt = 0, nameEnd = 0;
      if (!Advance(instanceAt, instance.NameOffset, instanceEnd, nameAt) ||
          !Advance(nameAt, instance.NameLength, instanceEnd, nameEnd))
        return out;

      PERF_COUNTER_BLOCK counters;
      // Each instance's counter block starts right after its definition, and the next instance
      // starts right after that block (the assignment below).
      if (!ReadAt(block, objectEnd, instanceEnd, counters) || counters.ByteLength < sizeof(counters)) return out;
      size_t countersEnd = 0, valueAt = 0;
      if (!Advance(instanceEnd, counters.ByteLength, objectEnd, countersEnd) ||
          !Advance(instanceEnd, idOffset, countersEnd, valueAt))
        return out;
      DWORD pid = 0;
      // The pid must lie wholly inside this instance's counter block, at the counter's offset.
      if (!ReadAt(block, countersEnd, valueAt, pid)) return out;

      PerfInstance found;
      found.name = WideName(block + nameAt, instance.NameLength);
      if (found.name.empty()) {
        found.name = "unknown";
      } else if (found.name.size() + 4 < MAX_PATH) {
        found.name += ".exe";
      }
      // Every instance whose ID Process value is 0 becomes kPseudoPid, so a 0 pid is never passed
      // to OpenProcess later.
      found.pid = pid == 0 ? kPseudoPid : pid;
      out.push_back(std::move(found));
      instanceAt = countersEnd;
    }
    return out;
  }
  return out;
}

// ---- enumeration --------------------------------------------------------------

bool EnableDebugPrivilege() {
  win::Handle token;
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
  token.reset(raw);
  TOKEN_PRIVILEGES privileges = {};
  if (!LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid)) return false;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr)) return false;
  // AdjustTokenPrivileges also succeeds when the token lacks the privilege, setting
  // ERROR_NOT_ALL_ASSIGNED, so the last error decides the result.
  return GetLastError() == ERROR_SUCCESS;
}

std::vector<ProcessRecord> ProcessesFromPerformanceData(size_t capacity) {
  std::vector<ProcessRecord> records;
  char path[MAX_PATH];
  // "%03x" of 9 gives "009", so the key read is "...\perflib\009".
  wsprintfA(path, "%s\\%03x", "software\\microsoft\\windows nt\\currentversion\\perflib", 9);
  PerfIndexes indexes;
  {
    win::RegKey names = win::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
    std::vector<BYTE> data;
    if (!names || !QueryValueBytes(names.get(), "Counters", data)) return records;
    indexes = ParseCounterNames(reinterpret_cast<const char*>(data.data()), data.size());
  }
  if (indexes.processObject == 0 || indexes.idCounter == 0) return records;

  // Passing the object index as decimal text asks HKEY_PERFORMANCE_DATA for just that object.
  char object[16];
  wsprintfA(object, "%lu", indexes.processObject);
  // The buffer starts at 51,200 bytes and grows by a fixed 25,600 bytes on each ERROR_MORE_DATA,
  // without using the size reported back. The loop gives up once the buffer is past 64 MiB.
  std::vector<BYTE> block(51200);
  LONG rc;
  for (;;) {
    DWORD size = static_cast<DWORD>(block.size());
    rc = RegQueryValueExA(HKEY_PERFORMANCE_DATA, object, nullptr, nullptr, block.data(), &size);
    if (rc == ERROR_SUCCESS) {
      // std::min guards against a reported size larger than the buffer.
      block.resize(std::min<size_t>(size, block.size()));
      break;
    }
    if (rc != ERROR_MORE_DATA || block.size() > (64u << 20)) break;
    block.resize(block.size() + 25600);
  }
  // Querying HKEY_PERFORMANCE_DATA opens it implicitly, and it must be closed when done.
  RegCloseKey(HKEY_PERFORMANCE_DATA);
  if (rc != ERROR_SUCCESS) return records;

  for (auto& instance : ParsePerfProcesses(block.data(), block.size(), indexes, capacity)) {
    ProcessRecord record;
    record.pid = instance.pid;
    record.name = std::move(instance.name);
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<ProcessRecord> ProcessesFromToolHelp(size_t capacity) {
  using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
  using WalkFn = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32);
  std::vector<ProcessRecord> records;
  // The ToolHelp functions are looked up at run time, and if any of the three is missing the list
  // is empty.
  win::Library kernel("KERNEL32.DLL");
  auto snapshot = kernel.proc<SnapshotFn>("CreateToolhelp32Snapshot");
  auto first = kernel.proc<WalkFn>("Process32First");
  auto next = kernel.proc<WalkFn>("Process32Next");
  if (!snapshot || !first || !next) return records;
  win::Handle snap(snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return records;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  // dwSize is reset before each next() call, and the loop stops at `capacity` records.
  for (BOOL more = first(snap.get(), &entry); more && records.size() < capacity; more = next(snap.get(), &entry)) {
    ProcessRecord record;
    record.pid = entry.th32ProcessID == 0 ? kPseudoPid : entry.th32ProcessID;
    // The last byte is forced to NUL so that AfterLastBackslash always sees a terminated string.
    entry.szExeFile[sizeof(entry.szExeFile) - 1] = '\0';
    record.name = AfterLastBackslash(entry.szExeFile);
    records.push_back(std::move(record));
    entry.dwSize = sizeof(entry);
  }
  return records;
}

ProcessSource EnumerateProcesses(std::vector<ProcessRecord>& records, size_t capacity) {
  // If GetVersionExA fails, dwPlatformId stays 0: neither source is tried, and the result is None
  // with an empty list.
  records.clear();
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  ProcessSource source = ProcessSource::None;
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    EnableDebugPrivilege();
    records = ProcessesFromPerformanceData(capacity);
    if (!records.empty()) source = ProcessSource::PerformanceData;
  }
  if (records.empty() && (version.dwPlatformId == VER_PLATFORM_WIN32_NT ||
                          version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)) {
    records = ProcessesFromToolHelp(capacity);
    if (!records.empty()) source = ProcessSource::ToolHelp;
  }

  // FindProcessWindows works on a parallel vector, and its results are copied back by index, so
  // the two vectors must stay in the same order.
  std::vector<ProcessEntry> windows(records.size());
  for (size_t i = 0; i < records.size(); ++i) windows[i].pid = records[i].pid;
  FindProcessWindows(windows);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].window = windows[i].window;
    records[i].title = windows[i].title;
  }
  return source;
}

// The pointer points into `records` and is invalidated when that vector is refilled or
// reallocated.
const ProcessRecord* FindRecordByPid(const std::vector<ProcessRecord>& records, DWORD pid) {
  for (const auto& record : records)
    if (record.pid == pid) return &record;
  return nullptr;
}

size_t CountRealProcesses(const std::vector<ProcessRecord>& records) {
  return static_cast<size_t>(std::count_if(records.begin(), records.end(),
                                           [](const ProcessRecord& r) { return r.pid != kPseudoPid; }));
}

ProcessDetails QueryProcessDetails(DWORD pid) {
  using ModuleNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
  using MemoryInfoFn = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
  ProcessDetails details;
  win::Library psapi("psapi.dll");
  auto moduleName = psapi.proc<ModuleNameFn>("GetModuleFileNameExA");
  auto memoryInfo = psapi.proc<MemoryInfoFn>("GetProcessMemoryInfo");
  // Both psapi functions are required. Pid 0 and the pseudo pid are never opened and come back
  // with opened false.
  if (!moduleName || !memoryInfo || pid == kPseudoPid || pid == 0) return details;
  win::Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return details;
  // opened becomes true as soon as the handle is obtained, even if the path or memory queries
  // below fail; FillProcesses uses it to choose between real data and placeholder text.
  details.opened = true;
  char path[MAX_PATH] = {};
  DWORD n = moduleName(process.get(), nullptr, path, MAX_PATH);
  // n equal to MAX_PATH means the path was cut short, so the path is left empty.
  if (n > 0 && n < MAX_PATH) details.path.assign(path, n);
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (memoryInfo(process.get(), &counters, sizeof(counters))) details.workingSet = counters.WorkingSetSize;
  return details;
}

// ---- ending a process --------------------------------------------------------------

Refusal CheckEndRefusal(DWORD pid, const std::string& name, const std::string& path, DWORD ownPid,
                        const std::string& systemDir) {
  // Checks run in this order: the idle entry, this process itself, then the critical names.
  if (pid == 0 || pid == kPseudoPid) return Refusal::IdleEntry;
  if (pid == ownPid) return Refusal::OwnProcess;
  static const char* const kCritical[] = {"csrss.exe",    "winlogon.exe", "lsass.exe", "smss.exe",
                                          "services.exe", "wininit.exe",  "system"};
  // A process counts as critical when either its recorded name or its file name matches the list.
  // With no path, any critical name is refused. With a path, the process is refused only when it
  // lives in the system directory. Example: "C:\Tools\lsass.exe" with system directory
  // "C:\Windows\System32" gives None.
  std::string file = AfterLastBackslash(path.empty() ? name : PlainPath(path));
  bool critical = std::any_of(std::begin(kCritical), std::end(kCritical),
                              [&](const char* c) { return EqualNoCase(name, c) || EqualNoCase(file, c); });
  if (!critical) return Refusal::None;
  if (path.empty()) return Refusal::SystemProcess;
  std::string plain = PlainPath(path);
  size_t slash = plain.find_last_of('\\');
  std::string folder = slash == std::string::npos ? std::string() : plain.substr(0, slash);
  // Trailing backslashes are trimmed so that "C:\Windows\System32\" matches the folder.
  std::string system = systemDir;
  while (!system.empty() && system.back() == '\\') system.pop_back();
  return lstrcmpiA(folder.c_str(), system.c_str()) == 0 ? Refusal::SystemProcess : Refusal::None;
}

Refusal CheckEndRefusal(const ProcessRecord& record) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  // The path is empty when the process cannot be opened, which makes a critical name alone enough
  // to refuse.
  std::string path = QueryProcessDetails(record.pid).path;
  return CheckEndRefusal(record.pid, record.name, path, GetCurrentProcessId(), system);
}

// Steps run in order: refusal check, open with SYNCHRONIZE and PROCESS_TERMINATE, post WM_CLOSE to
// every top-level window of the pid and to the recorded window, then wait up to waitMs for the
// process to exit.
EndResult CloseProcess(const ProcessRecord& record, const ConfirmTerminate& confirm, Refusal* why, DWORD waitMs) {
  Refusal refusal = CheckEndRefusal(record);
  if (why) *why = refusal;
  if (refusal != Refusal::None) return EndResult::Refused;
  win::Handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, record.pid));
  if (!process) return EndResult::Failed;
  EnumWindows(PostCloseToPid, static_cast<LPARAM>(record.pid));
  if (record.window) PostMessageA(record.window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), waitMs) == WAIT_OBJECT_0) return EndResult::Closed;
  // Still running: it may be asking whether to save. Only the user decides.
  if (!confirm || !confirm(record)) return EndResult::StillRunning;
  // The process may have exited while the user was being asked, so it is checked again before
  // terminating.
  if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return EndResult::Closed;
  if (!TerminateProcess(process.get(), 0)) return EndResult::Failed;
  // Waits up to 2 seconds for the exit; Terminated is returned whether or not that wait ended in
  // time.
  WaitForSingleObject(process.get(), 2000);
  return EndResult::Terminated;
}

EndResult KillProcess(const ProcessRecord& record, Refusal* why) {
  Refusal refusal = CheckEndRefusal(record);
  if (why) *why = refusal;
  if (refusal != Refusal::None) return EndResult::Refused;
  win::Handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, record.pid));
  if (!process) return EndResult::Failed;
  // The process is terminated with exit code 1 first; WM_CLOSE goes only to the recorded window,
  // and only afterwards.
  if (!TerminateProcess(process.get(), 1)) return EndResult::Failed;
  if (record.window) PostMessageA(record.window, WM_CLOSE, 0, 0);
  WaitForSingleObject(process.get(), 2000);
  return EndResult::Terminated;
}

}  // namespace procs
