// Freeing engine against a plain allocate-touch-free of the same size:
// alternating runs, medians and their ratio.
//   memopt_bench [MEGABYTES] [RUNS]     (megabytes of 1,047,168 bytes)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "memopt/freeing.h"
#include "bench_timing.h"

namespace {

using bench::Median;
using bench::Now;

// One write per page, then free: the least work that commits every page.
double PlainRun(size_t bytes) {
  double start = Now();
  auto* block = static_cast<volatile char*>(std::malloc(bytes));
  if (!block) return -1;
  for (size_t i = 0; i < bytes; i += 4096) block[i] = 0;
  std::free(const_cast<char*>(block));
  return Now() - start;
}

// One pass of the engine that claims exactly `bytes` as one block.
double EngineRun(uint64_t bytes) {
  memopt::MemorySnapshot snap;
  snap.totalPhys = 64ull << 30;  // a third of it is far more than the block
  snap.availPhys = 0;
  snap.availPageFile = 64ull << 30;
  snap.availVirtual = 1ull << 31;
  double start = Now();
  memopt::PassResult r = memopt::RunPass(bytes, snap, memopt::DefaultAllocator());
  double ms = Now() - start;
  return r.blockBytes == bytes ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  uint64_t bytes = mb * memopt::kMegabyte;
  std::vector<double> engine, plain;
  for (int i = 0; i < runs; ++i) {
    // Each side runs first in every other run: the first of a pair meets
    // pages the system has not handed back yet.
    double e, p;
    if (i % 2 == 0) {
      e = EngineRun(bytes);
      p = PlainRun(static_cast<size_t>(bytes));
    } else {
      p = PlainRun(static_cast<size_t>(bytes));
      e = EngineRun(bytes);
    }
    if (e < 0 || p < 0) {
      std::printf("allocation of %llu bytes failed\n", static_cast<unsigned long long>(bytes));
      return 1;
    }
    engine.push_back(e);
    plain.push_back(p);
  }
  double me = Median(engine), mp = Median(plain);
  std::printf("engine: takes, zeroes and returns %llu MB in %.1f ms (median of %d)\n",
              static_cast<unsigned long long>(mb), me, runs);
  std::printf("plain allocate-touch-free: %.1f ms\n", mp);
  std::printf("ratio engine/plain: %.2f\n", me / mp);
  return 0;
}
