// End-to-end: the staged kelvane.exe started as its own process from a copy of
// its installation folder; checks its windows and what it writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/testenv.h"

namespace {

class KelvaneProcess {
public:
  KelvaneProcess(const std::string& folder, const std::string& args) {
    std::string commandLine = "\"" + folder + "\\kelvane.exe\"" + (args.empty() ? "" : " " + args);
    STARTUPINFOA si{sizeof si};
    ok_ = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi_);
  }
  ~KelvaneProcess() {
    if (!ok_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool started() const { return ok_; }
  // Exit code once ended within `ms`, or -1.
  long WaitExit(DWORD ms) {
    if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<long>(code);
  }
  // The process's visible main window, waited for up to `ms`.
  HWND MainWindow(DWORD ms = 15000) { return testenv::WaitForProcessWindow(pi_.dwProcessId, "KelvaneWndClass", ms); }

private:
  PROCESS_INFORMATION pi_{};
  bool ok_ = false;
};

int CountMainWindows() {
  int count = 0;
  for (HWND w = FindWindowA("KelvaneWndClass", nullptr); w; w = FindWindowExA(nullptr, w, "KelvaneWndClass", nullptr))
    ++count;
  return count;
}

class KelvaneE2E : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::CopyTree(testenv::StagePath("kelv"), folder_)) << testenv::StagePath("kelv");
  }
  std::string Ini(const char* key) {
    char value[64];
    GetPrivateProfileStringA("OPTIONS", key, "<missing>", value, sizeof value, (folder_ + "\\kelvane.ini").c_str());
    return value;
  }
  std::string Language(const char* key) {
    char value[1024];
    GetPrivateProfileStringA("INTERFACE", key, "", value, sizeof value, (folder_ + "\\Lang\\default.lng").c_str());
    return value;
  }
  static std::string Caption(HWND w) {
    char text[256] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  testenv::TempDir dir_;
  std::string folder_ = dir_ / "kelv";
};

TEST_F(KelvaneE2E, SecondInstanceExitsWithoutAWindow) {
  KelvaneProcess first(folder_, "");
  ASSERT_TRUE(first.started());
  HWND window = first.MainWindow();
  ASSERT_TRUE(window);

  KelvaneProcess second(folder_, "2");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(0, second.WaitExit(15000));
  EXPECT_EQ(1, CountMainWindows());
  EXPECT_EQ("Kelvane", Caption(window));  // the running one was not switched to page 2

  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, first.WaitExit(15000));
}

TEST_F(KelvaneE2E, CommandLineThreeOpensStartUpManagerWithItsButtonPressed) {
  KelvaneProcess program(folder_, "3");
  ASSERT_TRUE(program.started());
  HWND window = program.MainWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(Language("135"), Caption(window));
  for (int id = 500; id <= 504; ++id)
    EXPECT_EQ(id == 503 ? BST_CHECKED : BST_UNCHECKED, SendMessageA(GetDlgItem(window, id), BM_GETCHECK, 0, 0)) << id;
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, program.WaitExit(15000));
}

// The saved 642 by 424 is smaller than the default size, which is also the
// minimum tracking size; the system keeps a top-level window at least that big.
TEST_F(KelvaneE2E, MaximizedPlacementIsSavedAndRestored) {
  SIZE defaultSize{};
  {
    KelvaneProcess program(folder_, "");
    HWND window = program.MainWindow();
    ASSERT_TRUE(window);
    RECT r{};
    GetWindowRect(window, &r);
    defaultSize = {r.right - r.left, r.bottom - r.top};
    ShowWindow(window, SW_MAXIMIZE);
    testenv::WaitFor([&] { return IsZoomed(window) != FALSE; });
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(0, program.WaitExit(15000));
  }
  EXPECT_EQ("1", Ini("ShowMaximized"));
  EXPECT_EQ("642", Ini("Right"));
  EXPECT_EQ("424", Ini("Bottom"));
  EXPECT_EQ("", Ini("Left"));
  EXPECT_EQ("", Ini("Top"));

  WritePrivateProfileStringA("OPTIONS", "Size", "1", (folder_ + "\\kelvane.ini").c_str());
  KelvaneProcess program(folder_, "");
  HWND window = program.MainWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(testenv::WaitFor([&] { return IsZoomed(window) != FALSE; }));
  // Another process's normal position can only be read by restoring the window.
  ShowWindow(window, SW_RESTORE);
  testenv::WaitFor([&] { return IsZoomed(window) == FALSE; });
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(std::max<LONG>(642, defaultSize.cx), r.right - r.left);
  EXPECT_EQ(std::max<LONG>(424, defaultSize.cy), r.bottom - r.top);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, program.WaitExit(15000));
}

}  // namespace
