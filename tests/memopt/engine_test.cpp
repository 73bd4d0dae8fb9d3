// The freeing engine as a program uses it: settings from the file, the worker
// thread with its hooks, the starter's idle flag, and one real run on the heap.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <process.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "machines.h"
#include "memopt/freeing.h"
#include "support/testenv.h"

using namespace memopt;

namespace {

// A settings file in a fresh folder, with "Options" keys written as given.
class Settings {
public:
  // Each call goes through WritePrivateProfileStringA, so the value lands in the file at once;
  // setting the same key again replaces the earlier value.
  void Set(const char* key, const char* value, const char* section = "Options") {
    WritePrivateProfileStringA(section, key, value, path_.c_str());
  }
  const std::string& path() const { return path_; }

private:
  // dir_ is declared before path_, so members are built in that order and path_ is formed from a
  // folder that already exists; swapping the two declarations would build the path from an
  // unconstructed TempDir.
  testenv::TempDir dir_;
  std::string path_ = dir_ / "tidemarkpro.ini";
};

// Hooks that record what the worker does, on a fixed machine and heap.
struct Recorder {
  // The heap grants up to 1 GiB per block and 1 GiB in all, so on the 512 MB machine every chunk
  // fits and each pass takes 16 chunks and a token block, as the run tests count.
  memtest::RecordingAllocator heap{1u << 30, 1u << 30};
  // Guards priorities and progress, which hooks push from the worker thread; the counters below
  // are atomics and need no lock.
  std::mutex mutex;
  std::vector<DWORD> priorities;
  std::vector<std::pair<int, int>> progress;
  std::atomic<int> beeps{0}, starts{0}, finishes{0};
  std::atomic<bool> stoppedAtEnd{false};

  // Every hook captures this, so the Recorder must outlive any engine built from these hooks; snap
  // is captured by value, so every pass sees the same machine.
  EngineHooks Hooks(MemorySnapshot snap = memtest::Machine512M()) {
    EngineHooks hooks;
    hooks.snapshot = [snap] { return snap; };
    hooks.allocator = &heap;
    hooks.onStart = [this] { ++starts; };
    // Records (done, total) pairs; three passes give {1,3}, {2,3}, {3,3}.
    hooks.onProgress = [this](int done, int total, const PassResult&) {
      std::lock_guard<std::mutex> lock(mutex);
      progress.emplace_back(done, total);
    };
    hooks.onFinished = [this](bool stopped) {
      stoppedAtEnd = stopped;
      ++finishes;
    };
    hooks.setPriority = [this](DWORD cls) {
      std::lock_guard<std::mutex> lock(mutex);
      priorities.push_back(cls);
    };
    hooks.beep = [this] { ++beeps; };
    // Always lets the tray beep; the tests of the tray's beep rule replace or clear this hook.
    hooks.trayMayBeep = [] { return true; };
    return hooks;
  }
};

// A failed ASSERT here returns only from this helper, so the calling test goes on to its own
// checks; WaitIdle waits up to ten seconds.
void RunOnce(FreeingEngine& engine, uint64_t extra) {
  ASSERT_EQ(engine.Start(extra), StartResult::Started);
  ASSERT_TRUE(engine.WaitIdle(10000));
}

}  // namespace

// Missing keys give priority 0 and 3 passes; stored values come back as written, even negative;
// only the tray with Auto "1" forces priority 1 and one pass, while Auto "2" or the control panel
// keeps the stored values.
TEST(FreeingSettings, PriorityPassesBeepAndTheTraysAuto) {
  struct Case {
    const char* name;
    const char* priority;  // null: key missing
    const char* passes;
    const char* autoMode;
    EngineCopy copy;
    int wantPriority, wantPasses;
  } cases[] = {
      {"defaults", nullptr, nullptr, nullptr, EngineCopy::ControlPanel, 0, 3},
      {"stored", "2", "5", nullptr, EngineCopy::ControlPanel, 2, 5},
      {"negative", "-1", "-2", nullptr, EngineCopy::ControlPanel, -1, -2},
      {"panel ignores Auto", "3", "4", "1", EngineCopy::ControlPanel, 3, 4},
      {"tray, automatic: one pass, normal", "3", "4", "1", EngineCopy::Tray, 1, 1},
      {"tray, user-defined", "3", "4", "2", EngineCopy::Tray, 3, 4},
  };
  // A fresh Settings per case keeps keys from leaking from one case into the next.
  for (const Case& c : cases) {
    Settings ini;
    if (c.priority) ini.Set("Priority", c.priority);
    if (c.passes) ini.Set("Passes", c.passes);
    if (c.autoMode) ini.Set("Auto", c.autoMode);
    RunSettings s = ReadRunSettings(ini.path(), c.copy);
    EXPECT_EQ(s.priority, c.wantPriority) << c.name;
    EXPECT_EQ(s.passes, c.wantPasses) << c.name;
  }
  // Levels 0 to 3 map to idle, normal, high and realtime; any other level gives 0.
  EXPECT_EQ(PriorityClassFor(0), DWORD(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(PriorityClassFor(1), DWORD(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(PriorityClassFor(2), DWORD(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(PriorityClassFor(3), DWORD(REALTIME_PRIORITY_CLASS));
  EXPECT_EQ(PriorityClassFor(4), 0u);
  EXPECT_EQ(PriorityClassFor(-1), 0u);
}

// Priority 2 sets the high class at the start and the run ends by setting the normal class, so
// exactly those two are recorded; Beep "1" gives one beep per run, not per pass.
TEST(FreeingEngine, RunReportsEachPassAndEndsAtNormalPriority) {
  Settings ini;
  ini.Set("Priority", "2");
  ini.Set("Beep", "1");
  Recorder rec;
  FreeingEngine engine(ini.path(), EngineCopy::ControlPanel, rec.Hooks());
  RunOnce(engine, kMegabyte);
  EXPECT_EQ(rec.starts, 1);
  EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(rec.priorities, (std::vector<DWORD>{HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS}));
  EXPECT_EQ(rec.beeps, 1);
  EXPECT_EQ(rec.finishes, 1);
  EXPECT_FALSE(rec.stoppedAtEnd);
  EXPECT_EQ(rec.heap.held(), 0u);
  // 3 passes × (16 chunks + 1 token block) = 51 grants.
  EXPECT_EQ(rec.heap.granted.size(), 3u * 17u);  // 16 chunks and a token block per pass
}

// With zero passes nothing is asked of the heap and no progress is reported, yet the run still
// ends by setting normal priority and beeping.
TEST(FreeingEngine, ZeroPassesStillFinishesBeepsAndRestoresPriority) {
  Settings ini;
  ini.Set("Passes", "0");
  ini.Set("Priority", "4");  // leaves the class as it is during the run
  ini.Set("Beep", "1");
  Recorder rec;
  FreeingEngine engine(ini.path(), EngineCopy::ControlPanel, rec.Hooks());
  RunOnce(engine, kMegabyte);
  EXPECT_TRUE(rec.heap.asked.empty());
  EXPECT_TRUE(rec.progress.empty());
  EXPECT_EQ(rec.priorities, (std::vector<DWORD>{NORMAL_PRIORITY_CLASS}));
  EXPECT_EQ(rec.beeps, 1);
  EXPECT_EQ(rec.finishes, 1);
}

// Automatic mode overrides the stored priority 3 and 4 passes: normal priority at the start and
// again at the end, and a single pass reported as {1, 1}.
TEST(FreeingEngine, TrayWithAutomaticFreeingRunsOnePassAtNormalPriority) {
  Settings ini;
  ini.Set("Priority", "3");
  ini.Set("Passes", "4");
  ini.Set("Auto", "1");
  Recorder rec;
  FreeingEngine tray(ini.path(), EngineCopy::Tray, rec.Hooks());
  RunOnce(tray, kMegabyte);
  EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(rec.priorities, (std::vector<DWORD>{NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS}));
}

TEST(FreeingEngine, TrayBeepsOnlyWithoutAControlPanel) {
  Settings ini;
  ini.Set("Beep", "1");
  ini.Set("Passes", "1");
  // One settings file serves both rounds; a fresh Recorder per round keeps the beep counts apart.
  for (bool panelOpen : {false, true}) {
    Recorder rec;
    EngineHooks hooks = rec.Hooks();
    hooks.trayMayBeep = [panelOpen] { return !panelOpen; };
    FreeingEngine engine(ini.path(), EngineCopy::Tray, hooks);
    RunOnce(engine, kMegabyte);
    EXPECT_EQ(rec.beeps, panelOpen ? 0 : 1) << panelOpen;
  }
}

TEST(FreeingEngine, DefaultTrayBeepRuleLooksForTheControlPanelWindow) {
  // The default rule finds a window of the control panel's class.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Lumbra";
  ASSERT_TRUE(RegisterClassA(&wc));
  Settings ini;
  ini.Set("Beep", "1");
  ini.Set("Passes", "0");
  for (bool panelOpen : {false, true}) {
    HWND panel = panelOpen ? CreateWindowA("Lumbra", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                           wc.hInstance, nullptr)
                           : nullptr;
    Recorder rec;
    EngineHooks hooks = rec.Hooks();
    // Clearing the hook leaves the decision to the engine's default rule, which this test drives
    // by creating or not creating a window of the registered class.
    hooks.trayMayBeep = nullptr;
    FreeingEngine engine(ini.path(), EngineCopy::Tray, hooks);
    // Passes "0" with no extra amount keeps the run to its start and finish, so only the beep
    // decision is tested.
    RunOnce(engine, 0);
    EXPECT_EQ(rec.beeps, panelOpen ? 0 : 1) << panelOpen;
    if (panel) DestroyWindow(panel);
  }
  UnregisterClassA("Lumbra", wc.hInstance);
}

TEST(FreeingEngine, StarterRefusesASecondRunBeforeTheWorkerHasRun) {
  // The worker is created suspended: a request that arrives before it has run
  // (a hot key right before the timer) must be refused, or two workers would
  // share one run.
  Settings ini;
  ini.Set("Passes", "1");
  Recorder rec;
  EngineHooks hooks = rec.Hooks();
  std::vector<HANDLE> threads;
  // Threads start suspended and a duplicate handle is kept, so the test can resume each one itself
  // even if the engine closes the handle it is given.
  hooks.createThread = [&threads](unsigned(__stdcall * entry)(void*), void* arg) {
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, arg, CREATE_SUSPENDED, nullptr));
    HANDLE dup = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS);
    threads.push_back(dup);
    return h;
  };
  FreeingEngine engine(ini.path(), EngineCopy::Tray, hooks);
  ASSERT_EQ(engine.Start(kMegabyte), StartResult::Started);
  // Until the suspended worker has run, the engine reports busy and refuses further requests
  // whatever their amount.
  EXPECT_FALSE(engine.Idle());
  EXPECT_EQ(engine.Start(kMegabyte), StartResult::Busy);
  EXPECT_EQ(engine.Start(4 * kMegabyte), StartResult::Busy);
  ASSERT_EQ(threads.size(), 1u);
  // Resuming through the duplicate lets the single accepted run proceed; starts and finishes then
  // both count one.
  ResumeThread(threads[0]);
  ASSERT_TRUE(engine.WaitIdle(10000));
  EXPECT_EQ(rec.starts, 1);
  EXPECT_EQ(rec.finishes, 1);
  // Idle again: the next request runs.
  ASSERT_EQ(engine.Start(kMegabyte), StartResult::Started);
  ASSERT_EQ(threads.size(), 2u);
  ResumeThread(threads[1]);
  ASSERT_TRUE(engine.WaitIdle(10000));
  EXPECT_EQ(rec.finishes, 2);
  for (HANDLE h : threads) CloseHandle(h);
}

TEST(FreeingEngine, StarterGivesTheFlagBackWhenNoThreadCanBeMade) {
  Settings ini;
  ini.Set("Passes", "1");
  Recorder rec;
  EngineHooks hooks = rec.Hooks();
  bool fail = true;
  auto realCreate = [](unsigned(__stdcall * entry)(void*), void* arg) {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, arg, 0, nullptr));
  };
  // fail is captured by reference, so setting it to false later switches this same hook to real
  // thread creation.
  hooks.createThread = [&](unsigned(__stdcall * entry)(void*), void* arg) -> HANDLE {
    return fail ? nullptr : realCreate(entry, arg);
  };
  FreeingEngine engine(ini.path(), EngineCopy::Tray, hooks);
  // A null handle makes Start report NoThread, leave the engine idle and skip onStart, so the next
  // Start can run.
  EXPECT_EQ(engine.Start(kMegabyte), StartResult::NoThread);
  EXPECT_TRUE(engine.Idle());
  EXPECT_EQ(rec.starts, 0);
  fail = false;
  RunOnce(engine, kMegabyte);
  EXPECT_EQ(rec.finishes, 1);
}

TEST(FreeingEngine, ManyRequestsNeverOverlap) {
  // Requests fired as fast as possible: every run ends before the next
  // begins, and no block is freed twice (the recorder fails the test then).
  Settings ini;
  ini.Set("Passes", "2");
  Recorder rec;
  std::atomic<int> running{0}, overlap{0};
  EngineHooks hooks = rec.Hooks();
  // running rises at each start and falls at each finish; a value above one at a start means two
  // runs overlapped.
  hooks.onStart = [&] {
    if (++running > 1) ++overlap;
  };
  hooks.onFinished = [&](bool) {
    --running;
    ++rec.finishes;
  };
  FreeingEngine engine(ini.path(), EngineCopy::Tray, hooks);
  int started = 0;
  // Most of the 200 requests are expected to meet a busy engine; only those returning Started are
  // counted, and each must produce exactly one finish.
  for (int i = 0; i < 200; ++i) {
    if (engine.Start(kMegabyte) == StartResult::Started) ++started;
  }
  ASSERT_TRUE(engine.WaitIdle(20000));
  EXPECT_GE(started, 1);
  EXPECT_EQ(rec.finishes, started);
  EXPECT_EQ(overlap, 0);
  EXPECT_EQ(rec.heap.held(), 0u);
}

TEST(FreeingEngine, StopRequestEndsTheRun) {
  Settings ini;
  ini.Set("Passes", "50");
  Recorder rec;
  // self is filled in after construction because the hooks must exist before the engine; it is
  // read only from onProgress, which runs after Start.
  FreeingEngine* self = nullptr;
  EngineHooks hooks = rec.Hooks();
  hooks.onProgress = [&](int done, int, const PassResult&) {
    // Stopping at the second progress report ends the run after two passes: 2 × 17 grants, a
    // finish with stopped true, and normal priority restored.
    if (done == 2) self->RequestStop();
  };
  FreeingEngine engine(ini.path(), EngineCopy::ControlPanel, hooks);
  self = &engine;
  RunOnce(engine, kMegabyte);
  EXPECT_TRUE(rec.stoppedAtEnd);
  EXPECT_EQ(rec.heap.granted.size(), 2u * 17u);
  EXPECT_EQ(rec.priorities.back(), DWORD(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(rec.heap.held(), 0u);
}

TEST(FreeingEngine, RealRunCommitsEveryPageOfTheBlock) {
  // With the real heap, the fill must reach the pages: the peak working set
  // has to grow by at least the block. A fill the compiler drops leaves the
  // working set where it was.
  using Info = PROCESS_MEMORY_COUNTERS;
  // cb must hold the structure's size before GetProcessMemoryInfo fills it; each call returns a
  // fresh reading.
  auto counters = [] {
    Info info{};
    info.cb = sizeof info;
    EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &info, sizeof info));
    return info;
  };
  // A machine on which one pass claims one block of 192 MB.
  const uint64_t block = 192 * kMegabyte;
  // Nothing is available on this machine, so the block the pass claims comes from the extra amount
  // passed to RunOnce.
  MemorySnapshot snap = memtest::Machine(64ull << 30, 0, 64ull << 30, 1ull << 31);
  Settings ini;
  ini.Set("Passes", "1");
  ini.Set("Priority", "1");
  PassResult seen;
  // No allocator hook is set, so the run uses the real heap.
  EngineHooks hooks;
  hooks.snapshot = [snap] { return snap; };
  hooks.onProgress = [&](int, int, const PassResult& r) { seen = r; };
  FreeingEngine engine(ini.path(), EngineCopy::ControlPanel, hooks);

  Info before = counters();
  // If the peak already reaches the working set plus the block, a run could not raise it and the
  // final check would pass regardless, so the test stops here.
  ASSERT_LT(before.PeakWorkingSetSize, before.WorkingSetSize + block) << "the peak must be able to show the run";
  RunOnce(engine, block);
  Info after = counters();
  ASSERT_EQ(seen.blockBytes, block);
  // The peak must grow to the pre-run working set plus 192 MB, which only happens if every page of
  // the block was touched.
  EXPECT_GE(after.PeakWorkingSetSize, before.WorkingSetSize + block)
      << "before " << before.WorkingSetSize << ", peak after " << after.PeakWorkingSetSize;
}
