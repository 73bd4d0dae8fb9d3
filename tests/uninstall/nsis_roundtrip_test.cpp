// The installation monitor against a real setup program: a small NSIS script
// of our own (fixtures/roundtrip.nsi), built at build time with makensis and
// run silently in the throwaway prefix. Snapshot, setup, analysis, filing:
// the record lists exactly what the setup added, down to the new files of a
// folder that was there before and the win.ini lines. Uninstalling the record
// through the registry deletion with undo removes every file, key, value and
// win.ini line it added and changes nothing else; a file the user saved into
// the installed folder afterwards survives with its folder.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "scanreg/regremove.h"
#include "support/child_process.h"
#include "support/testenv.h"
#include "uninstall/monitor.h"
#include "uninstall/record.h"
#include "uninstall/software.h"
#include "uninstall/textlines.h"
#include "uninstall/undo_remover.h"
#include "uninstall/uninstall_testutil.h"

using testenv::TempDir;
using namespace uninstall;

namespace {

using uttest::Lower;
using uttest::ShellFolder;
using uttest::SortedNoCase;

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

std::string WinIniPath() {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\win.ini";
}

// The first program of a Wine session that opens a window writes the
// session's display parameters below HKCU "Software\Wine\Temporary System
// Parameters" (volatile keys). When the setup is that program, they appear
// between snapshot and analysis: Wine's bookkeeping, not the setup's. Opening
// a window here first makes sure they are there before the snapshot.
void StartWineDisplayParameters() {
  HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  GetSysColor(COLOR_WINDOW);
  GetSystemMetrics(SM_CXSCREEN);
  if (window) DestroyWindow(window);
}

struct SystemState {
  std::vector<std::string> programFiles, startMenu, hkcu, hklm;
  std::string winIni;
};

SystemState Capture(const std::string& programFiles, const std::string& startMenu) {
  return {uttest::TreeListing(programFiles), uttest::TreeListing(startMenu),
          RegistryState(HKEY_CURRENT_USER, "Software\\"), RegistryState(HKEY_LOCAL_MACHINE, "Software\\"),
          testenv::ReadTextFile(WinIniPath())};
}

bool RunAndWait(const std::string& command) { return testenv::RunAndWait(command, 60000); }

// Runs the setup silently and waits for it to end; true when it ended with 0.
bool RunSilently(const std::string& setup) { return RunAndWait("\"" + setup + "\" /S"); }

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
  // A folder of the user's that the setup adds a file to, and a win.ini
  // section of the user's beside the one the setup writes.
  const std::string shared = pf + "\\Fernwick Shared", winIni = WinIniPath();
  ASSERT_TRUE(CreateDirectoryA(shared.c_str(), nullptr));
  ASSERT_TRUE(testenv::WriteTextFile(shared + "\\user notes.txt", "the user's"));
  ASSERT_TRUE(WritePrivateProfileStringA("FernwickUser", "kept", "yes", winIni.c_str()));

  TempDir dir;
  const std::string data = dir / "data";
  MonitorConfig config;
  config.folders = {pf, sm};
  config.registry = {"HKEY_CURRENT_USER\\Software\\", "HKEY_LOCAL_MACHINE\\Software\\"};
  config.excludedFolders = {dir.path()};
  config.systemFiles = true;
  StartWineDisplayParameters();
  const SystemState before = Capture(pf, sm);
  const bool menuFilesWasThere = testenv::KeyExists(HKEY_CURRENT_USER, kMenuFiles);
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
                          menu + "\\Fixture.lnk", shared + "\\shared.cfg"}));
  const std::string cu = "[HKEY_CURRENT_USER\\Software\\FernwickFixtureApp\\";
  const std::string lm = "[HKEY_LOCAL_MACHINE\\Software\\FernwickFixtureApp\\";
  const std::string un = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         "FernwickFixtureApp\\";
  EXPECT_EQ(SortedNoCase(lists.registry),
            SortedNoCase({cu + "]", cu + "]InstallDir", cu + "Options\\]", cu + "Options\\]Level", lm + "]",
                          lm + "]Path", lm + "]Version", un + "]", un + "]DisplayName", un + "]UninstallString"}));
  EXPECT_EQ(counts.files, lists.files.size());
  EXPECT_EQ(counts.registry, lists.registry.size());
  EXPECT_EQ(lists.winIni, (std::vector<std::string>{"[FernwickFixture]", "Loaded=1"}));
  EXPECT_TRUE(lists.systemIni.empty() && lists.autoexec.empty() && lists.config.empty());
  EXPECT_EQ(counts.systemLines, 2u);

  // The user saves a file into the installed folder after the analysis: it
  // survives with its folder, which stays in the record.
  ASSERT_TRUE(testenv::WriteTextFile(app + "\\my notes.txt", "mine"));
  UndoRegistryRemover remover(dir / "undo");
  UninstallOptions options;
  options.backupFolder = dir / "bkup\\nsis-fixture";  // made with its parent
  std::vector<std::string> asked;
  options.confirmRestore = [&](const std::string& fileName) {
    asked.push_back(fileName);
    return true;
  };
  RecordRemains remains;
  EXPECT_FALSE(UninstallRecord(record, remover, options, {}, &remains));
  EXPECT_EQ(remains.files, std::vector<std::string>{app});
  EXPECT_TRUE(remains.registry.empty());
  EXPECT_EQ(testenv::ReadTextFile(app + "\\my notes.txt"), "mine");
  EXPECT_EQ(LoadRecordLists(record).files, std::vector<std::string>{app});
  // win.ini lost the setup's lines and nothing else; the file as it was
  // before is kept beside.
  EXPECT_EQ(asked, std::vector<std::string>{"win.ini"});
  EXPECT_EQ(testenv::ReadTextFile(winIni), before.winIni);
  EXPECT_NE(testenv::ReadTextFile(dir / "bkup\\nsis-fixture\\win.ini").find("Loaded=1"), std::string::npos);
  EXPECT_TRUE(LoadRecordLists(record).winIni.empty());
  // The folder that was there before stays with the user's file.
  EXPECT_FALSE(PathExists(shared + "\\shared.cfg"));
  EXPECT_EQ(testenv::ReadTextFile(shared + "\\user notes.txt"), "the user's");

  // Once the user's file is gone, the folder goes with the record.
  DeleteFileA((app + "\\my notes.txt").c_str());
  EXPECT_TRUE(UninstallRecord(record, remover, options, {}));
  EXPECT_FALSE(PathExists(record));
  EXPECT_FALSE(PathExists(app));
  EXPECT_FALSE(PathExists(menu));
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\FernwickFixtureApp"));
  EXPECT_FALSE(testenv::KeyExists(HKEY_LOCAL_MACHINE, "Software\\FernwickFixtureApp"));
  EXPECT_FALSE(testenv::KeyExists(HKEY_LOCAL_MACHINE,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FernwickFixtureApp"));
  // Every registry removal went into one undo set.
  EXPECT_FALSE(remover.setName().empty());
  EXPECT_TRUE(PathExists(dir / ("undo\\" + remover.setName())));

  const SystemState after = Capture(pf, sm);
  ExpectSame(before.programFiles, after.programFiles, "Program Files");
  ExpectSame(before.startMenu, after.startMenu, "Start Menu");
  ExpectSame(before.hkcu, after.hkcu, "HKCU\\Software");
  ExpectSame(before.hklm, after.hklm, "HKLM\\Software");
  EXPECT_EQ(after.winIni, before.winIni);

  DeleteFileA((shared + "\\user notes.txt").c_str());
  RemoveDirectoryA(shared.c_str());
  WritePrivateProfileStringA("FernwickUser", nullptr, nullptr, winIni.c_str());
#endif
}

// The installed-software list against the setup's own uninstall entry: listed
// with its name and state; removing the entry goes into an undo set that puts
// it back; and its uninstaller, started from the entry's command as it
// stands, removes the installation.
TEST(NsisSetupEntry, ListedRemovedWithUndoRestoredAndItsUninstallerRuns) {
#ifndef UNINSTALL_NSIS_SETUP
  GTEST_SKIP() << "makensis was not found at build time";
#else
  const std::string setup = testenv::UnixToWin(UNINSTALL_NSIS_SETUP);
  const std::string pf = ShellFolder(CSIDL_PROGRAM_FILES);
  const std::string app = pf + "\\Fernwick Fixture App", uninstaller = app + "\\uninst.exe";
  const std::string subkey = "FernwickFixtureApp", entryKey = UninstallKeyPath() + subkey;
  ASSERT_FALSE(PathExists(app));
  ASSERT_TRUE(RunSilently(setup));
  ASSERT_TRUE(testenv::WaitFor([&] { return PathExists(uninstaller); }, 10000));

  // The list's rows of the setup's entry (one while it is installed).
  auto listed = [&] {
    std::vector<UninstallEntry> rows;
    for (const UninstallEntry& e : ReadUninstallEntries())
      if (e.subkey == subkey) rows.push_back(e);
    return rows;
  };
  std::vector<UninstallEntry> rows = listed();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].displayName, "Fernwick Fixture App");
  EXPECT_EQ(rows[0].state, EntryState::InOrder);
  // Without its uninstaller file the entry says so.
  ASSERT_TRUE(MoveFileA(uninstaller.c_str(), (app + "\\uninst.moved").c_str()));
  EXPECT_EQ(UninstallEntryState(UninstallKeyPath(), subkey), EntryState::UninstallerMissing);
  ASSERT_TRUE(MoveFileA((app + "\\uninst.moved").c_str(), uninstaller.c_str()));

  // Removing the entry, as the list's remove action does: one undo set.
  TempDir dir;
  const std::string undo = dir / "undo";
  {
    scanreg::UndoSet set(undo, "UninstallEntries-", true);
    UndoRegistryRemover remover(set);
    EXPECT_TRUE(RemoveUninstallEntry(subkey, remover));
    EXPECT_EQ(remover.counts().kept(), 0);
  }
  EXPECT_FALSE(testenv::KeyExists(HKEY_LOCAL_MACHINE, entryKey));
  EXPECT_TRUE(listed().empty());
  const std::vector<scanreg::StoredEntry> sets = scanreg::ListUndoSets(undo);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name.rfind("UninstallEntries-", 0), 0u) << sets[0].name;
  // The undo tab puts it back, state and command included.
  scanreg::RestoreReport report = scanreg::RestoreUndoSet(undo, sets[0].name);
  EXPECT_TRUE(report.ok()) << (report.failed.empty() ? "" : report.failed[0]);
  rows = listed();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].state, EntryState::InOrder);
  std::string command;
  ASSERT_TRUE(ReadUninstallCommand(subkey, command));
  EXPECT_EQ(command, "\"" + uninstaller + "\"");

  // The uninstaller started from the entry's command. An NSIS uninstaller
  // hands over to a copy of itself and ends at once, so wait for its work.
  ASSERT_TRUE(RunAndWait(command));
  EXPECT_TRUE(testenv::WaitFor([&] { return !PathExists(app) && !testenv::KeyExists(HKEY_LOCAL_MACHINE, entryKey); },
                               20000));
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(testenv::KeyExists(HKEY_LOCAL_MACHINE, "Software\\FernwickFixtureApp"));
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\FernwickFixtureApp"));
  EXPECT_EQ(testenv::ReadTextFile(WinIniPath()).find("FernwickFixture"), std::string::npos);
  EXPECT_FALSE(PathExists(pf + "\\Fernwick Shared"));
#endif
}
