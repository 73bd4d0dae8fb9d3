// The invalid-entry scan against a planted registry: the exact rows it must
// give, the exclusions, the fixed-drive option and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "regfixture.h"
#include "support/registry.h"
#include "support/testenv.h"
#include "scanreg/regscan.h"
#include "ui/regexact.h"

using namespace scanreg;

namespace {

// Rows of `after` that are not in `before`, in scan order.
std::vector<std::string> NewRows(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::multiset<std::string> old(before.begin(), before.end());
  std::vector<std::string> added;
  for (const std::string& row : after) {
    auto it = old.find(row);
    if (it != old.end()) old.erase(it);
    else added.push_back(row);
  }
  return added;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// One baseline scan of the bare prefix and one with the fixture planted.
class PlantedScan : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    regfixture::Remove();
    baseline_ = new std::vector<std::string>(regfixture::ScanRows({}));
    regfixture::Plant();
    regfixture::LockedFile locked;
    planted_ = new std::vector<std::string>(regfixture::ScanRows({}));
  }
  static void TearDownTestSuite() {
    regfixture::Remove();
    delete baseline_;
    delete planted_;
  }
  // A scan of the planted registry with other settings, minus the baseline.
  static std::vector<std::string> Rescan(const ScanSettings& settings) {
    regfixture::LockedFile locked;
    return NewRows(*baseline_, regfixture::ScanRows({}, settings));
  }
  static std::vector<std::string>* baseline_;
  static std::vector<std::string>* planted_;
};
std::vector<std::string>* PlantedScan::baseline_ = nullptr;
std::vector<std::string>* PlantedScan::planted_ = nullptr;

TEST_F(PlantedScan, GivesExactlyThePlantedRowsInScanOrder) {
  EXPECT_EQ(Joined(regfixture::ExpectedLines("planted_expected.txt")),
            regfixture::JoinedAndSaved(NewRows(*baseline_, *planted_), "planted_expected"));
}

TEST_F(PlantedScan, ExclusionMatchesCheckTextOrShownKeyText) {
  ScanSettings settings;
  settings.exclusions = {
      {"HKCU: Software\\KelvaneTest\\scanreg\\Vendor\\App", true},  // shown text of the walk rows
      {"HKLM: Software\\CLASSES\\SrFx.Old\\CurVer", true},          // shown text of a class row
      {"HKCU: Software\\SrFxEmpty", true},                          // shown text of a vendor row
      {"srfxa", true},                                              // part of an extension key path
      {"SrFx.NoDefault", false},                                    // disabled: no effect
  };
  std::vector<std::string> rows = Rescan(settings);
  std::vector<std::string> expected;
  for (const std::string& row : NewRows(*baseline_, *planted_)) {
    bool dropped = row.find("HKCU: Software\\KelvaneTest\\scanreg\\Vendor\\App\\ |") == 0 ||
                   row.find("SrFx.Old\\CurVer |") != std::string::npos ||
                   row.find("HKCU: Software\\SrFxEmpty |") == 0 || row.find(".srfxa |") != std::string::npos;
    if (!dropped) expected.push_back(row);
  }
  EXPECT_LT(expected.size(), planted_->size());
  EXPECT_EQ(Joined(expected), Joined(rows));
}

TEST_F(PlantedScan, EmptyEnabledExclusionDropsEverythingButFonts) {
  ScanSettings settings;
  settings.exclusions = {{"", true}};
  std::vector<std::string> rows = regfixture::ScanRows({}, settings);
  ASSERT_FALSE(rows.empty());
  for (const std::string& row : rows) EXPECT_NE(std::string::npos, row.find("\\CurrentVersion\\Fonts | ")) << row;
}

TEST_F(PlantedScan, FixedDrivesOnlyDropsPathsOnOtherDrives) {
  ScanSettings settings;
  settings.isFixedDrivePath = [](const std::string& path) { return path[0] != 'C' && path[0] != 'c'; };
  for (const std::string& row : Rescan(settings)) {
    // Only rows whose tested text is no C: path remain: key rows and fonts.
    EXPECT_TRUE(row.find("| Invalid | Invalid |") != std::string::npos || row.find("\\Fonts |") != std::string::npos)
        << row;
  }
  // With the option off, a path on an absent drive is still not reported.
  settings.fixedDrivesOnly = false;
  settings.isFixedDrivePath = nullptr;
  std::vector<std::string> rows = Rescan(settings);
  EXPECT_EQ(Joined(NewRows(*baseline_, *planted_)), Joined(rows));
}

TEST_F(PlantedScan, StopEndsTheScanAtOnce) {
  std::atomic<bool> stop{false};
  ScanSettings settings;
  settings.categories.assign(kCategoryCount, true);
  int rows = 0;
  std::vector<ScanStep> steps;
  ScanCallbacks callbacks;
  callbacks.onStep = [&](ScanStep step) { steps.push_back(step); };
  callbacks.onFinding = [&](const Finding&) {
    if (++rows == 3) stop = true;
  };
  EXPECT_EQ(ScanOutcome::Stopped, ScanRegistry(settings, callbacks, &stop));
  EXPECT_EQ(3, rows);
  EXPECT_EQ(std::vector<ScanStep>({ScanStep::UsersWalk}), steps);
}

TEST(ScanSteps, CountsChecksAndTheWalks) {
  std::vector<bool> c(kCategoryCount, false);
  EXPECT_EQ(1, ScanStepCount(c));
  c[0] = true;
  EXPECT_EQ(3, ScanStepCount(c));
  c[1] = true;
  c[8] = true;
  EXPECT_EQ(5, ScanStepCount(c));
  std::vector<ScanStep> steps;
  ScanSettings settings;
  settings.categories = c;
  settings.categories[0] = settings.categories[1] = false;
  settings.categories[10] = true;
  ScanCallbacks callbacks;
  callbacks.onStep = [&](ScanStep step) { steps.push_back(step); };
  ScanRegistry(settings, callbacks, nullptr);
  EXPECT_EQ(std::vector<ScanStep>({ScanStep::Font, ScanStep::ClassesRootWalk}), steps);
}

// Values are read into 260 bytes: data without a terminator is taken by its
// size, and longer data is skipped by the read itself.
TEST(KeyTreeWalk, DataWithoutTerminatorAndLongData) {
  const char* path = "Software\\KelvaneTest\\scanreg\\walk";
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, path, &key));
  const std::string d259 = "C:\\srfx\\gone\\" + std::string(246, 'c');
  const std::string d260 = d259 + "d";
  const std::string d300 = "C:\\srfx\\gone\\x.exe " + std::string(280, 'e');
  auto set = [&](const char* name, const std::string& data, size_t size) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), static_cast<DWORD>(size));
  };
  set("NoTerm259", d259, 259);
  set("NoTerm260", d260, 260);
  set("Long", d300, d300.size() + 1);
  RegCloseKey(key);
  std::vector<std::string> rows;
  ScanSettings settings;
  ScanCallbacks callbacks;
  callbacks.onFinding = [&](const Finding& f) { rows.push_back(f.nameText + " | " + f.dataText); };
  EXPECT_EQ(ScanOutcome::Finished, KeyTreeWalk(HKEY_CURRENT_USER, std::string(path) + "\\", true, true, settings,
                                                callbacks, nullptr));
  EXPECT_EQ(std::vector<std::string>({"NoTerm259 | " + d259}), rows);
  std::atomic<bool> stop{true};
  rows.clear();
  EXPECT_EQ(ScanOutcome::Stopped, KeyTreeWalk(HKEY_CURRENT_USER, std::string(path) + "\\", true, true, settings,
                                               callbacks, &stop));
  EXPECT_TRUE(rows.empty());
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, path);
}

// Paths holding characters the ANSI code page cannot carry ("Ā", "中") are
// probed as they are stored: a file that exists is never reported, one that
// is missing is, also beside a look-alike ("App.exe" missing beside an
// existing "Āpp.exe", "Alt.exe" existing beside a missing "Ālt.exe"). The
// same for value names that hold such a path.
TEST(KeyTreeWalk, PathsOutsideTheCodePageAreProbedAsStored) {
  testenv::TempDir temp;
  const std::wstring dir = wreg::Widen(temp.path()) + L"\\";
  const std::wstring folder = L"\x0100" L"dir";
  // What exists: files, and a folder with a file in it.
  const std::vector<std::wstring> files = {L"present.exe", L"caf\x00E9.exe", L"\x0100pp.exe", L"Alt.exe",
                                           L"\x4E2D.exe", folder + L"\\here.exe"};
  // The ANSI calls of the folder's own removal cannot reach these names.
  struct WideCleanup {
    const std::wstring& dir;
    const std::wstring& folder;
    const std::vector<std::wstring>& files;
    ~WideCleanup() {
      for (const std::wstring& file : files) DeleteFileW((dir + file).c_str());
      RemoveDirectoryW((dir + folder).c_str());
    }
  } cleanup{dir, folder, files};
  ASSERT_TRUE(CreateDirectoryW((dir + folder).c_str(), nullptr));
  for (const std::wstring& file : files) {
    HANDLE h = CreateFileW((dir + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << wreg::Shown(file);
    CloseHandle(h);
  }
  struct Case {
    const wchar_t* valueName;  // null: the value is named by the path itself
    std::wstring data;
    std::wstring reported;     // the path a finding names; empty: no finding
  };
  const Case cases[] = {
      // representable: plain and with a character of the code page
      {L"AsciiPresent", dir + L"present.exe", L""},
      {L"AsciiGone", dir + L"gone.exe", dir + L"gone.exe"},
      {L"AnsiPresent", dir + L"caf\x00E9.exe", L""},
      {L"AnsiGone", dir + L"caf\x00E9-gone.exe", dir + L"caf\x00E9-gone.exe"},
      // outside the code page
      {L"WidePresent", dir + L"\x0100pp.exe", L""},
      {L"WideGone", dir + L"\x0100lt.exe", dir + L"\x0100lt.exe"},
      {L"CjkPresent", L"\"" + dir + L"\x4E2D.exe\" /s", L""},
      {L"CjkGone", L"\"" + dir + L"\x4E2D\x4E2D.exe\" /s", dir + L"\x4E2D\x4E2D.exe"},
      {L"WideFolder", dir + folder, L""},
      {L"WideFolderPresent", dir + folder + L"\\here.exe", L""},
      {L"WideFolderGone", dir + folder + L"\\gone.exe", dir + folder + L"\\gone.exe"},
      {L"WideLibrary", dir + L"\x0100pp.exe,4", L""},
      {L"WideLibraryGone", dir + L"\x0100pq.exe,4", dir + L"\x0100pq.exe"},
      // "<U+0100>" written out: no such name can exist, and it never stands
      // for the character itself
      {L"LiteralMark", dir + L"<U+0100>lt.exe", L""},
      {L"LiteralMarkBesideWide", dir + L"<U+0100>\x0100lt.exe", L""},
      // value names holding a path
      {nullptr, dir + L"\x0100pp.exe", L""},
      {nullptr, dir + L"\x0100lt.exe", dir + L"\x0100lt.exe"},
  };
  testenv::ScratchKey scratch("scanreg", "widepaths", true);
  {
    win::RegKey key = wreg::OpenKey(HKEY_CURRENT_USER, wreg::Widen(scratch.path()), KEY_SET_VALUE);
    ASSERT_TRUE(key);
    for (const Case& c : cases) {
      std::wstring name = c.valueName ? c.valueName : c.data;
      std::wstring data = c.valueName ? c.data : L"x";
      ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(data.c_str()),
                                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))));
    }
  }
  std::vector<std::string> expected, rows;
  for (const Case& c : cases) {
    if (c.reported.empty()) continue;
    if (c.valueName) expected.push_back(wreg::Shown(c.valueName) + " | " + wreg::Shown(c.reported) + " | 1");
    else expected.push_back(wreg::Shown(c.data) + " | x | 0");
  }
  ScanSettings settings;
  ScanCallbacks callbacks;
  callbacks.onFinding = [&](const Finding& f) {
    rows.push_back(f.nameText + " | " + f.dataText + " | " + std::to_string(f.icon));
  };
  EXPECT_EQ(ScanOutcome::Finished,
            KeyTreeWalk(HKEY_CURRENT_USER, scratch.path() + "\\", true, true, settings, callbacks, nullptr));
  std::sort(expected.begin(), expected.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(Joined(expected), Joined(rows));
}

// Some keys answer error 6 for every enumeration index: the walk must end.
TEST(EndlessEnumeration, PerflibKeyIsWalkedToTheEnd) {
  const char* perflib = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\009";
  ASSERT_TRUE(RegKeyOpens(HKEY_LOCAL_MACHINE, perflib)) << "the prefix lacks the key this test is about";
  EXPECT_TRUE(SubkeyNamesOf(HKEY_LOCAL_MACHINE, perflib).size() < 1000);
  ScanSettings settings;
  ScanCallbacks callbacks;
  EXPECT_EQ(ScanOutcome::Finished,
            KeyTreeWalk(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\", true, true,
                        settings, callbacks, nullptr));
}

}  // namespace
