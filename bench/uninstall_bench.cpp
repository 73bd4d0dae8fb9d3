// Installation monitor against the bare work it cannot avoid, on a generated
// tree of files and registry keys: snapshot and analysis each against a bare
// walk of the same folders and keys (enumerating only, nothing written), at
// several sizes, medians of alternating runs and their ratios. The bare walk
// does what any walk of the same scope must: one listing per folder, and per
// key one open and the enumeration of its value names and subkeys (no query
// of the key's sizes, no data read).
//   uninstall_bench [RUNS] [FILES...]
// FILES are tree sizes in files (default 50000 200000); each size has a tenth
// as many folders, a quarter as many registry keys and three values per key.
// Only the largest tree is generated: each smaller one is a subtree of the
// next ("Inner"), so every size is walked from its own root.
//   files:    C:\MonitorBench\Tree[\Inner...]\Gnnn\Fnnnnn\document_nnnnnn.txt
//   registry: HKCU\Software\KelvaneBench\Tree[\Inner...]\Gnnn\Knnnnn
// The snapshot goes to C:\MonitorBenchData. Between snapshot and analysis a
// small "setup" adds files, a key and values, which the analysis must find
// exactly, also after the stored listings were shuffled (the file system here
// returns entries sorted, so a changed order is made by rewriting the listing).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ui/win32_handles.h"
#include "uninstall/monitor.h"
#include "uninstall/textlines.h"
#include "bench_timing.h"

namespace {

using bench::Median;
using bench::Now;

// Not named after the program: paths holding its name are never reported as added.
const char kTreeRoot[] = "C:\\MonitorBench\\Tree";
const char kKeyRoot[] = "Software\\KelvaneBench\\Tree";  // below HKEY_CURRENT_USER
const char kDataDir[] = "C:\\MonitorBenchData";

std::string Number(long long n, int width) {
  std::string text = std::to_string(n);
  return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
}

// Root of the tree of size index `level` (0 the smallest) among `levels`.
std::string LevelPath(const std::string& base, int level, int levels) {
  std::string path = base;
  for (int i = level + 1; i < levels; ++i) path += "\\Inner";
  return path;
}

// ---- generation ------------------------------------------------------------

// `files` files in a tenth as many folders below `root`: groups of about a
// hundred folders of about ten files each.
bool GenerateFiles(const std::string& root, long long files, long long& made) {
  CreateDirectoryA(root.c_str(), nullptr);
  long long folders = std::max(2LL, files / 10);
  long long groups = (folders + 100) / 101, leaves = folders - groups;
  long long file = 0;
  for (long long leaf = 0; leaf < leaves; ++leaf) {
    std::string group = root + "\\G" + Number(leaf % groups, 3);
    if (leaf < groups && !CreateDirectoryA(group.c_str(), nullptr)) return false;
    std::string folder = group + "\\F" + Number(leaf, 5);
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return false;
    long long until = files * (leaf + 1) / leaves;
    for (; file < until; ++file) {
      std::string path = folder + "\\document_" + Number(file, 6) + ".txt";
      win::Handle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!h) return false;
      ++made;
    }
  }
  return true;
}

// `keys` keys below `root` of HKEY_CURRENT_USER (groups of about a hundred),
// three named values each. The keys are volatile: Wine's server rewrites a
// changed hive to disk every 30 seconds, and with these keys in it each
// rewrite would stall the one core for a while in the middle of a timed run.
// Walks see volatile keys like any other.
bool GenerateKeys(const std::string& root, long long keys, long long& made) {
  long long groups = std::max(1LL, (keys + 100) / 101), leaves = keys - groups;
  auto create = [&](const std::string& path) {
    HKEY raw = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS)
      return false;
    win::RegKey key(raw);
    ++made;
    const DWORD dword = static_cast<DWORD>(made);
    const std::string text = "setting " + std::to_string(made);
    return RegSetValueExA(key.get(), "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS &&
           RegSetValueExA(key.get(), "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                          sizeof dword) == ERROR_SUCCESS &&
           RegSetValueExA(key.get(), "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  };
  for (long long g = 0; g < groups; ++g)
    if (!create(root + "\\G" + Number(g, 3))) return false;
  for (long long leaf = 0; leaf < leaves; ++leaf)
    if (!create(root + "\\G" + Number(leaf % groups, 3) + "\\K" + Number(leaf, 5))) return false;
  return true;
}

// ---- the bare walk -----------------------------------------------------------

// What any walk of the same places must do: enumerate each folder breadth
// first, and open each key, enumerate its value names and its subkeys.
struct BareCounts {
  long long files = 0, folders = 0, keys = 0, values = 0;
  long long entries() const { return files + folders + keys + values; }
};

void BareFiles(const std::string& root, BareCounts& counts) {
  std::vector<std::string> queue{root};
  WIN32_FIND_DATAA data;
  for (size_t next = 0; next < queue.size(); ++next) {
    const std::string folder = queue[next];
    win::FindHandle find((folder + "\\*").c_str(), data);
    if (!find) continue;
    do {
      const char* name = data.cFileName;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        ++counts.folders;
        queue.push_back(folder + "\\" + name);
      } else {
        ++counts.files;
      }
    } while (find.next(data));
  }
}

void BareKeys(const std::string& root, BareCounts& counts) {
  std::vector<std::string> queue{root};
  std::vector<char> name(16384);
  for (size_t next = 0; next < queue.size(); ++next) {
    const std::string path = queue[next];
    win::RegKey key(win::OpenKey(HKEY_CURRENT_USER, path.c_str(), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE));
    if (!key) continue;
    ++counts.keys;
    for (DWORD i = 0;; ++i) {
      DWORD size = static_cast<DWORD>(name.size());
      if (RegEnumValueA(key.get(), i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (size > 0) ++counts.values;
    }
    for (DWORD i = 0;; ++i) {
      DWORD size = static_cast<DWORD>(name.size());
      if (RegEnumKeyExA(key.get(), i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      queue.push_back(path + "\\" + std::string(name.data(), size));
    }
  }
}

struct Phases {
  double files = 0, registry = 0, total = 0;
};

Phases BareRun(const std::string& tree, const std::string& key, BareCounts& counts) {
  counts = BareCounts();
  Phases p;
  double start = Now();
  BareFiles(tree, counts);
  double mid = Now();
  BareKeys(key, counts);
  double end = Now();
  p.files = mid - start;
  p.registry = end - mid;
  p.total = end - start;
  return p;
}

// ---- the monitor ---------------------------------------------------------------

// Times a snapshot or analysis and its two phases: the folder walk runs from
// the first step to the second, the registry walk from the second to the end.
struct PhaseClock {
  std::vector<double> steps;
  uninstall::MonitorEvents events;
  size_t problems = 0;
  PhaseClock() {
    events.onStep = [this](const std::string&) { steps.push_back(Now()); };
    events.onProblem = [this](const std::string& item, uninstall::MonitorProblem p, size_t) {
      ++problems;
      std::printf("  problem %d with %s\n", static_cast<int>(p), item.c_str());
    };
  }
  Phases finish(double start, double end) const {
    Phases p;
    p.total = end - start;
    if (steps.size() >= 2) {
      p.files = steps[1] - steps[0];
      p.registry = end - steps[1];
    }
    return p;
  }
};

uninstall::MonitorConfig Config(const std::string& tree, const std::string& key) {
  uninstall::MonitorConfig config;
  config.folders.push_back(tree);
  config.registry.push_back("HKEY_CURRENT_USER\\" + key + "\\");
  return config;
}

Phases SnapshotRun(const uninstall::MonitorConfig& config, bool& ok) {
  PhaseClock clock;
  double start = Now();
  ok = uninstall::TakeSnapshot(kDataDir, config, clock.events);
  return clock.finish(start, Now());
}

Phases AnalysisRun(const uninstall::MonitorConfig& config, uninstall::AnalysisCounts& counts, bool& ok) {
  PhaseClock clock;
  double start = Now();
  ok = uninstall::Analyse(kDataDir, config, clock.events, &counts);
  return clock.finish(start, Now());
}

// Rewrites the snapshot's listings in another order (a fixed shuffle).
bool ShuffleListings(unsigned seed) {
  std::mt19937 random(seed);
  for (const char* name : {"Folder - 0.pnt", "Registry-0.pnt"}) {
    std::vector<std::string> lines;
    const std::string path = std::string(kDataDir) + "\\" + name;
    if (!uninstall::ReadLines(path, lines)) return false;
    std::shuffle(lines.begin(), lines.end(), random);
    if (!uninstall::WriteLines(path, lines)) return false;
  }
  return true;
}

// A small "setup": a new folder with files, a new key with values and new
// values in an existing key. Returns the additions the analysis must find.
const int kSetupFiles = 50, kSetupValues = 10, kSetupKeyValues = 5;
const long long kExpectFiles = 1 + kSetupFiles, kExpectRegistry = kSetupValues + 1 + kSetupKeyValues;

void RunSetup(const std::string& tree, const std::string& key, bool remove) {
  const std::string folder = tree + "\\SetupAdded";
  const std::string newKey = key + "\\SetupAdded";
  const std::string oldKey = key + "\\G000";
  if (!remove) {
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < kSetupFiles; ++i)
      win::Handle(CreateFileA((folder + "\\added" + std::to_string(i) + ".dll").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  } else {
    for (int i = 0; i < kSetupFiles; ++i) DeleteFileA((folder + "\\added" + std::to_string(i) + ".dll").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  win::RegKey existing(win::OpenKey(HKEY_CURRENT_USER, oldKey.c_str(), KEY_SET_VALUE));
  const DWORD one = 1;
  for (int i = 0; i < kSetupValues; ++i) {
    std::string name = "SetupValue" + std::to_string(i);
    if (remove)
      RegDeleteValueA(existing.get(), name.c_str());
    else
      RegSetValueExA(existing.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  }
  if (remove) {
    RegDeleteKeyA(HKEY_CURRENT_USER, newKey.c_str());
  } else {
    HKEY raw = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, newKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &raw,
                    nullptr);
    win::RegKey created(raw);
    for (int i = 0; i < kSetupKeyValues; ++i)
      RegSetValueExA(created.get(), ("Item" + std::to_string(i)).c_str(), 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&one), sizeof one);
  }
}

struct SizeResult {
  long long files = 0;
  long long entries = 0;
  double bare = 0, snapshot = 0, analysis = 0, shuffled = 0;
};

// Each run's time against the mean of the bare walks just before and after
// it: less disturbed by a load that changes over the minutes of the run.
double MedianRunRatio(const std::vector<Phases>& runs, const std::vector<Phases>& bare) {
  std::vector<double> ratios;
  for (size_t i = 0; i < runs.size() && 2 * i + 1 < bare.size(); ++i) {
    double b = (bare[2 * i].total + bare[2 * i + 1].total) / 2;
    if (b > 0) ratios.push_back(runs[i].total / b);
  }
  return Median(ratios);
}

void PrintLine(const char* what, const std::vector<Phases>& runs, double bare, long long entries,
               const std::vector<Phases>* bareRuns = nullptr) {
  std::vector<double> total, files, registry;
  for (const Phases& p : runs) {
    total.push_back(p.total);
    files.push_back(p.files);
    registry.push_back(p.registry);
  }
  double ms = Median(total);
  std::printf("  %-28s median %8.0f ms (folders %7.0f, registry %7.0f)  %6.2f us/entry", what, ms, Median(files),
              Median(registry), entries > 0 ? ms * 1000.0 / static_cast<double>(entries) : 0.0);
  if (bare > 0) std::printf("  ratio %.3f", ms / bare);
  if (bareRuns) std::printf(", per run %.3f", MedianRunRatio(runs, *bareRuns));
  std::printf("\n");
}

// One size's tree and keys and the times of its runs.
struct SizeRuns {
  long long files = 0;
  std::string tree, key;
  uninstall::MonitorConfig config;
  BareCounts counts;
  std::vector<Phases> bare, snapshot, analysis, shuffled;
  bool correct = true;
};

SizeRuns PrepareSize(long long files, int level, int levels) {
  SizeRuns s;
  s.files = files;
  s.tree = LevelPath(kTreeRoot, level, levels);
  s.key = LevelPath(kKeyRoot, level, levels);
  s.config = Config(s.tree, s.key);
  BareRun(s.tree, s.key, s.counts);  // warm-up: every run then meets the same caches
  std::printf("size %lld: %s and HKCU\\%s: %lld files, %lld folders, %lld keys, %lld values (%lld entries)\n", files,
              s.tree.c_str(), s.key.c_str(), s.counts.files, s.counts.folders, s.counts.keys, s.counts.values,
              s.counts.entries());
  return s;
}

// One run at one size: the snapshot, the setup, the analysis, the analysis
// after the listings were shuffled and the setup undone, with a bare walk
// before and one after. The order alternates: in even runs a bare walk comes
// first and the snapshot right after it, in odd runs the snapshot comes first
// and the bare walk right after it. Each run is compared with the mean of its
// own two bare walks.
bool RunOnce(SizeRuns& s, int run) {
  BareCounts c;
  const bool bareFirst = run % 2 == 0;
  if (bareFirst) s.bare.push_back(BareRun(s.tree, s.key, c));
  bool ok = false;
  s.snapshot.push_back(SnapshotRun(s.config, ok));
  if (!ok) {
    std::printf("  snapshot failed\n");
    return false;
  }
  if (!bareFirst) s.bare.push_back(BareRun(s.tree, s.key, c));
  RunSetup(s.tree, s.key, false);
  uninstall::AnalysisCounts found;
  s.analysis.push_back(AnalysisRun(s.config, found, ok));
  bool right = ok && found.files == static_cast<size_t>(kExpectFiles) &&
               found.registry == static_cast<size_t>(kExpectRegistry);
  if (!ShuffleListings(1234u + static_cast<unsigned>(run))) {
    std::printf("  listings could not be rewritten\n");
    return false;
  }
  uninstall::AnalysisCounts foundShuffled;
  s.shuffled.push_back(AnalysisRun(s.config, foundShuffled, ok));
  right = right && ok && foundShuffled.files == found.files && foundShuffled.registry == found.registry;
  RunSetup(s.tree, s.key, true);
  s.bare.push_back(BareRun(s.tree, s.key, c));
  const Phases& b1 = s.bare[s.bare.size() - 2];
  const Phases& b2 = s.bare.back();
  const Phases& sn = s.snapshot.back();
  const Phases& an = s.analysis.back();
  const double bf = (b1.files + b2.files) / 2, br = (b1.registry + b2.registry) / 2;
  std::printf("run %d (%s first), size %lld: bare %.0f/%.0f ms, snapshot %.0f ms, analysis %.0f ms, order changed "
              "%.0f ms; folders x%.3f/x%.3f, registry x%.3f/x%.3f (snapshot/analysis); added files %zu/%zu, "
              "registry %zu/%zu (expected %lld, %lld)%s\n",
              run + 1, bareFirst ? "bare" : "snapshot", s.files, b1.total, b2.total, sn.total, an.total,
              s.shuffled.back().total, bf > 0 ? sn.files / bf : 0.0, bf > 0 ? an.files / bf : 0.0,
              br > 0 ? sn.registry / br : 0.0, br > 0 ? an.registry / br : 0.0, found.files, foundShuffled.files,
              found.registry, foundShuffled.registry, kExpectFiles, kExpectRegistry, right ? "" : "  WRONG");
  s.correct = s.correct && right;
  return true;
}

double MedianTotal(const std::vector<Phases>& v) {
  std::vector<double> t;
  for (const Phases& p : v) t.push_back(p.total);
  return Median(t);
}

SizeResult Summarise(const SizeRuns& s) {
  SizeResult result;
  result.files = s.files;
  result.entries = s.counts.entries();
  result.bare = MedianTotal(s.bare);
  result.snapshot = MedianTotal(s.snapshot);
  result.analysis = MedianTotal(s.analysis);
  result.shuffled = MedianTotal(s.shuffled);
  std::printf("size %lld (%lld entries), medians of %zu runs:\n", s.files, result.entries, s.snapshot.size());
  PrintLine("bare walk", s.bare, 0, result.entries);
  PrintLine("snapshot (goal <= 1.5)", s.snapshot, result.bare, result.entries, &s.bare);
  PrintLine("analysis (goal <= 2)", s.analysis, result.bare, result.entries, &s.bare);
  PrintLine("analysis, order changed", s.shuffled, result.bare, result.entries, &s.bare);
  if (!s.correct) std::printf("  the analysis did not find exactly the setup's additions\n");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (runs < 1) runs = 1;
  std::vector<long long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1000LL, std::atoll(argv[i])));
  if (sizes.empty()) sizes = {50000, 200000};
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const int levels = static_cast<int>(sizes.size());

  // ---- Generation: the largest tree, each smaller one inside the next ----
  if (GetFileAttributesA(kTreeRoot) != INVALID_FILE_ATTRIBUTES) {
    std::printf("%s exists already: run in a fresh prefix\n", kTreeRoot);
    return 1;
  }
  CreateDirectoryA("C:\\MonitorBench", nullptr);
  double start = Now();
  long long madeFiles = 0, madeKeys = 0;
  for (int level = levels - 1; level >= 0; --level) {
    long long own = sizes[level] - (level > 0 ? sizes[level - 1] : 0);
    if (!GenerateFiles(LevelPath(kTreeRoot, level, levels), own, madeFiles) ||
        !GenerateKeys(LevelPath(kKeyRoot, level, levels), own / 4, madeKeys)) {
      std::printf("generation failed\n");
      return 1;
    }
  }
  std::printf("generated %lld files and %lld keys with %lld values in %.0f s\n", madeFiles, madeKeys, 3 * madeKeys,
              (Now() - start) / 1000.0);

  // ---- Each size: snapshot and analysis against the bare walk ----
  // The sizes take turns within each run, so that a load on the machine that
  // changes over the minutes of the benchmark meets every size alike.
  std::vector<SizeRuns> sizeRuns;
  for (int level = 0; level < levels; ++level) sizeRuns.push_back(PrepareSize(sizes[level], level, levels));
  for (int run = 0; run < runs; ++run)
    for (SizeRuns& s : sizeRuns)
      if (!RunOnce(s, run)) return 1;
  std::vector<SizeResult> results;
  bool correct = true;
  for (const SizeRuns& s : sizeRuns) {
    results.push_back(Summarise(s));
    correct = correct && s.correct;
  }

  // ---- Per entry as the tree grows ----
  std::printf("per entry (us):   %10s %10s %10s %14s\n", "bare", "snapshot", "analysis", "order changed");
  for (const SizeResult& r : results) {
    double e = static_cast<double>(std::max(1LL, r.entries)) / 1000.0;
    std::printf("  %8lld files %10.2f %10.2f %10.2f %14.2f\n", r.files, r.bare / e, r.snapshot / e, r.analysis / e,
                r.shuffled / e);
  }
  if (results.size() >= 2) {
    const SizeResult &a = results.front(), &b = results.back();
    auto growth = [&](double small, double large) {
      return small > 0 ? (large / static_cast<double>(b.entries)) / (small / static_cast<double>(a.entries)) : 0.0;
    };
    std::printf("per-entry time, largest size against smallest: bare %.3f, snapshot %.3f, analysis %.3f, order "
                "changed %.3f (flat: about 1)\n",
                growth(a.bare, b.bare), growth(a.snapshot, b.snapshot), growth(a.analysis, b.analysis),
                growth(a.shuffled, b.shuffled));
    auto relative = [&](double small, double large) {
      return a.bare > 0 && b.bare > 0 && small > 0 ? (large / b.bare) / (small / a.bare) : 0.0;
    };
    std::printf("ratio to the bare walk, largest size against smallest: snapshot %.3f, analysis %.3f, order changed "
                "%.3f (flat: about 1)\n",
                relative(a.snapshot, b.snapshot), relative(a.analysis, b.analysis), relative(a.shuffled, b.shuffled));
  }
  // Nothing of the monitor's is left: the snapshot, the last result and the
  // data folder go; the tree and the volatile keys go with the prefix.
  uninstall::ClearSnapshot(kDataDir);
  const std::string temp = std::string(kDataDir) + "\\Temp";
  uninstall::DeletePlainFiles(temp);
  RemoveDirectoryA(temp.c_str());
  RemoveDirectoryA(kDataDir);
  return correct ? 0 : 1;
}
