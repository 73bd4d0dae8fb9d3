// The staged memory programs started as a user would: from a copy of the
// installation's tdmk folder.
#include <gtest/gtest.h>

#include <string>

#include "support/testenv.h"

namespace {

HANDLE Launch(const std::string& exe, const std::string& arguments) {
  std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

// Ends a started program that a failed check left running.
struct Ender {
  HANDLE process;
  ~Ender() {
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    CloseHandle(process);
    for (const char* cls : {"Lumbra", "tovrinWndClass", "zerkanWndClass"})
      if (HWND w = FindWindowA(cls, nullptr)) PostMessageA(w, WM_CLOSE, 0, 0);
  }
};

TEST(TdmkEndToEnd, TrayAndControlPanelFromTheStagedLayout) {
  testenv::TempDir dir;
  // An installation folder with a blank in its name.
  std::string install = dir / "with blanks";
  CreateDirectoryA(install.c_str(), nullptr);
  std::string tdmk = install + "\\tdmk";
  ASSERT_TRUE(testenv::CopyTree(testenv::StagePath("tdmk"), tdmk));

  // Without the tray program beside it the control panel ends at once.
  std::string lonely = dir / "lonely";
  CreateDirectoryA(lonely.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((tdmk + "\\tidemarkcp.exe").c_str(), (lonely + "\\tidemarkcp.exe").c_str(), FALSE));
  HANDLE alone = Launch(lonely + "\\tidemarkcp.exe", "");
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(WaitForSingleObject(alone, 10000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(alone, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(alone);

  HANDLE tray = Launch(tdmk + "\\traylet.exe", "");
  ASSERT_NE(tray, nullptr);
  Ender trayEnder{tray};
  ASSERT_TRUE(testenv::WaitFor([] { return FindWindowA("TidemarkProWndClass", "Ombrell Tray") != nullptr; }, 15000));
  EXPECT_FALSE(IsWindowVisible(FindWindowA("TidemarkProWndClass", nullptr)));

  HANDLE panel = Launch(tdmk + "\\tidemarkcp.exe", "5");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(testenv::WaitFor([] { return FindWindowA("Lumbra", nullptr) != nullptr; }, 15000));
  PostMessageA(FindWindowA("Lumbra", nullptr), WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(panel, 10000), WAIT_OBJECT_0);
  CloseHandle(panel);
  EXPECT_EQ(GetPrivateProfileIntA("Options", "Tabsel", -1, (tdmk + "\\tidemarkpro.ini").c_str()), 0);

  // Opening the control panel from the tray while one runs asks the running
  // one to close (its closing path saves the placement) before the new one starts.
  std::string ini = tdmk + "\\tidemarkpro.ini";
  SendMessageA(FindWindowA("TidemarkProWndClass", nullptr), WM_COMMAND, 10043, 0);
  ASSERT_TRUE(testenv::WaitFor([] { return FindWindowA("Lumbra", nullptr) != nullptr; }, 15000));
  DWORD firstPid = 0;
  GetWindowThreadProcessId(FindWindowA("Lumbra", nullptr), &firstPid);
  WritePrivateProfileStringA("WINDOW", "Right", nullptr, ini.c_str());
  SendMessageA(FindWindowA("TidemarkProWndClass", nullptr), WM_COMMAND, 10043, 0);
  EXPECT_NE(GetPrivateProfileIntA("WINDOW", "Right", -1, ini.c_str()), -1);
  DWORD secondPid = 0;
  ASSERT_TRUE(testenv::WaitFor([&] {
    HWND w = FindWindowA("Lumbra", nullptr);
    secondPid = 0;
    if (w) GetWindowThreadProcessId(w, &secondPid);
    return secondPid && secondPid != firstPid;
  }, 15000));
  PostMessageA(FindWindowA("Lumbra", nullptr), WM_CLOSE, 0, 0);
  EXPECT_TRUE(testenv::WaitFor([] { return FindWindowA("Lumbra", nullptr) == nullptr; }, 15000));

  // The RAM monitor item starts the helper from the folder with blanks and
  // stops it again; the process viewer's hot-key item starts it with "1".
  HWND trayWindow = FindWindowA("TidemarkProWndClass", nullptr);
  SendMessageA(trayWindow, WM_COMMAND, 10052, 0);
  EXPECT_TRUE(testenv::WaitFor([] { return FindWindowA("tovrinWndClass", nullptr) != nullptr; }, 15000));
  SendMessageA(trayWindow, WM_COMMAND, 10052, 0);
  EXPECT_TRUE(testenv::WaitFor([] { return FindWindowA("tovrinWndClass", nullptr) == nullptr; }, 15000));
  SendMessageA(trayWindow, WM_COMMAND, 10063, 0);
  EXPECT_TRUE(testenv::WaitFor([] { return FindWindowA("zerkanWndClass", nullptr) != nullptr; }, 15000));
  PostMessageA(FindWindowA("zerkanWndClass", nullptr), WM_CLOSE, 0, 0);
  EXPECT_TRUE(testenv::WaitFor([] { return FindWindowA("zerkanWndClass", nullptr) == nullptr; }, 15000));
  std::string record = testenv::ReadTextFile(tdmk + "\\zerkan.standin.txt");
  EXPECT_NE(record.find("\"" + tdmk + "\\zerkan.exe\" 1"), std::string::npos) << record;

  // The tray ends on its exit command and takes its window with it.
  PostMessageA(FindWindowA("TidemarkProWndClass", nullptr), WM_COMMAND, 300, 0);
  EXPECT_EQ(WaitForSingleObject(tray, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(FindWindowA("TidemarkProWndClass", nullptr), nullptr);
}

}  // namespace
