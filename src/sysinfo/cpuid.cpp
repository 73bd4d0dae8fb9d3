/*
 * Identifies the processor with the CPUID instruction and estimates its clock from the time-stamp
 * counter. DetectCpu reads the maximum standard and extended leaves, the vendor string and leaf 1.
 * It then hands a CpuidSource callback, through which every query passes, to one of three decoders
 * chosen by vendor. The two vendor decoders fill brand, family and model texts, feature flags and
 * cache/TLB records, then turn the records into text with FinishRecordTexts. Both decoders also
 * build the shared global CpuDescription, which is cleared first and then prefixed by
 * StartDescription. MeasureCpuClock is independent of DetectCpu: it compares the time-stamp
 * counter with the performance counter over a short sleep and leaves the result in CpuClockHz.
 */
#include "sysinfo/cpuid.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <initializer_list>

// Cleared by DetectCpu on every call and left empty when there is no source or no CPUID
// instruction. Otherwise it holds the type word, a blank and the model description, or just
// "Unknown" for other vendors.
char CpuDescription[kCpuDescriptionSize];
// Zeroed at the start of MeasureCpuClock, so it reads 0 after any failed measurement.
uint32_t CpuClockHz;

// The micro sign of "µm" in the ANSI code page.
#define MICRO "\xB5"

namespace {

// Leaf 0x80000000 reports the highest extended leaf. The same value doubles as the bit-31 mask
// that tells a real maximum from a stale answer.
constexpr uint32_t kExtendedBase = 0x80000000u;

// ---------------------------------------------------------------------------
// Bounded text helpers: every write into a record array goes through these.

template <size_t N>
void SetText(char (&dst)[N], const char* src) {
  // snprintf always terminates, so a long source is cut to N − 1 characters. A null source writes
  // an empty string.
  std::snprintf(dst, N, "%s", src ? src : "");
}

template <size_t N>
void AppendText(char (&dst)[N], const char* src) {
  // strnlen is bounded by N, so even an unterminated buffer gives a length within the array. When
  // no room is left, a terminator is forced into the last byte and nothing is appended.
  size_t len = strnlen(dst, N);
  if (len + 1 >= N) { dst[N - 1] = '\0'; return; }
  std::snprintf(dst + len, N - len, "%s", src ? src : "");
}

uint32_t Bits(uint32_t value, int low, int high) {
  const int width = high - low + 1;
  // A width of 32 takes the full mask, because 1u << 32 would be undefined. For example,
  // Bits(0xF63, 4, 7) is (0xF63 >> 4) & 0xF = 6.
  const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
  return (value >> low) & mask;
}

// Asks the source with all registers cleared first, so a source that leaves a
// register alone never hands back stale values.
void Query(CpuidSource source, uint32_t leaf, uint32_t regs[4], uint32_t subleaf = 0) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  source(leaf, subleaf, regs);
}

// Indexed by the 2-bit type field of leaf 1 (bits 12 and 13), so every index 0 to 3 is in range.
const char* const kTypeWords[4] = {"Original OEM", "Overdrive", "Dual-capable", "Reserved"};

// ---------------------------------------------------------------------------
// Model tables. A null long description means "the same as the model name".

struct ModelRow {
  int model;
  const char* name;
  const char* description;
};

// Linear scan that returns the first row with the model number, or nullptr when the family table
// has no row for it.
const ModelRow* FindModel(const ModelRow* rows, size_t count, int model) {
  for (size_t i = 0; i < count; ++i)
    if (rows[i].model == model) return &rows[i];
  return nullptr;
}

const ModelRow kIntel486[] = {
    {0, "Intel i486 DX-25/33", nullptr},
    {1, "Intel i486 DX-50", nullptr},
    {2, "Intel i486 SX", nullptr},
    {3, "Intel i486 487/DX2", "Intel i486 DX2 with i487 numeric coprocessor"},
    {4, "Intel i486 SL", nullptr},
    {5, "Intel i486 SX2", nullptr},
    {7, "Intel i486 write-back enhanced DX2", nullptr},
    {8, "Intel i486 DX4", nullptr},
    {9, "Intel i486 write-back enhanced DX4", "Intel i486 DX4"},
};

const ModelRow kIntelPentium[] = {
    {0, "Intel Pentium (P5 A-Step)", "Intel Pentium (P5 A-Step core)"},
    {1, "Intel Pentium 60/66 (P5)", "Intel Pentium 60/66 (P5 core)"},
    {2, "Intel Pentium 75-200 (P54C)", "Intel Pentium 75-200 (P54C core)"},
    {3, "Intel Pentium for 486 system (P24T Overdrive)", "Intel Pentium for 486 (P24T overdrive core)"},
    {4, "Intel Pentium MMX (P55C)", "Intel Pentium MMX (P55C core)"},
    {7, "Intel Pentium (P54C)", "Intel Pentium (P54C core)"},
    {8, "Intel Pentium MMX (P55C), 0.25 " MICRO "m", "Intel Pentium MMX (P55C core), 0.25 " MICRO "m"},
};

const ModelRow kIntelPentiumPro[] = {
    {0, "Intel Pentium Pro (P6 A-Step)", "Intel Pentium Pro (P6 A-Step core)"},
    {1, "Intel Pentium Pro (P6)", "Intel Pentium Pro (P6 core)"},
    {3, "Intel Pentium II Model 3, 0.28 " MICRO "m",
     "Intel Pentium II (Model 3 core, 0.28 " MICRO "m process)"},
    {5, "Intel Pentium II Model 5/Xeon/Celeron, 0.25 " MICRO "m",
     "Intel Pentium II/Xeon/Celeron (Model 5 core, 0.25 " MICRO "m process)"},
    {6, "Intel Pentium II - internal L2 cache", "Intel Pentium II with internal L2 cache"},
    {7, "Intel Pentium III/Pentium III Xeon - external L2 cache, 0.25 " MICRO "m",
     "Intel Pentium III/Pentium III Xeon (0.25 " MICRO "m process) with external L2 cache"},
};

const ModelRow kAmd486[] = {
    {3, "AMD 80486 DX2", nullptr},
    {7, "AMD 80486 write-back enhanced DX2", nullptr},
    {8, "AMD 80486 DX4", nullptr},
    {9, "AMD 80486 write-back enhanced DX4", nullptr},
    {14, "AMD 5x86", nullptr},
    {15, "AMD 5x86 write-back enhanced", nullptr},
};

const ModelRow kAmdK5K6[] = {
    {0, "AMD K5 SSA5 (PR75, PR90, PR100)", nullptr},
    {1, "AMD K5 5k86 (PR120, PR133)", nullptr},
    {2, "AMD K5 5k86 (PR166)", nullptr},
    {3, "AMD K5 5k86 (PR200)", nullptr},
    {6, "AMD K6 (0.30 " MICRO "m)", nullptr},
    {7, "AMD K6 (0.25 " MICRO "m)", nullptr},
    {8, "AMD K6-2", nullptr},
    {9, "AMD K6-III", nullptr},
    {13, "AMD K6-2+ or K6-III+ (0.18 " MICRO "m)", nullptr},
};

const ModelRow kAmdK7[] = {
    {1, "AMD Athlon (0.25 " MICRO "m)", nullptr},
    {2, "AMD Athlon (0.18 " MICRO "m)", nullptr},
    {3, "AMD Duron (Spitfire)", "AMD Duron (Spitfire core)"},
    {4, "AMD Athlon (Thunderbird)", "AMD Athlon (Thunderbird core)"},
    {6, "AMD Athlon MP/Mobile Athlon (Palomino)", "AMD Athlon MP/Mobile Athlon (Palomino core)"},
    {7, "AMD Mobile Duron (Morgan)", "AMD Mobile Duron (Morgan core)"},
};

// N comes from the array type, so callers pass tables directly. On a miss the outputs stay
// untouched and false tells the caller to supply its own "Unknown" texts.
template <size_t N>
bool LookUp(const ModelRow (&rows)[N], int model, const char** name, const char** description) {
  const ModelRow* row = FindModel(rows, N, model);
  if (!row) return false;
  *name = row->name;
  *description = row->description ? row->description : row->name;
  return true;
}

// ---------------------------------------------------------------------------
// Leaf-2 cache and TLB descriptor bytes.

struct Descriptor {
  uint8_t code;
  CacheSlot slot;
  const char* size;
  // -1 means fully associative, which WaysText prints as such.
  int ways;
  int number;  // entries for TLBs, line size for caches
  // Nonzero adds ", sectored" to the cache text.
  int sectored;
};

// Descriptor bytes absent from this table are ignored by ApplyDescriptor, and so is a zero byte.
const Descriptor kDescriptors[] = {
    {0x01, kInstructionTlb, "4 KB", 4, 32, 0},
    {0x02, kInstructionTlb, "4 MB", 4, 2, 0},
    {0x03, kDataTlb, "4 KB", 4, 64, 0},
    {0x04, kDataTlb, "4 MB", 4, 8, 0},
    {0x06, kL1InstructionCache, "8 KB", 4, 32, 0},
    {0x08, kL1InstructionCache, "16 KB", 4, 32, 0},
    {0x0A, kL1DataCache, "8 KB", 2, 32, 0},
    {0x0C, kL1DataCache, "16 KB", 4, 32, 0},
    {0x22, kL3Cache, "512 KB", 4, 64, 1},
    {0x23, kL3Cache, "1024 KB", 8, 64, 1},
    {0x25, kL3Cache, "2048 KB", 8, 64, 1},
    {0x29, kL3Cache, "4096 KB", 8, 64, 1},
    {0x41, kL2Cache, "128 KB", 4, 32, 0},
    {0x42, kL2Cache, "256 KB", 4, 32, 0},
    {0x43, kL2Cache, "512 KB", 4, 32, 0},
    {0x44, kL2Cache, "1 MB", 4, 32, 0},
    {0x45, kL2Cache, "2 MB", 4, 32, 0},
    {0x50, kInstructionTlb, "4 KB / 2 MB / 4 MB", -1, 64, 0},
    {0x51, kInstructionTlb, "4 KB / 2 MB / 4 MB", -1, 128, 0},
    {0x52, kInstructionTlb, "4 KB / 2 MB / 4 MB", -1, 256, 0},
    {0x5B, kDataTlb, "4 KB / 4 MB", -1, 64, 0},
    {0x5C, kDataTlb, "4 KB / 4 MB", -1, 128, 0},
    {0x5D, kDataTlb, "4 KB / 4 MB", -1, 256, 0},
    {0x66, kL1DataCache, "8 KB", 4, 64, 0},
    {0x67, kL1DataCache, "16 KB", 4, 64, 0},
    {0x68, kL1DataCache, "32 KB", 4, 64, 0},
    {0x70, kTraceCache, "12 K-micro-ops", 4, 0, 0},
    {0x71, kTraceCache, "16 K-micro-ops", 4, 0, 0},
    {0x72, kTraceCache, "32 K-micro-ops", 4, 0, 0},
    {0x79, kL2Cache, "128 KB", 8, 64, 1},
    {0x7A, kL2Cache, "256 KB", 8, 64, 1},
    {0x7B, kL2Cache, "512 KB", 8, 64, 1},
    {0x7C, kL2Cache, "1 MB", 8, 64, 1},
    {0x81, kL2Cache, "128 KB", 8, 32, 0},
    {0x82, kL2Cache, "256 KB", 8, 32, 0},
    {0x83, kL2Cache, "512 KB", 8, 32, 0},
    {0x84, kL2Cache, "1 MB", 8, 32, 0},
    {0x85, kL2Cache, "2 MB", 8, 32, 0},
};

// Setting present makes FinishRecordTexts format the record instead of writing "Not present". A
// later call for the same slot overwrites an earlier one, so the last source to write wins.
void SetRecord(CacheRecord& record, const char* size, int ways, int number, int sectored) {
  record.present = 1;
  SetText(record.sizeText, size);
  record.ways = ways;
  record.number = number;
  record.sectored = sectored;
}

void ApplyDescriptor(CpuInfo& info, uint32_t code) {
  for (const Descriptor& d : kDescriptors) {
    if (d.code == code) {
      // Only the first row with the code is used.
      SetRecord(info.cache[d.slot], d.size, d.ways, d.number, d.sectored);
      return;
    }
  }
}

// Leaf 2: the low byte of the first answer says how many times the leaf must
// be executed. Each answer's bytes are descriptors, except that byte, and a
// register with bit 31 set carries none.
// Returns true when a descriptor byte 0xFF says that the caches are described
// by leaf 4 instead.
bool DecodeLeaf2(CpuInfo& info, CpuidSource source) {
  // Without leaf 2 nothing is decoded and no leaf-4 request is reported.
  if (info.maxStandardLeaf < 2) return false;
  uint32_t regs[4];
  uint32_t times = 1;
  bool useLeaf4 = false;
  // times starts at 1 so the first query always runs. Its answer then resets the count: a low byte
  // of 1 or 0 ends the loop after this pass, and a low byte of 3 makes three passes.
  for (uint32_t done = 0; done < times; ++done) {
    Query(source, 2, regs);
    if (done == 0) times = regs[0] & 0xFF;  // 0 on some processors: still one answer
    for (int r = 0; r < 4; ++r) {
      if (regs[r] & 0x80000000u) continue;
      // Byte 0 of EAX is the repeat count, not a descriptor, so scanning starts at byte 1 for that
      // register.
      for (int byte = (r == 0 ? 1 : 0); byte < 4; ++byte) {
        const uint32_t code = Bits(regs[r], byte * 8, byte * 8 + 7);
        // The 0xFF marker is remembered but scanning continues, so any other descriptors in the
        // same answer still fill records.
        if (code == 0xFF) useLeaf4 = true;
        else ApplyDescriptor(info, code);
      }
    }
  }
  return useLeaf4;
}

// Size text of a cache of `bytes`: whole megabytes as "MB", anything else as "KB".
void CacheSizeText(uint64_t bytes, char* out, size_t size) {
  // Example: 6,291,456 bytes is 6144 KB, which divides by 1024, so "6 MB". 1536 KB stays "1536
  // KB", and 512 KB is below 1024 so it prints as "512 KB".
  const uint64_t kb = bytes / 1024;
  if (kb >= 1024 && kb % 1024 == 0) std::snprintf(out, size, "%lu MB", static_cast<unsigned long>(kb / 1024));
  else std::snprintf(out, size, "%lu KB", static_cast<unsigned long>(kb));
}

// Deterministic cache parameters: Intel's leaf 4 and AMD's leaf 0x8000001D
// share one layout. Subleaf n describes one cache; a cache type of 0 ends the
// list. Level 1 data and instruction caches, the level 2 and the level 3 cache
// fill their records; other levels have no row of their own.
void DecodeCacheParameters(CpuInfo& info, CpuidSource source, uint32_t leaf) {
  // The cap of 16 subleaves ends the loop even if a source never reports a type of 0.
  for (uint32_t subleaf = 0; subleaf < 16; ++subleaf) {
    uint32_t regs[4];
    Query(source, leaf, regs, subleaf);
    const uint32_t type = Bits(regs[0], 0, 4);  // 1 data, 2 instruction, 3 unified
    if (type == 0) break;
    const uint32_t level = Bits(regs[0], 5, 7);
    int slot = -1;
    // At level 1 only type 2 goes to the instruction record; data and unified level-1 caches both
    // fill the data record. Levels 2 and 3 take any type.
    if (level == 1 && type == 2) slot = kL1InstructionCache;
    else if (level == 1) slot = kL1DataCache;
    else if (level == 2) slot = kL2Cache;
    else if (level == 3) slot = kL3Cache;
    // Other levels are skipped, but the scan continues with the next subleaf.
    if (slot < 0) continue;
    // Every field is stored minus one, hence the + 1. Example: ways field 7, partitions field 0,
    // line field 63 and ECX 63 give 8 × 1 × 64 × 64 = 32768 bytes, which prints as "32 KB".
    const uint64_t ways = Bits(regs[1], 22, 31) + 1ull;
    const uint64_t partitions = Bits(regs[1], 12, 21) + 1ull;
    const uint64_t line = Bits(regs[1], 0, 11) + 1ull;
    const uint64_t sets = regs[2] + 1ull;
    char size[kCacheSizeTextSize];
    CacheSizeText(ways * partitions * line * sets, size, sizeof size);
    const bool fully = Bits(regs[0], 9, 9) != 0;
    // The line size goes into number, and these caches are never marked sectored.
    SetRecord(info.cache[slot], size, fully ? -1 : static_cast<int>(ways), static_cast<int>(line), 0);
  }
}

// The 48-character brand string of the extended leaves 0x80000002 to
// 0x80000004, without the padding blanks Intel puts into it. Empty when the
// processor has no such leaves.
void BrandString(const CpuInfo& info, CpuidSource source, char* out, size_t size) {
  // Cleared first so the caller sees an empty string, and keeps its own text, when the brand
  // leaves are missing.
  out[0] = '\0';
  if (info.maxExtendedLeaf < 0x80000004u) return;
  char brand[49];
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t regs[4];
    Query(source, 0x80000002u + i, regs);
    // The four registers of each leaf are copied as 16 characters in EAX, EBX, ECX, EDX order.
    // Three leaves fill the 48 characters, and brand[48] takes the terminator.
    std::memcpy(brand + i * 16, regs, 16);
  }
  brand[48] = '\0';
  // One blank between words: brand strings pad with runs of blanks.
  std::string text;
  for (const char* c = brand; *c; ++c) {
    // A blank is dropped when nothing has been kept yet or the last kept character is a blank. For
    // example, "  Foo   Bar  " becomes "Foo Bar ", and the trailing blank is removed below.
    if (*c == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += *c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The result is cut to fit `out`.
  std::snprintf(out, size, "%s", text.c_str());
}

// ---------------------------------------------------------------------------
// Record texts.

void WaysText(int ways, char* out, size_t size) {
  // The special values come from the decoders: -1 from the descriptor table, AmdWays or the
  // fully-associative bit; 0 from AmdL2Ways for an unlisted code.
  if (ways == -1) std::snprintf(out, size, "fully associative");
  else if (ways == 1) std::snprintf(out, size, "direct mapped");
  else if (ways == 0) std::snprintf(out, size, "unknown associative ways");
  else std::snprintf(out, size, "%d ways associative", ways);
}

void TlbText(CacheRecord& record) {
  if (!record.present) { SetText(record.text, "Not present"); return; }
  char ways[40];
  WaysText(record.ways, ways, sizeof ways);
  // Example: "4 KB page size, 4 ways associative, 64 entries".
  std::snprintf(record.text, sizeof record.text, "%s page size, %s, %d entries",
                record.sizeText, ways, record.number);
}

void CacheText(CacheRecord& record) {
  if (!record.present) { SetText(record.text, "Not present"); return; }
  char ways[40];
  WaysText(record.ways, ways, sizeof ways);
  // Example: "32 KB cache size, 8 ways associative, 64 bytes line size", with ", sectored"
  // appended for sectored descriptors.
  std::snprintf(record.text, sizeof record.text, "%s cache size, %s, %d bytes line size%s",
                record.sizeText, ways, record.number, record.sectored ? ", sectored" : "");
}

// Runs last in both vendor decoders, after every cache source has written its records, so each of
// the seven slots gets either its text or "Not present".
void FinishRecordTexts(CpuInfo& info) {
  TlbText(info.cache[kDataTlb]);
  TlbText(info.cache[kInstructionTlb]);
  CacheText(info.cache[kTraceCache]);
  CacheText(info.cache[kL1InstructionCache]);
  CacheText(info.cache[kL1DataCache]);
  CacheText(info.cache[kL2Cache]);
  CacheText(info.cache[kL3Cache]);
}

// ---------------------------------------------------------------------------
// Shared steps.

void CaptureFeatures(CpuInfo& info, const uint32_t leaf1[4]) {
  // Only bits 0 to 30 of leaf 1 EDX are read. Bit 31 and the skipped bits keep the zero from the
  // reset in DetectCpu.
  for (int bit = 0; bit < 31; ++bit) {
    if (bit == 10 || bit == 20) continue;  // reserved bits are not captured
    info.featureFlags[bit] = static_cast<int>(Bits(leaf1[3], bit, bit));
  }
  // These are the raw EBX fields, stored without scaling.
  info.initialApicId = static_cast<int>(Bits(leaf1[1], 24, 31));
  info.flushLineSize = static_cast<int>(Bits(leaf1[1], 8, 15));
  info.logicalProcessorCount = static_cast<int>(Bits(leaf1[1], 16, 23));
}

// `CpuDescription` starts with the type word and a blank, except for type 3.
void StartDescription(const CpuInfo& info) {
  // Must run before the description is appended because it clears the buffer. Type 1, for example,
  // yields "Overdrive " followed by the model description.
  CpuDescription[0] = '\0';
  if (info.type < 3) {
    AppendText(CpuDescription, kTypeWords[info.type]);
    AppendText(CpuDescription, " ");
  }
}

// ---------------------------------------------------------------------------
// Intel.

const char* IntelBrandText(const CpuInfo& info) {
  // brandIndex here is the full low byte of EBX, 0 to 255.
  switch (info.brandIndex) {
    case 0: return "Not supported";
    case 1: return "0.18 " MICRO "m Intel Celeron";
    case 2: return "0.18 " MICRO "m Intel Pentium III";
    case 3:
      // Index 3 is a Pentium III Xeon, except on the 0.13 um Tualatin core
      // (family 6 model 11), where it is a Celeron.
      return (info.family == 6 && info.model == 11) ? "0.13 " MICRO "m Intel Celeron"
                                                     : "0.18 " MICRO "m Intel Pentium III Xeon";
    case 4: return "0.13 " MICRO "m Intel Pentium III";
    case 6: return "0.13 " MICRO "m Intel Pentium III mobile";
    case 7: return "0.13 " MICRO "m Intel Celeron mobile";
    case 8: return "0.18 " MICRO "m Intel Pentium 4";
    case 9:
    case 10: return "0.13 " MICRO "m Intel Pentium 4";
    case 11: return "0.13 " MICRO "m Intel Pentium 4 Xeon";
    case 14: return "0.18 " MICRO "m Intel Pentium 4 Xeon";
    default: return "Unknown";  // 5, 12, 13, 15 and the indexes above 15
  }
}

const char* IntelFamilyName(const CpuInfo& info) {
  // extendedFamily is read only for family 15 (in DecodeIntel), so it is 0 for every other family.
  switch (info.family) {
    case 3: return "Intel i386";
    case 4: return "Intel i486";
    case 5: return "Intel Pentium";
    case 6: return "Intel Pentium Pro";
    case 15:
      if (info.extendedFamily == 0) return "Intel Pentium 4";
      if (info.extendedFamily == 1) return "Intel McKinley (IA-64)";
      return "Unknown Intel Pentium 4+";
    default: return "Unknown";
  }
}

void IntelFamily6Model(const CpuInfo& info, bool extendedModel, const char** name,
                       const char** description) {
  // The model numbers below are those of processors without an extended
  // model; later processors reuse the low model numbers.
  if (!extendedModel && LookUp(kIntelPentiumPro, info.model, name, description)) return;
  // Models 8 and 10 share one name, and the brand index picks the description.
  if (!extendedModel && (info.model == 8 || info.model == 10)) {
    *name = "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.18 " MICRO "m";
    switch (info.brandIndex) {
      case 1: *description = "Intel Celeron (0.18 " MICRO "m process) with internal L2 cache"; break;
      case 2: *description = "Intel Pentium III (0.18 " MICRO "m process) with internal L2 cache"; break;
      case 3: *description = "Intel Pentium III Xeon (0.18 " MICRO "m process) with internal L2 cache"; break;
      default:
        *description = "Intel Pentium III core (unknown model, 0.18 " MICRO "m process) with internal L2 cache";
    }
    return;
  }
  // Model 11 has its own brand-index cases.
  if (!extendedModel && info.model == 11) {
    *name = "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.13 " MICRO "m";
    switch (info.brandIndex) {
      case 3:
        *description = "Intel Celeron (Tualatin core, 0.13 " MICRO "m process) with internal L2 cache";
        break;
      case 4:
        *description = "Intel Pentium III (Tualatin core, 0.13 " MICRO "m process) with internal L2 cache";
        break;
      case 7:
        *description = "Intel Celeron mobile (Tualatin core, 0.13 " MICRO "m process) with internal L2 cache";
        break;
      default:
        *description =
            "Intel Pentium III Tualatin core (unknown model, 0.13 " MICRO "m process) with internal L2 cache";
    }
    return;
  }
  *name = "Unknown Intel Pentium Pro";
  *description = "Intel Pentium Pro (Unknown model)";
}

// The brand index decides between the two names of each model. The description repeats the name
// except in the unknown case, which sets its own.
void IntelFamily15Model(const CpuInfo& info, const char** name, const char** description) {
  switch (info.model) {
    case 0:
      *name = info.brandIndex == 8 ? "Intel Pentium 4 Willamette (A-Step)"
                                   : "Intel Pentium 4 Willamette Xeon (A-Step)";
      break;
    case 1:
      *name = info.brandIndex == 8 ? "Intel Pentium 4 Willamette" : "Intel Pentium 4 Willamette Xeon";
      break;
    case 2:
      *name = (info.brandIndex == 9 || info.brandIndex == 10) ? "Intel Pentium 4 Northwood"
                                                              : "Intel Pentium 4 Northwood Xeon";
      break;
    default:
      *name = "Unknown Intel Pentium 4";
      *description = "Intel Pentium 4 (Unknown model)";
      return;
  }
  *description = *name;
}

// leaf1Eax is passed so that family 6 can test the extended-model bits 16 to 19. Every branch sets
// both outputs.
void IntelModel(const CpuInfo& info, uint32_t leaf1Eax, const char** name, const char** description) {
  switch (info.family) {
    case 3:
      *name = "Unknown Intel i386";
      *description = "Intel i386";
      return;
    case 4:
      if (LookUp(kIntel486, info.model, name, description)) return;
      *name = "Unknown Intel i486";
      *description = "Intel i486 (Unknown model)";
      return;
    case 5:
      if (LookUp(kIntelPentium, info.model, name, description)) return;
      *name = "Unknown Intel Pentium";
      *description = "Intel Pentium (Unknown P5-model)";
      return;
    case 6:
      IntelFamily6Model(info, Bits(leaf1Eax, 16, 19) != 0, name, description);
      return;
    case 15:
      IntelFamily15Model(info, name, description);
      return;
    default:
      *name = "Unknown Intel model";
      *description = "Intel (Unknown model)";
  }
}

void IntelSerial(CpuInfo& info, CpuidSource source, uint32_t leaf1Eax) {
  // Leaf 3 cannot be queried below this maximum, so a fixed text replaces the number.
  if (info.maxStandardLeaf < 3) {
    SetText(info.serialText, "No Processor Serial Number");
    return;
  }
  uint32_t regs[4];
  Query(source, 3, regs);
  const uint32_t ecx = regs[2], edx = regs[3];
  // Six groups of four hex digits: the high and low halves of leaf 1 EAX, then of leaf 3 EDX, then
  // of leaf 3 ECX. A leaf 1 EAX of 0x00000F63, for example, starts "0000-0F63-".
  std::snprintf(info.serialText, sizeof info.serialText, "%04lX-%04lX-%04lX-%04lX-%04lX-%04lX",
                static_cast<unsigned long>(leaf1Eax >> 16), static_cast<unsigned long>(leaf1Eax & 0xFFFF),
                static_cast<unsigned long>(edx >> 16), static_cast<unsigned long>(edx & 0xFFFF),
                static_cast<unsigned long>(ecx >> 16), static_cast<unsigned long>(ecx & 0xFFFF));
}

void DecodeIntel(CpuInfo& info, CpuidSource source, const uint32_t leaf1[4]) {
  // The brand index is the whole low byte: indexes 16 and above (Pentium M and
  // later) must not alias the Pentium III entries of the low nibble.
  info.brandIndex = static_cast<int>(Bits(leaf1[1], 0, 7));
  if (info.family == 15) {
    // These are read only for family 15. For any other family they keep the 0 from the reset.
    info.extendedFamily = static_cast<int>(Bits(leaf1[0], 20, 27));
    info.extendedModel = static_cast<int>(Bits(leaf1[0], 16, 23));
  }
  // The index text is written first and may be replaced by the brand string below.
  SetText(info.brandText, IntelBrandText(info));
  SetText(info.familyName, IntelFamilyName(info));

  const char* name = "";
  const char* description = "";
  IntelModel(info, leaf1[0], &name, &description);
  SetText(info.modelName, name);
  // StartDescription clears CpuDescription and writes the type prefix, so it must come before the
  // append.
  StartDescription(info);
  AppendText(CpuDescription, description);

  // Processors since the Pentium III Tualatin leave the brand index at 0 and
  // name themselves in the brand string instead.
  if (info.brandIndex == 0) {
    char brand[kCpuBrandSize];
    BrandString(info, source, brand, sizeof brand);
    // An empty brand string keeps "Not supported", the text for index 0.
    if (brand[0]) SetText(info.brandText, brand);
  }

  IntelSerial(info, source, leaf1[0]);
  CaptureFeatures(info, leaf1);
  // Leaf 4 is read only when leaf 2 asked for it and the processor has leaf 4. Its records then
  // overwrite any leaf-2 records of the same slots.
  if (DecodeLeaf2(info, source) && info.maxStandardLeaf >= 4) DecodeCacheParameters(info, source, 4);
  FinishRecordTexts(info);
}

// ---------------------------------------------------------------------------
// AMD.

const char* AmdFamilyName(const CpuInfo& info) {
  const int m = info.model;
  switch (info.family) {
    case 4:
      if (m == 3 || m == 7 || m == 8 || m == 9) return "AMD 80486";
      if (m == 14 || m == 15) return "AMD 5x86";
      return "Unknown family";
    case 5:
      if (m >= 0 && m <= 3) return "AMD K5";
      if ((m >= 6 && m <= 9) || m == 13) return "AMD K6";  // 13: K6-2+ / K6-III+
      return "Unknown family";
    case 6: return "AMD K7";
    default: return "Unknown family";
  }
}

void AmdModel(const CpuInfo& info, const char** name, const char** description) {
  switch (info.family) {
    case 4:
      if (LookUp(kAmd486, info.model, name, description)) return;
      *name = "Unknown AMD 80486 or 5x86 model";
      *description = "AMD 80486 or 5x86 (Unknown model)";
      return;
    case 5:
      if (LookUp(kAmdK5K6, info.model, name, description)) return;
      *name = "Unknown AMD K5 or K6 model";
      *description = "AMD K5 or K6 (Unknown model)";
      return;
    case 6:
      if (LookUp(kAmdK7, info.model, name, description)) return;
      *name = "Unknown AMD K7 model";
      *description = "AMD K7 (Unknown model)";
      return;
    default:
      *name = "Unknown AMD model";
      *description = "AMD (Unknown model)";
  }
}

// Unlike BrandString, the raw 48 characters are stored with their blanks unchanged.
void AmdBrand(CpuInfo& info, CpuidSource source) {
  if (info.maxExtendedLeaf < 0x80000004u) {
    SetText(info.brandText, "Not supported");
    return;
  }
  char brand[49];
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t regs[4];
    Query(source, 0x80000002u + i, regs);
    std::memcpy(brand + i * 16, regs, 16);
  }
  brand[48] = '\0';
  SetText(info.brandText, brand);
}

// A field of 255 means fully associative (-1). Any other value is taken as the count of ways.
int AmdWays(uint32_t ways) { return ways == 255 ? -1 : static_cast<int>(ways); }

// The associativity field of leaf 0x80000006 in ways.
int AmdL2Ways(uint32_t assoc) {
  // Maps the encoded field to ways; 6, for example, gives 8 ways. Codes not listed give 0, which
  // WaysText prints as unknown associative ways.
  switch (assoc) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 4;
    case 6: return 8;
    case 8: return 16;
    case 15: return -1;
    default: return 0;
  }
}

// Caches and TLBs from the extended leaves 0x80000005 and 0x80000006.
void DecodeAmdCaches(CpuInfo& info, CpuidSource source) {
  uint32_t l1[4], l2[4];
  Query(source, 0x80000005u, l1);
  Query(source, 0x80000006u, l2);
  const uint32_t eax = l1[0], ebx = l1[1], ecx = l1[2], edx = l1[3];

  // A nonzero upper half of EAX means the large-page data TLB fields exist. The label depends on
  // whether EBX's upper half, the 4 KB data TLB, is empty.
  if (eax > 0xFFFF) {  // a large-page data TLB exists
    SetRecord(info.cache[kDataTlb], ebx < 0x10000 ? "2 MB / 4MB" : "4 KB / 2 MB / 4MB",
              AmdWays(Bits(eax, 24, 31)), static_cast<int>(Bits(eax, 16, 23)), 0);
  } else if (ebx > 0xFFFF) {
    SetRecord(info.cache[kDataTlb], "4 KB", AmdWays(Bits(ebx, 24, 31)), static_cast<int>(Bits(ebx, 16, 23)), 0);
  }

  // The low halves of EAX and EBX hold the instruction TLB fields. When both exist, one combined
  // record uses EAX's ways and entries.
  const uint32_t largeI = eax & 0xFFFF, smallI = ebx & 0xFFFF;
  if (smallI && largeI) {
    SetRecord(info.cache[kInstructionTlb], "4 KB / 2 MB / 4MB", AmdWays(Bits(eax, 8, 15)),
              static_cast<int>(Bits(eax, 0, 7)), 0);
  } else if (largeI) {
    SetRecord(info.cache[kInstructionTlb], "2 MB / 4MB", AmdWays(Bits(eax, 8, 15)),
              static_cast<int>(Bits(eax, 0, 7)), 0);
  } else if (smallI) {
    SetRecord(info.cache[kInstructionTlb], "4 KB", AmdWays(Bits(ebx, 8, 15)), static_cast<int>(Bits(ebx, 0, 7)), 0);
  }

  char size[kCacheSizeTextSize];
  // ECX above 0xFFFFFF means its top byte, the size in KB, is nonzero. Example: ECX 0x40020140
  // gives 64 KB, 2 ways and 64-byte lines, while bits 8 to 15 are not used.
  if (ecx > 0xFFFFFF) {
    std::snprintf(size, sizeof size, "%d KB", static_cast<int>(Bits(ecx, 24, 31)));
    SetRecord(info.cache[kL1DataCache], size, static_cast<int>(Bits(ecx, 16, 23)), static_cast<int>(Bits(ecx, 0, 7)), 0);
  }
  if (edx > 0xFFFFFF) {
    std::snprintf(size, sizeof size, "%d KB", static_cast<int>(Bits(edx, 24, 31)));
    SetRecord(info.cache[kL1InstructionCache], size, static_cast<int>(Bits(edx, 16, 23)),
              static_cast<int>(Bits(edx, 0, 7)), 0);
  }

  const uint32_t l2Ecx = l2[2];
  const uint32_t assoc = Bits(l2Ecx, 12, 15);
  // An associativity field of 0 leaves the L2 record absent.
  if (assoc != 0) {
    const int ways = AmdL2Ways(assoc);
    // Bits 16 to 31 give the size in KB. For example, 0x02006140 is 512 KB, code 6 (8 ways) and
    // 64-byte lines.
    std::snprintf(size, sizeof size, "%d KB", static_cast<int>(Bits(l2Ecx, 16, 31)));
    SetRecord(info.cache[kL2Cache], size, ways, static_cast<int>(Bits(l2Ecx, 0, 7)), 0);
  }

  // L3 (Athlon II and later): EDX bits 18-31 count 512 KB blocks.
  const uint32_t l3Edx = l2[3];
  const uint32_t l3Assoc = Bits(l3Edx, 12, 15);
  const uint32_t l3Blocks = Bits(l3Edx, 18, 31);
  // Both fields must be nonzero. The L3 associativity reuses the L2 table, and 12 blocks, for
  // example, make 6 MB, printed as "6 MB".
  if (l3Assoc != 0 && l3Blocks != 0) {
    CacheSizeText(l3Blocks * 512ull * 1024ull, size, sizeof size);
    SetRecord(info.cache[kL3Cache], size, AmdL2Ways(l3Assoc), static_cast<int>(Bits(l3Edx, 0, 7)), 0);
  }

  // Processors with topology extensions (leaf 0x80000001 ECX bit 22) describe
  // every cache level exactly in leaf 0x8000001D.
  if (info.maxExtendedLeaf >= 0x8000001Du) {
    uint32_t ext1[4];
    Query(source, 0x80000001u, ext1);
    // Records from 0x8000001D overwrite the ones decoded above for the same slots.
    if (Bits(ext1[2], 22, 22)) DecodeCacheParameters(info, source, 0x8000001Du);
  }
}

void DecodeAmd(CpuInfo& info, CpuidSource source, const uint32_t leaf1[4]) {
  // Only the low four bits are kept, unlike the full byte in DecodeIntel.
  info.brandIndex = static_cast<int>(Bits(leaf1[1], 0, 3));
  AmdBrand(info, source);
  SetText(info.familyName, AmdFamilyName(info));

  const char* name = "";
  const char* description = "";
  AmdModel(info, &name, &description);
  SetText(info.modelName, name);
  StartDescription(info);
  AppendText(CpuDescription, description);

  CaptureFeatures(info, leaf1);
  // Greater than the base means leaf 0x80000001 exists.
  if (info.maxExtendedLeaf > kExtendedBase) {
    uint32_t regs[4];
    Query(source, 0x80000001u, regs);
    // Only EDX bits 22, 29, 30 and 31 are captured; every other entry keeps its zero.
    for (int bit : {22, 29, 30, 31}) info.amdExtendedFlags[bit] = static_cast<int>(Bits(regs[3], bit, bit));
  }

  // Without the extended cache leaves, the leaf-2 descriptors are used instead, and their request
  // for leaf 4 is ignored here.
  if (info.maxExtendedLeaf < 0x80000006u) DecodeLeaf2(info, source);
  else DecodeAmdCaches(info, source);
  FinishRecordTexts(info);
}

// ---------------------------------------------------------------------------
// Any other vendor: only the numbers are known.

void DecodeGeneric(CpuInfo& info, const uint32_t leaf1[4]) {
  info.brandIndex = static_cast<int>(Bits(leaf1[1], 0, 3));
  // No type prefix: the description is just "Unknown", and no cache leaf is queried for this
  // vendor.
  SetText(CpuDescription, "Unknown");
  for (CacheRecord& record : info.cache) SetText(record.text, "Unknown");
  SetText(info.serialText, "Unknown / Not supported");
  std::snprintf(info.brandText, sizeof info.brandText, "Brand-ID number %d", info.brandIndex);
  std::snprintf(info.familyName, sizeof info.familyName, "Family number %d", info.family);
  std::snprintf(info.modelName, sizeof info.modelName, "Model number %d", info.model);
  CaptureFeatures(info, leaf1);
}

// ---------------------------------------------------------------------------
// Time-stamp counter.

uint64_t ReadTimeStampCounter() {
  uint32_t low = 0, high = 0;
  // rdtsc puts the low half in EAX and the high half in EDX. It does not serialise, so
  // MeasureCpuClock issues CPUID first.
  __asm__ __volatile__("rdtsc" : "=a"(low), "=d"(high));
  return (static_cast<uint64_t>(high) << 32) | low;
}

// The first processor the process may run on: the lowest processor of its
// affinity mask. A process that was given a set of processors (by the user,
// a job or a benchmark pinning it) is not moved to one outside that set.
DWORD_PTR FirstAllowedProcessor(DWORD_PTR affinity) { return affinity ? affinity & (~affinity + 1) : 1; }

// Raises the process to real-time priority on the first processor it may use
// for the lifetime of the object and restores the previous state afterwards.
class ExclusiveTiming {
public:
  // The previous priority class and thread priority are captured before anything changes. A failed
  // read (0, or THREAD_PRIORITY_ERROR_RETURN) makes the destructor skip restoring that setting.
  ExclusiveTiming()
      : process_(GetCurrentProcess()), thread_(GetCurrentThread()),
        priorityClass_(GetPriorityClass(process_)), threadPriority_(GetThreadPriority(thread_)) {
    DWORD_PTR system = 0;
    // If the mask cannot be read, haveAffinity_ stays false and the process is pinned to processor
    // 0 without being restored later.
    haveAffinity_ = GetProcessAffinityMask(process_, &affinity_, &system) != 0;
    SetPriorityClass(process_, REALTIME_PRIORITY_CLASS);
    SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
    // The lowest set bit of the mask is kept: a mask of 0b1100 gives 0b0100, and an unread mask
    // (0) gives 1.
    const DWORD_PTR first = FirstAllowedProcessor(haveAffinity_ ? affinity_ : 0);
    // Already on that one processor alone: nothing to change or restore.
    if (!haveAffinity_ || affinity_ != first) SetProcessAffinityMask(process_, first);
    else haveAffinity_ = false;
  }
  // Undoes the changes in reverse order: affinity first, then thread priority, then priority
  // class.
  ~ExclusiveTiming() {
    if (haveAffinity_) SetProcessAffinityMask(process_, affinity_);
    if (threadPriority_ != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(thread_, threadPriority_);
    if (priorityClass_ != 0) SetPriorityClass(process_, priorityClass_);
  }
  // A copy would restore the saved state a second time.
  ExclusiveTiming(const ExclusiveTiming&) = delete;
  ExclusiveTiming& operator=(const ExclusiveTiming&) = delete;

private:
  HANDLE process_;
  HANDLE thread_;
  DWORD priorityClass_;
  int threadPriority_;
  // The mask in force before the constructor ran; it is restored only while haveAffinity_ is true.
  DWORD_PTR affinity_ = 0;
  // True only when the mask was read and then actually changed.
  bool haveAffinity_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------

bool CpuidAvailable() {
  uint32_t original = 0, flipped = 0;
  // Flips EFLAGS bit 21 (0x200000), reads EFLAGS back and compares it with the original. The outer
  // pushfl/popfl pair puts the original flags back afterwards. These are 32-bit stack
  // instructions.
  __asm__ __volatile__(
      "pushfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %0\n\t"
      "pushl %0\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "popfl\n\t"
      : "=&r"(flipped), "=&r"(original)
      :
      : "cc");
  // CPUID exists exactly when the flipped bit sticks.
  return ((flipped ^ original) & 0x200000u) != 0;
}

// The CpuidSource used against the real processor. It checks for the instruction on every call and
// answers all zeros when it is missing.
void ExecuteCpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  if (!CpuidAvailable()) return;
  uint32_t a, b, c, d;
  // ECX carries the subleaf, which leaves 4 and 0x8000001D need.
  __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(subleaf));
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
}

void DetectCpu(CpuInfo& info, CpuidSource source) {
  // The reset clears every field, so nothing from an earlier call survives a partial decode.
  info = CpuInfo{};
  CpuDescription[0] = '\0';
  // Without a source or the instruction, info stays zeroed and CpuDescription empty.
  if (!source || !CpuidAvailable()) return;

  uint32_t regs[4];
  Query(source, 0, regs);
  info.maxStandardLeaf = regs[0] & 0xFFFF;
  // The vendor text is EBX, EDX, ECX in that order, giving 12 characters plus a terminator.
  std::memcpy(info.vendor + 0, &regs[1], 4);
  std::memcpy(info.vendor + 4, &regs[3], 4);
  std::memcpy(info.vendor + 8, &regs[2], 4);
  info.vendor[12] = '\0';

  // Processors without extended leaves answer leaf 0x80000000 with whatever
  // their highest standard leaf holds; only a value with bit 31 is a maximum.
  Query(source, kExtendedBase, regs);
  // Example: an answer of 0x80000008 is kept, while a stale answer without bit 31 becomes 0 and
  // disables every extended query.
  info.maxExtendedLeaf = (regs[0] & kExtendedBase) ? regs[0] : 0;

  uint32_t leaf1[4] = {0, 0, 0, 0};
  // Without leaf 1 the zeros give stepping, model, family and type 0.
  if (info.maxStandardLeaf >= 1) Query(source, 1, leaf1);
  info.stepping = static_cast<int>(Bits(leaf1[0], 0, 3));
  info.model = static_cast<int>(Bits(leaf1[0], 4, 7));
  info.family = static_cast<int>(Bits(leaf1[0], 8, 11));
  info.type = static_cast<int>(Bits(leaf1[0], 12, 13));
  // The type is two bits wide, so kTypeWords always has an entry for it.
  SetText(info.typeText, kTypeWords[info.type]);

  // The whole vendor string decides: "GenuineTMx86" shares its first four
  // characters with "GenuineIntel" but follows none of Intel's tables.
  if (std::memcmp(info.vendor, "AuthenticAMD", 12) == 0) DecodeAmd(info, source, leaf1);
  else if (std::memcmp(info.vendor, "GenuineIntel", 12) == 0) DecodeIntel(info, source, leaf1);
  else DecodeGeneric(info, leaf1);
}

uint64_t MeasureCpuClock() {
  // Reset first, so every early return leaves 0 behind.
  CpuClockHz = 0;
  if (!CpuidAvailable()) return 0;
  uint32_t regs[4];
  ExecuteCpuid(0, 0, regs);
  if ((regs[0] & 0xFFFF) < 1) return 0;
  ExecuteCpuid(1, 0, regs);
  // Leaf 1 EDX bit 4 is the time-stamp counter flag checked here.
  if (!(regs[3] & 0x10)) return 0;  // no time-stamp counter
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return 0;

  LARGE_INTEGER p0, p1;
  uint64_t t0, t1;
  {
    // The scope ends right after the last reading, so real-time priority and pinning last only for
    // the sleep.
    ExclusiveTiming exclusive;
    ExecuteCpuid(0, 0, regs);  // serialises the instruction stream before the first reading
    QueryPerformanceCounter(&p0);
    t0 = ReadTimeStampCounter();
    // Both counters are read in the same order at each end, so they span the same 50 ms interval.
    Sleep(50);
    QueryPerformanceCounter(&p1);
    t1 = ReadTimeStampCounter();
  }

  const LONGLONG ticks = p1.QuadPart - p0.QuadPart;
  if (ticks <= 0 || t1 <= t0) return 0;  // no elapsed time: nothing to divide by
  const double seconds = static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
  // Example: 500,000 ticks at a frequency of 10,000,000 is 0.05 s. A time-stamp difference of
  // 100,000,000 then gives 2,000,000,000 Hz.
  const double hz = static_cast<double>(t1 - t0) / seconds;
  // The negated comparison also rejects NaN. The upper bound keeps the conversion to uint64_t in
  // range.
  if (!(hz >= 1.0) || hz >= 18446744073709551615.0) return 0;
  const uint64_t result = static_cast<uint64_t>(hz);
  // The global gets the result cast to 32 bits, while the full 64-bit value is returned.
  CpuClockHz = static_cast<uint32_t>(result);
  return result;
}
