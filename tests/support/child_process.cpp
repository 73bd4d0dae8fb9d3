/*
 * Starts helper programs for tests. RunAndWait runs one command line to its end, while
 * ChildProcess owns a single process from construction until destruction and ends it if it still
 * runs. Both close the thread handle at once and keep only the process handle.
 */
#include "support/child_process.h"

#include <vector>

#include "support/testenv.h"

namespace testenv {

std::string ExeFolder() {
  char path[MAX_PATH] = {};
  // The folder is the module path up to its last backslash: "C:\\b\\t.exe" gives "C:\\b".
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\'));
}

bool RunAndWait(std::string commandLine, DWORD ms) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CreateProcessA may write into the command-line buffer, which is why the string is taken by
  // value and passed as &commandLine[0].
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  CloseHandle(info.hThread);
  DWORD wait = WaitForSingleObject(info.hProcess, ms);
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  // True only when the process ended within ms and reported 0; one still running reports
  // STILL_ACTIVE.
  return wait == WAIT_OBJECT_0 && code == 0;
}

ChildProcess::ChildProcess(const std::string& exe, const std::string& arguments, const std::string& folder) {
  // The exe path is quoted so a path with blanks stays one argument. The copy into buffer gives
  // CreateProcessA a writable line.
  std::string line = "\"" + exe + "\" " + arguments;
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    return;
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  WaitForInputIdle(process_, 5000);
}

ChildProcess::~ChildProcess() {
  if (!process_) return;
  // Terminates with code 99 and waits up to 5 s before closing the handle.
  if (running()) TerminateProcess(process_, 99);
  WaitForSingleObject(process_, 5000);
  CloseHandle(process_);
}

DWORD ChildProcess::WaitForExit(DWORD ms) const {
  DWORD code = STILL_ACTIVE;
  if (ended(ms)) GetExitCodeProcess(process_, &code);
  return code;
}

HWND ChildProcess::Window(const char* windowClass, DWORD ms) const {
  return WaitForProcessWindow(pid_, windowClass, ms);
}

}  // namespace testenv
