// Program paths and the "OPTIONS" accessors over a real settings file.
#include <gtest/gtest.h>

#include <string>

#include "shell/settings.h"
#include "support/testenv.h"

namespace {

// Returns the process's working directory; the paths test expects BuildPaths to have moved it into
// the program folder's data subfolder.
std::string Current() {
  char dir[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, dir);
  return dir;
}

// Each test gets a fresh temporary folder that stands as the program folder. The data subfolder is
// created before BuildPaths runs, so that the working directory can be switched into it.
class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateDirectoryA((dir_ / "data").c_str(), nullptr);
    BuildPaths((dir_ / "kelvane.exe").c_str());
  }
  // BuildPaths made dir_/data the working directory, so each test leaves it for the system temp
  // folder before dir_ itself is torn down.
  void TearDown() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    SetCurrentDirectoryA(temp);
  }
  // Reads the settings file directly, bypassing the accessors under test. An absent key yields
  // "<missing>", and values longer than 63 characters come back cut to the 64-byte buffer.
  std::string Raw(const char* section, const char* key) {
    char value[64];
    GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, SettingsFile());
    return value;
  }
  testenv::TempDir dir_;
};

TEST_F(SettingsTest, PathsHangOffTheProgramFolder) {
  EXPECT_EQ(dir_.path(), InstallDir());
  EXPECT_EQ(dir_ / "data\\", DataDir());
  EXPECT_EQ(dir_ / "kelvane.ini", SettingsFile());
  EXPECT_EQ(dir_ / "Lang\\default.lng", LanguageFile());
  EXPECT_EQ(dir_ / "help\\", HelpFile());  // no language file: the help folder itself
  EXPECT_EQ(dir_ / "data", Current());
}

TEST_F(SettingsTest, ProgramFolderIsEverythingUpToTheLastBackslash) {
  // The doubled backslash is kept as it stands: only the last backslash splits the folder from the
  // file name. A bare file name with no backslash gives an empty folder.
  BuildPaths("C:\\a\\\\b\\c\\prog.exe");
  EXPECT_STREQ("C:\\a\\\\b\\c", InstallDir());
  BuildPaths("prog.exe");
  EXPECT_STREQ("", InstallDir());
}

TEST_F(SettingsTest, ReadOptionDefaultsAndWriteOptionPersists) {
  EXPECT_EQ(95, ReadOption("Transparent", 95));  // no file yet
  WriteOption("Transparent", 40);
  EXPECT_EQ(40, ReadOption("Transparent", 95));
  EXPECT_EQ("40", Raw("OPTIONS", "Transparent"));
}

TEST_F(SettingsTest, ToggleSwitchFlipsOnlyAnExactOne) {
  struct Case {
    const char* before;  // null: key missing
    const char* after;
  };
  // Only an exact "1" turns into "0". A missing key, an empty value, "2" and "10" all become "1".
  const Case cases[] = {{nullptr, "1"}, {"1", "0"}, {"0", "1"}, {"", "1"}, {"2", "1"}, {"10", "1"}};
  for (const Case& c : cases) {
    // A null value deletes the key, so the first case starts with Confirm absent.
    WritePrivateProfileStringA("SFOPTIONS", "Confirm", c.before, SettingsFile());
    ToggleSwitch("SFOPTIONS", "Confirm");
    EXPECT_EQ(c.after, Raw("SFOPTIONS", "Confirm")) << (c.before ? c.before : "(missing)");
  }
}

TEST_F(SettingsTest, ToggleOptionKeepsMenuCheckInStep) {
  // A bare STATIC window with a one-item menu bar gives ToggleOption a menu whose check mark can
  // be inspected.
  HWND window = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 1130, "On top");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Options");
  SetMenu(window, bar);
  SetOptionsMenuWindow(window);

  auto checked = [&] { return (GetMenuState(bar, 1130, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  ToggleOption("Ontop", 1130);  // missing counts as off
  EXPECT_EQ("1", Raw("OPTIONS", "Ontop"));
  EXPECT_TRUE(checked());
  ToggleOption("Ontop", 1130);
  EXPECT_EQ("0", Raw("OPTIONS", "Ontop"));
  EXPECT_FALSE(checked());
  // Here 7 reads as on, so the toggle writes "0" rather than "8" or "1".
  WriteOption("Ontop", 7);  // any non-zero value is on
  ToggleOption("Ontop", 1130);
  EXPECT_EQ("0", Raw("OPTIONS", "Ontop"));

  // Clears the registered menu window before destroying it, so the settings code holds no handle
  // to a dead window.
  SetOptionsMenuWindow(nullptr);
  DestroyWindow(window);
}

}  // namespace
