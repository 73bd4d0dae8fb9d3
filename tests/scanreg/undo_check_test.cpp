// Undo files that hold what is deleted: each export is read back and must
// hold every value and key about to go, with its data; a cut file, or an
// editor that writes only the header and key line, deletes nothing. The
// registry editor is the system's own, never a "regedit.exe" beside the
// program. Restore compares data and names exactly what did not come back.
// Names outside the code page are acted on exactly.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "regfixture.h"
#include "scanreg/regremove.h"
#include "scanreg/regscan.h"
#include "scanreg/regsearch.h"
#include "support/child_process.h"
#include "support/testenv.h"
#include "ui/regexact.h"

using namespace scanreg;

namespace {

const wchar_t kBase[] = L"Software\\KelvaneTest\\scanreg\\undocheck";

std::wstring Key(const std::wstring& sub) { return std::wstring(kBase) + L"\\" + sub; }

void SetValue(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  win::RegKey key = wreg::CreateKey(HKEY_CURRENT_USER, path, KEY_SET_VALUE);
  ASSERT_TRUE(key);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
}

void SetText(const std::wstring& path, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) {
  SetValue(path, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool HasValue(const std::wstring& path, const std::wstring& name) {
  win::RegKey key = wreg::OpenKey(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE);
  return key && wreg::ValueExists(key.get(), name);
}

bool HasKey(const std::wstring& path) { return static_cast<bool>(wreg::OpenKey(HKEY_CURRENT_USER, path, KEY_READ)); }

void Clean() { SHDeleteKeyW(HKEY_CURRENT_USER, kBase); }

// A key with one value of each kind the registry editor converts.
void PlantMixedKey(const std::wstring& path) {
  const BYTE binary[] = {0, 1, 2, 0xFE, 0xFF};
  const DWORD dword = 0x12345678;
  const wchar_t multi[] = L"one\0Пр\0";
  SetText(path, L"Text", L"C:\\Прог\\app.exe");
  SetText(path, L"Expand", L"%SystemRoot%\\x.dll", REG_EXPAND_SZ);
  SetValue(path, L"Binary", REG_BINARY, binary, sizeof binary);
  SetValue(path, L"Number", REG_DWORD, &dword, sizeof dword);
  SetValue(path, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
  SetText(path, L"", L"default");
  SetText(path + L"\\Child", L"Inner", L"inner data");
}

class UndoCheck : public ::testing::Test {
protected:
  void SetUp() override { Clean(); }
  void TearDown() override {
    SetExportCheckHook(nullptr);
    SetRegistryEditorCommand("");
    Clean();
  }
  testenv::TempDir dir_;
};

// Cuts every export just after the header and key line, as a full disk does.
void CutAfterKeyLine(const std::string& file) {
  std::string text = testenv::ReadTextFile(file);
  size_t key = text.find(std::string("[\0", 2));
  size_t end = key == std::string::npos ? std::string::npos : text.find(std::string("\n\0", 2), key);
  ASSERT_NE(std::string::npos, end);
  testenv::WriteTextFile(file, text.substr(0, end + 2));
}

TEST_F(UndoCheck, ACutExportDeletesNothing) {
  const std::wstring path = Key(L"Cut");
  PlantMixedKey(path);
  SetExportCheckHook(CutAfterKeyLine);
  UndoSet set(dir_.path(), "InvalidEntries-", true);
  EXPECT_EQ(RemoveStatus::NotExported, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, L"Binary", "ScanHKCU", 0));
  EXPECT_EQ(RemoveStatus::NotExported, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, path, "ScanHKCU", 1));
  EXPECT_TRUE(HasValue(path, L"Binary"));
  EXPECT_TRUE(HasValue(path + L"\\Child", L"Inner"));
  EXPECT_TRUE(set.files().empty());
  // The cut files are not left for a restore to import, nor an empty set.
  EXPECT_FALSE(set.created());
  EXPECT_TRUE(ListUndoSets(dir_.path()).empty());

  // Whole files go through, and hold every kind of data as it was.
  SetExportCheckHook(nullptr);
  EXPECT_EQ(RemoveStatus::Removed, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, L"Binary", "ScanHKCU", 2));
  EXPECT_EQ(RemoveStatus::Removed, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, path, "ScanHKCU", 3));
  EXPECT_FALSE(HasKey(path));
  RestoreReport report = RestoreUndoSet(dir_.path(), set.name());
  EXPECT_TRUE(report.ok()) << (report.failed.empty() ? "" : report.failed[0]);
  EXPECT_TRUE(HasValue(path, L"Binary"));
  EXPECT_TRUE(HasValue(path + L"\\Child", L"Inner"));
}

TEST_F(UndoCheck, AnEditorThatWritesOnlyTheKeyLineDeletesNothing) {
  const std::wstring path = Key(L"Standin");
  SetText(path, L"Value", L"data");
  UndoSet set(dir_.path(), "InvalidEntries-", true);
  SetRegistryEditorCommand("\"" + testenv::ExeFolder() + "\\regedit_standin.exe\"");
  EXPECT_EQ(RemoveStatus::NotExported, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, L"Value", "ScanHKCU", 0));
  EXPECT_EQ(RemoveStatus::NotExported, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, path, "ScanHKCU", 1));
  EXPECT_TRUE(HasValue(path, L"Value"));
}

// A "regedit.exe" in the program's folder is found first for a bare name; the
// removal starts the system's editor by its full path instead.
TEST_F(UndoCheck, APlantedEditorBesideTheProgramNeverRuns) {
  const std::string planted = testenv::ExeFolder() + "\\regedit.exe";
  ASSERT_TRUE(CopyFileA((testenv::ExeFolder() + "\\regedit_standin.exe").c_str(), planted.c_str(), FALSE));
  const std::wstring path = Key(L"Planted");
  SetText(path, L"Value", L"data");
  SetText(path, L"Other", L"stays");
  UndoSet set(dir_.path(), "InvalidEntries-", true);
  RemoveStatus status = DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, L"Value", "ScanHKCU", 0);
  DeleteFileA(planted.c_str());
  ASSERT_EQ(RemoveStatus::Removed, status);
  ASSERT_EQ(1u, set.files().size());
  std::vector<wreg::FileKey> keys;
  ASSERT_TRUE(wreg::ParseExportFile(set.files()[0], keys));
  ASSERT_FALSE(keys.empty());
  ASSERT_EQ(2u, keys[0].values.size());
}

TEST_F(UndoCheck, RestoreComparesDataAndNamesWhatDidNotComeBack) {
  const std::wstring path = Key(L"Restore");
  SetText(path, L"Same", L"same");
  SetText(path, L"Changed", L"now");
  const std::string full = "HKEY_CURRENT_USER\\Software\\KelvaneTest\\scanreg\\undocheck\\Restore";
  CreateDirectoryA((dir_ / "Set-1").c_str(), nullptr);
  testenv::WriteTextFile(dir_ / "Set-1\\a.reg", "REGEDIT4\r\n\r\n[" + full +
                                                     "]\r\n\"Same\"=\"same\"\r\n\"Changed\"=\"before\"\r\n"
                                                     "\"Gone\"=dword:00000001\r\n\"Cut\"=hex:01,02,\\\r\n");
  SetRegistryEditorCommand("cmd.exe /c rem");  // an import that changes nothing
  RestoreReport report = RestoreUndoSet(dir_.path(), "Set-1");
  std::vector<std::string> expected = {"[" + full + "] \"Changed\"", "[" + full + "] \"Gone\"",
                                       "[" + full + "] \"Cut\""};
  EXPECT_EQ(expected, report.failed);
}

// What the file's own conversion gives for each form, against registry data.
TEST(ExportFile, ParsesEachFormAndComparesItsData) {
  testenv::TempDir dir;
  struct Case {
    std::string line;  // value line of a REGEDIT4 file under [HKEY_CURRENT_USER\X]
    DWORD type;
    std::vector<BYTE> registry;
    bool same;
  };
  auto wide = [](const wchar_t* text, size_t chars) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text);
    return std::vector<BYTE>(p, p + chars * 2);
  };
  const Case cases[] = {
      {"\"V\"=\"abc\"", REG_SZ, wide(L"abc", 4), true},
      {"\"V\"=\"abc\"", REG_SZ, wide(L"abc", 3), true},  // no terminator: same text
      {"\"V\"=\"ab\"", REG_SZ, wide(L"abc", 4), false},
      {"\"V\"=\"a\\\\b\\\"c\"", REG_SZ, wide(L"a\\b\"c", 6), true},
      {"\"V\"=\"abc\"", REG_EXPAND_SZ, wide(L"abc", 4), false},  // another type
      {"\"V\"=dword:0000002a", REG_DWORD, {0x2a, 0, 0, 0}, true},
      {"\"V\"=dword:0000002b", REG_DWORD, {0x2a, 0, 0, 0}, false},
      {"\"V\"=hex:01,ff,\\\r\n  02", REG_BINARY, {1, 0xff, 2}, true},
      {"\"V\"=hex:01,ff", REG_BINARY, {1, 0xff, 2}, false},
      {"\"V\"=hex(2):25,00", REG_EXPAND_SZ, wide(L"%\0", 2), true},  // ANSI bytes, converted
      {"\"V\"=hex(7):61,00,62,00,00", REG_MULTI_SZ, wide(L"a\0b\0\0", 5), true},
      {"\"V\"=hex(0):", REG_NONE, {}, true},
  };
  for (const Case& c : cases) {
    testenv::WriteTextFile(dir / "x.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n" + c.line + "\r\n");
    std::vector<wreg::FileKey> keys;
    ASSERT_TRUE(wreg::ParseExportFile(dir / "x.reg", keys)) << c.line;
    ASSERT_EQ(1u, keys.size());
    ASSERT_EQ(1u, keys[0].values.size()) << c.line;
    wreg::Data registry{c.type, c.registry};
    EXPECT_EQ(c.same, wreg::SameData(registry, keys[0].values[0].data)) << c.line;
  }
  // Cut lines are unreadable, not values.
  for (const char* line : {"\"V\"=hex:01,02,\\", "\"V\"=\"open", "\"V\"=hex:0", "\"V\"=dword:"}) {
    testenv::WriteTextFile(dir / "x.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n" + std::string(line));
    std::vector<wreg::FileKey> keys;
    ASSERT_TRUE(wreg::ParseExportFile(dir / "x.reg", keys));
    EXPECT_TRUE(keys[0].values.empty()) << line;
    EXPECT_EQ(1u, keys[0].unreadable.size()) << line;
  }
  testenv::WriteTextFile(dir / "x.reg", "REGEDIT5\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n");
  std::vector<wreg::FileKey> keys;
  EXPECT_FALSE(wreg::ParseExportFile(dir / "x.reg", keys));
  EXPECT_FALSE(wreg::ParseExportFile(dir / "missing.reg", keys));
}

// ---- names outside the code page ---------------------------------------------------

// "Āpp" beside a genuine "App": the ANSI calls see "App" twice.
TEST_F(UndoCheck, ScanRemovalActsOnTheExactName) {
  const std::wstring path = Key(L"Names");
  SetText(path, L"\x0100pp", L"C:\\srfx-missing\\a.exe");
  SetText(path, L"App", L"C:\\srfx-missing\\b.exe");
  ScanSettings settings;
  settings.fixedDrivesOnly = false;
  std::vector<Finding> findings;
  ScanCallbacks callbacks;
  callbacks.onFinding = [&](const Finding& f) { findings.push_back(f); };
  KeyTreeWalk(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\undocheck\\", false, true, settings, callbacks,
              nullptr);
  ASSERT_EQ(2u, findings.size());
  const Finding* marked = nullptr;
  for (const Finding& f : findings)
    if (f.nameText == "<U+0100>pp") marked = &f;
  ASSERT_NE(nullptr, marked) << findings[0].nameText << " " << findings[1].nameText;
  EXPECT_EQ(L"\x0100pp", marked->valueName);
  UndoSet set(dir_.path(), "InvalidEntries-", true);
  EXPECT_EQ(RemoveStatus::Removed,
            DeleteValueWithUndo(set, marked->root, marked->keyPath, marked->valueName, "ScanHKCU", 0));
  EXPECT_FALSE(HasValue(path, L"\x0100pp"));
  EXPECT_TRUE(HasValue(path, L"App"));
  EXPECT_TRUE(RestoreUndoSet(dir_.path(), set.name()).ok());
  EXPECT_TRUE(HasValue(path, L"\x0100pp"));
}

// Lists read through the code page (software keys, installation records) pass
// ANSI names: one that stands for exactly one entry is acted on exactly, one
// that stands for several deletes nothing.
TEST_F(UndoCheck, AnsiNamesActOnlyOnTheOneEntryTheyStandFor) {
  const std::wstring path = Key(L"Ansi");
  auto listed = [](const std::wstring& wide) {  // what the ANSI calls list
    char text[64] = {};
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
    return std::string(text);
  };
  const std::string ansiPath = "Software\\KelvaneTest\\scanreg\\undocheck\\Ansi";
  SetText(path, L"\x0100pp", L"one");
  SetText(path, L"App", L"two");
  UndoSet set(dir_.path(), "SoftwareEntries-", true);
  RemovalCounts counts;
  RemoveStatus status = DeleteValueWithUndo(set, HKEY_CURRENT_USER, ansiPath, listed(L"\x0100pp"), "SoftHKCU", 0);
  counts.Add(status);
  ASSERT_EQ("App", listed(L"\x0100pp"));  // the code page's look-alike
  EXPECT_EQ(RemoveStatus::Ambiguous, status);
  EXPECT_EQ(1, counts.unreadable);
  EXPECT_TRUE(HasValue(path, L"App"));
  EXPECT_TRUE(HasValue(path, L"\x0100pp"));
  // Once the genuine "App" is gone (removed by its exact name), the look-alike
  // reaches "Āpp" alone, whatever the letter case of the path.
  EXPECT_EQ(RemoveStatus::Removed, DeleteValueWithUndo(set, HKEY_CURRENT_USER, path, L"App", "SoftHKCU", 1));
  EXPECT_TRUE(HasValue(path, L"\x0100pp"));
  EXPECT_EQ(RemoveStatus::Removed, DeleteValueWithUndo(set, HKEY_CURRENT_USER, "software\\kelvanetest\\scanreg\\undocheck\\ansi",
                                                       listed(L"\x0100pp"), "SoftHKCU", 2));
  EXPECT_FALSE(HasKey(path));

  // Key levels the same way.
  SetText(Key(L"\x0100key"), L"V", L"x");
  SetText(Key(L"Akey"), L"V", L"x");
  const std::string keyPath = "software\\kelvanetest\\scanreg\\undocheck\\" + listed(L"\x0100key");
  EXPECT_EQ(RemoveStatus::Ambiguous, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, keyPath, "SoftHKCU", 3));
  SHDeleteKeyW(HKEY_CURRENT_USER, Key(L"Akey").c_str());
  EXPECT_EQ(RemoveStatus::Removed, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, keyPath, "SoftHKCU", 4));
  EXPECT_FALSE(HasKey(Key(L"\x0100key")));
}

// A key whose name the code page cannot hold is found, exported and removed
// exactly, and comes back.
TEST_F(UndoCheck, KeysOutsideTheCodePageAreRemovedAndRestored) {
  const std::wstring path = Key(L"\x041F\x0440\x043E\x0433");
  SetText(path, L"Name", L"value");
  SetText(Key(L"????"), L"Other", L"value");  // what the ANSI name would reach
  SearchSettings search;
  search.text = "Name";
  search.matchKeys = search.matchData = false;
  std::vector<SearchHit> hits;
  SearchCallbacks callbacks;
  callbacks.onHit = [&](const SearchHit& hit) { hits.push_back(hit); };
  SearchRoot(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\undocheck\\", search, callbacks, nullptr);
  ASSERT_EQ(1u, hits.size());
  EXPECT_EQ(path, hits[0].keyPath);
  EXPECT_EQ("HKCU: Software\\KelvaneTest\\scanreg\\undocheck\\<U+041F><U+0440><U+043E><U+0433>\\",
            hits[0].keyText);
  UndoSet set(dir_.path(), "SearchEntries-", true);
  EXPECT_EQ(RemoveStatus::Removed, DeleteKeyTreeWithUndo(set, HKEY_CURRENT_USER, hits[0].keyPath, "ScanHKCU", 0));
  EXPECT_FALSE(HasKey(path));
  EXPECT_TRUE(HasValue(Key(L"????"), L"Other"));
  EXPECT_TRUE(RestoreUndoSet(dir_.path(), set.name()).ok());
  EXPECT_TRUE(HasValue(path, L"Name"));
}

TEST(ShownNames, MarkedExactlyWhenTheCodePageCannotHoldThem) {
  struct Case {
    std::wstring name;
    std::string shown;
    bool survives;
  };
  const Case cases[] = {
      {L"App", "App", true},
      {L"", "", true},
      {L"\x0100pp", "<U+0100>pp", false},  // not the look-alike "App"
      {L"a\x041F\x0440" L"b", "a<U+041F><U+0440>b", false},
      {L"caf\x00E9", wreg::SurvivesAnsi(L"caf\x00E9") ? "caf\xE9" : "caf<U+00E9>", wreg::SurvivesAnsi(L"caf\x00E9")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown, wreg::Shown(c.name));
    EXPECT_EQ(c.survives, wreg::SurvivesAnsi(c.name)) << c.shown;
  }
}

TEST(EmptyVendorCheck, SystemKeysAreNeverOffered) {
  struct Case {
    const char* name;
    bool system;
  };
  const Case cases[] = {{"Policies", true},      {"policies", true},     {"Registered Applications", true},
                        {"RegisteredApplications", true}, {"Classes", true}, {"Clients", true},
                        {"Microsoft", true},     {"Wow6432Node", true},  {"ODBC", true},
                        {"KelvaneEmptyVendor", false}, {"Policies2", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(c.system, IsSystemSoftwareKey(c.name)) << c.name;

  // Empty keys of those names in both roots are passed over; an empty vendor
  // of another name is still found.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const wchar_t* name : {L"Software\\Policies", L"Software\\Registered Applications",
                                L"Software\\KelvaneEmptyVendor"})
      wreg::CreateKey(root, name, KEY_READ);
  }
  ScanSettings settings;
  settings.categories.assign(kCategoryCount, false);
  settings.categories[kEmptyVendor] = true;
  std::vector<std::string> found;
  ScanCallbacks callbacks;
  callbacks.onFinding = [&](const Finding& f) { found.push_back(f.keyText); };
  ScanRegistry(settings, callbacks, nullptr);
  for (const std::string& text : found) {
    EXPECT_EQ(std::string::npos, text.find("Policies")) << text;
    EXPECT_EQ(std::string::npos, text.find("Registered Applications")) << text;
  }
  EXPECT_NE(std::find(found.begin(), found.end(), "HKCU: Software\\KelvaneEmptyVendor"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "HKLM: Software\\KelvaneEmptyVendor"), found.end());
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) RegDeleteKeyW(root, L"Software\\KelvaneEmptyVendor");
}

}  // namespace
