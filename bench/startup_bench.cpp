// Times process start to "main window visible" for kelvane and for a minimal
// window program, alternating runs, and prints the medians and their ratio.
//   startup_bench KELVANE_EXE MINIMAL_EXE [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench_timing.h"

namespace {

using bench::Median;
using bench::Now;

HWND VisibleWindowOf(DWORD pid, const char* cls) {
  for (HWND w = FindWindowA(cls, nullptr); w; w = FindWindowExA(nullptr, w, cls, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Milliseconds from CreateProcess to a visible window of `cls`; -1 on failure.
double TimeOneStart(const std::string& exe, const char* cls) {
  std::string folder = exe.substr(0, exe.rfind('\\'));
  std::string commandLine = "\"" + exe + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  double start = Now();
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    return -1;
  HWND window = nullptr;
  double elapsed = -1;
  while (Now() - start < 30000) {
    if ((window = VisibleWindowOf(pi.dwProcessId, cls))) {
      elapsed = Now() - start;
      break;
    }
    Sleep(1);
  }
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench KELVANE_EXE MINIMAL_EXE [RUNS]\n");
    return 2;
  }
  int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  TimeOneStart(argv[1], "KelvaneWndClass");  // warm the file cache and the server
  TimeOneStart(argv[2], "MinimalBenchWnd");
  std::vector<double> kelvane, minimal;
  for (int i = 0; i < runs; ++i) {
    double k = TimeOneStart(argv[1], "KelvaneWndClass");
    double m = TimeOneStart(argv[2], "MinimalBenchWnd");
    if (k < 0 || m < 0) {
      std::fprintf(stderr, "a program did not show its window\n");
      return 1;
    }
    kelvane.push_back(k);
    minimal.push_back(m);
  }
  double k = Median(kelvane), m = Median(minimal);
  std::printf("start to visible main window, median of %d runs\n", runs);
  std::printf("  kelvane        %8.1f ms\n", k);
  std::printf("  minimal window %8.1f ms\n", m);
  std::printf("  ratio          %8.2f\n", k / m);
  return 0;
}
