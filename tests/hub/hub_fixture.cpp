#include "hub/hub_fixture.h"

#include <shlwapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <sstream>

namespace hubtest {

std::vector<RecordLine> ReadRecord(const std::string& path) {
  std::vector<RecordLine> lines;
  std::istringstream in(testenv::ReadTextFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // Strips the CR of CRLF line ends so the last field is not left with a trailing '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at every tab and keeps empty fields. For example, "start\t1234\tC:\x\t2" gives the
    // event "start", pid 1234 and the fields {"C:\x", "2"}.
    for (;;) {
      size_t tab = line.find('\t', start);
      parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    RecordLine record;
    record.event = parts[0];
    // strtoul yields 0 when the second field is not a number.
    if (parts.size() > 1) record.pid = std::strtoul(parts[1].c_str(), nullptr, 10);
    // The min keeps begin() + 2 from passing end() when a line holds only an event.
    record.fields.assign(parts.begin() + std::min<size_t>(2, parts.size()), parts.end());
    lines.push_back(record);
  }
  return lines;
}

StagedSuite::StagedSuite() {
  std::string parent = temp_ / "my-utils dir";
  // The result is ignored because an existing folder is fine; ok_ depends on the copy alone.
  CreateDirectoryA(parent.c_str(), nullptr);
  dir_ = parent + "\\Ombrell Suite";
  ok_ = testenv::CopyTree(testenv::StagePath(""), dir_);
}

// Ends every program still running from the copied suite: a program left
// behind would keep the test's output pipe, and ctest, waiting.
StagedSuite::~StagedSuite() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID);
    if (modules == INVALID_HANDLE_VALUE) continue;
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    // The first module is the executable. Its path must be longer than dir_ and start with it,
    // compared case-insensitively.
    bool ours = Module32First(modules, &module) &&
                lstrlenA(module.szExePath) > static_cast<int>(dir_.size()) &&
                CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, module.szExePath, static_cast<int>(dir_.size()),
                               dir_.c_str(), static_cast<int>(dir_.size())) == CSTR_EQUAL;
    CloseHandle(modules);
    if (!ours) continue;
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(process, 1);
      // Waits up to 2 s so the process is gone, or nearly gone, before temp_ is destroyed after
      // this body.
      WaitForSingleObject(process, 2000);
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
}

bool StagedSuite::PlaceWindowStandIn(const std::string& rel, const char* windowClass, int exitDelayMs) {
  std::string target = *this / rel;
  std::string folder = target.substr(0, target.find_last_of('\\'));
  CreateDirectoryA(folder.c_str(), nullptr);
  // Copies over any file already at the target.
  if (!CopyFileA((*this / "hrwb\\harrowby.exe").c_str(), target.c_str(), FALSE)) return false;
  std::string name = target.substr(target.find_last_of('\\') + 1);
  // The file name without its extension names the section. For example, "kelv\kelvane.exe" writes
  // section "kelvane" in kelv\standin.ini.
  name = name.substr(0, name.find_last_of('.'));
  std::string relFolder = rel.substr(0, rel.find_last_of('\\'));
  SetStandIn(relFolder, name.c_str(), "Class", windowClass);
  SetStandIn(relFolder, name.c_str(), "ExitDelay", std::to_string(exitDelayMs));
  return true;
}

void StagedSuite::SetStandIn(const std::string& relFolder, const char* baseName, const char* key,
                             const std::string& value) {
  WritePrivateProfileStringA(baseName, key, value.c_str(), (*this / (relFolder + "\\standin.ini")).c_str());
}

void CloseAll(const char* windowClass) {
  // Runs at most three passes and stops after a pass that found no window of the class.
  for (int round = 0; round < 3; ++round) {
    std::vector<HANDLE> processes;
    for (HWND w = FindWindowExA(nullptr, nullptr, windowClass, nullptr); w;
         w = FindWindowExA(nullptr, w, windowClass, nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      // The handle is opened before WM_CLOSE is posted, so the wait still has the process even if
      // it ends at once.
      HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
      if (process) processes.push_back(process);
      PostMessageA(w, WM_CLOSE, 0, 0);
    }
    for (HANDLE process : processes) {
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
    if (processes.empty()) break;
  }
}

bool WaitForEvents(const std::string& path, const char* event, size_t count, DWORD ms) {
  return testenv::WaitFor(
      [&] {
        // Rereads the whole file on every poll and counts only lines with a matching event.
        auto lines = ReadRecord(path);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                  [&](const RecordLine& l) { return l.event == event; })) >= count;
      },
      ms);
}

void DeleteScratchKey() { SHDeleteKeyA(HKEY_CURRENT_USER, kScratchKey); }

}  // namespace hubtest
