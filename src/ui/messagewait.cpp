/*
 * Nested message pumping for the window thread. DispatchPendingMessages drains the queue and posts
 * any WM_QUIT it meets again. WaitWhilePumping builds on it, alternating MsgWaitForMultipleObjects
 * with dispatching until the object, the done test or the time ends the wait.
 */
#include "ui/messagewait.h"

namespace ui {

bool DispatchPendingMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posting the quit again keeps it pending for the thread's outer loop; messages queued
      // behind it stay undispatched.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

bool QuitPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

WaitResult WaitWhilePumping(HANDLE object, DWORD timeoutMs, const std::function<bool()>& done, bool waitAfterQuit) {
  constexpr DWORD kPoll = 50;
  const DWORD start = GetTickCount();
  // Every slice measures from one start tick, so the whole wait stays within timeoutMs; the
  // unsigned subtraction still holds when GetTickCount wraps.
  auto left = [&]() -> DWORD {
    if (timeoutMs == INFINITE) return INFINITE;
    DWORD elapsed = GetTickCount() - start;
    return elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
  };
  auto afterQuit = [&]() {
    if (waitAfterQuit && object) WaitForSingleObject(object, left());
    return WaitResult::Quit;
  };
  if (!DispatchPendingMessages()) return afterQuit();
  for (;;) {
    if (done && done()) return WaitResult::Done;
    DWORD remaining = left();
    if (remaining == 0) return object && WaitForSingleObject(object, 0) == WAIT_OBJECT_0 ? WaitResult::Signaled
                                                                                        : WaitResult::TimedOut;
    // A done test cuts the wait into slices of at most kPoll, e.g. 120 ms left gives 50, 50, 20.
    DWORD slice = done ? (remaining < kPoll ? remaining : kPoll) : remaining;
    DWORD wait = MsgWaitForMultipleObjects(object ? 1 : 0, object ? &object : nullptr, FALSE, slice, QS_ALLINPUT);
    if (object && wait == WAIT_OBJECT_0) return WaitResult::Signaled;
    // The input result follows the handles: WAIT_OBJECT_0 + 1 with an object, WAIT_OBJECT_0
    // without.
    if (wait == WAIT_OBJECT_0 + (object ? 1 : 0)) {
      if (!DispatchPendingMessages()) return afterQuit();
      continue;
    }
    if (wait == WAIT_TIMEOUT) continue;
    return WaitResult::Failed;
  }
}

}  // namespace ui
