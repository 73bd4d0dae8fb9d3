// The tray's one-second handler (icon, low-memory check, recycle bins) with
// automatic emptying off and on: alternating rounds of TICKS calls each, the
// median time per call of each and their ratio (on / off). The window's
// messages are handled after every call, so what the handler hands to other
// threads and gets back by message is counted too.
//   tdmk_tick_bench [TICKS] [ROUNDS] [FILES]
// When the recycle bins are empty at start, FILES files (default 4,000) are
// recycled first so that the bins are as full as a user's may be, and the
// bins are emptied again at the end: the benchmark leaves nothing behind. Bins
// that already hold something are measured as they are and left alone.
// Automatic emptying itself is replaced by a counter: the benchmark never
// empties a bin it did not fill.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tray/tray_app.h"
#include "bench_timing.h"

namespace {

using bench::Median;
using bench::Now;

// Makes `count` small files in `folder` and sends them to the recycle bin in one operation.
bool FillBins(const std::string& folder, int count) {
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string list;  // double-zero-terminated list of paths
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\junk%05d.tmp", i);
    std::string path = folder + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char data[512];
    std::memset(data, 'x', sizeof data);
    DWORD written = 0;
    WriteFile(file, data, sizeof data, &written, nullptr);
    CloseHandle(file);
    list += path;
    list += '\0';
  }
  list += '\0';
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  const bool ok = SHFileOperationA(&op) == 0;
  RemoveDirectoryA(folder.c_str());
  return ok;
}

void HandleMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  int files = argc > 3 ? std::max(0, std::atoi(argv[3])) : 4000;
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "tdmk_tick_bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string ini = folder + "\\tidemarkpro.ini";
  for (const auto& key : {std::make_pair("Auto", "0"), std::make_pair("RecSize", "20"), std::make_pair("RecItems", "20"),
                          std::make_pair("RecycleAuto", "0")})
    WritePrivateProfileStringA("Options", key.first, key.second, ini.c_str());

  const tray::BinState before = tray::ReadRecycleBins();
  bool filled = false;
  if (before.items == 0 && files > 0) {
    if (!FillBins(folder + "\\fill", files)) std::fputs("the files could not all be recycled\n", stderr);
    filled = true;
  }
  const tray::BinState full = tray::ReadRecycleBins();
  std::printf("recycle bins: %llu items, %llu bytes%s\n", static_cast<unsigned long long>(full.items),
              static_cast<unsigned long long>(full.bytes), filled ? " (filled by this benchmark)" : " (as found)");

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
    for (int step = 0; step < 2; ++step) {
      const int mode = (round + step) % 2;  // each side runs first in every other round
      WritePrivateProfileStringA("Options", "RecycleAuto", mode ? "1" : "0", ini.c_str());
      double start = Now();
      for (int i = 0; i < ticks; ++i) {
        tray::TickOnce();
        HandleMessages();
      }
      (mode ? on : off).push_back((Now() - start) * 1000.0 / ticks);
    }
  }
  // Emptying still follows: with emptying on and the bins over the limit, tick
  // once a second's tenth until the tray asks to empty them (10 s at most).
  WritePrivateProfileStringA("Options", "RecycleAuto", "1", ini.c_str());
  const int emptiedBefore = emptied;
  const double waitStart = Now();
  while (emptied == emptiedBefore && Now() - waitStart < 10000.0) {
    tray::TickOnce();
    HandleMessages();
    Sleep(100);
  }
  const double askedAfter = Now() - waitStart;
  tray::StopTray();
  if (full.items > 20) {
    if (emptied > emptiedBefore) std::printf("automatic emptying asked %.0f ms after it was switched on\n", askedAfter);
    else std::printf("automatic emptying was not asked within 10 s\n");
  }
  double a = Median(off), b = Median(on);
  std::printf("one-second handler, %d calls x %d rounds: emptying off %.1f us, on %.1f us per call, ratio %.2f"
              " (emptyings asked: %d)\n",
              ticks, rounds, a, b, a > 0 ? b / a : 0.0, emptied);

  if (filled) SHEmptyRecycleBinA(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
  DeleteFileA(ini.c_str());
  RemoveDirectoryA(folder.c_str());
  const tray::BinState after = tray::ReadRecycleBins();
  std::printf("recycle bins afterwards: %llu items\n", static_cast<unsigned long long>(after.items));
  return 0;
}
