// The memory freeing engine shared by the control panel and the tray. A run
// claims as much memory as should be free afterwards, writes every byte of it
// so that the system has to back each page with physical memory, and gives it
// back at once. Runs take place on a worker thread of their own; one engine
// object allows one run at a time.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "memopt/memory.h"
#include "ui/win32_handles.h"

namespace memopt {

// Where the blocks of a pass come from. The real one is the C runtime heap;
// tests record the calls and play machines of any size.
class BlockAllocator {
public:
  virtual ~BlockAllocator() = default;
  // A block of `bytes`, or null when it cannot be had (also when `bytes` does
  // not fit the address space).
  virtual void* Allocate(uint64_t bytes) = 0;
  // Writes zero over every byte of the block, in a way the compiler cannot
  // drop, so that every page is committed.
  virtual void Fill(void* block, uint64_t bytes) = 0;
  virtual void Release(void* block) = 0;
};

// malloc, a real zero fill, free.
class HeapAllocator : public BlockAllocator {
public:
  void* Allocate(uint64_t bytes) override;
  void Fill(void* block, uint64_t bytes) override;
  void Release(void* block) override;
};
HeapAllocator& DefaultAllocator();

// What one pass did.
struct PassResult {
  uint64_t target = 0;      // the size aimed at (PassTarget)
  int chunks = 0;           // chunks claimed (0: single block only)
  uint64_t chunkBytes = 0;  // size of each chunk
  uint64_t blockBytes = 0;  // the single block finally claimed (0: none)
  uint64_t taken = 0;       // bytes claimed, filled and given back in all
  bool stopped = false;     // the stop request ended the pass early
};

using StopCheck = std::function<bool()>;

// One freeing pass over the snapshot `snap` with the extra amount `extra`.
// At most a third of physical memory, and no more than the largest free block
// of the address space, is claimed as one block; more is claimed as 16 chunks
// (each within the largest free block), followed by one block of at most
// `extra`. A block that cannot
// be had is halved until it can or is no larger than 20 bytes. Every block is
// filled and released before the pass returns. `stop` (may be empty) is polled
// between blocks.
PassResult RunPass(uint64_t extra, const MemorySnapshot& snap, BlockAllocator& allocator,
                   const StopCheck& stop = {});

// Which program's copy of the engine runs.
enum class EngineCopy { ControlPanel, Tray };

// What a run reads from section "Options" of the settings file.
struct RunSettings {
  int priority = 0;  // 0 idle, 1 normal, 2 high, 3 real-time, else unchanged
  int passes = 3;    // none when 0 or below
  bool beep = false;
};
// Reads "Priority", "Passes", "Beep"; the tray's copy also "Auto", and with
// automatic freeing (1) a run has one pass at normal priority.
RunSettings ReadRunSettings(const std::string& iniPath, EngineCopy copy);

// The priority class for a "Priority" value; 0 when the class stays as it is.
DWORD PriorityClassFor(int priority);

// Everything around a run that a program (or a test) decides.
struct EngineHooks {
  SnapshotSource snapshot;               // default: TakeSizingSnapshot
  BlockAllocator* allocator = nullptr;   // default: DefaultAllocator()
  // Called on the worker: before anything else (tray: show the busy icon;
  // panel: the "running" status line).
  std::function<void()> onStart;
  // After each pass: passes done, passes in all, and what the pass did.
  std::function<void(int done, int total, const PassResult&)> onProgress;
  // The run's last step before the engine is idle again (panel: status line
  // and the Free button; tray: the normal icon comes with the next redraw).
  std::function<void(bool stopped)> onFinished;
  // Sets the process priority class; default SetPriorityClass on this process.
  std::function<void(DWORD priorityClass)> setPriority;
  // Sounds the end-of-run beep; default Beep(5000, 50).
  std::function<void()> beep;
  // Whether the tray may beep now; default: no control-panel window exists.
  std::function<bool()> trayMayBeep;
  // Starts the worker thread; returns its handle or null. Default
  // _beginthreadex.
  std::function<HANDLE(unsigned(__stdcall* entry)(void*), void* arg)> createThread;
};

// Result of a start request.
enum class StartResult { Started, Busy, NoThread };

// One program's freeing engine: the idle flag, the request and the worker.
class FreeingEngine {
public:
  FreeingEngine(std::string iniPath, EngineCopy copy, EngineHooks hooks = {});
  // Asks a running worker to stop and waits for it. Hooks that send messages
  // to a window of the calling thread would wait for this thread in turn: a
  // page stops the run (RequestStop, then pumps messages until Idle) before
  // the engine goes.
  ~FreeingEngine();
  FreeingEngine(const FreeingEngine&) = delete;
  FreeingEngine& operator=(const FreeingEngine&) = delete;

  // Starts a run that frees `extra` bytes beyond what is available now. The
  // starter takes the idle flag itself, so a second request while a run is in
  // progress (or about to begin) is refused with Busy; when the thread cannot
  // be created the flag is given back and the result is NoThread.
  StartResult Start(uint64_t extra);

  bool Idle() const { return idle_.load(); }
  // What the last finished run claimed and gave back: the most one of its
  // passes took (set before onFinished is called).
  uint64_t LastRunTaken() const { return lastTaken_.load(); }
  // Asks the running worker to end after the block it is on.
  void RequestStop() { stop_.store(true); }
  // Waits up to `ms` for the current run to end; true when idle.
  bool WaitIdle(DWORD ms);

  const std::string& iniPath() const { return iniPath_; }

private:
  static unsigned __stdcall Entry(void* self);
  void Run();

  std::string iniPath_;
  EngineCopy copy_;
  EngineHooks hooks_;
  std::atomic<bool> idle_{true};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> lastTaken_{0};
  uint64_t extra_ = 0;  // set by the starter before the worker exists
  std::mutex threadMutex_;  // guards thread_ between starters on several threads
  win::Handle thread_;     // the latest worker
};

// Extra amounts of the commands, from the settings file where they come from
// it. "Free" (default 1) megabytes; a negative value counts as 0.
uint64_t FreeCommandAmount(const std::string& iniPath);
// Free at start of the control panel: one megabyte.
constexpr uint64_t kFreeAtStartAmount = kMegabyte;

}  // namespace memopt
