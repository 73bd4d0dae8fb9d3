// The tray companion's real window, created in the test process from a
// throwaway installation folder, driven by its icon callback, its commands and
// its timers' handlers.
#include "tray/tray_app.h"
#include "ui/menulook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "memopt/freeing.h"
#include "support/pictures.h"
#include "support/testenv.h"
#include "support/text_fits.h"
#include "ui/language.h"
#include "ui/syserror.h"

void SaveScreen(const std::string& name);

namespace {

std::set<std::string> g_missing;
void RecordMissing(const char* section, const char* key) { g_missing.insert(std::string(section) + "/" + key); }

struct Started {
  std::string exe, arguments, folder;
};

struct MenuItem {
  UINT id;
  std::string text;
  bool checked;
};

void CollectItems(HMENU menu, std::vector<MenuItem>& items) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectItems(sub, items);
      continue;
    }
    char text[256] = {};
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    items.push_back({GetMenuItemID(menu, i), text, (state & MF_CHECKED) != 0});
  }
}

// The side caption of `menu` and of every submenu: its written length, the
// banner's room and whether it fits.
struct Caption {
  int length = 0, room = 0;
  bool fits = false;
};
void CollectCaptions(HMENU menu, std::vector<Caption>& out) {
  if (MenuCaptionName(menu)[0]) {  // a popup with the banner look
    Caption caption;
    caption.fits = MenuCaptionFits(menu, &caption.length, &caption.room);
    out.push_back(caption);
  }
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (HMENU sub = GetSubMenu(menu, i)) CollectCaptions(sub, out);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

void RegisterPlain(const char* name) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

class TrayTest : public ::testing::Test {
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
    snap_.totalPageFile = snap_.availPageFile = 4096ull * memopt::kMegabyte;
    snap_.totalVirtual = snap_.availVirtual = 2047ull * memopt::kMegabyte;
  }
  void TearDown() override {
    tray::StopTray();
    lang::SetMissingKeyHook(nullptr);
    EXPECT_TRUE(g_missing.empty()) << *g_missing.begin();
  }

  std::string Ini() const { return folder_ + "\\tidemarkpro.ini"; }
  void Set(const char* key, const char* value) { WritePrivateProfileStringA("Options", key, value, Ini().c_str()); }
  int Get(const char* key) { return static_cast<int>(GetPrivateProfileIntA("Options", key, -1, Ini().c_str())); }

  HWND Start() {
    tray::TrayConfig config;
    config.instance = GetModuleHandleA(nullptr);
    config.ownFolder = folder_;
    config.taskbarClass = "TestShell_TrayWnd";
    config.desktopClass = "TestProgman";
    config.startTimers = false;
    config.snapshot = [this] { return snap_; };
    if (!useRealRun_) {
      config.seams.run = [this](const std::string& e, const std::string& a, const std::string& f) {
        started_.push_back({e, a, f});
        if (runFails_) SetLastError(ERROR_FILE_NOT_FOUND);
        return !runFails_;
      };
    }
    config.seams.tell = [this](HWND, const std::string& text, const std::string&) { told_.push_back(text); };
    config.altGr = altGr_;
    config.seams.exitWindows = [this](UINT flags) { exits_.push_back(flags); };
    config.seams.ask = [this](HWND, const std::string& text, const std::string&) {
      asked_.push_back(text);
      return answer_;
    };
    config.seams.trackMenu = [this](HWND owner, HMENU menu) -> UINT {
      if (useRealMenu_ && realSubmenuWith_) {
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
          HMENU sub = GetSubMenu(menu, i);
          if (sub && GetMenuState(sub, realSubmenuWith_, MF_BYCOMMAND) != static_cast<UINT>(-1))
            return static_cast<UINT>(TrackPopupMenu(sub, TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 40, 0, owner, nullptr));
        }
      }
      if (useRealMenu_)
        return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 40, 0, owner, nullptr));
      items_.clear();
      CollectItems(menu, items_);
      captions_.clear();
      CollectCaptions(menu, captions_);
      return choice_;
    };
    config.seams.notify = [this](DWORD message, NOTIFYICONDATAA& data) {
      notified_.push_back({message, data.uFlags, data.cbSize, data.szInfo, data.szInfoTitle, data.dwInfoFlags});
      return Shell_NotifyIconA(message, &data);
    };
    config.seams.queryBin = [this] {
      queryThreads_.push_back(GetCurrentThreadId());
      return bin_;
    };
    config.binReadInterval = binInterval_;
    config.seams.emptyBin = [this](HWND, DWORD flags) {
      emptyFlags_.push_back(flags);
      tray::TickOnce();  // the confirmation's own message loop lets the timer in
      if (emptyClears_) bin_ = tray::BinState{};
    };
    window_ = tray::StartTray(config);
    return window_;
  }

  // Shows the menu through the icon's callback and picks `id` (0: none).
  void Pick(UINT id) {
    choice_ = id;
    SendMessageA(window_, tray::kIconMessage, 1, WM_RBUTTONUP);
  }

  const MenuItem* Item(UINT id) {
    for (const auto& item : items_)
      if (item.id == id) return &item;
    return nullptr;
  }

  testenv::TempDir dir_;
  std::string folder_;
  memopt::MemorySnapshot snap_;
  HWND window_ = nullptr;
  std::vector<Started> started_;
  std::vector<UINT> exits_;
  std::vector<std::string> asked_;
  bool answer_ = false;
  UINT choice_ = 0;
  std::vector<MenuItem> items_;
  std::vector<Caption> captions_;
  tray::BinState bin_;
  std::vector<DWORD> queryThreads_;  // the thread of each reading of the bins
  DWORD binInterval_ = 0;             // every tick may read the bins
  bool emptyClears_ = false;
  bool useRealMenu_ = false;
  UINT realSubmenuWith_ = 0;  // show only the submenu holding this command
  bool useRealRun_ = false;
  bool runFails_ = false;
  std::vector<std::string> told_;
  // The keyboard layout's Ctrl+Alt characters: none unless a test says so.
  memopt::AltGrCharacter altGr_ = [](unsigned) { return 0u; };
  std::vector<DWORD> emptyFlags_;
  struct Notified {
    DWORD message;
    UINT flags;
    DWORD size;
    std::string info, title;
    DWORD infoFlags;
  };
  std::vector<Notified> notified_;
  std::vector<Notified> Balloons() const {
    std::vector<Notified> balloons;
    for (const Notified& n : notified_)
      if (n.flags & NIF_INFO) balloons.push_back(n);
    return balloons;
  }
};

TEST_F(TrayTest, HiddenWindowWithTheFreeMemoryInItsIcon) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(FindWindowA("TidemarkProWndClass", "Ombrell Tray"), window_);
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_EQ(tray::IconTip(), "Free memory: 1024 MB (50%)");
  // "Percents" = 2 is decided from the machine once: more than 1 GB shows the percentage.
  EXPECT_EQ(Get("Percents"), 1);
  EXPECT_EQ(tray::ShownPicture().number, "50");
}

TEST(TrayIcon, PictureIsAFunctionOfTheFreeMemory) {
  struct Case {
    unsigned percent;
    int lit;
  } cases[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {50, 7}, {89, 12}, {100, 12}};
  for (const Case& c : cases) {
    memopt::MemorySnapshot snap;
    snap.totalPhys = 100 * memopt::kMegabyte;
    snap.availPhys = c.percent * memopt::kMegabyte;
    tray::IconPixels pixels = tray::DrawIconPixels(memopt::ChooseIconPicture(1, snap));
    int lit = 0;
    for (int k = 0; k < 12; ++k) {
      int colour = pixels[13 * 16 + 2 + k];
      if (k < c.lit) {
        ++lit;
        EXPECT_EQ(colour, memopt::IconLevelColour(k));
      } else {
        EXPECT_EQ(colour, 8) << c.percent;
      }
    }
    EXPECT_EQ(lit, c.lit) << c.percent;
  }
  // Today's memory shows at most 9999 MB: four digits, all inside the 16 columns.
  memopt::MemorySnapshot big;
  big.totalPhys = 25000ull * 1048576;
  big.availPhys = 24000ull * 1048576;
  memopt::IconPicture picture = memopt::ChooseIconPicture(0, big);
  EXPECT_EQ(picture.number, "9999");
  tray::IconPixels pixels = tray::DrawIconPixels(picture);
  int digitPixels = 0;
  for (int i = 0; i < 16 * 16; ++i) digitPixels += pixels[i] == 15;
  EXPECT_EQ(digitPixels, 4 * 14);  // the nine glyph has 14 lit pixels
  HICON icon = tray::MakeIcon(pixels);
  EXPECT_NE(icon, nullptr);
  DestroyIcon(icon);
}

// The icon drawn over a white and over a black notification area: every lit
// digit pixel differs clearly in brightness from a pixel beside it, so the
// digits read on any tray colour.
TEST(TrayIcon, DigitsReadOverWhiteAndOverBlack) {
  memopt::MemorySnapshot snap;
  snap.totalPhys = 4096ull * 1048576;
  snap.availPhys = 1888ull * 1048576;
  for (int percents : {0, 1}) {
    const memopt::IconPicture picture = memopt::ChooseIconPicture(percents, snap);
    const tray::IconPixels pixels = tray::DrawIconPixels(picture);
    HICON icon = tray::MakeIcon(pixels);
    ASSERT_NE(icon, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (COLORREF tray : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
      RECT all{0, 0, 16, 16};
      HBRUSH brush = CreateSolidBrush(tray);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
      auto light = [&](int x, int y) {
        COLORREF c = GetPixel(dc, x, y);
        return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
      };
      int digitPixels = 0;
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
          if (pixels[y * 16 + x] != 15) continue;
          ++digitPixels;
          int best = 0;
          for (POINT n : {POINT{x - 1, y}, POINT{x + 1, y}, POINT{x, y - 1}, POINT{x, y + 1}}) {
            if (n.x < 0 || n.x > 15 || n.y < 0 || n.y > 15 || pixels[n.y * 16 + n.x] == 15) continue;
            best = std::max(best, std::abs(light(x, y) - light(n.x, n.y)));
          }
          EXPECT_GE(best, 128) << "percents " << percents << " over " << std::hex << tray << " at " << std::dec << x
                               << "," << y;
        }
      EXPECT_GT(digitPixels, 10);
    }
    // A picture for looking at: the icon eight times its size over white and black.
    if (percents == 0) {
      RECT white{0, 0, 150, 150}, black{150, 0, 300, 150};
      FillRect(screen, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      FillRect(screen, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      DrawIconEx(screen, 11, 11, icon, 128, 128, 0, nullptr, DI_NORMAL);
      DrawIconEx(screen, 161, 11, icon, 128, 128, 0, nullptr, DI_NORMAL);
      SaveScreen("traylet_icon");
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
  }
}

TEST_F(TrayTest, MenuOffersEveryQuickActionAndSetsAutomaticFreeing) {
  Set("Hide3", "1");
  Set("Interval", "3");
  ASSERT_TRUE(Start());
  Pick(tray::kCmdAutoUser);
  for (UINT id : {10039u, 10040u, 10041u, 10042u, 10043u, 10020u, 10029u, 10058u, 10059u, 10060u, 10052u, 10081u,
                  10051u, 10063u, 10049u, 1239u, 1240u, 1245u, 1246u, 10076u, 10077u, 10078u, 10079u, 10080u, 10047u,
                  10034u, 10082u, 10064u, 10065u, 10066u, 10056u, 10055u, 10057u, 10050u, 10054u, 10038u, 10037u,
                  10062u, 10061u, 10033u, 300u})
    EXPECT_NE(Item(id), nullptr) << id;
  EXPECT_TRUE(Item(tray::kCmdAutoOff)->checked);
  EXPECT_TRUE(Item(tray::kCmdHide3)->checked);
  EXPECT_FALSE(Item(tray::kCmdHide1)->checked);
  EXPECT_EQ(Item(10020)->text, "10% of 2048 MB (205 MB)");
  // With "HotKeys" missing the labels show the combinations registered.
  EXPECT_EQ(Item(tray::kCmdZerkan)->text.substr(Item(tray::kCmdZerkan)->text.find('\t')), "\tCtrl+Alt+Z");
  EXPECT_EQ(Item(tray::kCmdZerkanArg)->text.substr(Item(tray::kCmdZerkanArg)->text.find('\t')), "\tCtrl+Alt+Q");
  EXPECT_EQ(Get("Auto"), 2);
  EXPECT_EQ(tray::CurrentPlan().timerMs, 180000u);
}

TEST_F(TrayTest, DoubleClickAndSuiteItemsStartTheProgramsFromTheInstallation) {
  ASSERT_TRUE(Start());
  SendMessageA(window_, tray::kIconMessage, 1, WM_LBUTTONDBLCLK);
  Pick(tray::kCmdTidemark);
  Pick(tray::kCmdZerkanArg);
  ASSERT_EQ(started_.size(), 3u);
  EXPECT_EQ(started_[0].exe, dir_.path() + "\\ombrell.exe");
  EXPECT_EQ(started_[1].exe, dir_.path() + "\\tdmk\\tidemarkcp.exe");
  EXPECT_EQ(started_[1].folder, folder_);
  EXPECT_EQ(started_[2].exe, folder_ + "\\zerkan.exe");
  EXPECT_EQ(started_[2].arguments, "1");
}

TEST_F(TrayTest, ShutdownAsksFirst) {
  ASSERT_TRUE(Start());
  answer_ = false;
  Pick(tray::kCmdForcedShutdown);
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(exits_.empty());
  answer_ = true;
  Pick(tray::kCmdForcedShutdown);
  Pick(tray::kCmdForcedRestart);
  Pick(tray::kCmdLogoff);
  ASSERT_EQ(exits_.size(), 3u);
  EXPECT_EQ(exits_[0], 5u);
  EXPECT_EQ(exits_[1], 6u);
  EXPECT_EQ(exits_[2], static_cast<UINT>(EWX_LOGOFF));
}

TEST_F(TrayTest, TaskbarPartsHiddenByThisInstanceOnlyAreShownAgain) {
  RegisterPlain("TestShell_TrayWnd");
  RegisterPlain("MSTaskSwWClass");
  RegisterPlain("TrayNotifyWnd");
  RegisterPlain("TrayClockWClass");
  HWND bar = CreateWindowA("TestShell_TrayWnd", "", WS_POPUP, 0, 0, 300, 30, nullptr, nullptr, nullptr, nullptr);
  HWND start = CreateWindowA("BUTTON", "start", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, bar, nullptr, nullptr, nullptr);
  HWND notify = CreateWindowA("TrayNotifyWnd", "", WS_CHILD | WS_VISIBLE, 200, 0, 100, 30, bar, nullptr, nullptr, nullptr);
  HWND clock = CreateWindowA("TrayClockWClass", "", WS_CHILD, 0, 0, 40, 30, notify, nullptr, nullptr, nullptr);  // hidden by the user
  Set("Hide5", "1");
  ASSERT_TRUE(Start());
  Pick(tray::kCmdHide1);
  EXPECT_FALSE(IsWindowVisible(start));
  Pick(tray::kCmdHide5);  // Hide5 off: the clock was not hidden by us and stays hidden
  EXPECT_FALSE(GetWindowLongA(clock, GWL_STYLE) & WS_VISIBLE);
  Pick(tray::kCmdHide1);
  EXPECT_TRUE(GetWindowLongA(start, GWL_STYLE) & WS_VISIBLE);
  Pick(tray::kCmdHide1);
  EXPECT_FALSE(GetWindowLongA(start, GWL_STYLE) & WS_VISIBLE);
  tray::StopTray();  // exit restores what this instance hid
  EXPECT_TRUE(GetWindowLongA(start, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(GetWindowLongA(clock, GWL_STYLE) & WS_VISIBLE);
  DestroyWindow(bar);
}

TEST_F(TrayTest, RecycleBinIsCheckedOnceAtATimeAndNotAgainAfterARefusal) {
  Set("RecycleAuto", "1");
  Set("RecSize", "0");
  Set("RecItems", "5");
  Set("RecNoSound", "1");
  ASSERT_TRUE(Start());
  auto tick = [] {
    tray::TickOnce();
    ASSERT_TRUE(tray::SettleBinReading(10000));
  };
  bin_.items = 6;
  tick();  // asks (the box's own loop ticks again: no second box) and is refused
  ASSERT_EQ(emptyFlags_.size(), 1u);
  EXPECT_EQ(emptyFlags_[0], static_cast<DWORD>(SHERB_NOSOUND));
  tick();
  tick();
  EXPECT_EQ(emptyFlags_.size(), 1u);  // the same bins: not asked again
  bin_.items = 7;
  emptyClears_ = true;
  tick();
  EXPECT_EQ(emptyFlags_.size(), 2u);
  tick();
  EXPECT_EQ(emptyFlags_.size(), 2u);  // emptied: below the limit
}

// Reading the bins walks every file in them: the one-second handler leaves it
// to another thread and asks at most every few seconds.
TEST_F(TrayTest, RecycleBinsAreReadOffTheWindowThreadAndNotEverySecond) {
  Set("RecycleAuto", "1");
  Set("RecItems", "5");
  binInterval_ = 60000;
  ASSERT_TRUE(Start());
  bin_.items = 3;
  for (int i = 0; i < 5; ++i) {
    tray::TickOnce();
    ASSERT_TRUE(tray::SettleBinReading(10000));
  }
  ASSERT_EQ(queryThreads_.size(), 1u);
  EXPECT_NE(queryThreads_[0], GetCurrentThreadId());
  EXPECT_TRUE(emptyFlags_.empty());
}

TEST_F(TrayTest, RecycleBinsAreNotReadWithAutomaticEmptyingOff) {
  Set("RecycleAuto", "0");
  ASSERT_TRUE(Start());
  bin_.items = 100;
  for (int i = 0; i < 3; ++i) tray::TickOnce();
  EXPECT_TRUE(tray::SettleBinReading(1000));
  EXPECT_TRUE(queryThreads_.empty());
}

TEST_F(TrayTest, HotKeysHeldWhileRunningAndReportedWhenTaken) {
  WritePrivateProfileStringA("OPTIONS", "HotKeys", "JKL", Ini().c_str());
  RegisterPlain("TrayHotKeyProbe");
  HWND probe = CreateWindowA("TrayHotKeyProbe", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(RegisterHotKey(probe, 7, MOD_CONTROL | MOD_ALT, 'L'));  // another program holds the third
  ASSERT_TRUE(Start());
  std::array<bool, 3> keys = tray::RegisteredHotKeys();
  EXPECT_TRUE(keys[0]);
  EXPECT_TRUE(keys[1]);
  EXPECT_FALSE(keys[2]);
  EXPECT_FALSE(RegisterHotKey(probe, 8, MOD_CONTROL | MOD_ALT, 'J'));
  UnregisterHotKey(probe, 7);
  // Duplicate letters are refused: the tray falls back to its own letters.
  WritePrivateProfileStringA("OPTIONS", "HotKeys", "AAB", Ini().c_str());
  SendMessageA(window_, tray::kReloadMessage, 0, 0);
  keys = tray::RegisteredHotKeys();
  EXPECT_TRUE(keys[0] && keys[1] && keys[2]);
  EXPECT_TRUE(RegisterHotKey(probe, 8, MOD_CONTROL | MOD_ALT, 'J'));  // the old key was given up
  UnregisterHotKey(probe, 8);
  EXPECT_FALSE(RegisterHotKey(probe, 9, MOD_CONTROL | MOD_ALT, 'F'));
  tray::StopTray();
  EXPECT_TRUE(RegisterHotKey(probe, 9, MOD_CONTROL | MOD_ALT, 'F'));
  UnregisterHotKey(probe, 9);
  DestroyWindow(probe);
}

TEST_F(TrayTest, HotKeysTakenByAnotherProgramAreNamedInABalloon) {
  WritePrivateProfileStringA("OPTIONS", "HotKeys", "JKL", Ini().c_str());
  RegisterPlain("TrayBalloonProbe");
  HWND probe = CreateWindowA("TrayBalloonProbe", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const struct {
    const char* held;  // letters another program holds
    const char* named;  // the combinations the balloon names ("" none)
  } cases[] = {
      {"", ""},
      {"L", "Ctrl+Alt+L"},
      {"JL", "Ctrl+Alt+J, Ctrl+Alt+L"},
  };
  for (const auto& c : cases) {
    int id = 20;
    for (const char* letter = c.held; *letter; ++letter)
      ASSERT_TRUE(RegisterHotKey(probe, id++, MOD_CONTROL | MOD_ALT, *letter));
    notified_.clear();
    ASSERT_TRUE(Start());
    std::vector<Notified> balloons = Balloons();
    if (!*c.named) {
      EXPECT_TRUE(balloons.empty()) << c.held;
    } else {
      ASSERT_EQ(balloons.size(), 1u) << c.held;
      EXPECT_EQ(balloons[0].message, static_cast<DWORD>(NIM_MODIFY));
      EXPECT_EQ(balloons[0].info,
                std::string("These hot keys are in use by another program: ") + c.named + ". Choose other letters in Tidemark Pro.");
      EXPECT_EQ(balloons[0].title, "Hot keys not registered");
      EXPECT_EQ(balloons[0].infoFlags, static_cast<DWORD>(NIIF_WARNING));
    }
    // Every record has the size of the system's generation, so older shells show the balloon.
    for (const Notified& n : notified_) EXPECT_EQ(n.size, 504u);
    tray::StopTray();
    while (id > 20) UnregisterHotKey(probe, --id);
  }
  // Freed again, a reload registers them without a balloon.
  ASSERT_TRUE(RegisterHotKey(probe, 30, MOD_CONTROL | MOD_ALT, 'K'));
  notified_.clear();
  ASSERT_TRUE(Start());
  EXPECT_EQ(Balloons().size(), 1u);
  UnregisterHotKey(probe, 30);
  SendMessageA(window_, tray::kReloadMessage, 0, 0);
  EXPECT_EQ(Balloons().size(), 1u);
  EXPECT_EQ(tray::RegisteredHotKeys(), (std::array<bool, 3>{true, true, true}));
  DestroyWindow(probe);
}

// What a German keyboard types with AltGr on the default letters and digits.
unsigned GermanAltGr(unsigned vk) {
  switch (vk) {
    case 'Q': return '@';
    case '2': return 0xB2;
    case '3': return 0xB3;
    default: return 0;
  }
}

// On a layout where Ctrl+Alt+Q types '@', that combination is not taken from
// the user: it is left out, said once in a balloon, and the menu shows only
// the combinations that work.
TEST_F(TrayTest, HotKeysThatTypeACharacterAreLeftOutAndToldOnce) {
  altGr_ = GermanAltGr;
  ASSERT_TRUE(Start());
  EXPECT_EQ(tray::RegisteredHotKeys(), (std::array<bool, 3>{true, true, false}));
  std::vector<Notified> balloons = Balloons();
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_NE(balloons[0].info.find("Ctrl+Alt+Q"), std::string::npos) << balloons[0].info;
  EXPECT_NE(balloons[0].info.find("AltGr"), std::string::npos) << balloons[0].info;
  // The control panel closes (reload): nothing new, nothing said again.
  SendMessageA(window_, tray::kReloadMessage, 0, 0);
  EXPECT_EQ(Balloons().size(), 1u);
  Pick(0);
  EXPECT_NE(Item(tray::kCmdZerkan)->text.find("Ctrl+Alt+Z"), std::string::npos);
  EXPECT_EQ(Item(tray::kCmdZerkanArg)->text.find("Ctrl+Alt"), std::string::npos) << Item(tray::kCmdZerkanArg)->text;
  // The digits the control panel offers: both type a character.
  WritePrivateProfileStringA("OPTIONS", "HotKeys", "123", Ini().c_str());
  SendMessageA(window_, tray::kReloadMessage, 0, 0);
  EXPECT_EQ(tray::RegisteredHotKeys(), (std::array<bool, 3>{true, false, false}));
  ASSERT_EQ(Balloons().size(), 2u);
  EXPECT_NE(Balloons()[1].info.find("Ctrl+Alt+2, Ctrl+Alt+3"), std::string::npos) << Balloons()[1].info;
}

// A program that cannot be started is told once, with the system's reason.
TEST_F(TrayTest, FailedStartsAreToldOnceWithTheReason) {
  std::string reason = SystemErrorText(ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(Start());
  Pick(tray::kCmdZerkan);  // a start that works says nothing
  EXPECT_TRUE(told_.empty());
  runFails_ = true;
  Pick(tray::kCmdZerkan);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find(folder_ + "\\zerkan.exe"), std::string::npos) << told_[0];
  EXPECT_NE(told_[0].find(reason), std::string::npos) << told_[0];
  tray::StopTray();
  // The real start: the helper program is not there.
  told_.clear();
  useRealRun_ = true;
  ASSERT_TRUE(Start());
  Pick(tray::kCmdZerkanArg);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("zerkan.exe"), std::string::npos) << told_[0];
  EXPECT_NE(told_[0].find(reason), std::string::npos) << told_[0];
}

TEST_F(TrayTest, ReloadMessageReadsAutomaticFreeingAgain) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(tray::CurrentPlan().timerMs, 0u);
  Set("Auto", "1");
  SendMessageA(window_, tray::kReloadMessage, 0, 0);
  EXPECT_EQ(tray::CurrentPlan().timerMs, 1200000u);
  EXPECT_EQ(tray::CurrentPlan().amount, 4 * memopt::kMegabyte);
  Set("Auto", "2");
  Set("Interval", "7");
  Set("Try", "3");
  SendMessageA(window_, tray::kReloadMessage, 0, 0);
  EXPECT_EQ(tray::CurrentPlan().timerMs, 7u * 60000u);
  EXPECT_EQ(tray::CurrentPlan().amount, 3 * memopt::kMegabyte);
}

TEST_F(TrayTest, LowMemoryRunsAtMostOncePerMinuteAndOneRunAtATime) {
  Set("Auto", "2");
  Set("Reach", "100");
  Set("Passes", "1");
  snap_.availPhys = 50 * memopt::kMegabyte;
  ASSERT_TRUE(Start());
  tray::TickOnce();
  EXPECT_EQ(tray::RunsStarted(), 1);
  ASSERT_TRUE(testenv::WaitFor([] { return tray::EngineIdle(); }, 20000));
  tray::TickOnce();
  EXPECT_EQ(tray::RunsStarted(), 1);
  // A hot key and the freeing timer at once: one run.
  SendMessageA(window_, WM_HOTKEY, 101, 0);
  tray::FreeTimerOnce();
  EXPECT_EQ(tray::RunsStarted(), 2);
  ASSERT_TRUE(testenv::WaitFor([] { return tray::EngineIdle(); }, 20000));
  Pick(10020);  // free to 10 %
  EXPECT_EQ(tray::RunsStarted(), 3);
  ASSERT_TRUE(testenv::WaitFor([] { return tray::EngineIdle(); }, 20000));
}

TEST_F(TrayTest, ScreenSaverSettingIsPutBackAtExit) {
  BOOL before = TRUE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &before, 0);
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  Set("Nosaver", "1");
  ASSERT_TRUE(Start());
  BOOL active = TRUE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  EXPECT_FALSE(active);
  tray::StopTray();
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  EXPECT_TRUE(active);
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, before, nullptr, 0);
}

void CALLBACK ShootAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  SaveScreen("traylet_menu");
  EndMenu();
}

void CALLBACK ShootSubmenuAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  SaveScreen("traylet_menu_shutdown");
  EndMenu();
}

TEST_F(TrayTest, MenuAsTheUserSeesIt) {
  ASSERT_TRUE(Start());
  SetCursorPos(40, 40);
  // The real menu, closed again after a picture was taken.
  SetTimer(nullptr, 0, 700, ShootAndClose);
  useRealMenu_ = true;
  SendMessageA(window_, tray::kIconMessage, 1, WM_RBUTTONUP);
  EXPECT_TRUE(IsWindow(window_));
  // The short "Shut down" submenu alone, with its side caption.
  realSubmenuWith_ = 10056;
  SetTimer(nullptr, 0, 700, ShootSubmenuAndClose);
  SendMessageA(window_, tray::kIconMessage, 1, WM_RBUTTONUP);
  EXPECT_TRUE(IsWindow(window_));
}

// "Shutdown" and "Information" stand on popups of five items: the name must
// still be whole.
TEST_F(TrayTest, EveryMenuSideCaptionFitsItsBanner) {
  ASSERT_TRUE(Start());
  Pick(0);
  ASSERT_GE(captions_.size(), 10u);
  for (size_t i = 0; i < captions_.size(); ++i) {
    EXPECT_TRUE(captions_[i].fits) << "popup " << i << ": " << captions_[i].length << " of " << captions_[i].room;
    EXPECT_GT(captions_[i].length, 0) << i;
  }
}

bool g_binDialogSeen = false;
std::vector<testenv::CutText> g_binCut;

// Reads the texts of the open recycle-bin options dialog, then cancels it.
void CALLBACK InspectBinOptions(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND dialog = FindWindowA("#32770", nullptr);
  if (!dialog) return;
  g_binDialogSeen = true;
  g_binCut = testenv::CutTexts(dialog);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(TrayTest, EveryLabelOfTheRecycleBinOptionsFits) {
  ASSERT_TRUE(Start());
  g_binDialogSeen = false;
  g_binCut.clear();
  SetTimer(nullptr, 0, 400, InspectBinOptions);
  Pick(tray::kCmdRecycleOptions);
  EXPECT_TRUE(g_binDialogSeen);
  for (const testenv::CutText& c : g_binCut) ADD_FAILURE() << c;
}

TEST_F(TrayTest, ExitCommandRemovesTheWindow) {
  ASSERT_TRUE(Start());
  Pick(tray::kCmdExit);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(FindWindowA("TidemarkProWndClass", nullptr), nullptr);
}

}  // namespace

// The screen's top left corner, where the tray and its menus show, as a
// 24-bit BMP in the build folder's shots folder.
void SaveScreen(const std::string& name) {
  const std::string folder = testenv::PictureFolder("SUITE_BUILD_DIR", "shots");
  if (folder.empty()) return;
  CreateDirectoryA(folder.c_str(), nullptr);
  testenv::SavePicture(RECT{0, 0, 500, 480}, folder + "\\" + name + ".bmp");
}
