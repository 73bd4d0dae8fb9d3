// The tray's decisions: automatic freeing, the icon's number and level bar,
// and the hot-key letters with their registration.
#include <gtest/gtest.h>
#include <windows.h>

#include "machines.h"
#include "memopt/tray_rules.h"
#include "support/testenv.h"

using namespace memopt;
using memtest::Machine;

// The settings read as mode, interval in minutes, try MB and reach MB. Mode 1 ignores the stored
// numbers and uses a 20-minute timer (1,200,000 ms) with 4 MB and no threshold. Mode 2 multiplies
// the interval by 60,000, so 15 gives 900,000 and 3 gives 180,000. Interval 0 or a negative one is
// raised to 1 minute. 100,000 minutes is cut to 35,791, because 35,791 × 60,000 = 2,147,460,000
// stays below 2^31 and one more minute would not. Negative amounts become 0, and an unknown mode
// counts as off.
TEST(AutoFree, PlansFromTheSettings) {
  struct Case {
    const char* name;
    AutoFreeSettings settings;
    UINT timerMs;
    uint64_t amountMb, thresholdMb;
  } cases[] = {
      {"off", {0, 15, 1, 15}, 0, 0, 0},
      {"automatic: 20 minutes, 4 MB, no low-memory runs", {1, 5, 9, 99}, 1200000, 4, 0},
      {"user-defined", {2, 15, 1, 15}, 900000, 1, 15},
      {"user-defined, other values", {2, 3, 64, 200}, 180000, 64, 200},
      {"interval 0 would fire without pause", {2, 0, 1, 15}, 60000, 1, 15},
      {"interval beyond a timer's range", {2, 100000, 1, 15}, 35791u * 60000u, 1, 15},
      {"negative values", {2, -5, -1, -7}, 60000, 0, 0},
      {"unknown mode", {3, 15, 1, 15}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AutoFreePlan plan = PlanAutoFree(c.settings);
    EXPECT_EQ(plan.timerMs, c.timerMs) << c.name;
    // The amount comes back in bytes, while the threshold stays in megabytes.
    EXPECT_EQ(plan.amount, c.amountMb * kMegabyte) << c.name;
    EXPECT_EQ(plan.thresholdMb, c.thresholdMb) << c.name;
  }
}

TEST(AutoFree, ReadsTheSettingsFile) {
  testenv::TempDir dir;
  std::string ini = dir / "tidemarkpro.ini";
  // Without a file every field takes its default: mode 0, 15 minutes, 1 MB, 15 MB.
  AutoFreeSettings missing = ReadAutoFreeSettings(ini);
  EXPECT_EQ(missing.mode, 0);
  EXPECT_EQ(missing.intervalMinutes, 15);
  EXPECT_EQ(missing.tryMb, 1);
  EXPECT_EQ(missing.reachMb, 15);
  // The tray writes "OPTIONS"; sections match without regard to case.
  ASSERT_TRUE(testenv::WriteTextFile(ini, "[OPTIONS]\r\nAuto=2\r\nInterval=7\r\nTry=3\r\nReach=40\r\n"));
  AutoFreeSettings stored = ReadAutoFreeSettings(ini);
  EXPECT_EQ(stored.mode, 2);
  EXPECT_EQ(stored.intervalMinutes, 7);
  EXPECT_EQ(stored.tryMb, 3);
  EXPECT_EQ(stored.reachMb, 40);
}

TEST(AutoFree, LowMemoryRuns) {
  // This plan has a 15 MB threshold. 10 MB free is below it, while exactly 15 MB is not, so the
  // comparison is strict.
  AutoFreePlan plan = PlanAutoFree({2, 15, 1, 15});
  MemorySnapshot low = Machine(512 * kMegabyte, 10 * kMegabyte, 1, 1);
  MemorySnapshot atThreshold = Machine(512 * kMegabyte, 15 * kMegabyte, 1, 1);
  struct Case {
    const char* name;
    AutoFreePlan plan;
    MemorySnapshot snap;
    bool panelOpen, idle, hadRun;
    DWORD last, now;
    bool due;
  } cases[] = {
      {"below the threshold", plan, low, false, true, false, 0, 1000, true},
      {"at the threshold", plan, atThreshold, false, true, false, 0, 1000, false},
      {"control panel open", plan, low, true, true, false, 0, 1000, false},
      {"engine busy", plan, low, false, false, false, 0, 1000, false},
      {"automatic mode never undercuts 0", PlanAutoFree({1, 15, 1, 15}), Machine(512 * kMegabyte, 0, 1, 1),
       false, true, false, 0, 1000, false},
      {"off", PlanAutoFree({0, 15, 1, 15}), low, false, true, false, 0, 1000, false},
      {"a run 59 s ago", plan, low, false, true, true, 100000, 159000, false},
      {"a run 60 s ago", plan, low, false, true, true, 100000, 160000, true},
      {"across the tick wrap, 30 s", plan, low, false, true, true, 0xFFFFC000u, 26000, false},
      {"across the tick wrap, 70 s", plan, low, false, true, true, 0xFFFFC000u, 54000, true},
  };
  // The time since the last run comes from unsigned subtraction. 0xFFFFC000 lies 16,384 ms before
  // the tick count wraps. At 26,000 that makes 42,384 ms, under a minute, so no run is due. At
  // 54,000 it makes 70,384 ms, so a run is due. The 59 s and 60 s cases show the one-minute
  // spacing counts as met at exactly 60,000 ms. Automatic mode has threshold 0, so even 0 MB free
  // is never below it.
  for (const Case& c : cases) {
    EXPECT_EQ(LowMemoryRunDue(c.plan, c.snap, c.panelOpen, c.idle, c.hadRun, c.last, c.now), c.due) << c.name;
  }
}

TEST(AutoFree, GateAllowsOneLowMemoryRunPerMinute) {
  AutoFreePlan plan = PlanAutoFree({2, 15, 1, 15});
  MemorySnapshot low = Machine(512 * kMegabyte, 10 * kMegabyte, 1, 1);
  LowMemoryGate gate;
  int runs = 0;
  // The one-second check for three minutes of low memory.
  for (DWORD t = 5000; t < 5000 + 180000; t += 1000) runs += gate.Check(plan, low, false, true, t) ? 1 : 0;
  EXPECT_EQ(runs, 3);
  // A busy engine does not count as a run.
  LowMemoryGate busy;
  // A check made while the engine is busy records no run, so the check one second later is due at
  // once.
  EXPECT_FALSE(busy.Check(plan, low, false, false, 1000));
  EXPECT_TRUE(busy.Check(plan, low, false, true, 2000));
}

TEST(TrayIcon, PercentsModeAtStart) {
  // Mode 2 is settled by total memory: 1,072,635,904 bytes or more picks percentages (1), and one
  // byte less picks megabytes (0). Modes 0 and 1 stay as they are, whatever the total.
  EXPECT_EQ(ResolvePercentsMode(2, 1072635904ull), 1);
  EXPECT_EQ(ResolvePercentsMode(2, 1072635903ull), 0);
  EXPECT_EQ(ResolvePercentsMode(2, 25000000000ull), 1);
  EXPECT_EQ(ResolvePercentsMode(0, 25000000000ull), 0);
  EXPECT_EQ(ResolvePercentsMode(1, 1000), 1);
}

TEST(TrayIcon, NumberText) {
  struct Case {
    const char* name;
    int mode;
    MemorySnapshot snap;
    const char* text;
  } cases[] = {
      {"megabytes", 0, memtest::Machine512M(), "200"},
      {"four digits at most", 0, memtest::Machine25G(), "9999"},
      {"exactly 9999", 0, Machine(20000 * kMegabyte, 9999 * kMegabyte, 1, 1), "9999"},
      {"nothing free", 0, Machine(512 * kMegabyte, 0, 1, 1), "0"},
      {"percentage", 1, memtest::Machine512M(), "39"},
      {"percentage at most 99", 1, Machine(512 * kMegabyte, 512 * kMegabyte, 1, 1), "99"},
      {"no figures", 1, MemorySnapshot{}, "0"},
  };
  // 200 MB free gives "200", and 200 of 512 gives "39" %. Free memory above 9999 MB shows as
  // "9999", and a full 100 % shows as "99". The empty snapshot, with a total of 0, yields "0" in
  // percent mode.
  for (const Case& c : cases) EXPECT_EQ(IconNumberText(c.mode, c.snap), c.text) << c.name;
}

TEST(TrayIcon, LevelBar) {
  struct Case {
    unsigned percent;
    int lit;
  } cases[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}, {50, 7}, {88, 11}, {89, 12}, {100, 12}};
  // The cases step one pixel every 8 percent, rounding up and stopping at 12: 50 / 8 = 6.25 gives
  // 7, 89 gives 12, and 100 would give 13 but stays at 12.
  for (const Case& c : cases) EXPECT_EQ(IconLevelCount(c.percent), c.lit) << c.percent;
  const int colours[] = {6, 6, 7, 7, 7, 5, 5, 5, 5, 5, 5, 5};
  // There is one colour per pixel of the bar, from the first pixel to the last.
  for (int i = 0; i < kLevelPixels; ++i) EXPECT_EQ(IconLevelColour(i), colours[i]) << i;
}

TEST(TrayIcon, PictureChangesOnlyWithWhatItShows) {
  MemorySnapshot a = Machine(512 * kMegabyte, 200 * kMegabyte, 1, 1);
  MemorySnapshot b = a;
  b.availPhys += 1000;  // the same megabyte
  // A picture depends only on what it shows, so 1000 bytes more within the same megabyte leave it
  // equal.
  EXPECT_EQ(ChooseIconPicture(0, a), ChooseIconPicture(0, b));
  b.availPhys = 201 * kMegabyte;
  EXPECT_NE(ChooseIconPicture(0, a), ChooseIconPicture(0, b));
  // Above 9999 MB the megabyte picture no longer changes.
  EXPECT_EQ(ChooseIconPicture(0, Machine(25000 * kMegabyte, 12000 * kMegabyte, 1, 1)),
            ChooseIconPicture(0, Machine(25000 * kMegabyte, 12001 * kMegabyte, 1, 1)));
  // 200 of 512 MB is 39 %, and 39 / 8 rounded up lights 5 pixels.
  IconPicture p = ChooseIconPicture(1, memtest::Machine512M());
  EXPECT_EQ(p.number, "39");
  EXPECT_EQ(p.level, 5);
}

TEST(HotKeys, Letters) {
  struct Case {
    const char* text;
    const char* letters;  // null: refused
  } cases[] = {
      {"FZQ", "FZQ"}, {"123", "123"}, {"a9z", "A9Z"}, {"FFQ", nullptr}, {"fFQ", nullptr},
      {"FZ", nullptr}, {"FZQX", nullptr}, {"F@Q", nullptr}, {"F Q", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    HotKeyLetters letters{'x', 'x', 'x'};
    // Exactly three distinct letters or digits are accepted, and lower case is raised to upper.
    // "fFQ" shows that duplicates are found regardless of case. On refusal the output keeps its
    // old "xxx".
    bool ok = ParseHotKeyLetters(c.text, letters);
    EXPECT_EQ(ok, c.letters != nullptr) << c.text;
    if (c.letters) EXPECT_EQ(std::string(letters.begin(), letters.end()), c.letters) << c.text;
    else EXPECT_EQ(std::string(letters.begin(), letters.end()), "xxx") << "unchanged on refusal";
  }
}

TEST(HotKeys, ReadFromTheSettingsFile) {
  testenv::TempDir dir;
  std::string ini = dir / "tidemarkpro.ini";
  bool valid = false;
  // With no file the fallback letters are returned and count as valid. Stored "m12" comes back
  // upper-cased. "MM2" repeats a letter, so the fallback returns with valid set to false.
  HotKeyLetters letters = ReadHotKeyLetters(ini, "FZQ", &valid);
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "FZQ");
  EXPECT_TRUE(valid);
  WritePrivateProfileStringA("OPTIONS", "HotKeys", "m12", ini.c_str());
  letters = ReadHotKeyLetters(ini, "FZQ", &valid);
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "M12");
  EXPECT_TRUE(valid);
  WritePrivateProfileStringA("OPTIONS", "HotKeys", "MM2", ini.c_str());
  letters = ReadHotKeyLetters(ini, "FZQ", &valid);
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "FZQ");
  EXPECT_FALSE(valid);
}

// A layout that types nothing with Ctrl+Alt (as Wine's US layout here).
unsigned NoAltGr(unsigned) { return 0; }

// Both windows are message-only STATIC windows, so they only serve as owners of hot keys.
TEST(HotKeys, RegistrationReportsTakenCombinations) {
  HWND first = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  HWND second = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(first && second);
  const auto R = HotKeyState::Registered, T = HotKeyState::Taken;
  const HotKeyLetters keys{'7', 'K', '3'};
  EXPECT_EQ(RegisterHotKeys(first, keys, NoAltGr), (HotKeyStates{R, R, R}));
  // Another window cannot have the same combinations, and is told so.
  EXPECT_EQ(RegisterHotKeys(second, keys, NoAltGr), (HotKeyStates{T, T, T}));
  // '8' and '4' are free, while Ctrl+Alt+K is still held by the first window.
  EXPECT_EQ(RegisterHotKeys(second, HotKeyLetters{'8', 'K', '4'}, NoAltGr), (HotKeyStates{R, T, R}));
  // Registering other letters gives the old combinations up first.
  EXPECT_EQ(RegisterHotKeys(first, HotKeyLetters{'5', 'L', '6'}, NoAltGr), (HotKeyStates{R, R, R}));
  EXPECT_EQ(RegisterHotKeys(second, keys, NoAltGr), (HotKeyStates{R, R, R}));
  UnregisterHotKeys(first);
  UnregisterHotKeys(second);
  DestroyWindow(first);
  DestroyWindow(second);
}

// What a German keyboard types with AltGr (Ctrl+Alt) on these keys.
unsigned GermanAltGr(unsigned vk) {
  // This returns the character a virtual key types with Ctrl+Alt, and 0 when it types none.
  switch (vk) {
    case 'Q': return '@';
    case 'E': return 0x80;  // the euro sign in code page 1252
    case 'M': return 0xB5;  // micro
    case '2': return 0xB2;  // superscript two
    case '3': return 0xB3;  // superscript three
    case '7': return '{';
    case '8': return '[';
    case '9': return ']';
    case '0': return '}';
    default: return 0;
  }
}

// Combinations that type a character on the keyboard layout are left out, so
// that '@' or '\xB2' can still be typed; the others are registered.
TEST(HotKeys, CombinationsThatTypeACharacterAreNotRegistered) {
  HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  const auto R = HotKeyState::Registered, C = HotKeyState::TypesCharacter;
  struct Case {
    const char* letters;
    HotKeyStates states;
    const char* skipped;
  } cases[] = {
      {"FZQ", {R, R, C}, "Ctrl+Alt+Q"},
      {"123", {R, C, C}, "Ctrl+Alt+2, Ctrl+Alt+3"},
      {"FZX", {R, R, R}, ""},
  };
  for (const Case& c : cases) {
    HotKeyLetters letters{c.letters[0], c.letters[1], c.letters[2]};
    // "123" leaves 1 registered, while 2 and 3 type characters. "FZX" holds no key from the table,
    // so all three are registered.
    HotKeyStates states = RegisterHotKeys(window, letters, GermanAltGr);
    EXPECT_EQ(states, c.states) << c.letters;
    EXPECT_EQ(CombinationsIn(letters, states, HotKeyState::TypesCharacter), c.skipped) << c.letters;
    // A skipped combination is really free for others.
    for (int i = 0; i < 3; ++i) {
      if (states[i] != C) continue;
      // The combination is registered without a window under ids 200 to 202, which proves
      // RegisterHotKeys never claimed it.
      EXPECT_TRUE(RegisterHotKey(nullptr, 200 + i, MOD_CONTROL | MOD_ALT, static_cast<unsigned char>(letters[i])));
      UnregisterHotKey(nullptr, 200 + i);
    }
  }
  UnregisterHotKeys(window);
  DestroyWindow(window);
  // The active layout of this machine (US) types nothing with Ctrl+Alt+Q.
  EXPECT_EQ(ActiveLayoutAltGrCharacter('Q'), 0u);
}

TEST(TrayIcon, PercentsModeIsWrittenBackOnce) {
  testenv::TempDir dir;
  // A missing file reads as megabytes, even on a machine large enough for mode 2 to pick
  // percentages.
  std::string ini = SettingsPathIn(dir.path());
  EXPECT_EQ(ini, dir / "tidemarkpro.ini");
  EXPECT_EQ(LoadPercentsMode(ini, 25000000000ull), 0);  // missing: megabytes
  ASSERT_TRUE(testenv::WriteTextFile(ini, "[Options]\r\nPercents=2\r\n"));
  // A stored 2 is resolved by total memory and the result is written back. A second read therefore
  // finds 1, not 2.
  EXPECT_EQ(LoadPercentsMode(ini, 1072635904ull), 1);
  EXPECT_EQ(GetPrivateProfileIntA("Options", "Percents", -1, ini.c_str()), 1u);
  WritePrivateProfileStringA("OPTIONS", "Percents", "2", ini.c_str());
  // Writing 2 again under "OPTIONS" lands in the same section as "Options". On 512 MB it resolves
  // to 0 and is stored as 0.
  EXPECT_EQ(LoadPercentsMode(ini, 512 * kMegabyte), 0);
  EXPECT_EQ(GetPrivateProfileIntA("Options", "Percents", -1, ini.c_str()), 0u);
  // One section, whatever case it was written in.
  EXPECT_EQ(testenv::ReadTextFile(ini).find("[OPTIONS]"), std::string::npos);
}
