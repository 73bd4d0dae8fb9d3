#include "memopt/speedtest.h"

#include <algorithm>

namespace memopt {

double SpeedTestSizeMb(const MemorySnapshot& snap, unsigned percent) {
  return 0.01 * static_cast<double>(BytesToMb(snap.totalPhys)) * percent;
}

uint64_t SpeedTestBufferBytes(const MemorySnapshot& snap, unsigned percent) {
  double wanted = static_cast<double>(kMegabyte) * SpeedTestSizeMb(snap, percent);
  uint64_t bytes = std::min(static_cast<uint64_t>(wanted), PassLimit(snap));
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
