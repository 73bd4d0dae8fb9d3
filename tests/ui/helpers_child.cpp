// A child process for the process-closing tests: one top-level window whose
// title is longer than 63 characters. "close" ends on WM_CLOSE like any program; "ignore"
// refuses WM_CLOSE and keeps running until it is terminated.
#include <windows.h>

#include <cstring>

namespace {

bool g_ignoreClose = false;

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      if (g_ignoreClose) return 0;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(7);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  g_ignoreClose = std::strstr(commandLine, "ignore") != nullptr;

  WNDCLASSA wc = {};
  wc.lpfnWndProc = ChildProc;
  wc.hInstance = instance;
  wc.lpszClassName = "HelpersChildWindow";
  if (!RegisterClassA(&wc)) return 1;
  HWND window = CreateWindowExA(0, wc.lpszClassName,
                                "HelpersChild-0123456789-0123456789-0123456789-0123456789-0123456",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                                instance, nullptr);
  if (!window) return 1;

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
