/*
 * Closes or ends other processes and pairs process ids with top-level windows. Both jobs walk
 * EnumWindows with callbacks that compare each window's owning process id. CloseProcessGently
 * posts WM_CLOSE, waits, and terminates as the fallback; the entry routines build on it or on
 * TerminateProcess and also post WM_CLOSE to the entry's own window.
 */
#include "ui/processes.h"

#include <cstring>
#include <vector>

#include "ui/win32_handles.h"

namespace {

using win::Handle;


BOOL CALLBACK PostCloseToProcess(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Returning TRUE keeps the enumeration going, so every window of the process gets WM_CLOSE.
  if (owner == static_cast<DWORD>(pid)) PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

BOOL CALLBACK TakeProcessWindow(HWND window, LPARAM param) {
  auto* entries = reinterpret_cast<std::vector<ProcessEntry>*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (ProcessEntry& entry : *entries) {
    if (entry.pid != owner) continue;
    // Hidden helper windows of a process (such as each GUI thread's IME
    // window) come after its main window and must not replace it.
    if (entry.window && IsWindowVisible(entry.window) && !IsWindowVisible(window)) break;
    entry.window = window;
    char title[64] = {};
    // The title is copied only when the window has text, so an untitled window keeps the earlier
    // window's title; the zero-filled buffer keeps the copy terminated.
    if (GetWindowTextA(window, title, sizeof title) > 0) memcpy(entry.title, title, sizeof title);
    break;
  }
  return TRUE;
}

}  // namespace

int CloseProcessGently(DWORD pid, DWORD waitMs) {
  // SYNCHRONIZE allows the wait below and PROCESS_TERMINATE the fallback.
  Handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  if (!process) return 0;
  EnumWindows(PostCloseToProcess, static_cast<LPARAM>(pid));
  if (WaitForSingleObject(process.get(), waitMs) == WAIT_OBJECT_0) return 1;
  return TerminateProcess(process.get(), 0) ? 2 : 0;
}

int EndProcessEntry(const ProcessEntry& entry) {
  {
    // The full-access handle is closed at the end of this scope; it only checks that the process
    // opens with full access before closing it.
    Handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.pid));
    if (!process) return 0;
  }
  int closed = CloseProcessGently(entry.pid);
  if (entry.window) PostMessageA(entry.window, WM_CLOSE, 0, 0);
  // Both 1 (ended by itself) and 2 (terminated) count as ended.
  return closed != 0 ? 1 : 0;
}

bool TerminateProcessEntry(const ProcessEntry& entry) {
  Handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.pid));
  if (!process) return false;
  bool terminated = TerminateProcess(process.get(), 1) != 0;
  if (entry.window) PostMessageA(entry.window, WM_CLOSE, 0, 0);
  return terminated;
}

void FindProcessWindows(std::vector<ProcessEntry>& entries) {
  EnumWindows(TakeProcessWindow, reinterpret_cast<LPARAM>(&entries));
}

void ShowLastError() {
  // The error is read first, before later calls can replace it.
  DWORD error = GetLastError();
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, hence the pointer's address
  // and LocalFree; on failure text stays null and the box shows an empty message.
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                 reinterpret_cast<LPSTR>(&text), 0, nullptr);
  MessageBoxA(nullptr, text ? text : "", "Process Error", MB_OK | MB_ICONINFORMATION);
  if (text) LocalFree(text);
}
