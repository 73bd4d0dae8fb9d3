// Registry scan and removal against the bare work they cannot avoid, on a
// generated registry: alternating runs, medians and their ratios.
//   scanreg_bench [KEYS] [RUNS] [REMOVALS]
// KEYS keys (half under HKCU\Software\KelvaneBench, half under
// HKLM\Software\KelvaneBench) with four values each; about a tenth of the
// values name paths, some missing, many repeated. The generated keys are
// deleted at the end.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "scanreg/regremove.h"
#include "scanreg/regscan.h"
#include "ui/win32_handles.h"
#include "bench_timing.h"

namespace {

using bench::Median;
using bench::Now;

const char kBenchKey[] = "Software\\KelvaneBench";

// The pool of paths the values name: existing system files and folders, and
// files that were never there. 400 distinct paths, so most are repeated.
std::vector<std::string> PathPool() {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string win = windows;
  const char* present[] = {"\\system32\\kernel32.dll", "\\system32\\user32.dll", "\\system32\\gdi32.dll",
                           "\\system32\\advapi32.dll", "\\system32\\shell32.dll", "\\system32\\comctl32.dll",
                           "\\notepad.exe",           "\\regedit.exe",          "\\system32",
                           "\\Fonts"};
  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i) {
    if (i % 4 == 0) {
      pool.push_back("C:\\Program Files\\Gone Vendor " + std::to_string(i % 37) + "\\tool" + std::to_string(i) +
                     ".exe");
    } else {
      pool.push_back(win + present[i % 10]);
    }
  }
  return pool;
}

// Creates `keys` keys below root\Software\KelvaneBench: vendors of products of
// leaf keys, four values per key.
bool Generate(HKEY root, int keys, const std::vector<std::string>& pool, unsigned& seed, int& made) {
  const int leavesPerProduct = 50, productsPerVendor = 30;
  const std::string longText(300, 'x');  // more than 260 bytes: skipped by both walks
  made = 0;
  for (int v = 0; made < keys; ++v) {
    for (int p = 0; p < productsPerVendor && made < keys; ++p) {
      std::string product = std::string(kBenchKey) + "\\Vendor" + std::to_string(v) + "\\Product" + std::to_string(p);
      for (int l = 0; l < leavesPerProduct && made < keys; ++l) {
        std::string path = product + "\\Key" + std::to_string(l);
        HKEY raw = nullptr;
        if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr) != ERROR_SUCCESS)
          return false;
        win::RegKey key(raw);
        ++made;
        for (int i = 0; i < 4; ++i) {
          seed = seed * 1103515245u + 12345u;
          unsigned r = (seed >> 8) % 100;
          std::string name = "Value" + std::to_string(i);
          if (r < 10) {  // a path in the data, now and then in the name too
            const std::string& target = pool[(seed >> 4) % pool.size()];
            if (r == 0) name = target;
            RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                           static_cast<DWORD>(target.size() + 1));
          } else if (r < 40) {
            DWORD d = seed;
            RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof d);
          } else if (r < 43) {
            RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(longText.c_str()),
                           static_cast<DWORD>(longText.size() + 1));
          } else {
            std::string text = "setting " + std::to_string(seed % 100000);
            RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
          }
        }
      }
    }
  }
  return true;
}

// The least a walk of the same keys must do: open each key, read its values
// into a 260-byte buffer, list its subkeys breadth first; and probe each
// distinct path once. (No per-key size query: the scan does not make one.)
struct BareWalk {
  std::unordered_set<std::string> probed;
  long long keys = 0, values = 0, missing = 0;

  static bool LooksLikePath(const std::string& s) {
    return s.size() > 3 && s[1] == ':' && s[2] == '\\' && ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z');
  }

  void Probe(std::string s) {
    if (!LooksLikePath(s)) return;
    CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
    if (!probed.insert(s).second) return;
    if (GetFileAttributesA(s.c_str()) == INVALID_FILE_ATTRIBUTES) ++missing;
  }

  void Walk(HKEY root, const std::string& start) {
    std::vector<std::string> queue{start};
    std::vector<char> name(16384);
    BYTE data[260];
    for (size_t next = 0; next < queue.size(); ++next) {
      std::string path = queue[next];
      HKEY raw = nullptr;
      if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) continue;
      win::RegKey key(raw);
      ++keys;
      for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size()), type = 0, size = sizeof data;
        LONG rc = RegEnumValueA(key.get(), i, name.data(), &nameSize, nullptr, &type, data, &size);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        ++values;
        if (type != REG_SZ) continue;
        Probe(std::string(name.data(), nameSize));
        Probe(std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size)));
      }
      for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        LONG rc = RegEnumKeyExA(key.get(), i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        queue.push_back(path.empty() ? std::string(name.data(), nameSize)
                                     : path + "\\" + std::string(name.data(), nameSize));
      }
    }
  }

  // The same trees as the scan of rows 0, 1 and 10.
  void Run() {
    Walk(HKEY_USERS, "");
    Walk(HKEY_CURRENT_USER, "Software");
    Walk(HKEY_LOCAL_MACHINE, "Software");
    Walk(HKEY_CLASSES_ROOT, "");
  }
};

double BareRun(long long& keys, long long& missing) {
  double start = Now();
  BareWalk walk;
  walk.Run();
  double ms = Now() - start;
  keys = walk.keys;
  missing = walk.missing;
  return ms;
}

double ScanRun(long long& findings) {
  scanreg::ScanSettings settings;
  settings.categories[scanreg::kValueNames] = true;
  settings.categories[scanreg::kValueData] = true;
  settings.categories[scanreg::kClassesRootWalk] = true;
  scanreg::ScanCallbacks callbacks;
  long long n = 0;
  callbacks.onFinding = [&n](const scanreg::Finding&) { ++n; };
  double start = Now();
  scanreg::ScanRegistry(settings, callbacks, nullptr);
  double ms = Now() - start;
  findings = n;
  return ms;
}

// Starts the registry editor with `parameters` and waits for it.
bool RunEditor(const std::string& parameters, const std::string& folder) {
  std::string command = "regedit.exe " + parameters;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    return false;
  win::Handle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  return true;
}

std::string TempFolder(const char* name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::atoi(argv[1]) : 150000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  int removals = argc > 3 ? std::atoi(argv[3]) : 20;
  if (keys < 2000) keys = 2000;  // the removal rows need Vendor0 of both roots
  if (runs < 1) runs = 1;
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  // ---- Generation ----
  std::vector<std::string> pool = PathPool();
  unsigned seed = 12345;
  int madeUser = 0, madeMachine = 0;
  double start = Now();
  if (!Generate(HKEY_CURRENT_USER, keys / 2, pool, seed, madeUser) ||
      !Generate(HKEY_LOCAL_MACHINE, keys - keys / 2, pool, seed, madeMachine)) {
    std::printf("generation failed\n");
    return 1;
  }
  std::printf("generated %d keys, %d values in %.0f ms\n", madeUser + madeMachine, 4 * (madeUser + madeMachine),
              Now() - start);

  // ---- Scan of rows 0, 1 and 10 against the bare walk, alternating ----
  std::vector<double> scan, bare;
  long long findings = 0, walked = 0, missing = 0;
  ScanRun(findings);  // warm-up: both runs then meet the same caches
  BareRun(walked, missing);
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      scan.push_back(ScanRun(findings));
      bare.push_back(BareRun(walked, missing));
    } else {
      bare.push_back(BareRun(walked, missing));
      scan.push_back(ScanRun(findings));
    }
    std::printf("run %d: scan %.0f ms, bare walk %.0f ms\n", i + 1, scan.back(), bare.back());
  }
  double scanMs = Median(scan), bareMs = Median(bare);
  std::printf("keys walked %lld, distinct missing paths %lld, findings %lld\n", walked, missing, findings);
  std::printf("scan rows 0,1,10: median %.0f ms; bare walk + probes: median %.0f ms; ratio %.3f (goal <= 1.1)\n",
              scanMs, bareMs, bareMs > 0 ? scanMs / bareMs : 0.0);

  // ---- Removal with undo against bare exports of the same keys ----
  // Half the rows are values, half whole keys; for each, a bare export of the
  // key first, then the removal (which exports it again and deletes).
  std::string undoFolder = TempFolder("KelvaneBenchUndo");
  std::string exportFolder = TempFolder("KelvaneBenchExport");
  scanreg::UndoSet set(undoFolder, "InvalidEntries-", true);
  {  // untimed: the removal learns once whether the editor takes ANSI exports
    scanreg::DeleteValueWithUndo(set, HKEY_CURRENT_USER, std::string(kBenchKey) + "\\Vendor0\\Product0\\Key49",
                                 "Value0", scanreg::UndoFilePrefix("Scan", HKEY_CURRENT_USER), 0);
  }
  double removeMs = 0, exportMs = 0;
  int removed = 0;
  for (int i = 0; i < removals; ++i) {
    HKEY root = i % 2 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    std::string path = std::string(kBenchKey) + "\\Vendor0\\Product" + std::to_string(1 + i / 2) + "\\Key" +
                       std::to_string(i % 40);
    std::string full = std::string(root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") + path;
    std::string file = exportFolder + "\\bare" + std::to_string(i) + ".reg";
    double t = Now();
    RunEditor("/E \"" + file + "\" \"" + full + "\"", exportFolder);
    exportMs += Now() - t;
    std::string prefix = scanreg::UndoFilePrefix("Scan", root);
    t = Now();
    scanreg::RemoveStatus status =
        i % 4 < 2 ? scanreg::DeleteValueWithUndo(set, root, path, "Value1", prefix, i + 1)
                  : scanreg::DeleteKeyTreeWithUndo(set, root, path, prefix, i + 1);
    removeMs += Now() - t;
    if (scanreg::Succeeded(status)) ++removed;
  }
  if (removals > 0)
    std::printf("removal: %d of %d rows removed with undo in %.0f ms; %d bare exports in %.0f ms; ratio %.3f "
                "(goal <= 1.1)\n",
                removed, removals, removeMs, removals, exportMs, exportMs > 0 ? removeMs / exportMs : 0.0);

  // ---- Clean-up ----
  SHDeleteKeyA(HKEY_CURRENT_USER, kBenchKey);
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kBenchKey);
  return 0;
}
