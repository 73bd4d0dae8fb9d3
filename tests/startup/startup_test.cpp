// The startup-location engine on scratch places: Startup folders in a
// temporary folder, the Run keys below a scratch key, a win.ini of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/startup.h"
#include "support/registry.h"
#include "support/testenv.h"
#include "ui/helpers.h"
#include "ui/regexact.h"

namespace {

// The scratch key below HKEY_CURRENT_USER. SetUp and TearDown delete its whole tree, so each test
// starts with no values and leaves none behind.
const char kScratch[] = "Software\\KelvaneTest\\startup";

// Fixture that points a startup::Places at scratch places. Its roots are two subkeys opened here,
// and its folders and ini file sit in a temporary folder, so the engine reads and writes only
// those.
class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Deleting first clears anything that a run which stopped early left behind.
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kScratch) + "\\user").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &user_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kScratch) + "\\machine").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &machine_, nullptr),
              ERROR_SUCCESS);
    // With runBase "CV", a Run key of a location is <root>\CV\<subKey>. Key builds the same path,
    // so the tests see what the engine writes.
    places_.userRoot = user_;
    places_.machineRoot = machine_;
    places_.runBase = "CV";
    places_.userStartup = temp_ / "Startup";
    places_.commonStartup = temp_ / "Common Startup";
    // Any file named "win.ini" has its [windows] section mapped into the
    // registry (as on Windows NT); a file of another name stays a plain file.
    places_.winIni = temp_ / "kvwin.ini";
    // Both Startup folders must exist before listing. Their "-" twins are not made here; tests
    // create them or expect them to be absent.
    ASSERT_TRUE(CreateDirectoryA(places_.userStartup.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(places_.commonStartup.c_str(), nullptr));
    // The ini starts with an empty [windows] section, so every load or run item a test sees is one
    // it wrote.
    ASSERT_TRUE(testenv::WriteTextFile(places_.winIni, "[windows]\r\n"));
  }
  void TearDown() override {
    // Closes the two root handles from SetUp and then removes the scratch tree.
    RegCloseKey(user_);
    RegCloseKey(machine_);
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
  }

  // Location 2 (user Run) or 4 (machine Run), enabled or "-" twin.
  HKEY Key(int location, bool enabled) {
    // Opens or creates the Run key of a location below the root that the location's machine flag
    // picks. The disabled twin has "-" appended: location 4 disabled is machine_\CV\<subKey>-.
    // Each handle is kept in keys_.
    HKEY key = nullptr;
    std::string path = std::string("CV\\") + startup::GetLocation(location)->subKey + (enabled ? "" : "-");
    RegCreateKeyExA(startup::GetLocation(location)->machine ? machine_ : user_, path.c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    keys_.push_back(key);
    return key;
  }
  void SetText(int location, bool enabled, const char* name, const std::string& text, DWORD type = REG_SZ) {
    RegSetValueExA(Key(location, enabled), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
  }
  // Type and bytes of a value; type REG_NONE and no bytes when missing.
  std::pair<DWORD, std::string> Raw(int location, bool enabled, const char* name) {
    // The first query only asks for the size, and the second fills a buffer of that size. Data
    // keeps the stored NUL, so "A" comes back as 2 bytes.
    DWORD type = REG_NONE, size = 0;
    HKEY key = Key(location, enabled);
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {REG_NONE, ""};
    std::string data(size, '\0');
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
    return {type, data};
  }
  // Reads one key of [windows] from the fixture's ini file. A missing key gives the default "", so
  // an empty result means absent or empty.
  std::string Ini(const char* key) {
    char buffer[4096] = {};
    GetPrivateProfileStringA("windows", key, "", buffer, sizeof(buffer), places_.winIni.c_str());
    return buffer;
  }
  // With only negative, every location is switched on; otherwise only location `only` is. Entries
  // are kept in the order the engine reports them.
  std::vector<startup::Entry> List(int only = -1) {
    startup::LocationSwitches shown{};
    for (int i = 0; i < startup::kLocationCount; ++i) shown[static_cast<size_t>(i)] = only < 0 || i == only;
    std::vector<startup::Entry> entries;
    startup::ListEntries(places_, shown, [&](const startup::Entry& e) { entries.push_back(e); });
    return entries;
  }
  // Returns a pointer into `entries`, so that vector must outlive the pointer's use.
  const startup::Entry* Find(const std::vector<startup::Entry>& entries, const std::string& name, bool enabled) {
    for (const auto& e : entries)
      if (e.name == name && e.enabled == enabled) return &e;
    return nullptr;
  }

  testenv::TempDir temp_;
  HKEY user_ = nullptr, machine_ = nullptr;
  // Closes every non-null handle that Key handed out when the fixture is destroyed.
  struct KeyList : std::vector<HKEY> {
    ~KeyList() { for (HKEY k : *this) if (k) RegCloseKey(k); }
  } keys_;
  startup::Places places_;
};

// One entry of each kind. The expected rows follow location index 0 to 10: desktop.ini gets no
// row, and the load value splits at its blank into two rows.
TEST_F(StartupTest, ListingCoversEveryKindAndKeepsTheLocationIndex) {
  SetText(2, true, "UserRun", "C:\\u.exe");
  SetText(4, true, "MachineRun", "C:\\m.exe");
  SetText(8, false, "ServiceOnce", "C:\\s.exe");
  // 3 + 1500 + 4 = 1507 characters; the command must come back whole.
  const std::string longCommand = "C:\\" + std::string(1500, 'L') + ".exe";
  SetText(5, true, "Long", longCommand);
  testenv::WriteTextFile(places_.userStartup + "\\tool.bat", "@echo off\r\n");
  // There is no row for desktop.ini in wants, so the listing must skip it.
  testenv::WriteTextFile(places_.userStartup + "\\desktop.ini", "");
  // The twin of the common Startup folder holds disabled shortcuts, which is why gone.lnk lists as
  // disabled at location 1.
  ASSERT_TRUE(CreateDirectoryA((places_.commonStartup + "-").c_str(), nullptr));
  // A shortcut to a program that does not exist: its stored target is shown.
  ASSERT_TRUE(CreateLink("C:\\gone\\missing.exe", "gone", (places_.commonStartup + "-\\gone.lnk").c_str()));
  // "load" holds two blank-separated items that list as two rows at location 10, each named by its
  // file name. "run-" is the disabled twin of location 9.
  WritePrivateProfileStringA("windows", "load", "C:\\t\\a.exe C:\\t\\data.exe", places_.winIni.c_str());
  WritePrivateProfileStringA("windows", "run-", "C:\\x.exe", places_.winIni.c_str());

  auto entries = List();
  struct Want {
    const char* name;
    bool enabled;
    int location;
    std::string command;
  };
  const Want wants[] = {
      {"tool.bat", true, 0, "tool.bat"},     {"gone.lnk", false, 1, "C:\\gone\\missing.exe"},
      {"UserRun", true, 2, "C:\\u.exe"},     {"MachineRun", true, 4, "C:\\m.exe"},
      {"Long", true, 5, longCommand},        {"ServiceOnce", false, 8, "C:\\s.exe"},
      {"x.exe", false, 9, "C:\\x.exe"},      {"a.exe", true, 10, "C:\\t\\a.exe"},
      {"data.exe", true, 10, "C:\\t\\data.exe"},
  };
  // Checking the sizes first keeps wants[i] in range inside the loop.
  ASSERT_EQ(entries.size(), std::size(wants));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, wants[i].name) << i;
    EXPECT_EQ(entries[i].enabled, wants[i].enabled) << wants[i].name;
    EXPECT_EQ(entries[i].location, wants[i].location) << wants[i].name;
    EXPECT_EQ(entries[i].command, wants[i].command) << wants[i].name;
  }
  // Only the shown locations are listed.
  EXPECT_EQ(List(4).size(), 1u);
}

// A settings file that does not exist reads as all switches off. Switches 0, 4 and 10 written and
// read back give the same array, stored under [SULOCATIONS] as "1" or "0" keyed by the location
// number.
TEST_F(StartupTest, LocationSwitchesInSettings) {
  std::string ini = temp_ / "kelvane.ini";
  auto none = startup::ReadLocationSwitches(ini);
  for (bool b : none) EXPECT_FALSE(b);  // all keys missing: nothing listed
  startup::LocationSwitches shown{};
  shown[0] = shown[4] = shown[10] = true;
  ASSERT_TRUE(startup::WriteLocationSwitches(ini, shown));
  EXPECT_EQ(startup::ReadLocationSwitches(ini), shown);
  char value[8] = {};
  GetPrivateProfileStringA("SULOCATIONS", "10", "", value, sizeof(value), ini.c_str());
  EXPECT_STREQ(value, "1");
  GetPrivateProfileStringA("SULOCATIONS", "9", "", value, sizeof(value), ini.c_str());
  EXPECT_STREQ(value, "0");
}

// ApplyStates acts on, and reports, only the rows whose wanted state differs from the listed one.
TEST_F(StartupTest, ApplyMovesOnlyChangedRowsAndNeverOverwritesTheTwin) {
  SetText(2, true, "Updater", "A");
  SetText(2, false, "Updater", "B");
  SetText(2, true, "Other", "C:\\o.exe");
  auto entries = List(2);
  ASSERT_EQ(entries.size(), 3u);

  // Apply with no change: nothing moves, both Updater values stay.
  std::vector<startup::RowState> rows;
  // Every row wants what it already is, so the callback must never be called.
  for (const auto& e : entries) rows.push_back({e, e.enabled});
  int reported = 0;
  startup::ApplyStates(places_, rows, [&](size_t, startup::Outcome) { ++reported; });
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(Raw(2, true, "Updater").second, std::string("A", 2));
  EXPECT_EQ(Raw(2, false, "Updater").second, std::string("B", 2));

  // Disabling the enabled Updater collides with the disabled one: both kept.
  for (auto& row : rows) row.wanted = row.listed.name == "Updater" ? !row.listed.enabled : row.listed.enabled;
  std::vector<std::pair<size_t, startup::Outcome>> outcomes;
  startup::ApplyStates(places_, rows, [&](size_t i, startup::Outcome o) { outcomes.push_back({i, o}); });
  // There are two outcomes, one per Updater row; Other is unchanged and so is not reported.
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].second, startup::Outcome::Collision);
  EXPECT_EQ(outcomes[1].second, startup::Outcome::Collision);
  EXPECT_EQ(Raw(2, true, "Updater").second, std::string("A", 2));
  EXPECT_EQ(Raw(2, false, "Updater").second, std::string("B", 2));
  // "C:\\o.exe" is 8 characters plus NUL, which makes 9 bytes.
  EXPECT_EQ(Raw(2, true, "Other").second, std::string("C:\\o.exe", 9));
}

// A REG_EXPAND_SZ of 2017 characters and a REG_BINARY with embedded zeros move to the "-" twin and
// back with their type and every byte unchanged.
TEST_F(StartupTest, RegistryMoveKeepsTypeAndFullData) {
  const std::string expand = "%SystemRoot%\\" + std::string(2000, 'e') + ".exe";
  SetText(4, true, "Expand", expand, REG_EXPAND_SZ);
  const BYTE binary[] = {1, 0, 2, 0, 3};
  RegSetValueExA(Key(4, true), "Binary", 0, REG_BINARY, binary, sizeof(binary));
  auto before = Raw(4, true, "Expand");
  auto beforeBinary = Raw(4, true, "Binary");

  // After disabling each listed value, the enabled key has none left: Raw reports REG_NONE.
  for (const auto& e : List(4)) EXPECT_EQ(startup::SetEnabled(places_, e, false), startup::Outcome::Done);
  EXPECT_EQ(Raw(4, true, "Expand").first, static_cast<DWORD>(REG_NONE));
  EXPECT_EQ(Raw(4, false, "Expand"), before);
  EXPECT_EQ(Raw(4, false, "Binary"), beforeBinary);

  // A fresh listing sees both values as disabled; enabling them restores them exactly and empties
  // the twin.
  for (const auto& e : List(4)) {
    EXPECT_FALSE(e.enabled);
    EXPECT_EQ(startup::SetEnabled(places_, e, true), startup::Outcome::Done);
  }
  EXPECT_EQ(Raw(4, true, "Expand"), before);
  EXPECT_EQ(Raw(4, true, "Binary"), beforeBinary);
  EXPECT_EQ(Raw(4, false, "Expand").first, static_cast<DWORD>(REG_NONE));

  // An entry that vanished since the listing.
  startup::Entry gone{4, true, "Gone", "x", REG_SZ};
  EXPECT_EQ(startup::SetEnabled(places_, gone, false), startup::Outcome::NotFound);
  EXPECT_EQ(Raw(4, false, "Gone").first, static_cast<DWORD>(REG_NONE));
}

// Values move through the wide calls: names and texts outside the code page,
// and data of odd length, come back byte for byte.
TEST_F(StartupTest, DisableThenEnableKeepsEveryByte) {
  struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> bytes;
  };
  // Gives the bytes of a wide string including its NUL, (size+1)*sizeof(wchar_t). With the 2-byte
  // wchar_t of Windows, L"exact name" becomes 22 bytes.
  auto wide = [](const std::wstring& text) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + 1) * sizeof(wchar_t));
  };
  // Multi uses the length 5 so its embedded NULs are kept: a, NUL, U+0100, b, NUL. Odd is 3 bytes,
  // not a whole number of wide characters.
  const std::vector<Value> values = {
      {L"App", REG_SZ, wide(L"C:\\\x041F\x0440\x043E\x0433\\app.exe")},
      {L"Multi", REG_MULTI_SZ, wide(std::wstring(L"a\0\x0100" L"b\0", 5))},
      {L"Odd", REG_SZ, {'a', 0, 'b'}},  // three bytes
      {L"\x0100pp", REG_SZ, wide(L"exact name")},
  };
  // Each value is written with the wide call straight into the enabled user Run key.
  HKEY run = Key(2, true);
  for (const Value& v : values)
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(run, v.name.c_str(), 0, v.type, v.bytes.data(),
                                            static_cast<DWORD>(v.bytes.size())));
  // A missing value reads as an empty Data, so the type and byte checks below fail for it.
  auto read = [](HKEY key, const std::wstring& name) {
    wreg::Data data;
    return wreg::ReadValue(key, name, data) ? data : wreg::Data{};
  };
  std::vector<startup::Entry> listed = List(2);
  ASSERT_EQ(values.size(), listed.size());
  // The listing shows the name as "<U+0100>pp" while wideName keeps the exact name. Find matches
  // on the shown name.
  const startup::Entry* marked = Find(listed, "<U+0100>pp", true);
  ASSERT_NE(nullptr, marked);
  EXPECT_EQ(L"\x0100pp", marked->wideName);
  // Disables every value, then lists again and enables what the new listing shows as disabled.
  for (const auto& e : listed) EXPECT_EQ(startup::Outcome::Done, startup::SetEnabled(places_, e, false)) << e.name;
  for (const auto& e : List(2)) EXPECT_EQ(startup::Outcome::Done, startup::SetEnabled(places_, e, true)) << e.name;
  for (const Value& v : values) {
    wreg::Data now = read(run, v.name);
    EXPECT_EQ(v.type, now.type) << wreg::Shown(v.name);
    EXPECT_EQ(v.bytes, now.bytes) << wreg::Shown(v.name);
  }

  // A genuine "App" beside "Āpp": removing the marked row removes "Āpp" only.
  listed = List(2);
  marked = Find(listed, "<U+0100>pp", true);
  ASSERT_NE(nullptr, marked);
  EXPECT_EQ(startup::Outcome::Done, startup::RemoveEntry(places_, *marked));
  EXPECT_FALSE(wreg::ValueExists(run, L"\x0100pp"));
  EXPECT_EQ(values[0].bytes, read(run, L"App").bytes);
}

TEST_F(StartupTest, FolderMovesNeverReplaceAndKeepTheSourceOnFailure) {
  // The twin is the Startup folder path with "-" appended.
  const std::string folder = places_.userStartup, twin = folder + "-";
  testenv::WriteTextFile(folder + "\\a.bat", "A");
  testenv::WriteTextFile(folder + "\\b.bat", "B-enabled");
  auto entries = List(0);
  ASSERT_EQ(entries.size(), 2u);

  // Disabling creates the twin folder; enabling the last one removes it again.
  EXPECT_EQ(startup::SetEnabled(places_, *Find(entries, "a.bat", true), false), startup::Outcome::Done);
  EXPECT_EQ(testenv::ReadTextFile(twin + "\\a.bat"), "A");
  EXPECT_EQ(GetFileAttributesA((folder + "\\a.bat").c_str()), INVALID_FILE_ATTRIBUTES);
  const auto relisted = List(0);  // kept alive: Find points into it
  const startup::Entry* disabled = Find(relisted, "a.bat", false);
  ASSERT_NE(disabled, nullptr);
  EXPECT_EQ(startup::SetEnabled(places_, *disabled, true), startup::Outcome::Done);
  EXPECT_EQ(testenv::ReadTextFile(folder + "\\a.bat"), "A");
  // Once the last disabled file moves back, the empty twin folder is removed.
  EXPECT_EQ(GetFileAttributesA(twin.c_str()), INVALID_FILE_ATTRIBUTES);

  // A file of the same name in the twin is not overwritten.
  CreateDirectoryA(twin.c_str(), nullptr);
  testenv::WriteTextFile(twin + "\\b.bat", "B-disabled");
  EXPECT_EQ(startup::SetEnabled(places_, *Find(entries, "b.bat", true), false), startup::Outcome::Collision);
  EXPECT_EQ(testenv::ReadTextFile(folder + "\\b.bat"), "B-enabled");
  EXPECT_EQ(testenv::ReadTextFile(twin + "\\b.bat"), "B-disabled");
  // Clears the twin so that the next case can put a plain file at its path.
  testenv::RemoveTree(twin);

  // A file standing where the twin folder belongs: the move fails, the source stays.
  testenv::WriteTextFile(twin, "not a folder");
  EXPECT_EQ(startup::SetEnabled(places_, *Find(entries, "b.bat", true), false), startup::Outcome::WriteFailed);
  EXPECT_EQ(testenv::ReadTextFile(folder + "\\b.bat"), "B-enabled");
  DeleteFileA(twin.c_str());
}

// Each blank-separated item of a value is one row. Matching uses the whole item, so disabling
// "a.exe" leaves "data.exe", which ends in "a.exe", untouched.
TEST_F(StartupTest, WinIniItemsMatchWholeAndMoveWithTheirPath) {
  WritePrivateProfileStringA("windows", "load", "C:\\t\\a.exe C:\\t\\data.exe", places_.winIni.c_str());
  auto entries = List(10);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(startup::SetEnabled(places_, *Find(entries, "a.exe", true), false), startup::Outcome::Done);
  EXPECT_EQ(Ini("load"), "C:\\t\\data.exe");
  EXPECT_EQ(Ini("load-"), "C:\\t\\a.exe");

  // Back again, appended after a blank.
  EXPECT_EQ(startup::SetEnabled(places_, *Find(List(10), "a.exe", false), true), startup::Outcome::Done);
  EXPECT_EQ(Ini("load"), "C:\\t\\data.exe C:\\t\\a.exe");
  EXPECT_EQ(Ini("load-"), "");

  // Removing one row drops only that item.
  EXPECT_EQ(startup::RemoveEntry(places_, *Find(List(10), "a.exe", true)), startup::Outcome::Done);
  EXPECT_EQ(Ini("load"), "C:\\t\\data.exe");

  // A win.ini that cannot be written (another program holds it open and
  // denies writing): nothing changes.
  startup::Entry data = *Find(List(10), "data.exe", true);
  // The file is opened with share-read only, so writes to it are denied. SetEnabled must report
  // WriteFailed, and neither "load" nor "load-" may change.
  HANDLE holder = CreateFileA(places_.winIni.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(startup::SetEnabled(places_, data, false), startup::Outcome::WriteFailed);
  CloseHandle(holder);
  EXPECT_EQ(Ini("load"), "C:\\t\\data.exe");
  EXPECT_EQ(Ini("load-"), "");
}

// Items are separated by blanks, so WinIniItem turns a path containing blanks into a form with
// none. AddEntry writes that form to "run".
TEST_F(StartupTest, WinIniCommandsWithBlanksAreWrittenShort) {
  std::string folder = temp_ / "Long Folder";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string program = folder + "\\my tool.exe";
  // The program file is created so that its path exists.
  testenv::WriteTextFile(program, "MZ");
  std::string item = startup::WinIniItem(program);
  ASSERT_FALSE(item.empty());
  EXPECT_EQ(item.find(' '), std::string::npos);
  EXPECT_EQ(startup::AddEntry(places_, {9, true, "tool", program}), startup::Outcome::Done);
  EXPECT_EQ(Ini("run"), item);
  // The same item a second time is a Collision. A path with blanks that does not exist gives
  // NeedsShortPath, and "run" stays as it was.
  EXPECT_EQ(startup::AddEntry(places_, {9, true, "tool", program}), startup::Outcome::Collision);
  EXPECT_EQ(startup::AddEntry(places_, {9, true, "x", "C:\\no such\\x.exe"}), startup::Outcome::NeedsShortPath);
  EXPECT_EQ(Ini("run"), item);
}

// EditEntry writes the new entry first and removes the old one only when that write succeeded.
TEST_F(StartupTest, EditWritesFirstAndRemovesTheOldEntryOnlyAfterSuccess) {
  const std::string folder = places_.userStartup;
  testenv::WriteTextFile(folder + "\\keep.bat", "important");
  startup::Entry bat = *Find(List(0), "keep.bat", true);

  // The new place cannot be written (a file stands where the twin folder
  // belongs): the old entry stays.
  testenv::WriteTextFile(folder + "-", "blocker");
  EXPECT_EQ(startup::EditEntry(places_, bat, {0, false, "keep", "C:\\k.exe"}), startup::Outcome::WriteFailed);
  EXPECT_EQ(testenv::ReadTextFile(folder + "\\keep.bat"), "important");
  DeleteFileA((folder + "-").c_str());

  // Another place: written there, then the old one removed.
  EXPECT_EQ(startup::EditEntry(places_, bat, {2, true, "Keep", "C:\\k.exe"}), startup::Outcome::Done);
  EXPECT_EQ(GetFileAttributesA((folder + "\\keep.bat").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Raw(2, true, "Keep").second, std::string("C:\\k.exe", 9));

  // Same place and name: overwritten in place, the type kept.
  SetText(2, true, "Exp", "%WINDIR%\\a.exe", REG_EXPAND_SZ);
  startup::Entry exp = *Find(List(2), "Exp", true);
  EXPECT_EQ(startup::EditEntry(places_, exp, {2, true, "Exp", "%WINDIR%\\b.exe"}), startup::Outcome::Done);
  EXPECT_EQ(Raw(2, true, "Exp"), std::make_pair(DWORD(REG_EXPAND_SZ), std::string("%WINDIR%\\b.exe", 15)));

  // A taken name at the new place: nothing replaced, the old entry kept.
  SetText(4, true, "Keep", "C:\\theirs.exe");
  startup::Entry keep = *Find(List(2), "Keep", true);
  EXPECT_EQ(startup::EditEntry(places_, keep, {4, true, "Keep", "C:\\k.exe"}), startup::Outcome::Collision);
  EXPECT_EQ(Raw(4, true, "Keep").second, std::string("C:\\theirs.exe", 14));
  EXPECT_EQ(Raw(2, true, "Keep").second, std::string("C:\\k.exe", 9));

  // A shortcut edited in place stays one shortcut with the new target.
  EXPECT_EQ(startup::AddEntry(places_, {0, true, "Link", "C:\\one.exe"}), startup::Outcome::Done);
  startup::Entry link = *Find(List(0), "Link.lnk", true);
  EXPECT_EQ(link.command, "C:\\one.exe");
  // The folder is empty apart from Link.lnk, since keep.bat moved away earlier. An edit with the
  // same file name must leave exactly one entry.
  EXPECT_EQ(startup::EditEntry(places_, link, {0, true, "Link.lnk", "C:\\two.exe"}), startup::Outcome::Done);
  auto after = List(0);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].command, "C:\\two.exe");

  // win.ini: the item replaced where it stands.
  WritePrivateProfileStringA("windows", "run", "C:\\a.exe C:\\b.exe", places_.winIni.c_str());
  startup::Entry a = *Find(List(9), "a.exe", true);
  EXPECT_EQ(startup::EditEntry(places_, a, {9, true, "", "C:\\c.exe"}), startup::Outcome::Done);
  EXPECT_EQ(Ini("run"), "C:\\c.exe C:\\b.exe");
}

TEST_F(StartupTest, RemoveAndAddPerKind) {
  // Location 1 disabled means a shortcut in the common Startup twin. It lists first, before
  // location 3, as "Off.lnk".
  EXPECT_EQ(startup::AddEntry(places_, {1, false, "Off", "C:\\off.exe"}), startup::Outcome::Done);
  EXPECT_EQ(startup::AddEntry(places_, {3, true, "Once", "C:\\once.exe"}), startup::Outcome::Done);
  EXPECT_EQ(startup::AddEntry(places_, {3, true, "Once", "C:\\other.exe"}), startup::Outcome::Collision);
  // Location 11 lies past the table, where GetLocation gives null, so the result is BadLocation.
  EXPECT_EQ(startup::AddEntry(places_, {11, true, "x", "y"}), startup::Outcome::BadLocation);
  auto entries = List();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Off.lnk");
  EXPECT_FALSE(entries[0].enabled);
  // After every entry is removed, the listing is empty and the emptied common Startup twin is
  // gone.
  for (const auto& e : entries) EXPECT_EQ(startup::RemoveEntry(places_, e), startup::Outcome::Done);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(GetFileAttributesA((places_.commonStartup + "-").c_str()), INVALID_FILE_ATTRIBUTES);
  // The same entry removed a second time is NotFound.
  EXPECT_EQ(startup::RemoveEntry(places_, entries[1]), startup::Outcome::NotFound);
  // ShortcutFileName appends ".lnk" only when the name lacks it.
  EXPECT_EQ(startup::ShortcutFileName("Tool.lnk"), "Tool.lnk");
  EXPECT_EQ(startup::ShortcutFileName("Tool"), "Tool.lnk");
}

// The system's win.ini: its [windows] section may live in the registry; the
// profile functions reach it either way.
TEST(StartupWinIni, RealWinIniRoundTrip) {
  // Works on the system's own win.ini and changes "load" and "load-" of [windows], so both are
  // saved first and restored at the end.
  startup::Places places = startup::DefaultPlaces();
  // The values as they were; "\x01" marks a missing one, which is deleted again.
  char saved[2][4096] = {};
  // A missing key returns the default "\x01". restore then passes nullptr, which makes
  // WritePrivateProfileStringA delete the key.
  GetPrivateProfileStringA("windows", "load", "\x01", saved[0], sizeof(saved[0]), places.winIni.c_str());
  GetPrivateProfileStringA("windows", "load-", "\x01", saved[1], sizeof(saved[1]), places.winIni.c_str());
  auto restore = [&](const char* key, const char* value) {
    WritePrivateProfileStringA("windows", key, std::string(value) == "\x01" ? nullptr : value,
                               places.winIni.c_str());
  };

  // Added enabled at location 10 with an empty name; the listing names the item by its file name.
  ASSERT_EQ(startup::AddEntry(places, {10, true, "", "C:\\kv\\loaded.exe"}), startup::Outcome::Done);
  startup::LocationSwitches shown{};
  shown[10] = true;
  startup::Entry found;
  // Only location 10 is shown, and items already present in "load" are passed over by comparing
  // commands.
  startup::ListEntries(places, shown, [&](const startup::Entry& e) {
    if (e.command == "C:\\kv\\loaded.exe") found = e;
  });
  ASSERT_EQ(found.name, "loaded.exe");
  EXPECT_EQ(startup::SetEnabled(places, found, false), startup::Outcome::Done);
  // found.enabled is set by hand so RemoveEntry looks in "load-", where the item now stands.
  found.enabled = false;
  EXPECT_EQ(startup::RemoveEntry(places, found), startup::Outcome::Done);

  restore("load", saved[0]);
  restore("load-", saved[1]);
}

// The table index equals each position, and nameKey and descriptionKey run on consecutively from
// fixed bases. Index 11 lies past the end.
TEST(StartupLocations, TableOrderAndKeys) {
  for (int i = 0; i < startup::kLocationCount; ++i) {
    const startup::Location* l = startup::GetLocation(i);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->index, i);
    EXPECT_EQ(l->nameKey, 76 + i);
    EXPECT_EQ(l->descriptionKey, 335 + i);
  }
  EXPECT_EQ(startup::GetLocation(11), nullptr);
  EXPECT_STREQ(startup::GetLocation(8)->subKey, "RunServicesOnce");
  EXPECT_TRUE(startup::GetLocation(8)->machine);
  EXPECT_FALSE(startup::GetLocation(3)->machine);
  EXPECT_STREQ(startup::GetLocation(10)->iniKey, "load");
  // DefaultPlaces gives a non-empty user Startup path and a winIni path containing "win.ini".
  startup::Places places = startup::DefaultPlaces();
  EXPECT_FALSE(places.userStartup.empty());
  EXPECT_NE(places.winIni.find("win.ini"), std::string::npos);
}

}  // namespace
