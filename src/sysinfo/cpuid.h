#pragma once
// Processor identification: names the processor from its CPUID answers,
// describes its caches and TLBs in words and measures its clock with the
// time-stamp counter. Used by the Main Info page, the system report and the
// hub's system page.
#include <cstdint>

// Text sizes of the identification record (each includes the terminating zero).
inline constexpr int kCpuVendorSize = 13;        // 12 characters of leaf 0
inline constexpr int kCpuNameSize = 96;          // family, model and type names
inline constexpr int kCpuBrandSize = 64;         // 48 characters of the brand leaves at most
inline constexpr int kCpuSerialSize = 40;
inline constexpr int kCacheSizeTextSize = 32;
inline constexpr int kCacheTextSize = 128;
inline constexpr int kCpuDescriptionSize = 256;

// The seven caches and TLBs of a `CpuInfo`, in record order.
enum CacheSlot {
  kL1InstructionCache = 0,
  kL1DataCache,
  kL2Cache,
  kL3Cache,
  kTraceCache,
  kInstructionTlb,
  kDataTlb,
  kCacheSlotCount
};

struct CacheRecord {
  int present;                          // 1 when the processor reported it
  char sizeText[kCacheSizeTextSize];    // "512 KB"; for TLBs the page sizes, "4 KB / 4 MB"
  int ways;                             // -1 fully associative, 0 unknown, 1 direct mapped, n ways
  int number;                           // entries (TLBs) or line size in bytes (caches)
  int sectored;                         // caches only
  char text[kCacheTextSize];            // the finished text shown to the user
};

// One identification run; zero-filled by `DetectCpu` before it starts.
struct CpuInfo {
  char vendor[kCpuVendorSize];          // "GenuineIntel", "AuthenticAMD", ...
  int family;                           // leaf 1 EAX bits 8-11
  int extendedFamily;                   // leaf 1 EAX bits 20-27 (Intel family 15 only)
  char familyName[kCpuNameSize];
  int model;                            // leaf 1 EAX bits 4-7
  int extendedModel;                    // leaf 1 EAX bits 16-23 (Intel family 15 only; not shown)
  char modelName[kCpuNameSize];         // the short model name
  int stepping;                         // leaf 1 EAX bits 0-3
  int type;                             // leaf 1 EAX bits 12-13
  char typeText[kCpuNameSize];          // "Original OEM", "Overdrive", "Dual-capable", "Reserved"
  int brandIndex;                       // leaf 1 EBX: bits 0-7 on Intel, bits 0-3 otherwise
  char brandText[kCpuBrandSize];
  char serialText[kCpuSerialSize];
  uint32_t maxStandardLeaf;             // leaf 0 EAX, low 16 bits
  uint32_t maxExtendedLeaf;             // leaf 0x80000000 EAX; 0 when it has no bit 31
  int featureFlags[32];                 // leaf 1 EDX, indexed by bit: 0-9, 11-19, 21-30 are captured
  int initialApicId;                    // leaf 1 EBX bits 24-31
  int flushLineSize;                    // leaf 1 EBX bits 8-15
  int logicalProcessorCount;            // leaf 1 EBX bits 16-23
  int amdExtendedFlags[32];             // leaf 0x80000001 EDX, indexed by bit: 22, 29, 30, 31 (AMD only)
  CacheRecord cache[kCacheSlotCount];   // indexed by CacheSlot
};

// Answers one CPUID leaf (with ECX = subleaf): fills regs with EAX, EBX, ECX, EDX.
// Only the cache-parameter leaves 4 and 0x8000001D are asked with a subleaf other than 0.
using CpuidSource = void (*)(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// The processor's own CPUID instruction; all zeros when the processor has none.
void ExecuteCpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// True when bit 21 of the flags register can be flipped, i.e. CPUID exists.
bool CpuidAvailable();

// Fills `info` from the answers of `source`. Without CPUID the record stays zero.
// Also rebuilds `CpuDescription`.
void DetectCpu(CpuInfo& info, CpuidSource source = ExecuteCpuid);

// Measures the processor clock with the time-stamp counter against the
// performance counter over a 50 ms sleep. Returns the clock in Hz (0 when it
// cannot measure) and keeps its low 32 bits in `CpuClockHz`.
uint64_t MeasureCpuClock();

// Type word, a blank and the long model description of the last `DetectCpu`.
extern char CpuDescription[kCpuDescriptionSize];

// Low 32 bits of the last measured clock in Hz.
extern uint32_t CpuClockHz;
