// Arithmetic of the memory speed test: the buffer size from the slider, the
// rate of each test and the overall score.
#pragma once

#include <array>
#include <cstdint>

#include "memopt/memory.h"

namespace memopt {

constexpr uint64_t kSpeedUnit = 1048576;          // rates are binary megabytes per second
constexpr uint64_t kSpeedSmallest = 4 * kSpeedUnit;  // smaller buffers are refused

// The slider's size in (program) megabytes: 1 % of total MB × percent.
double SpeedTestSizeMb(const MemorySnapshot& snap, unsigned percent);

// The buffer for `percent` % of physical memory: 1,047,168 × 0.01 × total MB ×
// percent, at most BlockLimit (one block in this process's address space), rounded down to a multiple of 1,048,576. Zero
// when the result is below 4 MiB (the test refuses to run).
uint64_t SpeedTestBufferBytes(const MemorySnapshot& snap, unsigned percent);

// MiB per second for `repetitions` passes over `bytes` taking `totalMs`; a
// time below 1 ms counts as 1 ms.
double SpeedRate(uint64_t bytes, unsigned repetitions, uint64_t totalMs);

// The mean of the three 8-byte tests and the mean of the three 32-bit tests,
// averaged.
double SpeedScore(const std::array<double, 6>& rates);

}  // namespace memopt

#include <windows.h>

#include <functional>

namespace memopt {

// The six tests, in the order they run: reads, writes and a block copy in
// 8-byte units, then reads, writes and a word-by-word copy in 32-bit units.
constexpr int kSpeedTests = 6;

enum class SpeedOutcome { Done, TooSmall, NoMemory };

struct SpeedTestHooks {
  // Before each test (0 to 5): the page shows that test's name.
  std::function<void(int test)> onTest;
  // After each repetition: the page advances its progress bar.
  std::function<void(int test, unsigned repetition)> onStep;
  // Default SetPriorityClass on this process (real time during the test).
  std::function<void(DWORD priorityClass)> setPriority;
};

struct SpeedTestResult {
  SpeedOutcome outcome = SpeedOutcome::TooSmall;
  std::array<double, kSpeedTests> rates{};  // MiB per second
  std::array<uint64_t, kSpeedTests> ms{};   // milliseconds over all repetitions
  double score = 0;
};

// Runs the six tests over a committed buffer of `bytes` (from
// SpeedTestBufferBytes, after the page's confirmation), each `repetitions`
// times (at least 1), at real-time priority with the finest timer resolution;
// both are restored before it returns, also when the buffer cannot be had.
SpeedTestResult RunSpeedTest(uint64_t bytes, unsigned repetitions, const SpeedTestHooks& hooks = {});

}  // namespace memopt
