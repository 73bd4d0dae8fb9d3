/*
 * Draws small UI pieces: a short-lived progress bar, one-colour bitmaps, and the vertical menu
 * banner built from a rotated font, a caption-colour gradient and highlight text. The bitmap and
 * font that are returned belong to the caller, who must delete them.
 */
#include "ui/drawing.h"

#include <commctrl.h>

#include <cstring>

#include "ui/apilookup.h"
#include "ui/win32_handles.h"

namespace {

using win::MemoryDc;
using win::ScreenDc;
using win::Selection;

}  // namespace

void ShowBusyBar(HWND mainWindow, const RECT& slot) {
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, slot.left, slot.top,
                             slot.right - slot.left, slot.bottom - slot.top, mainWindow,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBusyBarId)),
                             GetModuleHandleA(nullptr), nullptr);
  if (!bar) return;
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 77));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  // Blocks the calling thread for all 77 steps. Sleep(1) often lasts a whole timer tick, so the
  // loop can take far longer than 77 ms.
  for (int i = 0; i < 77; ++i) {
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    Sleep(1);
  }
  DestroyWindow(bar);
}

HBITMAP CreateSolidBitmap(int width, int height, COLORREF color) {
  win::ScreenDc screen;
  win::MemoryDc dc(screen.get());
  HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), width, height);
  // On failure the bitmap is returned as it is: null when creation failed, or unfilled when the
  // memory DC could not be made.
  if (!bitmap || !dc) return bitmap;
  // The bitmap must be selected into the memory DC for FillRect to draw into it.
  win::Selection selected(dc.get(), bitmap);
  win::GdiObject<HBRUSH> brush(CreateSolidBrush(color));
  RECT r{0, 0, width, height};
  FillRect(dc.get(), &r, brush.get());
  return bitmap;
}

HFONT CreateBannerFont(int height) {
  // Escapement and orientation are in tenths of a degree, so 900 means 90 degrees.
  return CreateFontA(height, 0, 900, 900, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "Microsoft Sans Serif");
}

int FillGradient(HDC dc, int width, int height) {
  using GradientFillProc = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
  // Looked up once; the library stays loaded (every menu banner fills one).
  static const auto gradientFill = win::LookupApi<GradientFillProc>("msimg32.dll", "GradientFill");
  if (!gradientFill) return 0;

  COLORREF top = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
  COLORREF bottom = GetSysColor(COLOR_ACTIVECAPTION);
  TRIVERTEX vertex[2] = {};
  vertex[0].x = 0;
  vertex[0].y = 0;
  // A COLORREF channel has 8 bits and a TRIVERTEX channel has 16, so shifting left by 8 turns 0xC0
  // into 0xC000.
  vertex[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
  vertex[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
  vertex[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
  vertex[1].x = width;
  vertex[1].y = height;
  vertex[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
  vertex[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
  vertex[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
  // Pairs vertex 0 (upper left) with vertex 1 (lower right) as one rectangle.
  GRADIENT_RECT rect = {0, 1};
  return gradientFill(dc, vertex, 2, &rect, 1, GRADIENT_FILL_RECT_V) ? 1 : 0;
}

bool DrawBannerText(HDC dc, HFONT font, int height, const char* text) {
  if (!text) return false;
  Selection selected(dc, font);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  // With the rotated font the text runs upward from near the bottom. For example, height 200
  // starts it at y 196.
  BOOL ok = TextOutA(dc, 2, height - 4, text, static_cast<int>(std::strlen(text)));
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  return ok != 0;
}
