/*
 * Registers the four monitor window classes and implements their window procedures. Each procedure
 * keeps its figures as 32-bit slots in the window's extra bytes, stores them when its own WM_APP
 * message arrives, invalidates without erasing, and reads them back on WM_PAINT. GraphicBox also
 * keeps a sample history per window in a function-local static map keyed by window handle, erased
 * on WM_DESTROY, plus a grid offset shared by every GraphicBox. RegisterMonitorClasses has to
 * succeed before any of these controls can be created.
 */
#include "memopt/monitors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "ui/win32_handles.h"

namespace memopt {
namespace {

// Slots of the extra bytes, as 32-bit values.
int Slot(HWND w, int slot) { return static_cast<int>(GetWindowLongA(w, slot * 4)); }
// Slot n lives at byte offset n*4, so n must stay below the slot count Register gave the class: 3
// for EllipseBar and GaugeBar, 1 for EquaBox, 2 for GraphicBox.
void SetSlot(HWND w, int slot, int value) { SetWindowLongA(w, slot * 4, value); }

std::map<HWND, History>& Histories() {
  static std::map<HWND, History> histories;
  return histories;
}
// Each GraphicBox paint advances it by one modulo that box's grid spacing, so with two boxes
// painting, the lines move two steps per round.
int g_gridOffset = 0;  // shared by all GraphicBoxes: the grid scrolls left

HFONT BoldSansSerif() {
  return CreateFontA(15, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, DEFAULT_QUALITY, 0, "MS Sans Serif");
}

// Paints through an off-screen bitmap copied in one transfer.
template <class Draw>
void PaintBuffered(HWND w, Draw draw) {
  // If the memory DC or the bitmap cannot be created, nothing is drawn, but EndPaint still runs
  // and validates the update region. keep is declared after bitmap, so it is destroyed first and
  // deselects the bitmap before the bitmap is deleted.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT rc;
  GetClientRect(w, &rc);
  win::MemoryDc memory(CreateCompatibleDC(dc));
  win::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, rc.right, rc.bottom));
  if (memory && bitmap) {
    win::Selection keep(memory.get(), bitmap.get());
    draw(memory.get(), rc.right, rc.bottom);
    BitBlt(dc, 0, 0, rc.right, rc.bottom, memory.get(), 0, 0, SRCCOPY);
  }
  EndPaint(w, &ps);
}

void FillRectColour(HDC dc, const RECT& rc, COLORREF colour) {
  win::GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  FillRect(dc, &rc, brush.get());
}

LRESULT CALLBACK EllipseProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kEllipseSetValue) {
    SetSlot(w, 2, static_cast<int>(wp));
    SetSlot(w, 1, static_cast<int>(lp));
    InvalidateRect(w, nullptr, FALSE);
  } else if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    FillRectColour(dc, rc, GetSysColor(COLOR_BTNFACE));
    // Dialog units differ across and down, so the control is rarely square in
    // pixels: the circle takes the shorter side and is never cut off.
    int d = std::min(rc.right, rc.bottom) - 5;
    if (d > 0) {
      // In the default opaque mode, the hatch brush fills the gaps between its lines with this
      // background colour.
      SetBkColor(dc, RGB(221, 0, 0));
      {
        win::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
        win::GdiObject<HBRUSH> hatch(CreateHatchBrush(HS_DIAGCROSS, RGB(255, 0, 0)));
        win::Selection p(dc, pen.get()), b(dc, hatch.get());
        Ellipse(dc, 5, 5, d + 5, d + 5);
      }
      int value = Slot(w, 1), maximum = Slot(w, 2);
      if (value > 0 && maximum > 0) {
        win::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
        win::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(0, 0, 255)));
        win::Selection p(dc, pen.get()), b(dc, brush.get());
        // With value 25 of maximum 100, p is 75 and the angle is -pi/2, so the end point is (0,
        // r), the middle of the left side.
        POINT end = EllipsePieEnd(d, value, maximum);
        int r = d / 2;
        if (value >= maximum) Ellipse(dc, 0, 0, d, d);
        else Pie(dc, 0, 0, d, d, r, 0, end.x, end.y);
      }
    }
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK EquaProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kEquaSetValue) {
    // The live timer sends the value on every tick: only a change is drawn again.
    if (Slot(w, 0) != static_cast<int>(wp)) {
      SetSlot(w, 0, static_cast<int>(wp));
      InvalidateRect(w, nullptr, FALSE);
    }
  } else if (m == WM_PAINT) {
    int value = Slot(w, 0);
    PaintBuffered(w, [value](HDC dc, int width, int height) {
      RECT all{0, 0, width, height};
      FillRectColour(dc, all, RGB(0, 0, 0));
      // For a 100-pixel square, u and mm are 10 and s is 69; bar i has bottom 80 minus i*69/10 and
      // is 3 high, and the two columns span 11 to 45 and 56 to 91. Value 45 draws bars 0 to 4, and
      // value 0 still draws bar 0.
      int u = width / 10, mm = height / 10, s = height - 3 * mm - 1;
      win::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(0, 102, 0)));
      win::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(192, 192, 192)));
      win::Selection p(dc, pen.get()), b(dc, brush.get());
      for (int i = 0; i <= value / 10 && i <= 10; ++i) {
        int bottom = height - 2 * mm - i * s / 10;
        int top = bottom - s / 20;
        int mid = (width + 1 - u) / 2;
        Rectangle(dc, 1 + u, top, mid, bottom);
        Rectangle(dc, 1 + u + mid, top, 1 + width - u, bottom);
      }
      win::GdiObject<HFONT> font(BoldSansSerif());
      win::Selection f(dc, font.get());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 255, 0));
      std::string text = std::to_string(value) + "%";
      RECT strip{0, height - 3 * mm, width, height};
      DrawTextA(dc, text.c_str(), -1, &strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    });
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK GaugeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kGaugeSetValue) {
    // Stored as given; the paint clamps it to 0..100.
    SetSlot(w, 0, static_cast<int>(wp));
    InvalidateRect(w, nullptr, FALSE);
  } else if (m == kGaugeSetColour) {
    // Nothing is invalidated, so a new colour shows at the next paint.
    SetSlot(w, 2, static_cast<int>(wp));
    SetSlot(w, 1, static_cast<int>(lp));
  } else if (m == WM_SETTEXT) {
    // The default procedure stores the text first, then the repaint shows the new caption at once.
    LRESULT result = DefWindowProcA(w, m, wp, lp);
    InvalidateRect(w, nullptr, FALSE);
    return result;
  } else if (m == WM_PAINT) {
    int value = Slot(w, 0);
    if (value > 100) value = 100;
    if (value < 0) value = 0;
    COLORREF colour = static_cast<COLORREF>(Slot(w, 1));
    char caption[256] = {};
    GetWindowTextA(w, caption, sizeof caption);
    PaintBuffered(w, [&](HDC dc, int width, int height) {
      RECT all{0, 0, width, height};
      FillRectColour(dc, all, GetSysColor(COLOR_BTNFACE));
      {
        win::GdiObject<HBRUSH> frame(CreateSolidBrush(RGB(0, 85, 0)));
        FrameRect(dc, &all, frame.get());
      }
      std::string text = std::string(caption) + " - " + std::to_string(value) + " %";
      win::GdiObject<HFONT> font(BoldSansSerif());
      win::Selection f(dc, font.get());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, colour);
      DrawTextA(dc, text.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      // R2_MERGEPENNOT ORs the pen colour with the inverted screen, so where the bar covers text
      // drawn in that same colour, those pixels become white.
      int old = SetROP2(dc, R2_MERGEPENNOT);
      win::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
      win::GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
      win::Selection p(dc, pen.get()), b(dc, brush.get());
      Rectangle(dc, 2, 2, 2 + (width - 4) * value / 100, height - 2);
      SetROP2(dc, old);
    });
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK GraphicProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kGraphicSetValue) {
    SetSlot(w, 0, static_cast<int>(wp));
    SetSlot(w, 1, static_cast<int>(lp));
    Histories()[w].Add(static_cast<int>(wp));  // one sample per value, however often it is painted
    InvalidateRect(w, nullptr, FALSE);
  } else if (m == WM_DESTROY) {
    Histories().erase(w);
  } else if (m == WM_PAINT) {
    int maximum = Slot(w, 1);
    // operator[] creates an empty history when the box is painted before any value has arrived.
    const std::vector<int>& values = Histories()[w].values();
    PaintBuffered(w, [&](HDC dc, int width, int height) {
      RECT all{0, 0, width, height};
      FillRectColour(dc, all, RGB(0, 0, 0));
      // Four horizontal lines split the height into five bands; with a height under 5, g is 0, so
      // no grid is drawn and the shared offset stays put.
      int g = height / 5;
      {
        win::GdiObject<HPEN> grid(CreatePen(PS_SOLID, 1, RGB(0, 119, 0)));
        win::Selection p(dc, grid.get());
        for (int k = 1; k <= 4 && g > 0; ++k) {
          MoveToEx(dc, 0, k * g, nullptr);
          LineTo(dc, width, k * g);
        }
        int q = width + 10;
        for (int k = 1; g > 0 && k <= q / g; ++k) {
          int x = 1 - g_gridOffset + k * g;
          MoveToEx(dc, x, 0, nullptr);
          LineTo(dc, x, height);
        }
      }
      if (g > 0) g_gridOffset = (g_gridOffset + 1) % g;
      win::GdiObject<HPEN> curve(CreatePen(PS_SOLID, 1, RGB(0, 255, 0)));
      win::Selection p(dc, curve.get());
      int count = static_cast<int>(values.size());
      // The newest sample sits at the right edge, each older one a pixel further left, with at
      // most width + 10 of them.
      int shown = count < width + 10 ? count : width + 10;
      for (int i = 0; i < shown; ++i) {
        int x = width - 1 - i;
        int v = values[count - 1 - i];
        // Dividing by maximum + 1 keeps a zero maximum from dividing by zero, and the 64-bit
        // product does not overflow; height 100, maximum 8000 and value 2000 give 24, so y is 75.
        int y = height - 1 - static_cast<int>(static_cast<long long>(height) * v / (maximum + 1LL));
        if (i == 0) MoveToEx(dc, x, y, nullptr);
        else LineTo(dc, x, y);
      }
    });
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

bool Register(HINSTANCE instance, const char* name, WNDPROC proc, int slots, HBRUSH background) {
  WNDCLASSA wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = slots * 4;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  WNDCLASSA existing{};
  // A class already registered under this name for the instance also counts as success, because
  // GetClassInfoA then finds it.
  return RegisterClassA(&wc) || GetClassInfoA(instance, name, &existing);
}

}  // namespace

void History::Add(int value) {
  values_.push_back(value);
  // Drops from the front, so only the newest capacity samples remain: with capacity 2048, the
  // 2049th Add removes the first.
  if (values_.size() > capacity_) values_.erase(values_.begin(), values_.begin() + (values_.size() - capacity_));
}

// Null when the box has never been set or painted, or has been destroyed.
const History* GraphicHistory(HWND box) {
  auto it = Histories().find(box);
  return it == Histories().end() ? nullptr : &it->second;
}

POINT EllipsePieEnd(int d, int value, int maximum) {
  int r = d / 2;
  int p = maximum > 0 ? (maximum - value) * 100 / maximum : 100;
  double a = 3.14159265358979 * (180.0 - 3.6 * p) / 180.0;
  return POINT{static_cast<LONG>(r + r * std::sin(a)), static_cast<LONG>(r + r * std::cos(a))};
}

bool RegisterMonitorClasses(HINSTANCE instance) {
  // COLOR_BTNFACE + 1 is the Win32 form of a system-colour brush. The chain stops at the first
  // failure, and classes registered before it stay registered.
  HBRUSH face = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  return Register(instance, kEllipseBarClass, EllipseProc, 3, face) &&
         Register(instance, kEquaBoxClass, EquaProc, 1, face) &&
         Register(instance, kGaugeBarClass, GaugeProc, 3, face) &&
         Register(instance, kGraphicBoxClass, GraphicProc, 2, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace memopt
