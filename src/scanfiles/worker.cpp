/*
 * Runs one job at a time on its own thread: Start joins an already finished thread before
 * launching the next, clears the stop flag and sets the running flag, and the destructor asks for
 * a stop and then waits.
 */
#include "scanfiles/worker.h"

#include <utility>

namespace scanfiles {

Worker::~Worker() {
  RequestStop();
  Wait();
}

bool Worker::Start(Job job, std::function<void()> ended) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();  // ended already: only its thread is left
  stop_.store(false);
  running_.store(true);
  thread_ = std::thread([this, job = std::move(job), ended = std::move(ended)] {
    job(stop_);
    running_.store(false);
    if (ended) ended();
  });
  return true;
}

void Worker::Wait() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace scanfiles
