// The hub's real main window, created in the test process from a copy of the
// staged installation folder (under "my-utils dir\Ombrell Suite"): pages,
// launches through the stand-ins, menus, options, the RAM-drive commands and
// the command-line switches.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "hub/hub_app.h"
#include "hub/hub_fixture.h"
#include "hub/hub_res.h"
#include "hub/launch.h"
#include "support/language_guard.h"
#include "support/menu_captions.h"
#include "support/pictures.h"
#include "support/testenv.h"
#include "support/text_fits.h"
#include "ui/menulook.h"
#include "sysinfo/sysfacts.h"
#include "ui/format.h"
#include "ui/syserror.h"

namespace {

using hubtest::ReadRecord;
using hubtest::RecordLine;

const std::string kScratch = hubtest::kScratchKey;

std::vector<std::string> StartArguments(const std::string& record) {
  std::vector<std::string> args;
  for (const RecordLine& line : ReadRecord(record))
    if (line.event == "start" && line.fields.size() == 2) args.push_back(line.fields[1]);
  return args;
}

class HubWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(suite_.ok());
    hubtest::DeleteScratchKey();
    exe_ = suite_ / "ombrell.exe";
    hubapp::HubSeams seams;
    seams.poolRoot = HKEY_CURRENT_USER;
    seams.poolKey = kScratch + "\\MemoryManagement";
    seams.suiteRoot = HKEY_CURRENT_USER;
    seams.suiteKey = kScratch + "\\Suite";
    seams.runRoot = HKEY_CURRENT_USER;
    seams.runKey = kScratch + "\\Run";
    seams.messageBox = [this](const std::string& text, const std::string& caption, UINT) {
      messages_.push_back(text);
      captions_.push_back(caption);
      if (answers_.empty()) return IDOK;
      int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    seams.exitWindows = [this](UINT, DWORD) {
      ++reboots_;
      return TRUE;
    };
    hubapp::SetHubSeams(seams);
    // The pointer stays off the window: the test moves the "mouse" itself.
    SetCursorPos(1, 1);
  }
  void TearDown() override {
    Close();
    for (int i = 0; i < 5; ++i) hubtest::CloseAll(hub::ProgramAt(i)->windowClass);
    // The tray the hub started: left running it would hold the test's output open.
    hubtest::CloseAll(hub::TrayProgram().windowClass);
    hubapp::SetHubSeams(hubapp::HubSeams());
    hubtest::DeleteScratchKey();
    EXPECT_TRUE(missing_.Empty()) << "keys missing from the shipped language file: " << missing_.List();
  }

  HWND Start(const std::string& ini = std::string()) {
    if (!ini.empty()) testenv::WriteTextFile(suite_ / "ombrell.ini", ini);
    window_ = hubapp::StartOmbrell(GetModuleHandleA(nullptr), exe_.c_str());
    testenv::PumpMessages();
    return window_;
  }
  void Close() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    testenv::PumpMessages();
  }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  std::string Text(const std::string& key) const {
    char value[1024];
    GetPrivateProfileStringA("INTERFACE", key.c_str(), "", value, sizeof value,
                             (suite_ / "lang\\default.lng").c_str());
    std::string text = value;
    for (char& ch : text)
      if (ch == '~') ch = '\n';
    return text;
  }
  std::string Ini(const char* key) const {
    char value[256];
    GetPrivateProfileStringA("OPTIONS", key, "<missing>", value, sizeof value, (suite_ / "ombrell.ini").c_str());
    return value;
  }
  std::string Caption() const {
    char text[256] = {};
    GetWindowTextA(window_, text, sizeof text);
    return text;
  }
  std::string ControlText(int id) const {
    char text[1024] = {};
    GetDlgItemTextA(window_, id, text, sizeof text);
    return text;
  }
  std::string StatusText(int part) const {
    char text[1024] = {};
    HWND status = Control(IDC_HUB_STATUS);
    if (LOWORD(SendMessageA(status, SB_GETTEXTLENGTHA, part, 0)) < sizeof text)
      SendMessageA(status, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
  }
  // The mouse enters a button: it asks for its cursor.
  void Hover(int id) {
    HWND button = Control(id);
    SendMessageA(button, WM_SETCURSOR, reinterpret_cast<WPARAM>(button), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
  void Command(int id) {
    SendMessageA(window_, WM_COMMAND, id, 0);
    testenv::PumpMessages();
  }
  int Width() const {
    RECT r{};
    GetWindowRect(window_, &r);
    return r.right - r.left;
  }
  std::string Devcon() const { return suite_ / "dlvt\\drvrs\\i386\\devcon.standin.txt"; }

  hubtest::StagedSuite suite_;
  std::string exe_;
  HWND window_ = nullptr;
  std::vector<std::string> messages_, captions_;
  std::deque<int> answers_;
  int reboots_ = 0;
  testenv::MissingKeys missing_;
};

TEST_F(HubWindowTest, StartsWithItsClassButtonsStatusBarAndSystemPage) {
  ASSERT_TRUE(Start());
  char cls[64] = {};
  GetClassNameA(window_, cls, sizeof cls);
  EXPECT_STREQ(cls, "OMBRELLClass");
  EXPECT_EQ(Caption(), "Ombrell 2008");
  EXPECT_EQ(Width(), 800);
  for (int id : {IDC_PROGRAM_KELVANE, IDC_PROGRAM_HARROWBY, IDC_PROGRAM_DALVENT, IDC_PROGRAM_TIDEMARK,
                 IDC_PROGRAM_CINDRAL, IDC_HUB_OPTIONS}) {
    char buttonClass[64] = {};
    GetClassNameA(Control(id), buttonClass, sizeof buttonClass);
    EXPECT_STREQ(buttonClass, "ButtonExClass") << id;
  }
  EXPECT_EQ(StatusText(0), Text("135"));
  // The uptime goes through the formatter: three numbers in the shipped text.
  std::string uptime = StatusText(2);
  EXPECT_EQ(uptime.rfind("Up time: ", 0), 0u) << uptime;
  EXPECT_EQ(uptime.find('%'), std::string::npos) << uptime;

  // The system page: rows with the hub's labels; the memory rows found by
  // their item although the product rows are missing under Wine.
  HWND list = Control(IDC_SYSTEM_LIST);
  ASSERT_TRUE(IsWindowVisible(list));
  ASSERT_GT(ListView_GetItemCount(list), 20);
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = static_cast<LPARAM>(InfoItem::PhysicalMemory);
  int row = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
  ASSERT_GE(row, 0);
  char label[128] = {}, data[128] = {};
  ListView_GetItemText(list, row, 0, label, sizeof label);
  EXPECT_EQ(std::string(label), Text("24"));
  // Scribble over the row, then let the timer write it again.
  ListView_SetItemText(list, row, 1, const_cast<char*>("stale"));
  SendMessageA(window_, WM_TIMER, 1, 0);
  ListView_GetItemText(list, row, 1, data, sizeof data);
  EXPECT_EQ(std::string(data).rfind("Avail: ", 0), 0u) << data;

  // The suite key names the installation folder.
  char path[MAX_PATH] = {};
  DWORD size = sizeof path;
  EXPECT_EQ(SHGetValueA(HKEY_CURRENT_USER, (kScratch + "\\Suite").c_str(), "Path", nullptr, path, &size),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::string(path), suite_.dir() + "\\");
}

// Every menu side caption is a whole plain name, and every label, check box
// and button of the window and of its options page shows its whole text.
TEST_F(HubWindowTest, EveryMenuSideCaptionAndEveryLabelFits) {
  ASSERT_TRUE(Start());
  HMENU bar = GetMenu(window_);
  ASSERT_NE(bar, nullptr);
  EXPECT_GE(testenv::ExpectWholeSideCaptions(bar), 3);
  for (int page = 0; page < 2; ++page) {
    if (page == 1) Hover(IDC_HUB_OPTIONS);
    for (const testenv::CutText& c : testenv::CutTexts(window_)) ADD_FAILURE() << c;
  }
}

TEST_F(HubWindowTest, PagesFollowTheMouse) {
  ASSERT_TRUE(Start());
  Hover(IDC_PROGRAM_KELVANE);
  EXPECT_EQ(Caption(), Text("165"));
  EXPECT_EQ(ControlText(IDC_PAGE_TITLE), Text("90"));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_PAGE_BUTTON1)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SYSTEM_LIST)));

  Hover(IDC_PAGE_BUTTON1 + 2);
  EXPECT_EQ(StatusText(1), Text("105"));
  EXPECT_EQ(ControlText(IDC_PAGE_NOTE), Text("101"));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_PAGE_FRAME)));

  Hover(IDC_PROGRAM_CINDRAL);
  EXPECT_EQ(Caption(), Text("169"));
  Hover(IDC_PAGE_BUTTON1 + 4);
  EXPECT_EQ(StatusText(1), Text("161"));

  Hover(IDC_HUB_OPTIONS);
  EXPECT_EQ(Caption(), Text("170"));
  EXPECT_TRUE(IsWindowVisible(Control(IDC_OPT_ALWAYSONTOP)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_PAGE_BUTTON1)));

  SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(500, 400));
  EXPECT_EQ(Caption(), "Ombrell 2008");
  EXPECT_EQ(StatusText(0), Text("135"));

  Command(IDM_MAIN_PAGE);
  EXPECT_TRUE(IsWindowVisible(Control(IDC_SYSTEM_LIST)));
  Command(IDM_PAGE_TIDEMARK);
  EXPECT_EQ(Caption(), Text("168"));

  // Status-bar help of the menus.
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(IDM_MSINFO, MF_STRING), 0);
  EXPECT_EQ(StatusText(0), Text("1117"));
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(StatusText(0), Text("73"));
}

TEST_F(HubWindowTest, PageButtonStartsTheProgramOnItsPageInItsFolder) {
  ASSERT_TRUE(Start());
  Hover(IDC_PROGRAM_HARROWBY);
  Command(IDC_PAGE_BUTTON1 + 2);
  std::string record = suite_ / "hrwb\\harrowby.standin.txt";
  ASSERT_TRUE(hubtest::WaitForEvents(record, "start", 1));
  auto lines = ReadRecord(record);
  ASSERT_EQ(lines[0].fields.size(), 2u);
  EXPECT_EQ(_stricmp(lines[0].fields[0].c_str(), (suite_ / "hrwb").c_str()), 0);
  EXPECT_EQ(lines[0].fields[1], "2");
  // The program button starts it without an argument.
  ASSERT_TRUE(testenv::WaitFor([] { return FindWindowA("Sentrel_ProjectWndClass", nullptr) != nullptr; }, 10000));
  Command(IDC_PROGRAM_HARROWBY);
  ASSERT_TRUE(hubtest::WaitForEvents(record, "start", 2));
  EXPECT_EQ(StartArguments(record).size(), 2u);
  EXPECT_TRUE(IsWindow(window_));
}

// A suite program is asked to close and has ended before the new one starts.
TEST_F(HubWindowTest, ASlowKelvaneHasEndedBeforeTheNewOneStarts) {
  ASSERT_TRUE(suite_.PlaceWindowStandIn("kelv\\kelvane.exe", "KelvaneWndClass", 1500));
  ASSERT_TRUE(Start());
  std::string record = suite_ / "kelv\\kelvane.standin.txt";
  Command(IDC_PROGRAM_KELVANE);
  ASSERT_TRUE(testenv::WaitFor([] { return FindWindowA("KelvaneWndClass", nullptr) != nullptr; }, 10000));
  Hover(IDC_PROGRAM_KELVANE);
  Command(IDC_PAGE_BUTTON1 + 3);
  ASSERT_TRUE(hubtest::WaitForEvents(record, "start", 2));
  auto lines = ReadRecord(record);
  DWORD first = lines[0].pid;
  int exitAt = -1, closeAt = -1, secondStart = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].pid == first && lines[i].event == "exit") exitAt = static_cast<int>(i);
    if (lines[i].pid == first && lines[i].event == "message" && lines[i].fields[0] == "WM_CLOSE")
      closeAt = static_cast<int>(i);
    if (lines[i].pid != first && lines[i].event == "start") secondStart = static_cast<int>(i);
  }
  EXPECT_GE(closeAt, 0);
  EXPECT_GE(exitAt, 0);
  EXPECT_LT(exitAt, secondStart);
  EXPECT_EQ(lines[secondStart].fields[1], "3");
}

// With CloseWindow the hub ends after a launch, and the screen saver it
// switched off is switched on again.
TEST_F(HubWindowTest, CloseAfterLaunchRestoresTheScreenSaver) {
  BOOL before = FALSE;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &before, 0);
  ASSERT_TRUE(before);
  ASSERT_TRUE(Start("[OPTIONS]\r\nSuppressSaver=1\r\nCloseWindow=1\r\n"));
  BOOL during = TRUE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &during, 0);
  EXPECT_FALSE(during);
  Command(IDC_PROGRAM_CINDRAL);
  ASSERT_TRUE(testenv::WaitFor([this] { return !IsWindow(window_); }, 5000));
  BOOL after = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &after, 0);
  EXPECT_TRUE(after);
  EXPECT_TRUE(hubtest::WaitForEvents(suite_ / "cndl\\cindral.standin.txt", "start", 1));
}

TEST_F(HubWindowTest, MenuTogglesAndTheApplyButtonWriteTheOptions) {
  ASSERT_TRUE(Start());
  Command(IDM_TOGGLE_ONTOP);
  EXPECT_EQ(Ini("AlwaysOnTop"), "1");
  EXPECT_EQ(GetMenuState(GetMenu(window_), IDM_TOGGLE_ONTOP, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(SendMessageA(Control(IDC_OPT_ALWAYSONTOP), BM_GETCHECK, 0, 0), BST_CHECKED);

  Hover(IDC_HUB_OPTIONS);
  SendMessageA(Control(IDC_OPT_ALWAYSONTOP), BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageA(Control(IDC_OPT_ALWAYSONTOP + 2), BM_SETCHECK, BST_CHECKED, 0);
  Command(IDC_OPT_APPLY);
  EXPECT_EQ(Ini("AlwaysOnTop"), "0");
  EXPECT_EQ(Ini("PlaySounds"), "1");
  EXPECT_EQ(Control(IDC_OPT_PROGRESS), nullptr);
  EXPECT_TRUE(IsWindowVisible(Control(IDC_OPT_APPLY)));
  // Sounds now play on page changes.
  int sounds = hubapp::SoundsStarted();
  Hover(IDC_PROGRAM_DALVENT);
  EXPECT_EQ(hubapp::SoundsStarted(), sounds + 1);
}

TEST_F(HubWindowTest, CompactAndFullWindow) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(GetMenuItemCount(GetMenu(window_)), 7);
  Command(IDC_WINDOW_COMPACT);
  EXPECT_EQ(Width(), 225);
  EXPECT_EQ(Ini("WinMinimized"), "1");
  EXPECT_EQ(GetMenuItemCount(GetMenu(window_)), 3);
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SYSTEM_LIST)));
  Command(IDC_WINDOW_FULL);
  EXPECT_EQ(Width(), 800);
  EXPECT_EQ(GetMenuItemCount(GetMenu(window_)), 7);
  EXPECT_EQ(Ini("WinMinimized"), "0");
}

TEST_F(HubWindowTest, TrayButtonsWriteTheRunValuesQuoted) {
  ASSERT_TRUE(Start());
  Command(IDC_TRAY_ON);
  EXPECT_EQ(Ini("SystemTray"), "1");
  char value[MAX_PATH * 2] = {};
  DWORD size = sizeof value;
  ASSERT_EQ(SHGetValueA(HKEY_CURRENT_USER, (kScratch + "\\Run").c_str(), "OmbrellTray", nullptr, value, &size),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::string(value), "\"" + suite_.dir() + "\\tdmk\\traylet.exe\"");
  Command(IDC_TRAY_OFF);
  EXPECT_EQ(Ini("SystemTray"), "0");
  size = sizeof value;
  EXPECT_NE(SHGetValueA(HKEY_CURRENT_USER, (kScratch + "\\Run").c_str(), "OmbrellTray", nullptr, value, &size),
            static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(HubWindowTest, RamDriveMenuChecksAsksThenInstalls) {
  ASSERT_TRUE(Start());
  // Without the tool nothing is asked or run; the user is told why.
  std::string tool = suite_ / "dlvt\\drvrs\\i386\\devcon.exe";
  ASSERT_TRUE(MoveFileA(tool.c_str(), (tool + ".away").c_str()));
  Command(IDM_RAMDRIVE_INSTALL);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], Text("190"));
  ASSERT_TRUE(MoveFileA((tool + ".away").c_str(), tool.c_str()));

  // No: nothing runs.
  answers_ = {IDNO};
  Command(IDM_RAMDRIVE_INSTALL);
  EXPECT_EQ(messages_.back(), Text("194"));
  EXPECT_TRUE(StartArguments(Devcon()).empty());

  // Yes: the tool runs its four steps in order, in its folder.
  answers_ = {IDYES, IDOK};
  Command(IDM_RAMDRIVE_INSTALL);
  std::vector<std::string> verbs = StartArguments(Devcon());
  EXPECT_EQ(verbs, (std::vector<std::string>{"remove quenvol", "remove dalvdrv", "install quenvol.inf quenvol",
                                             "install dalvdrv.inf dalvdrv"}));
  EXPECT_EQ(messages_.back(), Text("196"));

  // Reboot goes through the seam only after Yes.
  answers_ = {IDNO};
  Command(IDM_REBOOT);
  EXPECT_EQ(reboots_, 0);
  answers_ = {IDYES};
  Command(IDM_REBOOT);
  EXPECT_EQ(reboots_, 1);
}

// The switches look at the arguments only: the program's own folder may
// contain "-u".
TEST_F(HubWindowTest, SwitchesComeFromTheArgumentsOnly) {
  int exitCode = -1;
  std::string quoted = "\"" + exe_ + "\"";
  EXPECT_FALSE(hubapp::RunCommandLineSwitch(quoted.c_str(), exe_.c_str(), exitCode));
  EXPECT_FALSE(hubapp::RunCommandLineSwitch("C:\\my-utils\\ombrell.exe", exe_.c_str(), exitCode));
  EXPECT_TRUE(StartArguments(Devcon()).empty());

  ASSERT_TRUE(hubapp::RunCommandLineSwitch((quoted + " -U").c_str(), exe_.c_str(), exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(StartArguments(Devcon()), (std::vector<std::string>{"remove quenvol", "remove dalvdrv"}));

  answers_ = {IDNO};
  ASSERT_TRUE(hubapp::RunCommandLineSwitch((quoted + " -r").c_str(), exe_.c_str(), exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(reboots_, 0);
  EXPECT_EQ(captions_.back(), Text("76"));
  answers_ = {IDYES};
  ASSERT_TRUE(hubapp::RunCommandLineSwitch((quoted + " -r").c_str(), exe_.c_str(), exitCode));
  EXPECT_EQ(reboots_, 1);
}

// The compact window keeps a way back to the full one: its Options menu and
// the system menu offer both sizes, the current one checked, and the choice
// holds at the next start.
TEST_F(HubWindowTest, CompactWindowHasAWayBackThatLasts) {
  ASSERT_TRUE(Start());
  Command(IDC_WINDOW_COMPACT);
  ASSERT_EQ(Width(), 225);
  HMENU bar = GetMenu(window_);
  EXPECT_EQ(GetMenuState(bar, IDC_WINDOW_COMPACT, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  ASSERT_NE(GetMenuState(bar, IDC_WINDOW_FULL, MF_BYCOMMAND), static_cast<UINT>(-1)) << "no way back in the menu";
  EXPECT_EQ(GetMenuState(bar, IDC_WINDOW_FULL, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // The item's help line.
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(IDC_WINDOW_FULL, MF_STRING), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(StatusText(0), Text("458"));

  // Through the menu to the full window.
  Command(IDC_WINDOW_FULL);
  EXPECT_EQ(Width(), 800);
  EXPECT_EQ(GetMenuState(GetMenu(window_), IDC_WINDOW_FULL, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

  // And through the system menu, both ways.
  HMENU system = GetSystemMenu(window_, FALSE);
  int items = GetMenuItemCount(system);
  ASSERT_GE(items, 2);
  UINT compactId = GetMenuItemID(system, items - 1), fullId = GetMenuItemID(system, items - 2);
  SendMessageA(window_, WM_SYSCOMMAND, compactId, 0);
  EXPECT_EQ(Width(), 225);
  EXPECT_EQ(GetMenuState(system, compactId, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  SendMessageA(window_, WM_SYSCOMMAND, fullId, 0);
  EXPECT_EQ(Width(), 800);

  Close();
  ASSERT_TRUE(Start());
  EXPECT_EQ(Width(), 800);
  EXPECT_EQ(Ini("WinMinimized"), "0");
}

// The system menu's popup has its own help line; a closed menu gives "Ready".
TEST_F(HubWindowTest, SystemMenuPopupShowsItsHelpLine) {
  ASSERT_TRUE(Start());
  HMENU system = GetSystemMenu(window_, FALSE);
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP | MF_SYSMENU), reinterpret_cast<LPARAM>(system));
  EXPECT_EQ(StatusText(0), Text("105"));
  SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(StatusText(0), Text("73"));
}

// Every help line the status bar shows fits the part it is written to, in the
// status bar's own font.
TEST_F(HubWindowTest, EveryHelpLineFitsItsStatusBarPart) {
  ASSERT_TRUE(Start());
  HWND status = Control(IDC_HUB_STATUS);
  HDC dc = GetDC(status);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  auto check = [&](int part, const std::string& what, const std::string& text) {
    RECT r{};
    SendMessageA(status, SB_GETRECT, part, reinterpret_cast<LPARAM>(&r));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The status bar keeps a few pixels of border and margin on each side.
    EXPECT_LE(extent.cx + 8, r.right - r.left) << what << " in part " << part << ": \"" << text << "\"";
  };
  for (const char* key : {"135", "73", "105", "457", "458"}) check(0, key, Text(key));
  // Every command of the full and the compact menu bar.
  for (bool compact : {false, true}) {
    Command(compact ? IDC_WINDOW_COMPACT : IDC_WINDOW_FULL);
    HMENU bar = GetMenu(window_);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      HMENU popup = GetSubMenu(bar, i);
      for (int j = 0; popup && j < GetMenuItemCount(popup); ++j) {
        UINT id = GetMenuItemID(popup, j);
        if (id && id != static_cast<UINT>(-1)) check(0, std::to_string(id), Text(std::to_string(id)));
      }
    }
  }
  Command(IDC_WINDOW_FULL);
  // The first text of every page button's pair.
  const int firsts[] = {91, 104, 105, 106, 107, 93, 109, 111, 113, 115, 95, 117, 120, 122, 124,
                        97, 127, 129, 131, 133, 155, 158, 159, 160, 161};
  for (int key : firsts) check(1, std::to_string(key), Text(std::to_string(key)));
  // The uptime of a machine that has run for a long time.
  check(2, "72", FormatText(Text("72").c_str(), {99999, 59, 59}));
  SelectObject(dc, old);
  ReleaseDC(status, dc);
}

// Each page button's text names the page its click opens: kelvane's caption
// and tidemarkcp's tab, read from the programs that the clicks started.
TEST_F(HubWindowTest, PageButtonsNameThePagesTheyOpen) {
  ASSERT_TRUE(Start());
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
  };
  auto tdmkText = [&](const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA("TIDEMARK", key, "", value, sizeof value, (suite_ / "tdmk\\Lang\\default.lng").c_str());
    return std::string(value);
  };
  const char* const tabKeys[] = {"142", "29", "143", "30", "144", "31", "145", "294", "32"};
  for (int program : {0, 3}) {
    const char* cls = hub::ProgramAt(program)->windowClass;
    for (int button = 0; button < 5; ++button) {
      SCOPED_TRACE("program " + std::to_string(program) + ", button " + std::to_string(button + 1));
      Hover(program == 0 ? IDC_PROGRAM_KELVANE : IDC_PROGRAM_TIDEMARK);
      Hover(IDC_PAGE_BUTTON1 + button);
      std::string note = lower(ControlText(IDC_PAGE_NOTE));
      std::string line = lower(StatusText(1));
      Command(IDC_PAGE_BUTTON1 + button);
      std::string page;
      if (program == 0) {
        // kelvane's caption names its page: "Kelvane - <page>".
        ASSERT_TRUE(testenv::WaitFor([&] {
          HWND w = FindWindowA(cls, nullptr);
          char caption[256] = {};
          if (w) GetWindowTextA(w, caption, sizeof caption);
          std::string text = caption;
          size_t dash = text.find(" - ");
          if (dash == std::string::npos) return false;
          page = text.substr(dash + 3);
          return true;
        }, 30000));
      } else {
        ASSERT_TRUE(testenv::WaitFor([&] {
          HWND w = FindWindowA(cls, nullptr);
          HWND tab = w ? GetDlgItem(w, 1000) : nullptr;
          if (!tab || !IsWindowVisible(w)) return false;
          int index = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
          if (index < 0 || index > 8) return false;
          page = tdmkText(tabKeys[index]);
          return true;
        }, 30000));
      }
      ASSERT_FALSE(page.empty());
      EXPECT_NE(note.find(lower(page)), std::string::npos) << "note \"" << note << "\" for page " << page;
      if (button > 0) {
        EXPECT_NE(line.find(lower(page)), std::string::npos) << "status \"" << line << "\" for page " << page;
      }
      hubtest::CloseAll(cls);
    }
  }
}

// Moving the window snaps it to the work area's edges by the suite's rule:
// within 20 pixels and only while moving towards the edge.
TEST_F(HubWindowTest, MagnetSnapsByTheSuiteRule) {
  ASSERT_TRUE(Start("[OPTIONS]\r\nMagnetWindow=1\r\n"));
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(window_, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageA(window_, WM_ENTERSIZEMOVE, 0, 0);
  RECT r{};
  GetWindowRect(window_, &r);
  int h = r.bottom - r.top, w = r.right - r.left;
  // Up to 18 pixels below the top (the old rule took only 15): snaps to the top.
  RECT moving{200, work.top + 18, 200 + w, work.top + 18 + h};
  SendMessageA(window_, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&moving));
  EXPECT_EQ(moving.top, work.top);
  EXPECT_EQ(moving.bottom - moving.top, h);
  // Moving down again from there does not pull it back.
  RECT down{200, work.top + 10, 200 + w, work.top + 10 + h};
  SendMessageA(window_, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&down));
  EXPECT_EQ(down.top, work.top + 10);
}

// A program or tool that cannot be started is told once, with the system's
// reason: the command prompt "command" (not on this system) and a program of
// the suite that is missing.
TEST_F(HubWindowTest, FailedStartsAreToldWithTheReason) {
  ASSERT_TRUE(Start());
  std::string reason = SystemErrorText(ERROR_FILE_NOT_FOUND);
  Command(IDM_COMMAND);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("command"), std::string::npos) << messages_[0];
  EXPECT_NE(messages_[0].find(reason), std::string::npos) << messages_[0];
  ASSERT_TRUE(DeleteFileA((suite_ / "cndl\\cindral.exe").c_str()));
  Command(IDC_PROGRAM_CINDRAL);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[1].find("cindral.exe"), std::string::npos) << messages_[1];
  EXPECT_NE(messages_[1].find(reason), std::string::npos) << messages_[1];
}

// The options page shows the tray switch as both programs set it: on when
// the memory optimizer's Run value starts the tray.
TEST_F(HubWindowTest, TraySwitchShowsEitherProgramsRunValue) {
  HKEY run = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kScratch + "\\Run").c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &run,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(run, "TidemarkPro", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegCloseKey(run);
  ASSERT_TRUE(Start());
  // The hub's start with its switch off leaves the other program's value.
  char value[16] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(SHGetValueA(HKEY_CURRENT_USER, (kScratch + "\\Run").c_str(), "TidemarkPro", nullptr, value, &size),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_TRAY_ON)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_TRAY_OFF)));
  EXPECT_EQ(ControlText(IDC_OPT_TRAYLABEL), Text("174") + ": " + Text("182"));
  Command(IDC_TRAY_OFF);
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_TRAY_ON)));
  EXPECT_EQ(ControlText(IDC_OPT_TRAYLABEL), Text("174") + ": " + Text("183"));
  size = sizeof value;
  EXPECT_NE(SHGetValueA(HKEY_CURRENT_USER, (kScratch + "\\Run").c_str(), "TidemarkPro", nullptr, value, &size),
            static_cast<DWORD>(ERROR_SUCCESS));
}

// Saves the whole screen as <g_shotFolder>\<g_shotName>.bmp and closes the
// open menu (a timer procedure, run inside the menu's own loop).
std::string g_shotFolder, g_shotName;
void CALLBACK ShootScreenAndEndMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  testenv::SavePicture(nullptr, g_shotFolder + "\\" + g_shotName + ".bmp");
  EndMenu();
}

// Not a test: saves pictures of the pages for looking at them
// (--gtest_also_run_disabled_tests; HUB_SHOTS names the folder).
TEST_F(HubWindowTest, DISABLED_SavePictures) {
  char folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("HUB_SHOTS", folder, MAX_PATH)) GTEST_SKIP();
  ASSERT_TRUE(Start());
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  auto save = [&](const char* name) {
    testenv::PumpMessages(400);
    testenv::SavePicture(window_, std::string(folder) + "\\" + name + ".bmp");
  };
  save("main");
  Hover(IDC_PROGRAM_KELVANE);
  Hover(IDC_PAGE_BUTTON1 + 1);
  save("kelvane");
  Hover(IDC_PROGRAM_TIDEMARK);
  Hover(IDC_PAGE_BUTTON1 + 3);
  save("tidemark");
  Hover(IDC_PROGRAM_CINDRAL);
  save("cindral");
  Hover(IDC_HUB_OPTIONS);
  save("options");
  // Open menus: the whole screen is saved while the menu's own loop runs.
  g_shotFolder = folder;
  auto screenWhileMenu = [&](char mnemonic, const char* name) {
    g_shotName = name;
    SetTimer(nullptr, 0, 600, ShootScreenAndEndMenu);
    SetForegroundWindow(window_);
    SendMessageA(window_, WM_SYSCOMMAND, SC_KEYMENU, mnemonic);
    testenv::PumpMessages(300);
  };
  screenWhileMenu('o', "menu_options");
  screenWhileMenu('a', "menu_action");
  screenWhileMenu(' ', "menu_system");
  Command(IDC_WINDOW_COMPACT);
  save("compact");
  screenWhileMenu('o', "menu_compact_options");
  Command(IDC_WINDOW_FULL);
}

}  // namespace
