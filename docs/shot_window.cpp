// Waits for a visible top-level window of a class and prints its rectangle
// ("x y width height") for a screenshot of it. With "menu", it first asks the
// tray companion's window for its menu (the right-click message of its icon)
// and prints the rectangle of the menu instead.
//   shot_window CLASS [SECONDS] [menu]
// Exit code 0 when found, 1 on time-out, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND VisibleWindow(const char* cls) {
  HWND window = FindWindowA(cls, nullptr);
  return window && IsWindowVisible(window) ? window : nullptr;
}

void Print(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shot_window CLASS [SECONDS] [menu]\n");
    return 2;
  }
  const DWORD limit = (argc > 2 ? std::atoi(argv[2]) : 30) * 1000u;
  const bool menu = argc > 3 && std::strcmp(argv[3], "menu") == 0;
  const DWORD start = GetTickCount();
  HWND window = nullptr;
  while (!(window = menu ? FindWindowA(argv[1], nullptr) : VisibleWindow(argv[1]))) {
    if (GetTickCount() - start > limit) return 1;
    Sleep(50);
  }
  if (!menu) {
    Sleep(1500);  // let the window finish drawing its controls
    Print(window);
    return 0;
  }
  // The icon's callback message with a right-button release opens the menu.
  const UINT kIconMessage = WM_USER + 16;
  HWND popup = nullptr;
  while (!(popup = VisibleWindow("#32768"))) {
    if (GetTickCount() - start > limit) return 1;
    PostMessageA(window, kIconMessage, 1, WM_RBUTTONUP);
    Sleep(500);
  }
  Sleep(500);
  Print(popup);
  return 0;
}
