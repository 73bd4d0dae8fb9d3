// Faults a review and a new user found in kelvane's frame, each shown on the
// real main window: placement, settings that cannot be saved, a missing
// language file, system colours, the processor clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <map>
#include <vector>
#include <string>

#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "support/dialogs.h"
#include "sysinfo/maininfo.h"
#include "sysinfo/sysfacts.h"

namespace {

class ReviewFaultsTest : public KelvaneWindowTest {};

RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

TEST_F(ReviewFaultsTest, MinimizedWindowSavesItsRestoredRectangle) {
  ASSERT_TRUE(Start("", "[OPTIONS]\r\nPosition=1\r\nSize=1\r\nLeft=40\r\nTop=30\r\n"));
  ShowWindow(window_, SW_SHOWNORMAL);
  RECT restored = WindowRect(window_);
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window_));
  Close();
  EXPECT_EQ(std::to_string(restored.left), Ini("OPTIONS", "Left"));
  EXPECT_EQ(std::to_string(restored.top), Ini("OPTIONS", "Top"));
  EXPECT_EQ(std::to_string(restored.right - restored.left), Ini("OPTIONS", "Right"));
  EXPECT_EQ(std::to_string(restored.bottom - restored.top), Ini("OPTIONS", "Bottom"));
}

TEST_F(ReviewFaultsTest, SavedRectangleOffTheScreenIsBroughtBack) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const struct {
    const char* ini;
    bool centred;  // else: inside the work area
  } cases[] = {
      {"Position=1\r\nLeft=-5000\r\nTop=100\r\n", true},
      {"Position=1\r\nLeft=99999\r\nTop=99999\r\n", true},
      {"Position=1\r\nLeft=-100\r\nTop=-50\r\n", false},
      {"Position=1\r\nLeft=900\r\nTop=700\r\n", false},
      {"Size=1\r\nRight=99999\r\nBottom=99999\r\n", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Start("", std::string("[OPTIONS]\r\n") + c.ini)) << c.ini;
    RECT r = WindowRect(window_);
    EXPECT_LE(r.right - r.left, screenW) << c.ini;
    EXPECT_LE(r.bottom - r.top, screenH) << c.ini;
    if (c.centred) {
      EXPECT_NEAR(screenW / 2, (r.left + r.right) / 2, 2) << c.ini;
      EXPECT_NEAR(screenH / 2, (r.top + r.bottom) / 2, 2) << c.ini;
    } else {
      EXPECT_GE(r.left, work.left) << c.ini;
      EXPECT_GE(r.top, work.top) << c.ini;
      EXPECT_LE(r.right, work.right) << c.ini;
      EXPECT_LE(r.bottom, work.bottom) << c.ini;
    }
    Close();
    // What is saved at exit starts on the screen again.
    EXPECT_GT(std::stoi(Ini("OPTIONS", "Left")), -1000) << c.ini;
  }
}

TEST_F(ReviewFaultsTest, SettingsThatCannotBeSavedAreReportedOnce) {
  // A folder in the settings file's place: every write fails, also for an
  // administrator (whom a read-only attribute does not stop).
  std::string ini = dir_ / "kelvane.ini";
  DeleteFileA(ini.c_str());
  ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
  ASSERT_TRUE(Start());
  HMENU menu = GetMenu(window_);
  {
    testenv::BoxAnswerer boxes;
    SendMessageA(window_, WM_COMMAND, 1128, 0);  // Always on top
    SendMessageA(window_, WM_COMMAND, 1129, 0);  // Snap to edges
    testenv::WaitFor([&] { return boxes.Count() >= 1; }, 3000);
    boxes.Stop();
    std::string texts = boxes.All();
    EXPECT_EQ(1, boxes.Count()) << texts;
    EXPECT_NE(std::string::npos, texts.find("kelvane.ini")) << texts;
  }
  // The switch applies for this run, as the message says.
  EXPECT_TRUE(GetMenuState(menu, 1128, MF_BYCOMMAND) & MF_CHECKED);
  Close();
  RemoveDirectoryA(ini.c_str());
}

TEST_F(ReviewFaultsTest, MissingLanguageFileIsNamedAtStart) {
  ASSERT_TRUE(DeleteFileA((dir_ / "Lang\\default.lng").c_str()));
  testenv::BoxAnswerer boxes;
  ASSERT_TRUE(Start());  // the program goes on
  boxes.Stop();
  std::string texts = boxes.All();
  EXPECT_NE(std::string::npos, texts.find("Lang\\default.lng")) << texts;
  missingKeys_.Clear();  // every key is missing: that is the point here
}

TEST_F(ReviewFaultsTest, SystemColourChangesReachTheChildren) {
  ASSERT_TRUE(Start());
  static std::atomic<int> seen{0};
  static WNDPROC original = nullptr;
  HWND button = Control(IDC_PAGEBUTTON_FIRST);
  ASSERT_TRUE(button);
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_SYSCOLORCHANGE) ++seen;
        return CallWindowProcA(original, w, m, wp, lp);
      })));
  seen = 0;
  SendMessageA(window_, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(1, seen.load());
  SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

TEST_F(ReviewFaultsTest, ClockRowShowsTheWholeMeasurement) {
  // 5 GHz does not fit in 32 bits.
  EXPECT_EQ("5000.00 MHz", ClockText(5000000000ull));
  EXPECT_EQ("", ClockText(0));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitForClockRow(3000));
}

struct Seen {
  std::map<int, std::vector<std::string>> byId;
};

BOOL CALLBACK CollectChildId(HWND child, LPARAM param) {
  if (GetParent(child) != GetAncestor(child, GA_ROOT)) return TRUE;  // only direct children
  int id = GetDlgCtrlID(child);
  char cls[64] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (id != 0 && id != -1 && id != 0xFFFF) reinterpret_cast<Seen*>(param)->byId[id].push_back(cls);
  return TRUE;
}

// Every control of every page is a direct child of the main window: commands,
// notifications and GetDlgItem find a control by its id, so no two may share one.
TEST_F(ReviewFaultsTest, EveryChildOfTheMainWindowHasItsOwnId) {
  ASSERT_TRUE(Start());
  BuildAllPages();  // the pages not shown yet have no controls
  Seen seen;
  EnumChildWindows(window_, CollectChildId, reinterpret_cast<LPARAM>(&seen));
  for (const auto& [id, classes] : seen.byId) {
    std::string list;
    for (const std::string& c : classes) list += c + " ";
    EXPECT_EQ(1u, classes.size()) << "id " << id << " is shared by: " << list;
  }
  EXPECT_GT(seen.byId.size(), 100u);
}

// The help line of every menu command fits the status bar's first part (230
// pixels, less its borders) in the status bar's own font.
TEST_F(ReviewFaultsTest, MenuHelpLinesFitTheStatusBar) {
  ASSERT_TRUE(Start());
  HWND status = Control(IDC_STATUSBAR);
  RECT part{};
  SendMessageA(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
  const int room = part.right - part.left - 6;
  HDC dc = GetDC(status);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0)));
  HMENU bar = GetMenu(window_);
  int checked = 0;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU popup = GetSubMenu(bar, i);
    for (int j = 0; j < GetMenuItemCount(popup); ++j) {
      UINT id = GetMenuItemID(popup, j);
      if (id == 0 || id == static_cast<UINT>(-1)) continue;
      std::string help = Text(std::to_string(id));
      SIZE size{};
      GetTextExtentPoint32A(dc, help.c_str(), static_cast<int>(help.size()), &size);
      EXPECT_LE(size.cx, room) << id << ": " << help;
      ++checked;
    }
  }
  SelectObject(dc, old);
  ReleaseDC(status, dc);
  EXPECT_GT(checked, 40);
}

}  // namespace
