/*
 * Builds and removes the planted registry fixture and turns scans and registry exports into text
 * that can be compared. Plant creates the files under C:\srfx and imports planted.reg through the
 * registry editor. Remove deletes each planted key, value and the folder, and can run even when
 * nothing was planted. ScanRows and Row turn findings into text lines. ExpectedLines reads
 * expected text and puts in the SID that CurrentUserSid finds under HKEY_USERS, so Plant must come
 * first. Snapshot breaks an editor export into key and value lines that tests compare as sets.
 */
#include "regfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "scanreg/regremove.h"
#include "support/registry.h"
#include "support/testenv.h"

namespace regfixture {

const char kFilesRoot[] = "C:\\srfx";

// "/s" imports quietly. The file path is quoted so that spaces in the source tree path survive.
void ImportFixture(const char* name) {
  std::string file = testenv::SourcePath(std::string("tests/scanreg/fixtures/") + name);
  ASSERT_TRUE(scanreg::RunRegistryEditor("/s \"" + file + "\"", ""));
}

static void Touch(const std::string& path) { testenv::WriteTextFile(path, "fixture"); }

// Failures from CreateDirectoryA are ignored, so folders left from an earlier run do not stop
// planting. The final check shows the import really created the planted keys.
void Plant() {
  CreateDirectoryA(kFilesRoot, nullptr);
  CreateDirectoryA("C:\\srfx\\exists", nullptr);
  Touch("C:\\srfx\\present.exe");
  Touch("C:\\srfx\\present.ttf");
  Touch("C:\\srfx\\locked.ttf");
  ImportFixture("planted.reg");
  ASSERT_TRUE(scanreg::RegKeyOpens(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg\\Vendor\\App"));
}

void Remove() {
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\KelvaneTest\\scanreg");
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\SrFxEmpty");
  testenv::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Classes\\SrFx.UserOnly");
  for (const char* k : {"SrFx.Doc", "SrFx.Old", "SrFx.NoDefault", "CLSID\\{5F0E0000-0000-0000-0000-00000000BEEF}",
                        ".srfxa", ".srfxb", ".srfxc", ".srfxd"})
    testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE, (std::string("Software\\Classes\\") + k).c_str());
  // The Fonts key is shared with the system, so only the planted values are deleted and the key
  // itself stays.
  HKEY fonts;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_ALL_ACCESS,
                    &fonts) == ERROR_SUCCESS) {
    for (const char* v : {"SrFx Gone (TrueType)", "SrFx Locked (TrueType)", "SrFx Drive (TrueType)",
                          "SrFx Here (TrueType)"})
      RegDeleteValueA(fonts, v);
    RegCloseKey(fonts);
  }
  for (const char* k : {"SrFxNoCommand", "SrFxLongCommand", "SrFxQuiet"})
    testenv::DeleteKeyTree(HKEY_LOCAL_MACHINE,
               (std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + k).c_str());
  testenv::RemoveTree(kFilesRoot);
}

// Share mode 0 locks the file. If it cannot be opened, the handle stays INVALID_HANDLE_VALUE and
// the destructor closes nothing.
LockedFile::LockedFile()
    : handle_(CreateFileA("C:\\srfx\\locked.ttf", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
LockedFile::~LockedFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Each HKEY_USERS subkey is tried until one holds the planted key. "?" comes back when none does,
// and expected lines with @SID@ then do not match.
std::string CurrentUserSid() {
  for (const std::string& sid : scanreg::SubkeyNamesOf(HKEY_USERS, ""))
    if (scanreg::RegKeyOpens(HKEY_USERS, (sid + "\\Software\\KelvaneTest\\scanreg").c_str())) return sid;
  return "?";
}

std::string Row(const scanreg::Finding& f) {
  return f.keyText + " | " + f.nameText + " | " + f.dataText + " | " + std::to_string(f.icon) + " | " +
         (f.kind == scanreg::EntryKind::Key ? "key" : "value");
}

// settings is taken by value, so the caller's settings are not changed. An empty category list
// becomes kCategoryCount entries, all true.
std::vector<std::string> ScanRows(const std::vector<bool>& categories, scanreg::ScanSettings settings) {
  settings.categories = categories.empty() ? std::vector<bool>(scanreg::kCategoryCount, true) : categories;
  std::vector<std::string> rows;
  scanreg::ScanCallbacks callbacks;
  callbacks.onFinding = [&](const scanreg::Finding& f) { rows.push_back(Row(f)); };
  scanreg::ScanRegistry(settings, callbacks, nullptr);
  return rows;
}

// Trailing '\r' is removed so CRLF fixture files compare equal, and blank lines are skipped. The
// inner loop replaces every "@SID@" (5 characters), not only the first.
std::vector<std::string> ExpectedLines(const char* name) {
  std::string text = testenv::ReadTextFile(testenv::SourcePath(std::string("tests/scanreg/fixtures/") + name));
  std::string sid = CurrentUserSid();
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    for (size_t at; (at = line.find("@SID@")) != std::string::npos;) line.replace(at, 5, sid);
    lines.push_back(line);
  }
  return lines;
}

// The export is parsed line by line. Header lines are skipped. A "[key]" line is stored on its own
// and becomes the current key. A value line, joined with the continuation lines that start with a
// space, is stored as "key => value".
std::set<std::string> Snapshot(const std::string& fullKey) {
  testenv::TempDir dir;
  std::string file = dir / "snapshot.reg";
  scanreg::RunRegistryEditor("/E \"" + file + "\" \"" + fullKey + "\"", dir.path());
  std::set<std::string> entries;
  std::string text;
  EXPECT_TRUE(scanreg::ReadExportText(file, text)) << file;
  std::istringstream in(text);
  std::string line, current, value;
  // flush runs before each new key or value line and once after the loop, so the last value is not
  // lost.
  auto flush = [&] {
    if (!value.empty()) entries.insert(current + " => " + value);
    value.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.compare(0, 8, "REGEDIT4") == 0 || line.compare(0, 8, "Windows ") == 0) continue;
    if (line[0] == ' ') {  // continuation of a long hex value
      value += line;
    } else if (line[0] == '[') {
      flush();
      current = line;
      entries.insert(current);
    } else {
      flush();
      value = line;
    }
  }
  flush();
  return entries;
}

// The .actual file is written only when SUITE_BUILD_DIR is set. Its path is converted with
// UnixToWin first.
std::string JoinedAndSaved(const std::vector<std::string>& lines, const char* name) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const char* build = getenv("SUITE_BUILD_DIR");
  if (build) testenv::WriteTextFile(testenv::UnixToWin(build) + "\\" + name + ".actual", text);
  return text;
}

}  // namespace regfixture
