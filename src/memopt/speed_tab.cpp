// The Speed test tab: the buffer's share of memory and the repetitions, the
// run on the speed-test engine and its rates.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "memopt/panel_parts.h"
#include "memopt/speedtest.h"
#include "ui/format.h"

namespace memopt::cpanel {

void PrepareSpeedSliders() {
  SendMessageA(Item(kIdSpeedSize), TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(Item(kIdSpeedSize), TBM_SETPAGESIZE, 0, 10);
  SendMessageA(Item(kIdSpeedSize), TBM_SETPOS, TRUE, 30);
  SendMessageA(Item(kIdSpeedReps), TBM_SETRANGE, TRUE, MAKELPARAM(1, 10));
  SendMessageA(Item(kIdSpeedReps), TBM_SETPAGESIZE, 0, 1);
  SendMessageA(Item(kIdSpeedReps), TBM_SETPOS, TRUE, 4);
}

// When the share can't be sized (bytes is 0), the label keeps the plain share of physical memory;
// otherwise it shows the smaller of that share and the real buffer.
void UpdateSpeedTexts() {
  MemorySnapshot snap = SizingSnapshot();
  int percent = static_cast<int>(SendMessageA(Item(kIdSpeedSize), TBM_GETPOS, 0, 0));
  int reps = static_cast<int>(SendMessageA(Item(kIdSpeedReps), TBM_GETPOS, 0, 0));
  // The size the test will really use: a share too large for this process's
  // address space is cut to what one block can hold.
  long long mb = static_cast<long long>(SpeedTestSizeMb(snap, static_cast<unsigned>(percent)));
  if (uint64_t bytes = SpeedTestBufferBytes(snap, static_cast<unsigned>(percent)))
    mb = std::min<long long>(mb, static_cast<long long>(BytesToMb(bytes)));
  SetDlgItemTextA(g_panel->window, kIdSpeedRepsText, FormatText(Lang("58").c_str(), {reps}).c_str());
  SetDlgItemTextA(g_panel->window, kIdSpeedSizeText, FormatText(Lang("59").c_str(), {mb, percent, "%"}).c_str());
  // The total is the size times the repetitions; for example, 300 MB at 4 repetitions shows 1200.
  SetDlgItemTextA(g_panel->window, kIdSpeedTotalText, FormatText(Lang("60").c_str(), {mb * reps}).c_str());
}

namespace {

std::string TwoDecimals(double value) {
  // The value is rounded to hundredths and the fraction padded to two digits. For example, 2.04
  // becomes 204, then "2" + "." + "0" + "4", giving "2.04".
  long long hundredths = static_cast<long long>(value * 100 + 0.5);
  std::string fraction = std::to_string(hundredths % 100);
  return std::to_string(hundredths / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

}  // namespace

void RunSpeed() {
  unsigned percent = static_cast<unsigned>(SendMessageA(Item(kIdSpeedSize), TBM_GETPOS, 0, 0));
  unsigned reps = static_cast<unsigned>(SendMessageA(Item(kIdSpeedReps), TBM_GETPOS, 0, 0));
  uint64_t bytes = SpeedTestBufferBytes(SizingSnapshot(), percent);
  // A zero size means the buffer would be below the smallest size the engine accepts, so the test
  // is not offered.
  if (!bytes) {
    MessageBoxA(g_panel->window, Lang("163").c_str(), Lang("156").c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (MessageBoxA(g_panel->window, Lang("164").c_str(), Lang("154").c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  HWND progress = Item(kIdSpeedProgress);
  // Six tests each step once per repetition, so starting at 1 the bar ends full. For example, 4
  // repetitions gives a range of 25 and 1 + 24 steps.
  SendMessageA(progress, PBM_SETRANGE32, 0, 6 * reps + 1);
  SendMessageA(progress, PBM_SETPOS, 1, 0);
  for (int i = 0; i < kSpeedTests; ++i) SetDlgItemTextA(g_panel->window, kIdSpeedResult1 + i, "---");
  // The run is synchronous on the window's thread, so the tab is disabled until it returns,
  // whatever the outcome.
  EnableTab(kSpeedTab, false);
  SpeedTestHooks hooks;
  static const char* const testKeys[] = {"157", "158", "159", "160", "161", "162"};
  // testKeys is static so the capture-free lambda can index it by the test number the engine
  // reports.
  hooks.onTest = [](int test) { SetStatus(0, Lang(testKeys[test])); };
  hooks.onStep = [progress](int, unsigned) { SendMessageA(progress, PBM_DELTAPOS, 1, 0); };
  SpeedTestResult result = RunSpeedTest(bytes, reps, hooks);
  EnableTab(kSpeedTab, true);
  // NoMemory means the buffer could not be committed. The progress bar is reset and no rates are
  // shown.
  if (result.outcome == SpeedOutcome::NoMemory) {
    SendMessageA(progress, PBM_SETPOS, 0, 0);
    SetStatus(0, Lang("115"));
    MessageBoxA(g_panel->window, Lang("166").c_str(), Lang("171").c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  for (int i = 0; i < kSpeedTests; ++i)
    SetDlgItemTextA(g_panel->window, kIdSpeedResult1 + i, TwoDecimals(result.rates[i]).c_str());
  SetStatus(0, FormatText(Lang("61").c_str(), {TwoDecimals(result.score)}));
}

}  // namespace memopt::cpanel
