#include "memopt/speedtest.h"

#include <algorithm>

namespace memopt {

double SpeedTestSizeMb(const MemorySnapshot& snap, unsigned percent) {
  return 0.01 * static_cast<double>(BytesToMb(snap.totalPhys)) * percent;
}

uint64_t SpeedTestBufferBytes(const MemorySnapshot& snap, unsigned percent) {
  double wanted = static_cast<double>(kMegabyte) * SpeedTestSizeMb(snap, percent);
  // One committed buffer: it must fit the largest free block of the address space.
  uint64_t bytes = std::min(static_cast<uint64_t>(wanted), BlockLimit(snap));
  bytes -= bytes % kSpeedUnit;
  return bytes < kSpeedSmallest ? 0 : bytes;
}

double SpeedRate(uint64_t bytes, unsigned repetitions, uint64_t totalMs) {
  double ms = static_cast<double>(std::max<uint64_t>(totalMs, 1));
  return static_cast<double>(bytes) * repetitions / static_cast<double>(kSpeedUnit) / (0.001 * ms);
}

double SpeedScore(const std::array<double, 6>& rates) {
  return ((rates[0] + rates[1] + rates[2]) / 3 + (rates[3] + rates[4] + rates[5]) / 3) / 2;
}

}  // namespace memopt

#include <mmsystem.h>

#include <cstring>
#include <limits>

namespace memopt {

namespace {

// Raises the timer resolution to the finest period for its lifetime.
class FineTimer {
public:
  FineTimer() {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR && timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR) {
      period_ = caps.wPeriodMin;
    }
  }
  ~FineTimer() {
    if (period_) timeEndPeriod(period_);
  }
  FineTimer(const FineTimer&) = delete;
  FineTimer& operator=(const FineTimer&) = delete;

private:
  UINT period_ = 0;
};

// A committed read-write buffer, released at scope exit.
class Buffer {
public:
  explicit Buffer(uint64_t bytes)
      : data_(bytes <= std::numeric_limits<size_t>::max()
                  ? VirtualAlloc(nullptr, static_cast<size_t>(bytes), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                  : nullptr) {}
  ~Buffer() {
    if (data_) VirtualFree(data_, 0, MEM_RELEASE);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  volatile uint32_t* words() const { return static_cast<volatile uint32_t*>(data_); }
  char* bytes() const { return static_cast<char*>(data_); }

private:
  void* data_;
};

// One repetition of test `test` over `size` bytes; `stamp` is the start time
// that the writing tests store. Volatile access keeps every read and write.
void SpeedWork(int test, const Buffer& buffer, size_t size, uint32_t stamp) {
  volatile uint32_t* w = buffer.words();
  size_t words = size / 4;
  uint32_t sink = 0;
  switch (test) {
    case 0:  // 8-byte units read as two 32-bit reads
      for (size_t i = 0; i + 1 < words; i += 2) sink += w[i] + w[i + 1];
      break;
    case 1:  // 8-byte units written as two 32-bit writes
      for (size_t i = 0; i + 1 < words; i += 2) {
        w[i] = stamp;
        w[i + 1] = stamp;
      }
      break;
    case 2:  // block copy of a quarter from the start to the middle
      std::memcpy(buffer.bytes() + size / 2, buffer.bytes(), size / 4);
      asm volatile("" : : "r"(buffer.bytes()) : "memory");
      break;
    case 3:
      for (size_t i = 0; i < words; ++i) sink += w[i];
      break;
    case 4:
      for (size_t i = 0; i < words; ++i) w[i] = stamp;
      break;
    default:  // size / 8 words one by one from the start to the middle
      for (size_t i = 0; i < size / 8; ++i) w[words / 2 + i] = w[i];
      break;
  }
  asm volatile("" : : "r"(sink));
}

}  // namespace

SpeedTestResult RunSpeedTest(uint64_t bytes, unsigned repetitions, const SpeedTestHooks& hooks) {
  SpeedTestResult result;
  if (bytes < kSpeedSmallest) return result;
  repetitions = std::max(repetitions, 1u);
  auto setPriority = hooks.setPriority ? hooks.setPriority
                                       : [](DWORD cls) { SetPriorityClass(GetCurrentProcess(), cls); };
  setPriority(REALTIME_PRIORITY_CLASS);
  {
    Buffer buffer(bytes);
    if (!buffer.bytes()) {
      result.outcome = SpeedOutcome::NoMemory;
    } else {
      FineTimer timer;
      size_t size = static_cast<size_t>(bytes);
      for (int test = 0; test < kSpeedTests; ++test) {
        if (hooks.onTest) hooks.onTest(test);
        uint64_t total = 0;
        for (unsigned rep = 0; rep < repetitions; ++rep) {
          DWORD start = timeGetTime();
          SpeedWork(test, buffer, size, start);
          total += timeGetTime() - start;
          if (hooks.onStep) hooks.onStep(test, rep + 1);
        }
        result.ms[test] = total;
        result.rates[test] = SpeedRate(bytes, repetitions, total);
      }
      result.score = SpeedScore(result.rates);
      result.outcome = SpeedOutcome::Done;
    }
  }
  setPriority(NORMAL_PRIORITY_CLASS);
  return result;
}

}  // namespace memopt
