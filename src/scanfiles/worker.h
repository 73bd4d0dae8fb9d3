#pragma once
// One background job at a time, for the page's search, shortcut search and
// removal. Start is refused until the previous job has really ended, so a
// Stop followed at once by Start can never leave two jobs filling one list.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace scanfiles {

class Worker {
public:
  using Job = std::function<void(const std::atomic<bool>& stop)>;

  Worker() = default;
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs `job` on a new thread with a fresh stop flag; `ended` (optional) is
  // called on that thread after the job returns, when Running() is already
  // false. False, and nothing started, while an earlier job still runs.
  bool Start(Job job, std::function<void()> ended = {});
  // Asks the running job to stop; it ends at its next poll.
  void RequestStop() { stop_.store(true); }
  // True from Start until the job has returned.
  bool Running() const { return running_.load(); }
  // Waits for the running job, if any, to end.
  void Wait();

private:
  std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};

}  // namespace scanfiles
