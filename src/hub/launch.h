#pragma once
// The suite's programs as the hub starts them: their paths below the
// installation folder, the window classes that tell a running instance, the
// arguments of their five page buttons, and the launch that first ends a
// running instance so that the new one opens on the requested page.
#include <windows.h>

#include <functional>
#include <string>

namespace hub {

struct SuiteProgram {
  const char* relativePath;  // below the installation folder
  const char* windowClass;   // class of a running instance's main window
  const char* pages[5];      // arguments of the five page buttons
  bool ownProgram;           // part of the suite (closed gently) or an outside program
};

// The five program buttons in order: kelvane, harrowby, dalventpro,
// tidemarkcp, cindral. `index` outside 0..4 gives null.
const SuiteProgram* ProgramAt(int index);

// The tray companion (no page buttons).
const SuiteProgram& TrayProgram();

// `path` in double quotes, for command lines and Run values.
std::string QuotedPath(const std::string& path);

struct LaunchSeams {
  // Opens `file` with the shell ("open", shown normally) with `arguments` (may
  // be empty) in `folder`. Null: ShellExecuteA.
  std::function<bool(const std::string& file, const std::string& arguments, const std::string& folder)> open;
  // How long a suite program may take to end after WM_CLOSE.
  DWORD closeWaitMs = 5000;
};

enum class PreviousInstance {
  None,          // no window of the class was found
  Ended,         // the running instance ended before the new one was started
  StillRunning,  // it had not ended after closeWaitMs; the new one was started anyway
  Signalled,     // an outside program was sent WM_DESTROY and WM_QUIT (not awaited)
};

struct LaunchOutcome {
  PreviousInstance previous = PreviousInstance::None;
  bool started = false;
};

// Ends a running instance and starts the program from the installation folder
// with `argument` (null or empty: none), in the program's own folder.
// A program of the suite is asked to close with WM_CLOSE and awaited up to
// closeWaitMs, so that it can finish what it is doing and save its settings.
// An outside program gets WM_DESTROY and WM_QUIT posted, the way it expects.
LaunchOutcome LaunchProgram(const SuiteProgram& program, const std::string& installDir, const char* argument,
                            const LaunchSeams& seams = LaunchSeams());

// Posts WM_CLOSE to every top-level window of `windowClass` and waits up to
// `waitMs` in all for their processes to end. None when no window exists.
PreviousInstance CloseSuiteProgram(const char* windowClass, DWORD waitMs);

// Posts WM_DESTROY and then WM_QUIT to every top-level window of
// `windowClass`. True when there was one.
bool SignalOutsideProgram(const char* windowClass);

}  // namespace hub
