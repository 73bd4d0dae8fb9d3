// Times the New-menu and file-type fills over 5,000 seeded extension keys and
// 5,000 class keys against bare walks that make the same key opens. Prints the
// times and ratios; seeds and removes HKCU\Software\KelvaneTest\tweaks\bench.
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tweaks/lists.h"

namespace {

// Every key the benchmark writes lies under this HKCU path, which main deletes before seeding and
// again at the end.
const char* kRoot = "Software\\KelvaneTest\\tweaks\\bench";

// Creates the key and any missing parents, then writes a string value; the size counts the
// terminating null. A key that cannot be created is skipped without notice.
void Set(const std::string& key, const char* name, const std::string& text) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) == 0) {
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(k);
  }
}

// Seconds from the performance counter; only differences between two calls are used.
double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

// True when the key opens for reading; the handle is closed at once.
bool Opens(HKEY root, const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != 0) return false;
  RegCloseKey(k);
  return true;
}

// The opens the New-menu fill makes on every key (the extension, its ShellNew
// key, its class's ShellNew key), without reading ShellNew values or making rows.
void BareNewMenuWalk(const std::string& base) {
  HKEY root = nullptr;
  RegOpenKeyExA(HKEY_CURRENT_USER, base.c_str(), 0, KEY_READ, &root);
  char name[601];
  for (DWORD i = 0;; ++i) {
    // The length must be reset on each pass because RegEnumKeyExA overwrites it; the loop ends at
    // the first failing index, normally when there are no more subkeys.
    DWORD len = sizeof name;
    if (RegEnumKeyExA(root, i, name, &len, nullptr, nullptr, nullptr, nullptr) != 0) break;
    HKEY e = nullptr;
    if (RegOpenKeyExA(root, name, 0, KEY_READ, &e) != 0) continue;
    Opens(e, "ShellNew");
    char cls[601];
    DWORD size = sizeof cls;
    if (RegQueryValueExA(e, "", nullptr, nullptr, reinterpret_cast<BYTE*>(cls), &size) == 0 && cls[0])
      Opens(e, std::string(cls) + "\\ShellNew");
    RegCloseKey(e);
  }
  RegCloseKey(root);
}

void BareFileTypeWalk(const std::string& base) {
  HKEY root = nullptr;
  RegOpenKeyExA(HKEY_CURRENT_USER, base.c_str(), 0, KEY_READ, &root);
  char name[601];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(root, i, name, &len, nullptr, nullptr, nullptr, nullptr) != 0) break;
    // Keeps only names that contain "file" in any case and have no dot, so "c0007file" is walked
    // and ".e0007" is not.
    if (!StrStrIA(name, "file") || std::strchr(name, '.')) continue;
    HKEY shell = nullptr;
    if (RegOpenKeyExA(root, (std::string(name) + "\\Shell").c_str(), 0, KEY_READ, &shell) != 0) continue;
    char verb[601];
    // Verbs are only enumerated, never opened; each seeded class has two, open and extract.
    for (DWORD j = 0;; ++j) {
      DWORD vlen = sizeof verb;
      if (RegEnumKeyExA(shell, j, verb, &vlen, nullptr, nullptr, nullptr, nullptr) != 0) break;
    }
    RegCloseKey(shell);
  }
  RegCloseKey(root);
}

// Best of seven runs of each, alternating, so that load from elsewhere hits both alike.
template <class F, class G>
void BestOfBoth(F f, G g, double& bestF, double& bestG) {
  // Starting at 1e9 lets the first run set both bests.
  bestF = bestG = 1e9;
  for (int run = 0; run < 7; ++run) {
    double t = Now();
    f();
    t = Now() - t;
    if (t < bestF) bestF = t;
    t = Now();
    g();
    t = Now() - t;
    if (t < bestG) bestG = t;
  }
}

}  // namespace

int main() {
  const std::string base = kRoot;
  // Clears what an interrupted earlier run may have left, so the row counts come only from this
  // seeding.
  SHDeleteKeyA(HKEY_CURRENT_USER, kRoot);
  char buf[64];
  for (int i = 0; i < 5000; ++i) {
    // For i = 7 this gives ".e0007"; buf then holds "c0007file", which is both the extension's
    // class and the class key created below.
    std::snprintf(buf, sizeof buf, ".e%04d", i);
    std::string ext = base + "\\" + buf;
    std::snprintf(buf, sizeof buf, "c%04dfile", i);
    Set(ext, "", buf);
    // Only even extensions get a ShellNew key, 2,500 of the 5,000.
    if (i % 2 == 0) Set(ext + "\\ShellNew", "NullFile", "");
    Set(base + "\\" + buf, "", "Document");
    Set(base + "\\" + buf + "\\Shell\\open", "", "");
    Set(base + "\\" + buf + "\\Shell\\extract", "", "");
  }
  tweaks::Place place{HKEY_CURRENT_USER, base};
  size_t newRows = 0, typeRows = 0;
  double newMenu, bareNew, types, bareTypes;
  BestOfBoth([&] { newRows = tweaks::ListNewMenuItems(place).size(); }, [&] { BareNewMenuWalk(base); }, newMenu,
             bareNew);
  BestOfBoth([&] { typeRows = tweaks::ListFileTypeActions(place).size(); }, [&] { BareFileTypeWalk(base); }, types,
             bareTypes);
  // A ratio above 1 means the fill took longer than its bare walk.
  std::printf("New-menu fill  %.1f ms (%zu rows), bare walk %.1f ms, ratio %.2f\n", newMenu * 1000, newRows,
              bareNew * 1000, newMenu / bareNew);
  std::printf("File-type fill %.1f ms (%zu rows), bare walk %.1f ms, ratio %.2f\n", types * 1000, typeRows,
              bareTypes * 1000, types / bareTypes);
  SHDeleteKeyA(HKEY_CURRENT_USER, kRoot);
  return 0;
}
