#pragma once
// The conventions every page with a long operation shares: the work runs on a
// thread of its own that the worker owns and joins, the page's run state is
// one atomic value that the Stop button (and closing the window) writes and
// the work polls between items, directly or through the engine's stop flag,
// Start and Stop swap while it runs, the controls that could start a second
// run are disabled, the page's progress bar shows in its status-bar
// slot, and the summary the work ends with is written into status part 1 and
// kept for the next entry. What the page does after a run (its lists, a
// message) runs on the window's thread once the buttons are back.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Run states, as the pages have always numbered them.
enum class RunState : int { StopRequested = 0, Running = 1, Idle = 2, Removing = 3 };

// The main window's message that runs a function on its thread: lParam is a
// `const std::function<void()>*`.
inline constexpr UINT kRunOnWindowThread = WM_APP + 60;
// Runs `fn` on the main window's thread and waits until it has run (from any
// thread; on the window's own thread it runs at once). False when there is no
// window to run it on (then it did not run).
bool RunOnWindowThread(const std::function<void()>& fn);
// The main window's handler of kRunOnWindowThread.
void RunWindowThreadCall(LPARAM call);

class PageWorker {
public:
  struct Controls {
    int startId = 0;              // the button that starts the run (hidden while it runs)
    int stopId = 0;               // the button that stops it (shown while it runs)
    int progressId = 0;           // the page's progress bar (0: none)
    std::vector<int> lockedIds;   // disabled while the run lasts
  };
  // The work: reports through SetProgress, polls StopRequested between items,
  // and returns the summary for status part 1.
  using Work = std::function<std::string(PageWorker& worker)>;
  // What follows a run on the window's thread: the buttons are swapped back,
  // the run counts as over and its thread has ended.
  using Then = std::function<void()>;

  // A page keeps its worker for the life of the program: the thread refers to it.
  explicit PageWorker(Controls controls);
  ~PageWorker();
  PageWorker(const PageWorker&) = delete;
  PageWorker& operator=(const PageWorker&) = delete;

  // Starts `work` in `state` (Running or Removing), on the window's thread;
  // `then` (may be empty) follows the run. False when a run is on or the
  // thread could not be created (then nothing changed).
  bool Start(RunState state, Work work, Then then = nullptr);
  // Sets what follows the run, from the work (its thread) when the follow-up
  // depends on what the run found; it replaces the `then` given to Start.
  void FollowWith(Then then) { then_ = std::move(then); }
  // The Stop button: the work ends at its next poll.
  void RequestStop();

  bool StopRequested() const { return state_.load() == static_cast<int>(RunState::StopRequested); }
  // The run's stop flag, for an engine that polls one: raised with
  // RequestStop (the Stop button, closing the window), lowered by Start.
  const std::atomic<bool>* StopFlag() const { return &stop_; }
  RunState state() const { return static_cast<RunState>(state_.load()); }
  bool Busy() const { return state() != RunState::Idle; }

  // Progress of the run: `done` of `total` steps (thread-safe).
  void SetProgress(int done, int total) const;

  // Every worker of the program: is one running; ask all to stop (closing).
  static bool AnyBusy();
  static void StopAll();

  // The last run's summary (GUI thread, after the run).
  std::string Summary() const;
  // Writes the last summary into status part 1 (page entry).
  void ShowSummary() const;

private:
  // The end of a run, on the window's thread (or on the run's own thread when
  // the window is gone).
  void Finish(const std::string& summary, bool onWindowThread);
  void Join();
  void Enable(bool running) const;
  int Page() const;
  bool PageShown() const;

  Controls controls_;
  std::thread thread_;  // the run's thread, joined when the run ends
  Then then_;
  std::atomic<int> state_{static_cast<int>(RunState::Idle)};
  std::atomic<bool> stop_{false};
  std::string summary_;
  mutable std::atomic<bool> summaryReady_{false};
};
