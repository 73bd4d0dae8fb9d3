// The suite's own setup (installer/suite.nsi, built by the "setup" target)
// in the throwaway prefix, checked as a user would with the suite's own
// installation monitor: a snapshot before the setup; a silent install into a
// chosen folder; each program starts from there and opens its help; a second
// install over it keeps the user's changed settings; a silent uninstall; and
// the analysis afterwards finds nothing added but the user's settings files,
// which a silent uninstall keeps.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/testenv.h"
#include "uninstall/monitor.h"
#include "uninstall/record.h"
#include "uninstall/uninstall_testutil.h"

using testenv::TempDir;

namespace {

using uttest::Lower;
using uttest::ShellFolder;
using uttest::SortedNoCase;

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ombrell";
// Where the hub records the folder it runs from.
const char kSuiteKey[] = "Software\\Farrowgate\\Ombrell";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string RegText(HKEY root, const char* key, const char* value) {
  char data[1024] = "";
  DWORD size = sizeof data - 1, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  if (RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) data[0] = 0;
  RegCloseKey(k);
  return type == REG_SZ || type == REG_EXPAND_SZ ? std::string(data) : std::string();
}

DWORD RegNumber(HKEY root, const char* key, const char* value) {
  DWORD data = 0, size = sizeof data, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  if (RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS) data = 0;
  RegCloseKey(k);
  return type == REG_DWORD ? data : 0;
}

bool RunAndWait(const std::string& command) { return testenv::RunAndWait(command, 120000); }

// The "FileVersion" text of a program's version resource.
std::string FileVersion(const std::string& exe) {
  DWORD ignored = 0, size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
  if (!size) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(exe.c_str(), 0, size, block.data())) return {};
  char* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", reinterpret_cast<void**>(&text),
                      &length) || !text)
    return {};
  return text;
}

// Every ".exe" below a folder.
void FindPrograms(const std::string& folder, std::vector<std::string>& out) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) FindPrograms(path, out);
    else if (Lower(name).size() > 4 && Lower(name).substr(name.size() - 4) == ".exe") out.push_back(path);
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

// The first program that opens a window in a Wine session writes Wine's
// display parameters (volatile keys below HKCU): open one before the snapshot.
void StartWineDisplayParameters() {
  HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  GetSystemMetrics(SM_CXSCREEN);
  if (window) DestroyWindow(window);
}

// Wine keeps the system parameters a program sets (the screen-saver flag the
// programs switch and restore) in volatile keys below this one: Wine's
// bookkeeping for the session, not a change the suite leaves behind.
const char kWineSessionKeys[] = "Software\\Wine\\Temporary System Parameters\\";

bool WineSessionRow(const std::string& row) {
  return Lower(row).find(Lower(kWineSessionKeys)) != std::string::npos;
}

// Every key and value name below HKEY_CURRENT_USER\Software and
// HKEY_LOCAL_MACHINE\Software, without Wine's session keys.
std::vector<std::string> RegistryState() {
  std::vector<std::string> out;
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string prefix = hive == HKEY_CURRENT_USER ? "HKCU\\" : "HKLM\\";
    uninstall::WalkRegistry(
        hive, "Software\\", [&](const std::string& key) { out.push_back(prefix + key); },
        [&](const std::string& key, const std::string& value) { out.push_back(prefix + key + "]" + value); }, nullptr);
  }
  out.erase(std::remove_if(out.begin(), out.end(), WineSessionRow), out.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Every path below each folder (full paths), sorted.
std::vector<std::string> DiskState(const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  for (const std::string& folder : folders)
    for (const std::string& rel : uttest::TreeListing(folder)) out.push_back(folder + rel);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Added(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  return added;
}

std::vector<std::string> Gone(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  return Added(after, before);
}

struct Started {
  PROCESS_INFORMATION pi{};
  ~Started() { Stop(); }
  void Stop() {
    if (!pi.hProcess) return;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    pi = {};
  }
};

// Starts a program from its folder and waits for its main window.
HWND StartProgram(const std::string& exe, const char* windowClass, Started& started) {
  std::string line = "\"" + exe + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  std::string folder = exe.substr(0, exe.find_last_of('\\'));
  if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &started.pi))
    return nullptr;
  HWND window = nullptr;
  testenv::WaitFor(
      [&] {
        for (HWND w = FindWindowA(windowClass, nullptr); w; w = FindWindowExA(nullptr, w, windowClass, nullptr)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == started.pi.dwProcessId) window = w;
        }
        return window != nullptr;
      },
      20000);
  return window;
}

bool HelpWindowOf(DWORD pid) {
  for (HWND w = FindWindowA("HH Parent", nullptr); w; w = FindWindowExA(nullptr, w, "HH Parent", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) return true;
  }
  return false;
}

}  // namespace

TEST(SuiteSetup, InstallsUpdatesKeepingSettingsAndUninstallsLeavingOnlyTheUsersFiles) {
#ifndef SUITE_SETUP_EXE
  GTEST_SKIP() << "makensis was not found at configure time";
#else
  const std::string setup = testenv::UnixToWin(SUITE_SETUP_EXE);
  ASSERT_TRUE(Exists(setup)) << setup << " (built by the setup_build test)";
  const std::string pf = ShellFolder(CSIDL_PROGRAM_FILES), menus = ShellFolder(CSIDL_COMMON_PROGRAMS),
                    userMenus = ShellFolder(CSIDL_PROGRAMS);
  ASSERT_FALSE(pf.empty() || menus.empty() || userMenus.empty());
  // A folder of the user's choosing, with a blank in its name.
  const std::string app = pf + "\\Suite Setup Test", menu = menus + "\\Ombrell";
  ASSERT_FALSE(Exists(app));

  // Other tests of this session start the hub, which records its folder in
  // the suite key: start from a machine where no copy of the suite ran.
  testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Farrowgate");

  TempDir dir;
  const std::string data = dir / "data";
  uninstall::MonitorConfig config;
  config.folders = {pf, menus, userMenus};
  config.registry = {"HKEY_CURRENT_USER\\Software\\", "HKEY_LOCAL_MACHINE\\Software\\"};
  config.excludedFolders = {dir.path()};
  config.systemFiles = true;
  StartWineDisplayParameters();
  const std::vector<std::string> diskBefore = DiskState(config.folders), registryBefore = RegistryState();
  ASSERT_TRUE(uninstall::TakeSnapshot(data, config, {}));

  // Silent install into the chosen folder.
  ASSERT_TRUE(RunAndWait("\"" + setup + "\" /S /D=" + app));
  for (const char* file : {"ombrell.exe", "ombrell.ini", "lang\\default.lng", "help\\ombrell.chm",
                           "kelv\\kelvane.exe", "kelv\\kelvane.ini", "kelv\\Lang\\default.lng",
                           "kelv\\help\\kelvane.chm", "kelv\\data", "kelv\\undo", "kelv\\bkup", "tdmk\\tidemarkcp.exe",
                           "tdmk\\traylet.exe", "tdmk\\tidemarkpro.ini", "tdmk\\Lang\\default.lng",
                           "tdmk\\help\\tidemark.chm", "hrwb\\harrowby.exe", "dlvt\\drvrs\\i386\\devcon.exe",
                           "cndl\\cindral.exe", "uninstall.exe"})
    EXPECT_TRUE(Exists(app + "\\" + file)) << file;
  for (const char* link : {"Ombrell.lnk", "Kelvane.lnk", "Tidemark memory optimizer.lnk", "Ombrell help.lnk",
                           "Kelvane help.lnk", "Tidemark help.lnk", "Uninstall Ombrell.lnk"})
    EXPECT_TRUE(Exists(menu + "\\" + link)) << link;

  // The Add/Remove Programs entry, and the same version in every program.
  const std::string version = RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "Ombrell");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "Publisher"), "Farrowgate");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayIcon"), app + "\\ombrell.exe,0");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"), "\"" + app + "\\uninstall.exe\"");
  const std::string quiet = RegText(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
  EXPECT_EQ(quiet, "\"" + app + "\\uninstall.exe\" /S");
  EXPECT_GT(RegNumber(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize"), 100u);
  ASSERT_FALSE(version.empty());
  std::vector<std::string> programs;
  FindPrograms(app, programs);
  EXPECT_GE(programs.size(), 14u);
  for (const std::string& exe : programs) {
    if (Lower(exe) == Lower(app + "\\uninstall.exe")) continue;  // NSIS's own
    EXPECT_EQ(FileVersion(exe), version) << exe;
  }

  // Each program starts from the installed folder and opens its help.
  struct Program {
    const char* exe;
    const char* windowClass;
    UINT message;
    WPARAM wParam;
  };
  const Program started[] = {
      {"kelv\\kelvane.exe", "KelvaneWndClass", WM_KEYDOWN, VK_F1},
      {"ombrell.exe", "OMBRELLClass", WM_KEYDOWN, VK_F1},
      {"tdmk\\tidemarkcp.exe", "Lumbra", WM_COMMAND, 4011},
      {"tdmk\\traylet.exe", "TidemarkProWndClass", WM_COMMAND, 10061},
  };
  for (const Program& p : started) {
    Started process;
    HWND window = StartProgram(app + "\\" + p.exe, p.windowClass, process);
    ASSERT_NE(window, nullptr) << p.exe;
    bool help = false;
    for (int attempt = 0; attempt < 10 && !help; ++attempt) {
      PostMessageA(window, p.message, p.wParam, 0);
      help = testenv::WaitFor([&] { return HelpWindowOf(process.pi.dwProcessId); }, 2000);
    }
    EXPECT_TRUE(help) << p.exe << " opened no help window";
  }

  // The user changes a setting; an update over the installation keeps it.
  const std::string ini = app + "\\kelv\\kelvane.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("OPTIONS", "Ontop", "1", ini.c_str()));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
  const std::string changed = testenv::ReadTextFile(ini);
  ASSERT_TRUE(DeleteFileA((app + "\\kelv\\kelvane.exe").c_str()));
  ASSERT_TRUE(RunAndWait("\"" + setup + "\" /S /D=" + app));
  EXPECT_TRUE(Exists(app + "\\kelv\\kelvane.exe"));
  EXPECT_EQ(testenv::ReadTextFile(ini), changed);

  // The quiet uninstall as Add/Remove Programs has it. An NSIS uninstaller
  // hands over to a copy of itself and ends at once: wait for its work.
  ASSERT_TRUE(RunAndWait(quiet));
  EXPECT_TRUE(testenv::WaitFor(
      [&] { return !Exists(app + "\\uninstall.exe") && !testenv::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey); },
      60000));
  EXPECT_FALSE(Exists(menu));
  EXPECT_EQ(testenv::ReadTextFile(ini), changed);

  // The installation monitor's word: nothing was added but the user's
  // settings files and the folders that hold them. (The monitor never reports
  // a path naming the suite's own programs, so kelvane.ini and ombrell.ini are
  // not among its findings; the full comparison below sees them.)
  uninstall::AnalysisCounts counts;
  ASSERT_TRUE(uninstall::Analyse(data, config, {}, &counts));
  std::string record;
  ASSERT_EQ(uninstall::FileAnalysis(data, "suite-setup", &record), uninstall::FileOutcome::Filed);
  const uninstall::RecordLists lists = uninstall::LoadRecordLists(record);
  EXPECT_EQ(SortedNoCase(lists.files),
            SortedNoCase({app, app + "\\kelv", app + "\\tdmk", app + "\\tdmk\\tidemarkpro.ini"}));
  std::vector<std::string> registryAdded;
  for (const std::string& row : lists.registry)
    if (!WineSessionRow(row)) registryAdded.push_back(row);
  EXPECT_EQ(registryAdded, std::vector<std::string>{});
  // The same, path by path and value by value, with nothing left out.
  EXPECT_EQ(SortedNoCase(Added(diskBefore, DiskState(config.folders))),
            SortedNoCase({app, app + "\\kelv", ini, app + "\\ombrell.ini", app + "\\tdmk",
                          app + "\\tdmk\\tidemarkpro.ini"}));
  EXPECT_EQ(Gone(diskBefore, DiskState(config.folders)), std::vector<std::string>{});
  const std::vector<std::string> registryAfter = RegistryState();
  EXPECT_EQ(Added(registryBefore, registryAfter), std::vector<std::string>{});
  EXPECT_EQ(Gone(registryBefore, registryAfter), std::vector<std::string>{});
  EXPECT_TRUE(lists.winIni.empty() && lists.systemIni.empty() && lists.autoexec.empty() && lists.config.empty());

  for (const char* kept : {"kelv\\kelvane.ini", "ombrell.ini", "tdmk\\tidemarkpro.ini"})
    DeleteFileA((app + "\\" + kept).c_str());
  RemoveDirectoryA((app + "\\kelv").c_str());
  RemoveDirectoryA((app + "\\tdmk").c_str());
  RemoveDirectoryA(app.c_str());
#endif
}

namespace {

// A top-level dialog of the uninstaller: the message box whose text begins
// with `text`, or (empty text) its main window, which has the button 1.
HWND UninstallerDialog(const std::string& text) {
  HWND found = nullptr;
  for (HWND w = FindWindowA("#32770", nullptr); w && !found; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
    char title[128] = "";
    GetWindowTextA(w, title, sizeof title);
    if (std::string(title).find("Ombrell") == std::string::npos || !IsWindowVisible(w)) continue;
    bool isMessage = false;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char caption[256] = "";
      GetWindowTextA(c, caption, sizeof caption);
      if (std::string(caption).rfind("Also remove", 0) == 0) isMessage = true;
    }
    if (text.empty() ? !isMessage && GetDlgItem(w, IDOK) : isMessage) found = w;
  }
  return found;
}

void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Runs the uninstaller with its window: Uninstall, then `answer` (IDYES or
// IDNO) to the question about the user's data, then Close.
bool UninstallAnswering(const std::string& uninstaller, int answer) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = "\"" + uninstaller + "\"";
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  HWND main = nullptr, question = nullptr;
  if (!testenv::WaitFor([&] { return (main = UninstallerDialog("")) != nullptr; }, 30000)) return false;
  Click(main, IDOK);  // "Uninstall" on the confirmation page
  if (!testenv::WaitFor([&] { return (question = UninstallerDialog("Also remove")) != nullptr; }, 30000))
    return false;
  Click(question, answer);
  // The page of progress ends with its Close button enabled.
  bool closed = testenv::WaitFor(
      [&] {
        HWND w = UninstallerDialog("");
        if (!w) return true;
        if (IsWindowEnabled(GetDlgItem(w, IDOK)) && !Exists(uninstaller)) Click(w, IDOK);
        return false;
      },
      30000);
  return closed;
}

}  // namespace

// The uninstaller with its window asks about the user's data: No keeps the
// settings, records, undo sets and backups (and a new install over them keeps
// them too); Yes removes them with the folder.
TEST(SuiteSetup, UninstallerAsksBeforeRemovingTheUsersData) {
#ifndef SUITE_SETUP_EXE
  GTEST_SKIP() << "makensis was not found at configure time";
#else
  const std::string setup = testenv::UnixToWin(SUITE_SETUP_EXE);
  const std::string app = ShellFolder(CSIDL_PROGRAM_FILES) + "\\Suite Setup Question";
  const std::vector<std::string> userData = {"kelv\\kelvane.ini", "ombrell.ini", "tdmk\\tidemarkpro.ini",
                                             "kelv\\data\\Trial - 1234\\harddisk.dog",
                                             "kelv\\undo\\Registry-1234\\1.reg", "kelv\\bkup\\software.reg"};
  ASSERT_TRUE(RunAndWait("\"" + setup + "\" /S /D=" + app));
  for (const std::string& rel : userData) {
    const std::string path = app + "\\" + rel;
    CreateDirectoryA(path.substr(0, path.find_last_of('\\')).c_str(), nullptr);
    ASSERT_TRUE(testenv::WriteTextFile(path, "the user's " + rel)) << rel;
  }

  ASSERT_TRUE(UninstallAnswering(app + "\\uninstall.exe", IDNO));
  EXPECT_FALSE(Exists(app + "\\kelv\\kelvane.exe"));
  EXPECT_FALSE(testenv::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  for (const std::string& rel : userData)
    EXPECT_EQ(testenv::ReadTextFile(app + "\\" + rel), "the user's " + rel) << rel;

  // Installing again finds them and keeps them.
  ASSERT_TRUE(RunAndWait("\"" + setup + "\" /S /D=" + app));
  EXPECT_TRUE(Exists(app + "\\kelv\\kelvane.exe"));
  for (const std::string& rel : userData)
    EXPECT_EQ(testenv::ReadTextFile(app + "\\" + rel), "the user's " + rel) << rel;

  // The suite key and a start entry of another copy of the suite stay.
  testenv::SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "Path", "C:\\Another Copy\\");
  const char run[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  testenv::SetText(HKEY_CURRENT_USER, run, "OmbrellTray", "\"C:\\Another Copy\\tdmk\\traylet.exe\"");
  ASSERT_TRUE(UninstallAnswering(app + "\\uninstall.exe", IDYES));
  EXPECT_FALSE(Exists(app));
  EXPECT_FALSE(testenv::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kSuiteKey, "Path"), "C:\\Another Copy\\");
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, run, "OmbrellTray"), "\"C:\\Another Copy\\tdmk\\traylet.exe\"");
  testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Farrowgate");
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, run, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "OmbrellTray");
    RegCloseKey(key);
  }
#endif
}
