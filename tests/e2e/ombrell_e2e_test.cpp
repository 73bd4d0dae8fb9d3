// End-to-end: the staged ombrell.exe, copied under "my-utils dir\Ombrell
// Suite", started as its own process with and without switches; the device
// console stand-in records what it was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/hub_fixture.h"
#include "hub/ramdrive.h"
#include "support/testenv.h"

namespace {

using hubtest::ReadRecord;
using hubtest::RecordLine;

// Starts `exe` with `arguments` and waits for it; the exit code, or -1.
int RunHub(const std::string& exe, const std::string& arguments, HANDLE* keep = nullptr) {
  std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  CloseHandle(pi.hThread);
  if (keep) {
    *keep = pi.hProcess;
    return 0;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// The text of a message box shown by process `pid`, closed once read; empty
// when none appeared.
struct BoxSearch {
  DWORD pid;
  HWND box;
};
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (pid == search->pid && lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window)) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

// Starts `exe` with `arguments`, closes the first message box it shows (its
// text goes to `boxText`) and returns the exit code, or -1.
int RunHubAnsweringABox(const std::string& exe, const std::string& arguments, std::string& boxText) {
  HANDLE process = nullptr;
  if (RunHub(exe, arguments, &process) != 0) return -1;
  DWORD pid = GetProcessId(process);
  DWORD start = GetTickCount();
  while (WaitForSingleObject(process, 100) == WAIT_TIMEOUT && GetTickCount() - start < 60000) {
    BoxSearch search{pid, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (!search.box) continue;
    for (HWND child = GetWindow(search.box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char cls[16] = {}, text[1024] = {};
      GetClassNameA(child, cls, sizeof cls);
      if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) boxText += text;
    }
    PostMessageA(search.box, WM_COMMAND, IDOK, 0);
  }
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

class OmbrellEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(suite_.ok());
    exe_ = suite_ / "ombrell.exe";
    driver_ = suite_ / "dlvt\\drvrs\\i386";
    ASSERT_NE(GetFileAttributesA(exe_.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  std::vector<RecordLine> Record() const { return ReadRecord(driver_ + "\\devcon.standin.txt"); }
  std::vector<std::string> Verbs() const {
    std::vector<std::string> verbs;
    for (const RecordLine& line : Record())
      if (line.event == "start" && line.fields.size() == 2) verbs.push_back(line.fields[1]);
    return verbs;
  }
  hubtest::StagedSuite suite_;
  std::string exe_, driver_;
};

TEST_F(OmbrellEndToEnd, InstallAndRemoveRunTheDeviceConsole) {
  ASSERT_EQ(RunHub(exe_, "-i"), 0);
  EXPECT_EQ(Verbs(), (std::vector<std::string>{"remove quenvol", "remove dalvdrv", "install quenvol.inf quenvol",
                                               "install dalvdrv.inf dalvdrv"}));
  // Every step ran in the driver folder; the letter is the last free one.
  // (the profile functions read the quoted "Y:" back without its quotes)
  std::string letter = std::string(1, hub::FreeDriveLetter(GetLogicalDrives())) + ":";
  bool sawLetter = false;
  for (const RecordLine& line : Record()) {
    if (line.event == "start") {
      EXPECT_EQ(_stricmp(line.fields[0].c_str(), driver_.c_str()), 0) << line.fields[0];
    }
    if (line.event == "drvltr" && !line.fields.empty()) {
      EXPECT_EQ(line.fields[0], letter);
      sawLetter = true;
    }
  }
  EXPECT_TRUE(sawLetter);
  EXPECT_NE(testenv::ReadTextFile(driver_ + "\\quenvol.inf").find("DrvLtr=\"" + letter + "\""), std::string::npos);

  ASSERT_EQ(RunHub(exe_, "-u"), 0);
  std::vector<std::string> verbs = Verbs();
  ASSERT_EQ(verbs.size(), 6u);
  EXPECT_EQ(verbs[4], "remove quenvol");
  EXPECT_EQ(verbs[5], "remove dalvdrv");
}

TEST_F(OmbrellEndToEnd, AMissingToolChangesNothingAndFails) {
  ASSERT_TRUE(DeleteFileA((driver_ + "\\devcon.exe").c_str()));
  EXPECT_NE(RunHub(exe_, "-i"), 0);
  EXPECT_NE(RunHub(exe_, "-u"), 0);
  EXPECT_TRUE(Record().empty());
}

// The pool sizes to put back are saved before anything is changed: with
// ombrell.ini not writable (held open without sharing by another program)
// "-i" changes nothing, says why and fails.
TEST_F(OmbrellEndToEnd, InstallWithReadOnlySettingsChangesNothingAndSaysWhy) {
  const char* key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
  HKEY pools = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &pools,
                            nullptr),
            ERROR_SUCCESS);
  DWORD original = 0x2345;
  RegSetValueExA(pools, hub::kPagedPool, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&original), sizeof original);
  std::string ini = suite_ / "ombrell.ini";
  HANDLE held = CreateFileA(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  std::string box;
  EXPECT_EQ(RunHubAnsweringABox(exe_, "-i", box), hub::ExitCodeFor(hub::RamDriveResult::SettingsNotSaved));
  EXPECT_NE(box.find("ombrell.ini"), std::string::npos) << box;
  DWORD value = 0, size = sizeof value, type = 0;
  EXPECT_EQ(RegQueryValueExA(pools, hub::kPagedPool, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, original);
  EXPECT_TRUE(Record().empty()) << "the device console ran";
  CloseHandle(held);
  RegCloseKey(pools);
}

// The installation folder's name holds "-u": a plain start opens the window
// and removes nothing.
TEST_F(OmbrellEndToEnd, APlainStartFromAFolderWithDashUOpensTheWindow) {
  HANDLE process = nullptr;
  ASSERT_EQ(RunHub(exe_, "", &process), 0);
  HWND window = nullptr;
  EXPECT_TRUE(testenv::WaitFor([&] { return (window = FindWindowA("OMBRELLClass", nullptr)) != nullptr; }, 15000));
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  CloseHandle(process);
  EXPECT_TRUE(Record().empty());
}

// Every program's Options -> Language starts the chooser from the folder the
// program looks in: the hub at the installation folder, kelvane in kelv\,
// tidemarkcp in tdmk\.
TEST_F(OmbrellEndToEnd, EveryProgramsLanguageCommandStartsTheChooser) {
  struct Case {
    const char* exe;
    const char* arguments;
    const char* windowClass;
    int command;
  } cases[] = {
      {"ombrell.exe", "", "OMBRELLClass", 1119},
      {"kelv\\kelvane.exe", "", "KelvaneWndClass", 1119},
      {"tdmk\\tidemarkcp.exe", "", "Lumbra", 4008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe);
    HANDLE process = nullptr;
    ASSERT_EQ(RunHub(suite_ / c.exe, c.arguments, &process), 0);
    HWND window = nullptr;
    ASSERT_TRUE(testenv::WaitFor([&] { return (window = FindWindowA(c.windowClass, nullptr)) != nullptr && IsWindowVisible(window); }, 30000));
    PostMessageA(window, WM_COMMAND, c.command, 0);
    HWND chooser = nullptr;
    EXPECT_TRUE(testenv::WaitFor([&] { return (chooser = FindWindowA("LanguageStandInClass", nullptr)) != nullptr; }, 15000));
    if (chooser) {
      PostMessageA(chooser, WM_CLOSE, 0, 0);
      testenv::WaitFor([&] { return FindWindowA("LanguageStandInClass", nullptr) == nullptr; }, 5000);
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process, 15000), WAIT_OBJECT_0);
    CloseHandle(process);
  }
  for (const char* folder : {"", "kelv\\", "tdmk\\"}) {
    std::string path = suite_.dir() + "\\" + folder + "language.exe";
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
  }
}

std::string RunValue(const char* name) {
  char value[1024] = {};
  DWORD size = sizeof value;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return "<missing>";
  LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(value) : "<missing>";
}

// The three programs together: the user has the tray start with Windows in
// tidemarkcp, then opens the hub from the tray. The hub (its own switch off)
// leaves the memory optimizer's autostart and the running tray alone, and
// tidemarkcp still shows the box ticked.
TEST_F(OmbrellEndToEnd, OpeningTheHubFromTheTrayKeepsTheTraysAutostart) {
  std::string tdmkIni = suite_ / "tdmk\\tidemarkpro.ini";
  auto openPanel = [&](HANDLE& process) {
    EXPECT_EQ(RunHub(suite_ / "tdmk\\tidemarkcp.exe", "6", &process), 0);
    HWND panel = nullptr;
    EXPECT_TRUE(testenv::WaitFor([&] { return (panel = FindWindowA("Lumbra", nullptr)) != nullptr && IsWindowVisible(panel); }, 30000));
    return panel;
  };
  HANDLE panelProcess = nullptr;
  HWND panel = openPanel(panelProcess);
  ASSERT_NE(panel, nullptr);
  HWND box = GetDlgItem(panel, 1100);  // "Start the tray companion with Windows"
  ASSERT_NE(box, nullptr);
  if (SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageA(box, BM_CLICK, 0, 0);
  EXPECT_EQ(GetPrivateProfileIntA("Options", "Autostart", -1, tdmkIni.c_str()), 1u);
  std::string trayValue = RunValue("TidemarkPro");
  EXPECT_NE(trayValue, "<missing>");
  PostMessageA(panel, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(panelProcess, 15000), WAIT_OBJECT_0);
  CloseHandle(panelProcess);

  HANDLE trayProcess = nullptr;
  ASSERT_EQ(RunHub(suite_ / "tdmk\\traylet.exe", "", &trayProcess), 0);
  HWND tray = nullptr;
  ASSERT_TRUE(testenv::WaitFor([&] { return (tray = FindWindowA("TidemarkProWndClass", nullptr)) != nullptr; }, 15000));
  // A double click on the icon opens the hub.
  PostMessageA(tray, WM_USER + 16, 1, WM_LBUTTONDBLCLK);
  HWND hub = nullptr;
  ASSERT_TRUE(testenv::WaitFor([&] { return (hub = FindWindowA("OMBRELLClass", nullptr)) != nullptr && IsWindowVisible(hub); }, 30000));
  testenv::PumpMessages(1500);

  EXPECT_EQ(WaitForSingleObject(trayProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the hub ended the tray";
  EXPECT_EQ(FindWindowA("TidemarkProWndClass", nullptr), tray);
  EXPECT_EQ(RunValue("TidemarkPro"), trayValue);
  EXPECT_EQ(GetPrivateProfileIntA("Options", "Autostart", -1, tdmkIni.c_str()), 1u);

  panel = openPanel(panelProcess);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(SendMessageA(GetDlgItem(panel, 1100), BM_GETCHECK, 0, 0), BST_CHECKED);
  PostMessageA(panel, WM_CLOSE, 0, 0);
  WaitForSingleObject(panelProcess, 15000);
  CloseHandle(panelProcess);

  PostMessageA(hub, WM_CLOSE, 0, 0);
  hubtest::CloseAll("OMBRELLClass");
  hubtest::CloseAll("TidemarkProWndClass");
  WaitForSingleObject(trayProcess, 10000);
  CloseHandle(trayProcess);
  HKEY run = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_SET_VALUE, &run) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(run, "TidemarkPro");
    RegCloseKey(run);
  }
}

}  // namespace
