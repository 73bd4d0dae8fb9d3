// End-to-end: the staged kelvane.exe, started as its own process on the Scan
// Files page, searches a planted junk folder and removes what it found to the
// Recycle Bin; what is left on disk and in the trash is checked.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "scanfiles/fixture.h"
#include "scanfiles/lists.h"
#include "support/child_process.h"
#include "support/testenv.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(ScanFilesE2E, SearchesAPlantedJunkFolderAndRecyclesItsFiles) {
  testenv::TempDir dir;
  std::string folder = dir / "kelv";
  ASSERT_TRUE(testenv::CopyTree(testenv::StagePath("kelv"), folder));
  sftest::Tree tree;
  std::string unique = "sfe2e" + std::to_string(GetTickCount()) + ".tmp";
  std::string junk = tree.Dir("junk");
  std::string file = tree.File("junk\\" + unique, "junk");
  std::string inner = tree.Dir("junk\\inner");
  std::string keep = tree.File("keep.tmp", "not in the junk folder");

  // No mask checked: no drive is walked; only the planted junk folder is listed.
  std::string ini = folder + "\\kelvane.ini";
  size_t builtIns = scanfiles::BuiltInJunkFolders(std::vector<std::string>(6, "x")).size();
  WritePrivateProfileStringA("TRASHFILES", nullptr, nullptr, ini.c_str());
  WritePrivateProfileStringA("TRASHFILES", "0", "0*.tmp>off", ini.c_str());
  WritePrivateProfileStringA("TRASHFOLDERS", "1", (junk + ">planted").c_str(), ini.c_str());
  WritePrivateProfileStringA("TRASHCHECK", std::to_string(builtIns).c_str(), "1", ini.c_str());
  WritePrivateProfileStringA("SFOPTIONS", "CleanDir", "1", ini.c_str());
  WritePrivateProfileStringA("SFOPTIONS", "Confirm", "0", ini.c_str());
  WritePrivateProfileStringA("SFOPTIONS", "Remove", "1", ini.c_str());

  testenv::ChildProcess kelvane(folder + "\\kelvane.exe", "1", folder);  // "1": the Scan Files page button
  ASSERT_TRUE(kelvane.started());
  HWND window = kelvane.Window("KelvaneWndClass");
  ASSERT_TRUE(window);
  HWND results = GetDlgItem(window, 532);
  HWND start = GetDlgItem(window, 530);

  PostMessageA(window, WM_COMMAND, 530, 0);
  EXPECT_TRUE(testenv::WaitFor(
      [&] { return ListView_GetItemCount(results) == 2 && IsWindowVisible(start); }, 20000));
  PostMessageA(window, WM_COMMAND, 533, 0);
  EXPECT_TRUE(testenv::WaitFor([&] { return !Exists(file) && !Exists(inner); }, 20000));
  EXPECT_TRUE(testenv::WaitFor([&] { return ListView_GetItemCount(results) == 0; }, 5000));

  EXPECT_TRUE(Exists(junk));  // the junk folder itself stays
  EXPECT_TRUE(Exists(keep));
  char trash[MAX_PATH] = {};
  if (GetEnvironmentVariableA("XDG_DATA_HOME", trash, MAX_PATH)) {
    EXPECT_TRUE(Exists(testenv::UnixToWin(trash) + "\\Trash\\files\\" + unique)) << "not in the Recycle Bin";
  }

  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(kelvane.ended(15000));
}

}  // namespace
