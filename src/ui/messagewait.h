#pragma once
// Waiting on the window thread while its windows keep answering. Every nested
// message loop of a program goes through these routines: a WM_QUIT that one
// of them meets is posted again at once and ends the wait, so the thread's own
// message loop still sees it and the program ends instead of running on
// without a window.
#include <windows.h>

#include <functional>

namespace ui {

enum class WaitResult {
  Signaled,  // the object was signalled
  Done,      // the `done` test became true
  TimedOut,  // the time ran out
  Quit,      // a WM_QUIT was met (and posted again)
  Failed     // the wait itself failed
};

// Dispatches the messages waiting for the calling thread. False when a
// WM_QUIT was met: it is posted again and dispatching stops there.
bool DispatchPendingMessages();

// True when a WM_QUIT waits in the calling thread's queue.
bool QuitPending();

// Waits until `object` (may be null) is signalled, `done` (may be empty)
// returns true, or `timeoutMs` pass, dispatching the thread's messages
// meanwhile (`done` is tested after each batch and at least every 50 ms).
// After a WM_QUIT the routine stops dispatching; with `waitAfterQuit` it still
// waits for `object` (without dispatching) until the time runs out, so that a
// short job the caller depends on (an export) completes; the result is then
// Quit either way.
WaitResult WaitWhilePumping(HANDLE object, DWORD timeoutMs, const std::function<bool()>& done = {},
                            bool waitAfterQuit = false);

}  // namespace ui
