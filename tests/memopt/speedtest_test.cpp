// Arithmetic of the memory speed test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machines.h"
#include "memopt/speedtest.h"

using namespace memopt;
using memtest::Machine;

// The 25 GB machine is capped by its 2,000,000,000 bytes of free address space, so 30 % and 100 %
// both give 1899 units. The 512 MB machine at 100 % gets its total less a reserve, 504 units. At 0
// % and on the 8 MB machine the result is 0.
TEST(SpeedTest, BufferSize) {
  struct Case {
    const char* name;
    MemorySnapshot snap;
    unsigned percent;
    uint64_t bytes;
  } cases[] = {
      {"1 GiB, 30 %: whole MiB", Machine(1073741824, 1, 4000000000ull, 2000000000), 30, 307 * kSpeedUnit},
      {"8 MB, 30 %: too small", Machine(8 * 1048576, 1, 4000000000ull, 2000000000), 30, 0},
      {"0 %", memtest::Machine512M(), 0, 0},
      // 30 % of 23,873 MB is 7.5e9 bytes: capped by the address space.
      {"25 GB, 30 %", memtest::Machine25G(), 30, 1899 * kSpeedUnit},
      {"25 GB, 100 %", memtest::Machine25G(), 100, 1899 * kSpeedUnit},
      {"512 MB, 100 %: total less the reserve", memtest::Machine512M(), 100, 504 * kSpeedUnit},
  };
  for (const Case& c : cases) {
    uint64_t bytes = SpeedTestBufferBytes(c.snap, c.percent);
    EXPECT_EQ(bytes, c.bytes) << c.name;
    // This check runs for every case, so any new case must also land on a whole number of
    // kSpeedUnit.
    EXPECT_EQ(bytes % kSpeedUnit, 0u) << c.name;
  }
  // SpeedTestSizeMb keeps the fraction: 30 % of 1024 is 307.2, while the byte size of the first
  // case is cut down to 307 whole units.
  EXPECT_DOUBLE_EQ(SpeedTestSizeMb(Machine(1024 * kMegabyte, 0, 1, 1), 30), 307.2);
}

TEST(SpeedTest, RateAndScore) {
  // 100 units read 4 times in 500 ms is 400 units per half second, which is 800 per second.
  EXPECT_DOUBLE_EQ(SpeedRate(100 * kSpeedUnit, 4, 500), 800.0);
  // A test faster than the timer's resolution counts as 1 ms, not a division by 0.
  double instant = SpeedRate(4 * kSpeedUnit, 1, 0);
  EXPECT_TRUE(std::isfinite(instant));
  // A time of 0 ms is counted as 1 ms, so 4 units read once give 4 / 0.001 = 4000, and an actual 1
  // ms run must give the same figure.
  EXPECT_DOUBLE_EQ(instant, 4000.0);
  EXPECT_DOUBLE_EQ(SpeedRate(4 * kSpeedUnit, 1, 1), instant);
  // Large buffers and repetition counts stay exact in 64 bits.
  EXPECT_DOUBLE_EQ(SpeedRate(1899 * kSpeedUnit, 10, 1000), 18990.0);
  // The six rates sum to 2100, and 2100 / 6 is 350.
  EXPECT_DOUBLE_EQ(SpeedScore({100, 200, 300, 400, 500, 600}), 350.0);
}

TEST(SpeedTest, RunsSixTestsAndRestoresPriority) {
  std::vector<DWORD> priorities;
  std::vector<int> tests;
  int steps = 0;
  SpeedTestHooks hooks;
  hooks.onTest = [&](int test) { tests.push_back(test); };
  hooks.onStep = [&](int, unsigned) { ++steps; };
  hooks.setPriority = [&](DWORD cls) { priorities.push_back(cls); };

  SpeedTestResult r = RunSpeedTest(kSpeedSmallest, 2, hooks);
  ASSERT_EQ(r.outcome, SpeedOutcome::Done);
  EXPECT_EQ(tests, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Two repetitions of each of the six tests give 12 steps.
  EXPECT_EQ(steps, 12);
  for (int i = 0; i < kSpeedTests; ++i) {
    EXPECT_TRUE(std::isfinite(r.rates[i])) << i;
    EXPECT_GT(r.rates[i], 0.0) << i;
    EXPECT_DOUBLE_EQ(r.rates[i], SpeedRate(kSpeedSmallest, 2, r.ms[i])) << i;
  }
  EXPECT_DOUBLE_EQ(r.score, SpeedScore(r.rates));
  // Priority is raised once before the first test and set back once after the last.
  EXPECT_EQ(priorities, (std::vector<DWORD>{REALTIME_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS}));
}

TEST(SpeedTest, RefusalsAndMissingMemory) {
  std::vector<DWORD> priorities;
  SpeedTestHooks hooks;
  hooks.setPriority = [&](DWORD cls) { priorities.push_back(cls); };
  EXPECT_EQ(RunSpeedTest(kSpeedSmallest - kSpeedUnit, 4, hooks).outcome, SpeedOutcome::TooSmall);
  // A buffer below kSpeedSmallest is refused before priority is touched, so no priority call is
  // recorded.
  EXPECT_TRUE(priorities.empty());
  // More than a 32-bit process can commit: refused by the system, priority restored.
  EXPECT_EQ(RunSpeedTest(3ull << 30, 1, hooks).outcome, SpeedOutcome::NoMemory);
  EXPECT_EQ(RunSpeedTest(7580000000ull, 1, hooks).outcome, SpeedOutcome::NoMemory);
  // Each refused allocation still raises and then restores priority, so the two runs leave two
  // pairs.
  EXPECT_EQ(priorities, (std::vector<DWORD>{REALTIME_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                                            REALTIME_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS}));
}
