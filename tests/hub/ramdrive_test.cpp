// The RAM-drive actions run the device console stand-in for real from a copy
// of the staged installation folder and keep the pool sizes in a scratch key.
#include "hub/ramdrive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/actions.h"
#include "hub/hub_fixture.h"
#include "support/testenv.h"

namespace {

using hubtest::ReadRecord;
using hubtest::RecordLine;

class RamDriveTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(suite_.ok());
    hubtest::DeleteScratchKey();
    poolKey_ = std::string(hubtest::kScratchKey) + "\\MemoryManagement";
    setup_.installDir = suite_.dir() + "\\";
    setup_.settingsFile = suite_ / "ombrell.ini";
    setup_.poolRoot = HKEY_CURRENT_USER;
    setup_.poolKey = poolKey_;
    driverFolder_ = suite_ / "dlvt\\drvrs\\i386";
  }
  void TearDown() override { hubtest::DeleteScratchKey(); }

  void SetPool(const char* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, poolKey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // The pool value, or -1 when it does not exist.
  long long Pool(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, poolKey_.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Widening to long long keeps 0xFFFFFFFF apart from the -1 that means absent.
    return status == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
  }
  // Reads the size the hub kept in its pool section, or "<missing>" when none was kept.
  std::string Kept(const char* name) {
    char text[64] = {};
    GetPrivateProfileStringA(hub::kPoolSection, name, "<missing>", text, sizeof text, setup_.settingsFile.c_str());
    return text;
  }
  std::string Record() const { return driverFolder_ + "\\devcon.standin.txt"; }
  // Each "start" line with two fields carries the tool's arguments in its second field, so the
  // result lists the tool calls in order.
  std::vector<std::string> Verbs() const {
    std::vector<std::string> verbs;
    for (const RecordLine& line : ReadRecord(Record()))
      if (line.event == "start" && line.fields.size() == 2) verbs.push_back(line.fields[1]);
    return verbs;
  }

  hubtest::StagedSuite suite_;
  std::string poolKey_;
  std::string driverFolder_;
  hub::RamDriveSetup setup_;
};

TEST_F(RamDriveTest, InstallRunsTheToolInOrderAndRemovalPutsThePoolsBack) {
  SetPool(hub::kPagedPool, 0x1234);  // NonPagedPoolSize does not exist

  ASSERT_EQ(hub::InstallRamDrive(setup_), hub::RamDriveResult::Done);
  // Both drivers are removed before either is installed.
  EXPECT_EQ(Verbs(), (std::vector<std::string>{"remove quenvol", "remove dalvdrv", "install quenvol.inf quenvol",
                                               "install dalvdrv.inf dalvdrv"}));
  auto lines = ReadRecord(Record());
  for (const RecordLine& line : lines) {
    if (line.event == "start") {
      // The first field of a start line is the working folder, compared without regard to case.
      EXPECT_EQ(_stricmp(line.fields[0].c_str(), driverFolder_.c_str()), 0) << line.fields[0];
    } else if (line.event == "cmdline") {
      // The tool's path lies in a folder with blanks: it is quoted.
      EXPECT_EQ(line.fields[0].rfind("\"" + driverFolder_ + "\\devcon.exe\"", 0), 0u) << line.fields[0];
    } else if (line.event == "drvltr") {
      // Wine has C: and Z:, so the last free letter is Y; it is written before installing.
      EXPECT_EQ(line.fields[0], "Y:");
    }
  }
  // The chosen letter is written into quenvol.inf as its DrvLtr entry.
  EXPECT_NE(testenv::ReadTextFile(driverFolder_ + "\\quenvol.inf").find("DrvLtr=\"Y:\""), std::string::npos);
  // While the drive is installed, both pool values are set to 0xFFFFFFFF.
  EXPECT_EQ(Pool(hub::kPagedPool), 0xFFFFFFFFLL);
  EXPECT_EQ(Pool(hub::kNonPagedPool), 0xFFFFFFFFLL);
  // 0x1234 is kept as the decimal text 4660, and the absent NonPagedPoolSize is kept as "none".
  EXPECT_EQ(Kept(hub::kPagedPool), "4660");
  EXPECT_EQ(Kept(hub::kNonPagedPool), "none");

  // A second install keeps what the first one found, not its own values.
  ASSERT_EQ(hub::InstallRamDrive(setup_), hub::RamDriveResult::Done);
  EXPECT_EQ(Kept(hub::kPagedPool), "4660");

  // The record is deleted so that Verbs shows only the removal's calls.
  DeleteFileA(Record().c_str());
  ASSERT_EQ(hub::RemoveRamDrive(setup_), hub::RamDriveResult::Done);
  // Removal runs only the two remove verbs.
  EXPECT_EQ(Verbs(), (std::vector<std::string>{"remove quenvol", "remove dalvdrv"}));
  // PagedPool gets back 0x1234. The "none" kept for NonPagedPool means the value is deleted, which
  // reads as -1. Both kept entries are erased.
  EXPECT_EQ(Pool(hub::kPagedPool), 0x1234);
  EXPECT_EQ(Pool(hub::kNonPagedPool), -1);
  EXPECT_EQ(Kept(hub::kPagedPool), "<missing>");
  EXPECT_EQ(Kept(hub::kNonPagedPool), "<missing>");
}

// With nothing kept, removal resets only a pool still holding the install value 0xFFFFFFFF to 0,
// and leaves 777 as it is.
TEST_F(RamDriveTest, RemovalWithoutKeptSizesResetsOnlyTheInstallValue) {
  SetPool(hub::kPagedPool, 0xFFFFFFFF);
  SetPool(hub::kNonPagedPool, 777);
  ASSERT_EQ(hub::RemoveRamDrive(setup_), hub::RamDriveResult::Done);
  EXPECT_EQ(Pool(hub::kPagedPool), 0);
  EXPECT_EQ(Pool(hub::kNonPagedPool), 777);
}

struct MissingCase {
  const char* file;
  hub::RamDriveResult expected;
};

class RamDriveMissingTest : public RamDriveTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(RamDriveMissingTest, ChangesNothingWhenPartOfThePackageIsMissing) {
  SetPool(hub::kPagedPool, 0x1234);
  SetPool(hub::kNonPagedPool, 0x5678);
  // Deleting one file of the package must make both actions fail before anything changes.
  ASSERT_TRUE(DeleteFileA((driverFolder_ + "\\" + GetParam().file).c_str()));
  std::string infBefore = testenv::ReadTextFile(driverFolder_ + "\\quenvol.inf");

  EXPECT_EQ(hub::InstallRamDrive(setup_), GetParam().expected);
  EXPECT_EQ(hub::RemoveRamDrive(setup_), GetParam().expected);

  hub::SwitchSetup switches;
  switches.ramDrive = setup_;
  bool trayClosed = false;
  // closeTray is still called, although both switches then fail.
  switches.closeTray = [&] { trayClosed = true; };
  EXPECT_NE(hub::RunSwitch(hub::Switch::Install, switches), 0);
  EXPECT_NE(hub::RunSwitch(hub::Switch::Remove, switches), 0);
  EXPECT_TRUE(trayClosed);

  EXPECT_EQ(Pool(hub::kPagedPool), 0x1234);
  EXPECT_EQ(Pool(hub::kNonPagedPool), 0x5678);
  EXPECT_EQ(Kept(hub::kPagedPool), "<missing>");
  // A missing record file means the tool never ran.
  EXPECT_EQ(GetFileAttributesA(Record().c_str()), INVALID_FILE_ATTRIBUTES) << "the tool ran";
  // quenvol.inf is unchanged, so the package check comes before the drive letter is written.
  EXPECT_EQ(testenv::ReadTextFile(driverFolder_ + "\\quenvol.inf"), infBefore);
}

// A missing devcon.exe gives ToolMissing, and a missing file from either inf pair gives
// InfMissing.
INSTANTIATE_TEST_SUITE_P(Package, RamDriveMissingTest,
                         ::testing::Values(MissingCase{"devcon.exe", hub::RamDriveResult::ToolMissing},
                                           MissingCase{"quenvol.inf", hub::RamDriveResult::InfMissing},
                                           MissingCase{"dalvdrv.inf", hub::RamDriveResult::InfMissing}));

TEST_F(RamDriveTest, AFailingInstallStepIsReportedAndStopsTheAction) {
  suite_.SetStandIn("dlvt\\drvrs\\i386", "devcon", "ExitCode", "2");
  EXPECT_EQ(hub::InstallRamDrive(setup_), hub::RamDriveResult::ToolFailed);
  // Every call now exits with 2. The two removals still let the action go on, but the first
  // install stops it, so dalvdrv is never installed.
  EXPECT_EQ(Verbs(), (std::vector<std::string>{"remove quenvol", "remove dalvdrv", "install quenvol.inf quenvol"}));
  hub::SwitchSetup switches;
  switches.ramDrive = setup_;
  switches.closeTray = [] {};
  // RunSwitch's exit code is the ExitCodeFor mapping of the action's result.
  EXPECT_EQ(hub::RunSwitch(hub::Switch::Install, switches), hub::ExitCodeFor(hub::RamDriveResult::ToolFailed));
}

TEST_F(RamDriveTest, ToolCallsGoThroughTheRunnerSeam) {
  std::vector<hub::ToolCall> calls;
  // The runner seam takes the place of starting a real process; each call is recorded and reported
  // as exit code 0.
  setup_.run = [&](const hub::ToolCall& call, DWORD& exitCode) {
    calls.push_back(call);
    exitCode = 0;
    return true;
  };
  // Bits 0-25 are all set, so A through Z are taken and the Z fallback is used.
  setup_.logicalDrives = [] { return DWORD{0x03FFFFFF}; };  // every letter taken
  ASSERT_EQ(hub::InstallRamDrive(setup_), hub::RamDriveResult::Done);
  ASSERT_EQ(calls.size(), 4u);
  for (const hub::ToolCall& call : calls) {
    EXPECT_EQ(call.program, driverFolder_ + "\\devcon.exe");
    // The folder keeps its trailing backslash, while the program path has none.
    EXPECT_EQ(call.folder, driverFolder_ + "\\");
  }
  EXPECT_NE(testenv::ReadTextFile(driverFolder_ + "\\quenvol.inf").find("DrvLtr=\"Z:\""), std::string::npos);

  // A tool that cannot be started stops the action with its own result.
  setup_.run = [](const hub::ToolCall&, DWORD&) { return false; };
  EXPECT_EQ(hub::RemoveRamDrive(setup_), hub::RamDriveResult::ToolNotStarted);
}

TEST(FreeDriveLetter, TakesTheLastFreeLetterOrZ) {
  // Bit 0 is A and bit 25 is Z. Mask 0 leaves Z free. Bits 2 and 25 (C and Z) give Y. 0x03FFFFFC
  // leaves only A and B free, giving B. 0x01FFFFFF leaves only Z free, giving Z.
  struct Case { DWORD drives; char letter; } cases[] = {
      {0, 'Z'}, {0x03FFFFFF, 'Z'}, {(1u << 2) | (1u << 25), 'Y'}, {0x03FFFFFC, 'B'}, {0x01FFFFFF, 'Z'}};
  for (const Case& c : cases) EXPECT_EQ(hub::FreeDriveLetter(c.drives), c.letter) << std::hex << c.drives;
}

// The window that started the tool keeps answering while it runs.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // GWLP_USERDATA holds a pointer to the test's counter, which counts each WM_APP.
  if (message == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(RamDriveTest, TheWaitForTheToolDispatchesMessages) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "HubTestCounting";
  RegisterClassA(&wc);
  // HWND_MESSAGE makes a message-only window, which is never shown.
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  int handled = 0;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));
  suite_.SetStandIn("dlvt\\drvrs\\i386", "devcon", "ExitDelay", "300");
  // The message is posted before the run, so it is handled only if the wait for the tool
  // dispatches messages.
  PostMessageA(window, WM_APP, 0, 0);

  DWORD exitCode = 99;
  ASSERT_TRUE(hub::RunToolHidden({driverFolder_ + "\\devcon.exe", "remove quenvol", driverFolder_}, exitCode, 30000, true));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_EQ(handled, 1);

  // A quit request that arrives meanwhile is left for the owner's loop.
  PostQuitMessage(3);
  ASSERT_TRUE(hub::RunToolHidden({driverFolder_ + "\\devcon.exe", "remove dalvdrv", driverFolder_}, exitCode, 30000, true));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The quit request survives the second run with its exit code of 3.
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(window);
}

// A refused question does nothing and returns 0. A confirmed one makes exactly one EWX_REBOOT
// request. A failed request returns kRebootFailedExitCode.
TEST(RunSwitch, RebootAsksFirstAndGoesThroughTheSeam) {
  hub::SwitchSetup setup;
  std::vector<UINT> requests;
  setup.exitWindows = [&](UINT flags, DWORD) {
    requests.push_back(flags);
    return TRUE;
  };
  setup.askReboot = [] { return false; };
  EXPECT_EQ(hub::RunSwitch(hub::Switch::Reboot, setup), 0);
  EXPECT_TRUE(requests.empty());

  setup.askReboot = [] { return true; };
  EXPECT_EQ(hub::RunSwitch(hub::Switch::Reboot, setup), 0);
  EXPECT_EQ(requests, std::vector<UINT>{EWX_REBOOT});

  setup.exitWindows = [](UINT, DWORD) { return FALSE; };
  EXPECT_EQ(hub::RunSwitch(hub::Switch::Reboot, setup), hub::kRebootFailedExitCode);
}

}  // namespace

namespace {

TEST_F(RamDriveTest, TheMenuChecksFirstThenAsksThenActs) {
  int asked = 0;
  std::vector<std::string> calls;
  setup_.run = [&](const hub::ToolCall& call, DWORD& exitCode) {
    calls.push_back(call.arguments);
    exitCode = 0;
    return true;
  };
  SetPool(hub::kPagedPool, 5);
  for (bool install : {true, false}) {
    EXPECT_EQ(hub::RamDriveFromMenu(install, setup_, [&] { ++asked; return false; }), hub::RamDriveResult::Cancelled);
    // A null question counts as a refusal, and nothing is asked.
    EXPECT_EQ(hub::RamDriveFromMenu(install, setup_, nullptr), hub::RamDriveResult::Cancelled);
  }
  // Only the two real question callbacks ran, and no tool call or pool change followed from
  // either.
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Pool(hub::kPagedPool), 5);
  EXPECT_EQ(Kept(hub::kPagedPool), "<missing>");

  EXPECT_EQ(hub::RamDriveFromMenu(true, setup_, [] { return true; }), hub::RamDriveResult::Done);
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_EQ(hub::RamDriveFromMenu(false, setup_, [] { return true; }), hub::RamDriveResult::Done);
  // The install makes four calls and the removal two more, making six.
  EXPECT_EQ(calls.size(), 6u);
  // The install and removal round trip puts the pool value 5 back.
  EXPECT_EQ(Pool(hub::kPagedPool), 5);

  // A missing tool is reported before anything is asked.
  ASSERT_TRUE(DeleteFileA((driverFolder_ + "\\devcon.exe").c_str()));
  EXPECT_EQ(hub::RamDriveFromMenu(true, setup_, [&] { ++asked; return true; }), hub::RamDriveResult::ToolMissing);
  // The count stays at 2, because the tool check fails before the question.
  EXPECT_EQ(asked, 2);
}

}  // namespace

namespace {

// The sizes to put back are saved first: a settings file that cannot be
// written (here another program holds it open without sharing; the tests run
// with rights that write read-only files anyway) leaves the pool sizes and
// the drivers alone, and the switch says so.
TEST_F(RamDriveTest, SettingsThatCannotBeWrittenChangeNothing) {
  SetPool(hub::kPagedPool, 0x1234);
  SetPool(hub::kNonPagedPool, 0x5678);
  WritePrivateProfileStringA("OPTIONS", "SystemTray", "0", setup_.settingsFile.c_str());
  // Null arguments flush the cached profile, so the file exists on disk before it is held.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, setup_.settingsFile.c_str());
  // Share mode 0 opens the file exclusively, so the hub cannot write to it.
  HANDLE held = CreateFileA(setup_.settingsFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  EXPECT_EQ(hub::InstallRamDrive(setup_), hub::RamDriveResult::SettingsNotSaved);
  std::vector<hub::RamDriveResult> reported;
  hub::SwitchSetup switches;
  switches.ramDrive = setup_;
  switches.closeTray = [] {};
  switches.report = [&](hub::RamDriveResult result) { reported.push_back(result); };
  // SettingsNotSaved ends the switch with exit code 7 and is reported exactly once.
  EXPECT_EQ(hub::RunSwitch(hub::Switch::Install, switches), 7);
  EXPECT_EQ(reported, std::vector<hub::RamDriveResult>{hub::RamDriveResult::SettingsNotSaved});

  EXPECT_EQ(Pool(hub::kPagedPool), 0x1234);
  EXPECT_EQ(Pool(hub::kNonPagedPool), 0x5678);
  EXPECT_EQ(GetFileAttributesA(Record().c_str()), INVALID_FILE_ATTRIBUTES) << "the tool ran";

  // Writable again: the install keeps the sizes and goes ahead.
  CloseHandle(held);
  EXPECT_EQ(hub::InstallRamDrive(setup_), hub::RamDriveResult::Done);
  // 4660 is 0x1234 in decimal.
  EXPECT_EQ(Kept(hub::kPagedPool), "4660");
  EXPECT_EQ(Pool(hub::kPagedPool), 0xFFFFFFFFLL);
}

}  // namespace
