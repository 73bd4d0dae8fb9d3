#pragma once
// A program a test starts (most often helpers_child.exe next to the test
// program), ended at the latest when the test is over.
#include <windows.h>

#include <string>

namespace testenv {

// The folder of the running test program, where the helper programs are built.
std::string ExeFolder();

// Runs a command line and waits up to `ms` for it; true when it ended with code 0.
bool RunAndWait(std::string commandLine, DWORD ms);

class ChildProcess {
public:
  // Starts `exe` with `arguments` (in `folder` when given) and waits (up to
  // 5 s) until it waits for input.
  ChildProcess(const std::string& exe, const std::string& arguments, const std::string& folder = "");
  // Terminates it (exit code 99) when it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  bool running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  // It ended within `ms`.
  bool ended(DWORD ms = 5000) const { return process_ && WaitForSingleObject(process_, ms) == WAIT_OBJECT_0; }
  // Its exit code once it ended within `ms`; STILL_ACTIVE otherwise.
  DWORD WaitForExit(DWORD ms = 5000) const;
  // Its visible top-level window of class `windowClass`, waited for up to `ms`.
  HWND Window(const char* windowClass, DWORD ms = 15000) const;

private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

}  // namespace testenv
