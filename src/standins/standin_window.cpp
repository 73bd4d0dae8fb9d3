// A windowed stand-in for an outside program of the suite (the protection
// tool, the RAM-drive program, the encryption tool). It opens one small window
// of the class by which the suite recognises the program, says in it that it is
// a stand-in, records how it was started and how it was asked to end, and ends
// on WM_CLOSE, on a posted WM_DESTROY or on WM_QUIT. Settings and record format
// are described in standin_record.h. STANDIN_CLASS and STANDIN_TITLE are given
// by the build for each executable.
#include <windows.h>

#include <string>

#include "standin_record.h"

#ifndef STANDIN_CLASS
#define STANDIN_CLASS "StandInWndClass"
#endif
#ifndef STANDIN_TITLE
#define STANDIN_TITLE "Stand-in"
#endif

namespace {

standin::Self g_self;
bool g_destroying = false;  // true once DestroyWindow runs for our own close
std::string g_text;

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      standin::Record(g_self, "message", "WM_CLOSE");
      g_destroying = true;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // A WM_DESTROY that another program posted arrives while the window still
      // stands; the one DestroyWindow sends follows our own WM_CLOSE.
      if (!g_destroying) standin::Record(g_self, "message", "WM_DESTROY");
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT area;
      GetClientRect(window, &area);
      InflateRect(&area, -8, -8);
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, g_text.c_str(), -1, &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  g_self = standin::Locate();
  std::string arguments = standin::Arguments(GetCommandLineA());
  standin::Record(g_self, "start", standin::CurrentFolder() + "\t" + arguments);
  standin::Record(g_self, "cmdline", GetCommandLineA());
  std::string windowClass = standin::Setting(g_self, "Class", STANDIN_CLASS);
  int exitDelay = standin::IntSetting(g_self, "ExitDelay", 0);
  int exitCode = standin::IntSetting(g_self, "ExitCode", 0);

  g_text = "This is a stand-in for " STANDIN_TITLE
           ". It only records how it was started and does nothing else.\n\nArguments: " +
           (arguments.empty() ? std::string("(none)") : arguments);

  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = StandInProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = windowClass.c_str();
  if (!RegisterClassA(&wc)) {
    standin::Record(g_self, "exit", "1");
    return 1;
  }
  std::string caption = std::string("Stand-in for ") + STANDIN_TITLE;
  HWND window = CreateWindowExA(0, wc.lpszClassName, caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 420, 160, nullptr, nullptr, instance, nullptr);
  if (!window) {
    standin::Record(g_self, "exit", "1");
    return 1;
  }
  ShowWindow(window, show);
  UpdateWindow(window);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  standin::Record(g_self, "message", "WM_QUIT");
  if (IsWindow(window)) DestroyWindow(window);
  // The window is gone; a slow program may still be cleaning up.
  if (exitDelay > 0) Sleep(static_cast<DWORD>(exitDelay));
  standin::Record(g_self, "exit", std::to_string(exitCode));
  return exitCode;
}
