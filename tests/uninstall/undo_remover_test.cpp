// The uninstall's registry deletion through the undo deletion: an
// installation record's removals leave every parent key as it was, the
// software lists' removals take parents left empty along, and a name the code
// page shows for two entries acts on neither.
#include "uninstall/undo_remover.h"

#include <gtest/gtest.h>

#include "support/registry.h"
#include "support/testenv.h"
#include "uninstall/uninstall_testutil.h"

using testenv::TempDir;
using namespace uninstall;

namespace {

// Key path with a name the code page cannot hold, made and checked through the wide calls.
void MakeWideKey(const std::wstring& path, const wchar_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  if (value) RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
  RegCloseKey(key);
}

bool WideKeyThere(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string Listed(const std::wstring& wide) {  // what the ANSI calls list
  char text[64] = {};
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, sizeof text, nullptr, nullptr);
  return text;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST(UndoRegistryRemover, RecordRemovalsKeepEveryParentAndListRemovalsPruneEmptyOnes) {
  uttest::ScratchKey scratch("undoremover");
  const std::string k = scratch.path();
  const std::wstring wk = Wide(k);
  TempDir dir;

  // An installation record: the key below a parent whose name the code page
  // cannot hold, and a value that was its key's only one.
  MakeWideKey(wk + L"\\\x0100pp\\Child", L"V");
  testenv::SetText(HKEY_CURRENT_USER, k + "\\Run", "App", "app.exe");
  testenv::SetText(HKEY_CURRENT_USER, k, "Keep", "1");
  {
    UndoRegistryRemover remover(dir / "undo");
    EXPECT_TRUE(remover.DeleteKey(HKEY_CURRENT_USER, k + "\\" + Listed(L"\x0100pp") + "\\Child\\", "UninstallRecord"));
    EXPECT_TRUE(remover.DeleteValue(HKEY_CURRENT_USER, k + "\\Run", "App", "UninstallRecord"));
    EXPECT_FALSE(WideKeyThere(wk + L"\\\x0100pp\\Child"));
    EXPECT_TRUE(WideKeyThere(wk + L"\\\x0100pp"));  // left empty, but it was there before
    EXPECT_FALSE(testenv::ValueExists(HKEY_CURRENT_USER, k + "\\Run", "App"));
    EXPECT_TRUE(testenv::KeyExists(HKEY_CURRENT_USER, k + "\\Run"));
    EXPECT_EQ(2, remover.counts().removed);
    EXPECT_EQ(0u, remover.setName().rfind("UninstallRecord-", 0)) << remover.setName();
    // Gone already counts as done.
    EXPECT_TRUE(remover.DeleteValue(HKEY_CURRENT_USER, k + "\\Run", "App", "UninstallRecord"));
    EXPECT_EQ(1, remover.counts().alreadyGone);
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, (wk + L"\\\x0100pp").c_str());

  // The software lists: the tag names the files, an emptied vendor key goes
  // along, and a name that stands for two keys acts on neither.
  testenv::SetText(HKEY_CURRENT_USER, k + "\\Vendor\\Product", "V", "1");
  MakeWideKey(wk + L"\\\x0100key", L"V");
  testenv::SetText(HKEY_CURRENT_USER, k + "\\Akey", "V", "1");
  scanreg::UndoSet set(dir / "undo", "SoftwareEntries-", true);
  UndoRegistryRemover remover(set);
  EXPECT_TRUE(remover.DeleteKey(HKEY_CURRENT_USER, k + "\\Vendor\\Product", "SoftHKCU"));
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, k + "\\Vendor"));
  ASSERT_EQ(1u, set.files().size());
  EXPECT_EQ(0u, set.files()[0].rfind(set.folder() + "\\SoftHKCU", 0)) << set.files()[0];
  EXPECT_FALSE(remover.DeleteKey(HKEY_CURRENT_USER, k + "\\" + Listed(L"\x0100key"), "SoftHKCU"));
  EXPECT_TRUE(WideKeyThere(wk + L"\\\x0100key"));
  EXPECT_TRUE(testenv::KeyExists(HKEY_CURRENT_USER, k + "\\Akey"));
  EXPECT_EQ(1, remover.counts().unreadable);
  EXPECT_EQ(1, remover.counts().kept());
  EXPECT_EQ(remover.setName(), set.name());
  RegDeleteKeyW(HKEY_CURRENT_USER, (wk + L"\\\x0100key").c_str());
}

}  // namespace
