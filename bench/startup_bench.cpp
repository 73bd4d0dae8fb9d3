// Times process start to the first window on screen (kelvane's splash) and to
// the main window visible and answering, for kelvane and for a minimal window
// program, alternating which starts first, and prints the medians and ratios.
// With FRAME_EXE, a third program takes its turn too: a window started the way
// kelvane starts (common controls, a picture window shown by a second thread
// first) with none of kelvane's own work, which tells how much of kelvane's
// time is the shape of its start and how much its menus, pages and settings.
//   startup_bench KELVANE_EXE MINIMAL_EXE [RUNS] [FRAME_EXE]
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

struct FirstVisible {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindFirstVisible(HWND w, LPARAM data) {
  auto* search = reinterpret_cast<FirstVisible*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != search->pid || !IsWindowVisible(w)) return TRUE;
  search->found = w;
  return FALSE;
}

// Any visible top-level window of the process (the first one the user sees).
bool AnyVisibleWindow(DWORD pid) {
  FirstVisible search{pid, nullptr};
  EnumWindows(FindFirstVisible, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr;
}

struct StartTimes {
  double first = -1;  // CreateProcess to the first visible window of the process
  double ready = -1;  // CreateProcess to a visible window of `cls` that answers a message
};

StartTimes TimeOneStart(const std::string& exe, const char* cls) {
  std::string folder = exe.substr(0, exe.rfind('\\'));
  std::string commandLine = "\"" + exe + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  StartTimes times;
  double start = Now();
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    return times;
  HWND window = nullptr;
  while (Now() - start < 30000) {
    if (times.first < 0 && AnyVisibleWindow(pi.dwProcessId)) times.first = Now() - start;
    if ((window = VisibleWindowOf(pi.dwProcessId, cls))) {
      DWORD_PTR result = 0;
      // Answering: the window's thread takes a sent message.
      if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result)) times.ready = Now() - start;
      if (times.first < 0) times.first = times.ready;
      break;
    }
    Sleep(1);
  }
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench KELVANE_EXE MINIMAL_EXE [RUNS] [FRAME_EXE]\n");
    return 2;
  }
  int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  TimeOneStart(argv[1], "KelvaneWndClass");  // warm the file cache and the server
  TimeOneStart(argv[2], "MinimalBenchWnd");
  const char* frameExe = argc > 4 ? argv[4] : nullptr;
  if (frameExe) TimeOneStart(frameExe, "FrameBenchWnd");
  std::vector<double> first, ready, minimal, frame;
  for (int i = 0; i < runs; ++i) {
    // Alternate the order: kelvane, minimal, frame in even rounds and frame,
    // minimal, kelvane in odd ones, so each baseline goes first against
    // kelvane in half of the rounds.
    StartTimes k, m, fr;
    const bool even = i % 2 == 0;
    if (frameExe && !even) fr = TimeOneStart(frameExe, "FrameBenchWnd");
    if (even) {
      k = TimeOneStart(argv[1], "KelvaneWndClass");
      m = TimeOneStart(argv[2], "MinimalBenchWnd");
    } else {
      m = TimeOneStart(argv[2], "MinimalBenchWnd");
      k = TimeOneStart(argv[1], "KelvaneWndClass");
    }
    if (frameExe && even) fr = TimeOneStart(frameExe, "FrameBenchWnd");
    if (k.ready < 0 || m.ready < 0 || (frameExe && fr.ready < 0)) {
      std::fprintf(stderr, "a program did not show its window\n");
      return 1;
    }
    if (frameExe) frame.push_back(fr.ready);
    first.push_back(k.first);
    ready.push_back(k.ready);
    minimal.push_back(m.ready);
  }
  double f = Median(first), k = Median(ready), m = Median(minimal);
  std::printf("start to window on screen, median of %d runs (alternating)\n", runs);
  std::printf("  kelvane, first window (splash)      %8.1f ms  ratio %5.2f\n", f, f / m);
  std::printf("  kelvane, main window shown, answers %8.1f ms  ratio %5.2f\n", k, k / m);
  std::printf("  minimal window, shown, answers      %8.1f ms\n", m);
  if (!frame.empty()) {
    double fr = Median(frame);
    std::printf("  frame (splash thread, common controls, no pages)  %8.1f ms  ratio %5.2f; kelvane over it %5.2f\n",
                fr, fr / m, k / fr);
  }
  return 0;
}
