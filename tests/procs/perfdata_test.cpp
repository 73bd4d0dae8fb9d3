// The performance-data parser on synthetic blocks: a valid block, every
// truncation of it, and blocks whose lengths and offsets point outside.
#include <windows.h>
#include <winperf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "procs/processes.h"

namespace {

// Matches the index that the counter-name list in CounterNamesAreFoundIgnoringCase pairs with
// "PROCESS"; kIndexes hands it to the parser as the object to look for.
constexpr DWORD kProcessObject = 230;
constexpr DWORD kIdCounter = 784;

// The bytes of a built block, plus the offsets recorded while building it, so that a test can
// overwrite one exact field. A zero offset means "not yet set", because the data-block header
// always sits at offset 0.
struct Fixture {
  std::vector<BYTE> block;
  size_t objectAt = 0, idCounterAt = 0, firstInstanceAt = 0, firstCountersAt = 0;
};

// Appends the raw bytes of value and returns the offset where they start; the header, put first,
// returns 0.
template <class T>
size_t Put(std::vector<BYTE>& block, const T& value) {
  size_t at = block.size();
  block.resize(at + sizeof(T));
  std::memcpy(block.data() + at, &value, sizeof(T));
  return at;
}

// The reference points into the vector's storage, so it must not be held across a later Put or
// resize.
template <class T>
T& At(std::vector<BYTE>& block, size_t offset) {
  return *reinterpret_cast<T*>(block.data() + offset);
}

// A block with one unrelated object and the process object with the
// instances Idle (0), System (4), explorer (1234) and _Total (0).
using InstanceList = std::vector<std::pair<std::wstring, DWORD>>;
const InstanceList kInstances = {{L"Idle", 0}, {L"System", 4}, {L"explorer", 1234}, {L"_Total", 0}};

// Lays out the data-block header, then an object with no instances, then the process object and
// its two counter definitions. Each instance follows with its padded name and a 16-byte counter
// block: the ByteLength field and then the values 77, pid and 0.
Fixture MakeBlock(const InstanceList& instances = kInstances) {
  Fixture f;
  auto& b = f.block;
  PERF_DATA_BLOCK header = {};
  std::memcpy(header.Signature, L"PERF", sizeof(header.Signature));
  header.HeaderLength = sizeof(header);
  header.NumObjectTypes = 2;
  Put(b, header);

  // An unrelated object without instances.
  PERF_OBJECT_TYPE other = {};
  // With every length equal to its own header, a walker that steps by TotalByteLength lands
  // exactly on the process object.
  other.HeaderLength = other.DefinitionLength = other.TotalByteLength = sizeof(other);
  other.ObjectNameTitleIndex = 2;
  other.NumInstances = PERF_NO_INSTANCES;
  Put(b, other);

  PERF_OBJECT_TYPE object = {};
  object.HeaderLength = sizeof(object);
  // Covers the header plus both counter definitions, so the first instance starts right after the
  // second definition.
  object.DefinitionLength = sizeof(object) + 2 * sizeof(PERF_COUNTER_DEFINITION);
  object.ObjectNameTitleIndex = kProcessObject;
  object.NumCounters = 2;
  object.NumInstances = 4;
  f.objectAt = Put(b, object);
  PERF_COUNTER_DEFINITION counter = {};
  counter.ByteLength = sizeof(counter);
  counter.CounterNameTitleIndex = 6;
  counter.CounterSize = 4;
  // Offset 4 in the counter block reads 77; the ID counter's offset 8 reads the pid.
  counter.CounterOffset = 4;
  Put(b, counter);
  counter.CounterNameTitleIndex = kIdCounter;
  counter.CounterOffset = 8;
  f.idCounterAt = Put(b, counter);

  // Overwritten so that custom lists get a matching count; the reference is used at once, before
  // the loop grows the vector.
  At<PERF_OBJECT_TYPE>(b, f.objectAt).NumInstances = static_cast<LONG>(instances.size());
  for (const auto& [name, pid] : instances) {
    size_t nameBytes = (name.size() + 1) * sizeof(wchar_t);
    // Rounds up to a multiple of 8: "Idle" is 5 wide chars, 10 bytes, padded to 16.
    size_t padded = (nameBytes + 7) & ~size_t(7);
    PERF_INSTANCE_DEFINITION instance = {};
    instance.ByteLength = static_cast<DWORD>(sizeof(instance) + padded);
    instance.NameOffset = sizeof(instance);
    instance.NameLength = static_cast<DWORD>(nameBytes);
    size_t at = Put(b, instance);
    if (f.firstInstanceAt == 0) f.firstInstanceAt = at;
    size_t nameAt = b.size();
    b.resize(nameAt + padded, 0);
    std::memcpy(b.data() + nameAt, name.c_str(), nameBytes);
    PERF_COUNTER_BLOCK counters = {};
    counters.ByteLength = 16;
    size_t cb = Put(b, counters);
    if (f.firstCountersAt == 0) f.firstCountersAt = cb;
    DWORD values[3] = {77, pid, 0};
    Put(b, values);
  }
  // Filled in only after all instances are written, since only then is the end of the block known.
  At<PERF_OBJECT_TYPE>(b, f.objectAt).TotalByteLength = static_cast<DWORD>(b.size() - f.objectAt);
  At<PERF_DATA_BLOCK>(b, 0).TotalByteLength = static_cast<DWORD>(b.size());
  return f;
}

const procs::PerfIndexes kIndexes{kProcessObject, kIdCounter};

TEST(PerfData, ValidBlockGivesEveryInstanceWithZeroStoredAsMinusTwo) {
  Fixture f = MakeBlock();
  auto found = procs::ParsePerfProcesses(f.block.data(), f.block.size(), kIndexes);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, "Idle.exe");
  // Idle's stored pid 0 comes back as 4294967294, while _Total's 0 maps to procs::kPseudoPid.
  EXPECT_EQ(found[0].pid, 4294967294u);
  EXPECT_EQ(found[1].name, "System.exe");
  EXPECT_EQ(found[1].pid, 4u);
  EXPECT_EQ(found[2].name, "explorer.exe");
  EXPECT_EQ(found[2].pid, 1234u);
  EXPECT_EQ(found[3].pid, procs::kPseudoPid);

  // At most capacity - 1 instances.
  EXPECT_EQ(procs::ParsePerfProcesses(f.block.data(), f.block.size(), kIndexes, 3).size(), 2u);
  // Another object number finds nothing.
  EXPECT_TRUE(procs::ParsePerfProcesses(f.block.data(), f.block.size(), {999, kIdCounter}).empty());
  // An unknown counter index finds nothing, even though the object matches.
  EXPECT_TRUE(procs::ParsePerfProcesses(f.block.data(), f.block.size(), {kProcessObject, 999}).empty());
}

// Every strict prefix, from 0 bytes to one byte short, must yield fewer instances than the whole
// block, with the same pids in the same order.
TEST(PerfData, EveryTruncationGivesAPrefixOfTheInstances) {
  Fixture f = MakeBlock();
  auto full = procs::ParsePerfProcesses(f.block.data(), f.block.size(), kIndexes);
  for (size_t size = 0; size < f.block.size(); ++size) {
    // A copy of exactly `size` bytes, so that any read past it is a real overrun.
    std::vector<BYTE> cut(f.block.begin(), f.block.begin() + static_cast<std::ptrdiff_t>(size));
    auto found = procs::ParsePerfProcesses(cut.data(), cut.size(), kIndexes);
    // Cutting even the last byte breaks the final instance's counter values, so that instance must
    // be dropped.
    ASSERT_LT(found.size(), full.size()) << "size " << size;
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].pid, full[i].pid);
  }
}

// Each case spoils one field. Bad lengths or offsets yield no instances. Overstated instance or
// object counts still yield the four instances actually written, because the walk stops at the
// block's end.
TEST(PerfData, LengthsAndOffsetsOutsideTheBlockStopTheWalk) {
  struct Case {
    const char* what;
    void (*spoil)(Fixture&);
    size_t expected;
  };
  const Case cases[] = {
      {"bad signature", [](Fixture& f) { At<WCHAR>(f.block, 0) = L'X'; }, 0},
      {"header length past the end", [](Fixture& f) { At<PERF_DATA_BLOCK>(f.block, 0).HeaderLength = 0xFFFFFFF0; }, 0},
      {"object length past the end",
       [](Fixture& f) { At<PERF_OBJECT_TYPE>(f.block, f.objectAt).TotalByteLength = 0x7FFFFFF0; }, 0},
      {"definition length past the object",
       [](Fixture& f) { At<PERF_OBJECT_TYPE>(f.block, f.objectAt).DefinitionLength = 0xFFFFFFFF; }, 0},
      {"counter length zero",
       [](Fixture& f) { At<PERF_COUNTER_DEFINITION>(f.block, f.idCounterAt - sizeof(PERF_COUNTER_DEFINITION)).ByteLength = 0; },
       0},
      {"counter offset past the counter block",
       [](Fixture& f) { At<PERF_COUNTER_DEFINITION>(f.block, f.idCounterAt).CounterOffset = 0xFFFFFFFC; }, 0},
      {"instance name offset past the instance",
       [](Fixture& f) { At<PERF_INSTANCE_DEFINITION>(f.block, f.firstInstanceAt).NameOffset = 0xFFFFFFF0; }, 0},
      {"instance name length past the instance",
       [](Fixture& f) { At<PERF_INSTANCE_DEFINITION>(f.block, f.firstInstanceAt).NameLength = 0x10000; }, 0},
      {"instance length zero",
       [](Fixture& f) { At<PERF_INSTANCE_DEFINITION>(f.block, f.firstInstanceAt).ByteLength = 0; }, 0},
      {"counter block past the object",
       [](Fixture& f) { At<PERF_COUNTER_BLOCK>(f.block, f.firstCountersAt).ByteLength = 0xFFFFFFF0; }, 0},
      {"more instances than written",
       [](Fixture& f) { At<PERF_OBJECT_TYPE>(f.block, f.objectAt).NumInstances = 1000000; }, 4},
      {"more objects than written", [](Fixture& f) { At<PERF_DATA_BLOCK>(f.block, 0).NumObjectTypes = 99; }, 4},
  };
  // A fresh block per case keeps the spoils from adding up.
  for (const auto& c : cases) {
    Fixture f = MakeBlock();
    c.spoil(f);
    auto found = procs::ParsePerfProcesses(f.block.data(), f.block.size(), kIndexes);
    EXPECT_EQ(found.size(), c.expected) << c.what;
  }
}

// A 255-character name takes the ".exe" suffix. A 256-character name is kept without it. A
// 400-character name and an empty name both become "unknown", but the pid is still read.
TEST(PerfData, NamesAreBoundedTo260Characters) {
  Fixture f = MakeBlock({{std::wstring(255, L'a'), 8}, {std::wstring(256, L'b'), 12}, {std::wstring(400, L'c'), 16},
                         {L"", 20}});
  auto found = procs::ParsePerfProcesses(f.block.data(), f.block.size(), kIndexes);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, std::string(255, 'a') + ".exe");
  EXPECT_EQ(found[1].name, std::string(256, 'b'));  // no room left for ".exe"
  EXPECT_EQ(found[2].name, "unknown");              // does not fit at all
  EXPECT_EQ(found[3].name, "unknown");
  EXPECT_EQ(found[2].pid, 16u);
}

TEST(PerfData, CounterNamesAreFoundIgnoringCase) {
  // Index and name strings alternate, each ending in NUL, with an empty string closing the list;
  // "PROCESS" is in capitals to test case-insensitive matching.
  const char names[] = "1\0" "1847\0" "2\0System\0" "230\0PROCESS\0" "784\0Id Process\0" "\0";
  auto indexes = procs::ParseCounterNames(names, sizeof(names));
  EXPECT_EQ(indexes.processObject, 230u);
  EXPECT_EQ(indexes.idCounter, 784u);
  // A short list without the process object (as some systems give) and a list
  // cut in the middle of a name.
  const char few[] = "1\0" "1847\0" "2\0System\0";
  EXPECT_EQ(procs::ParseCounterNames(few, sizeof(few)).processObject, 0u);
  // Twenty bytes end right after "230\0" (2+5+2+7+4), before any name follows it, so neither index
  // is found.
  EXPECT_EQ(procs::ParseCounterNames(names, 20).idCounter, 0u);
}

}  // namespace
