// The frame's commands on kelvane's real main window: the report on first use,
// "Always on top" at once, export into exactly the folder chosen or typed and
// never over the user's files, import that says what it did, one rule for a
// settings write that fails, and closing while the window is still at work.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/commands.h"
#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "shell/menus.h"
#include "shell/pagehost.h"
#include "shell/settings.h"
#include "support/dialogs.h"
#include "ui/appearance.h"
#include "ui/messagewait.h"
#include "ui/shellitems.h"

namespace {

using testenv::WindowText;

BOOL CALLBACK FindEdit(HWND child, LPARAM found) {
  char name[16] = {};
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, "Edit") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// Answers the folder browser: selects `select` in its tree (when given), types
// `typed` into its edit box (when given) and presses OK.
std::function<bool(HWND)> AnswerBrowser(std::string select, std::string typed) {
  return [select, typed](HWND dialog) {
    if (GetDlgItem(dialog, 0xFFFF)) return false;  // a message box
    if (!FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr)) {
      // The shell's own question (merging folders): Yes, as the user would.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgItem(dialog, IDYES) ? IDYES : IDOK, BN_CLICKED), 0);
      return true;
    }
    if (!select.empty()) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(select.c_str()));
    Sleep(100);
    if (!typed.empty()) {
      HWND edit = nullptr;
      EnumChildWindows(dialog, FindEdit, reinterpret_cast<LPARAM>(&edit));
      if (edit) SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
}

// The longest fixed part of a language text with placeholders.
std::string FixedPart(const std::string& text) {
  std::string best, rest = text;
  for (;;) {
    size_t at = rest.find("%s");
    std::string piece = rest.substr(0, at);
    if (piece.size() > best.size()) best = piece;
    if (at == std::string::npos) return best;
    rest = rest.substr(at + 2);
  }
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void CloseNotepads() {
  for (HWND w; (w = FindWindowA("Notepad", nullptr)) != nullptr;) {
    PostMessageA(w, WM_CLOSE, 0, 0);
    if (!testenv::WaitFor([&] { return !IsWindow(w); }, 5000)) break;
  }
}

// The text editor the report opens: waited for, then closed (a program left
// running would keep the test runner waiting on its output).
void CloseTheNotepadThatOpens() {
  testenv::WaitFor([] { return FindWindowA("Notepad", nullptr) != nullptr; }, 15000);
  CloseNotepads();
}

class FrameTest : public KelvaneWindowTest {
protected:
  void Command(int id) { SendMessageA(window_, WM_COMMAND, id, 0); }
  bool Topmost() const { return (GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
  // The top-level windows above and at the main window, for a failure's message.
  std::string ZOrder() const {
    std::string out;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      char name[64] = {};
      GetClassNameA(w, name, sizeof name);
      char line[160];
      wsprintfA(line, "%s%s owner=%p ex=%08lx vis=%d\n", w == window_ ? "* " : "", name,
                static_cast<void*>(GetWindow(w, GW_OWNER)), static_cast<unsigned long>(GetWindowLongA(w, GWL_EXSTYLE)),
                IsWindowVisible(w) ? 1 : 0);
      out += line;
      if (w == window_) break;
    }
    return out;
  }
};

// ---- commands on first use --------------------------------------------------------------

TEST_F(FrameTest, SystemReportIsWrittenOnItsFirstUseAfterStart) {
  ASSERT_TRUE(Start());
  ASSERT_FALSE(Exists(dir_ / "sysreport.txt"));
  testenv::BoxAnswerer boxes;
  PostMessageA(window_, WM_COMMAND, IDM_SYSTEM_REPORT, 0);
  EXPECT_TRUE(testenv::WaitFor([&] { return Exists(dir_ / "sysreport.txt"); }, 20000));
  testenv::PumpMessages(200);
  boxes.Stop();
  EXPECT_EQ("", boxes.All());
  CloseTheNotepadThatOpens();
}

TEST_F(FrameTest, AlwaysOnTopFromTheMenuTakesEffectAtOnce) {
  // A page with button tips: the window then owns top-most tooltip windows.
  ASSERT_TRUE(Start("2"));
  ASSERT_FALSE(Topmost());
  Command(IDM_ONTOP);
  EXPECT_EQ("1", Ini("OPTIONS", "Ontop"));
  EXPECT_TRUE(Topmost()) << ZOrder();
  Command(IDM_ONTOP);
  EXPECT_EQ("0", Ini("OPTIONS", "Ontop"));
  EXPECT_FALSE(Topmost());
}

// ---- export and import ----------------------------------------------------------------------

TEST(FolderFromBrowser, TypedTextWinsOverTheTreeSelection) {
  struct Row {
    const char* chosen;
    const char* display;
    const char* typed;
    const char* expected;
  };
  const Row rows[] = {
      {"C:\\users\\me\\Desktop", "Desktop", "", "C:\\users\\me\\Desktop"},
      {"C:\\users\\me\\Desktop", "Desktop", "Desktop", "C:\\users\\me\\Desktop"},
      {"C:\\users\\me\\Desktop", "Desktop", "C:\\backup\\kelvane", "C:\\backup\\kelvane"},
      {"C:\\users\\me\\Desktop", "Desktop", "  C:\\backup\\kelvane\\ ", "C:\\backup\\kelvane"},
      {"C:\\users\\me\\Desktop", "Desktop", "kelvane settings", "C:\\users\\me\\Desktop\\kelvane settings"},
      {"C:\\", "C:", "saved", "C:\\saved"},
      {"", "", "D:", "D:\\"},
      {"", "", "loose name", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, FolderFromBrowser(row.chosen, row.display, row.typed)) << row.typed;
}

TEST_F(FrameTest, ExportGoesExactlyToTheTypedFolderAndNeverOverTheUsersFiles) {
  ASSERT_TRUE(Start("", "[OPTIONS]\r\nMagnet=1\r\n"));
  testenv::WriteTextFile(dir_ / "data\\kept.txt", "ours");
  testenv::TempDir place;
  const std::string selected = place / "selected";
  CreateDirectoryA(selected.c_str(), nullptr);
  struct Row {
    std::string typed;      // typed into the browser's edit box
    std::string written;    // where the export must land ("" nowhere)
    const char* messageKey;
  };
  const Row rows[] = {
      {place / "typed", place / "typed", "9003"},                       // a new folder typed in full
      {"named below", selected + "\\named below", "9003"},              // a name below the selection
      {place / "typed", "", "9802"},                                   // now holds an export: refused
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    testenv::BoxAnswerer dialogs(AnswerBrowser(selected, row.typed));
    Command(IDM_EXPORT_SETTINGS);
    testenv::PumpMessages(200);
    dialogs.Stop();
    auto seen = dialogs.Texts();
    ASSERT_EQ(1u, seen.size()) << dialogs.All();
    EXPECT_NE(std::string::npos, seen[0].find(FixedPart(Text(row.messageKey)))) << seen[0];
    if (!row.written.empty()) {
      EXPECT_EQ("ours", testenv::ReadTextFile(row.written + "\\data\\kept.txt"));
      EXPECT_TRUE(Exists(row.written + "\\kelvane.ini"));
    }
    EXPECT_FALSE(Exists(selected + "\\kelvane.ini")) << "the tree's selection got the export";
  }
  // The refused export left the earlier one as it was.
  testenv::WriteTextFile(dir_ / "data\\kept.txt", "changed");
  EXPECT_EQ("ours", testenv::ReadTextFile(place / "typed\\data\\kept.txt"));
}

TEST_F(FrameTest, ImportSaysWhatWasImportedOrWhyNot) {
  ASSERT_TRUE(Start());
  testenv::TempDir empty, full;
  CreateDirectoryA((full / "Data").c_str(), nullptr);
  testenv::WriteTextFile(full / "Data\\imported.txt", "new");
  testenv::WriteTextFile(full / "kelvane.ini", "[OPTIONS]\r\nMagnet=1\r\n");
  struct Row {
    std::string folder;
    const char* messageKey;
    std::vector<const char*> named;
  };
  const Row rows[] = {{empty.path(), "9804", {}}, {full.path(), "9803", {"9806", "9807"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    testenv::BoxAnswerer dialogs(AnswerBrowser(row.folder, ""));
    Command(IDM_IMPORT_SETTINGS);
    testenv::PumpMessages(200);
    dialogs.Stop();
    auto seen = dialogs.Texts();
    ASSERT_EQ(1u, seen.size()) << dialogs.All();
    EXPECT_NE(std::string::npos, seen[0].find(FixedPart(Text(row.messageKey)))) << seen[0];
    for (const char* key : row.named) EXPECT_NE(std::string::npos, seen[0].find(Text(key))) << seen[0];
  }
  EXPECT_EQ("new", testenv::ReadTextFile(dir_ / "data\\imported.txt"));
  EXPECT_EQ("1", Ini("OPTIONS", "Magnet"));
}

// ---- settings that cannot be written ---------------------------------------------------------

TEST_F(FrameTest, FailedSettingsWritesAreToldOnceAndTheSwitchesStillApply) {
  // A folder in the settings file's place: every write fails.
  std::string ini = dir_ / "kelvane.ini";
  ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
  ASSERT_TRUE(Start());
  testenv::BoxAnswerer dialogs([](HWND dialog) {
    if (GetDlgItem(dialog, 0xFFFF)) return false;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);  // the transparency dialog's OK
    return true;
  });
  Command(IDM_ONTOP);
  Command(IDM_ADVICES);
  Command(IDM_TRANSPARENCY);
  testenv::PumpMessages(300);
  dialogs.Stop();
  auto seen = dialogs.Texts();
  ASSERT_EQ(1u, seen.size()) << dialogs.All();
  EXPECT_NE(std::string::npos, seen[0].find("kelvane.ini")) << seen[0];
  EXPECT_NE(std::string::npos, seen[0].find(Text("9001").substr(Text("9001").size() - 30))) << seen[0];
  // What the message says holds: the switches apply for this run.
  EXPECT_TRUE(GetMenuState(GetMenu(window_), IDM_ONTOP, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(1, ReadOption("Ontop", 0));
  EXPECT_EQ(1, ReadSettingInt("ADVICES", "2", 0));
  Close();
  RemoveDirectoryA(ini.c_str());
}

// Start-up reads its options from one read of each section: every value reads
// as the profile call reads it, a write through the program is seen at once,
// and once the snapshot ends the file is read again.
TEST_F(FrameTest, StartUpSettingsSnapshotReadsAsTheFileAndFollowsWrites) {
  ASSERT_TRUE(Start());
  const std::string ini = SettingsFile();
  struct Row {
    const char* key;
    const char* text;  // written into the file as it is; null leaves the key out
  } rows[] = {{"SnapPlain", "7"},    {"SnapNegative", "-3"}, {"SnapQuoted", "\"12\""}, {"SnapEmpty", ""},
              {"SnapSpaced", " 5 "}, {"SnapHex", "0x10"},    {"SnapWord", "on"},        {"SnapMissing", nullptr}};
  for (const Row& row : rows)
    if (row.text) ASSERT_TRUE(WritePrivateProfileStringA("SnapTest", row.key, row.text, ini.c_str()));
  std::vector<int> fromFile;
  for (const Row& row : rows) fromFile.push_back(ReadSettingInt("SnapTest", row.key, 42));

  BeginSettingsSnapshot();
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(fromFile[i], ReadSettingInt("SnapTest", rows[i].key, 42)) << rows[i].key;
    EXPECT_EQ(fromFile[i], ReadSettingInt("snaptest", CharLowerA(std::string(rows[i].key).data()), 42)) << rows[i].key;
  }
  ASSERT_TRUE(WriteSetting("SnapTest", "SnapPlain", "8"));
  EXPECT_EQ(8, ReadSettingInt("SnapTest", "SnapPlain", 42));
  ToggleSwitch("SnapTest", "SnapEmpty");
  EXPECT_EQ(1, ReadSettingInt("SnapTest", "SnapEmpty", 42));
  EndSettingsSnapshot();

  ASSERT_TRUE(WritePrivateProfileStringA("SnapTest", "SnapPlain", "9", ini.c_str()));
  EXPECT_EQ(9, ReadSettingInt("SnapTest", "SnapPlain", 42));
  WritePrivateProfileStringA("SnapTest", nullptr, nullptr, ini.c_str());
  Close();
}

// ---- closing while the window is at work -------------------------------------------------------

TEST_F(FrameTest, CloseWhileAHandlerIsStillAtWorkWaitsForItThenTheLoopEnds) {
  ASSERT_TRUE(Start());
  // The about box runs a message loop inside a handler of the main window, as
  // a removal that keeps the window answering does. Closing meanwhile must
  // not pull the window from under it; once it returns, the window closes and
  // the program's own loop sees WM_QUIT.
  HWND window = window_;
  std::atomic<bool> aliveWhileBusy{false};
  testenv::BoxAnswerer dialogs([&](HWND box) {
    if (WindowText(box) != "About Kelvane...") return false;
    PostMessageA(window, WM_CLOSE, 0, 0);
    Sleep(400);
    aliveWhileBusy = IsWindow(window) != FALSE;
    return false;  // then answered with OK
  });
  PostMessageA(window_, WM_COMMAND, IDM_ABOUT, 0);
  const int quitCode = RunLoopUntilQuit(15000);
  dialogs.Stop();
  EXPECT_EQ(0, quitCode) << "the program's loop never saw WM_QUIT";
  EXPECT_TRUE(aliveWhileBusy) << "the window was destroyed under the running handler";
  EXPECT_FALSE(IsWindow(window));
  window_ = nullptr;
}

TEST(WaitWhilePumping, PostsAQuitItMeetsAgainAndStopsThere) {
  struct Row {
    bool quit;
    bool signal;
    std::function<bool()> done;
    DWORD timeout;
    ui::WaitResult expected;
  };
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const Row rows[] = {
      {true, false, nullptr, 5000, ui::WaitResult::Quit},
      {false, true, nullptr, 5000, ui::WaitResult::Signaled},
      {false, false, [] { return true; }, 5000, ui::WaitResult::Done},
      {false, false, nullptr, 30, ui::WaitResult::TimedOut},
  };
  for (const Row& row : rows) {
    ResetEvent(event);
    if (row.signal) SetEvent(event);
    if (row.quit) PostQuitMessage(9);
    EXPECT_EQ(row.expected, ui::WaitWhilePumping(event, row.timeout, row.done));
    MSG msg;
    // The quit is still there for the thread's own loop, and only then.
    EXPECT_EQ(row.quit, PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE);
    if (row.quit) {
      EXPECT_EQ(9u, msg.wParam);
    }
  }
  CloseHandle(event);
}

// ---- owners of the common dialogs ------------------------------------------------------------

TEST_F(FrameTest, CommonDialogsAreOwnedByTheMainWindowNotByAPassingMessageBox) {
  ASSERT_TRUE(Start());
  // Asked while a message box of the main window is the active window, as
  // when a command is reached from inside one: the box may close while the
  // dialog is open, so the dialog must be owned by the main window.
  static HWND owner;
  static HWND active;
  owner = active = nullptr;
  struct Probe {
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
      active = GetActiveWindow();
      if (!active || active == owner) return;
      KillTimer(nullptr, id);
      owner = CommonDialogOwner();
      PostMessageA(active, WM_COMMAND, IDOK, 0);
    }
  };
  UINT_PTR timer = SetTimer(nullptr, 0, 50, Probe::Tick);
  MessageBoxA(window_, "probe", "probe", MB_OK);
  KillTimer(nullptr, timer);
  EXPECT_NE(window_, active) << "the message box was not the active window";
  EXPECT_EQ(window_, owner);
}

}  // namespace
