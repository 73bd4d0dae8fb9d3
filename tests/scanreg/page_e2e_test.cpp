// End-to-end: the staged kelvane.exe, started as its own process on the Scan
// Registry page, scans planted entries, removes one of them, and leaves an
// undo set in its own undo folder that brings the entry back when imported.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "scanreg/regfixture.h"
#include "scanreg/regremove.h"
#include "scanreg/scanreg_res.h"
#include "support/child_process.h"
#include "support/registry.h"
#include "support/remote_listview.h"
#include "support/testenv.h"

namespace {

constexpr char kApp[] = "Software\\KelvaneTest\\scanreg\\Vendor\\App";

// The row of the found list showing value `name` of kApp under
// HKEY_CURRENT_USER (the same key also shows under HKEY_USERS); -1 when none.
int RowOf(const testenv::RemoteListView& list, const char* name) {
  const std::string key = std::string("HKCU: ") + kApp + "\\";
  for (int row = 0, n = list.Rows(); row < n; ++row)
    if (list.Cell(row, 0) == key && list.Cell(row, 1) == name) return row;
  return -1;
}

class ScanRegistryE2E : public ::testing::Test {
protected:
  void SetUp() override { regfixture::Plant(); }
  void TearDown() override { regfixture::Remove(); }
};

TEST_F(ScanRegistryE2E, RemovesTheSelectedEntryAndItsUndoSetBringsItBack) {
  testenv::TempDir dir;
  const std::string folder = dir / "kelv";
  ASSERT_TRUE(testenv::CopyTree(testenv::StagePath("kelv"), folder));
  // Only the value-data walk; no question before the removal; undo sets on.
  const std::string ini = folder + "\\kelvane.ini";
  WritePrivateProfileStringA("SROPTIONS", "Confirm", "0", ini.c_str());
  WritePrivateProfileStringA("SROPTIONS", "Undo", "1", ini.c_str());
  for (int i = 0; i < 11; ++i)
    WritePrivateProfileStringA("SRMETHODS", std::to_string(i).c_str(), i == 1 ? "1" : "0", ini.c_str());

  testenv::ChildProcess kelvane(folder + "\\kelvane.exe", "2", folder);  // "2": the Scan Registry page button
  ASSERT_TRUE(kelvane.started());
  HWND window = kelvane.Window("KelvaneWndClass");
  ASSERT_TRUE(window);
  HWND scan = GetDlgItem(window, IDC_SR_SCAN);
  testenv::RemoteListView found(GetDlgItem(window, IDC_SR_FOUND));
  ASSERT_TRUE(found.ok());

  PostMessageA(window, WM_COMMAND, IDC_SR_SCAN, 0);
  ASSERT_TRUE(testenv::WaitFor([&] { return !IsWindowVisible(scan); }, 10000));
  ASSERT_TRUE(testenv::WaitFor([&] { return IsWindowVisible(scan); }, 120000));
  const int row = RowOf(found, "Invalid");
  ASSERT_GE(row, 0);
  const int rows = found.Rows();

  ASSERT_TRUE(found.SelectOnly(row));
  PostMessageA(window, WM_COMMAND, IDC_SR_REMOVE_SELECTED, 0);
  EXPECT_TRUE(testenv::WaitFor(
      [&] { return !testenv::ValueExists(HKEY_CURRENT_USER, kApp, "Invalid") && found.Rows() == rows - 1; }, 30000));
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "QuotedSwitch"));  // a row that was not selected stays
  EXPECT_EQ(-1, RowOf(found, "Invalid"));

  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(kelvane.ended(15000));

  // One undo set in the program's own undo folder; importing its files puts
  // the value back.
  const std::vector<scanreg::StoredEntry> sets = scanreg::ListUndoSets(folder + "\\undo");
  ASSERT_EQ(1u, sets.size());
  EXPECT_EQ(0u, sets[0].name.find("InvalidEntries-"));
  const std::string set = folder + "\\undo\\" + sets[0].name;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((set + "\\*.reg").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  int files = 0;
  do {
    ++files;
    ASSERT_TRUE(scanreg::RunRegistryEditor("/s \"" + set + "\\" + data.cFileName + "\"", set));
  } while (FindNextFileA(find, &data));
  FindClose(find);
  EXPECT_GE(files, 1);
  EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, kApp, "Invalid"));
  // The settings the page was started with are kept.
  char method[8] = {};
  GetPrivateProfileStringA("SRMETHODS", "1", "", method, sizeof method, ini.c_str());
  EXPECT_STREQ("1", method);
}

}  // namespace
