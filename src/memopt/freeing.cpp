#include "memopt/freeing.h"

#include <process.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace memopt {

namespace {
// The smallest page the system hands out; a larger page is touched more than once, which is harmless.
constexpr size_t kPageBytes = 4096;
}  // namespace

// ---- blocks -------------------------------------------------------------------

void* HeapAllocator::Allocate(uint64_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max()) return nullptr;
  return std::malloc(static_cast<size_t>(bytes));
}

void HeapAllocator::Fill(void* block, uint64_t bytes) {
  // One zero written into every page makes the system back the whole block
  // with physical memory, exactly as zeroing every byte would; nobody reads
  // the block before it is freed, so the other bytes need no store. Volatile
  // stores: the compiler may neither drop them nor fold malloc + free away.
  volatile char* bytesOf = static_cast<volatile char*>(block);
  const size_t size = static_cast<size_t>(bytes);
  for (size_t i = 0; i < size; i += kPageBytes) bytesOf[i] = 0;
  if (size > 0) bytesOf[size - 1] = 0;
}

void HeapAllocator::Release(void* block) { std::free(block); }

HeapAllocator& DefaultAllocator() {
  static HeapAllocator allocator;
  return allocator;
}

// ---- one pass -----------------------------------------------------------------

namespace {
constexpr int kChunkSlots = 16;
constexpr uint64_t kSmallestBlock = 20;
constexpr uint64_t kTailBlock = 16;
}  // namespace

PassResult RunPass(uint64_t extra, const MemorySnapshot& snap, BlockAllocator& allocator,
                   const StopCheck& stop) {
  auto stopRequested = [&] { return stop && stop(); };
  PassResult result;
  uint64_t limit = PassLimit(snap);
  uint64_t size = PassTarget(extra, snap);
  result.target = size;

  uint64_t blockLimit = BlockLimit(snap);
  if (snap.totalPhys / 3 < size || size > blockLimit) {
    // More than a third of physical memory, or more than one block of the
    // address space holds: sixteen chunks, all held at once.
    uint64_t chunk = std::min(size / kChunkSlots, blockLimit);
    result.chunkBytes = chunk;
    void* slots[kChunkSlots] = {};
    for (int k = 0; k < kChunkSlots && chunk > 0; ++k) {
      if (stopRequested()) {
        result.stopped = true;
        break;
      }
      void* block = allocator.Allocate(chunk);
      if (!block) break;
      allocator.Fill(block, chunk);
      slots[k] = block;
      ++result.chunks;
    }
    for (int k = 0; k < kChunkSlots && slots[k]; ++k) {
      allocator.Release(slots[k]);
      slots[k] = nullptr;
    }
    result.taken = static_cast<uint64_t>(result.chunks) * chunk;
    if (result.stopped) return result;
    // Ask once more for the extra amount (never beyond the limits), or for a
    // token block when the chunks were at least that large.
    size = chunk < extra ? std::min({extra, limit, blockLimit}) : kTailBlock;
  }

  if (size == 0) return result;
  void* block = allocator.Allocate(size);
  while (!block && size > kSmallestBlock) {
    if (stopRequested()) {
      result.stopped = true;
      return result;
    }
    size >>= 1;
    block = allocator.Allocate(size);
  }
  if (block) {
    allocator.Fill(block, size);
    allocator.Release(block);
    result.blockBytes = size;
    result.taken += size;
  }
  return result;
}

// ---- settings -----------------------------------------------------------------

namespace {
int ReadInt(const std::string& iniPath, const char* key, int fallback) {
  // Negative texts come back as their two's complement.
  return static_cast<int>(GetPrivateProfileIntA("Options", key, fallback, iniPath.c_str()));
}
}  // namespace

RunSettings ReadRunSettings(const std::string& iniPath, EngineCopy copy) {
  RunSettings settings;
  settings.priority = ReadInt(iniPath, "Priority", 0);
  settings.passes = ReadInt(iniPath, "Passes", 3);
  settings.beep = ReadInt(iniPath, "Beep", 0) != 0;
  if (copy == EngineCopy::Tray && ReadInt(iniPath, "Auto", 0) == 1) {
    settings.passes = 1;
    settings.priority = 1;
  }
  return settings;
}

DWORD PriorityClassFor(int priority) {
  switch (priority) {
    case 0: return IDLE_PRIORITY_CLASS;
    case 1: return NORMAL_PRIORITY_CLASS;
    case 2: return HIGH_PRIORITY_CLASS;
    case 3: return REALTIME_PRIORITY_CLASS;
    default: return 0;
  }
}

uint64_t FreeCommandAmount(const std::string& iniPath) {
  int mb = ReadInt(iniPath, "Free", 1);
  return MbToBytes(mb > 0 ? static_cast<uint64_t>(mb) : 0);
}

// ---- the engine ---------------------------------------------------------------

FreeingEngine::FreeingEngine(std::string iniPath, EngineCopy copy, EngineHooks hooks)
    : iniPath_(std::move(iniPath)), copy_(copy), hooks_(std::move(hooks)) {
  if (!hooks_.snapshot) hooks_.snapshot = TakeSizingSnapshot;
  if (!hooks_.allocator) hooks_.allocator = &DefaultAllocator();
  if (!hooks_.setPriority) {
    hooks_.setPriority = [](DWORD cls) { SetPriorityClass(GetCurrentProcess(), cls); };
  }
  if (!hooks_.beep) hooks_.beep = [] { Beep(5000, 50); };
  if (!hooks_.trayMayBeep) hooks_.trayMayBeep = [] { return FindWindowA("Lumbra", nullptr) == nullptr; };
  if (!hooks_.createThread) {
    hooks_.createThread = [](unsigned(__stdcall * entry)(void*), void* arg) {
      return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, entry, arg, 0, nullptr));
    };
  }
}

FreeingEngine::~FreeingEngine() {
  stop_.store(true);
  std::lock_guard<std::mutex> lock(threadMutex_);
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

StartResult FreeingEngine::Start(uint64_t extra) {
  bool expected = true;
  if (!idle_.compare_exchange_strong(expected, false)) return StartResult::Busy;
  extra_ = extra;
  stop_.store(false);
  HANDLE thread = hooks_.createThread(&FreeingEngine::Entry, this);
  if (!thread) {
    idle_.store(true);
    return StartResult::NoThread;
  }
  // The previous worker has passed its last step; its handle is no longer
  // needed.
  std::lock_guard<std::mutex> lock(threadMutex_);
  thread_.reset(thread);
  return StartResult::Started;
}

bool FreeingEngine::WaitIdle(DWORD ms) {
  DWORD start = GetTickCount();
  while (!idle_.load()) {
    if (GetTickCount() - start >= ms) return false;
    Sleep(5);
  }
  return true;
}

unsigned __stdcall FreeingEngine::Entry(void* self) {
  static_cast<FreeingEngine*>(self)->Run();
  return 0;
}

void FreeingEngine::Run() {
  if (hooks_.onStart) hooks_.onStart();
  RunSettings settings = ReadRunSettings(iniPath_, copy_);
  if (DWORD cls = PriorityClassFor(settings.priority)) hooks_.setPriority(cls);

  bool stopped = false;
  uint64_t taken = 0;
  auto stopCheck = [this] { return stop_.load(); };
  for (int pass = 0; pass < settings.passes; ++pass) {
    if (stop_.load()) {
      stopped = true;
      break;
    }
    PassResult result = RunPass(extra_, hooks_.snapshot(), *hooks_.allocator, stopCheck);
    taken = std::max(taken, result.taken);
    if (hooks_.onProgress) hooks_.onProgress(pass + 1, settings.passes, result);
    if (result.stopped) {
      stopped = true;
      break;
    }
  }

  bool beep = settings.beep && (copy_ == EngineCopy::ControlPanel || hooks_.trayMayBeep());
  if (beep) hooks_.beep();
  hooks_.setPriority(NORMAL_PRIORITY_CLASS);
  lastTaken_.store(taken);
  if (hooks_.onFinished) hooks_.onFinished(stopped);
  idle_.store(true);
}

}  // namespace memopt
