/*
 * Starts the suite's programs and the tray companion from the installation folder after dealing
 * with an instance that is already running. LaunchProgram takes an entry from the fixed table and
 * handles a running instance in one of two ways. For a suite program it posts WM_CLOSE to every
 * window of its class and waits for the processes to end. For an outside program it only posts
 * quit messages and does not wait. It then opens the executable through the shell or through the
 * injected opener.
 */
#include "hub/launch.h"

#include <shellapi.h>

#include <vector>

#include "ui/syserror.h"
#include "ui/win32_handles.h"

namespace hub {
namespace {

// The order is the button index that ProgramAt uses. ownProgram set to true (kelvane, tidemarkcp)
// selects the close-and-wait path in LaunchProgram; false selects the unawaited signal path.
const SuiteProgram kPrograms[] = {
    {"kelv\\kelvane.exe", "KelvaneWndClass", {"0", "1", "2", "3", "4"}, true},
    {"hrwb\\harrowby.exe", "Sentrel_ProjectWndClass", {"0", "1", "2", "3", "4"}, false},
    {"dlvt\\dalventpro.exe", "DalventProWndClass", {"0", "1", "2", "3", "4"}, false},
    {"tdmk\\tidemarkcp.exe", "Lumbra", {"0", "1", "2", "4", "6"}, true},
    {"cndl\\cindral.exe", "Cindral", {"1", "2", "3", "4", "5"}, false},
};
const SuiteProgram kTray = {"tdmk\\traylet.exe", "TidemarkProWndClass", {}, true};

// Walks every top-level window of the class by passing the previous match as the child-after
// argument, so the result is an empty vector when none exists.
std::vector<HWND> WindowsOfClass(const char* windowClass) {
  std::vector<HWND> windows;
  for (HWND w = FindWindowExA(nullptr, nullptr, windowClass, nullptr); w;
       w = FindWindowExA(nullptr, w, windowClass, nullptr))
    windows.push_back(w);
  return windows;
}

// Everything before the last backslash: C:\Suite\kelv\kelvane.exe gives C:\Suite\kelv, and a path
// without a backslash gives an empty folder.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool ShellOpen(const std::string& file, const std::string& arguments, const std::string& folder) {
  return ShellOpenQuiet(nullptr, file, arguments, folder);
}

}  // namespace

const SuiteProgram* ProgramAt(int index) {
  if (index < 0 || index >= static_cast<int>(sizeof kPrograms / sizeof kPrograms[0])) return nullptr;
  return &kPrograms[index];
}

const SuiteProgram& TrayProgram() { return kTray; }

std::string QuotedPath(const std::string& path) { return "\"" + path + "\""; }

PreviousInstance CloseSuiteProgram(const char* windowClass, DWORD waitMs) {
  std::vector<HWND> windows = WindowsOfClass(windowClass);
  if (windows.empty()) return PreviousInstance::None;
  std::vector<win::Handle> processes;
  std::vector<HWND> unawaited;  // windows whose process cannot be waited for
  for (HWND window : windows) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    win::Handle process;
    // The hub's own process is never awaited (it would wait on itself).
    if (pid && pid != GetCurrentProcessId()) process.reset(OpenProcess(SYNCHRONIZE, FALSE, pid));
    // A pid of 0, the hub's own pid or a failed OpenProcess puts the window into unawaited, which
    // is polled instead of waited on.
    if (process) processes.push_back(std::move(process));
    else unawaited.push_back(window);
    // WM_CLOSE is posted to every window, and only after its process handle was opened, so the
    // process cannot exit before the handle refers to it.
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  DWORD start = GetTickCount();
  // One deadline is shared by all waits. With waitMs 5000, if the first process takes 3000 ms the
  // next gets at most 2000, and once the budget is spent the remaining waits are only checks.
  // Unsigned subtraction keeps elapsed right across a tick-count wrap.
  auto left = [&] {
    DWORD elapsed = GetTickCount() - start;
    return elapsed < waitMs ? waitMs - elapsed : 0;
  };
  for (const win::Handle& process : processes)
    if (WaitForSingleObject(process.get(), left()) != WAIT_OBJECT_0) return PreviousInstance::StillRunning;
  // Without a process handle, at least the window must be gone.
  for (HWND window : unawaited) {
    while (IsWindow(window)) {
      // Windows without a process handle are polled every 20 ms until they are gone or the shared
      // budget is spent.
      if (left() == 0) return PreviousInstance::StillRunning;
      Sleep(20);
    }
  }
  return PreviousInstance::Ended;
}

bool SignalOutsideProgram(const char* windowClass) {
  std::vector<HWND> windows = WindowsOfClass(windowClass);
  for (HWND window : windows) {
    PostMessageA(window, WM_DESTROY, 0, 0);
    PostMessageA(window, WM_QUIT, 0, 0);
  }
  return !windows.empty();
}

LaunchOutcome LaunchProgram(const SuiteProgram& program, const std::string& installDir, const char* argument,
                            const LaunchSeams& seams) {
  LaunchOutcome outcome;
  // Signalled is reported only when a window was found; otherwise previous stays None.
  if (program.ownProgram)
    outcome.previous = CloseSuiteProgram(program.windowClass, seams.closeWaitMs);
  else if (SignalOutsideProgram(program.windowClass))
    outcome.previous = PreviousInstance::Signalled;

  std::string folder = installDir;
  // Example: installDir C:\Suite plus kelv\kelvane.exe gives C:\Suite\kelv\kelvane.exe, started in
  // C:\Suite\kelv; an empty installDir leaves the relative path unchanged.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  std::string path = folder + program.relativePath;
  std::string arguments = argument ? argument : "";
  // The new instance is started whatever happened to the previous one, even StillRunning, and a
  // set open seam replaces the shell call entirely.
  outcome.started = seams.open ? seams.open(path, arguments, FolderOf(path)) : ShellOpen(path, arguments, FolderOf(path));
  return outcome;
}

}  // namespace hub
