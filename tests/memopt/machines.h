#pragma once
// Machines of several sizes as memory snapshots, and an allocator that plays
// the heap of such a machine while recording every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "memopt/freeing.h"

namespace memtest {

// Total and available physical memory, available page file and available
// virtual address space of a 32-bit process.
inline memopt::MemorySnapshot Machine(uint64_t total, uint64_t avail, uint64_t pageFile, uint64_t virt) {
  memopt::MemorySnapshot snap;
  snap.totalPhys = total;
  snap.availPhys = avail;
  snap.totalPageFile = pageFile;
  snap.availPageFile = pageFile;
  snap.totalVirtual = 2147352576;
  snap.availVirtual = virt;
  snap.largestFreeBlock = virt;
  return snap;
}

inline memopt::MemorySnapshot Machine512M() { return Machine(536870912, 209715200, 1073741824, 2000000000); }
inline memopt::MemorySnapshot Machine2G() { return Machine(2147483648, 1300000000, 3000000000, 1900000000); }
inline memopt::MemorySnapshot Machine3_5G() { return Machine(3758096384, 3221225472, 5368709120, 2000000000); }
// What Wine tells a 32-bit process on the build machines.
inline memopt::MemorySnapshot Machine25G() { return Machine(25000000000, 24000000000, 26000000000, 2000000000); }

// Grants blocks up to `largest` bytes while at most `capacity` bytes are held;
// hands out fake addresses (nothing is really allocated) and fails the test on
// a fill or release of a block it does not hold.
class RecordingAllocator : public memopt::BlockAllocator {
public:
  RecordingAllocator(uint64_t largest, uint64_t capacity) : largest_(largest), capacity_(capacity) {}

  void* Allocate(uint64_t bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked.push_back(bytes);
    if (bytes > largest_ || held_ + bytes > capacity_) return nullptr;
    void* block = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 * ++next_));
    live_[block] = bytes;
    held_ += bytes;
    granted.push_back(bytes);
    return block;
  }
  void Fill(void* block, uint64_t bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = live_.find(block);
    if (it == live_.end() || it->second != bytes) {
      ADD_FAILURE() << "fill of a block not held, or of the wrong size";
      return;
    }
    filled += bytes;
  }
  void Release(void* block) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = live_.find(block);
    if (it == live_.end()) {
      ADD_FAILURE() << "release of a block not held (double free)";
      return;
    }
    held_ -= it->second;
    live_.erase(it);
  }
  size_t held() const { return live_.size(); }

  std::vector<uint64_t> asked;    // every size asked for, in order
  std::vector<uint64_t> granted;  // every size granted, in order
  uint64_t filled = 0;            // bytes filled in all

private:
  std::mutex mutex_;
  uint64_t largest_, capacity_, held_ = 0;
  uintptr_t next_ = 0;
  std::map<void*, uint64_t> live_;
};

}  // namespace memtest
