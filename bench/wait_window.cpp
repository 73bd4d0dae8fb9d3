// Waits until kelvane's main window is visible and has handled its start-up
// messages, so that a screenshot taken next shows it drawn.
//   wait_window [SECONDS] [DESKTOP]
// SECONDS (default 30) is the time limit; DESKTOP names the desktop the
// program runs on (a virtual desktop started with "explorer /desktop=NAME").
// Exit code 0 when the window is shown, 1 on time-out, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kMainWindowClass[] = "KelvaneWndClass";
constexpr char kSplashClass[] = "SplashScreenClass";

bool VisibleWindowOf(const char* cls) {
  HWND window = FindWindowA(cls, nullptr);
  return window && IsWindowVisible(window);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: wait_window [SECONDS] [DESKTOP]\n");
    return 2;
  }
  const DWORD start = GetTickCount();
  auto timeLeft = [&] { return GetTickCount() - start < static_cast<DWORD>(seconds) * 1000; };
  // FindWindow looks on the calling thread's desktop: move there first (the
  // desktop may not exist yet when the program was started a moment ago). This
  // thread owns no window, so the switch is allowed.
  if (argc > 2) {
    HDESK desktop = nullptr;
    while (!(desktop = OpenDesktopA(argv[2], 0, FALSE, GENERIC_ALL)) && timeLeft()) Sleep(20);
    if (!desktop || !SetThreadDesktop(desktop)) {
      std::fprintf(stderr, "wait_window: cannot use desktop %s (error %lu)\n", argv[2], GetLastError());
      return 1;
    }
  }

  // Shown, the splash gone, and the window's thread answering a message: by
  // then it has handled everything its start-up queued.
  while (timeLeft()) {
    HWND window = FindWindowA(kMainWindowClass, nullptr);
    if (window && IsWindowVisible(window) && !VisibleWindowOf(kSplashClass)) {
      DWORD_PTR ignored = 0;
      if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored)) {
        Sleep(300);  // painting follows the queue: give it a moment
        return 0;
      }
    }
    Sleep(20);
  }
  std::fprintf(stderr, "wait_window: no visible %s window after %d s\n", kMainWindowClass, seconds);
  return 1;
}
