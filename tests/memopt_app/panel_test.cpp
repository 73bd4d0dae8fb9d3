// The control panel's real window, created in the test process from a
// throwaway installation folder.
#include "memopt/panel.h"

#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "memopt/monitors.h"
#include "support/dialogs.h"
#include "support/menu_captions.h"
#include "support/pictures.h"
#include "support/registry.h"
#include "support/testenv.h"
#include "support/text_fits.h"
#include "ui/menulook.h"
#include "ui/syserror.h"
#include "sysinfo/sysfacts.h"
#include "ui/appearance.h"
#include "ui/language.h"

namespace {

// Keys looked up in the language file but not found, each as "section/key". TearDown fails the
// test on the first one.
std::set<std::string> g_missing;
void RecordMissing(const char* section, const char* key) { g_missing.insert(std::string(section) + "/" + key); }

UINT g_trayMessages = 0;
LRESULT CALLBACK FakeTrayProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Only WM_USER + 22 is counted. Closing the panel is expected to send exactly one.
  if (m == WM_USER + 22) ++g_trayMessages;
  return DefWindowProcA(w, m, wp, lp);
}


// A window's child rectangle in the window's client coordinates.
RECT ChildRect(HWND parent, HWND child) {
  RECT rc;
  GetWindowRect(child, &rc);
  // The RECT is treated as two POINTs, so both corners pass from screen coordinates into the
  // parent's client area.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// The current user's Run key, which holds the autostart values the panel writes and removes.
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Saves what the window shows as a 24-bit BMP in the build folder.
void SaveShot(HWND window, const std::string& name) {
  // Pictures go to a "shots" folder that testenv::PictureFolder finds from SUITE_BUILD_DIR.
  testenv::SaveShot(window, testenv::PictureFolder("SUITE_BUILD_DIR", "shots"), name);
}
// Each test gets a fresh installation folder with copies of the shipped language and settings
// files. The machine is 2048 MB with 1024 MB free, which is 50 %. The panel reads snap_ through a
// callback, so a test can change snap_ before Open.
class PanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_missing.clear();
    // The hook is set before any window opens, so every lookup of a missing key during the test is
    // caught.
    lang::SetMissingKeyHook(RecordMissing);
    MakeFolder("tdmk");
    snap_.totalPhys = 2048ull * memopt::kMegabyte;
    snap_.availPhys = 1024ull * memopt::kMegabyte;
    snap_.totalPageFile = 4096ull * memopt::kMegabyte;
    snap_.availPageFile = 3000ull * memopt::kMegabyte;
    snap_.totalVirtual = snap_.availVirtual = 2047ull * memopt::kMegabyte;
  }
  void TearDown() override {
    // The panel is closed before the hook is removed. The message after the check is only
    // evaluated when the check fails, so begin() is never dereferenced on an empty set.
    memopt::ClosePanel();
    lang::SetMissingKeyHook(nullptr);
    EXPECT_TRUE(g_missing.empty()) << *g_missing.begin();
  }
  // The installation folder of the programs, with the shipped settings and language file.
  void MakeFolder(const char* name) {
    folder_ = dir_ / name;
    CreateDirectoryA(folder_.c_str(), nullptr);
    CreateDirectoryA((folder_ + "\\Lang").c_str(), nullptr);
    // Overwriting is allowed, so calling MakeFolder again under another name starts from the
    // shipped files.
    ASSERT_TRUE(CopyFileA(testenv::SourcePath("res/tdmk/Lang/default.lng").c_str(), (folder_ + "\\Lang\\default.lng").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(testenv::SourcePath("res/tdmk/tidemarkpro.ini").c_str(), Ini().c_str(), FALSE));
  }
  std::string Text(const char* key) {
    char text[1024] = {};
    // Texts come from the "TIDEMARK" section of the copied language file, and an absent key gives
    // "". Tests compare labels against these texts rather than fixed English.
    GetPrivateProfileStringA("TIDEMARK", key, "", text, sizeof text, (folder_ + "\\Lang\\default.lng").c_str());
    return text;
  }
  std::string Cell(HWND list, int row, int column) {
    char text[512] = {};
    ListView_GetItemText(list, row, column, text, sizeof text);
    return text;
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
    // With timers off nothing refreshes on its own. Tests step the panel with RefreshOnce or
    // commands.
    config.startTimers = false;
    // The callback copies snap_ at each call, so it always sees the fixture's current figures.
    config.snapshot = [this] { return snap_; };
    config.altGr = altGr_;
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
  // The default layout types nothing with Ctrl+Alt, so no hot key counts as typing a character
  // unless a test replaces this before Open.
  memopt::AltGrCharacter altGr_ = [](unsigned) { return 0u; };
  // Sends a command and returns the texts of the message boxes it shows,
  // each answered with OK.
  std::vector<std::string> CommandAnsweringBoxes(int id) {
    // Every message box shown in the meantime is answered with OK and its text kept. Pumping for
    // 300 ms also catches boxes that appear after SendMessageA returns.
    testenv::DialogDriver boxes({}, IDOK);
    SendMessageA(window_, WM_COMMAND, id, 0);
    testenv::PumpMessages(300);
    return boxes.texts;
  }
};

TEST(PanelRules, StartsOnlyBesideTheTrayProgram) {
  testenv::TempDir dir;
  EXPECT_FALSE(memopt::TrayProgramPresent(dir.path()));
  // An empty file is enough; only its presence is checked.
  testenv::WriteTextFile(dir / "traylet.exe", "");
  EXPECT_TRUE(memopt::TrayProgramPresent(dir.path()));
}

TEST(PanelRules, StartTabFromTheCommandLineOrTheOption) {
  struct Case {
    const char* line;
    int tabsel, tab;
  } cases[] = {{"3", 0, 3}, {" 8 ", 1, 8}, {"9", 2, 0}, {"-1", 2, 0}, {"x", 4, 0}, {"", 2, 2}, {"", 12, 0}};
  // A command-line tab from 0 to 8 wins, and blanks around it are ignored. An out-of-range or
  // non-numeric line gives tab 0 instead of falling back to the option. An empty line uses the
  // option when it is 0 to 8, and 0 otherwise, as the 12 shows.
  for (const Case& c : cases) EXPECT_EQ(memopt::StartTab(c.line, c.tabsel), c.tab) << c.line;
}

TEST_F(PanelTest, WindowWithNineTabsAndTheMonitorControls) {
  // Tabsel 1 is stored so the test can show the command line "3" takes its place.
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
  // 1024 of 2048 MB free gives the 50 % in the caption and in the monitors below.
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
  // The samples belong to the graph control. Repainting must leave their count alone, and only
  // RefreshOnce appends the current free megabytes, 1024.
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
  // One pass of freeing with the Free option at 2 and 20 MB available makes a short run.
  snap_.availPhys = 20 * memopt::kMegabyte;  // a small run: 22 MB
  ASSERT_TRUE(Open("1"));
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(memopt::kIdFree, BN_CLICKED), reinterpret_cast<LPARAM>(Item(memopt::kIdFree)));
  // 20 of 2048 MB is about 0.98 %, which shows as 0 in the gauge before the run changes anything.
  EXPECT_EQ(GetWindowLongA(Item(memopt::kIdGauge1 + 2), 0), 0);  // 20 of 2048 MB free before the run
  // The run happens on the engine, so the test waits up to 20 s for it to go idle and for the
  // button to be enabled again.
  ASSERT_TRUE(testenv::WaitFor([this] { return memopt::PanelEngineIdle() && IsWindowEnabled(Item(memopt::kIdFree)); }, 20000));
  char status[128] = {};
  GetDlgItemTextA(window_, memopt::kIdRunStatus, status, sizeof status);
  // What was claimed and given back: the 22 MB of the run.
  EXPECT_STREQ(status, "Done: 22,497 KB claimed and given back.");
}

TEST_F(PanelTest, ClosingSavesTheEditsAndTellsTheTray) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FakeTrayProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  // The fake tray registers under this class name so the panel can find it when it closes.
  wc.lpszClassName = "TidemarkProWndClass";
  RegisterClassA(&wc);
  HWND tray = CreateWindowA("TidemarkProWndClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_trayMessages = 0;
  ASSERT_TRUE(Open());
  SetDlgItemTextA(window_, memopt::kIdInterval, "42");
  // The lower-case "j" is expected back as "J" in the stored letters.
  SetDlgItemTextA(window_, memopt::kIdHotKey1, "j");
  SetDlgItemTextA(window_, memopt::kIdHotKey1 + 1, "K");
  SetDlgItemTextA(window_, memopt::kIdHotKey1 + 2, "7");
  SendMessageA(window_, WM_CLOSE, 0, 0);
  // The pump lets the tray window receive the message the close sends.
  testenv::PumpMessages(100);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(g_trayMessages, 1u);
  EXPECT_EQ(Read("Options", "Interval"), "42");
  EXPECT_EQ(Read("OPTIONS", "HotKeys"), "JK7");
  // Closing also stores the window's position.
  EXPECT_NE(Read("WINDOW", "Right"), "<none>");
  EXPECT_EQ(Read("WINDOW", "ShowMaximized"), "0");
  // Letters that are not three distinct letters or digits keep the stored ones.
  ASSERT_TRUE(Open());
  // "J" now repeats the first letter, so the letters are refused and the stored "JK7" stays.
  SetDlgItemTextA(window_, memopt::kIdHotKey1 + 1, "J");
  // The Close command saves in the same way as WM_CLOSE.
  SendMessageA(window_, WM_COMMAND, memopt::kCmdClose, 0);
  EXPECT_EQ(Read("OPTIONS", "HotKeys"), "JK7");
  DestroyWindow(tray);
}

TEST_F(PanelTest, OptionCheckBoxesAreWrittenOnClick) {
  ASSERT_TRUE(Open("6"));
  // The check box at offset 8 is "Ontop". A click writes the option at once, without waiting for
  // the close, and also sets the topmost style.
  HWND ontop = Item(memopt::kIdCheckFirst + 8);
  SendMessageA(ontop, BM_CLICK, 0, 0);
  EXPECT_EQ(Read("Options", "Ontop"), "1");
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SendMessageA(ontop, BM_CLICK, 0, 0);
  EXPECT_EQ(Read("Options", "Ontop"), "0");
  // Choosing the user-defined mode (2) enables the interval field.
  SendMessageA(Item(memopt::kIdAuto0 + 2), BM_CLICK, 0, 0);
  EXPECT_EQ(Read("Options", "Auto"), "2");
  EXPECT_TRUE(IsWindowEnabled(Item(memopt::kIdInterval)));
}

bool Readable(HKEY root, const char* path, const char* value) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // Querying with no buffer only fetches the size. A value counts as readable when the key opens
  // and the value is not empty.
  bool found = RegQueryValueExA(key, value, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0;
  RegCloseKey(key);
  return found;
}

TEST_F(PanelTest, SystemTabShowsEveryFactRowInItsOrder) {
  ASSERT_TRUE(Open("7"));
  // Each row with the condition under which its source can be read here.
  const char* hardware = "HARDWARE\\DESCRIPTION\\System";
  // Whether ProductName can be read decides whether the first four rows are shown.
  bool product = Readable(HKEY_LOCAL_MACHINE, VersionKeyPath(), "ProductName");
  char identifier[8];
  // Only the presence of the variable matters. A buffer too small still gets a non-zero return,
  // the size needed.
  bool processor = GetEnvironmentVariableA("PROCESSOR_IDENTIFIER", identifier, sizeof identifier) > 0;
  const struct {
    const char* key;
    bool shown;
  } rows[] = {{"477", product},
              {"478", product},
              {"370", product},
              {"1334", product},
              {"486", true},
              {"487", true},
              {"488", true},
              {"1238", true},
              {"479", true},
              {"480", processor},
              {"494", true},
              {"481", true},
              {"482", true},
              {"483", true},
              {"484", true},
              {"485", true},
              {"1449", true},
              {"1450", Readable(HKEY_LOCAL_MACHINE, hardware, "Identifier")},
              {"1451", Readable(HKEY_LOCAL_MACHINE, hardware, "SystemBiosDate")},
              {"1452", Readable(HKEY_LOCAL_MACHINE, hardware, "SystemBiosVersion")},
              {"1453", Readable(HKEY_LOCAL_MACHINE, hardware, "VideoBiosDate")},
              {"1454", Readable(HKEY_LOCAL_MACHINE, hardware, "VideoBiosVersion")},
              {"1455", Readable(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
                                "PagingFiles")}};
  // The labels expected are the language texts of the rows shown on this machine, in the order of
  // the table.
  std::vector<std::string> expected;
  for (const auto& row : rows)
    if (row.shown) expected.push_back(Text(row.key));
  HWND list = Item(memopt::kIdInfoList);
  std::vector<std::string> labels;
  for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) labels.push_back(Cell(list, i, 0));
  EXPECT_EQ(labels, expected);  // no processor features, no caches: this program has no processor identification
  EXPECT_GE(labels.size(), 17u);
  // The figures come from the system's own calls, in the suite's formats.
  std::vector<std::string> data;
  for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) data.push_back(Cell(list, i, 1));
  // A label is looked up by its text. "<missing>" makes the checks below fail with that word
  // instead of an index error.
  auto dataOf = [&](const char* key) {
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i] == Text(key)) return data[i];
    return std::string("<missing>");
  };
  // Comparing rfind at position 0 with 0 is a test that the text starts with "Avail: ".
  EXPECT_EQ(dataOf("487").rfind("Avail: ", 0), 0u) << dataOf("487");
  EXPECT_NE(dataOf("486").find(" MB, "), std::string::npos) << dataOf("486");
  EXPECT_NE(dataOf("494").find(" MHz"), std::string::npos) << dataOf("494");
  if (product) {
    EXPECT_NE(dataOf("478").find("build"), std::string::npos) << dataOf("478");
  }
  // Rows carry the list's 25-pixel picture; Refresh builds the same rows again.
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(ListView_GetImageList(list, LVSIL_SMALL), &cx, &cy));
  EXPECT_EQ(cx, 25);
  EXPECT_EQ(cy, 25);
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(memopt::kIdInfoRefresh, BN_CLICKED), 0);
  // Refresh replaces the rows: the count equals the expected count, not twice it.
  EXPECT_EQ(static_cast<size_t>(ListView_GetItemCount(list)), expected.size());
}

TEST_F(PanelTest, EveryTabShowsItsOwnPicture) {
  ASSERT_TRUE(Open());
  HWND tabs = Item(memopt::kIdTab);
  HIMAGELIST images = TabCtrl_GetImageList(tabs);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 9);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, 17);
  EXPECT_EQ(cy, 17);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made compatible with the screen, not with the memory DC, so it gets colours
  // instead of a single-bit picture.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 17, 17);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::set<std::string> pictures;
  for (int i = 0; i < 9; ++i) {
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    ASSERT_TRUE(TabCtrl_GetItem(tabs, i, &item));
    EXPECT_EQ(item.iImage, i);
    // Drawn over white, each picture covers part of its square (the key colour
    // stays transparent) and differs from the others.
    RECT all{0, 0, 17, 17};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // ILD_TRANSPARENT draws only the picture's own pixels and leaves the white around them.
    ImageList_Draw(images, i, dc, 0, 0, ILD_TRANSPARENT);
    int covered = 0, key = 0;
    std::string pixels;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 17; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        covered += c != RGB(255, 255, 255);
        // Pixels still magenta would show the key colour was drawn instead of being left out.
        key += c == RGB(255, 0, 255);
        pixels += std::to_string(c) + ",";
      }
    // Of the 289 pixels, more than 40 must be covered and at least one left white.
    EXPECT_GT(covered, 40) << i;
    EXPECT_LT(covered, 17 * 17) << i;
    EXPECT_EQ(key, 0) << i;
    pictures.insert(pixels);
  }
  // Nine distinct pixel strings mean no two tabs share a picture.
  EXPECT_EQ(pictures.size(), 9u);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(PanelTest, ControlsFollowTheWindowSize) {
  ASSERT_TRUE(Open());
  RECT start;
  GetWindowRect(window_, &start);
  const int width = start.right - start.left, height = start.bottom - start.top;
  // The smallest size is where the window opened.
  MINMAXINFO info{};
  SendMessageA(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The smallest tracking size equals the opening size, so the window cannot shrink below where it
  // started.
  EXPECT_EQ(info.ptMinTrackSize.x, width);
  EXPECT_EQ(info.ptMinTrackSize.y, height);
  // Controls by tab, and how far they move (x, y) and grow (w, h) when the
  // window grows by 120 x 96 pixels (twelfths of that: 10 x 8 each).
  const struct {
    int id;
    int x, y, w, h;
  } cases[] = {
      {memopt::kIdGraphic, 0, 48, 120, 48},       {memopt::kIdEqua, 120, 48, 0, 48},
      {memopt::kIdEllipse, 0, 0, 0, 0},           {memopt::kIdAvailPhys, 0, 0, 120, 0},
      {memopt::kIdFreeSlider, 0, 0, 120, 0},      {memopt::kIdGauge1, 0, 24, 120, 0},
      {memopt::kIdGauge1 + 1, 0, 48, 120, 0},     {memopt::kIdGauge1 + 3, 0, 72, 120, 0},
      {memopt::kIdFree, 120, 96, 0, 0},           {memopt::kIdPasses, 0, 0, 0, 0},
      {memopt::kIdSpeedProgress, 0, 32, 120, 0},  {memopt::kIdSpeedStart, 120, 32, 0, 0},
      {memopt::kIdSpeedResult1 + 3, 60, 48, 0, 0}, {memopt::kIdProcessList, 0, 0, 120, 96},
      {memopt::kIdEndProcess, 120, 96, 0, 0},     {memopt::kIdBoostPath, 0, 0, 120, 0},
      {memopt::kIdBoostBrowse, 120, 0, 0, 0},     {memopt::kIdBoostNumber, 0, 0, 0, 0},
      {1098, 0, 0, 60, 32},                       {1099, 60, 0, 60, 32},
      {memopt::kIdAuto0 + 2, 60, 0, 0, 0},        {memopt::kIdInterval, 0, 32, 0, 0},
      {memopt::kIdHotKey1 + 2, 0, 64, 0, 0},      {memopt::kIdFreeingReset, 120, 96, 0, 0},
      {memopt::kIdCheckFirst, 0, 0, 120, 0},      {memopt::kIdCheckFirst + 10, 0, 48, 120, 0},
      {memopt::kIdTabsel, 0, 72, 0, 0},           {memopt::kIdGeneralReset, 120, 96, 0, 0},
      {memopt::kIdInfoList, 0, 0, 120, 96},       {memopt::kIdInfoRefresh, 120, 96, 0, 0},
      {memopt::kIdAboutText, 0, 0, 120, 48},      {memopt::kIdMail, 120, 96, 0, 0},
  };
  std::vector<RECT> before;
  // Each control is taken in its parent's client coordinates before the window grows.
  for (const auto& c : cases) before.push_back(ChildRect(window_, Item(c.id)));
  // 120 × 96 splits into twelfths of 10 × 8. The graph moves down 48, six twelfths of 96, and
  // grows 48 tall and 120 wide. The EquaBox beside it moves right 120 and grows 48 tall. The Free
  // button moves the full 120 × 96.
  SetWindowPos(window_, nullptr, 0, 0, width + 120, height + 96, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    RECT after = ChildRect(window_, Item(c.id));
    EXPECT_EQ(after.left - before[i].left, c.x) << c.id;
    EXPECT_EQ(after.top - before[i].top, c.y) << c.id;
    EXPECT_EQ((after.right - after.left) - (before[i].right - before[i].left), c.w) << c.id;
    EXPECT_EQ((after.bottom - after.top) - (before[i].bottom - before[i].top), c.h) << c.id;
  }
  // The tab control keeps 6-pixel margins to the client area and the status
  // bar; the status bar spans the bottom.
  RECT client, tab = ChildRect(window_, Item(memopt::kIdTab)), status = ChildRect(window_, Item(memopt::kIdStatus));
  GetClientRect(window_, &client);
  EXPECT_EQ(tab.left, 6);
  EXPECT_EQ(tab.top, 6);
  EXPECT_EQ(tab.right, client.right - 6);
  // The tab control stops 6 pixels above the status bar, not above the client bottom.
  EXPECT_EQ(tab.bottom, status.top - 6);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.right - status.left, client.right);
  // Back at the smallest size every control stands where it started.
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (size_t i = 0; i < std::size(cases); ++i) {
    RECT again = ChildRect(window_, Item(cases[i].id));
    // Exact equality after shrinking back shows that no rounding drifts from the growth and
    // return.
    EXPECT_TRUE(EqualRect(&again, &before[i])) << cases[i].id;
  }
  SetWindowPos(window_, nullptr, 0, 0, width + 120, height + 96, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Wide screenshots of tabs 1 and 6, taken at the larger size.
  SendMessageA(window_, WM_COMMAND, 4004, 0);
  SaveShot(window_, "tidemarkcp_wide_tab1");
  SendMessageA(window_, WM_COMMAND, 4010, 0);
  SaveShot(window_, "tidemarkcp_wide_tab6");
}

TEST(PanelRules, SnapsToTheWorkAreaEdgesWhenMovingTowardsThem) {
  // The work area is 1024 × 738. A rectangle snaps to an edge it moves towards, keeping its size.
  // Moving up to 15 from 100 gives top 0 and bottom 300. Moving down from top 0 to 15 is moving
  // away, so the rectangle stays there. Near the bottom, 725 is 13 short of 738, so the rectangle
  // is pulled down to 738. A move that ends 200 away from every edge is left alone.
  const RECT work{0, 0, 1024, 738};
  const struct {
    RECT previous, proposed, expected;
  } cases[] = {
      {{100, 100, 400, 400}, {100, 15, 400, 315}, {100, 0, 400, 300}},     // up, near the top
      {{100, 0, 400, 300}, {100, 15, 400, 315}, {100, 15, 400, 315}},      // down from the top: no snap
      {{100, 400, 400, 700}, {100, 425, 400, 725}, {100, 438, 400, 738}},  // down, near the bottom
      {{100, 438, 400, 738}, {100, 420, 400, 720}, {100, 420, 400, 720}},  // up from the bottom
      {{50, 100, 350, 400}, {10, 100, 310, 400}, {0, 100, 300, 400}},      // left, near the left edge
      {{5, 100, 305, 400}, {10, 100, 310, 400}, {10, 100, 310, 400}},      // right, near the left edge
      {{700, 100, 1000, 400}, {710, 100, 1010, 400}, {724, 100, 1024, 400}},  // right, near the right edge
      {{300, 300, 600, 600}, {10, 10, 310, 310}, {0, 0, 300, 300}},        // into the corner
      {{300, 300, 600, 600}, {200, 200, 500, 500}, {200, 200, 500, 500}},  // far from every edge
  };
  for (const auto& c : cases) {
    RECT r = SnapRect(work, c.previous, c.proposed);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.proposed.left << "," << c.proposed.top << " -> " << r.left << ","
                                            << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST_F(PanelTest, MovingSnapsOnlyWithMagnet) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The same drag is made with Magnet off and on, from a fresh panel each time.
  for (const char* magnet : {"0", "1"}) {
    WritePrivateProfileStringA("Options", "Magnet", magnet, Ini().c_str());
    ASSERT_TRUE(Open());
    SetWindowPos(window_, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT now;
    GetWindowRect(window_, &now);
    const int w = now.right - now.left, h = now.bottom - now.top;
    // Entering the move lets the panel record where the window stood, so each WM_MOVING can tell
    // the direction.
    SendMessageA(window_, WM_ENTERSIZEMOVE, 0, 0);
    RECT moving{90, 12, 90 + w, 12 + h};  // up and left, within 20 pixels of the top only
    SendMessageA(window_, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&moving));
    // With Magnet the top snaps to 0 and the bottom follows at 0 + h. Without Magnet the proposed
    // 12 stays.
    RECT up{90, magnet[0] == '1' ? 0 : 12, 90 + w, (magnet[0] == '1' ? 0 : 12) + h};
    EXPECT_TRUE(EqualRect(&moving, &up)) << magnet << ": " << moving.left << "," << moving.top;
    RECT down{90, 15, 90 + w, 15 + h};  // down again from the top edge: it follows
    SendMessageA(window_, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&down));
    EXPECT_EQ(down.top, 15) << magnet;
    // This proposed rectangle ends 10 past the work-area bottom. With Magnet it is pulled back to
    // the bottom at the same height.
    RECT bottom{90, work.bottom - h + 10, 90 + w, work.bottom + 10};  // down past the bottom edge
    SendMessageA(window_, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&bottom));
    EXPECT_EQ(bottom.bottom, magnet[0] == '1' ? work.bottom : work.bottom + 10) << magnet;
    EXPECT_EQ(bottom.bottom - bottom.top, h);
    SendMessageA(window_, WM_EXITSIZEMOVE, 0, 0);
    memopt::ClosePanel();
  }
}

TEST_F(PanelTest, AutostartValueHoldsTheQuotedTrayPath) {
  // The name "Tide Mark" contains a blank, so the Run value must quote the path.
  MakeFolder("Tide Mark");  // a folder with a blank: an unquoted path would be cut there
  testenv::WriteTextFile(folder_ + "\\traylet.exe", "");
  HKEY run;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr), ERROR_SUCCESS);
  // A stale value under another name is planted. 2 bytes store "x" with its terminator.
  RegSetValueExA(run, "Quillmere", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  ASSERT_TRUE(Open("6"));
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, kRunKey, "Quillmere"), "<missing>");  // "Autostart" 0 at start removes the entries
  HWND autostart = Item(memopt::kIdCheckFirst);
  SendMessageA(autostart, BM_CLICK, 0, 0);
  EXPECT_EQ(Read("Options", "Autostart"), "1");
  // The value holds the full tray path in double quotes.
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, kRunKey, "TidemarkPro"), "\"" + folder_ + "\\traylet.exe\"");
  SendMessageA(autostart, BM_CLICK, 0, 0);
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, kRunKey, "TidemarkPro"), "<missing>");
  memopt::ClosePanel();
  // The older tray program's name wins when it stands there.
  testenv::WriteTextFile(folder_ + "\\tidemarkpro.exe", "");
  WritePrivateProfileStringA("Options", "Autostart", "1", Ini().c_str());
  ASSERT_TRUE(Open());
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, kRunKey, "TidemarkPro"), "\"" + folder_ + "\\tidemarkpro.exe\"");
  RegDeleteValueA(run, "TidemarkPro");
  RegCloseKey(run);
}

// Options -> Language starts the chooser from the program's folder; when it
// cannot be started the user is told once, with the system's reason.
TEST_F(PanelTest, LanguageChooserThatCannotStartIsTold) {
  ASSERT_TRUE(Open());
  std::vector<std::string> texts = CommandAnsweringBoxes(memopt::kCmdLanguage);
  ASSERT_EQ(texts.size(), 1u);
  // One box names the path the panel tried to start and includes the system text for a missing
  // file.
  EXPECT_NE(texts[0].find(folder_ + "\\language.exe"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find(SystemErrorText(ERROR_FILE_NOT_FOUND)), std::string::npos) << texts[0];
  // A help file that is not there is told too.
  texts = CommandAnsweringBoxes(4011);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(SystemErrorText(ERROR_FILE_NOT_FOUND)), std::string::npos) << texts[0];
}

// The hot-key letters that type a character on the keyboard layout are shown
// as not registered.
TEST_F(PanelTest, HotKeysThatTypeACharacterAreShownAsNotRegistered) {
  // This layout types characters for Q, 2 and 3 only, and it must be set before Open to reach the
  // panel.
  altGr_ = [](unsigned vk) -> unsigned { return vk == 'Q' ? '@' : vk == '2' ? 0xB2 : vk == '3' ? 0xB3 : 0; };
  WritePrivateProfileStringA("OPTIONS", "HotKeys", "123", Ini().c_str());
  ASSERT_TRUE(Open("5"));
  char note[256] = {};
  GetDlgItemTextA(window_, memopt::kIdHotKeyNote, note, sizeof note);
  EXPECT_NE(std::string(note).find("Ctrl+Alt+2, Ctrl+Alt+3"), std::string::npos) << note;
  EXPECT_TRUE(IsWindowVisible(Item(memopt::kIdHotKeyNote)));
  // Typing other letters updates the note.
  for (int i = 0; i < 3; ++i) SetDlgItemTextA(window_, memopt::kIdHotKey1 + i, i == 0 ? "F" : i == 1 ? "Z" : "X");
  GetDlgItemTextA(window_, memopt::kIdHotKeyNote, note, sizeof note);
  EXPECT_STREQ(note, "");
  SetDlgItemTextA(window_, memopt::kIdHotKey1 + 2, "Q");
  GetDlgItemTextA(window_, memopt::kIdHotKeyNote, note, sizeof note);
  EXPECT_NE(std::string(note).find("Ctrl+Alt+Q"), std::string::npos) << note;
}

// The Autostart box shows whether the tray starts with Windows by either
// program's Run value; switching it off here switches off the hub's too.
TEST_F(PanelTest, AutostartShowsEitherProgramsRunValueAndOffMeansOff) {
  testenv::WriteTextFile(folder_ + "\\traylet.exe", "");
  // The hub's settings lie one folder above the installation folder and ask for its tray at
  // startup.
  std::string hubIni = dir_ / "ombrell.ini";
  testenv::WriteTextFile(hubIni, "[OPTIONS]\r\nSystemTray=1\r\n");
  HKEY run;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr), ERROR_SUCCESS);
  RegSetValueExA(run, "OmbrellTray", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  WritePrivateProfileStringA("Options", "Autostart", "0", Ini().c_str());
  ASSERT_TRUE(Open("6"));
  HWND autostart = Item(memopt::kIdCheckFirst);
  // The panel's own option is 0, yet the hub's Run value alone makes the box checked.
  EXPECT_EQ(SendMessageA(autostart, BM_GETCHECK, 0, 0), BST_CHECKED) << "the hub's Run value starts the tray";
  // Opening the panel leaves the hub's Run value as it was.
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, kRunKey, "OmbrellTray"), "x") << "starting the panel keeps the hub's value";
  SendMessageA(autostart, BM_CLICK, 0, 0);  // off
  EXPECT_EQ(SendMessageA(autostart, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Switching off removes the hub's Run value and writes SystemTray=0 into the hub's settings.
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, kRunKey, "OmbrellTray"), "<missing>");
  EXPECT_EQ(GetPrivateProfileIntA("OPTIONS", "SystemTray", -1, hubIni.c_str()), 0u);
  SendMessageA(autostart, BM_CLICK, 0, 0);  // on again
  EXPECT_EQ(SendMessageA(autostart, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Switching on again writes the panel's own TidemarkPro value.
  EXPECT_NE(testenv::GetText(HKEY_CURRENT_USER, kRunKey, "TidemarkPro"), "<missing>");
  memopt::ClosePanel();
  RegDeleteValueA(run, "TidemarkPro");
  RegDeleteValueA(run, "OmbrellTray");
  RegCloseKey(run);
}

// A run says what it claimed and gave back, on any tab.
TEST_F(PanelTest, FreeingRunSaysWhatItTook) {
  // 10 % of 2048 MB is 204.8 MB. With 150 MB free, that is about 55 MB more.
  snap_.availPhys = 150ull * memopt::kMegabyte;  // 10 % asks for about 55 MB more
  WritePrivateProfileStringA("Options", "Passes", "1", Ini().c_str());
  ASSERT_TRUE(Open("0"));
  // kPanelPercentFirstId is the 10 % step, sent here from tab 0 instead of the freeing tab.
  SendMessageA(window_, WM_COMMAND, memopt::kPanelPercentFirstId, 0);  // 10 %
  ASSERT_TRUE(testenv::WaitFor([] { return memopt::PanelEngineIdle(); }, 20000));
  testenv::PumpMessages(100);
  char status[256] = {};
  // The message appears in part 0 of the status bar, which shows on every tab.
  SendMessageA(Item(memopt::kIdStatus), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(status));
  EXPECT_NE(std::string(status).find("claimed and given back"), std::string::npos) << status;
}

TEST_F(PanelTest, BoostShortcutThatCannotBeWrittenIsReportedAsFailed) {
  char desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, TRUE));
  // The title comes from the system, since the system may drop the extension, so the expected link
  // name matches what the system shows.
  char title[MAX_PATH] = {};  // "app" or "app.exe", as the system shows file names
  ASSERT_EQ(GetFileTitleA("C:\\Tools\\app.exe", title, sizeof title), 0);
  std::string link = std::string(desktop) + "\\" + title + " [Boosted+].lnk";
  // A folder at the shortcut's path makes writing the shortcut fail.
  ASSERT_TRUE(CreateDirectoryA(link.c_str(), nullptr));  // a folder where the shortcut should go
  ASSERT_TRUE(Open("4"));
  auto create = [this] {
    SetDlgItemTextA(window_, memopt::kIdBoostPath, "C:\\Tools\\app.exe");
    SetDlgItemTextA(window_, memopt::kIdBoostNumber, "3");
    CheckDlgButton(window_, memopt::kIdBoostPlus, BST_CHECKED);
    testenv::DialogDriver boxes({}, IDOK);
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(memopt::kIdBoostCreate, BN_CLICKED), 0);
    return boxes.texts;
  };
  std::vector<std::string> texts = create();
  ASSERT_EQ(texts.size(), 1u);
  // Failure shows text 567 and keeps the path. After the folder is removed, success shows 155 and
  // clears the path.
  EXPECT_EQ(texts[0], Text("567"));
  char path[MAX_PATH] = {};
  GetDlgItemTextA(window_, memopt::kIdBoostPath, path, sizeof path);
  EXPECT_STREQ(path, "C:\\Tools\\app.exe");  // kept for another try
  ASSERT_TRUE(RemoveDirectoryA(link.c_str()));
  texts = create();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], Text("155"));
  GetDlgItemTextA(window_, memopt::kIdBoostPath, path, sizeof path);
  EXPECT_STREQ(path, "");
  // The shortcut starts the launcher with the number and the marked program path.
  ASSERT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
  // COM must be started before the shell-link object can be created.
  OleInitialize(nullptr);
  IShellLinkA* shellLink = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                         reinterpret_cast<void**>(&shellLink))));
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  // The path is plain ASCII, so widening each char gives the UTF-16 name Load needs.
  std::wstring wide(link.begin(), link.end());
  ASSERT_TRUE(SUCCEEDED(file->Load(wide.c_str(), STGM_READ)));
  char arguments[MAX_PATH] = {}, target[MAX_PATH] = {};
  shellLink->GetArguments(arguments, sizeof arguments);
  shellLink->GetPath(target, sizeof target, nullptr, 0);
  // All arguments come as one quoted string: the number, a marker and the program path.
  EXPECT_STREQ(arguments, "\"3 1C:\\Tools\\app.exe\"");
  // The shortcut's target is brissel.exe in the installation folder. Case is ignored because the
  // system may report a different one.
  EXPECT_EQ(lstrcmpiA(target, (folder_ + "\\brissel.exe").c_str()), 0) << target;
  file->Release();
  shellLink->Release();
  OleUninitialize();
  DeleteFileA(link.c_str());
}

TEST(Monitors, EquaBoxRedrawsOnlyWhenItsValueChanges) {
  ASSERT_TRUE(memopt::RegisterMonitorClasses(GetModuleHandleA(nullptr)));
  HWND box = CreateWindowA(memopt::kEquaBoxClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(box, nullptr);
  const struct {
    int value;
    bool redrawn;
  } steps[] = {{30, true}, {30, false}, {31, true}, {31, false}, {0, true}};
  for (const auto& step : steps) {
    // Validating first clears any pending repaint, so GetUpdateRect reflects only what the
    // set-value message caused.
    ValidateRect(box, nullptr);
    SendMessageA(box, memopt::kEquaSetValue, step.value, 0);
    EXPECT_EQ(GetUpdateRect(box, nullptr, FALSE) != FALSE, step.redrawn) << step.value;
    // The value is stored in the first window long, whether or not a repaint was needed.
    EXPECT_EQ(GetWindowLongA(box, 0), step.value);
  }
  DestroyWindow(box);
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

namespace {

// Every label, check box, radio button and button of every tab shows its whole
// text at the default size ("Available physical memory" lost its last word).
TEST_F(PanelTest, EveryLabelFitsItsSpace) {
  ASSERT_TRUE(Open());
  // Each control whose text is cut off is reported on its own.
  for (const testenv::CutText& c : testenv::CutTexts(window_)) ADD_FAILURE() << c;
}

// The side captions are whole names, written like the hub's ("File", not "File...").
TEST_F(PanelTest, EveryMenuSideCaptionIsAWholeNameThatFits) {
  ASSERT_TRUE(Open());
  HMENU bar = GetMenu(window_);
  ASSERT_NE(bar, nullptr);
  // The menu bar is expected to have five side captions.
  EXPECT_EQ(testenv::ExpectWholeSideCaptions(bar), 5);
}

// Labels, check boxes and radio buttons are the window's children over the tab
// control: behind their texts they show the tab body's own colour, in the
// themed look and in the classic one (where the body is the button face).
TEST_F(PanelTest, LabelsAndBoxesShowTheTabBodyBehindThem) {
  ASSERT_TRUE(Open());
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  HWND tabs = Item(memopt::kIdTab);
  using SetThemeProc = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  // uxtheme.dll may be absent. The function is then looked up at run time, and without it only the
  // themed look is checked.
  auto setTheme = theme ? reinterpret_cast<SetThemeProc>(GetProcAddress(theme, "SetWindowTheme")) : nullptr;
  for (int look = 0; look < 2; ++look) {
    if (look == 1) {
      if (!setTheme) break;
      // The classic look, for the tab control and every control over it.
      for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        setTheme(child, L" ", L" ");
      // The message lets the panel respond to the change of look.
      SendMessageA(window_, WM_THEMECHANGED, 0, 0);
    }
    for (int command : {4003, 4009, 4010}) {  // tabs 0, 5 and 6
      SendMessageA(window_, WM_COMMAND, command, 0);
      RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      testenv::PumpMessages(200);
      RECT body{};
      GetClientRect(tabs, &body);
      // This gives the tab body's display area, which is then mapped to screen coordinates for
      // GetPixel on the screen DC.
      TabCtrl_AdjustRect(tabs, FALSE, &body);
      MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&body), 2);
      HDC screen = GetDC(nullptr);
      // The body colour is sampled just inside its bottom-left corner, where no control is
      // expected.
      const COLORREF bodyColour = GetPixel(screen, body.left + 2, body.bottom - 3);
      int looked = 0;
      for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        char cls[16] = {};
        GetClassNameA(child, cls, sizeof cls);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        // Only text statics count: left, centred and right styles come at or below SS_RIGHT, while
        // pictures and frames lie above it.
        const bool label = lstrcmpiA(cls, "Static") == 0 && (style & SS_TYPEMASK) <= SS_RIGHT;
        const LONG type = style & BS_TYPEMASK;
        const bool box = lstrcmpiA(cls, "Button") == 0 && (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON);
        if (!label && !box) continue;
        RECT r{};
        GetWindowRect(child, &r);
        // The right-hand corners of each control are sampled, top and bottom, where its background
        // shows rather than its text.
        for (POINT p : {POINT{r.right - 1, r.top}, POINT{r.right - 1, r.bottom - 1}}) {
          EXPECT_EQ(GetPixel(screen, p.x, p.y), bodyColour)
              << "look " << look << ", tab command " << command << ", control " << GetDlgCtrlID(child);
        }
        ++looked;
      }
      ReleaseDC(nullptr, screen);
      // More than three labels or boxes must have been checked on each of the three tabs.
      EXPECT_GT(looked, 3) << command;
      SaveShot(window_, "tidemarkcp_body_look" + std::to_string(look) + "_" + std::to_string(command));
    }
  }
  if (theme) FreeLibrary(theme);
}

}  // namespace
