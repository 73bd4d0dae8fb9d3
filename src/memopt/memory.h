// Memory figures of the memory optimizer and the tray: the snapshot, the
// program's own megabyte and the amounts a freeing run is asked for. All sizes
// are 64-bit: a 32-bit process is told of far more than 4 GiB on today's
// machines, and any 32-bit sum or conversion of those figures wraps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace memopt {

// The megabyte every byte/megabyte conversion of both programs uses. Stored
// settings ("Free", "Try", "Reach") are counted in it.
constexpr uint64_t kMegabyte = 1047168;  // 0xFFA80
// Kept back from every limit a pass is capped at.
constexpr uint64_t kReserve = 8377344;  // 0x7FD400

// The memory status as the system reports it, all in bytes.
struct MemorySnapshot {
  uint64_t totalPhys = 0;
  uint64_t availPhys = 0;
  uint64_t totalPageFile = 0;
  uint64_t availPageFile = 0;
  uint64_t totalVirtual = 0;
  uint64_t availVirtual = 0;
  // The largest free range of this process's address space: no single block
  // can be larger (0: not known, the available virtual space counts).
  uint64_t largestFreeBlock = 0;
  unsigned memoryLoad = 0;
};

// The settings file both programs share, in their own folder.
constexpr char kSettingsFileName[] = "tidemarkpro.ini";
// `folder` (with or without a trailing backslash) + kSettingsFileName.
std::string SettingsPathIn(const std::string& folder);

// Where snapshots come from; tests inject fixed machines.
using SnapshotSource = std::function<MemorySnapshot()>;

// The system's figures (GlobalMemoryStatusEx); all zero when the call fails.
// The largest free block is left 0 (finding it walks the address space).
MemorySnapshot TakeSnapshot();

// The largest free range of this process's address space (VirtualQuery).
uint64_t LargestFreeBlock();

// TakeSnapshot with the largest free block: for sizing a run.
MemorySnapshot TakeSizingSnapshot();

// The largest single block a run may ask for: the largest free block (or the
// pass limit when it is not known), less the reserve.
uint64_t BlockLimit(const MemorySnapshot& snap);

inline uint64_t BytesToMb(uint64_t bytes) { return bytes / kMegabyte; }
inline uint64_t MbToBytes(uint64_t mb) { return mb * kMegabyte; }

// Available MB × 100 / total MB; 0 when the total is under one megabyte.
unsigned FreePercent(const MemorySnapshot& snap);

// The most one pass may claim: the least of total physical memory, available
// page file and available virtual address space, each less kReserve (never
// below 0).
uint64_t PassLimit(const MemorySnapshot& snap);

// The size a pass aims at: `extra` + available physical memory, at most
// PassLimit.
uint64_t PassTarget(uint64_t extra, const MemorySnapshot& snap);

// The extra amount for "free to `percent` %": the megabytes missing up to
// that share of the total, or one megabyte when that share is already free.
uint64_t PercentAmount(const MemorySnapshot& snap, unsigned percent);

// Item text of the percentage menus: "30% of 1024 MB (307 MB)".
std::string PercentMenuLabel(const MemorySnapshot& snap, unsigned percent);

// Command ids of the percentage items for 10 % ... 100 % (index 0 to 9).
constexpr int kPanelPercentFirstId = 4019;
constexpr int kTrayPercentFirstId = 10020;
// The percentage of a command id in the range starting at `firstId`; 0 when
// the id is outside it.
unsigned PercentOfCommand(int id, int firstId);

}  // namespace memopt
