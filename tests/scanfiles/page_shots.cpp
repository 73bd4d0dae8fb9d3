// Pictures of the Scan Files page, one per tab with content, for looking at
// the layout by eye. Not a test: run by hand with
//   scanfiles_page_tests.exe --gtest_also_run_disabled_tests --gtest_filter=*Pictures*
// and the folder the BMP files go to in SCANFILES_SHOTS.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanfiles/fixture.h"
#include "scanfiles/lists.h"
#include "scanfiles/scanfiles_page.h"
#include "shell/kelvane_fixture.h"
#include "support/pictures.h"
#include "ui/shellitems.h"

namespace {

// Adds nothing to KelvaneWindowTest; its window_, dir_, Start and ShowTab are used as they are.
class ScanFilesPictures : public KelvaneWindowTest {};

TEST_F(ScanFilesPictures, DISABLED_Pictures) {
  char folder[MAX_PATH] = {};
  // Fails at once when SCANFILES_SHOTS is not set, so no pictures are written without a target
  // folder.
  ASSERT_TRUE(GetEnvironmentVariableA("SCANFILES_SHOTS", folder, MAX_PATH));
  sftest::Tree tree;
  for (const char* name : {"setup.tmp", "~wrd0001.tmp", "install.$$$", "docs\\help.gid", "docs\\old\\notes.tmp"})
    tree.File(name, std::string(1500, 'x'));
  std::string junk = tree.Dir("cache");
  // Sizes grow by 900 bytes: part0 is empty and part5 holds 4500 bytes, so the size column shows
  // several values.
  for (int i = 0; i < 6; ++i) tree.File("cache\\part" + std::to_string(i) + ".dat", std::string(900 * i, 'y'));
  tree.Dir("cache\\thumbs");
  std::string target = tree.File("tool.exe");
  std::string gone = tree.File("old tool.exe");
  // The second shortcut's target is deleted just below, so the shortcuts tab has one broken and
  // one valid shortcut.
  CreateLink(target.c_str(), "", (tree / "Tool.lnk").c_str());
  CreateLink(gone.c_str(), "", (tree / "Old tool.lnk").c_str());
  DeleteFileA(gone.c_str());
  // The first added junk folder's check key follows the built-in rows, so key builtIns checks the
  // planted "cache" folder.
  size_t builtIns = scanfiles::BuiltInJunkFolders(std::vector<std::string>(6, "x")).size();
  std::string ini = dir_ / "kelvane.ini";
  // Starting from the shipped settings gives the mask and exclusion tabs their real entries.
  ASSERT_TRUE(CopyFileA(testenv::SourcePath("res/kelvane/kelvane.ini").c_str(), ini.c_str(), FALSE));
  WritePrivateProfileStringA("TRASHFOLDERS", "1", (junk + ">Cache of the setup tool").c_str(), ini.c_str());
  WritePrivateProfileStringA("TRASHCHECK", std::to_string(builtIns).c_str(), "1", ini.c_str());
  WritePrivateProfileStringA("EXCLUDEFOLDERS", "0", "1\\Windows\\Installer>Installer packages", ini.c_str());
  WritePrivateProfileStringA("SFOPTIONS", "CleanDir", "1", ini.c_str());
  scanfiles::SystemFolders folders;
  SetScanFilesSearchPlaces({tree.root()}, &folders);
  ASSERT_TRUE(Start("1"));
  WritePrivateProfileStringA("SFOPTIONS", "Folder", "C:\\Removed files of Kelvane", (dir_ / "kelvane.ini").c_str());
  SendMessageA(window_, WM_COMMAND, IDC_SF_START, 0);
  // The wait's result is not checked, so a search that runs past 20 seconds still gets its
  // pictures taken.
  testenv::WaitFor([] { return !ScanFilesBusy(); }, 20000);
  SendMessageA(window_, WM_COMMAND, IDC_SF_LNKSTART, 0);
  testenv::WaitFor([] { return !ScanFilesShortcutsBusy(); }, 20000);
  SetForegroundWindow(window_);
  for (int tab = 0; tab < 6; ++tab) {
    ShowTab(IDC_SF_TAB, tab);
    // On the options tab (4) the log-files option is toggled before the picture is taken.
    if (tab == 4) SendMessageA(window_, WM_COMMAND, IDC_SF_OPT_LOGFILES, 0);
    testenv::SaveShot(window_, folder, "scanfiles_tab" + std::to_string(tab));
  }
  SetScanFilesSearchPlaces({}, nullptr);
}

}  // namespace
