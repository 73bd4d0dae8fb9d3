// Second baseline for the start-up benchmark: the shape kelvane's start has,
// with none of kelvane's own work. The common controls are initialised; a
// second thread shows a borderless picture-sized window (as the splash does)
// while the first waits for it; then the main window is created, brought to
// the front and shown, and the picture window is closed. What kelvane costs
// beyond this is its menus, pages and settings.
#include <windows.h>
#include <commctrl.h>

namespace {

LRESULT CALLBACK MainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK PictureProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    DestroyWindow(window);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

struct Start {
  HINSTANCE instance;
  HWND window;
  HANDLE ready;
};

DWORD WINAPI PictureThread(LPVOID parameter) {
  auto* start = static_cast<Start*>(parameter);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "FrameBenchPicture", nullptr, WS_POPUP | WS_DISABLED | WS_BORDER,
                                (GetSystemMetrics(SM_CXSCREEN) - 400) / 2, (GetSystemMetrics(SM_CYSCREEN) - 300) / 2,
                                400, 300, nullptr, nullptr, start->instance, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  start->window = window;
  SetEvent(start->ready);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof icc, 0x223};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  wc.lpfnWndProc = PictureProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = "FrameBenchPicture";
  RegisterClassA(&wc);
  wc.lpfnWndProc = MainProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "FrameBenchWnd";
  RegisterClassA(&wc);

  Start start{instance, nullptr, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, PictureThread, &start, 0, nullptr);
  WaitForSingleObject(start.ready, INFINITE);
  CloseHandle(start.ready);

  HWND window = CreateWindowA("FrameBenchWnd", "Frame", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 560,
                              nullptr, nullptr, instance, nullptr);
  SetForegroundWindow(window);
  ShowWindow(window, SW_SHOWNORMAL);
  PostMessageA(start.window, WM_USER, 0, 0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  return 0;
}
