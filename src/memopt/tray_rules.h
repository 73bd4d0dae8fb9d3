// Decisions of the tray companion that need no window: automatic freeing by
// time and on low memory, the number and level bar of the notification icon,
// and the hot-key letters shared with the control panel.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "memopt/memory.h"

namespace memopt {

// ---- automatic freeing ----------------------------------------------------------

// Section "Options": "Auto" (0 off, 1 automatic, 2 user-defined), "Interval"
// minutes, "Try" and "Reach" megabytes.
struct AutoFreeSettings {
  int mode = 0;
  int intervalMinutes = 15;
  int tryMb = 1;
  int reachMb = 15;
};
AutoFreeSettings ReadAutoFreeSettings(const std::string& iniPath);

// What the settings amount to.
struct AutoFreePlan {
  UINT timerMs = 0;          // period of the freeing timer; 0: no timer
  uint64_t amount = 0;       // bytes each automatic run asks for
  uint64_t thresholdMb = 0;  // a low-memory run when available MB is below it
};
// Mode 1: every 20 minutes, 4 MB, no low-memory runs. Mode 2: every Interval
// minutes (at least 1, at most what a timer can hold), Try MB, Reach MB
// (negative values count as 0). Anything else: off.
AutoFreePlan PlanAutoFree(const AutoFreeSettings& settings);

// Whether a control-panel window (class "Lumbra") exists: low-memory runs
// wait while it is open.
bool ControlPanelOpen();

// Low-memory runs happen at most once a minute.
constexpr DWORD kLowMemoryPauseMs = 60000;

// Whether the one-second check starts a low-memory run now: automatic freeing
// on, available memory below the threshold, no control panel open, the engine
// idle, and no low-memory run started within the last minute (`lastRunTick`
// is the tick count of the last one; `hadRun` false when there was none).
bool LowMemoryRunDue(const AutoFreePlan& plan, const MemorySnapshot& snap, bool controlPanelOpen,
                     bool engineIdle, bool hadRun, DWORD lastRunTick, DWORD now);

// Keeps the time of the last low-memory run for LowMemoryRunDue.
class LowMemoryGate {
public:
  // True (and the run is counted) when a low-memory run is due now.
  bool Check(const AutoFreePlan& plan, const MemorySnapshot& snap, bool controlPanelOpen,
             bool engineIdle, DWORD now);

private:
  bool hadRun_ = false;
  DWORD lastRun_ = 0;
};

// ---- the notification icon ------------------------------------------------------

// "Percents": 1 the icon shows the free percentage, 0 the available megabytes,
// 2 decided once from the machine: percentage above 1,072,635,903 bytes.
int ResolvePercentsMode(int stored, uint64_t totalPhys);

// "Options"/"Percents" (default 0) resolved as above; a stored 2 is replaced
// in the file by what it resolved to.
int LoadPercentsMode(const std::string& iniPath, uint64_t totalPhys);

// The number the icon shows: the free percentage (at most 99) in mode 1, else
// the available megabytes (at most 9999, the four digits the icon holds).
std::string IconNumberText(int percentsMode, const MemorySnapshot& snap);

// The level bar of the icon: 12 pixels, one more lit for each further 8 % of
// free memory (more than 0, 8, 16, ..., 88 %).
constexpr int kLevelPixels = 12;
int IconLevelCount(unsigned freePercent);
// Palette index of level pixel `index` (0 to 11): 6, 6, 7, 7, 7, then 5.
int IconLevelColour(int index);

// Everything the icon picture depends on; equal pictures need no redraw.
struct IconPicture {
  std::string number;
  int level = 0;
  bool operator==(const IconPicture& other) const { return number == other.number && level == other.level; }
  bool operator!=(const IconPicture& other) const { return !(*this == other); }
};
IconPicture ChooseIconPicture(int percentsMode, const MemorySnapshot& snap);

// ---- hot keys -------------------------------------------------------------------

constexpr int kHotKeyFirstId = 101;  // 101 Free, 102 and 103 the helper program
using HotKeyLetters = std::array<char, 3>;

// Three distinct letters A-Z or digits 0-9 (lower-case letters are taken as
// upper case); false for anything else.
bool ParseHotKeyLetters(const std::string& text, HotKeyLetters& letters);

// "OPTIONS"/"HotKeys" as the tray uses it: the stored letters when valid,
// otherwise `fallback` ("FZQ" in the tray). `valid` tells which.
HotKeyLetters ReadHotKeyLetters(const std::string& iniPath, const char* fallback, bool* valid = nullptr);

// The character the keyboard layout types for virtual key `vk` with Ctrl and
// Alt held (AltGr on many layouts: Ctrl+Alt+Q is '@' on a German keyboard),
// or 0 when that combination types none.
using AltGrCharacter = std::function<unsigned(unsigned vk)>;
// The active keyboard layout's answer: a character whose key on this layout is
// `vk` with exactly Ctrl and Alt (VkKeyScanEx over the code page's characters).
unsigned ActiveLayoutAltGrCharacter(unsigned vk);

// What became of one combination.
enum class HotKeyState {
  Registered,
  Taken,           // another program holds it
  TypesCharacter,  // skipped: the layout types a character with it
};
using HotKeyStates = std::array<HotKeyState, 3>;

// Registers Ctrl+Alt plus each letter as ids 101 to 103 for `window`, after
// unregistering those ids (a re-registered id keeps its old key on Windows).
// A combination that types a character on the keyboard layout (`altGr`;
// empty: the active layout) is not registered: it would swallow that
// character wherever the user types.
HotKeyStates RegisterHotKeys(HWND window, const HotKeyLetters& letters, const AltGrCharacter& altGr = {});
void UnregisterHotKeys(HWND window);

// "Ctrl+Alt+Q, Ctrl+Alt+2" for the letters whose state is `state`; empty when none.
std::string CombinationsIn(const HotKeyLetters& letters, const HotKeyStates& states, HotKeyState state);

}  // namespace memopt
