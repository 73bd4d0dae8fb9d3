// Faults found in review of the shared helpers, each shown by a small fixture.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testenv.h"
#include "ui/files.h"
#include "ui/language.h"
#include "ui/registry.h"
#include "ui/win32_handles.h"

namespace {

constexpr char kScratch[] = "Software\\KelvaneTest\\ReviewFaults";

// A check box bound to a value that is not a small DWORD: reading it must not
// replace the value (only a missing value is created).
TEST(BindCheckToDword, LeavesValuesItCannotReadAlone) {
  RegDeleteKeyA(HKEY_CURRENT_USER, kScratch);
  HKEY raw = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &raw, nullptr));
  win::RegKey key(raw);
  std::vector<BYTE> blob(700);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i * 7 + 1);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), "Blob", 0, REG_BINARY, blob.data(), 700));

  HWND parent = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_CHECKBOX, 0, 0, 5, 5, parent,
                             reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_TRUE(box);
  auto open = [] { return win::OpenKey(HKEY_CURRENT_USER, kScratch, KEY_ALL_ACCESS).release(); };

  BindCheckToDword(parent, "Blob", 7, open(), 1);  // first byte is 1: checked
  EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(parent, 7));
  DWORD type = 0, size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key.get(), "Blob", nullptr, &type, nullptr, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  ASSERT_EQ(700u, size);
  std::vector<BYTE> after(700);
  RegQueryValueExA(key.get(), "Blob", nullptr, nullptr, after.data(), &size);
  EXPECT_EQ(blob, after);

  BindCheckToDword(parent, "Missing", 7, open(), 1);  // a missing value is still created as 0
  DWORD value = 9;
  size = sizeof value;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key.get(), "Missing", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                            &size));
  EXPECT_EQ(0u, value);
  DestroyWindow(parent);
  RegDeleteKeyA(HKEY_CURRENT_USER, kScratch);
}

// "C:\" without its backslash is "C:", the current directory of drive C.
TEST(FileOp, KeepsTheBackslashOfADriveRoot) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {{"C:\\", "C:\\"}, {"C:\\dir\\", "C:\\dir"}, {"C:\\dir", "C:\\dir"}, {"\\", "\\"}, {"", ""},
               {"C:", "C:"}, {"\\\\server\\share\\", "\\\\server\\share"}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, WithoutTrailingBackslash(c.path)) << c.path;
}

// The line difference over files of many lines: the same result as the plain
// search (each line of A looked for in B from after the last match), and no
// scan of B per line of A (50,000 missing lines would take many minutes).
std::string PlainDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string out;
  size_t position = 0;
  for (const std::string& line : a) {
    size_t i = position;
    while (i < b.size() && b[i] != line) ++i;
    if (i < b.size()) position = i + 1;
    else out += line + "\r\n";
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(AppendMissingLines, MatchesThePlainSearchOnLargeFiles) {
  testenv::TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> a, b;
  };
  std::vector<Case> cases;
  {
    Case c{"reordered with repeats", {}, {}};
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 3000; ++i) c.a.push_back("line " + std::to_string(next() % 500));
    for (int i = 0; i < 3000; ++i) c.b.push_back("line " + std::to_string(next() % 700));
    cases.push_back(c);
  }
  {
    Case c{"nothing in common", {}, {}};
    for (int i = 0; i < 50000; ++i) c.a.push_back("a" + std::to_string(i));
    for (int i = 0; i < 50000; ++i) c.b.push_back("b" + std::to_string(i));
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    std::string a = dir / "a.txt", b = dir / "b.txt", out = dir / "out.txt";
    DeleteFileA(out.c_str());
    ASSERT_TRUE(testenv::WriteTextFile(a, Joined(c.a)));
    ASSERT_TRUE(testenv::WriteTextFile(b, Joined(c.b)));
    ASSERT_TRUE(AppendMissingLines(a.c_str(), b.c_str(), out.c_str())) << c.what;
    std::string expected = c.a.size() > 10000 ? Joined(c.a) : PlainDifference(c.a, c.b);
    if (c.a.size() > 10000) {  // every line is missing: A with CR LF line ends
      expected.clear();
      for (const std::string& line : c.a) expected += line + "\r\n";
    }
    EXPECT_EQ(expected, testenv::ReadTextFile(out)) << c.what;
  }
}

// A null key would ask the profile functions for the section's key list.
TEST(LanguageLookup, NullKeyGivesEmptyText) {
  testenv::TempDir dir;
  std::string file = dir / "default.lng";
  ASSERT_TRUE(testenv::WriteTextFile(file, "[INTERFACE]\r\n1=One\r\n2=Two\r\n"));
  char buffer[lang::kTextSize];
  EXPECT_STREQ("", lang::Lookup(lang::kKelvane, file.c_str(), nullptr, buffer));
  EXPECT_STREQ("One", lang::Lookup(lang::kKelvane, file.c_str(), "1", buffer));
  EXPECT_TRUE(lang::HasTexts(lang::kKelvane, file.c_str()));
  EXPECT_FALSE(lang::HasTexts(lang::kKelvane, (dir / "missing.lng").c_str()));
  ASSERT_TRUE(testenv::WriteTextFile(dir / "empty.lng", ""));
  EXPECT_FALSE(lang::HasTexts(lang::kKelvane, (dir / "empty.lng").c_str()));
}

}  // namespace
