// Processor identification: recorded CPUID dumps of real processors and
// hand-made register values are fed through DetectCpu's CPUID source.
#include "sysinfo/cpuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/testenv.h"

namespace {

using Regs = std::array<uint32_t, 4>;  // EAX, EBX, ECX, EDX

// ---------------------------------------------------------------------------
// A processor that answers CPUID from a table of leaves.

struct FakeCpu {
  // The text FindDump searches; for hand-made processors it stays empty unless set.
  std::string label;
  // Answers to subleaf 0 by leaf number. A leaf missing here answers zeros, or, with `intel`, the
  // highest standard leaf's registers when it lies above the range.
  std::map<uint32_t, Regs> leaves;
  std::vector<Regs> leaf2Answers;  // successive answers to leaf 2 (the last repeats)
  std::map<std::pair<uint32_t, uint32_t>, Regs> subleaves;  // (leaf, subleaf > 0) answers
  bool intel = false;              // missing leaves above the range repeat the highest standard leaf
};

// Set by Detect before each run; FakeCpuid dereferences it unchecked, so it must point at a live
// FakeCpu whenever the source is called.
const FakeCpu* g_cpu = nullptr;     // the processor the source answers for
// Cleared by Detect. Count and the range checks read it, and FakeCpuid derives its leaf-2 call
// number from it.
std::vector<uint32_t> g_asked;     // every leaf asked, in order

// Stands in for the CPUID instruction: records the leaf, answers from g_cpu's tables and writes
// the four registers in EAX, EBX, ECX, EDX order.
void FakeCpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  g_asked.push_back(leaf);
  Regs out{0, 0, 0, 0};
  const FakeCpu& cpu = *g_cpu;
  // A subleaf other than 0 answers only from the subleaf map, with zeros otherwise, and skips
  // leaf-2 sequencing and the intel fallback.
  if (subleaf != 0) {
    auto sub = cpu.subleaves.find({leaf, subleaf});
    if (sub != cpu.subleaves.end()) out = sub->second;
    for (int i = 0; i < 4; ++i) regs[i] = out[i];
    return;
  }
  // Counted after this call was recorded, so the first leaf-2 call sees 1.
  size_t leaf2Calls = 0;
  for (uint32_t l : g_asked) leaf2Calls += (l == 2);
  auto found = cpu.leaves.find(leaf);
  if (leaf == 2 && !cpu.leaf2Answers.empty()) {
    // Worked: with three answers, calls 1, 2 and 3 get indexes 0, 1 and 2, and a fourth call gets
    // min(4, 3) - 1 = 2, the last answer again. leaf2Answers takes precedence over a leaf-2 entry
    // in leaves.
    out = cpu.leaf2Answers[std::min(leaf2Calls, cpu.leaf2Answers.size()) - 1];
  } else if (found != cpu.leaves.end()) {
    out = found->second;
  } else if (cpu.intel && cpu.leaves.count(0)) {
    // Intel answers a leaf above its range with its highest standard leaf.
    const uint32_t maxStd = cpu.leaves.at(0)[0];
    auto ext = cpu.leaves.find(0x80000000u);
    // A standard leaf is above range when it exceeds leaf 0's EAX. An extended leaf is above range
    // when there is no 0x80000000 entry at all, or when it exceeds that entry's EAX. Worked: leaf
    // 0 EAX 3 and no 0x80000000 entry, so asking 0x80000000 returns leaf 3's registers.
    const bool above = leaf < 0x80000000u ? leaf > maxStd
                                          : (ext == cpu.leaves.end() || leaf > ext->second[0]);
    auto top = cpu.leaves.find(maxStd);
    // A missing leaf within range, or a highest leaf absent from the table, still answers zeros.
    if (above && top != cpu.leaves.end()) out = top->second;
  }
  for (int i = 0; i < 4; ++i) regs[i] = out[i];
}

// One run's output: the record plus a copy of the global CpuDescription, taken before the next run
// overwrites it.
struct Result {
  CpuInfo info;
  std::string description;
};

// g_cpu and g_asked must be set up before DetectCpu starts, since FakeCpuid reads and appends to
// them during the call.
Result Detect(const FakeCpu& cpu) {
  g_cpu = &cpu;
  g_asked.clear();
  Result r;
  std::memset(&r.info, 'A', sizeof r.info);  // stale bytes must not survive
  DetectCpu(r.info, FakeCpuid);
  r.description = CpuDescription;
  return r;
}

// EAX holds the maximum standard leaf, and the 12-byte vendor string is split over EBX, EDX and
// ECX in that order, the order the dump checks use to reassemble it. vendor needs at least 12
// bytes.
Regs VendorRegs(const char* vendor, uint32_t maxLeaf) {
  Regs r{maxLeaf, 0, 0, 0};
  std::memcpy(&r[1], vendor, 4);
  std::memcpy(&r[3], vendor + 4, 4);
  std::memcpy(&r[2], vendor + 8, 4);
  return r;
}

FakeCpu MakeCpu(const char* vendor, uint32_t maxStd, std::map<uint32_t, Regs> leaves) {
  FakeCpu cpu;
  cpu.leaves = std::move(leaves);
  // Leaf 0 is always replaced, so a leaf-0 entry passed in `leaves` has no effect.
  cpu.leaves[0] = VendorRegs(vendor, maxStd);
  // The fallback for leaves above the range is switched on only for this exact vendor string.
  cpu.intel = std::strcmp(vendor, "GenuineIntel") == 0;
  return cpu;
}

// How often the last run asked `leaf`, with its subleaf calls included.
int Count(uint32_t leaf) {
  int n = 0;
  for (uint32_t l : g_asked) n += (l == leaf);
  return n;
}

// ---------------------------------------------------------------------------
// A small reader for the dump file: a list of {"label", "source", "leaves"}
// objects whose leaves map "0x..." keys to four "0x..." strings.

class JsonReader {
public:
  // Keeps a reference to the text, so the string must outlive the reader; the position only moves
  // forward.
  explicit JsonReader(const std::string& text) : s_(text) {}

  // Appends each dump object of the top-level array to `out`. It returns false at the first token
  // that does not fit, leaving the dumps read so far in `out`; an empty array gives true and adds
  // nothing.
  bool ReadDumps(std::vector<FakeCpu>& out) {
    if (!Take('[')) return false;
    if (Peek() == ']') return Take(']');
    do {
      FakeCpu cpu;
      if (!ReadDump(cpu)) return false;
      out.push_back(std::move(cpu));
    } while (Take(','));
    return Take(']');
  }

private:
  // Any key other than "leaves" must carry a string value. Only "label" is kept, so "source" and
  // any other string key are read and dropped, and a non-string value fails the whole read.
  bool ReadDump(FakeCpu& cpu) {
    if (!Take('{')) return false;
    do {
      std::string key;
      if (!ReadString(key) || !Take(':')) return false;
      if (key == "leaves") {
        if (!ReadLeaves(cpu)) return false;
      } else {
        std::string value;
        if (!ReadString(value)) return false;
        if (key == "label") cpu.label = value;
      }
    } while (Take(','));
    return Take('}');
  }

  // Each key names a leaf in hex and maps to exactly four hex strings in EAX, EBX, ECX, EDX order;
  // a repeated key overwrites the earlier one. Subleaves are never read, so dumps answer subleaf 0
  // only.
  bool ReadLeaves(FakeCpu& cpu) {
    if (!Take('{')) return false;
    if (Peek() == '}') return Take('}');
    do {
      std::string key;
      if (!ReadString(key) || !Take(':') || !Take('[')) return false;
      Regs regs{};
      for (int i = 0; i < 4; ++i) {
        std::string value;
        if ((i > 0 && !Take(',')) || !ReadString(value)) return false;
        // strtoul with base 16 accepts an optional 0x prefix; text that is not a number gives 0
        // instead of failing.
        regs[i] = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
      }
      if (!Take(']')) return false;
      cpu.leaves[static_cast<uint32_t>(std::strtoul(key.c_str(), nullptr, 16))] = regs;
    } while (Take(','));
    return Take('}');
  }

  bool ReadString(std::string& out) {
    if (!Take('"')) return false;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c == '\\' && pos_ < s_.size()) {
        c = s_[pos_++];
        if (c == 'u') { pos_ += 4; c = '?'; }  // labels only; not needed exactly
        else if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
      }
      out += c;
    }
    return Take('"');
  }

  // Skips whitespace before every token, so layout in the file does not matter; at the end it
  // returns NUL, which matches no expected character.
  char Peek() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// Parses the file once per test process. loaded is set before parsing, so a failed read is not
// retried, and a failure leaves the list empty, which the count assertion of the first dump test
// reports.
const std::vector<FakeCpu>& Dumps() {
  static std::vector<FakeCpu> dumps;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    const std::string text = testenv::ReadTextFile(testenv::SourcePath("tests/sysinfo/data/cpuid-dumps.json"));
    JsonReader reader(text);
    if (!reader.ReadDumps(dumps)) dumps.clear();
    // The file carries no vendor flag, so the intel fallback is derived from leaf 0's vendor
    // bytes, compared in EBX, EDX, ECX order.
    for (FakeCpu& cpu : dumps) {
      auto l0 = cpu.leaves.find(0);
      cpu.intel = l0 != cpu.leaves.end() && std::memcmp(&l0->second[1], "Genu", 4) == 0 &&
                  std::memcmp(&l0->second[3], "ineI", 4) == 0 && std::memcmp(&l0->second[2], "ntel", 4) == 0;
    }
  }
  return dumps;
}

// Gives null both when no label contains labelPart and when more than one does, so an ambiguous
// piece fails its ASSERT_NE instead of testing the wrong dump.
const FakeCpu* FindDump(const char* labelPart) {
  const FakeCpu* match = nullptr;
  for (const FakeCpu& cpu : Dumps()) {
    if (cpu.label.find(labelPart) == std::string::npos) continue;
    if (match) return nullptr;  // must be unique
    match = &cpu;
  }
  return match;
}

// True when a NUL lies within the array's N bytes. After Detect's fill with 'A', a text field
// DetectCpu never wrote has no NUL and fails this.
template <size_t N>
bool Terminated(const char (&text)[N]) {
  return std::memchr(text, '\0', N) != nullptr;
}

// Pieces of expected strings only; NP is what a slot with nothing present reads.
#define NP "Not present"
#define MU "\xB5"

// ---------------------------------------------------------------------------

TEST(CpuidDumps, EveryDumpDecodesIntoTerminatedConsistentTexts) {
  const std::vector<FakeCpu>& dumps = Dumps();
  // A truncated or unreadable dump file fails here, where it would otherwise let the loop pass
  // with nothing checked.
  ASSERT_EQ(dumps.size(), 197u);
  for (const FakeCpu& cpu : dumps) {
    SCOPED_TRACE(cpu.label);
    Result r = Detect(cpu);
    const CpuInfo& info = r.info;

    ASSERT_TRUE(Terminated(info.vendor) && Terminated(info.familyName) && Terminated(info.modelName) &&
                Terminated(info.typeText) && Terminated(info.brandText) && Terminated(info.serialText));
    for (const CacheRecord& c : info.cache) ASSERT_TRUE(Terminated(c.sizeText) && Terminated(c.text));
    ASSERT_TRUE(Terminated(CpuDescription));

    // The expected vendor is rebuilt from the raw registers, so each dump checks its own vendor
    // text without a table.
    const Regs& l0 = cpu.leaves.at(0);
    char vendor[13] = {};
    std::memcpy(vendor, &l0[1], 4);
    std::memcpy(vendor + 4, &l0[3], 4);
    std::memcpy(vendor + 8, &l0[2], 4);
    EXPECT_STREQ(info.vendor, vendor);
    // Only the low 16 bits of leaf 0's EAX count as the standard maximum.
    EXPECT_EQ(info.maxStandardLeaf, l0[0] & 0xFFFF);

    const uint32_t eax1 = cpu.leaves.at(1)[0];
    // Leaf 1 EAX fields: stepping in bits 0-3, model in 4-7, family in 8-11 and type in 12-13.
    // Worked: EAX 0x673 gives stepping 3, model 7, family 6 and type 0.
    EXPECT_EQ(info.stepping, static_cast<int>(eax1 & 0xF));
    EXPECT_EQ(info.model, static_cast<int>((eax1 >> 4) & 0xF));
    EXPECT_EQ(info.family, static_cast<int>((eax1 >> 8) & 0xF));
    EXPECT_EQ(info.type, static_cast<int>((eax1 >> 12) & 0x3));

    EXPECT_NE(info.familyName[0], '\0');
    EXPECT_NE(info.modelName[0], '\0');
    EXPECT_NE(info.typeText[0], '\0');
    EXPECT_NE(info.brandText[0], '\0');
    EXPECT_FALSE(r.description.empty());
    const bool amd = std::strcmp(vendor, "AuthenticAMD") == 0;
    const bool known = amd || std::strcmp(vendor, "GenuineIntel") == 0;
    // The serial text is empty exactly for the "AuthenticAMD" vendor; every other vendor, unknown
    // ones included, must get some text.
    EXPECT_EQ(info.serialText[0] == '\0', amd);  // AMD has no serial number

    // Unknown vendors read "Unknown" in every slot. For the two known vendors an absent slot reads
    // NP, and a present one must begin with its sizeText followed by the page or cache wording.
    for (int slot = 0; slot < kCacheSlotCount; ++slot) {
      const CacheRecord& c = info.cache[slot];
      const std::string text = c.text;
      const bool tlb = slot == kInstructionTlb || slot == kDataTlb;
      if (!known) {
        EXPECT_EQ(text, "Unknown");
      } else if (!c.present) {
        EXPECT_EQ(text, NP);
      } else {
        // rfind from position 0 can only match at the start, so this is a starts-with check.
        EXPECT_EQ(text.rfind(std::string(c.sizeText) + (tlb ? " page size, " : " cache size, "), 0), 0u) << text;
        EXPECT_GE(c.ways, -1);
      }
    }

    // No leaf above the reported maxima is ever executed (0x80000000 itself aside).
    const uint32_t maxStd = l0[0] & 0xFFFF;
    // 0x80000000 itself is exempt because it is how the extended maximum is learned. With no
    // extended leaves maxExtendedLeaf is 0, so any other extended leaf asked fails here.
    for (uint32_t leaf : g_asked) {
      if (leaf < 0x80000000u) {
        EXPECT_LE(leaf, maxStd) << std::hex << leaf;
      } else if (leaf > 0x80000000u) {
        EXPECT_LE(leaf, info.maxExtendedLeaf) << std::hex << leaf;
      }
    }
  }
}

// Texts worked out by hand from the decoding tables for chosen processors.
struct Expected {
  const char* dump;  // a piece of the dump's label that names it alone
  const char* familyName;
  const char* modelName;
  const char* typeText;
  const char* brandText;
  const char* serialText;
  const char* description;
  const char* cache[kCacheSlotCount];  // L1 I, L1 D, L2, L3, trace, ITLB, DTLB
};

const char* const kNoCaches[kCacheSlotCount] = {NP, NP, NP, NP, NP, NP, NP};

// Cache texts shared by several rows of kExpected and by the leaf-2 and extended-leaf cases below.
#define P3_L1 "16 KB cache size, 4 ways associative, 32 bytes line size"
#define P3_ITLB "4 MB page size, 4 ways associative, 2 entries"
#define P3_DTLB "4 MB page size, 4 ways associative, 8 entries"
#define P4_ITLB "4 KB / 2 MB / 4 MB page size, fully associative, 64 entries"
#define P4_DTLB "4 KB / 4 MB page size, fully associative, 64 entries"
#define P4_L1D "8 KB cache size, 4 ways associative, 64 bytes line size"
#define P4_TRACE "12 K-micro-ops cache size, 4 ways associative, 0 bytes line size"
#define K6_L1 "32 KB cache size, 2 ways associative, 32 bytes line size"
#define K6_ITLB "4 KB page size, direct mapped, 64 entries"
#define K6_DTLB "4 KB page size, 2 ways associative, 128 entries"
// What every slot reads for a vendor the decoder does not know.
#define UNKNOWN7 {"Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"}

// Each row names one dump by a label piece that FindDump must find exactly once. The texts are
// compared whole, so any change of wording in the decoding tables shows here.
const Expected kExpected[] = {
    {"Intel 486 {CPUID.1.EAX=0x00000480}", "Intel i486", "Intel i486 DX4", "Original OEM", "Not supported",
     "No Processor Serial Number", "Original OEM Intel i486 DX4", {NP, NP, NP, NP, NP, NP, NP}},
    {"Intel P24T [", "Intel Pentium", "Intel Pentium for 486 system (P24T Overdrive)", "Overdrive",
     "Not supported", "No Processor Serial Number", "Overdrive Intel Pentium for 486 (P24T overdrive core)",
     {NP, NP, NP, NP, NP, NP, NP}},
    {"Intel P55C Tillamook", "Intel Pentium", "Intel Pentium MMX (P55C), 0.25 " MU "m", "Original OEM",
     "Not supported", "No Processor Serial Number", "Original OEM Intel Pentium MMX (P55C core), 0.25 " MU "m",
     {NP, NP, NP, NP, NP, NP, NP}},
    {"Intel P3 Katmai [Intel Pentium III, 450", "Intel Pentium Pro",
     "Intel Pentium III/Pentium III Xeon - external L2 cache, 0.25 " MU "m", "Original OEM", "Not supported",
     "0000-0673-0000-D043-8EF1-8AEE",
     "Original OEM Intel Pentium III/Pentium III Xeon (0.25 " MU "m process) with external L2 cache",
     {P3_L1, P3_L1, "512 KB cache size, 4 ways associative, 32 bytes line size", NP, NP, P3_ITLB, P3_DTLB}},
    {"Intel P3 Coppermine [2x Intel Pentium IIIE", "Intel Pentium Pro",
     "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.18 " MU "m", "Original OEM",
     "0.18 " MU "m Intel Pentium III", "0000-0683-0000-E4CA-6107-FB5A",
     "Original OEM Intel Pentium III (0.18 " MU "m process) with internal L2 cache",
     {P3_L1, P3_L1, "256 KB cache size, 8 ways associative, 32 bytes line size", NP, NP, P3_ITLB, P3_DTLB}},
    {"Intel P3 Tualatin [", "Intel Pentium Pro",
     "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.13 " MU "m", "Original OEM",
     "0.13 " MU "m Intel Pentium III", "No Processor Serial Number",
     "Original OEM Intel Pentium III (Tualatin core, 0.13 " MU "m process) with internal L2 cache",
     {P3_L1, P3_L1, "512 KB cache size, 8 ways associative, 32 bytes line size", NP, NP, P3_ITLB, P3_DTLB}},
    {"Intel P4 Willamette [brand", "Intel Pentium 4", "Intel Pentium 4 Willamette (A-Step)", "Original OEM",
     "0.18 " MU "m Intel Pentium 4", "No Processor Serial Number", "Original OEM Intel Pentium 4 Willamette (A-Step)",
     {NP, P4_L1D, "256 KB cache size, 8 ways associative, 64 bytes line size, sectored", NP, P4_TRACE, P4_ITLB,
      P4_DTLB}},
    {"Intel P4 Northwood [Intel Pentium 4, 1600", "Intel Pentium 4", "Intel Pentium 4 Northwood", "Original OEM",
     "0.13 " MU "m Intel Pentium 4", "No Processor Serial Number", "Original OEM Intel Pentium 4 Northwood",
     {NP, P4_L1D, "512 KB cache size, 8 ways associative, 64 bytes line size, sectored", NP, P4_TRACE, P4_ITLB,
      P4_DTLB}},
    // Leaf 0x80000005 exists but 0x80000006 does not: caches come from leaf 2,
    // which this processor does not have.
    {"AMD K6 Chomper [", "AMD K6", "AMD K6-2", "Original OEM", "AMD-K6(tm) 3D processor", "",
     "Original OEM AMD K6-2", {NP, NP, NP, NP, NP, NP, NP}},
    {"AMD K6 Sharptooth", "AMD K6", "AMD K6-III", "Original OEM", "AMD-K6(tm) 3D+ Processor", "",
     "Original OEM AMD K6-III",
     {K6_L1, K6_L1, "256 KB cache size, 4 ways associative, 32 bytes line size", NP, NP, K6_ITLB, K6_DTLB}},
    {"AMD K7 Thunderbird", "AMD K7", "AMD Athlon (Thunderbird)", "Original OEM", "AMD Athlon(tm) Processor", "",
     "Original OEM AMD Athlon (Thunderbird core)",
     {"64 KB cache size, 2 ways associative, 64 bytes line size",
      "64 KB cache size, 2 ways associative, 64 bytes line size",
      "256 KB cache size, 16 ways associative, 64 bytes line size", NP, NP,
      "4 KB / 2 MB / 4MB page size, fully associative, 8 entries",
      "4 KB / 2 MB / 4MB page size, 4 ways associative, 8 entries"}},
    {"C5C Ezra [VIA C3", "Family number 6", "Model number 7", "Original OEM", "Brand-ID number 0",
     "Unknown / Not supported", "Unknown", UNKNOWN7},
    {"Cyrix 6x86 {CPUID.1.EAX=0x00000520}", "Family number 5", "Model number 2", "Original OEM",
     "Brand-ID number 0", "Unknown / Not supported", "Unknown", UNKNOWN7},

    // Where the plain tables would misname a processor (see cpuid.cpp):
    // a Transmeta vendor string starts like Intel's but is not Intel's;
    {"Transmeta Crusoe", "Family number 5", "Model number 4", "Original OEM", "Brand-ID number 0",
     "Unknown / Not supported", "Unknown", UNKNOWN7},
    // family 6 with an extended model (Penryn) is not the model-7 Pentium III;
    {"T4200", "Intel Pentium Pro", "Unknown Intel Pentium Pro", "Original OEM",
     "Pentium(R) Dual-Core CPU T4200 @ 2.00GHz",
     "0001-067A-0000-0000-0000-0000", "Original OEM Intel Pentium Pro (Unknown model)",
     {NP, NP, NP, NP, NP, NP, NP}},
    // brand index 0x12 (Celeron M) is not index 2 (Pentium III);
    {"Intel PM Banias", "Intel Pentium Pro", "Unknown Intel Pentium Pro", "Original OEM", "Unknown",
     "No Processor Serial Number", "Original OEM Intel Pentium Pro (Unknown model)",
     {NP, NP, NP, NP, NP, P3_ITLB, P3_DTLB}},
    // model 13 of family 5 is a K6.
    {"AMD K62Plus", "AMD K6", "AMD K6-2+ or K6-III+ (0.18 " MU "m)", "Original OEM", "AMD-K6(tm)-III Processor", "",
     "Original OEM AMD K6-2+ or K6-III+ (0.18 " MU "m)",
     {K6_L1, K6_L1, "128 KB cache size, 4 ways associative, 32 bytes line size", NP, NP, K6_ITLB, K6_DTLB}},
};

TEST(CpuidDumps, ChosenProcessorsGetTheirTableTexts) {
  // Used only in failure messages, in the slot order of the cache array.
  const char* const slotNames[kCacheSlotCount] = {"L1 instruction", "L1 data", "L2", "L3",
                                                  "trace", "instruction TLB", "data TLB"};
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.dump);
    // A missing or ambiguous label ends the whole test here, because a fatal assertion returns
    // from the test body and skips the remaining rows.
    const FakeCpu* cpu = FindDump(e.dump);
    ASSERT_NE(cpu, nullptr);
    Result r = Detect(*cpu);
    EXPECT_STREQ(r.info.familyName, e.familyName);
    EXPECT_STREQ(r.info.modelName, e.modelName);
    EXPECT_STREQ(r.info.typeText, e.typeText);
    EXPECT_STREQ(r.info.brandText, e.brandText);
    EXPECT_STREQ(r.info.serialText, e.serialText);
    EXPECT_EQ(r.description, e.description);
    for (int slot = 0; slot < kCacheSlotCount; ++slot)
      EXPECT_STREQ(r.info.cache[slot].text, e.cache[slot]) << slotNames[slot];
  }
}

// Processors whose leaf 2 answers 0xFF ("see leaf 4") and whose brand index
// is 0: recorded dumps with their leaf-4 subleaves. The first is this build
// machine's processor as a virtual machine reports it; the second a Kaby Lake
// dump from a public collection (it was recorded without leaf 0x80000004).
struct ModernDump {
  const char* label;
  std::map<uint32_t, Regs> leaves;
  std::vector<Regs> leaf4;  // subleaves 0, 1, ...; the list ends with a null cache
  const char* brand;
  const char* cache[kCacheSlotCount];
};

TEST(CpuidDumps, ModernIntelTakesCachesFromLeaf4AndBrandFromTheBrandString) {
  // Leaf 0 EAX is high enough to reach leaf 4, and leaf 2 carries the "see leaf 4" byte, so the
  // caches must come from the leaf-4 subleaves alone.
  const ModernDump dumps[] = {
      {"GenuineIntel A0671 (virtual machine)",
       {{0, {0x00000024, 0x756E6547, 0x6C65746E, 0x49656E69}},
        {1, {0x000A0671, 0x00020800, 0xFFFA3203, 0x1F8BFBFF}},
        {2, {0x00FEFF01, 0x000000F0, 0, 0}},
        {4, {0x04000121, 0x02C0003F, 0x0000003F, 0}},
        {0x80000000u, {0x80000008, 0, 0, 0}},
        {0x80000001u, {0, 0, 0x00000121, 0x2C100800}},
        {0x80000002u, {0x65746E49, 0x2952286C, 0x6F655820, 0x2952286E}},
        {0x80000003u, {0x6F725020, 0x73736563, 0x0000726F, 0}},
        {0x80000004u, {0, 0, 0, 0}}},
       {{0x04000121, 0x02C0003F, 0x0000003F, 0},
        {0x04000122, 0x03C0003F, 0x0000003F, 0},
        {0x04000143, 0x03C0003F, 0x000007FF, 0},
        {0x04004163, 0x03C0003F, 0x00077FFF, 0},
        {0, 0, 0, 0}},
       "Intel(R) Xeon(R) Processor",
       {"64 KB cache size, 16 ways associative, 64 bytes line size",
        "48 KB cache size, 12 ways associative, 64 bytes line size",
        "2 MB cache size, 16 ways associative, 64 bytes line size",
        "480 MB cache size, 16 ways associative, 64 bytes line size", NP, NP, NP}},
      {"GenuineIntel 906E9 Kaby Lake",
       {{0, {0x00000016, 0x756E6547, 0x6C65746E, 0x49656E69}},
        {1, {0x000906E9, 0x00100800, 0x4FFAEBBF, 0xBFEBFBFF}},
        {2, {0x76036301, 0x00F0B5FF, 0x00000000, 0x00C30000}},
        {3, {0, 0, 0, 0}},
        {4, {0x1C004121, 0x01C0003F, 0x0000003F, 0}},
        {0x80000000u, {0x80000008, 0, 0, 0}},
        {0x80000001u, {0, 0, 0x00000121, 0x2C100000}},
        {0x80000002u, {0x65746E49, 0x2952286C, 0x6E655020, 0x6D756974}},
        {0x80000003u, {0x20295228, 0x20555043, 0x30363447, 0x20402030}},
        {0x80000008u, {0x00003027, 0, 0, 0}}},
       {{0x1C004121, 0x01C0003F, 0x0000003F, 0},
        {0x1C004122, 0x01C0003F, 0x0000003F, 0},
        {0x1C004143, 0x00C0003F, 0x000003FF, 0},
        {0x1C03C163, 0x02C0003F, 0x00000FFF, 6},
        {0, 0, 0, 0}},
       "Intel(R) Pentium(R) CPU G4600 @",
       {"32 KB cache size, 8 ways associative, 64 bytes line size",
        "32 KB cache size, 8 ways associative, 64 bytes line size",
        "256 KB cache size, 4 ways associative, 64 bytes line size",
        "3 MB cache size, 12 ways associative, 64 bytes line size", NP, NP,
        "4 KB page size, 4 ways associative, 64 entries"}},
  };
  for (const ModernDump& d : dumps) {
    SCOPED_TRACE(d.label);
    FakeCpu cpu;
    // Copied only so the trace and failure messages name the dump.
    cpu.label = d.label;
    cpu.leaves = d.leaves;
    // Set by hand because these processors are not built with MakeCpu.
    cpu.intel = true;
    // Subleaf 0 is answered from leaves[4], so element 0 of leaf4 repeats that entry and only the
    // later subleaves go into the map. The closing all-zero entry lands there too and ends the
    // walk.
    for (size_t i = 1; i < d.leaf4.size(); ++i) cpu.subleaves[{4u, static_cast<uint32_t>(i)}] = d.leaf4[i];
    Result r = Detect(cpu);
    EXPECT_STREQ(r.info.brandText, d.brand);
    for (int slot = 0; slot < kCacheSlotCount; ++slot) EXPECT_STREQ(r.info.cache[slot].text, d.cache[slot]) << slot;
  }
}

TEST(CpuidDecoding, Leaf4IsAskedOnlyAfterLeaf2SaysSo) {
  // A Core 2 style answer without 0xFF keeps the leaf-2 records and never asks leaf 4.
  FakeCpu plain = MakeCpu("GenuineIntel", 4, {{1, {0x673, 0, 0, 0}},
                                             {2, {0x03020101, 0, 0, 0x0C040843}},
                                             {4, {0x00000121, 0x01C0003F, 0x3F, 0}}});
  Result r = Detect(plain);
  // Leaf 4 is in the table and within range, so a count of zero shows the decoder kept the leaf-2
  // records without asking it.
  EXPECT_EQ(Count(4), 0);
  EXPECT_STREQ(r.info.cache[kL1DataCache].text, P3_L1);
  // 0xFF on a processor whose highest leaf is 2: nothing to ask, every cache absent.
  FakeCpu low = MakeCpu("GenuineIntel", 2, {{1, {0x673, 0, 0, 0}}, {2, {0x0000FF01, 0, 0, 0}}});
  r = Detect(low);
  EXPECT_EQ(Count(4), 0);
  EXPECT_STREQ(r.info.cache[kL2Cache].text, NP);
  // A fully associative cache reads so.
  FakeCpu full = MakeCpu("GenuineIntel", 4, {{1, {0x673, 0, 0, 0}},
                                            {2, {0x0000FF01, 0, 0, 0}},
                                            {4, {0x00000343, 0x0000003F, 63, 0}}});
  // A leaf-4 record flagged fully associative must read "fully associative" instead of a way
  // count.
  r = Detect(full);
  EXPECT_STREQ(r.info.cache[kL2Cache].text, "4 KB cache size, fully associative, 64 bytes line size");
}

TEST(CpuidDecoding, AmdL3FromLeaf80000006AndEveryLevelFromLeaf8000001D) {
  // Leaf 0x80000006 EDX: 6 MB (12 blocks of 512 KB), 16 ways (field 8), 64-byte lines.
  FakeCpu k10 = MakeCpu("AuthenticAMD", 1, {{1, {0x00100F42, 0, 0, 0}},
                                            {0x80000000u, {0x8000001Bu, 0, 0, 0}},
                                            {0x80000006u, {0, 0, 0x02006140, 0x00308140}}});
  Result r = Detect(k10);
  EXPECT_STREQ(r.info.cache[kL3Cache].text, "6 MB cache size, 16 ways associative, 64 bytes line size");
  // k10 defines no 0x80000001, which answers zeros, so the topology bit is clear and leaf
  // 0x8000001D must stay unasked.
  EXPECT_EQ(Count(0x8000001Du), 0);

  // Leaf 0x8000001D in the layout of a Zen 2 (topology extensions: 0x80000001 ECX bit 22).
  FakeCpu zen = MakeCpu("AuthenticAMD", 1, {{1, {0x00870F10, 0, 0, 0}},
                                            {0x80000000u, {0x80000020u, 0, 0, 0}},
                                            {0x80000001u, {0, 0, 0x00400000, 0}},
                                            {0x80000006u, {0, 0, 0x02006140, 0x01009140}},
                                            {0x8000001Du, {0x00004121, 0x01C0003F, 0x0000003F, 0}}});
  // Subleaf 0 comes from the leaves map and subleaves 1 to 3 are set here; subleaf 4 answers
  // zeros, the null record that ends the walk.
  zen.subleaves[{0x8000001Du, 1}] = {0x00004122, 0x01C0003F, 0x0000003F, 0};
  zen.subleaves[{0x8000001Du, 2}] = {0x00004143, 0x01C0003F, 0x000003FF, 0};
  zen.subleaves[{0x8000001Du, 3}] = {0x0001C163, 0x03C0003F, 0x00003FFF, 0};
  r = Detect(zen);
  EXPECT_STREQ(r.info.cache[kL1InstructionCache].text, "32 KB cache size, 8 ways associative, 64 bytes line size");
  EXPECT_STREQ(r.info.cache[kL1DataCache].text, "32 KB cache size, 8 ways associative, 64 bytes line size");
  EXPECT_STREQ(r.info.cache[kL2Cache].text, "512 KB cache size, 8 ways associative, 64 bytes line size");
  EXPECT_STREQ(r.info.cache[kL3Cache].text, "16 MB cache size, 16 ways associative, 64 bytes line size");
}

TEST(CpuidDumps, FeatureFieldsOfRecordedProcessors) {
  Result katmai = Detect(*FindDump("Intel P3 Katmai [Intel Pentium III, 450"));
  EXPECT_EQ(katmai.info.featureFlags[18], 1);  // serial number
  EXPECT_EQ(katmai.info.featureFlags[25], 1);  // SSE
  EXPECT_EQ(katmai.info.featureFlags[26], 0);  // no SSE2
  EXPECT_EQ(katmai.info.maxExtendedLeaf, 0u);  // leaf 0x80000000 repeats leaf 3 here

  Result willamette = Detect(*FindDump("Intel P4 Willamette [brand"));
  EXPECT_EQ(willamette.info.flushLineSize, 8);
  EXPECT_EQ(willamette.info.logicalProcessorCount, 1);
  EXPECT_EQ(willamette.info.brandIndex, 8);
  EXPECT_EQ(willamette.info.maxExtendedLeaf, 0x80000004u);

  Result k62 = Detect(*FindDump("AMD K6 Chomper ["));
  Result tbird = Detect(*FindDump("AMD K7 Thunderbird"));
  // Only these four AMD extended bits are compared; the expected values follow the EDX words noted
  // beside each array.
  const int bits[] = {22, 29, 30, 31};
  const int k62Expected[] = {0, 0, 0, 1};    // EDX 0x808009BF
  const int tbirdExpected[] = {1, 0, 1, 1};  // EDX 0xC1C7F9FF
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(k62.info.amdExtendedFlags[bits[i]], k62Expected[i]) << bits[i];
    EXPECT_EQ(tbird.info.amdExtendedFlags[bits[i]], tbirdExpected[i]) << bits[i];
  }
}

// ---------------------------------------------------------------------------
// Hand-made register values.

TEST(CpuidDecoding, FeatureCaptureTakesOnlyTheListedBits) {
  // Leaf 1 EDX and 0x80000001 EDX are all ones, so every captured bit reads 1 and any bit left at
  // 0 is one the capture drops.
  FakeCpu amd = MakeCpu("AuthenticAMD", 1, {{1, {0x00000644, 0x12345678, 0, 0xFFFFFFFF}},
                                           {0x80000000u, {0x80000001u, 0, 0, 0}},
                                           {0x80000001u, {0, 0, 0, 0xFFFFFFFF}}});
  Result r = Detect(amd);
  for (int bit = 0; bit < 32; ++bit) {
    // Leaf 1 EDX bits 10, 20 and 31 are not captured; of 0x80000001 EDX only bit 22 and bits 29 to
    // 31 are.
    EXPECT_EQ(r.info.featureFlags[bit], (bit == 10 || bit == 20 || bit == 31) ? 0 : 1) << bit;
    EXPECT_EQ(r.info.amdExtendedFlags[bit], (bit == 22 || bit >= 29) ? 1 : 0) << bit;
  }
  // EBX 0x12345678 splits by bytes: bits 24-31 give the APIC id 0x12, bits 16-23 the logical count
  // 0x34 and bits 8-15 the flush line size 0x56.
  EXPECT_EQ(r.info.initialApicId, 0x12);
  EXPECT_EQ(r.info.logicalProcessorCount, 0x34);
  EXPECT_EQ(r.info.flushLineSize, 0x56);

  // Intel and other vendors take no AMD flags from 0x80000001.
  FakeCpu intel = amd;
  // The copy keeps every other leaf the same, so only the vendor decides whether the 0x80000001
  // flags are taken.
  intel.leaves[0] = VendorRegs("GenuineIntel", 1);
  intel.intel = true;
  Result ri = Detect(intel);
  for (int bit = 0; bit < 32; ++bit) EXPECT_EQ(ri.info.amdExtendedFlags[bit], 0) << bit;
}

// One leaf-2 scenario: the successive answers, how often leaf 2 must run, and the expected slot
// texts.
struct Leaf2Case {
  const char* name;
  std::vector<Regs> answers;
  int calls;                            // how often leaf 2 must be executed
  const char* cache[kCacheSlotCount];   // L1 I, L1 D, L2, L3, trace, ITLB, DTLB
};

TEST(CpuidDecoding, Leaf2Descriptors) {
  const Leaf2Case cases[] = {
      {"the repeat count byte is no descriptor", {{0x00000001, 0, 0, 0}}, 1, {NP, NP, NP, NP, NP, NP, NP}},
      {"the first answer's count decides; later bytes overwrite earlier ones",
       {{0x00000003, 0x00000006, 0, 0}, {0x00000001, 0, 0, 0x0000000A}, {0x00000001, 0x0000000C, 0x00000041, 0}},
       3,
       {"8 KB cache size, 4 ways associative, 32 bytes line size",
        "16 KB cache size, 4 ways associative, 32 bytes line size",
        "128 KB cache size, 4 ways associative, 32 bytes line size", NP, NP, NP, NP}},
      {"a count of zero still gives one answer", {{0x00004300, 0, 0, 0}}, 1,
       {NP, NP, "512 KB cache size, 4 ways associative, 32 bytes line size", NP, NP, NP, NP}},
      {"a register with bit 31 set carries no descriptor",
       {{0x80410A01, 0x0000000C, 0x80000008, 0x7F000006}}, 1,
       {"8 KB cache size, 4 ways associative, 32 bytes line size",
        "16 KB cache size, 4 ways associative, 32 bytes line size", NP, NP, NP, NP, NP}},
      {"L3, trace and the large TLBs", {{0x00452201, 0x00006829, 0x00005D51, 0x00000072}}, 1,
       {NP, "32 KB cache size, 4 ways associative, 64 bytes line size",
        "2 MB cache size, 4 ways associative, 32 bytes line size",
        "4096 KB cache size, 8 ways associative, 64 bytes line size, sectored",
        "32 K-micro-ops cache size, 4 ways associative, 0 bytes line size",
        "4 KB / 2 MB / 4 MB page size, fully associative, 128 entries",
        "4 KB / 4 MB page size, fully associative, 256 entries"}},
      {"unknown bytes are ignored", {{0x00403001, 0x00000086, 0x000000FF, 0x7D7E7F00}}, 1,
       {NP, NP, NP, NP, NP, NP, NP}},
  };
  for (const Leaf2Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Highest standard leaf 2 with fixed leaf 1 values, so only the leaf-2 answers change between
    // cases.
    FakeCpu cpu = MakeCpu("GenuineIntel", 2, {{1, {0x00000F24, 0x00000009, 0, 0}}});
    // leaf2Answers overrides any leaf-2 entry; past its end the last answer repeats, so a decoder
    // that asks too often still gets data, and the call count catches it.
    cpu.leaf2Answers = c.answers;
    Result r = Detect(cpu);
    // The call count follows the low byte of the first answer's EAX, and 0 still gives one call,
    // as the first three cases show.
    EXPECT_EQ(Count(2), c.calls);
    for (int slot = 0; slot < kCacheSlotCount; ++slot) EXPECT_STREQ(r.info.cache[slot].text, c.cache[slot]) << slot;
  }
}

TEST(CpuidDecoding, SerialNumberLeaf) {
  struct Case {
    uint32_t maxStd, leaf1Eax, ecx, edx;
    const char* serial;
  } cases[] = {
      {3, 0x00000686, 0x89ABCDEF, 0x01234567, "0000-0686-0123-4567-89AB-CDEF"},
      {5, 0x00010F29, 0x0000FFFF, 0xFFFF0000, "0001-0F29-FFFF-0000-0000-FFFF"},
      {2, 0x00000686, 0x89ABCDEF, 0x01234567, "No Processor Serial Number"},
  };
  // Worked: EAX 0x686, EDX 0x01234567 and ECX 0x89ABCDEF give "0000-0686-0123-4567-89AB-CDEF":
  // leaf 1 EAX as two groups of four hex digits, then leaf 3 EDX, then ECX.
  for (const Case& c : cases) {
    FakeCpu cpu = MakeCpu("GenuineIntel", c.maxStd, {{1, {c.leaf1Eax, 0, 0, 0}}, {3, {0, 0, c.ecx, c.edx}}});
    Result r = Detect(cpu);
    EXPECT_STREQ(r.info.serialText, c.serial);
    // With maxStd 2, leaf 3 is out of range and must not be asked, and the text falls back to no
    // serial number.
    EXPECT_EQ(Count(3), c.maxStd >= 3 ? 1 : 0);
  }
}

TEST(CpuidDecoding, IntelBrandIndexes) {
  struct Case {
    uint32_t eax, ebx;
    const char* brand;
  } cases[] = {
      {0x683, 0, "Not supported"},
      {0x683, 1, "0.18 " MU "m Intel Celeron"},
      {0x683, 2, "0.18 " MU "m Intel Pentium III"},
      {0x6A4, 3, "0.18 " MU "m Intel Pentium III Xeon"},
      {0x6B1, 3, "0.13 " MU "m Intel Celeron"},  // the Tualatin Celeron
      {0x6B1, 4, "0.13 " MU "m Intel Pentium III"},
      {0x683, 5, "Unknown"},
      {0x6B1, 6, "0.13 " MU "m Intel Pentium III mobile"},
      {0x6B1, 7, "0.13 " MU "m Intel Celeron mobile"},
      {0xF0A, 8, "0.18 " MU "m Intel Pentium 4"},
      {0xF24, 9, "0.13 " MU "m Intel Pentium 4"},
      {0xF24, 10, "0.13 " MU "m Intel Pentium 4"},
      {0xF24, 11, "0.13 " MU "m Intel Pentium 4 Xeon"},
      {0xF24, 12, "Unknown"},
      {0xF24, 13, "Unknown"},
      {0xF12, 14, "0.18 " MU "m Intel Pentium 4 Xeon"},
      {0xF24, 15, "Unknown"},
      {0x6D6, 0x16, "Unknown"},  // Pentium M: the whole byte counts
      {0xF24, 0xFF0A0809, "0.13 " MU "m Intel Pentium 4"},  // upper EBX bytes are not the index
  };
  // Only leaf 1 exists, so the brand text comes from the EBX brand index alone. Only EBX's low
  // byte is the index, so 0xFF0A0809 reads as 9, and 0x16 is not taken as 6.
  for (const auto& c : cases) {
    FakeCpu cpu = MakeCpu("GenuineIntel", 1, {{1, {c.eax, c.ebx, 0, 0}}});
    EXPECT_STREQ(Detect(cpu).info.brandText, c.brand) << std::hex << c.eax << " " << c.ebx;
  }
}

TEST(CpuidDecoding, IntelModelsAndTypeWords) {
  struct Case {
    uint32_t eax, ebx;
    const char* family;
    const char* model;
    const char* description;
  } cases[] = {
      {0x2480, 0, "Intel i486", "Intel i486 DX4", "Dual-capable Intel i486 DX4"},
      {0x3480, 0, "Intel i486", "Intel i486 DX4", "Intel i486 DX4"},  // type 3: no type word
      {0x0430, 0, "Intel i486", "Intel i486 487/DX2", "Original OEM Intel i486 DX2 with i487 numeric coprocessor"},
      {0x0460, 0, "Intel i486", "Unknown Intel i486", "Original OEM Intel i486 (Unknown model)"},
      {0x0360, 0, "Intel i386", "Unknown Intel i386", "Original OEM Intel i386"},
      {0x05A0, 0, "Intel Pentium", "Unknown Intel Pentium", "Original OEM Intel Pentium (Unknown P5-model)"},
      {0x06A1, 1, "Intel Pentium Pro", "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.18 " MU "m",
       "Original OEM Intel Celeron (0.18 " MU "m process) with internal L2 cache"},
      {0x0681, 9, "Intel Pentium Pro", "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.18 " MU "m",
       "Original OEM Intel Pentium III core (unknown model, 0.18 " MU "m process) with internal L2 cache"},
      {0x06B1, 7, "Intel Pentium Pro", "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.13 " MU "m",
       "Original OEM Intel Celeron mobile (Tualatin core, 0.13 " MU "m process) with internal L2 cache"},
      {0x06B1, 3, "Intel Pentium Pro", "Intel Pentium III/Celeron/Pentium III Xeon - internal L2 cache, 0.13 " MU "m",
       "Original OEM Intel Celeron (Tualatin core, 0.13 " MU "m process) with internal L2 cache"},
      {0x0F12, 14, "Intel Pentium 4", "Intel Pentium 4 Willamette Xeon", "Original OEM Intel Pentium 4 Willamette Xeon"},
      {0x0F24, 11, "Intel Pentium 4", "Intel Pentium 4 Northwood Xeon", "Original OEM Intel Pentium 4 Northwood Xeon"},
      {0x0F34, 0, "Intel Pentium 4", "Unknown Intel Pentium 4", "Original OEM Intel Pentium 4 (Unknown model)"},
      {0x100F00, 0, "Intel McKinley (IA-64)", "Intel Pentium 4 Willamette Xeon (A-Step)",
       "Original OEM Intel Pentium 4 Willamette Xeon (A-Step)"},
      {0x200F00, 0, "Unknown Intel Pentium 4+", "Intel Pentium 4 Willamette Xeon (A-Step)",
       "Original OEM Intel Pentium 4 Willamette Xeon (A-Step)"},
      {0x0700, 0, "Unknown", "Unknown Intel model", "Original OEM Intel (Unknown model)"},
  };
  // Only leaf 1 EAX and EBX vary. Worked: 0x2480 has type 2 and gets the "Dual-capable" word,
  // while 0x3480 has type 3 and gets none. 0x100F00 and 0x200F00 differ only above bit 19 and
  // change just the family name. Family 7 in 0x0700 is unknown.
  for (const auto& c : cases) {
    FakeCpu cpu = MakeCpu("GenuineIntel", 1, {{1, {c.eax, c.ebx, 0, 0}}});
    Result r = Detect(cpu);
    SCOPED_TRACE(testing::Message() << std::hex << c.eax);
    EXPECT_STREQ(r.info.familyName, c.family);
    EXPECT_STREQ(r.info.modelName, c.model);
    EXPECT_EQ(r.description, c.description);
  }
}

TEST(CpuidDecoding, AmdFamiliesAndModels) {
  struct Case {
    uint32_t eax;
    const char* family;
    const char* model;
    const char* description;
  } cases[] = {
      {0x430, "AMD 80486", "AMD 80486 DX2", "Original OEM AMD 80486 DX2"},
      {0x4F0, "AMD 5x86", "AMD 5x86 write-back enhanced", "Original OEM AMD 5x86 write-back enhanced"},
      {0x410, "Unknown family", "Unknown AMD 80486 or 5x86 model", "Original OEM AMD 80486 or 5x86 (Unknown model)"},
      {0x500, "AMD K5", "AMD K5 SSA5 (PR75, PR90, PR100)", "Original OEM AMD K5 SSA5 (PR75, PR90, PR100)"},
      {0x560, "AMD K6", "AMD K6 (0.30 " MU "m)", "Original OEM AMD K6 (0.30 " MU "m)"},
      {0x5A0, "Unknown family", "Unknown AMD K5 or K6 model", "Original OEM AMD K5 or K6 (Unknown model)"},
      {0x630, "AMD K7", "AMD Duron (Spitfire)", "Original OEM AMD Duron (Spitfire core)"},
      {0x2660, "AMD K7", "AMD Athlon MP/Mobile Athlon (Palomino)",
       "Dual-capable AMD Athlon MP/Mobile Athlon (Palomino core)"},
      {0x680, "AMD K7", "Unknown AMD K7 model", "Original OEM AMD K7 (Unknown model)"},
      {0xF40, "Unknown family", "Unknown AMD model", "Original OEM AMD (Unknown model)"},
  };
  for (const auto& c : cases) {
    // Maximum standard leaf 1 and no extended entries: the non-intel fake answers zeros for
    // 0x80000000, so there are no brand leaves and brandText reads "Not supported".
    FakeCpu cpu = MakeCpu("AuthenticAMD", 1, {{1, {c.eax, 0, 0, 0}}});
    Result r = Detect(cpu);
    SCOPED_TRACE(testing::Message() << std::hex << c.eax);
    EXPECT_STREQ(r.info.familyName, c.family);
    EXPECT_STREQ(r.info.modelName, c.model);
    EXPECT_EQ(r.description, c.description);
    EXPECT_STREQ(r.info.brandText, "Not supported");  // no brand leaves
  }
}

TEST(CpuidDecoding, AmdExtendedCacheLeaves) {
  struct Case {
    uint32_t eax5, ebx5, ecx5, l2Ecx;
    const char* dataTlb;
    const char* instructionTlb;
    const char* l1Data;
    const char* l2;
  } cases[] = {
      {0xFF080000, 0, 0, 0x0200F040, "2 MB / 4MB page size, fully associative, 8 entries", NP, NP,
       "512 KB cache size, fully associative, 64 bytes line size"},
      {0x00000208, 0, 0x00FFFFFF, 0x02001040, NP, "2 MB / 4MB page size, 2 ways associative, 8 entries", NP,
       "512 KB cache size, direct mapped, 64 bytes line size"},
      {0, 0x04200000, 0x01000000, 0x02002040, "4 KB page size, 4 ways associative, 32 entries", NP,
       "1 KB cache size, unknown associative ways, 0 bytes line size",
       "512 KB cache size, 2 ways associative, 64 bytes line size"},
      {0, 0x0000FF40, 0, 0x02006040, NP, "4 KB page size, fully associative, 64 entries", NP,
       "512 KB cache size, 8 ways associative, 64 bytes line size"},
      {0, 0, 0, 0x02008040, NP, NP, NP, "512 KB cache size, 16 ways associative, 64 bytes line size"},
      {0, 0, 0, 0x02003040, NP, NP, NP, "512 KB cache size, unknown associative ways, 64 bytes line size"},
      {0, 0, 0, 0xFFFF0FFF, NP, NP, NP, NP},  // associativity 0: no L2
  };
  for (const auto& c : cases) {
    // The extended maximum 0x80000006 puts both extended cache leaves in range; the four fields of
    // each case feed the TLB, L1 data and L2 slots.
    FakeCpu cpu = MakeCpu("AuthenticAMD", 1, {{1, {0x644, 0, 0, 0}},
                                              {0x80000000u, {0x80000006u, 0, 0, 0}},
                                              {0x80000005u, {c.eax5, c.ebx5, c.ecx5, 0}},
                                              {0x80000006u, {0, 0, c.l2Ecx, 0}}});
    Result r = Detect(cpu);
    SCOPED_TRACE(testing::Message() << std::hex << c.eax5 << " " << c.ebx5 << " " << c.l2Ecx);
    EXPECT_STREQ(r.info.cache[kDataTlb].text, c.dataTlb);
    EXPECT_STREQ(r.info.cache[kInstructionTlb].text, c.instructionTlb);
    EXPECT_STREQ(r.info.cache[kL1DataCache].text, c.l1Data);
    EXPECT_STREQ(r.info.cache[kL2Cache].text, c.l2);
    // Neither leaf describes an L3 or a trace cache here, so both slots stay absent.
    EXPECT_STREQ(r.info.cache[kL3Cache].text, NP);
    EXPECT_STREQ(r.info.cache[kTraceCache].text, NP);
  }
}

TEST(CpuidDecoding, AmdWithoutLeaf80000006TakesCachesFromLeaf2) {
  // A K7 whose extended leaves end at 0x80000004: the leaf-2 descriptors of a
  // Pentium III decide, and the extended cache leaves are never asked.
  FakeCpu cpu = MakeCpu("AuthenticAMD", 2, {{1, {0x00000644, 0, 0, 0}},
                                            {2, {0x03020101, 0, 0, 0x0C040843}},
                                            {0x80000000u, {0x80000004u, 0, 0, 0}},
                                            {0x80000002u, {0x20444D41, 0x6C687441, 0x74286E6F, 0x5020296D}},
                                            {0x80000003u, {0x65636F72, 0x726F7373, 0, 0}},
                                            {0x80000004u, {0, 0, 0, 0}},
                                            {0x80000005u, {0x0408FF08, 0xFF18FF10, 0x40020140, 0x40020140}},
                                            {0x80000006u, {0, 0x41004100, 0x01008140, 0}}});
  Result r = Detect(cpu);
  EXPECT_STREQ(r.info.brandText, "AMD Athlon(tm) Processor");
  const char* const expected[kCacheSlotCount] = {
      P3_L1, P3_L1, "512 KB cache size, 4 ways associative, 32 bytes line size", NP, NP, P3_ITLB, P3_DTLB};
  for (int slot = 0; slot < kCacheSlotCount; ++slot) EXPECT_STREQ(r.info.cache[slot].text, expected[slot]) << slot;
  // Both extended cache leaves are in the table but above the extended maximum 0x80000004; counts
  // of zero show that limit decides, and the leaf-2 records fill the slots.
  EXPECT_EQ(Count(0x80000005u), 0);
  EXPECT_EQ(Count(0x80000006u), 0);
}

TEST(CpuidDecoding, OtherVendorsGetNumbersOnly) {
  // A 12-character vendor the decoder does not know. Leaf 1 EAX 0x1423 is type 1, family 4, model
  // 2 and stepping 3, and EBX's low byte 0x0B is brand-ID 11.
  FakeCpu cpu = MakeCpu("UMC UMC UMC ", 2, {{1, {0x00001423, 0x0000000B, 0, 0x00000001}},
                                            {2, {0x03020101, 0, 0, 0x0C040843}}});
  Result r = Detect(cpu);
  EXPECT_STREQ(r.info.vendor, "UMC UMC UMC ");
  EXPECT_STREQ(r.info.brandText, "Brand-ID number 11");
  EXPECT_STREQ(r.info.familyName, "Family number 4");
  EXPECT_STREQ(r.info.modelName, "Model number 2");
  EXPECT_STREQ(r.info.typeText, "Overdrive");
  EXPECT_STREQ(r.info.serialText, "Unknown / Not supported");
  EXPECT_EQ(r.description, "Unknown");
  // Raw feature bits are still captured for an unknown vendor (EDX bit 0). Every cache slot reads
  // "Unknown" and counts as absent even though leaf 2 is in range.
  EXPECT_EQ(r.info.featureFlags[0], 1);
  for (const CacheRecord& c : r.info.cache) {
    EXPECT_STREQ(c.text, "Unknown");
    EXPECT_EQ(c.present, 0);
  }
}

TEST(CpuidDecoding, NothingAboveTheMaximumIsAsked) {
  // A processor with only leaf 0: leaf 1 stays unasked and everything is zero.
  FakeCpu cpu = MakeCpu("GenuineIntel", 0, {{1, {0x00000673, 0, 0, 0xFFFFFFFF}}});
  Result r = Detect(cpu);
  // Leaf 1 is in the table but above the maximum 0, so a count of zero shows it was never asked.
  EXPECT_EQ(Count(1), 0);
  EXPECT_EQ(r.info.family, 0);
  EXPECT_STREQ(r.info.familyName, "Unknown");
  EXPECT_EQ(r.info.featureFlags[0], 0);
  for (const CacheRecord& c : r.info.cache) EXPECT_STREQ(c.text, NP);

  // An extended maximum without bit 31 means no extended leaves at all.
  FakeCpu amd = MakeCpu("AuthenticAMD", 1, {{1, {0x00000580, 0, 0, 0}}, {0x80000000u, {0x00000002, 0, 0, 0}}});
  r = Detect(amd);
  // An answer without bit 31 gives no extended maximum, so maxExtendedLeaf is 0 and only leaves 0,
  // 1 and 0x80000000 may be asked.
  EXPECT_EQ(r.info.maxExtendedLeaf, 0u);
  EXPECT_STREQ(r.info.brandText, "Not supported");
  for (uint32_t leaf : g_asked) EXPECT_TRUE(leaf <= 1 || leaf == 0x80000000u) << std::hex << leaf;
}

TEST(CpuidDecoding, EachRunStartsFromAnEmptyRecordAndDescription) {
  Result first = Detect(*FindDump("Intel P3 Katmai [Intel Pentium III, 450"));
  // The first run must leave a description behind for the next run to overwrite.
  ASSERT_NE(first.description, "");
  // Type 3 puts nothing in front of the description, so nothing of the
  // previous run may be left there either.
  FakeCpu reserved = MakeCpu("GenuineIntel", 1, {{1, {0x00003480, 0, 0, 0}}});
  // A separate run makes the serial check start from a fresh record too.
  EXPECT_EQ(Detect(reserved).description, "Intel i486 DX4");
  EXPECT_STREQ(Detect(reserved).info.serialText, "No Processor Serial Number");
}

// ---------------------------------------------------------------------------
// The processor this runs on.

TEST(CpuidHost, DetectsTheRealProcessor) {
  // Runs the real instruction, so only shape is checked: terminated texts, a 12-character vendor
  // and non-empty names.
  ASSERT_TRUE(CpuidAvailable());
  CpuInfo info;
  std::memset(&info, 'A', sizeof info);
  // The one-argument DetectCpu uses the real CPUID source; the 'A' fill again exposes any text
  // field left unwritten.
  DetectCpu(info);
  ASSERT_TRUE(Terminated(info.vendor));
  EXPECT_EQ(std::strlen(info.vendor), 12u);
  EXPECT_GE(info.maxStandardLeaf, 1u);
  EXPECT_NE(info.familyName[0], '\0');
  EXPECT_NE(info.typeText[0], '\0');
  for (const CacheRecord& c : info.cache) EXPECT_TRUE(Terminated(c.text) && c.text[0] != '\0');
  EXPECT_NE(CpuDescription[0], '\0');
}

TEST(CpuidHost, MeasuresANonZeroClock) {
  const uint64_t hz = MeasureCpuClock();
  EXPECT_GT(hz, 0u);
  // CpuClockHz keeps the measured value truncated to 32 bits, so it must equal that cast of the
  // returned one.
  EXPECT_EQ(CpuClockHz, static_cast<uint32_t>(hz));
  // The priority class is given back afterwards.
  EXPECT_NE(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(REALTIME_PRIORITY_CLASS));
}

// The measurement pins the process to one processor: the first of those it
// may use. A process given a set of processors (a user's or a benchmark's
// pinning) stays within it, and gets its set back afterwards.
TEST(CpuidHost, ClockMeasurementPinsToTheFirstProcessorTheProcessMayUse) {
  const HANDLE process = GetCurrentProcess();
  DWORD_PTR original = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(process, &original, &system));
  // x & (~x + 1) keeps only the lowest set bit. Worked: system 0b1011 gives ~system + 1 = ...0101,
  // and the AND leaves 0b0001.
  const DWORD_PTR lowest = system & (~system + 1);
  if (system == lowest) GTEST_SKIP() << "one processor: nothing to choose from";
  // The same step on system without its lowest bit; for 0b1011 that is 0b1010, giving 0b0010.
  const DWORD_PTR second = (system & ~lowest) & (~(system & ~lowest) + 1);
  // Each case gives the process a mask and names the one-bit mask the measurement must pin to: the
  // lowest bit of the given mask.
  struct Case {
    const char* name;
    DWORD_PTR given;
    DWORD_PTR pinned;
  } const cases[] = {{"every processor", system, lowest}, {"the second processor only", second, second},
                     {"the first two", lowest | second, lowest}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetProcessAffinityMask(process, c.given));
    std::atomic<bool> done{false};
    // The measurement runs on its own thread while this thread samples the process mask about
    // every millisecond; done is atomic because both threads touch it.
    std::thread measuring([&done] {
      MeasureCpuClock();
      done = true;
    });
    std::vector<DWORD_PTR> seen;
    while (!done) {
      DWORD_PTR mask = 0;
      // Only changes are recorded, so seen lists the masks in the order they appeared.
      if (GetProcessAffinityMask(process, &mask, &system) && (seen.empty() || seen.back() != mask))
        seen.push_back(mask);
      Sleep(1);
    }
    measuring.join();
    // Every mask seen must be the given one or the pinned one, and when the two differ the pinned
    // one must have appeared at least once.
    for (DWORD_PTR mask : seen) EXPECT_TRUE(mask == c.given || mask == c.pinned) << std::hex << mask;
    if (c.given != c.pinned) EXPECT_NE(std::find(seen.begin(), seen.end(), c.pinned), seen.end()) << "never pinned";
    DWORD_PTR after = 0;
    ASSERT_TRUE(GetProcessAffinityMask(process, &after, &system));
    // The measurement must leave the process with the mask it was given.
    EXPECT_EQ(c.given, after);
  }
  // Gives back the affinity the test process started with.
  SetProcessAffinityMask(process, original);
}

}  // namespace
