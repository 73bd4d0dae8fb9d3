// The staged console program kelvanec.exe, started as its own process: every
// command on planted registry entries, files and startup entries, its output
// parsed as JSON and compared with what the engines report in this process;
// removal with undo sets, refusals, bad arguments and the output formats.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner.h"
#include "cli/ids.h"
#include "cli/output.h"

#include "../scanfiles/fixture.h"
#include "../scanreg/regfixture.h"
#include "procs/services.h"
#include "scanfiles/scan_engine.h"
#include "scanreg/regcommon.h"
#include "scanreg/regscan.h"
#include "startup/startup.h"
#include "sysinfo/sysfacts.h"
#include "support/registry.h"
#include "support/testenv.h"
#include "ui/language.h"
#include "ui/regexact.h"
#include "uninstall/software.h"

using namespace kctest;

namespace {

// The settings file of the staged copy, so the scan tests read their options and exclusions from
// the same file the program reads and both sides work from the same settings.
std::string StagedSettings() { return testenv::StagePath("kelv/kelvane.ini"); }

// Queries with no data buffer, so only existence and, when asked, the type are read; false when
// the key does not open or the value is missing.
bool ValueType(HKEY root, const std::string& path, const char* name, DWORD* type = nullptr) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = RegQueryValueExA(key, name, nullptr, type, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// Any path with readable attributes counts, a folder as well as a file.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// ---- arguments ---------------------------------------------------------------------------

TEST(Arguments, BadOnesExitTwoWithAMessageAndNoOutput) {
  // A real value for the remove case without --yes to point at; the check at the end proves that
  // no refused call touched it.
  testenv::SetText(HKEY_CURRENT_USER, "Software\\KelvaneTest\\cli\\args", "Keep", "C:\\kc\\gone.exe");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case pairs the arguments with a fragment the error stream must hold; every case must exit
  // 2 and print nothing on standard output.
  const Case cases[] = {
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"--format", "json"}, "a command comes first"},
      {{"scan"}, "needs a subcommand"},
      {{"scan", "disks"}, "unknown subcommand \"disks\" of \"scan\""},
      {{"scan", "registry", "--category", "11"}, "unknown category \"11\""},
      {{"scan", "registry", "--category"}, "--category needs a value"},
      {{"scan", "registry", "--bogus"}, "unknown option --bogus for \"scan registry\""},
      {{"scan", "files", "--drive", "CC"}, "a drive is given as a letter and a colon"},
      {{"scan", "files", "--stage", "attic"}, "unknown stage \"attic\""},
      {{"scan", "files", "--folder", "C:\\no\\such\\folder"}, "no folder"},
      {{"report", "--format", "xml"}, "unknown format \"xml\""},
      {{"report", "extra"}, "too many arguments"},
      {{"startup", "disable"}, "needs at least one argument"},
      {{"startup", "disable", "hkcu-run/KcNoSuchEntry"}, "no startup entry has the id"},
      {{"remove", "reg:HKCU\\Software\\KelvaneTest\\cli\\args|Keep"}, "only when --yes is given"},
      {{"remove", "--yes"}, "needs the ids"},
      {{"remove", "--yes", "tmp:C:\\x"}, "is not the id of a registry or file finding"},
      {{"remove", "--yes", "reg:HKCU\\Software\\KelvaneTest\\cli\\args%00x"}, "is not the id of a registry"},
      {{"remove", "--yes", "--delete=1", "dir:C:\\x"}, "--delete takes no value"},
      {{"undo", "restore"}, "needs one argument"},
      {{"undo", "restore", "..\\kelv"}, "no undo set"},
      {{"software", "list", "--settings", "C:\\no\\such.ini"}, "no settings file"},
  };
  // The joined arguments only label a failing expectation.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    RunResult r = Kc(c.args);
    // Exit 2 means the arguments were rejected before any work was done.
    EXPECT_EQ(r.code, 2u) << line;
    // Nothing on standard output: a rejected call leaves no partial document for a script to read.
    EXPECT_TRUE(r.out.empty()) << line << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
  }
  // An id of a scan file that holds a NUL would reach another entry (the
  // system's calls stop at it): a bad argument.
  testenv::TempDir dir;
  testenv::WriteTextFile(dir / "scan.json",
                         "{\"findings\": ["
                         "{\"id\": \"reg:HKCU\\\\Software\\\\KelvaneTest\\\\cli\\\\args|Keep\\u0000x\"},"
                         " {\"id\": \"dir:C:\\\\kc\\u0000x\"}]}");
  // --ids-from takes the ids from the "id" fields of the file's findings array.
  RunResult nul = Kc({"remove", "--yes", "--ids-from", dir / "scan.json"});
  EXPECT_EQ(nul.code, 2u) << nul.out << nul.err;
  EXPECT_TRUE(nul.out.empty()) << nul.out;
  // Both the registry id and the folder id carry a NUL, and this message names the first one
  // refused.
  EXPECT_NE(nul.err.find("is not the id of a registry or file finding"), std::string::npos) << nul.err;
  // The refused removals left the value alone.
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, "Software\\KelvaneTest\\cli\\args", "Keep"));
  // Drops the whole cli subtree, the test's own key included.
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KelvaneTest\\cli");
}

// The general help must list each command indented by two blanks, and each command's own --help
// must begin with its usage line.
TEST(Arguments, EveryCommandHasItsHelp) {
  RunResult all = Kc({"--help"});
  EXPECT_EQ(all.code, 0u);
  for (const char* command : {"report", "startup list", "startup disable", "startup enable", "scan registry",
                              "scan files", "remove", "software list", "undo list", "undo restore"}) {
    EXPECT_NE(all.out.find(std::string("  ") + command), std::string::npos) << command;
    std::vector<std::string> args;
    std::string text = command;
    // Splits at the first blank: "startup list" gives {"startup", "list", "--help"}, while
    // "report" has no blank, so npos leaves only {"report", "--help"}.
    size_t blank = text.find(' ');
    args.push_back(text.substr(0, blank));
    if (blank != std::string::npos) args.push_back(text.substr(blank + 1));
    args.push_back("--help");
    RunResult r = Kc(args);
    EXPECT_EQ(r.code, 0u) << command;
    // rfind from position 0 returning 0 is a starts-with test.
    EXPECT_EQ(r.out.rfind(std::string("Usage: kelvanec ") + command, 0), 0u) << command << "\n" << r.out;
  }
}

// ---- ids ------------------------------------------------------------------------------------

TEST(Ids, RegistryIdsNameTheirKeyAndValueExactly) {
  struct Case {
    HKEY root;
    std::string path, value;
    bool isValue;
    const char* id;
  };
  // The cases show the rules: trailing backslashes leave the path, a key has no bar while a value
  // of empty name keeps one, HKEY_USERS is written HKUS, and percent, bar and newline become %25,
  // %7C and %0A while a backslash in a value name stays.
  const Case cases[] = {
      {HKEY_CURRENT_USER, "Software\\A", "Name", true, "reg:HKCU\\Software\\A|Name"},
      {HKEY_LOCAL_MACHINE, "Software\\Classes\\X\\CurVer\\", "", false, "reg:HKLM\\Software\\Classes\\X\\CurVer"},
      {HKEY_USERS, "S-1\\Software", "", true, "reg:HKUS\\S-1\\Software|"},
      {HKEY_CLASSES_ROOT, "100%|x", "a|b%c\\d\n", true, "reg:HKCR\\100%25%7Cx|a%7Cb%25c\\d%0A"},
  };
  // Each id must come out exactly as listed and parse back to the same root, path, kind and name.
  for (const Case& c : cases) {
    std::string id = cli::MakeRegistryId(c.root, c.path, c.isValue, c.value);
    EXPECT_EQ(id, c.id);
    cli::RegistryId parsed;
    ASSERT_TRUE(cli::ParseRegistryId(id, parsed)) << id;
    EXPECT_EQ(parsed.root, c.root);
    std::string path = c.path;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    EXPECT_EQ(parsed.keyPath, path);
    EXPECT_EQ(parsed.isValue, c.isValue);
    EXPECT_EQ(parsed.valueName, c.value);
  }
  // Rejected: an unknown root, a root with no path, a cut-off escape, a non-hex escape, a missing
  // "reg:" prefix, a trailing backslash, a NUL in the path or the name, and empty levels from
  // doubled backslashes.
  cli::RegistryId bad;
  // Malformed, or spelling a name the system would read as another: a NUL
  // ends a name, an empty level may vanish.
  for (const char* text : {"reg:HKXX\\Software", "reg:HKCU", "reg:HKCU\\A|%4", "reg:HKCU\\A%zz", "HKCU\\A",
                           "reg:HKCU\\A\\", "reg:HKCU\\Software%00x", "reg:HKCU\\Software\\A|B%00",
                           "reg:HKCU\\\\Software", "reg:HKCU\\Software\\\\A"})
    EXPECT_FALSE(cli::ParseRegistryId(text, bad)) << text;
}

// A file id holds the size in decimal, then the write time as 16 hex digits, high dword first,
// then the path.
TEST(Ids, FileIdsCarrySizeAndTime) {
  cli::FileId file;
  file.size = 1234567890123ull;
  file.lastWrite = {0x89ABCDEFu, 0x01234567u};
  file.path = "C:\\dir\\a:b.tmp";
  std::string id = cli::MakeFileId(file);
  // High 0x01234567 and low 0x89ABCDEF give "0123456789ABCDEF"; everything after the second colon
  // is the path, so the colon in "a:b.tmp" survives.
  EXPECT_EQ(id, "file:1234567890123:0123456789ABCDEF:C:\\dir\\a:b.tmp");
  cli::FileId parsed;
  ASSERT_TRUE(cli::ParseFileId(id, parsed));
  EXPECT_EQ(parsed.size, file.size);
  EXPECT_EQ(parsed.lastWrite.dwLowDateTime, file.lastWrite.dwLowDateTime);
  EXPECT_EQ(parsed.lastWrite.dwHighDateTime, file.lastWrite.dwHighDateTime);
  EXPECT_EQ(parsed.path, file.path);
  EXPECT_FALSE(parsed.isFolder);
  // "dir:" and a path, with no size or time, parses as a folder.
  ASSERT_TRUE(cli::ParseFileId("dir:C:\\x", parsed));
  EXPECT_TRUE(parsed.isFolder);
  // Rejected: a time short of 16 digits, an empty size, a size with a letter, a time with a
  // non-hex digit, an empty path, and a folder with no path.
  for (const char* text : {"file:12:0123:C:\\x", "file::0123456789ABCDEF:C:\\x", "file:1x:0123456789ABCDEF:C:\\x",
                           "file:1:0123456789ABCDEG:C:\\x", "file:1:0123456789ABCDEF:", "dir:"})
    EXPECT_FALSE(cli::ParseFileId(text, parsed)) << text;
}

// The value name holds a bar and a literal "%20", both of which the id has to escape.
TEST(Ids, AValueNameWithABarIsRemovedAloneAndComesBack) {
  const std::string path = "Software\\KelvaneTest\\cli\\ids";
  // A sibling named like the part before the bar must survive the removal of the other value.
  testenv::SetText(HKEY_CURRENT_USER, path, "Kc", "stays");
  testenv::SetText(HKEY_CURRENT_USER, path, "Kc|Pipe%20", "C:\\kc\\gone.exe");
  testenv::TempDir undo;
  // By the escaping rules above, the name travels as "Kc%7CPipe%2520".
  RunResult r = Kc({"remove", "--yes", "--undo-folder", undo.path(),
                    cli::MakeRegistryId(HKEY_CURRENT_USER, path, true, "Kc|Pipe%20")});
  EXPECT_EQ(r.code, 0u) << r.out << r.err;
  EXPECT_FALSE(ValueType(HKEY_CURRENT_USER, path, "Kc|Pipe%20"));
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, path, "Kc"));
  Json doc = r.json();
  ASSERT_TRUE(doc["undoSet"].is_object()) << r.out;
  // The set is found by the name the remove output reported, in the same undo folder.
  RunResult back = Kc({"undo", "restore", doc["undoSet"]["name"], "--undo-folder", undo.path()});
  EXPECT_EQ(back.code, 0u) << back.out << back.err;
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, path, "Kc|Pipe%20"));
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KelvaneTest\\cli");
}

// ---- startup entries -----------------------------------------------------------------------

const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Disable moves a value from Run to this key and enable moves it back, as the tests below check.
const char kRunTwin[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run-";

// Plants an enabled REG_EXPAND_SZ entry, one name present in both Run and Run- and a disabled-only
// entry under HKLM.
class StartupCommands : public ::testing::Test {
protected:
  void SetUp() override {
    // The expandable type lets the tests check that a move keeps the value's type.
    testenv::SetText(HKEY_CURRENT_USER, kRun, "KcExpand", "%SystemRoot%\\kc-expand.exe /quiet", REG_EXPAND_SZ);
    testenv::SetText(HKEY_CURRENT_USER, kRun, "KcTwin", "C:\\kc\\twin-on.exe");
    // The same name on both sides, so the name is taken wherever the entry might move.
    testenv::SetText(HKEY_CURRENT_USER, kRunTwin, "KcTwin", "C:\\kc\\twin-off.exe");
    // Present only in the disabled key, so it lists as disabled and can be enabled.
    testenv::SetText(HKEY_LOCAL_MACHINE, kRunTwin, "KcResting", "C:\\kc\\resting.exe");
  }
  // Deletes the planted names from both keys under both roots; keys that do not open are skipped
  // and absent values are ignored, so a test that moved a value leaves nothing behind.
  void TearDown() override {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      for (const char* path : {kRun, kRunTwin}) {
        HKEY key;
        if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
        for (const char* name : {"KcExpand", "KcTwin", "KcResting"}) RegDeleteValueA(key, name);
        RegCloseKey(key);
      }
  }
};

// The program's list must equal the engine's list in this process with every location switched on,
// in the same order.
TEST_F(StartupCommands, ListIsTheEnginesListWithIds) {
  RunResult r = Kc({"startup", "list"});
  ASSERT_EQ(r.code, 0u) << r.err;
  Json doc = r.json();
  EXPECT_EQ(doc["schemaVersion"], 1);
  EXPECT_EQ(doc["command"], "startup list");
  EXPECT_EQ(doc["exitCode"], 0);

  std::vector<std::string> expected, actual;
  startup::LocationSwitches all;
  all.fill(true);
  // Each entry becomes "location on|off name = command", so the order and every field are compared
  // at once.
  startup::ListEntries(startup::DefaultPlaces(), all, [&](const startup::Entry& e) {
    expected.push_back(std::to_string(e.location) + (e.enabled ? " on " : " off ") + U8(e.name) + " = " +
                       U8(e.command));
  });
  for (const Json& e : doc["entries"])
    actual.push_back(std::to_string(e["location"].get<int>()) + (e["enabled"].get<bool>() ? " on " : " off ") +
                     e["name"].get<std::string>() + " = " + e["command"].get<std::string>());
  EXPECT_EQ(actual, expected);
  // The document's count must agree with the entries.
  EXPECT_EQ(doc["count"], expected.size());
  KeepReport("startup-list.json", r.out);

  // Ids: place code and name; the twins share one id, with their states apart.
  int twins = 0;
  // An id is a place code, a slash and the value name.
  for (const Json& e : doc["entries"]) {
    if (e["name"] == "KcExpand") {
      EXPECT_EQ(e["id"], "hkcu-run/KcExpand");
      EXPECT_EQ(e["valueType"], "REG_EXPAND_SZ");
      EXPECT_EQ(e["enabled"], true);
    }
    if (e["name"] == "KcResting") {
      EXPECT_EQ(e["id"], "hklm-run/KcResting");
      EXPECT_EQ(e["enabled"], false);
    }
    // Both twins carry the same id, so exactly two entries match it.
    if (e["id"] == "hkcu-run/KcTwin") ++twins;
  }
  EXPECT_EQ(twins, 2);
}

// Disabling moves the value to Run- and enabling moves it back, keeping REG_EXPAND_SZ both ways.
TEST_F(StartupCommands, DisableAndEnableMoveTheValueWithItsType) {
  RunResult off = Kc({"startup", "disable", "hkcu-run/KcExpand"});
  ASSERT_EQ(off.code, 0u) << off.out << off.err;
  EXPECT_EQ(off.json()["results"][0]["outcome"], "done");
  DWORD type = 0;
  EXPECT_FALSE(ValueType(HKEY_CURRENT_USER, kRun, "KcExpand"));
  ASSERT_TRUE(ValueType(HKEY_CURRENT_USER, kRunTwin, "KcExpand", &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));

  // Disabling it again changes nothing and says so.
  RunResult again = Kc({"startup", "disable", "hkcu-run/KcExpand"});
  // A second disable still exits 0, and its outcome reads "unchanged".
  EXPECT_EQ(again.code, 0u);
  EXPECT_EQ(again.json()["results"][0]["outcome"], "unchanged");

  // Several ids in one call; the HKLM entry leaves Run- as it enters Run.
  RunResult on = Kc({"startup", "enable", "hkcu-run/KcExpand", "hklm-run/KcResting"});
  ASSERT_EQ(on.code, 0u) << on.out << on.err;
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, kRun, "KcExpand", &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_TRUE(ValueType(HKEY_LOCAL_MACHINE, kRun, "KcResting"));
  EXPECT_FALSE(ValueType(HKEY_LOCAL_MACHINE, kRunTwin, "KcResting"));
}

// A name with a byte above 127 must keep its letter through the list, the id and the disable.
TEST_F(StartupCommands, NamesOutsideAsciiKeepTheirLettersInIdsAndOutput) {
  const std::string name = "KcCaf\xE9";  // "KcCafé" in the ANSI code page
  testenv::SetText(HKEY_CURRENT_USER, kRun, name.c_str(), "C:\\kc\\caf\xE9.exe");
  RunResult list = Kc({"startup", "list"});
  ASSERT_EQ(list.code, 0u);
  std::string id;
  Json entries = list.json()["entries"];
  for (const Json& e : entries)
    if (e["name"] == U8(name)) id = e["id"];
  EXPECT_EQ(id, "hkcu-run/KcCaf\xC3\xA9");  // UTF-8
  RunResult off = Kc({"startup", "disable", Ansi(id)});
  EXPECT_EQ(off.code, 0u) << off.out << off.err;
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, kRunTwin, name.c_str()));
  // TearDown only knows the fixed names, so this entry is deleted here.
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunTwin, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
  }
}

// Run- already holds KcTwin, so disabling the enabled twin would overwrite it: the command refuses
// with exit 4 and neither value moves.
TEST_F(StartupCommands, ATakenNameIsRefusedAndBothTwinsStay) {
  RunResult r = Kc({"startup", "disable", "hkcu-run/KcTwin"});
  EXPECT_EQ(r.code, 4u) << r.out << r.err;
  Json doc = r.json();
  EXPECT_EQ(doc["results"][0]["outcome"], "refused");
  EXPECT_EQ(doc["exitCode"], 4);
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, kRun, "KcTwin"));
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, kRunTwin, "KcTwin"));
}

// ---- registry scan, removal and undo ----------------------------------------------------------

// Names outside the code page beside their look-alikes: "Āpp" and "App" (the
// ANSI calls see "App" twice). The scan finds both; each id names one.
const wchar_t kNames[] = L"Software\\KelvaneTest\\kcnames";
// Differs from the next key only in its first letter after "Kc".
const wchar_t kVendor[] = L"Software\\Kc\x0100pp";
const wchar_t kVendorTwin[] = L"Software\\KcApp";

// Writes REG_SZ through the wide calls; the data includes the terminating NUL, so "ab" is stored
// as 6 bytes. A failed ASSERT only returns from this helper.
void SetWide(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  win::RegKey key = wreg::CreateKey(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS);
  ASSERT_TRUE(key);
  wreg::Data data;
  data.type = REG_SZ;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  data.bytes.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
  ASSERT_TRUE(wreg::WriteValue(key.get(), name, data));
}

// Plants 9 entries in all: the kcnames key, its two values, two subkeys each with a Tool value,
// and the two empty vendor keys.
void PlantNames() {
  SetWide(kNames, L"\x0100pp", L"C:\\kc-missing\\a.exe");
  SetWide(kNames, L"App", L"C:\\kc-missing\\App.exe");
  SetWide(std::wstring(kNames) + L"\\\x0100pp", L"Tool", L"C:\\kc-missing\\tool.exe");
  SetWide(std::wstring(kNames) + L"\\App", L"Tool", L"C:\\kc-missing\\tool.exe");
  // A handle is opened only to create the key; the temporary closes it at once.
  for (const wchar_t* vendor : {kVendor, kVendorTwin})
    ASSERT_TRUE(wreg::CreateKey(HKEY_CURRENT_USER, vendor, KEY_READ));
}

// Deletes children before the key itself; the handle lives only in the if statement, so it is
// closed before the recursion.
void DeleteWideTree(const std::wstring& path) {
  std::vector<std::wstring> subkeys;
  if (win::RegKey key = wreg::OpenKey(HKEY_CURRENT_USER, path, KEY_READ)) subkeys = wreg::SubkeyNames(key.get());
  for (const std::wstring& sub : subkeys) DeleteWideTree(path + L"\\" + sub);
  wreg::DeleteKey(HKEY_CURRENT_USER, path);
}

void RemoveNames() {
  for (const wchar_t* path : {kNames, kVendor, kVendorTwin}) DeleteWideTree(path);
}

// Every key and value below HKCU\path with its type and data, by the wide
// calls: what came back must be the same bytes under the same names.
void WideSnapshot(const std::wstring& path, std::set<std::string>& out) {
  // A missing key adds nothing, so removed branches vanish from the snapshot.
  win::RegKey key = wreg::OpenKey(HKEY_CURRENT_USER, path, KEY_READ);
  if (!key) return;
  const std::string name = cli::Utf8(path);
  // A key line is its name in brackets; a value line is "key | name | type |" and each data byte
  // in decimal. The set makes the walk order irrelevant.
  out.insert("[" + name + "]");
  wreg::ForEachValue(key.get(), [&](const std::wstring& value, const wreg::Data& data) {
    std::string line = name + " | " + cli::Utf8(value) + " | " + std::to_string(data.type) + " |";
    for (BYTE b : data.bytes) line += " " + std::to_string(b);
    out.insert(line);
    return true;
  });
  for (const std::wstring& sub : wreg::SubkeyNames(key.get())) WideSnapshot(path + L"\\" + sub, out);
}

std::set<std::string> NamesSnapshot() {
  std::set<std::string> all;
  for (const wchar_t* path : {kNames, kVendor, kVendorTwin}) WideSnapshot(path, all);
  return all;
}

// Plants the registry fixture and the look-alike names once for the whole suite and removes them
// at the end.
class RegistryCommands : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    regfixture::Plant();
    PlantNames();
  }
  static void TearDownTestSuite() {
    RemoveNames();
    regfixture::Remove();
  }
  // The output of a scan of every category: the walks are slow, so the tests
  // share one.
  static const RunResult& FullScan() {
    // The first call runs the scan; later calls reuse it. An empty standard output counts as not
    // yet run.
    static RunResult result;
    if (result.out.empty()) {
      // Held for the duration of the shared scan.
      regfixture::LockedFile locked;
      std::vector<std::string> args = {"scan", "registry"};
      // Categories 0 to 9 by number and classesRoot by name, so both spellings of --category are
      // exercised.
      for (int c = 0; c < 10; ++c) args.insert(args.end(), {"--category", std::to_string(c)});
      args.insert(args.end(), {"--category", "classesRoot"});
      result = Kc(args);
    }
    return result;
  }
};

// Joins the fields with " | " so whole rows compare as single strings.
std::string FindingRow(const std::string& id, int category, const std::string& key, const std::string& name,
                       const std::string& data) {
  return id + " | " + std::to_string(category) + " | " + key + " | " + name + " | " + data;
}

// The full scan must equal the engine's scan run here with the same settings; exit 1 means there
// are findings.
TEST_F(RegistryCommands, ScanIsTheEnginesScan) {
  regfixture::LockedFile locked;
  const RunResult& r = FullScan();
  ASSERT_EQ(r.code, 1u) << r.err;
  Json doc = r.json();
  KeepReport("scan-registry.json", r.out);

  scanreg::ScanSettings settings;
  // Every category, to match the full scan's arguments.
  settings.categories.assign(scanreg::kCategoryCount, true);
  // Options and exclusions come from the staged settings file, as the program reads them.
  settings.fixedDrivesOnly = scanreg::ReadRegistryOptions(StagedSettings()).exclude;
  settings.exclusions = scanreg::LoadExclusions(StagedSettings());
  std::vector<std::string> expected, actual;
  scanreg::ScanCallbacks callbacks;
  callbacks.onFinding = [&](const scanreg::Finding& f) {
    std::string kind = f.kind == scanreg::EntryKind::Key ? "key" : "value";
    expected.push_back(FindingRow(kind, f.category, U8(f.keyText), U8(f.nameText), U8(f.dataText)));
  };
  scanreg::ScanRegistry(settings, callbacks, nullptr);
  for (const Json& f : doc["findings"])
    actual.push_back(FindingRow(f["kind"], f["category"], f["keyText"], f["nameText"], f["dataText"]));
  // The rows compare in order, so the program must report in the engine's order.
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(doc["count"], expected.size());
  // More than 20 rows, so two empty lists cannot pass.
  EXPECT_GT(expected.size(), 20u);
  // The per-category counts must sum to the total.
  int sum = 0;
  for (auto& [name, count] : doc["countsByCategory"].items()) sum += count.get<int>();
  EXPECT_EQ(sum, static_cast<int>(expected.size()));

  // Every id names its finding's exact key and value.
  for (const Json& f : doc["findings"]) {
    std::string id = f["id"];
    // Rebuilt from root, key path and, for values, a bar and the name; only the bar is escaped
    // here, since the fixture's names hold no other character the id escapes.
    std::string expectedId = "reg:" + f["root"].get<std::string>() + "\\" + f["keyPath"].get<std::string>();
    if (f["kind"] == "value") {
      std::string name;
      for (char c : f["valueName"].get<std::string>()) name += c == '|' ? std::string("%7C") : std::string(1, c);
      expectedId += "|" + name;
    }
    EXPECT_EQ(id, expectedId);
  }
}

// The class checks are quick and find planted keys; every format must give the same exit code, 1.
TEST_F(RegistryCommands, CsvAndTextCarryTheSameFindings) {
  // The class checks: quick, and they find planted keys.
  RunResult json = Kc({"scan", "registry", "--category", "curVer", "--category", "9"});
  RunResult csv = Kc({"scan", "registry", "--category", "curVer", "--category", "9", "--format", "csv"});
  RunResult text = Kc({"scan", "registry", "--category", "curVer", "--category", "9", "--format=text"});
  ASSERT_EQ(json.code, 1u);
  EXPECT_EQ(csv.code, 1u);
  EXPECT_EQ(text.code, 1u);
  // The CSV opens with the section,field,value header and CRLF line ends.
  EXPECT_EQ(csv.out.rfind("section,field,value\r\n", 0), 0u) << csv.out.substr(0, 200);
  EXPECT_NE(csv.out.find("\r\nsection,id,category,categoryName,kind,root,keyPath,valueName,keyText,nameText,dataText\r\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("command: scan registry\r\n"), std::string::npos);
  Json doc = json.json();
  EXPECT_GE(doc["findings"].size(), 2u);
  for (const Json& f : doc["findings"]) {
    std::string id = f["id"];
    // CSV quotes a field holding a comma or a quote; then only the opening quote is checked,
    // otherwise the raw id must follow "findings,".
    bool quoted = id.find_first_of(",\"") != std::string::npos;
    EXPECT_NE(csv.out.find("\r\nfindings," + (quoted ? "\"" : id)), std::string::npos) << id;
    EXPECT_NE(text.out.find("id=" + id), std::string::npos) << id;
  }
  // The text format heads the findings with their count.
  EXPECT_NE(text.out.find("findings (" + std::to_string(doc["findings"].size()) + "):"), std::string::npos);
}

// Removing every fixture finding changes the fixture, and restoring its undo set brings back an
// identical snapshot.
TEST_F(RegistryCommands, RemoveMakesAnUndoSetThatRestoresTheRegistry) {
  const std::string fullKey = "HKEY_CURRENT_USER\\Software\\KelvaneTest\\scanreg";
  std::set<std::string> before = regfixture::Snapshot(fullKey);
  ASSERT_FALSE(before.empty());
  const RunResult& scan = FullScan();
  ASSERT_EQ(scan.code, 1u);
  std::vector<std::string> ids;
  Json findings = scan.json()["findings"];
  for (const Json& f : findings)
    if (f["root"] == "HKCU" && f["keyPath"].get<std::string>().rfind("Software\\KelvaneTest\\scanreg\\", 0) == 0)
      ids.push_back(f["id"]);
  // At least 10 ids, so the undo set covers many entries.
  ASSERT_GE(ids.size(), 10u);

  testenv::TempDir undo;
  std::vector<std::string> args = {"remove", "--yes", "--undo-folder", undo.path()};
  args.insert(args.end(), ids.begin(), ids.end());
  RunResult removed = Kc(args);
  ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
  Json doc = removed.json();
  EXPECT_EQ(doc["removed"], ids.size());
  ASSERT_TRUE(doc["undoSet"].is_object());
  std::string set = doc["undoSet"]["name"];
  EXPECT_EQ(set.rfind("InvalidEntries-", 0), 0u);
  for (const Json& row : doc["results"]) {
    EXPECT_EQ(row["outcome"], "removed") << row.dump();
    // Each removed row names its undo file.
    EXPECT_TRUE(row["undoFile"].is_string()) << row.dump();
  }
  // A known fixture value serves as a spot check that the removal really happened.
  EXPECT_FALSE(ValueType(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\Vendor\\App", "QuotedSwitch"));
  EXPECT_NE(regfixture::Snapshot(fullKey), before);

  RunResult list = Kc({"undo", "list", "--undo-folder", undo.path()});
  ASSERT_EQ(list.code, 0u);
  Json sets = list.json()["sets"];
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]["name"], set);
  // One undo file per removed id.
  EXPECT_EQ(sets[0]["files"], ids.size());

  RunResult restored = Kc({"undo", "restore", set, "--undo-folder", undo.path()});
  ASSERT_EQ(restored.code, 0u) << restored.out << restored.err;
  EXPECT_EQ(restored.json()["restored"], true);
  // Same keys, values, types and data as before the removal.
  EXPECT_EQ(regfixture::Snapshot(fullKey), before);
}

TEST_F(RegistryCommands, RefusedRemovalsExitFourAndDeleteNothing) {
  const std::string app = "Software\\KelvaneTest\\scanreg\\Vendor\\App";
  ASSERT_TRUE(ValueType(HKEY_CURRENT_USER, app, "Unquoted"));
  // An undo folder that cannot be made (its parent is a file): the export
  // cannot be checked, so nothing is deleted.
  testenv::TempDir dir;
  testenv::WriteTextFile(dir / "file", "x");
  // The value is valid and named exactly, yet it is refused with exit 4 because no export can be
  // made first.
  RunResult noUndo = Kc({"remove", "--yes", "--undo-folder", dir / "file\\undo",
                          "reg:HKCU\\" + app + "|Unquoted"});
  EXPECT_EQ(noUndo.code, 4u) << noUndo.out << noUndo.err;
  EXPECT_EQ(noUndo.json()["results"][0]["outcome"], "refused");
  EXPECT_TRUE(ValueType(HKEY_CURRENT_USER, app, "Unquoted"));
  // A top-level key is never a finding.
  RunResult top = Kc({"remove", "--yes", "--undo-folder", dir.path(), "reg:HKCU\\Software", "reg:HKCU\\"});
  EXPECT_EQ(top.code, 4u) << top.out << top.err;
  // The planted tree below Software is still there.
  EXPECT_TRUE(scanreg::RegKeyOpens(HKEY_CURRENT_USER, "Software\\KelvaneTest"));
  EXPECT_TRUE(top.json()["undoSet"].is_null());
}

// A key or value whose name the code page cannot carry is removed by its
// exact name (its look-alike stays) and its undo set brings it back byte for
// byte.
TEST_F(RegistryCommands, NamesOutsideTheCodePageAreRemovedExactlyAndComeBack) {
  const std::set<std::string> before = NamesSnapshot();
  // The 9 entries planted by PlantNames.
  ASSERT_EQ(before.size(), 9u);
  const RunResult& scan = FullScan();
  ASSERT_EQ(scan.code, 1u);
  const std::string names = "Software\\KelvaneTest\\kcnames", outside = "\xC4\x80pp";  // "Āpp" in UTF-8
  // The entries whose names hold the non-ASCII letter; twins holds their ASCII look-alikes, which
  // the scan must also find but which are not removed.
  const std::vector<std::string> wanted = {
      cli::MakeRegistryId(HKEY_CURRENT_USER, names, true, outside),
      cli::MakeRegistryId(HKEY_CURRENT_USER, names + "\\" + outside, true, "Tool"),
      cli::MakeRegistryId(HKEY_CURRENT_USER, "Software\\Kc" + outside, false, ""),
  };
  const std::vector<std::string> twins = {
      cli::MakeRegistryId(HKEY_CURRENT_USER, names, true, "App"),
      cli::MakeRegistryId(HKEY_CURRENT_USER, names + "\\App", true, "Tool"),
      cli::MakeRegistryId(HKEY_CURRENT_USER, "Software\\KcApp", false, ""),
  };
  Json chosen = Json::array();
  std::set<std::string> found;
  const Json doc = scan.json();
  for (const Json& f : doc["findings"]) found.insert(f["id"].get<std::string>());
  // Finding both twins proves the scan tells the look-alikes apart.
  for (const std::string& id : twins) EXPECT_TRUE(found.count(id)) << id;
  for (const std::string& id : wanted) {
    EXPECT_TRUE(found.count(id)) << id;
    // Only objects with an "id" field, the shape --ids-from reads.
    chosen.push_back(Json{{"id", id}});
  }

  // The scan's ids, from a file as a script would pass them.
  testenv::TempDir undo;
  testenv::WriteTextFile(undo / "chosen.json", Json{{"findings", chosen}}.dump());
  // The "sets" folder does not exist yet; the command creates it for the undo set.
  RunResult removed = Kc({"remove", "--yes", "--undo-folder", undo / "sets", "--ids-from", undo / "chosen.json"});
  ASSERT_EQ(removed.code, 0u) << removed.out << removed.err;
  const Json result = removed.json();
  EXPECT_EQ(result["removed"], 3);
  ASSERT_EQ(result["results"].size(), 3u);
  for (const Json& row : result["results"]) {
    EXPECT_EQ(row["outcome"], "removed") << row.dump();
    EXPECT_TRUE(row["undoFile"].is_string()) << row.dump();
  }
  std::set<std::string> after = NamesSnapshot();
  // 9 minus the two removed values, the Āpp subkey and the KcĀpp key.
  EXPECT_EQ(after.size(), 5u);  // the look-alikes: names, its App value, App\Tool and KcApp
  // No surviving entry holds the UTF-8 bytes of the letter.
  for (const std::string& entry : after) EXPECT_EQ(entry.find(outside), std::string::npos) << entry;
  win::RegKey key = wreg::OpenKey(HKEY_CURRENT_USER, kNames, KEY_READ);
  ASSERT_TRUE(key);
  // Checked with the wide calls, which see the two names apart.
  EXPECT_TRUE(wreg::ValueExists(key.get(), L"App"));
  EXPECT_FALSE(wreg::ValueExists(key.get(), L"\x0100pp"));

  ASSERT_TRUE(result["undoSet"].is_object()) << removed.out;
  RunResult restored = Kc({"undo", "restore", result["undoSet"]["name"], "--undo-folder", undo / "sets"});
  ASSERT_EQ(restored.code, 0u) << restored.out << restored.err;
  EXPECT_EQ(restored.json()["restored"], true);
  // The snapshot holds type and data bytes, so equality means the entries came back byte for byte.
  EXPECT_EQ(NamesSnapshot(), before);
}

// ---- file scan and removal ---------------------------------------------------------------------

TEST(FileCommands, ScanIsTheEnginesSearchAndRemovalRechecksEachFile) {
  // Four .tmp files and keep.txt; ~y.tmp matches both masks yet is found once, and keep.txt
  // matches neither, which gives 4 findings.
  sftest::Tree tree;
  std::string a = tree.File("a.tmp", "aaaa");
  std::string b = tree.File("deep\\b.tmp", "bb");
  std::string c = tree.File("deep\\c.tmp", "c");
  tree.File("keep.txt", "keep");
  tree.File("x\\~y.tmp", "y");
  // --no-stages limits the run to the folder search, so it can be matched against RunSearch with
  // just these masks and root.
  RunResult r = Kc({"scan", "files", "--folder", tree.root(), "--mask", "*.tmp", "--mask", "~*.tmp", "--no-stages"});
  ASSERT_EQ(r.code, 1u) << r.err;
  Json doc = r.json();
  KeepReport("scan-files.json", r.out);

  scanfiles::SearchSettings settings;
  settings.masks = {{"*.tmp", "*.tmp", true}, {"~*.tmp", "~*.tmp", true}};
  settings.roots = {tree.root()};
  sftest::Recorder recorder;
  scanfiles::RunSearch(settings, recorder, nullptr);
  sftest::Rows actual;
  for (const Json& f : doc["findings"]) actual.push_back({f["path"], f["reason"]});
  // Both sides are sorted, so the walk order is not compared.
  EXPECT_EQ(sftest::SortedRows(actual), recorder.Sorted());
  ASSERT_EQ(doc["findings"].size(), 4u);

  std::string idA, idB, idC;
  for (const Json& f : doc["findings"]) {
    if (f["path"] == a) idA = f["id"];
    if (f["path"] == b) idB = f["id"];
    if (f["path"] == c) idC = f["id"];
  }
  // a.tmp holds the 4 bytes "aaaa", so its id starts "file:4:".
  EXPECT_EQ(idA.rfind("file:4:", 0), 0u) << idA;

  // a.tmp changed after the scan: refused, kept.
  testenv::WriteTextFile(a, "changed since the scan");
  RunResult refused = Kc({"remove", "--yes", idA});
  EXPECT_EQ(refused.code, 4u) << refused.out << refused.err;
  EXPECT_TRUE(Exists(a));
  // A folder with content is refused as well.
  RunResult folder = Kc({"remove", "--yes", "dir:" + tree.root() + "\\deep"});
  EXPECT_EQ(folder.code, 4u) << folder.out;
  EXPECT_TRUE(Exists(b));

  // b to the Recycle Bin, c deleted for good, both from the scan's ids.
  RunResult recycled = Kc({"remove", "--yes", idB});
  EXPECT_EQ(recycled.code, 0u) << recycled.out << recycled.err;
  EXPECT_EQ(recycled.json()["filesTo"], "recycleBin");
  EXPECT_FALSE(Exists(b));
  // c is removed while a is still refused; a mix of done and refused exits 3, and results follow
  // the argument order.
  RunResult deleted = Kc({"remove", "--yes", "--delete", idC, idA});
  EXPECT_EQ(deleted.code, 3u) << deleted.out;  // c removed, a refused
  Json results = deleted.json()["results"];
  EXPECT_EQ(results[0]["outcome"], "removed");
  EXPECT_EQ(results[1]["outcome"], "refused");
  EXPECT_FALSE(Exists(c));
  EXPECT_TRUE(Exists(a));
}

TEST(FileCommands, IdsFromAScanFile) {
  sftest::Tree tree;
  std::string a = tree.File("one.tmp", "1");
  std::string b = tree.File("two.tmp", "22");
  std::string scan = tree / "scan.json";
  // With --out the document goes to the file and standard output stays empty; the exit code still
  // reports findings.
  RunResult r = Kc({"scan", "files", "--folder", tree.root(), "--mask", "*.tmp", "--no-stages", "--out", scan});
  ASSERT_EQ(r.code, 1u) << r.err;
  EXPECT_TRUE(r.out.empty());
  // Written whole under its own name: no temporary file is left beside it.
  WIN32_FIND_DATAA data;
  // The trailing star also matches any sibling such as "scan.json.tmp", so exactly one match means
  // no leftover file.
  HANDLE find = FindFirstFileA((tree / "scan.json*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "scan.json");
  EXPECT_FALSE(FindNextFileA(find, &data));
  FindClose(find);
  // A search that finds nothing: exit 0, and its counts are an empty object.
  RunResult none = Kc({"scan", "files", "--folder", tree.root(), "--mask", "*.nothing", "--no-stages"});
  EXPECT_EQ(none.code, 0u);
  Json noneDoc = none.json();
  EXPECT_EQ(noneDoc["count"], 0);
  EXPECT_TRUE(noneDoc["countsByStage"].is_object());
  // The ids come straight from the scan file; --delete removes both files for good.
  RunResult removed = Kc({"remove", "--yes", "--delete", "--ids-from", scan});
  EXPECT_EQ(removed.code, 0u) << removed.out << removed.err;
  EXPECT_EQ(removed.json()["removed"], 2);
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(Exists(b));
  // An empty list gives no CSV section (a header would have no columns to name).
  testenv::TempDir noSets;
  // An empty undo folder in CSV gives a count row of 0 and no lone section header.
  RunResult csv = Kc({"undo", "list", "--undo-folder", noSets.path(), "--format", "csv"});
  EXPECT_EQ(csv.code, 0u);
  EXPECT_NE(csv.out.find("\r\ndocument,count,0\r\n"), std::string::npos) << csv.out;
  EXPECT_EQ(csv.out.find("\r\nsection\r\n"), std::string::npos) << csv.out;
  // An output file that cannot be written: exit 3, and the message says why.
  RunResult bad = Kc({"undo", "list", "--out", tree / "no\\such\\folder\\list.json"});
  EXPECT_EQ(bad.code, 3u);
  EXPECT_NE(bad.err.find("the output could not be written"), std::string::npos) << bad.err;
}

// ---- software and report ---------------------------------------------------------------------------

const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KcProbe";

// The program's installed list and software keys must equal the engine's lists read here.
TEST(SoftwareCommands, ListIsTheEnginesLists) {
  testenv::SetText(HKEY_LOCAL_MACHINE, kUninstall, "DisplayName", "Kelvanec Probe");
  // The uninstaller path does not exist, so the program lists the entry as uninstallerMissing.
  testenv::SetText(HKEY_LOCAL_MACHINE, kUninstall, "UninstallString", "C:\\kc\\gone\\uninst.exe /x");
  // A vendor and product key that must show up among the software keys.
  testenv::SetText(HKEY_CURRENT_USER, "Software\\KcVendor\\KcProduct", "x", "y");
  RunResult r = Kc({"software", "list"});
  // Deleted right after the run, so the engine's read below does not include the probe.
  testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstall);
  ASSERT_EQ(r.code, 0u) << r.err;
  Json doc = r.json();
  std::vector<std::string> expected, actual;
  for (const uninstall::UninstallEntry& e : uninstall::ReadUninstallEntries())
    expected.push_back(U8(e.subkey) + " | " + U8(e.displayName));
  testenv::SetText(HKEY_LOCAL_MACHINE, kUninstall, "DisplayName", "Kelvanec Probe");
  for (const Json& e : doc["installed"]) {
    // The probe is checked by its fields and kept out of the comparison, since the expected list
    // was read without it.
    if (e["subkey"] == "KcProbe") {
      EXPECT_EQ(e["displayName"], "Kelvanec Probe");
      EXPECT_EQ(e["state"], "uninstallerMissing");
      continue;
    }
    actual.push_back(e["subkey"].get<std::string>() + " | " + e["displayName"].get<std::string>());
  }
  testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstall);
  EXPECT_EQ(actual, expected);
  std::vector<std::string> keys, listedKeys;
  for (const uninstall::SoftwareKeyRow& k : uninstall::ReadSoftwareKeys()) keys.push_back(U8(k.vendor + "\\" + k.product));
  for (const Json& k : doc["softwareKeys"])
    listedKeys.push_back(k["vendor"].get<std::string>() + "\\" + k["product"].get<std::string>());
  // Deleted before the checks, so a failure still leaves no key behind.
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KcVendor");
  EXPECT_EQ(listedKeys, keys);
  EXPECT_NE(std::find(listedKeys.begin(), listedKeys.end(), "KcVendor\\KcProduct"), listedKeys.end());
}

TEST(ReportCommand, HoldsTheEnginesFacts) {
  RunResult r = Kc({"report"});
  ASSERT_EQ(r.code, 0u) << r.err;
  Json doc = r.json();
  KeepReport("report.json", r.out);
  // Each top-level part of the report must be present.
  for (const char* part : {"system", "processor", "drives", "startup", "services", "driverPackages",
                           "softwareKeys", "installed", "processes"})
    EXPECT_TRUE(doc.contains(part)) << part;
  EXPECT_FALSE(doc["machine"].get<std::string>().empty());
  // The program reports the staged kelv folder as its install folder.
  EXPECT_EQ(doc["installDir"], U8(testenv::StagePath("kelv")));

  // The Main Info rows with the labels of the shipped language file; the
  // live memory rows and the clock aside, the same data as computed here.
  CpuInfo cpu{};
  DetectCpu(cpu);
  InfoSources sources;
  sources.cpu = &cpu;
  std::string languageFile = testenv::StagePath("kelv/Lang/default.lng");
  // Labels come from the staged default language file by key, as the program finds them.
  std::vector<InfoRow> rows = BuildInfoRows(kMainInfoRowKeys, [&](const char* key) {
    char buffer[lang::kTextSize];
    return std::string(lang::Lookup(lang::kKelvane, languageFile.c_str(), key, buffer));
  }, sources);
  std::vector<std::string> expected, actual;
  // Blank rows are skipped; for the memory rows and the clock only the label is compared, since
  // their data changes between the two reads.
  for (const InfoRow& row : rows) {
    if (row.item == InfoItem::Blank) continue;
    bool live = row.item == InfoItem::PhysicalMemory || row.item == InfoItem::PageFile ||
                row.item == InfoItem::VirtualMemory || row.item == InfoItem::Clock;
    expected.push_back(U8(row.label) + " = " + (live ? "" : U8(row.data)));
  }
  for (const Json& row : doc["system"]) {
    std::string item = row["item"];
    bool live = item == "physicalMemory" || item == "pageFile" || item == "virtualMemory" || item == "clock";
    actual.push_back(row["label"].get<std::string>() + " = " + (live ? "" : row["data"].get<std::string>()));
  }
  EXPECT_EQ(actual, expected);

  std::vector<std::string> drives, listedDrives;
  // The drives compare in order by root and type name.
  for (const DriveRecord& d : ReadDriveTable()) drives.push_back(d.root + " " + d.typeName);
  for (const Json& d : doc["drives"]) listedDrives.push_back(d["root"].get<std::string>() + " " + d["typeName"].get<std::string>());
  EXPECT_EQ(listedDrives, drives);

  std::set<std::string> services, listedServices;
  // Compared as sets of names, so the order of the enumeration does not matter.
  procs::EnumerateServices(0x3B, [&](const procs::ServiceRow& s) { services.insert(U8(s.name)); });
  for (const Json& s : doc["services"]) listedServices.insert(s["name"]);
  EXPECT_EQ(listedServices, services);

  bool self = false;
  // The test process runs while the program lists processes, so its own id must be in the list.
  for (const Json& p : doc["processes"]) self = self || p["pid"] == GetCurrentProcessId();
  EXPECT_TRUE(self) << "the test process is running";
}

}  // namespace
