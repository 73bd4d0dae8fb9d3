#include "hub/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "hub/hub_fixture.h"
#include "hub/launch.h"
#include "support/testenv.h"

namespace {

std::string IniText(const std::string& file, const char* section, const char* key) {
  char text[512] = {};
  // The "<missing>" default tells an absent key apart from a key with an empty value; text longer
  // than the 511-character buffer comes back cut short.
  GetPrivateProfileStringA(section, key, "<missing>", text, sizeof text, file.c_str());
  return text;
}

std::string RegText(const char* key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return "<missing>";
  char text[512] = {};
  // The size is one less than the buffer, so the zeroed last byte keeps the text terminated even
  // when the stored value has no terminator.
  DWORD size = sizeof text - 1, type = 0;
  LONG status = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  // A value of any type other than REG_SZ counts as missing, just like a key that could not be
  // opened or a failed query.
  return status == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "<missing>";
}

TEST(HubOptions, DefaultsTogglesAndPosition) {
  testenv::TempDir temp;
  std::string ini = temp / "ombrell.ini";
  hub::HubOptions o = hub::ReadHubOptions(ini);
  // A fresh temp folder has no INI file, so every field comes from the defaults.
  EXPECT_FALSE(o.alwaysOnTop || o.magnetWindow || o.playSounds || o.savePositions || o.suppressSaver ||
               o.closeWindow || o.winMinimized || o.systemTray);
  EXPECT_EQ(o.transparent, 93);
  EXPECT_TRUE(o.clearFont);

  // Each toggle starts off. ToggleFlag returns the new state, so the first call turns it on and
  // writes "1", and the second turns it off and writes "0".
  for (const char* key : hub::kToggleKeys) {
    EXPECT_TRUE(hub::ToggleFlag(ini, key));
    EXPECT_EQ(IniText(ini, "OPTIONS", key), "1");
    EXPECT_FALSE(hub::ToggleFlag(ini, key));
    EXPECT_EQ(IniText(ini, "OPTIONS", key), "0");
  }

  // The x coordinate goes under "Top", the y coordinate under "Left".
  hub::SavePosition(ini, 120, 45);
  EXPECT_EQ(IniText(ini, "OPTIONS", "Top"), "120");
  EXPECT_EQ(IniText(ini, "OPTIONS", "Left"), "45");
  // The options are read again so that the case with save set sees the position just written.
  o = hub::ReadHubOptions(ini);

  // On a 1024x768 screen the centred window sits at 512-400=112, 384-265=119. The width is 800, or
  // 225 when compact. The saved 120,45 is used only when savePositions is set.
  struct Case { bool save; bool compact; int x, y, width; } cases[] = {
      {false, false, 1024 / 2 - 400, 768 / 2 - 265, 800},
      {false, true, 1024 / 2 - 400, 768 / 2 - 265, 225},
      {true, false, 120, 45, 800},
  };
  for (const Case& c : cases) {
    o.savePositions = c.save;
    hub::WindowRect r = hub::HubWindowRect(o, c.compact, 1024, 768, 20, 19, 18);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.width, c.width);
    // The height is 20+19+18+461=518 whether or not the window is compact.
    EXPECT_EQ(r.height, 20 + 19 + 18 + 461);
  }
}

TEST(SuiteKey, WritesPathVersionAndTexts) {
  // The scratch key is cleared before and after, so leftovers from another test cannot satisfy
  // these checks.
  hubtest::DeleteScratchKey();
  std::string key = std::string(hubtest::kScratchKey) + "\\Farrowgate\\Ombrell\\";
  ASSERT_TRUE(hub::WriteSuiteKey("C:\\Program Files\\my-utils", "Company", "Rights", HKEY_CURRENT_USER, key.c_str()));
  // The folder is passed without a trailing backslash, and Path gets one added.
  EXPECT_EQ(RegText(key.c_str(), "Path"), "C:\\Program Files\\my-utils\\");
  EXPECT_EQ(RegText(key.c_str(), "Version"), "2008");
  EXPECT_EQ(RegText(key.c_str(), "Company"), "Company");
  EXPECT_EQ(RegText(key.c_str(), "Copyright"), "Rights");
  hubtest::DeleteScratchKey();
}

class TrayTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(suite_.ok());
    // No tray may be running beforehand, so TrayRunning reflects only what this test starts.
    ASSERT_FALSE(hub::TrayRunning());
    hubtest::DeleteScratchKey();
    ASSERT_TRUE(suite_.PlaceWindowStandIn("tdmk\\traylet.exe", "TidemarkProWndClass"));
    setup_.installDir = suite_.dir();
    setup_.runRoot = HKEY_CURRENT_USER;
    // The Run key lives below the scratch key, which both SetUp and TearDown delete.
    setup_.runKey = runKey_;
  }
  void TearDown() override {
    hubtest::CloseAll("TidemarkProWndClass");
    hubtest::DeleteScratchKey();
  }
  void SetRun(const char* name, const char* value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, runKey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // The length counts the terminating zero, as REG_SZ data requires; the results of these calls
    // are not checked.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(key);
  }
  hubtest::StagedSuite suite_;
  std::string runKey_ = std::string(hubtest::kScratchKey) + "\\Run";
  hub::TraySetup setup_;
};

TEST_F(TrayTest, OnStartsOneQuotedTrayAndWritesTheQuotedRunValue) {
  std::string record = suite_ / "tdmk\\traylet.standin.txt";
  std::string quoted = "\"" + (suite_ / "tdmk\\traylet.exe") + "\"";
  EXPECT_TRUE(hub::TrayOn(setup_));
  // The tray starts asynchronously, so the test waits up to 10 s for it.
  ASSERT_TRUE(testenv::WaitFor([] { return hub::TrayRunning(); }, 10000));
  EXPECT_EQ(RegText(runKey_.c_str(), "OmbrellTray"), quoted);
  EXPECT_EQ(IniText(suite_ / "tdmk\\tidemarkpro.ini", "OPTIONS", "Autostart"), "0");
  auto lines = hubtest::ReadRecord(record);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].event, "cmdline");
  // rfind(quoted, 0) == 0 is a prefix test: the command line starts with the quoted path.
  EXPECT_EQ(lines[1].fields[0].rfind(quoted, 0), 0u) << lines[1].fields[0];

  // Already running: no second copy, but the Run value is written again.
  SetRun("OmbrellTray", "stale");
  // TrayOn returns false because a tray is already running, yet it still overwrites the stale Run
  // value.
  EXPECT_FALSE(hub::TrayOn(setup_));
  EXPECT_EQ(RegText(runKey_.c_str(), "OmbrellTray"), quoted);
  // Pumping for 300 ms gives any second copy time to log its start before the count.
  testenv::PumpMessages(300);
  lines = hubtest::ReadRecord(record);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const hubtest::RecordLine& l) { return l.event == "start"; }), 1);
}

TEST_F(TrayTest, OffEndsTheTrayAndRemovesBothRunValues) {
  ASSERT_TRUE(hub::TrayOn(setup_));
  ASSERT_TRUE(testenv::WaitFor([] { return hub::TrayRunning(); }, 10000));
  // The Run key is emptied, then only TidemarkPro is put back, so TrayOff must cope with
  // OmbrellTray being absent.
  RegDeleteKeyA(HKEY_CURRENT_USER, runKey_.c_str());
  SetRun("TidemarkPro", "x");  // only one of the two exists
  WritePrivateProfileStringA("OPTIONS", "Autostart", "1", (suite_ / "tdmk\\tidemarkpro.ini").c_str());

  hub::TrayOff(setup_);
  EXPECT_EQ(RegText(runKey_.c_str(), "TidemarkPro"), "<missing>");
  EXPECT_EQ(RegText(runKey_.c_str(), "OmbrellTray"), "<missing>");
  EXPECT_EQ(IniText(suite_ / "tdmk\\tidemarkpro.ini", "OPTIONS", "Autostart"), "0");
  EXPECT_TRUE(hubtest::WaitForEvents(suite_ / "tdmk\\traylet.standin.txt", "exit", 1));
}

// The hub's start with its switch off takes back only what the hub did: its
// own Run value and a tray it started. The memory optimizer's autostart and a
// tray started otherwise stay; either Run value counts as the tray starting
// with Windows.
TEST_F(TrayTest, StartWithTheSwitchOffTakesBackOnlyTheHubsOwn) {
  setup_.settingsFile = suite_ / "ombrell.ini";
  std::string tdmkIni = suite_ / "tdmk\\tidemarkpro.ini";
  SetRun("TidemarkPro", "\"x\"");
  SetRun("OmbrellTray", "\"y\"");
  WritePrivateProfileStringA("OPTIONS", "Autostart", "1", tdmkIni.c_str());
  EXPECT_TRUE(hub::TrayAutostartOn(setup_));
  // A tray the user (or the memory optimizer's autostart) started.
  std::string line = "\"" + (suite_ / "tdmk\\traylet.exe") + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // This tray is started directly rather than through TrayOn, so the hub did not start it.
  // CreateProcessA needs a writable command line, which is why &line[0] is passed.
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  ASSERT_TRUE(testenv::WaitFor([] { return hub::TrayRunning(); }, 10000));

  // False means no tray was ended. Only the OmbrellTray value goes, while TidemarkPro and
  // Autostart=1 stay.
  EXPECT_FALSE(hub::TrayOffAtStart(setup_));
  EXPECT_EQ(RegText(runKey_.c_str(), "OmbrellTray"), "<missing>");
  EXPECT_EQ(RegText(runKey_.c_str(), "TidemarkPro"), "\"x\"");
  EXPECT_EQ(IniText(tdmkIni, "OPTIONS", "Autostart"), "1");
  // Still on, because the TidemarkPro value remains.
  EXPECT_TRUE(hub::TrayAutostartOn(setup_));
  testenv::PumpMessages(500);
  // A zero-length wait that times out means the process is still alive.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the user's tray was ended";
  // The user's tray is closed so that TrayOn below starts a fresh one.
  hubtest::CloseAll("TidemarkProWndClass");
  CloseHandle(pi.hProcess);

  // A tray the hub started is ended with the switch off.
  ASSERT_TRUE(hub::TrayOn(setup_));
  ASSERT_TRUE(testenv::WaitFor([] { return hub::TrayRunning(); }, 10000));
  EXPECT_TRUE(hub::TrayOffAtStart(setup_));
  EXPECT_TRUE(testenv::WaitFor([] { return !hub::TrayRunning(); }, 10000));
  // Once: a later start does not end a tray it did not start.
  EXPECT_FALSE(hub::TrayOffAtStart(setup_));
  RegDeleteKeyA(HKEY_CURRENT_USER, runKey_.c_str());
  // With the whole Run key gone, neither value exists, so autostart reads as off.
  EXPECT_FALSE(hub::TrayAutostartOn(setup_));
}

}  // namespace

namespace {

BOOL SaverActive() {
  BOOL active = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active;
}

void SetSaverActive(BOOL active) {
  // SPIF_SENDCHANGE broadcasts the change to other windows.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, static_cast<UINT>(active), nullptr, SPIF_SENDCHANGE);
}

// Both starting states are tried. After Suppress(b) the flag reads !b, and both the destructor and
// Restore put back the state found before Suppress.
TEST(ScreenSaverState, PutsTheStartStateBackHoweverTheHubEnds) {
  // The machine's own setting is saved here and put back at the end.
  BOOL original = SaverActive();
  for (BOOL start : {TRUE, FALSE}) {
    SetSaverActive(start);
    {
      hub::ScreenSaverState saver;  // no explicit Restore: the hub ended another way
      saver.Suppress(start == TRUE);
      EXPECT_EQ(SaverActive(), !start);
    }
    // The destructor alone restored the starting state.
    EXPECT_EQ(SaverActive(), start);

    hub::ScreenSaverState saver;
    saver.Suppress(start == TRUE);
    saver.Restore();
    EXPECT_EQ(SaverActive(), start);
    SetSaverActive(!start);  // a later change is not undone by a second restore
    saver.Restore();
    EXPECT_EQ(SaverActive(), !start);
  }
  SetSaverActive(original);
}

}  // namespace
