#pragma once
// Drawing: the status-bar busy bar, solid bitmaps and the menu banner.
#include <windows.h>

// Id of the busy bar's progress control.
inline constexpr int kBusyBarId = 1294;

// Shows a progress bar (id 1294) over `slot` of the main window (the right
// progress slot of its status bar), steps it from 0 to 77 with a 1 ms pause
// per step and destroys it. Played before a long synchronous action.
void ShowBusyBar(HWND mainWindow, const RECT& slot);

// A screen-compatible bitmap of one colour; the caller deletes it.
HBITMAP CreateSolidBitmap(int width, int height, COLORREF color);

// The banner font: "Microsoft Sans Serif", rotated 90 degrees (reads bottom to
// top), weight 600, antialiased. The caller deletes it.
HFONT CreateBannerFont(int height);

// Fills (0, 0, width, height) with a vertical gradient from the
// gradient-active-caption colour (top) to the active-caption colour (bottom)
// through msimg32's GradientFill, loaded at run time. 0 when the library or
// the function is missing or the fill fails.
int FillGradient(HDC dc, int width, int height);

// Writes `text` with `font` at (2, height - 4) in the highlight-text colour on
// a transparent background; the DC's colours, mode and font are restored.
bool DrawBannerText(HDC dc, HFONT font, int height, const char* text);
