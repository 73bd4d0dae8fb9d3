// Benchmark of the Scan Files engine (run by hand, not a test):
//   1. the mask search over a generated tree of 10,000 folders and 100,000
//      files, against a bare walk that lists each folder once, matches the
//      names in memory and opens each match once; five masks giving 1,000,
//      10,000 and 50,000 finds, so the time per find can be compared;
//   2. removal to the Recycle Bin against a bare loop of the same shell file
//      operations.
// Usage: scanfiles_bench.exe [removal files, default 2000] [remove: removal only]
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "scanfiles/remove_engine.h"
#include "scanfiles/scan_engine.h"
#include "ui/helpers.h"

using namespace scanfiles;

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

void Touch(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// 100 top folders x 99 subfolders + the 100 tops = 10,000 folders, 10 files each:
// file 0 ".k1" in every tenth folder (else ".x0"), file 1 ".tmp", files 2-6
// ".f50", files 7-9 ".txt".
void MakeTree(const std::string& root) {
  CreateDirectoryA(root.c_str(), nullptr);
  auto fill = [](const std::string& folder, int index) {
    Touch(folder + "\\f0" + (index % 10 == 0 ? ".k1" : ".x0"));
    Touch(folder + "\\f1.tmp");
    for (int k = 2; k <= 6; ++k) Touch(folder + "\\f" + std::to_string(k) + ".f50");
    for (int k = 7; k <= 9; ++k) Touch(folder + "\\f" + std::to_string(k) + ".txt");
  };
  int index = 0;
  for (int top = 0; top < 100; ++top) {
    std::string t = root + "\\t" + std::to_string(top);
    CreateDirectoryA(t.c_str(), nullptr);
    fill(t, index++);
    for (int sub = 0; sub < 99; ++sub) {
      std::string s = t + "\\s" + std::to_string(sub);
      CreateDirectoryA(s.c_str(), nullptr);
      fill(s, index++);
    }
  }
}

// The least the search must do, measured against it: list each folder once,
// lower each name once and match it against the masks in memory, and open
// each match once for reading (the search keeps only files it can open).
size_t BareWalk(const std::string& root, const std::vector<std::string>& masks) {
  std::vector<std::string> lowerMasks;
  for (std::string m : masks) {
    CharLowerBuffA(&m[0], static_cast<DWORD>(m.size()));
    lowerMasks.push_back(m.substr(1));  // every mask here is "*.ext": keep ".ext"
  }
  size_t matches = 0;
  std::deque<std::string> queue{root};
  WIN32_FIND_DATAA d;
  std::string lower;
  while (!queue.empty()) {
    std::string folder = queue.front();
    queue.pop_front();
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (strcmp(d.cFileName, ".") != 0 && strcmp(d.cFileName, "..") != 0)
          queue.push_back(folder + "\\" + d.cFileName);
        continue;
      }
      lower = d.cFileName;
      CharLowerBuffA(&lower[0], static_cast<DWORD>(lower.size()));
      for (const std::string& ext : lowerMasks) {
        if (lower.size() < ext.size() || lower.compare(lower.size() - ext.size(), ext.size(), ext) != 0) continue;
        HANDLE f = CreateFileA((folder + "\\" + d.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
          CloseHandle(f);
          ++matches;
        }
        break;
      }
    } while (FindNextFileA(h, &d));
    FindClose(h);
  }
  return matches;
}

struct Counter : SearchSink {
  std::vector<Find> finds;
  void OnFind(const Find& f) override { finds.push_back(f); }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int removalFiles = argc > 1 ? std::atoi(argv[1]) : 2000;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string root = std::string(temp) + "sfbench_tree";
  double t0 = Now();
  bool searchPart = !(argc > 2 && std::string(argv[2]) == "remove");
  if (searchPart && GetFileAttributesA((root + "\\t99\\s98\\f9.txt").c_str()) == INVALID_FILE_ATTRIBUTES)
    MakeTree(root);
  std::printf("tree ready in %.1f s: %s\n", Now() - t0, root.c_str());

  const char* sets[][5] = {{"*.k1", "*.q1", "*.q2", "*.q3", "*.q4"},
                           {"*.tmp", "*.q1", "*.q2", "*.q3", "*.q4"},
                           {"*.f50", "*.q1", "*.q2", "*.q3", "*.q4"}};
  if (searchPart) BareWalk(root, {"*.q9"});  // warm the caches
  for (auto& set : sets) {
    if (!searchPart) break;
    std::vector<std::string> masks(set, set + 5);
    SearchSettings s;
    s.roots = {root};
    for (const std::string& m : masks) s.masks.push_back({m, "", true});
    std::vector<double> bare, engine;
    size_t bareMatches = 0, finds = 0;
    for (int run = 0; run < 5; ++run) {
      auto timeBare = [&] {
        double a = Now();
        bareMatches = BareWalk(root, masks);
        bare.push_back(Now() - a);
      };
      auto timeSearch = [&] {
        Counter c;
        double a = Now();
        RunSearch(s, c, nullptr);
        engine.push_back(Now() - a);
        finds = c.finds.size();
      };
      // Each side runs first in every other run, so neither meets warmer caches.
      if (run % 2 == 0) { timeSearch(); timeBare(); } else { timeBare(); timeSearch(); }
    }
    double b = Median(bare), e = Median(engine);
    std::printf("masks %-6s finds %6zu (bare %6zu): bare walk %.3f s, search %.3f s, ratio %.2f, %.1f us per find\n",
                set[0], finds, bareMatches, b, e, e / b, 1e6 * e / double(finds));
  }

  // Removal: the same number of files through the engine and through a bare
  // loop of the same shell operation, names distinct so the Recycle Bin never
  // has to rename, in alternating order.
  std::string rem = std::string(temp) + "sfbench_remove";
  CreateDirectoryA(rem.c_str(), nullptr);
  // The bench fills the Recycle Bin with thousands of files; it empties it
  // afterwards, but only when the bin held nothing of anyone else's before.
  SHQUERYRBINFO bin = {};
  bin.cbSize = sizeof bin;
  bool binWasEmpty = SUCCEEDED(SHQueryRecycleBinA(nullptr, &bin)) && bin.i64NumItems == 0;
  {
    // The first removal of a session sets up the Recycle Bin: keep it out of the figures.
    std::string warm = rem + "\\warm.tmp";
    Touch(warm);
    FileOp(warm.c_str(), FO_DELETE, FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI);
  }
  double bareTotal = 0, engineTotal = 0;
  size_t removed = 0, kept = 0;
  const int rounds = 4;
  for (int round = 0; round < rounds; ++round) {
    std::string tag = std::to_string(round);
    std::string engineDir = rem + "\\engine" + tag, bareDir = rem + "\\bare" + tag;
    CreateDirectoryA(engineDir.c_str(), nullptr);
    CreateDirectoryA(bareDir.c_str(), nullptr);
    std::vector<std::string> bareFiles;
    for (int i = 0; i < removalFiles / rounds; ++i) {
      Touch(engineDir + "\\e" + tag + "_" + std::to_string(i) + ".tmp");
      bareFiles.push_back(bareDir + "\\b" + tag + "_" + std::to_string(i) + ".tmp");
      Touch(bareFiles.back());
    }
    // Both sets are found by the search first, as the page's rows would be.
    SearchSettings js;
    js.junkFolders = true;
    js.junk = {{engineDir, "junk", true}, {bareDir, "junk", true}};
    Counter found;
    RunSearch(js, found, nullptr);
    found.finds.resize(found.finds.size() / 2);
    auto bare = [&] {
      double a = Now();
      for (const std::string& f : bareFiles)
        FileOp(f.c_str(), FO_DELETE, FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI);
      bareTotal += Now() - a;
    };
    auto engine = [&] {
      double a = Now();
      RemoveSummary r = RemoveFinds(found.finds, RemoveMode::RecycleBin, "", {}, nullptr);
      engineTotal += Now() - a;
      removed += r.removed;
      kept += r.skipped + r.failed + r.refused;
    };
    double bareBefore = bareTotal, engineBefore = engineTotal;
    if (round % 2 == 0) { engine(); bare(); } else { bare(); engine(); }
    std::printf("  round %d: bare %.3f s, engine %.3f s\n", round, bareTotal - bareBefore,
                engineTotal - engineBefore);
    RemoveDirectoryA(engineDir.c_str());
    RemoveDirectoryA(bareDir.c_str());
  }
  std::printf("recycle %d files each: bare loop %.3f s, engine %.3f s (removed %zu, kept %zu), ratio %.2f\n",
              removalFiles, bareTotal, engineTotal, removed, kept, engineTotal / bareTotal);
  RemoveDirectoryA(rem.c_str());
  if (binWasEmpty)
    SHEmptyRecycleBinA(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
  else
    std::printf("the Recycle Bin held other files before the bench: the bench's files are left in it\n");
  return 0;
}
