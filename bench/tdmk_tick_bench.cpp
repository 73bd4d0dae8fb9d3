// The tray's one-second handler (icon, low-memory check, recycle bins) with
// automatic emptying off and on: alternating rounds of TICKS calls each, the
// median time per call of each and their ratio (on / off).
//   tdmk_tick_bench [TICKS] [ROUNDS]
// The bins are read for real; emptying is replaced by a counter, so the
// benchmark never empties anything.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tray/tray_app.h"
#include "bench_timing.h"

namespace {

using bench::Median;
using bench::Now;

}  // namespace

int main(int argc, char** argv) {
  int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "tdmk_tick_bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string ini = folder + "\\tidemarkpro.ini";
  for (const auto& key : {std::make_pair("Auto", "0"), std::make_pair("RecSize", "20"), std::make_pair("RecItems", "20"),
                          std::make_pair("RecycleAuto", "0")})
    WritePrivateProfileStringA("Options", key.first, key.second, ini.c_str());

  int emptied = 0;
  tray::TrayConfig config;
  config.instance = GetModuleHandleA(nullptr);
  config.ownFolder = folder;
  config.startTimers = false;
  config.seams.emptyBin = [&emptied](HWND, DWORD) { ++emptied; };
  if (!tray::StartTray(config)) {
    std::fputs("the tray window could not be made\n", stderr);
    return 1;
  }
  std::vector<double> off, on;
  for (int round = 0; round < rounds; ++round) {
    for (int mode = 0; mode < 2; ++mode) {
      WritePrivateProfileStringA("Options", "RecycleAuto", mode ? "1" : "0", ini.c_str());
      double start = Now();
      for (int i = 0; i < ticks; ++i) tray::TickOnce();
      (mode ? on : off).push_back((Now() - start) * 1000.0 / ticks);
    }
  }
  tray::StopTray();
  double a = Median(off), b = Median(on);
  std::printf("one-second handler, %d calls x %d rounds: emptying off %.1f us, on %.1f us per call, ratio %.2f"
              " (bins emptied: %d)\n",
              ticks, rounds, a, b, a > 0 ? b / a : 0.0, emptied);
  return 0;
}
