// Measures the startup listing and the services listing against bare loops of
// the same system calls, and prints the ratios. Not a test: run it by hand
// under Wine (scripts/wine-test.sh build/tests/engine_speed.exe).
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "procs/services.h"
#include "startup/startup.h"
#include "support/testenv.h"
#include "ui/helpers.h"

namespace {

// Converts the performance counter to seconds, querying the counter frequency on every call.
double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Runs f the given number of times and keeps the shortest duration, so that one slow run (cold
// caches, first COM load) does not skew the ratio. The 1e9 seed is replaced by any real run; with
// zero rounds, 1e9 is returned.
template <class F>
double Best(int rounds, F f) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    double t = Now();
    f();
    best = std::min(best, Now() - t);
  }
  return best;
}

// A baseline for the startup listing. It counts every shortcut whose file loads and whose stored
// path can be read, plus every value under the key, with no further checks.
size_t BareStartupRead(const std::string& folder, HKEY root, const std::string& key) {
  size_t n = 0;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Subfolders, including "." and "..", are not shortcuts and are skipped.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      IShellLinkA* link = nullptr;
      // A new ShellLink object is created for each file; this relies on main having called
      // CoInitialize.
      if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
          std::string path = folder + "\\" + data.cFileName;
          wchar_t wide[MAX_PATH];
          MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
          char target[MAX_PATH];
          if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
              SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)))
            ++n;
          file->Release();
        }
        link->Release();
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) == ERROR_SUCCESS) {
    // Any error from RegEnumValueA ends the count, including a value name or value longer than
    // these 600-byte buffers.
    char name[600];
    BYTE value[600];
    for (DWORD i = 0;; ++i) {
      DWORD ns = sizeof(name), vs = sizeof(value);
      if (RegEnumValueA(k, i, name, &ns, nullptr, nullptr, value, &vs) != ERROR_SUCCESS) break;
      ++n;
    }
    RegCloseKey(k);
  }
  return n;
}

// A baseline for the services listing: a single enumeration call, followed by a configuration
// query and a description query for each service.
size_t BareServices() {
  size_t n = 0;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  std::vector<BYTE> list(256 * 1024), config(8192), description(8192);
  DWORD needed = 0, count = 0, resume = 0;
  // The type mask is the same one passed to procs::EnumerateServices, so both listings cover the
  // same services. A failing call counts nothing.
  if (EnumServicesStatusExA(manager, SC_ENUM_PROCESS_INFO, 0x30, SERVICE_STATE_ALL, list.data(),
                            static_cast<DWORD>(list.size()), &needed, &count, &resume, nullptr)) {
    auto* entries = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSA*>(list.data());
    for (DWORD i = 0; i < count; ++i) {
      SC_HANDLE service = OpenServiceA(manager, entries[i].lpServiceName, SERVICE_QUERY_CONFIG);
      if (!service) continue;
      // The results are not checked; only the time spent on these queries matters.
      QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data()), 8192, &needed);
      QueryServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, description.data(), 8192, &needed);
      CloseServiceHandle(service);
      ++n;
    }
  }
  CloseServiceHandle(manager);
  return n;
}

}  // namespace

// Builds a fixture of 100 shortcuts and 100 Run values under a test key in HKEY_CURRENT_USER. It
// then prints the engine's time against the bare loops for startup entries and for services.
int main() {
  CoInitialize(nullptr);
  testenv::TempDir temp;
  std::string folder = temp / "Startup";
  CreateDirectoryA(folder.c_str(), nullptr);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  for (int i = 0; i < 100; ++i) {
    // Odd i points to notepad in the Windows folder and even i to a path that does not exist; for
    // example, i=4 gives C:\gone\missing4.exe.
    std::string target = i % 2 ? std::string(windows) + "\\notepad.exe" : "C:\\gone\\missing" + std::to_string(i) + ".exe";
    CreateLink(target.c_str(), "x", (folder + "\\link" + std::to_string(i) + ".lnk").c_str());
  }
  const std::string base = "Software\\KelvaneTest\\speed";
  HKEY root = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr);
  HKEY run = nullptr;
  RegCreateKeyExA(root, "CV\\Run", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr);
  for (int i = 0; i < 100; ++i) {
    std::string data = "C:\\prog\\tool" + std::to_string(i) + ".exe /x";
    RegSetValueExA(run, ("Value" + std::to_string(i)).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
  }
  RegCloseKey(run);

  // Points the engine at the test fixture. The common startup folder is never created, both
  // registry roots share the test key, and runBase "CV" matches the "CV\\Run" key of the bare
  // read.
  startup::Places places;
  places.userStartup = folder;
  places.commonStartup = temp / "none";
  places.userRoot = places.machineRoot = root;
  places.runBase = "CV";
  places.winIni = temp / "kvwin.ini";
  // Only switches 0 and 2 are set; the rest stay false from the value-initialization.
  startup::LocationSwitches shown{};
  shown[0] = shown[2] = true;

  size_t listed = 0, bare = 0;
  double engine = Best(10, [&] {
    listed = 0;
    startup::ListEntries(places, shown, [&](const startup::Entry&) { ++listed; });
  });
  double plain = Best(10, [&] { bare = BareStartupRead(folder, root, "CV\\Run"); });
  // A single round timing GetLinkTarget over all 100 shortcuts, reported as a separate figure.
  double resolving = Best(1, [&] {
    std::string target;
    for (int i = 0; i < 100; ++i) GetLinkTarget((folder + "\\link" + std::to_string(i) + ".lnk").c_str(), target);
  });
  std::printf("startup list: %zu entries %.1f ms, bare read %zu entries %.1f ms, ratio %.2f; "
              "resolving the 100 shortcuts alone %.1f ms\n",
              listed, engine * 1000, bare, plain * 1000, engine / plain, resolving * 1000);

  size_t services = 0, bareServices = 0;
  double serviceEngine = Best(5, [&] {
    services = 0;
    procs::EnumerateServices(0x30, [&](const procs::ServiceRow&) { ++services; });
  });
  double serviceBare = Best(5, [&] { bareServices = BareServices(); });
  std::printf("services list: %zu services %.1f ms, bare loop %zu services %.1f ms, ratio %.2f\n", services,
              serviceEngine * 1000, bareServices, serviceBare * 1000, serviceEngine / serviceBare);

  // The handle is closed first, and the keys are deleted deepest first because RegDeleteKeyA does
  // not remove a key that still has subkeys.
  RegCloseKey(root);
  RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\CV\\Run").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (base + "\\CV").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, base.c_str());
  CoUninitialize();
  return 0;
}
