/*
 * Turns the system's memory status into MemorySnapshot figures and derives from them what a
 * freeing run is sized by: the free percentage, the per-pass and per-block limits, the pass
 * target, the amount for a percentage, and the labels and command ids of the percentage menu
 * items. TakeSizingSnapshot adds the address-space walk to TakeSnapshot, and PassLimit feeds both
 * BlockLimit and PassTarget. Percentages are worked in whole megabytes from BytesToMb, which
 * truncates.
 */
#include "memopt/memory.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace memopt {

std::string SettingsPathIn(const std::string& folder) {
  std::string path = folder;
  // A separator is added only when the folder is non-empty and lacks one, so "C:\Tools" and
  // "C:\Tools\" give the same path and an empty folder gives the bare file name.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + kSettingsFileName;
}

MemorySnapshot TakeSnapshot() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;  // 64
  MemorySnapshot snap;
  if (!GlobalMemoryStatusEx(&status)) return snap;
  snap.totalPhys = status.ullTotalPhys;
  snap.availPhys = status.ullAvailPhys;
  snap.totalPageFile = status.ullTotalPageFile;
  snap.availPageFile = status.ullAvailPageFile;
  snap.totalVirtual = status.ullTotalVirtual;
  snap.availVirtual = status.ullAvailVirtual;
  snap.memoryLoad = status.dwMemoryLoad;
  return snap;
}

uint64_t LargestFreeBlock() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  uintptr_t address = reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress);
  uintptr_t end = reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress);
  uint64_t largest = 0;
  while (address < end) {
    MEMORY_BASIC_INFORMATION region{};
    // The walk stops on a failed query, on a zero-sized region, or when the next address does not
    // advance, which ends it if the address would wrap.
    if (!VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) || region.RegionSize == 0) break;
    if (region.State == MEM_FREE) largest = std::max<uint64_t>(largest, region.RegionSize);
    uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return largest;
}

MemorySnapshot TakeSizingSnapshot() {
  MemorySnapshot snap = TakeSnapshot();
  snap.largestFreeBlock = LargestFreeBlock();
  return snap;
}

unsigned FreePercent(const MemorySnapshot& snap) {
  uint64_t total = BytesToMb(snap.totalPhys);
  if (total == 0) return 0;
  // With 8000 MB total and 2000 MB available this gives 25; the cap keeps the result at most 100.
  uint64_t percent = BytesToMb(snap.availPhys) * 100 / total;
  return static_cast<unsigned>(std::min<uint64_t>(percent, 100));
}

namespace {
uint64_t LessReserve(uint64_t bytes) { return bytes > kReserve ? bytes - kReserve : 0; }
}  // namespace

uint64_t PassLimit(const MemorySnapshot& snap) {
  uint64_t limit = std::min({snap.totalPhys, snap.availPageFile, snap.availVirtual});
  return LessReserve(limit);
}

uint64_t BlockLimit(const MemorySnapshot& snap) {
  uint64_t limit = PassLimit(snap);
  if (snap.largestFreeBlock) limit = std::min(limit, LessReserve(snap.largestFreeBlock));
  return limit;
}

uint64_t PassTarget(uint64_t extra, const MemorySnapshot& snap) {
  uint64_t limit = PassLimit(snap);
  // extra + available, saturating instead of wrapping.
  uint64_t sum = extra > UINT64_MAX - snap.availPhys ? UINT64_MAX : extra + snap.availPhys;
  return std::min(sum, limit);
}

uint64_t PercentAmount(const MemorySnapshot& snap, unsigned percent) {
  // desired MB = total MB / 100 × percent, compared and subtracted exactly
  // (in hundredths of a megabyte) so that no float rounding decides.
  uint64_t desiredHundredths = BytesToMb(snap.totalPhys) * percent;
  uint64_t availHundredths = BytesToMb(snap.availPhys) * 100;
  uint64_t count = 1;
  // With 1000 MB total, percent 30 and 200 MB available, 30000 is compared with 20000 hundredths,
  // so 100 MB are asked for; with 400 MB available the share is already reached and count stays 1.
  if (desiredHundredths > availHundredths) count = (desiredHundredths - availHundredths) / 100;
  return MbToBytes(count);
}

std::string PercentMenuLabel(const MemorySnapshot& snap, unsigned percent) {
  uint64_t totalMb = BytesToMb(snap.totalPhys);
  char share[32];
  // The share is the one figure worked in floating point, only for display: 50 % of 2000 MB prints
  // "1000".
  std::snprintf(share, sizeof share, "%.0f", static_cast<double>(percent) / 100.0 * static_cast<double>(totalMb));
  return std::to_string(percent) + "% of " + std::to_string(totalMb) + " MB (" + share + " MB)";
}

unsigned PercentOfCommand(int id, int firstId) {
  if (id < firstId || id > firstId + 9) return 0;
  // With firstId 4019, id 4021 gives 30 and id 4028 gives 100.
  return static_cast<unsigned>(id - firstId + 1) * 10;
}

}  // namespace memopt
