// Amount computations and single freeing passes on machines from 512 MB to
// 25 GB, with an allocator that plays each machine's heap.
#include <gtest/gtest.h>

#include "machines.h"
#include "memopt/freeing.h"
#include "memopt/memory.h"
#include "memopt/speedtest.h"
#include "support/testenv.h"

using namespace memopt;
using memtest::Machine;

TEST(MemoryAmounts, MegabyteIsTheProgramsOwn) {
  EXPECT_EQ(kMegabyte, 1047168u);
  EXPECT_EQ(BytesToMb(1047167), 0u);
  EXPECT_EQ(BytesToMb(1048576), 1u);
  EXPECT_EQ(MbToBytes(128), 134037504u);
  // Far above 4 GiB stays exact.
  EXPECT_EQ(BytesToMb(25000000000ull), 23873u);
}

TEST(MemoryAmounts, FreePercent) {
  EXPECT_EQ(FreePercent(memtest::Machine512M()), 39u);  // 200 of 512 MB
  EXPECT_EQ(FreePercent(memtest::Machine25G()), 95u);   // 22918 of 23873 MB
  EXPECT_EQ(FreePercent(MemorySnapshot{}), 0u);         // no figures: no division by zero
}

TEST(MemoryAmounts, PassLimitIsTheLeastOfTheSystemLimits) {
  // Physical memory is the least limit.
  EXPECT_EQ(PassLimit(Machine(536870912, 1, 4000000000ull, 4000000000ull)), 536870912u - kReserve);
  // The page file.
  EXPECT_EQ(PassLimit(Machine(4000000000ull, 1, 700000000, 4000000000ull)), 700000000u - kReserve);
  // The address space of a 32-bit process.
  EXPECT_EQ(PassLimit(memtest::Machine25G()), 2000000000u - kReserve);
  // Limits below the reserve leave nothing.
  EXPECT_EQ(PassLimit(Machine(8000000, 4000000, 8000000, 8000000)), 0u);
}

TEST(MemoryAmounts, PassTargetDoesNotWrapAbove4GiB) {
  // 1 MB + 24 GB as an unsigned 32-bit sum is 2,526,210,688; the target is the
  // address-space limit instead.
  EXPECT_EQ(PassTarget(kMegabyte, memtest::Machine25G()), 1991622656u);
  EXPECT_EQ(PassTarget(kMegabyte, memtest::Machine512M()), 209715200u + kMegabyte);
  EXPECT_EQ(PassTarget(~0ull, memtest::Machine512M()), 536870912u - kReserve);
}

TEST(MemoryAmounts, PercentAmount) {
  struct Case {
    const char* name;
    MemorySnapshot snap;
    unsigned percent;
    uint64_t mb;
  } cases[] = {
      {"512 MB to 100 %: total less available", memtest::Machine512M(), 100, 312},
      {"512 MB to 50 %", memtest::Machine512M(), 50, 56},
      {"below the current percentage: one megabyte", memtest::Machine512M(), 30, 1},
      {"exactly the current share: one megabyte", Machine(100 * kMegabyte, 40 * kMegabyte, 1, 1), 40, 1},
      {"2 GB to 100 %", memtest::Machine2G(), 100, 2050 - 1241},
      {"25 GB to 100 %", memtest::Machine25G(), 100, 23873 - 22918},
      // Nearly 20 GB: far beyond what 32 bits hold.
      {"25 GB with 5 GB free to 100 %", Machine(25000000000ull, 5000000000ull, 1, 1), 100, 23873 - 4774},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentAmount(c.snap, c.percent), c.mb * kMegabyte) << c.name;
  }
  EXPECT_GT(PercentAmount(Machine(25000000000ull, 5000000000ull, 1, 1), 100), 0xFFFFFFFFull);
}

TEST(MemoryAmounts, PercentMenuLabelsAndCommands) {
  MemorySnapshot gig = Machine(1024 * kMegabyte, 0, 1, 1);
  EXPECT_EQ(PercentMenuLabel(gig, 30), "30% of 1024 MB (307 MB)");
  EXPECT_EQ(PercentMenuLabel(gig, 100), "100% of 1024 MB (1024 MB)");
  EXPECT_EQ(PercentMenuLabel(memtest::Machine25G(), 10), "10% of 23873 MB (2387 MB)");
  EXPECT_EQ(PercentOfCommand(4019, kPanelPercentFirstId), 10u);
  EXPECT_EQ(PercentOfCommand(4028, kPanelPercentFirstId), 100u);
  EXPECT_EQ(PercentOfCommand(4029, kPanelPercentFirstId), 0u);
  EXPECT_EQ(PercentOfCommand(4018, kPanelPercentFirstId), 0u);
  EXPECT_EQ(PercentOfCommand(10024, kTrayPercentFirstId), 50u);
}

TEST(MemoryAmounts, FreeCommandAmountFromSettings) {
  testenv::TempDir dir;
  std::string ini = dir / "tidemarkpro.ini";
  EXPECT_EQ(FreeCommandAmount(ini), kMegabyte);  // no file: 1 MB
  struct Case {
    const char* text;
    uint64_t mb;
  } cases[] = {{"16", 16}, {"128", 128}, {"0", 0}, {"-3", 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringA("Options", "Free", c.text, ini.c_str()));
    EXPECT_EQ(FreeCommandAmount(ini), c.mb * kMegabyte) << c.text;
  }
}

TEST(FreeingPass, MachinesAndRequests) {
  struct Case {
    const char* name;
    MemorySnapshot snap;
    uint64_t extra;
    uint64_t largest, capacity;  // what the heap grants
    uint64_t target;
    int chunks;
    uint64_t chunkBytes;
    uint64_t blockBytes;
  } cases[] = {
      // More than a third of memory: 16 chunks, then a token block.
      {"512 MB, Free 1 MB", memtest::Machine512M(), kMegabyte, 1u << 30, 1u << 30,
       209715200 + kMegabyte, 16, 13172648, 16},
      // Capped at total less the reserve; the heap runs out after 12 chunks;
      // then the extra amount once more.
      {"512 MB, 100 %", memtest::Machine512M(), 312 * kMegabyte, 400000000, 400000000,
       536870912 - kReserve, 12, 33030848, 312 * kMegabyte},
      {"2 GB, Free 16 MB", memtest::Machine2G(), 16 * kMegabyte, 2000000000, 2000000000,
       1300000000 + 16 * kMegabyte, 16, 82297168, 16},
      // T = 0 still claims what is available, here capped by the address space.
      {"3.5 GB, T = 0", memtest::Machine3_5G(), 0, 2000000000, 1500000000,
       2000000000 - kReserve, 12, 124476416, 16},
      // A third of 25 GB is more than the limit: one block, halved until the
      // heap grants it.
      {"25 GB, Free 1 MB", memtest::Machine25G(), kMegabyte, 1000000000, 2000000000,
       2000000000 - kReserve, 0, 0, 995811328},
      {"25 GB with 5 GB free, 100 %", Machine(25000000000ull, 5000000000ull, 26000000000ull, 2000000000),
       19099 * kMegabyte, 600000000, 2000000000, 2000000000 - kReserve, 0, 0, 497905664},
      // Nothing can be had: the chunks end at once, the token block is too small to halve.
      {"empty heap", memtest::Machine512M(), kMegabyte, 10, 10, 209715200 + kMegabyte, 0, 13172648, 0},
      // Limits under the reserve: nothing is asked for.
      {"tiny machine", Machine(8000000, 4000000, 8000000, 8000000), 0, 1u << 30, 1u << 30, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memtest::RecordingAllocator heap(c.largest, c.capacity);
    PassResult r = RunPass(c.extra, c.snap, heap);
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.chunks, c.chunks);
    EXPECT_EQ(r.chunkBytes, c.chunkBytes);
    EXPECT_EQ(r.blockBytes, c.blockBytes);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(heap.held(), 0u) << "every block released";
    EXPECT_EQ(heap.filled, c.chunks * c.chunkBytes + c.blockBytes) << "every granted byte filled";
    for (uint64_t size : heap.asked) EXPECT_LE(size, PassLimit(c.snap) ? PassLimit(c.snap) : 0);
  }
}

TEST(FreeingPass, HalvingSequence) {
  memtest::RecordingAllocator heap(1000000000, 2000000000);
  RunPass(kMegabyte, memtest::Machine25G(), heap);
  EXPECT_EQ(heap.asked, (std::vector<uint64_t>{1991622656, 995811328}));

  memtest::RecordingAllocator none(0, 0);
  RunPass(0, Machine(3000, 100, 1u << 30, 1u << 30), none);  // limits 0 after the reserve
  EXPECT_TRUE(none.asked.empty());
}

TEST(FreeingPass, StopRequestEndsThePassAndReleasesEverything) {
  memtest::RecordingAllocator heap(1u << 30, 1u << 30);
  PassResult r = RunPass(kMegabyte, memtest::Machine512M(), heap, [&] { return heap.granted.size() >= 3; });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.chunks, 3);
  EXPECT_EQ(r.blockBytes, 0u);
  EXPECT_EQ(heap.held(), 0u);
}

// A 24 GB machine seen by a 32-bit process: 2 GB of address space whose
// largest free block is 700 MB. Runs are sized within the address space, in
// blocks that fit it, and say what they took.
TEST(FreeingPass, ABigMachineIsFreedInBlocksThatFitTheAddressSpace) {
  MemorySnapshot snap = Machine(24ull << 30, 23ull << 30, 26ull << 30, 2000000000);
  snap.largestFreeBlock = 700000000;
  EXPECT_EQ(BlockLimit(snap), 700000000 - kReserve);

  memtest::RecordingAllocator heap(700000000, 1900000000);
  PassResult r = RunPass(kMegabyte, snap, heap);
  EXPECT_EQ(r.target, 2000000000 - kReserve);
  EXPECT_EQ(r.chunks, 15);  // the 16th does not fit what the process has left
  EXPECT_EQ(r.chunkBytes, (2000000000 - kReserve) / 16);
  for (uint64_t size : heap.asked) EXPECT_LE(size, BlockLimit(snap));
  EXPECT_EQ(r.taken, heap.filled);
  EXPECT_GT(r.taken, 1800000000u);  // not the 497 MB that halving one block reached
  EXPECT_EQ(heap.held(), 0u);

  // The speed test's buffer is one block: 30 % (7,241 MB) is cut to what fits.
  uint64_t buffer = SpeedTestBufferBytes(snap, 30);
  EXPECT_GT(buffer, 0u);
  EXPECT_LE(buffer, 700000000 - kReserve);
  EXPECT_EQ(buffer % kSpeedUnit, 0u);

  // The real address space: the largest free block is there and fits in 4 GiB.
  uint64_t largest = LargestFreeBlock();
  EXPECT_GT(largest, 0u);
  EXPECT_LE(largest, 4ull << 30);
  EXPECT_EQ(TakeSizingSnapshot().largestFreeBlock > 0, true);
}

// Not a test: one pass on this machine's real heap, printing what it took
// (--gtest_also_run_disabled_tests).
TEST(FreeingPass, DISABLED_OnThisMachine) {
  MemorySnapshot snap = TakeSizingSnapshot();
  PassResult r = RunPass(kMegabyte, snap, DefaultAllocator());
  printf("total %llu MB, available %llu MB, address space free %llu MB, largest block %llu MB\n",
         static_cast<unsigned long long>(BytesToMb(snap.totalPhys)), static_cast<unsigned long long>(BytesToMb(snap.availPhys)),
         static_cast<unsigned long long>(BytesToMb(snap.availVirtual)),
         static_cast<unsigned long long>(BytesToMb(snap.largestFreeBlock)));
  printf("target %llu MB, %d chunks of %llu MB, block %llu bytes, taken %llu MB\n",
         static_cast<unsigned long long>(BytesToMb(r.target)), r.chunks,
         static_cast<unsigned long long>(BytesToMb(r.chunkBytes)), static_cast<unsigned long long>(r.blockBytes),
         static_cast<unsigned long long>(BytesToMb(r.taken)));
  printf("speed test buffer at 30 %%: %llu MB\n",
         static_cast<unsigned long long>(SpeedTestBufferBytes(snap, 30) / kSpeedUnit));
}
