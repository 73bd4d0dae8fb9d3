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
#include "ui/shellitems.h"

namespace {

// The window's pixels as a 24-bit bottom-up BMP file.
void SaveWindow(HWND window, const std::string& file) {
  RECT r{};
  GetWindowRect(window, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  int stride = ((w * 3 + 3) / 4) * 4;
  BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + stride * h),
                         0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(out, &header, sizeof header, &written, nullptr);
  WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
  WriteFile(out, bits, static_cast<DWORD>(stride * h), &written, nullptr);
  CloseHandle(out);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

class ScanFilesPictures : public KelvaneWindowTest {};

TEST_F(ScanFilesPictures, DISABLED_Pictures) {
  char folder[MAX_PATH] = {};
  ASSERT_TRUE(GetEnvironmentVariableA("SCANFILES_SHOTS", folder, MAX_PATH));
  sftest::Tree tree;
  for (const char* name : {"setup.tmp", "~wrd0001.tmp", "install.$$$", "docs\\help.gid", "docs\\old\\notes.tmp"})
    tree.File(name, std::string(1500, 'x'));
  std::string junk = tree.Dir("cache");
  for (int i = 0; i < 6; ++i) tree.File("cache\\part" + std::to_string(i) + ".dat", std::string(900 * i, 'y'));
  tree.Dir("cache\\thumbs");
  std::string target = tree.File("tool.exe");
  std::string gone = tree.File("old tool.exe");
  CreateLink(target.c_str(), "", (tree / "Tool.lnk").c_str());
  CreateLink(gone.c_str(), "", (tree / "Old tool.lnk").c_str());
  DeleteFileA(gone.c_str());
  size_t builtIns = scanfiles::BuiltInJunkFolders(std::vector<std::string>(6, "x")).size();
  std::string ini = dir_ / "kelvane.ini";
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
  testenv::WaitFor([] { return !ScanFilesBusy(); }, 20000);
  SendMessageA(window_, WM_COMMAND, IDC_SF_LNKSTART, 0);
  testenv::WaitFor([] { return !ScanFilesShortcutsBusy(); }, 20000);
  SetForegroundWindow(window_);
  for (int tab = 0; tab < 6; ++tab) {
    HWND control = Control(IDC_SF_TAB);
    TabCtrl_SetCurSel(control, tab);
    NMHDR header{control, static_cast<UINT_PTR>(IDC_SF_TAB), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(window_, WM_NOTIFY, IDC_SF_TAB, reinterpret_cast<LPARAM>(&header));
    if (tab == 4) SendMessageA(window_, WM_COMMAND, IDC_SF_OPT_LOGFILES, 0);
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    testenv::PumpMessages(300);
    SaveWindow(window_, std::string(folder) + "\\scanfiles_tab" + std::to_string(tab) + ".bmp");
  }
  SetScanFilesSearchPlaces({}, nullptr);
}

}  // namespace
