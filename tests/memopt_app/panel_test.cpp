// The control panel's real window, created in the test process from a
// throwaway installation folder.
#include "memopt/panel.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "memopt/monitors.h"
#include "support/testenv.h"
#include "ui/language.h"

namespace {

std::set<std::string> g_missing;
void RecordMissing(const char* section, const char* key) { g_missing.insert(std::string(section) + "/" + key); }

UINT g_trayMessages = 0;
LRESULT CALLBACK FakeTrayProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 22) ++g_trayMessages;
  return DefWindowProcA(w, m, wp, lp);
}

// Saves what the window shows as a 24-bit BMP in the build folder.
void SaveShot(HWND window, const std::string& name) {
  const char* build = getenv("SUITE_BUILD_DIR");
  if (!build) return;
  std::string folder = testenv::UnixToWin(build) + "\\shots";
  CreateDirectoryA(folder.c_str(), nullptr);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  testenv::PumpMessages(300);
  RECT rc;
  GetWindowRect(window, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
  SelectObject(memory, old);
  int stride = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + stride * h), 0, 0,
                        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  std::string data(reinterpret_cast<char*>(&file), sizeof file);
  data.append(reinterpret_cast<char*>(&info.bmiHeader), sizeof info.bmiHeader);
  data.append(static_cast<char*>(bits), stride * h);
  testenv::WriteTextFile(folder + "\\" + name + ".bmp", data);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

class PanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_missing.clear();
    lang::SetMissingKeyHook(RecordMissing);
    folder_ = dir_ / "tdmk";
    CreateDirectoryA(folder_.c_str(), nullptr);
    CreateDirectoryA((folder_ + "\\Lang").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(testenv::SourcePath("res/tdmk/Lang/default.lng").c_str(), (folder_ + "\\Lang\\default.lng").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(testenv::SourcePath("res/tdmk/tidemarkpro.ini").c_str(), Ini().c_str(), FALSE));
    snap_.totalPhys = 2048ull * memopt::kMegabyte;
    snap_.availPhys = 1024ull * memopt::kMegabyte;
    snap_.totalPageFile = 4096ull * memopt::kMegabyte;
    snap_.availPageFile = 3000ull * memopt::kMegabyte;
    snap_.totalVirtual = snap_.availVirtual = 2047ull * memopt::kMegabyte;
  }
  void TearDown() override {
    memopt::ClosePanel();
    lang::SetMissingKeyHook(nullptr);
    EXPECT_TRUE(g_missing.empty()) << *g_missing.begin();
  }
  std::string Ini() const { return folder_ + "\\tidemarkpro.ini"; }
  std::string Read(const char* section, const char* key) {
    char text[64] = {};
    GetPrivateProfileStringA(section, key, "<none>", text, sizeof text, Ini().c_str());
    return text;
  }

  HWND Open(const char* commandLine = "") {
    memopt::PanelConfig config;
    config.instance = GetModuleHandleA(nullptr);
    config.ownFolder = folder_;
    config.commandLine = commandLine;
    config.startTimers = false;
    config.snapshot = [this] { return snap_; };
    window_ = memopt::OpenPanel(config);
    return window_;
  }
  HWND Item(int id) { return GetDlgItem(window_, id); }
  std::string ClassOf(int id) {
    char name[64] = {};
    GetClassNameA(Item(id), name, sizeof name);
    return name;
  }

  testenv::TempDir dir_;
  std::string folder_;
  memopt::MemorySnapshot snap_;
  HWND window_ = nullptr;
};

TEST(PanelRules, StartsOnlyBesideTheTrayProgram) {
  testenv::TempDir dir;
  EXPECT_FALSE(memopt::TrayProgramPresent(dir.path()));
  testenv::WriteTextFile(dir / "traylet.exe", "");
  EXPECT_TRUE(memopt::TrayProgramPresent(dir.path()));
}

TEST(PanelRules, StartTabFromTheCommandLineOrTheOption) {
  struct Case {
    const char* line;
    int tabsel, tab;
  } cases[] = {{"3", 0, 3}, {" 8 ", 1, 8}, {"9", 2, 0}, {"-1", 2, 0}, {"x", 4, 0}, {"", 2, 2}, {"", 12, 0}};
  for (const Case& c : cases) EXPECT_EQ(memopt::StartTab(c.line, c.tabsel), c.tab) << c.line;
}

TEST_F(PanelTest, WindowWithNineTabsAndTheMonitorControls) {
  WritePrivateProfileStringA("Options", "Tabsel", "1", Ini().c_str());
  ASSERT_TRUE(Open("3"));
  char cls[32] = {};
  GetClassNameA(window_, cls, sizeof cls);
  EXPECT_STREQ(cls, "Lumbra");
  EXPECT_EQ(TabCtrl_GetItemCount(Item(memopt::kIdTab)), 9);
  EXPECT_EQ(memopt::CurrentTab(), 3);  // the command line wins over "Tabsel"
  EXPECT_GT(ListView_GetItemCount(Item(memopt::kIdProcessList)), 0);
  EXPECT_EQ(ClassOf(memopt::kIdEllipse), "EllipseBar");
  EXPECT_EQ(ClassOf(memopt::kIdEqua), "EquaBox");
  EXPECT_EQ(ClassOf(memopt::kIdGraphic), "GraphicBox");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ClassOf(memopt::kIdGauge1 + i), "GaugeBar");
  char caption[128] = {};
  GetWindowTextA(window_, caption, sizeof caption);
  EXPECT_STREQ(caption, "Tidemark Pro - 1024 MB free (50%)");
  EXPECT_EQ(GetWindowLongA(Item(memopt::kIdEqua), 0), 50);
  EXPECT_EQ(GetWindowLongA(Item(memopt::kIdEllipse), 4), 50);
  EXPECT_EQ(GetWindowLongA(Item(memopt::kIdEllipse), 8), 100);
  // Every tab, through the menu, for a look.
  const int commands[] = {4003, 4004, 4006, 4005, 4007, 4009, 4010, 4032, 4018};
  for (int tab = 0; tab < 9; ++tab) {
    SendMessageA(window_, WM_COMMAND, commands[tab], 0);
    EXPECT_EQ(memopt::CurrentTab(), tab);
    SaveShot(window_, "tidemarkcp_tab" + std::to_string(tab));
  }
}

TEST_F(PanelTest, GraphSamplesDoNotDependOnPainting) {
  ASSERT_TRUE(Open("0"));
  const memopt::History* history = memopt::GraphicHistory(Item(memopt::kIdGraphic));
  ASSERT_NE(history, nullptr);
  size_t before = history->values().size();
  for (int i = 0; i < 5; ++i) RedrawWindow(Item(memopt::kIdGraphic), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(history->values().size(), before);
  memopt::RefreshOnce();
  EXPECT_EQ(history->values().size(), before + 1);
  EXPECT_EQ(history->values().back(), 1024);
}

TEST_F(PanelTest, FreeRunsOnTheEngineAndEnablesTheButtonAtItsEnd) {
  WritePrivateProfileStringA("Options", "Passes", "1", Ini().c_str());
  WritePrivateProfileStringA("Options", "Free", "2", Ini().c_str());
  snap_.availPhys = 20 * memopt::kMegabyte;  // a small run: 22 MB
  ASSERT_TRUE(Open("1"));
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(memopt::kIdFree, BN_CLICKED), reinterpret_cast<LPARAM>(Item(memopt::kIdFree)));
  EXPECT_EQ(GetWindowLongA(Item(memopt::kIdGauge1 + 2), 0), 0);  // 20 of 2048 MB free before the run
  ASSERT_TRUE(testenv::WaitFor([this] { return memopt::PanelEngineIdle() && IsWindowEnabled(Item(memopt::kIdFree)); }, 20000));
  char status[128] = {};
  GetDlgItemTextA(window_, memopt::kIdRunStatus, status, sizeof status);
  EXPECT_STREQ(status, "Ready to free memory");
}

TEST_F(PanelTest, ClosingSavesTheEditsAndTellsTheTray) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FakeTrayProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TidemarkProWndClass";
  RegisterClassA(&wc);
  HWND tray = CreateWindowA("TidemarkProWndClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_trayMessages = 0;
  ASSERT_TRUE(Open());
  SetDlgItemTextA(window_, memopt::kIdInterval, "42");
  SetDlgItemTextA(window_, memopt::kIdHotKey1, "j");
  SetDlgItemTextA(window_, memopt::kIdHotKey1 + 1, "K");
  SetDlgItemTextA(window_, memopt::kIdHotKey1 + 2, "7");
  SendMessageA(window_, WM_CLOSE, 0, 0);
  testenv::PumpMessages(100);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(g_trayMessages, 1u);
  EXPECT_EQ(Read("Options", "Interval"), "42");
  EXPECT_EQ(Read("OPTIONS", "HotKeys"), "JK7");
  EXPECT_NE(Read("WINDOW", "Right"), "<none>");
  EXPECT_EQ(Read("WINDOW", "ShowMaximized"), "0");
  // Letters that are not three distinct letters or digits keep the stored ones.
  ASSERT_TRUE(Open());
  SetDlgItemTextA(window_, memopt::kIdHotKey1 + 1, "J");
  SendMessageA(window_, WM_COMMAND, memopt::kCmdClose, 0);
  EXPECT_EQ(Read("OPTIONS", "HotKeys"), "JK7");
  DestroyWindow(tray);
}

TEST_F(PanelTest, OptionCheckBoxesAreWrittenOnClick) {
  ASSERT_TRUE(Open("6"));
  HWND ontop = Item(memopt::kIdCheckFirst + 8);
  SendMessageA(ontop, BM_CLICK, 0, 0);
  EXPECT_EQ(Read("Options", "Ontop"), "1");
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SendMessageA(ontop, BM_CLICK, 0, 0);
  EXPECT_EQ(Read("Options", "Ontop"), "0");
  SendMessageA(Item(memopt::kIdAuto0 + 2), BM_CLICK, 0, 0);
  EXPECT_EQ(Read("Options", "Auto"), "2");
  EXPECT_TRUE(IsWindowEnabled(Item(memopt::kIdInterval)));
}

TEST(Monitors, PieEndsWhereTheValueSays) {
  // The pie runs from the top centre, counter-clockwise as GDI draws it.
  POINT quarter = memopt::EllipsePieEnd(100, 25, 100);
  EXPECT_NEAR(quarter.x, 0, 1);
  EXPECT_NEAR(quarter.y, 50, 1);
  POINT half = memopt::EllipsePieEnd(100, 50, 100);
  EXPECT_NEAR(half.x, 50, 1);
  EXPECT_NEAR(half.y, 100, 1);
}

}  // namespace
