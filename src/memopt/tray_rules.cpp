/*
 * Turns the tray's INI options into timer plans, low-memory decisions, icon contents and hot-key
 * registrations, without creating any window. ReadAutoFreeSettings feeds PlanAutoFree, and the
 * resulting plan is checked through LowMemoryGate, whose only state is whether and when a
 * low-memory run last started. The icon side resolves the percents mode once with LoadPercentsMode
 * and then builds an IconPicture per memory snapshot, which callers compare to skip redraws. Hot
 * keys are parsed from "HotKeys", and RegisterHotKeys clears ids 101 to 103 before registering
 * them again.
 */
#include "memopt/tray_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace memopt {

namespace {
// A missing key or missing file gives `fallback`.
int ReadOption(const std::string& iniPath, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA("Options", key, fallback, iniPath.c_str()));
}
}  // namespace

AutoFreeSettings ReadAutoFreeSettings(const std::string& iniPath) {
  AutoFreeSettings settings;
  settings.mode = ReadOption(iniPath, "Auto", 0);
  settings.intervalMinutes = ReadOption(iniPath, "Interval", 15);
  settings.tryMb = ReadOption(iniPath, "Try", 1);
  settings.reachMb = ReadOption(iniPath, "Reach", 15);
  return settings;
}

// Mode 1 ignores every stored number, mode 2 clamps them, and any other mode keeps the default
// plan with timerMs 0, which LowMemoryRunDue also reads as off.
AutoFreePlan PlanAutoFree(const AutoFreeSettings& settings) {
  AutoFreePlan plan;
  if (settings.mode == 1) {
    // 1,200,000 ms is 20 minutes. A threshold of 0 can never be above the available MB, so mode 1
    // starts no low-memory runs.
    plan.timerMs = 1200000;
    plan.amount = MbToBytes(4);
    plan.thresholdMb = 0;
  } else if (settings.mode == 2) {
    // A zero period would fire without pause; a huge one would wrap.
    constexpr uint64_t kMaxMinutes = USER_TIMER_MAXIMUM / 60000;
    // std::max runs before the widening, so a negative interval becomes 1 minute. The product is
    // taken after std::min, so it stays within USER_TIMER_MAXIMUM. Example: Interval 30 gives 30 ×
    // 60000 = 1,800,000 ms.
    uint64_t minutes = static_cast<uint64_t>(std::max(settings.intervalMinutes, 1));
    plan.timerMs = static_cast<UINT>(std::min(minutes, kMaxMinutes) * 60000);
    plan.amount = MbToBytes(static_cast<uint64_t>(std::max(settings.tryMb, 0)));
    plan.thresholdMb = static_cast<uint64_t>(std::max(settings.reachMb, 0));
  }
  return plan;
}

bool ControlPanelOpen() { return FindWindowA("Lumbra", nullptr) != nullptr; }

bool LowMemoryRunDue(const AutoFreePlan& plan, const MemorySnapshot& snap, bool controlPanelOpen,
                     bool engineIdle, bool hadRun, DWORD lastRunTick, DWORD now) {
  // timerMs of zero doubles as the "automatic freeing off" flag.
  if (plan.timerMs == 0 || controlPanelOpen || !engineIdle) return false;
  if (BytesToMb(snap.availPhys) >= plan.thresholdMb) return false;
  // Unsigned difference: right across the wrap of the tick count.
  if (hadRun && now - lastRunTick < kLowMemoryPauseMs) return false;
  return true;
}

bool LowMemoryGate::Check(const AutoFreePlan& plan, const MemorySnapshot& snap, bool controlPanelOpen,
                          bool engineIdle, DWORD now) {
  // lastRun_ changes only when a run is due, so the one-minute pause counts from the last run
  // actually started, not from the last check.
  if (!LowMemoryRunDue(plan, snap, controlPanelOpen, engineIdle, hadRun_, lastRun_, now)) return false;
  hadRun_ = true;
  lastRun_ = now;
  return true;
}

int ResolvePercentsMode(int stored, uint64_t totalPhys) {
  if (stored != 2) return stored;
  // Only a stored 2 is decided from the machine. Any other value, known or not, passes through
  // unchanged.
  return totalPhys > 1072635903ull ? 1 : 0;
}

int LoadPercentsMode(const std::string& iniPath, uint64_t totalPhys) {
  int stored = ReadOption(iniPath, "Percents", 0);
  int mode = ResolvePercentsMode(stored, totalPhys);
  // This differs from `stored` only for a stored 2, so the file is written at most once. Profile
  // section names match without regard to case, so "OPTIONS" is the same section that "Options"
  // read. Later starts then read 0 or 1 directly.
  if (mode != stored) {
    WritePrivateProfileStringA("OPTIONS", "Percents", std::to_string(mode).c_str(), iniPath.c_str());
  }
  return mode;
}

std::string IconNumberText(int percentsMode, const MemorySnapshot& snap) {
  // Example: 100 % free shows "99", and 12,000 MB available shows "9999".
  uint64_t value = percentsMode == 1 ? std::min<uint64_t>(FreePercent(snap), 99)
                                     : std::min<uint64_t>(BytesToMb(snap.availPhys), 9999);
  return std::to_string(value);
}

// Example: 20 % lights k = 0, 1 and 2 (20 > 0, 8, 16) but not k = 3 (20 > 24 fails), giving 3. 0 %
// lights none; 89 % or more lights all 12.
int IconLevelCount(unsigned freePercent) {
  int lit = 0;
  for (int k = 0; k < kLevelPixels; ++k) {
    if (freePercent > static_cast<unsigned>(8 * k)) ++lit;
  }
  return lit;
}

int IconLevelColour(int index) {
  static const int kColours[kLevelPixels] = {6, 6, 7, 7, 7, 5, 5, 5, 5, 5, 5, 5};
  // An index outside 0 to 11 gives 0 instead of reading past the table.
  return index >= 0 && index < kLevelPixels ? kColours[index] : 0;
}

IconPicture ChooseIconPicture(int percentsMode, const MemorySnapshot& snap) {
  IconPicture picture;
  picture.number = IconNumberText(percentsMode, snap);
  picture.level = IconLevelCount(FreePercent(snap));
  return picture;
}

// `letters` is assigned only after the whole text passes, so a failed parse leaves the caller's
// letters untouched.
bool ParseHotKeyLetters(const std::string& text, HotKeyLetters& letters) {
  if (text.size() != letters.size()) return false;
  HotKeyLetters parsed{};
  for (size_t i = 0; i < text.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    // The comparison uses the upper-cased character, so "fF1" fails as a duplicate.
    if (std::find(parsed.begin(), parsed.begin() + i, c) != parsed.begin() + i) return false;
    parsed[i] = c;
  }
  letters = parsed;
  return true;
}

HotKeyLetters ReadHotKeyLetters(const std::string& iniPath, const char* fallback, bool* valid) {
  char text[16] = "";
  // When the key is missing, the API copies `fallback` into `text`, so `valid` comes out true if
  // the fallback parses. A value longer than 15 characters is cut short and then fails the length
  // check.
  GetPrivateProfileStringA("OPTIONS", "HotKeys", fallback, text, sizeof text, iniPath.c_str());
  HotKeyLetters letters{};
  bool ok = ParseHotKeyLetters(text, letters);
  // If the stored text and the fallback both fail to parse, "FZQ" is used.
  if (!ok && !ParseHotKeyLetters(fallback, letters)) letters = {'F', 'Z', 'Q'};
  if (valid) *valid = ok;
  return letters;
}

void UnregisterHotKeys(HWND window) {
  for (int i = 0; i < 3; ++i) UnregisterHotKey(window, kHotKeyFirstId + i);
}

// Each character 0x21 to 0xFF of the layout's code page is checked. VkKeyScanExA returns -1 when
// no key types the character, and otherwise gives the key in its low byte and the shift state
// above it. Only a shift state of exactly 6 (Ctrl+Alt) counts; 7, which adds Shift, does not. The
// first matching character is returned.
unsigned ActiveLayoutAltGrCharacter(unsigned vk) {
  HKL layout = GetKeyboardLayout(0);
  for (unsigned c = 0x21; c <= 0xFF; ++c) {
    SHORT scan = VkKeyScanExA(static_cast<CHAR>(c), layout);
    if (scan == -1) continue;
    unsigned key = static_cast<unsigned>(scan) & 0xFF;
    unsigned shift = (static_cast<unsigned>(scan) >> 8) & 0x07;  // 1 Shift, 2 Ctrl, 4 Alt
    if (key == vk && shift == 6) return c;
  }
  return 0;
}

HotKeyStates RegisterHotKeys(HWND window, const HotKeyLetters& letters, const AltGrCharacter& altGr) {
  // Unregistering ids that were never registered simply fails, and the result is ignored.
  UnregisterHotKeys(window);
  HotKeyStates states{};
  for (int i = 0; i < 3; ++i) {
    // Letters are A to Z or 0 to 9, whose character codes equal their virtual-key codes, so each
    // letter serves directly as `vk`.
    unsigned vk = static_cast<unsigned char>(letters[i]);
    unsigned typed = altGr ? altGr(vk) : ActiveLayoutAltGrCharacter(vk);
    // A skipped combination leaves its id unregistered.
    if (typed) {
      states[i] = HotKeyState::TypesCharacter;
      continue;
    }
    // Any failure of RegisterHotKey is reported as Taken, whatever its cause.
    states[i] = RegisterHotKey(window, kHotKeyFirstId + i, MOD_CONTROL | MOD_ALT, vk) ? HotKeyState::Registered
                                                                                        : HotKeyState::Taken;
  }
  return states;
}

// Example: letters F, Z, Q with states Registered, Taken, Taken and `state` Taken give
// "Ctrl+Alt+Z, Ctrl+Alt+Q".
std::string CombinationsIn(const HotKeyLetters& letters, const HotKeyStates& states, HotKeyState state) {
  std::string list;
  for (size_t i = 0; i < letters.size(); ++i) {
    if (states[i] != state) continue;
    if (!list.empty()) list += ", ";
    list += std::string("Ctrl+Alt+") + letters[i];
  }
  return list;
}

}  // namespace memopt
