/*
 * Tests for reading and removing installed-software entries, run against real keys under
 * HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER. The tests cover several things: uninstall entries get
 * a state and a display name and come back sorted; only one of the two Uninstall keys is read; a
 * command line is reduced to its program path; vendor and product keys under Software are listed
 * once each; removals go through a recording remover with one tag per root. Each test makes its
 * own keys and deletes them at its end.
 */
#include "uninstall/software.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/testenv.h"
#include "uninstall/textlines.h"
#include "uninstall/uninstall_testutil.h"

using namespace uninstall;

namespace {

// The classic Uninstall key; tests that do not pass a base put their entries here.
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kNtUninstall[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Uninstall";

// Uninstall entries made by a test under HKLM, removed again at the end.
class Entries {
public:
  explicit Entries(std::string base = kUninstall) : base_(std::move(base)) {}
  // Deletes every subkey this object added, so the entries go even when an ASSERT ends the test
  // early.
  ~Entries() {
    for (const std::string& name : names_) testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, base_ + "\\" + name);
  }
  void add(const std::string& name, const char* value = nullptr, const std::string& data = "") {
    testenv::SetText(HKEY_LOCAL_MACHINE, base_ + "\\" + name, value, data);
    // Each subkey is remembered once, so several values added to one entry still delete it only
    // once.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
  }
private:
  std::string base_;
  std::vector<std::string> names_;
};

// Returns a pointer into the vector, so comparing two results compares the entries' positions.
const UninstallEntry* Find(const std::vector<UninstallEntry>& entries, const std::string& subkey) {
  for (const UninstallEntry& e : entries)
    if (e.subkey == subkey) return &e;
  return nullptr;
}

// Requires exactly one match, so a product whose key exists under both roots must still give a
// single row.
bool HasRow(const std::vector<SoftwareKeyRow>& rows, const std::string& vendor, const std::string& product) {
  return std::count_if(rows.begin(), rows.end(), [&](const SoftwareKeyRow& r) {
           return r.vendor == vendor && r.product == product;
         }) == 1;
}

}  // namespace

TEST(SoftwareList, EntryStatesNamesAndOrder) {
  testenv::TempDir dir;
  testenv::WriteTextFile(dir / "unins000.exe", "MZ");
  Entries entries;
  // Expected states: a command whose program file does not exist gives UninstallerMissing, but the
  // rundll32 and bare unins.exe commands still count as InOrder. WindowsInstaller=1 gives
  // Installer. An empty DisplayName and no command give NoCommand, with the subkey name as the
  // display name.
  entries.add("kelvtest-b missing", "UninstallString", "C:\\nowhere\\unins000.exe /SILENT");
  entries.add("kelvtest-b missing", "DisplayName", "Missing Tool 1.0");
  entries.add("KelvTest-A rundll", "UninstallString", "rundll32.exe C:\\nowhere\\x.dll,Uninstall");
  entries.add("KelvTest-C msi", "WindowsInstaller", "1");
  entries.add("KelvTest-D bare", "DisplayName", "");
  entries.add("KelvTest-E quiet", "QuietUninstallString", "\"" + (dir / "unins000.exe") + "\" /S");
  entries.add("KelvTest-F cmd", "UninstallString", "unins.exe /x");

  // The result also holds entries that were already on the machine, so each case is looked up by
  // subkey.
  std::vector<UninstallEntry> all = ReadUninstallEntries();
  struct Case { const char* subkey; EntryState state; const char* display; };
  const Case cases[] = {{"kelvtest-b missing", EntryState::UninstallerMissing, "Missing Tool 1.0"},
                        {"KelvTest-A rundll", EntryState::InOrder, "KelvTest-A rundll"},
                        {"KelvTest-C msi", EntryState::Installer, "KelvTest-C msi"},
                        {"KelvTest-D bare", EntryState::NoCommand, "KelvTest-D bare"},
                        {"KelvTest-E quiet", EntryState::InOrder, "KelvTest-E quiet"},
                        {"KelvTest-F cmd", EntryState::InOrder, "KelvTest-F cmd"}};
  for (const Case& c : cases) {
    const UninstallEntry* e = Find(all, c.subkey);
    ASSERT_TRUE(e) << c.subkey;
    EXPECT_EQ(e->state, c.state) << c.subkey;
    EXPECT_EQ(e->displayName, c.display) << c.subkey;
  }
  // Sorted by subkey name ignoring case.
  EXPECT_LT(Find(all, "KelvTest-A rundll"), Find(all, "kelvtest-b missing"));
  // Byte order would put "KelvTest-C" before "kelvtest-b" because 'K' < 'k'; these two checks pass
  // only if case is ignored.
  EXPECT_LT(Find(all, "kelvtest-b missing"), Find(all, "KelvTest-C msi"));
  std::string command;
  // The quiet command is returned exactly as stored, quotes included. An entry with no command
  // makes the call return false.
  EXPECT_TRUE(ReadUninstallCommand("KelvTest-E quiet", command));
  EXPECT_EQ(command, "\"" + (dir / "unins000.exe") + "\" /S");
  EXPECT_FALSE(ReadUninstallCommand("KelvTest-C msi", command));
  EXPECT_EQ(UninstallEntryEditorPath("KelvTest-C msi"), "HKEY_LOCAL_MACHINE\\" + std::string(kUninstall) + "\\KelvTest-C msi");
  // Only the length is compared against the sample pattern, since the key's write time differs on
  // every run.
  EXPECT_EQ(KeyTimeText(all[0].written).size(), std::string("2026.12.12 - 21:14").size());
}

// A classic entry is also created here, and the test expects it to be left out of the list.
TEST(SoftwareList, OnlyTheNtKeyIsListedWhenItExists) {
  Entries classic;
  classic.add("KelvTest classic", "DisplayName", "x");
  Entries nt(kNtUninstall);
  nt.add("KelvTest nt", "DisplayName", "y");
  std::vector<UninstallEntry> all = ReadUninstallEntries();
  EXPECT_TRUE(Find(all, "KelvTest nt"));
  EXPECT_FALSE(Find(all, "KelvTest classic"));
  testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, kNtUninstall);  // Wine has no such key
}

TEST(SoftwareList, CommandProgramPaths) {
  // The program path ends at the closing quote when the command is quoted. Unquoted, it ends at
  // the space after the .exe or .bat name, even when the path itself contains spaces. A command
  // that is only spaces gives an empty path.
  const std::pair<const char*, const char*> cases[] = {
      {"\"C:\\Program Files\\App\\unins000.exe\" /SILENT", "C:\\Program Files\\App\\unins000.exe"},
      {"C:\\Program Files\\App\\uninst.exe /S", "C:\\Program Files\\App\\uninst.exe"},
      {"C:\\App\\UNINST.EXE", "C:\\App\\UNINST.EXE"},
      {"C:\\App\\remove.bat now", "C:\\App\\remove.bat"},
      {"  ", ""}};
  for (const auto& c : cases) EXPECT_EQ(CommandProgramPath(c.first), c.second) << c.first;
}

TEST(SoftwareKeys, VendorsAndProductsOnceEach) {
  // The setup has one vendor with two products, one of them under both roots, and a vendor with no
  // subkeys. It also has a key below an uppercase POLICIES, which must not show up as a vendor.
  testenv::SetText(HKEY_CURRENT_USER, "Software\\KelvTestVendor\\Product One", "v", "1");
  testenv::CreateKey(HKEY_CURRENT_USER, "Software\\KelvTestVendor\\Product Two");
  testenv::CreateKey(HKEY_LOCAL_MACHINE, "Software\\KelvTestVendor\\Product One");
  testenv::CreateKey(HKEY_CURRENT_USER, "Software\\KelvTestLone");
  testenv::CreateKey(HKEY_CURRENT_USER, "Software\\POLICIES\\KelvTestHidden");
  std::vector<SoftwareKeyRow> rows = ReadSoftwareKeys();
  EXPECT_TRUE(HasRow(rows, "KelvTestVendor", "Product One"));
  EXPECT_TRUE(HasRow(rows, "KelvTestVendor", "Product Two"));
  // A vendor key with no products becomes one row whose product is the vendor's own name.
  EXPECT_TRUE(HasRow(rows, "KelvTestLone", "KelvTestLone"));
  for (const SoftwareKeyRow& r : rows) {
    EXPECT_NE(LowerAscii(r.vendor), "microsoft");
    EXPECT_NE(LowerAscii(r.vendor), "policies");
    EXPECT_NE(LowerAscii(r.vendor), "classes");
  }
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const SoftwareKeyRow& a, const SoftwareKeyRow& b) {
    return LowerAscii(a.vendor) < LowerAscii(b.vendor);
  }));
  EXPECT_EQ(SoftwareKeyEditorPath({"KelvTestVendor", "Product Two", {}}),
            "HKEY_CURRENT_USER\\Software\\KelvTestVendor\\Product Two");
  EXPECT_EQ(SoftwareKeyEditorPath({"KelvTestLone", "KelvTestLone", {}}), "HKEY_CURRENT_USER\\Software\\KelvTestLone");
  // A vendor that exists under neither root gives an empty editor path.
  EXPECT_EQ(SoftwareKeyEditorPath({"KelvTestNobody", "X", {}}), "");
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KelvTestVendor");
  testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\KelvTestVendor");
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KelvTestLone");
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\POLICIES\\KelvTestHidden");
}

// Removals go through the remover, under every root where the key exists; a
// product already gone never takes its vendor along.
TEST(SoftwareKeys, RemovalsUseTheRemoverAndNeverFallBackToAVendorWithProducts) {
  // Stale exists under both roots, and Other holds a value, so the vendor key is not empty.
  testenv::CreateKey(HKEY_CURRENT_USER, "Software\\KelvTestVendor\\Stale");
  testenv::SetText(HKEY_CURRENT_USER, "Software\\KelvTestVendor\\Other", "v", "1");
  testenv::CreateKey(HKEY_LOCAL_MACHINE, "Software\\KelvTestVendor\\Stale");
  testenv::SetText(HKEY_CURRENT_USER, "Software\\KelvTestLone", "v", "1");

  uttest::RecordingRemover remover;
  // One call per root where the key exists, HKLM first. Each call is tagged SoftHKLM or SoftHKCU,
  // and the path is written with a lowercase "software".
  EXPECT_TRUE(RemoveSoftwareKey({"KelvTestVendor", "Stale", {}}, remover));
  EXPECT_EQ(remover.calls, (std::vector<std::string>{"key HKLM software\\KelvTestVendor\\Stale SoftHKLM",
                                                      "key HKCU software\\KelvTestVendor\\Stale SoftHKCU"}));
  // The list was stale: the product is gone already. The vendor's other product stays.
  remover.calls.clear();
  // The second removal finds the product under neither root, so it returns false, makes no call
  // and leaves the vendor with its Other product.
  EXPECT_FALSE(RemoveSoftwareKey({"KelvTestVendor", "Stale", {}}, remover));
  EXPECT_TRUE(remover.calls.empty());
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, "Software\\KelvTestVendor\\Other", "v"));
  // A vendor key without products is its own row.
  EXPECT_TRUE(RemoveSoftwareKey({"KelvTestLone", "KelvTestLone", {}}, remover));
  EXPECT_EQ(remover.calls, std::vector<std::string>{"key HKCU software\\KelvTestLone SoftHKCU"});
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, "Software\\KelvTestLone"));
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KelvTestVendor");
  testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\KelvTestVendor");

  Entries entries;
  entries.add("KelvTest-Remove", "DisplayName", "x");
  remover.calls.clear();
  EXPECT_TRUE(RemoveUninstallEntry("KelvTest-Remove", remover));
  // Uninstall entries are removed under HKLM with the UninHKLM tag. A later call for the same
  // name, or for an empty name, returns false.
  EXPECT_EQ(remover.calls, std::vector<std::string>{"key HKLM " + std::string(kUninstall) + "\\KelvTest-Remove UninHKLM"});
  EXPECT_FALSE(RemoveUninstallEntry("KelvTest-Remove", remover));
  EXPECT_FALSE(RemoveUninstallEntry("", remover));
}
