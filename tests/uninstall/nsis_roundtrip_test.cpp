// The installation monitor against a real setup program: a small NSIS script
// of our own (fixtures/roundtrip.nsi), built at build time with makensis and
// run silently in the throwaway prefix. Snapshot, setup, analysis, filing:
// the record lists exactly what the setup added. Uninstalling the record
// through the registry deletion with undo removes every file, key and value
// it added and changes nothing else; a file the user saved into the
// installed folder afterwards survives with its folder.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "support/testenv.h"
#include "uninstall/monitor.h"
#include "uninstall/record.h"
#include "uninstall/textlines.h"
#include "uninstall/undo_remover.h"
#include "uninstall/uninstall_testutil.h"

using testenv::TempDir;
using namespace uninstall;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Sorted ignoring case, like the record's lists.
std::vector<std::string> SortedNoCase(std::vector<std::string> v) {
  std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return v;
}

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

// Every key and named value below `hive`\`keyPath`, each value with its type
// and data bytes, sorted.
std::vector<std::string> RegistryState(HKEY hive, const std::string& keyPath) {
  std::vector<std::string> out;
  WalkRegistry(
      hive, keyPath, [&](const std::string& t) { out.push_back(t); },
      [&](const std::string& t, const std::string& v) {
        std::string line = t + "]" + v + "=";
        HKEY key = nullptr;
        std::string path = t.substr(0, t.size() - 1);
        if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
          DWORD type = 0, size = 0;
          std::vector<BYTE> data;
          if (RegQueryValueExA(key, v.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            data.resize(size + 1);
            RegQueryValueExA(key, v.c_str(), nullptr, &type, data.data(), &size);
            data.resize(size);
          }
          RegCloseKey(key);
          char hex[4];
          line += std::to_string(type) + ":";
          for (BYTE b : data) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            line += hex;
          }
        }
        out.push_back(line);
      },
      nullptr);
  std::sort(out.begin(), out.end());
  return out;
}

// Wine mirrors every new shortcut into the host's menus (a ".menu" file
// outside the prefix) and notes the host file below this key, with the
// shortcut's path as data, shortly after the shortcut is saved. That is
// Wine's bookkeeping, not the setup's.
const char kMenuFiles[] = "Software\\Wine\\MenuFiles";

// True when Wine's menu builder may run: under Wine, unless the session
// turned it off (the project's test scripts do, since it writes late and at
// an unpredictable moment under load).
bool MenuBuilderRuns() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return false;
  char overrides[1024] = "";
  GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof overrides);
  return Lower(overrides).find("winemenubuilder.exe=d") == std::string::npos;
}

// Names of the values below kMenuFiles whose data is `shortcut`.
std::vector<std::string> HostMenuEntries(const std::string& shortcut) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMenuFiles, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    std::vector<char> name(2048), data(2048);
    DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size() - 1), type = 0;
    LONG rc = RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                            &dataSize);
    if (rc != ERROR_SUCCESS) break;
    if (type == REG_SZ && Lower(data.data()) == Lower(shortcut)) names.emplace_back(name.data(), nameSize);
  }
  RegCloseKey(key);
  return names;
}

// Removes Wine's mirror of `shortcut`: the host file, its value, and the key
// when the mirror made it.
void RemoveHostMenuEntries(const std::string& shortcut, bool keyWasThere) {
  for (const std::string& name : HostMenuEntries(shortcut)) {
    DeleteFileA(name.c_str());
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMenuFiles, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, name.c_str());
      RegCloseKey(key);
    }
  }
  // A key made since the snapshot holds nothing but the mirror's values.
  if (!keyWasThere) RegDeleteKeyA(HKEY_CURRENT_USER, kMenuFiles);
}

struct SystemState {
  std::vector<std::string> programFiles, startMenu, hkcu, hklm;
};

SystemState Capture(const std::string& programFiles, const std::string& startMenu) {
  return {uttest::TreeListing(programFiles), uttest::TreeListing(startMenu),
          RegistryState(HKEY_CURRENT_USER, "Software\\"), RegistryState(HKEY_LOCAL_MACHINE, "Software\\")};
}

// Runs the setup silently and waits for it to end; true when it ended with 0.
bool RunSilently(const std::string& setup) {
  std::string command = "\"" + setup + "\" /S";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  DWORD wait = WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return wait == WAIT_OBJECT_0 && code == 0;
}

void ExpectSame(const std::vector<std::string>& before, const std::vector<std::string>& after, const char* what) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  EXPECT_TRUE(gone.empty() && added.empty()) << what << ": " << gone.size() << " gone, " << added.size()
                                             << " added; first: " << (gone.empty() ? "" : gone[0]) << " / "
                                             << (added.empty() ? "" : added[0]);
}

}  // namespace

TEST(NsisRoundTrip, RecordListsExactlyTheSetupsAdditionsAndUninstallRemovesThem) {
#ifndef UNINSTALL_NSIS_SETUP
  GTEST_SKIP() << "makensis was not found at build time";
#else
  const std::string setup = testenv::UnixToWin(UNINSTALL_NSIS_SETUP);
  ASSERT_TRUE(PathExists(setup)) << setup;
  const std::string pf = ShellFolder(CSIDL_PROGRAM_FILES), sm = ShellFolder(CSIDL_PROGRAMS);
  ASSERT_FALSE(pf.empty());
  ASSERT_FALSE(sm.empty());
  const std::string app = pf + "\\Fernwick Fixture App", menu = sm + "\\Fernwick Fixture App";
  ASSERT_FALSE(PathExists(app));

  TempDir dir;
  const std::string data = dir / "data";
  MonitorConfig config;
  config.folders = {pf, sm};
  config.registry = {"HKEY_CURRENT_USER\\Software\\", "HKEY_LOCAL_MACHINE\\Software\\"};
  config.excludedFolders = {dir.path()};
  const SystemState before = Capture(pf, sm);
  const bool menuFilesWasThere = uttest::KeyThere(HKEY_CURRENT_USER, kMenuFiles);
  ASSERT_TRUE(TakeSnapshot(data, config, {}));

  ASSERT_TRUE(RunSilently(setup));
  // The uninstaller is the setup's last file.
  ASSERT_TRUE(testenv::WaitFor([&] { return PathExists(app + "\\uninst.exe"); }, 10000));
  if (MenuBuilderRuns()) {
    const std::string shortcut = menu + "\\Fixture.lnk";
    testenv::WaitFor([&] { return !HostMenuEntries(shortcut).empty(); }, 10000);
    RemoveHostMenuEntries(shortcut, menuFilesWasThere);
  }

  AnalysisCounts counts;
  ASSERT_TRUE(Analyse(data, config, {}, &counts));
  std::string record;
  ASSERT_EQ(FileAnalysis(data, "nsis-fixture", &record), FileOutcome::Filed);
  RecordLists lists = LoadRecordLists(record);
  EXPECT_EQ(SortedNoCase(lists.files),
            SortedNoCase({app, app + "\\fixture.txt", app + "\\readme.txt", app + "\\uninst.exe", menu,
                          menu + "\\Fixture.lnk"}));
  const std::string cu = "[HKEY_CURRENT_USER\\Software\\FernwickFixtureApp\\";
  const std::string lm = "[HKEY_LOCAL_MACHINE\\Software\\FernwickFixtureApp\\";
  const std::string un = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         "FernwickFixtureApp\\";
  EXPECT_EQ(SortedNoCase(lists.registry),
            SortedNoCase({cu + "]", cu + "]InstallDir", cu + "Options\\]", cu + "Options\\]Level", lm + "]",
                          lm + "]Path", lm + "]Version", un + "]", un + "]DisplayName", un + "]UninstallString"}));
  EXPECT_EQ(counts.files, lists.files.size());
  EXPECT_EQ(counts.registry, lists.registry.size());
  EXPECT_TRUE(lists.winIni.empty() && lists.systemIni.empty() && lists.autoexec.empty() && lists.config.empty());

  // The user saves a file into the installed folder after the analysis: it
  // survives with its folder, which stays in the record.
  ASSERT_TRUE(testenv::WriteTextFile(app + "\\my notes.txt", "mine"));
  UndoRegistryRemover remover(dir / "undo");
  UninstallOptions options;
  options.backupFolder = dir / "backup";
  RecordRemains remains;
  EXPECT_FALSE(UninstallRecord(record, remover, options, {}, &remains));
  EXPECT_EQ(remains.files, std::vector<std::string>{app});
  EXPECT_TRUE(remains.registry.empty());
  EXPECT_EQ(testenv::ReadTextFile(app + "\\my notes.txt"), "mine");
  EXPECT_EQ(LoadRecordLists(record).files, std::vector<std::string>{app});

  // Once the user's file is gone, the folder goes with the record.
  DeleteFileA((app + "\\my notes.txt").c_str());
  EXPECT_TRUE(UninstallRecord(record, remover, options, {}));
  EXPECT_FALSE(PathExists(record));
  EXPECT_FALSE(PathExists(app));
  EXPECT_FALSE(PathExists(menu));
  EXPECT_FALSE(uttest::KeyThere(HKEY_CURRENT_USER, "Software\\FernwickFixtureApp"));
  EXPECT_FALSE(uttest::KeyThere(HKEY_LOCAL_MACHINE, "Software\\FernwickFixtureApp"));
  EXPECT_FALSE(uttest::KeyThere(HKEY_LOCAL_MACHINE,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FernwickFixtureApp"));
  // Every registry removal went into one undo set.
  EXPECT_FALSE(remover.setName().empty());
  EXPECT_TRUE(PathExists(dir / ("undo\\" + remover.setName())));

  const SystemState after = Capture(pf, sm);
  ExpectSame(before.programFiles, after.programFiles, "Program Files");
  ExpectSame(before.startMenu, after.startMenu, "Start Menu");
  ExpectSame(before.hkcu, after.hkcu, "HKCU\\Software");
  ExpectSame(before.hklm, after.hklm, "HKLM\\Software");
#endif
}
