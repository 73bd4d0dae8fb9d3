#pragma once
// The conventions every page with a long operation shares: the work runs on a
// thread of its own (never joined), the page's run state is one atomic value
// that the Stop button writes and the work polls between items, Start and Stop
// swap while it runs, the controls that could start a second run are disabled,
// the page's progress bar shows in its status-bar slot, and the summary the
// work ends with is written into status part 1 and kept for the next entry.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Run states, as the pages have always numbered them.
enum class RunState : int { StopRequested = 0, Running = 1, Idle = 2, Removing = 3 };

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

  // A page keeps its worker for the life of the program: the thread refers to it.
  explicit PageWorker(Controls controls);
  ~PageWorker();
  PageWorker(const PageWorker&) = delete;
  PageWorker& operator=(const PageWorker&) = delete;

  // Starts `work` in `state` (Running or Removing). False when a run is on or
  // the thread could not be created (then nothing changed).
  bool Start(RunState state, Work work);
  // The Stop button: the work ends at its next poll.
  void RequestStop();

  bool StopRequested() const { return state_.load() == static_cast<int>(RunState::StopRequested); }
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
  void Begin();
  void Finish(const std::string& summary);
  void Enable(bool running) const;
  int Page() const;
  bool PageShown() const;

  Controls controls_;
  std::atomic<int> state_{static_cast<int>(RunState::Idle)};
  std::string summary_;
  mutable std::atomic<bool> summaryReady_{false};
};
