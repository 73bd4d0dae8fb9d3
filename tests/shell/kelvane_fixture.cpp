/*
 * Sets up a throwaway kelvane installation for window tests and drives it. SetUp creates the Lang
 * and data folders and copies in the shipped language file. Start then launches the real main
 * window from that folder, and the other helpers read back its caption, controls, settings file
 * and language texts. Close destroys the window, pumps what is left and unregisters the main
 * window class so a later start can register it again. TearDown runs Close, checks that no
 * language key was missing and moves the current directory out. RunLoopUntilQuit stands in for the
 * program's own message loop.
 */
#include "shell/kelvane_fixture.h"

#include <commctrl.h>

#include "kelvane/page_table.h"
#include "shell/mainwindow.h"

void KelvaneWindowTest::SetUp() {
  CreateDirectoryA((dir_ / "Lang").c_str(), nullptr);
  CreateDirectoryA((dir_ / "data").c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(testenv::SourcePath("res/kelvane/Lang/default.lng").c_str(),
                        (dir_ / "Lang\\default.lng").c_str(), FALSE));
  // Only a path: StartKelvane gets it as the program's location, which is why the folders and
  // language file are laid out beside it first.
  exePath_ = dir_ / "kelvane.exe";
}

HWND KelvaneWindowTest::Start(const char* commandLine, const std::string& iniText) {
  // An empty iniText leaves whatever is in kelvane.ini's place untouched, such as a folder a test
  // created there.
  if (!iniText.empty()) testenv::WriteTextFile(dir_ / "kelvane.ini", iniText);
  // Null when start-up fails; tests check the result with ASSERT_TRUE.
  window_ = StartKelvane(GetModuleHandleA(nullptr), commandLine, KelvanePages(), exePath_.c_str());
  testenv::PumpMessages();
  return window_;
}

void KelvaneWindowTest::BuildAllPages() {
  for (int page = 0; page < kPageCount; ++page) EnsurePageBuilt(page);
  testenv::PumpMessages();
}

void KelvaneWindowTest::Close() {
  // Can run twice, as TearDown does after a test's own Close: a null or already destroyed handle
  // skips DestroyWindow.
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
  testenv::PumpMessages();
  UnregisterClassA(kMainWindowClass, GetModuleHandleA(nullptr));
}

bool KelvaneWindowTest::CloseAndRunLoop(const std::function<void()>& whileOpen) {
  PostMessageA(window_, WM_CLOSE, 0, 0);
  // True for any quit code; false only when nothing came within 120 seconds and the loop gave back
  // -1.
  return RunLoopUntilQuit(120000, whileOpen) >= 0;
}

int KelvaneWindowTest::RunLoopUntilQuit(DWORD limitMs, const std::function<void()>& whileOpen) {
  // Kept in a local so whileOpen is tied to the window open at the start, even after window_ is
  // cleared.
  HWND window = window_;
  int quitCode = -1;
  DWORD started = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
  while (quitCode < 0 && GetTickCount() - started < limitMs) {
    MSG msg;
    // Polls rather than blocking, so the time limit and whileOpen are checked even when no message
    // arrives.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) Sleep(5);
    else if (msg.message == WM_QUIT) quitCode = static_cast<int>(msg.wParam);
    else ProcessMessage(msg);
    if (whileOpen && IsWindow(window)) whileOpen();
  }
  // A window destroyed during the loop leaves window_ null for the code that runs after it.
  if (!IsWindow(window)) window_ = nullptr;
  return quitCode;
}

void KelvaneWindowTest::TearDown() {
  Close();
  EXPECT_TRUE(missingKeys_.Empty()) << "keys missing from the shipped language file: " << missingKeys_.List();
  // Leave the data folder before the throwaway folder is removed.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  SetCurrentDirectoryA(temp);
}

std::string KelvaneWindowTest::Ini(const char* section, const char* key) const {
  char value[256];
  // "<missing>" tells an absent key apart from one whose value is empty.
  GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, (dir_ / "kelvane.ini").c_str());
  return value;
}

std::string KelvaneWindowTest::Text(const std::string& key) const {
  char value[1024];
  GetPrivateProfileStringA("INTERFACE", key.c_str(), "", value, sizeof value, (dir_ / "Lang\\default.lng").c_str());
  std::string text = value;
  // Example: "one@two" in the file comes back as "one\ntwo".
  for (char& ch : text)
    if (ch == '@') ch = '\n';
  return text;
}

std::string KelvaneWindowTest::Caption() const {
  char text[256] = {};
  GetWindowTextA(window_, text, sizeof text);
  return text;
}

std::string KelvaneWindowTest::StatusText(int part) const {
  HWND status = Control(IDC_STATUSBAR);
  char text[1024] = {};
  // LOWORD holds the part's length; a text that would not fit in the buffer with its terminator is
  // not fetched, and "" is returned.
  if (LOWORD(SendMessageA(status, SB_GETTEXTLENGTHA, part, 0)) < sizeof text)
    SendMessageA(status, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string KelvaneWindowTest::ControlText(int id) const {
  char text[1024] = {};
  GetDlgItemTextA(window_, id, text, sizeof text);
  return text;
}

void KelvaneWindowTest::ShowTab(int tabId, int index) const {
  HWND tabs = Control(tabId);
  // Setting the selection in code sends no TCN_SELCHANGE, so the notification is built and sent to
  // the main window by hand.
  TabCtrl_SetCurSel(tabs, index);
  NMHDR header{tabs, static_cast<UINT_PTR>(tabId), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(window_, WM_NOTIFY, tabId, reinterpret_cast<LPARAM>(&header));
}

int KelvaneWindowTest::Rows(int listId) const { return ListView_GetItemCount(Control(listId)); }

std::string KelvaneWindowTest::Cell(int listId, int row, int column) const {
  char text[1024] = {};
  ListView_GetItemText(Control(listId), row, column, text, sizeof text);
  return text;
}

bool KelvaneWindowTest::Checked(int buttonId) const {
  return SendMessageA(Control(buttonId), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

SIZE KelvaneWindowTest::WindowSize() const {
  RECT r{};
  GetWindowRect(window_, &r);
  return {r.right - r.left, r.bottom - r.top};
}
