// "ButtonExClass": the owner-painted button of the pages and the hub.
//
// One instance record per window (window extra bytes), four pens shared by all
// buttons, and two flags ("held", "inside") shared by all buttons because there
// is only one mouse drag at a time. Painting goes through a memory DC.
#include "ui/buttonex.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ui/win32_handles.h"

// Linker-provided symbol at the start of this module's image; its address serves as the HINSTANCE
// for the class, the buttons and their tooltips.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// ---------------------------------------------------------------------------
// GDI owners.

using Pen = win::GdiObject<HPEN>;
using Brush = win::GdiObject<HBRUSH>;
using Bitmap = win::GdiObject<HBITMAP>;
using win::ScreenDc;
using win::Selection;

using Text = std::unique_ptr<char[]>;

// An owned copy of `text`; null when `text` is null or the allocation fails
// (`ok` tells which).
Text CopyText(const char* text, bool& ok) {
  // A null `text` is not a failure: the result is null with `ok` true, which OnCreate and
  // OnSetText treat as no text.
  ok = true;
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  // With nothrow an allocation failure gives null instead of an exception, reported through `ok`.
  Text copy(new (std::nothrow) char[length + 1]);
  if (!copy) {
    ok = false;
    return nullptr;
  }
  std::memcpy(copy.get(), text, length + 1);
  return copy;
}

// ---------------------------------------------------------------------------
// Instance record of one button, plus the tooltip window and the
// button-face colour the bitmaps were last matched against.

struct ButtonRecord {
  // Client size, set at WM_CREATE and on each WM_SIZE; painting, layout and the push-button hit
  // test use it.
  int width = 0;
  int height = 0;
  Text text;  // null for image-only buttons
  // Owned copy of the tooltip text, replaced by SetButtonTip only after the tooltip accepted the
  // new text.
  Text tip;
  // Window style cached at creation and kept in step by WM_STYLECHANGED; every look and behaviour
  // decision reads it.
  DWORD style = 0;
  COLORREF textColor = 0;
  // bkColor and bkBrush change together in every handler; the brush fills the face and is freed
  // with the record.
  COLORREF bkColor = 0;
  Brush bkBrush;
  // Set by BXM_SETBKCOLOR so that a system colour change keeps the chosen background.
  bool customColor = false;
  // Not owned: the default font, the stock GUI font or whatever WM_SETFONT gave.
  HFONT font = nullptr;
  HBITMAP bitmap[2] = {};  // normal, pressed (not owned)
  HICON icon[2] = {};      // normal, pressed (not owned)
  // hot: the cursor is over a flat or toggle button that is not pressed.
  bool hot = false;
  // idle: a flat or toggle button shows no frame unless checked (see ChooseFrame).
  bool idle = true;
  // Toggle state; set by a click, cleared only by ReleaseToggleSiblings.
  bool checked = false;
  // A button-down arrived here and neither a button-up, a leave nor a capture loss has ended it
  // yet.
  bool pressed = false;
  bool focused = false;
  bool disabled = false;
  // Kept for the tooltip and for recolouring the bitmaps.
  HWND tipWindow = nullptr;
  COLORREF faceColor = 0;
};

// ---------------------------------------------------------------------------
// Process-wide state.

struct SharedPens {
  // Shared by every button; shadow and highlight follow the system colours, black and white are
  // fixed for BXS_STRONG.
  Pen shadow, highlight, black, white;
  // Colours the pens were made with, compared on each Refresh so a pen is only recreated when its
  // system colour changed.
  COLORREF shadowColor = CLR_INVALID;
  COLORREF highlightColor = CLR_INVALID;

  // (Re)creates the system-colour pens when their colours changed.
  void Refresh() {
    COLORREF sh = GetSysColor(COLOR_BTNSHADOW), hl = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (!shadow || sh != shadowColor) {
      shadow.reset(CreatePen(PS_SOLID, 1, sh));
      shadowColor = sh;
    }
    if (!highlight || hl != highlightColor) {
      highlight.reset(CreatePen(PS_SOLID, 1, hl));
      highlightColor = hl;
    }
    if (!black) black.reset(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    if (!white) white.reset(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  }
};

SharedPens g_pens;
// Set once the class is registered and the pens made; later EnsureClass calls return at once.
bool g_registered = false;
// Parent of every button CreateButtonEx makes; SetButtonExOwner must run first.
HWND g_owner = nullptr;
// Font given to each new button; null means the stock GUI font.
HFONT g_defaultFont = nullptr;
bool g_held = false;    // the left button went down on a button
bool g_inside = false;  // ... and the cursor is inside that button

// Fixed colours of the BXS_ROUNDED look; the three-element arrays are bevel lines from the outside
// in, with separate sets for a focused button.
constexpr COLORREF kRoundedText = 0x5A3228;
constexpr COLORREF kRoundedBack = 0xEFF3F3;
constexpr COLORREF kRoundedOutline = 0x908782;
constexpr COLORREF kCornerGrey = 0x808080;
constexpr COLORREF kBevel[3] = {0xC5D0D6, 0xD6DFE2, 0xE6EBEC};
constexpr COLORREF kFocusRaised[3] = {0xD4A399, 0xEEC5AD, 0xEBE0C1};
constexpr COLORREF kFocusSunken[3] = {0xD4A399, 0xEEC5AD, 0xEEC5AD};
constexpr COLORREF kDisabledText = 0x808080;

HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

bool IsRounded(DWORD style) { return style & BXS_ROUNDED; }
// Toggle and flat buttons share the hover handling: capture while the cursor is over them, plus
// the hot and idle flags.
bool IsFlat(DWORD style) { return style & (BXS_TOGGLE | BXS_FLAT); }
bool IsImageOnly(DWORD style) { return style & (BXS_IMAGEONLY | BXS_IMAGEONLY2); }

// The record pointer lives in the window's extra bytes at offset 0; it is null before WM_CREATE
// and after WM_NCDESTROY.
ButtonRecord* RecordOf(HWND hwnd) {
  return reinterpret_cast<ButtonRecord*>(GetWindowLongPtrA(hwnd, 0));
}

bool IsButtonEx(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // Windows of other processes are refused because their extra bytes would not hold a pointer into
  // this process.
  if (pid != GetCurrentProcessId()) return false;
  char name[32];
  if (!GetClassNameA(hwnd, name, sizeof name)) return false;
  // Class names compare without case, as the system does.
  return lstrcmpiA(name, kButtonExClass) == 0;
}

// The record of a ButtonExClass window of this process, else null.
ButtonRecord* ButtonRecordOf(HWND hwnd) { return IsButtonEx(hwnd) ? RecordOf(hwnd) : nullptr; }

// The ButtonExClass children of `parent`, in z-order.
std::vector<HWND> ButtonChildren(HWND parent) {
  // Only children that already have a record are returned, so callers can use RecordOf without a
  // null check.
  std::vector<HWND> out;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsButtonEx(child) && RecordOf(child)) out.push_back(child);
  return out;
}

// The background is not erased (FALSE); `now` paints at once through UpdateWindow instead of
// waiting for WM_PAINT.
void Repaint(HWND hwnd, bool now) {
  InvalidateRect(hwnd, nullptr, FALSE);
  if (now) UpdateWindow(hwnd);
}

// Sent, not posted: the parent's handler runs before this returns and may destroy the button.
void SendClick(HWND hwnd) {
  SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
               reinterpret_cast<LPARAM>(hwnd));
}

// A click as the keyboard and the mnemonics make it: down at (10, 10), a
// 100 ms pause, up at (10, 10).
void ClickAt10(HWND hwnd) {
  // Goes through the normal mouse handlers so the press is drawn and the click fires as for the
  // mouse; the 100 ms pause keeps the pressed look visible.
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  Sleep(100);
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
}

// Takes client coordinates, as in mouse messages, and tests them against the window rectangle, so
// a border counts as inside.
bool PointInWindowRect(HWND hwnd, int x, int y) {
  POINT pt = {x, y};
  ClientToScreen(hwnd, &pt);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  return PtInRect(&rc, pt) != FALSE;
}

// ---------------------------------------------------------------------------
// Bitmap recolouring on a system colour change.

DWORD ToDibPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Replaces every pixel of exactly `from` with `to` in place, keeping the top byte; the bitmap is
// not owned, so every user of the same handle sees the change.
void RecolorBitmap(HBITMAP bitmap, COLORREF from, COLORREF to) {
  BITMAP bm;
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  ScreenDc screen;
  // A partial read leaves the bitmap untouched.
  if (GetDIBits(screen.get(), bitmap, 0, bm.bmHeight, pixels.data(), &info, DIB_RGB_COLORS) != bm.bmHeight)
    return;
  // A COLORREF holds 0x00BBGGRR but a 32-bit DIB pixel read as a DWORD is 0x00RRGGBB: RGB(1, 2, 3)
  // is 0x030201 as a COLORREF and 0x010203 here.
  const DWORD old = ToDibPixel(from), now = ToDibPixel(to);
  bool changed = false;
  for (DWORD& p : pixels) {
    if ((p & 0xFFFFFF) == old) {
      p = (p & 0xFF000000) | now;
      changed = true;
    }
  }
  // Written back only when some pixel matched.
  if (changed) SetDIBits(screen.get(), bitmap, 0, bm.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
}

// ---------------------------------------------------------------------------
// Painting.

enum class Frame { None, Raised, Thin, Sunken };

// Toggle: no frame while unchecked and idle, raised while hot, else sunken. Flat: thin while hot,
// none while idle, else sunken. Plain buttons are sunken only while this press is held with the
// cursor inside.
Frame ChooseFrame(const ButtonRecord& r) {
  if (r.style & BXS_TOGGLE) {
    if (!r.checked && r.idle) return Frame::None;
    return r.hot ? Frame::Raised : Frame::Sunken;
  }
  if (r.style & BXS_FLAT) {
    if (r.hot) return Frame::Thin;
    if (r.idle) return Frame::None;
    return Frame::Sunken;
  }
  return (r.pressed && g_held && g_inside) ? Frame::Sunken : Frame::Raised;
}

// The brush behind the corners of a rounded button: the parent's class brush.
HBRUSH ParentBrush(HWND hwnd) {
  // The class brush may be a system colour index plus one, which FillRect accepts as well;
  // COLOR_BTNFACE + 1 when the parent has none.
  HWND parent = GetParent(hwnd);
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(GetClassLongPtrA(parent, GCLP_HBRBACKGROUND)) : nullptr;
  return brush ? brush : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

void FillBackground(HWND hwnd, const ButtonRecord& r, HDC dc) {
  RECT rc = {0, 0, r.width, r.height};
  if (IsRounded(r.style)) {
    // The corners outside the rounded shape take the parent's background.
    FillRect(dc, &rc, ParentBrush(hwnd));
    Selection pen(dc, GetStockObject(NULL_PEN));
    Selection brush(dc, r.bkBrush.get());
    RoundRect(dc, 0, 0, r.width + 1, r.height + 1, 8, 8);  // a null pen leaves out the last row and column
  } else {
    FillRect(dc, &rc, r.bkBrush.get());
  }
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  // LineTo leaves out the end point, so a line to x = w ends at the last column w - 1.
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Top and left in `topLeft`, bottom and right in `bottomRight`, one pixel wide.
void DrawEdges(HDC dc, int w, int h, HPEN topLeft, HPEN bottomRight) {
  {
    // Scoped so the first pen is deselected before the second is selected.
    Selection pen(dc, topLeft);
    Line(dc, 0, h - 1, 0, 0);
    Line(dc, 0, 0, w, 0);
  }
  Selection pen(dc, bottomRight);
  // The bottom row starts at x = 1 because pixel (0, h - 1) already belongs to the top-left pen's
  // left line.
  Line(dc, 1, h - 1, w, h - 1);
  Line(dc, w - 1, 0, w - 1, h - 1);
}

void DrawRoundedFrame(HDC dc, int w, int h, bool sunken, bool focusColours) {
  // Below 8 by 8 pixels no frame is drawn, only the background.
  if (w < 8 || h < 8) return;
  {
    // Declared before its Selection, so the pen is put back out of the DC before it is deleted;
    // the loop below keeps the same order.
    Pen outline(CreatePen(PS_SOLID, 1, kRoundedOutline));
    Selection pen(dc, outline.get());
    Selection brush(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, 0, 0, w, h, 6, 6);
  }
  const COLORREF* bevel = focusColours ? (sunken ? kFocusSunken : kFocusRaised) : kBevel;
  for (int i = 0; i < 3; ++i) {  // from the outside in
    Pen pen(CreatePen(PS_SOLID, 1, bevel[i]));
    Selection use(dc, pen.get());
    // Sunken buttons get the bevel on the top and left, raised ones on the bottom and right.
    // Example for a raised w = 20, i = 0: the bottom line runs along y = h - 2 from x = 2 to x =
    // 18.
    if (sunken) {
      Line(dc, 2, 1 + i, w - 2, 1 + i);  // top
      Line(dc, 1 + i, 2, 1 + i, h - 2);  // left
    } else {
      Line(dc, 2, h - 2 - i, w - 1 - i, h - 2 - i);  // bottom
      Line(dc, w - 2 - i, 2, w - 2 - i, h - 2 - i);  // right
    }
  }
  // Grey pixels round off the four inner corners; two more in the outer bevel colour follow.
  SetPixel(dc, 1, 1, kCornerGrey);
  SetPixel(dc, w - 2, 1, kCornerGrey);
  SetPixel(dc, 1, h - 2, kCornerGrey);
  SetPixel(dc, w - 2, h - 2, kCornerGrey);
  if (sunken) {
    SetPixel(dc, w - 3, h - 2, kBevel[0]);
    SetPixel(dc, w - 2, h - 3, kBevel[0]);
  } else {
    SetPixel(dc, 2, 1, kBevel[0]);
    SetPixel(dc, 1, 2, kBevel[0]);
  }
}

// Draws the frame; returns the content offset (1 for a sunken frame).
int DrawFrame(const ButtonRecord& r, HDC dc, Frame frame) {
  const int w = r.width, h = r.height;
  if (frame == Frame::None) return 0;
  const bool sunken = frame == Frame::Sunken;
  // BXS_PUSHFRAME takes precedence over the rounded and plain looks.
  if (r.style & BXS_PUSHFRAME) {
    RECT rc = {0, 0, w, h};
    // Thin is the hover frame of flat buttons.
    if (frame == Frame::Thin) {
      DrawEdge(dc, &rc, BDR_RAISEDINNER, BF_RECT);
    } else {
      DrawFrameControl(dc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (sunken ? DFCS_PUSHED : 0));
      RECT inner = {2, 2, w - 2, h - 2};  // keep the button's own background colour
      if (inner.right > inner.left && inner.bottom > inner.top) FillRect(dc, &inner, r.bkBrush.get());
    }
  } else if (IsRounded(r.style)) {
    const bool focusColours = (r.style & BXS_FOCUSLOOK) && r.focused;
    DrawRoundedFrame(dc, w, h, sunken, focusColours);
  } else {
    // BXS_STRONG draws in pure white and black; otherwise the shared system highlight and shadow
    // pens are used.
    const bool strong = r.style & BXS_STRONG;
    HPEN light = strong ? g_pens.white.get() : g_pens.highlight.get();
    HPEN dark = strong ? g_pens.black.get() : g_pens.shadow.get();
    if (sunken) DrawEdges(dc, w, h, dark, light);
    else DrawEdges(dc, w, h, light, dark);
  }
  // Sunken content moves one pixel right and down.
  return sunken ? 1 : 0;
}

// The handles are HBITMAP or HICON depending on `icon`; `size` is zero when there is no normal
// image.
struct Image {
  HANDLE normal = nullptr;
  HANDLE pressed = nullptr;
  bool icon = false;
  SIZE size = {0, 0};
};

SIZE IconSize(HICON icon) {
  SIZE size = {0, 0};
  ICONINFO info;
  // GetIconInfo creates copies of the icon's bitmaps; the Bitmap owners delete them on return.
  if (!GetIconInfo(icon, &info)) return size;
  Bitmap color(info.hbmColor), mask(info.hbmMask);
  BITMAP bm;
  if (color && GetObjectA(color.get(), sizeof bm, &bm)) {
    size = {bm.bmWidth, bm.bmHeight};
  } else if (mask && GetObjectA(mask.get(), sizeof bm, &bm)) {
    size = {bm.bmWidth, bm.bmHeight / 2};  // monochrome icon: AND and XOR masks stacked
  }
  return size;
}

Image PickImage(const ButtonRecord& r) {
  Image image;
  // An icon is drawn with BXS_ICON, or without BXS_BITMAP when an icon is set; otherwise the
  // bitmaps are.
  image.icon = (r.style & BXS_ICON) || (!(r.style & BXS_BITMAP) && r.icon[0]);
  if (image.icon) {
    image.normal = r.icon[0];
    image.pressed = r.icon[1];
    if (r.icon[0]) image.size = IconSize(r.icon[0]);
  } else {
    image.normal = r.bitmap[0];
    image.pressed = r.bitmap[1];
    BITMAP bm;
    if (r.bitmap[0] && GetObjectA(r.bitmap[0], sizeof bm, &bm)) image.size = {bm.bmWidth, bm.bmHeight};
  }
  if (!image.normal) image.size = {0, 0};
  return image;
}

void DrawContent(const ButtonRecord& r, HDC dc, int offset, bool sunken) {
  const int w = r.width, h = r.height;
  Selection font(dc, r.font ? r.font : GetStockObject(DEFAULT_GUI_FONT));
  const UINT state = r.disabled ? DSS_DISABLED : DSS_NORMAL;

  // 1. Text size, measured without the '&' characters.
  const char* text = (!IsImageOnly(r.style) && r.text && r.text[0]) ? r.text.get() : nullptr;
  SIZE ts = {0, 0};
  if (text) {
    // The ampersands only mark mnemonics and are not drawn, so they are left out of the
    // measurement.
    std::string plain;
    for (const char* p = text; *p; ++p)
      if (*p != '&') plain += *p;
    GetTextExtentPoint32A(dc, plain.c_str(), static_cast<int>(plain.size()), &ts);
  }
  // 2. Image size.
  const Image image = PickImage(r);
  const SIZE is = image.size;

  // 3. Positions.
  int ix = 0, iy = 0, tx = 0, ty = 0;
  if (IsImageOnly(r.style)) {
    ix = (w - is.cx) / 2;
    iy = (h - is.cy) / 2;
  } else if (r.style & BXS_TEXTTOP) {
    // Text 8 pixels from the top, image 8 pixels from the bottom.
    tx = (w - ts.cx) / 2;
    ty = 8;
    ix = (w - is.cx) / 2;
    iy = h - 8 - is.cy;
  } else if (r.style & BXS_IMAGETOP) {
    // Image 10 pixels from the top, text 8 pixels from the bottom.
    ix = (w - is.cx) / 2;
    iy = 10;
    tx = (w - ts.cx) / 2;
    ty = h - 8 - ts.cy;
  } else {
    // The 10-pixel gap only separates an image from text. Example with w = 100, a 16-pixel image
    // and 40-pixel text: start (100 - 66) / 2 = 17, image at 17, text at 43; BXS_TEXTLEFT gives
    // text at 17 and image at 67.
    const int gap = (image.normal && text) ? 10 : 0;
    const int start = (w - (is.cx + gap + ts.cx)) / 2;
    if (r.style & BXS_TEXTLEFT) {
      tx = start;
      ix = start + ts.cx + gap;
    } else {
      ix = start;
      tx = start + is.cx + gap;
    }
    iy = (h - is.cy) / 2;
    ty = (h - ts.cy) / 2;
  }

  // 4. and 5. Image, then text, with the state-drawing call.
  if (image.normal) {
    const UINT kind = image.icon ? DST_ICON : DST_BITMAP;
    // The pressed image is used only while sunken, at a fixed one-pixel shift with zero size, so
    // DrawState takes the image's own size.
    if (sunken && image.pressed)
      DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(image.pressed), 0, ix + 1, iy + 1, 0, 0,
                 kind | state);
    else
      DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(image.normal), 0, ix + offset, iy + offset,
                 is.cx, is.cy, kind | state);
  }
  if (text) {
    // Disabled text is grey; the text is drawn on an opaque background in bkColor.
    SetTextColor(dc, r.disabled ? kDisabledText : r.textColor);
    SetBkColor(dc, r.bkColor);
    SetBkMode(dc, OPAQUE);
    // DST_PREFIXTEXT underlines the mnemonic letter instead of drawing the ampersand.
    DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), static_cast<WPARAM>(std::strlen(text)),
               tx + offset, ty + offset, ts.cx, ts.cy, DST_PREFIXTEXT | state);
  }

  // 6. Focus rectangle for non-rounded buttons with the focus look.
  if (!IsRounded(r.style) && (r.style & BXS_FOCUSLOOK) && r.focused && w > 8 && h > 8) {
    // Inset 4 pixels; only drawn above 8 by 8 so the rectangle is not empty.
    RECT focus = {4, 4, w - 4, h - 4};
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
  }
}

// Background, frame, then content, all into the memory bitmap, which reaches `target` in one
// BitBlt.
void PaintTo(HWND hwnd, const ButtonRecord& r, HDC target) {
  if (r.width <= 0 || r.height <= 0) return;
  // A memory DC with a bitmap compatible with `target`, for flicker-free painting.
  win::MemoryDc memory(target);
  // If the memory DC failed, no bitmap is made and the Selection stays empty.
  Bitmap canvas(memory ? CreateCompatibleBitmap(target, r.width, r.height) : nullptr);
  Selection drawOnCanvas(memory.get(), canvas.get());
  HDC dc = drawOnCanvas ? memory.get() : target;  // without memory: straight, with flicker
  FillBackground(hwnd, r, dc);
  const Frame frame = ChooseFrame(r);
  // The frame decides the content offset, so it is drawn before the content.
  const int offset = DrawFrame(r, dc, frame);
  DrawContent(r, dc, offset, frame == Frame::Sunken);
  if (dc != target) BitBlt(target, 0, 0, r.width, r.height, dc, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------
// Message handlers.

BOOL OnNcCreate(HWND hwnd, CREATESTRUCTA* cs) {
  if (cs->style & BXS_ROUNDED) {  // the rounded look removes the border style
    cs->style &= ~WS_BORDER;
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(cs->style));
  }
  // DefWindowProcA stores the window text and returns TRUE; a FALSE result would end the creation.
  return static_cast<BOOL>(DefWindowProcA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(cs)));
}

LRESULT OnCreate(HWND hwnd, const CREATESTRUCTA* cs) {
  // With nothrow, running out of memory fails the creation with -1 instead of throwing out of the
  // window procedure.
  auto* r = new (std::nothrow) ButtonRecord();
  if (!r) return -1;
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(r));  // freed at WM_NCDESTROY, also after a failure
  RECT client;
  GetClientRect(hwnd, &client);
  r->width = client.right;
  r->height = client.bottom;
  r->style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  // The face colour at creation, the starting point for bitmap recolouring.
  r->faceColor = GetSysColor(COLOR_BTNFACE);
  r->textColor = RGB(0, 0, 0);
  r->bkColor = r->faceColor;
  // Rounded buttons use their fixed text and background colours.
  if (IsRounded(r->style)) {
    r->textColor = kRoundedText;
    r->bkColor = kRoundedBack;
  }
  r->bkBrush.reset(CreateSolidBrush(r->bkColor));
  if (!r->bkBrush) return -1;
  r->font = g_defaultFont ? g_defaultFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  r->idle = true;
  // A button created with WS_DISABLED starts in the disabled look.
  r->disabled = (r->style & WS_DISABLED) != 0;
  if (IsImageOnly(r->style)) {
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));  // the window text is not kept
  } else if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
    bool ok;
    r->text = CopyText(cs->lpszName, ok);
    if (!ok) return -1;
  }
  return 0;
}

void OnDestroy(HWND hwnd, ButtonRecord* r) {
  // The tooltip has no owner, so nothing else destroys it.
  if (r->tipWindow) {
    DestroyWindow(r->tipWindow);
    r->tipWindow = nullptr;
  }
  // If this button held the drag, the shared flags are cleared so no other button sees a drag
  // still going.
  if (r->pressed) g_held = g_inside = false;
  if (GetCapture() == hwnd) ReleaseCapture();
}

LRESULT OnSetText(HWND hwnd, ButtonRecord* r, const char* text) {
  // Image-only buttons drop any text and report success without passing it to the system.
  if (IsImageOnly(r->style)) {
    r->text.reset();
    return TRUE;
  }
  bool ok;
  Text copy = CopyText(text, ok);
  if (!ok) return FALSE;  // the old text stays
  r->text = std::move(copy);
  DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));  // the system's copy, for other processes
  Repaint(hwnd, true);
  return TRUE;
}

LRESULT OnGetText(const ButtonRecord* r, WPARAM count, char* buffer) {
  // count includes the terminator: for "Apply" and count 4 the buffer gets "App" and 3 is
  // returned; count 0 writes nothing.
  if (!buffer || count == 0) return 0;
  const char* text = r->text ? r->text.get() : "";
  size_t length = std::strlen(text);
  if (length > count - 1) length = count - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<LRESULT>(length);
}

void OnSize(HWND hwnd, ButtonRecord* r, int width, int height) {
  r->width = width;
  r->height = height;
  // The tooltip's area follows the new client rectangle.
  if (r->tipWindow) {
    TTTOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = hwnd;
    ti.uId = 0;
    GetClientRect(hwnd, &ti.rect);
    SendMessageA(r->tipWindow, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

LRESULT OnSetBkColor(HWND hwnd, ButtonRecord* r, COLORREF color) {
  // Rounded buttons keep their fixed background; 0 is also returned when the colour is unchanged
  // or the brush fails, 1 on a change.
  if (IsRounded(r->style) || color == r->bkColor) return 0;
  // The new brush is made before the old one is replaced, so a failure leaves the button as it
  // was.
  Brush brush(CreateSolidBrush(color));
  if (!brush) return 0;
  r->bkBrush = std::move(brush);
  r->bkColor = color;
  r->customColor = true;
  Repaint(hwnd, false);
  return 1;
}

void OnSetImage(HWND hwnd, ButtonRecord* r, WPARAM kind, LPARAM image) {
  // wParam 0 sets bitmaps, 1 icons, anything else is ignored. The first call fills the normal
  // slot, every later one the pressed slot: images A, B, C give normal A and pressed C. Nothing is
  // copied or owned.
  if (kind == 0) {
    r->bitmap[r->bitmap[0] ? 1 : 0] = reinterpret_cast<HBITMAP>(image);
  } else if (kind == 1) {
    r->icon[r->icon[0] ? 1 : 0] = reinterpret_cast<HICON>(image);
  } else {
    return;
  }
  Repaint(hwnd, false);
}

void OnClearImages(HWND hwnd, ButtonRecord* r, WPARAM kind) {
  // Empties both slots, so the next BXM_SETIMAGE fills the normal slot again.
  if (kind == 0) r->bitmap[0] = r->bitmap[1] = nullptr;
  else if (kind == 1) r->icon[0] = r->icon[1] = nullptr;
  else return;
  Repaint(hwnd, false);
}

void OnSysColorChange(HWND hwnd, ButtonRecord* r) {
  // Each button's message refreshes the shared pens; Refresh only recreates a pen whose colour
  // changed.
  g_pens.Refresh();
  const COLORREF oldFace = r->faceColor, newFace = GetSysColor(COLOR_BTNFACE);
  // A rounded button's pastel background is part of its look, not the face colour.
  if (!r->customColor && !IsRounded(r->style) && r->bkColor != newFace) {
    Brush brush(CreateSolidBrush(newFace));
    if (brush) {
      r->bkBrush = std::move(brush);
      r->bkColor = newFace;
    }
  }
  // Unless BXS_KEEPCOLORS, pixels of the old face colour are repainted in the new one; a bitmap in
  // both slots is recoloured once, since a second pass would find nothing left to change.
  if (!(r->style & BXS_KEEPCOLORS) && oldFace != newFace) {
    RecolorBitmap(r->bitmap[0], oldFace, newFace);
    if (r->bitmap[1] != r->bitmap[0]) RecolorBitmap(r->bitmap[1], oldFace, newFace);
  }
  // Recorded after recolouring, so the next change maps from this colour.
  r->faceColor = newFace;
  Repaint(hwnd, false);
}

// Releases every other toggle-group button of the same parent.
void ReleaseToggleSiblings(HWND hwnd) {
  // The group is every toggle button of the same parent: checking one unchecks all the others,
  // radio style.
  for (HWND sibling : ButtonChildren(GetParent(hwnd))) {
    if (sibling == hwnd) continue;
    ButtonRecord* s = RecordOf(sibling);
    if (!(s->style & BXS_TOGGLE)) continue;
    s->checked = false;
    s->idle = true;
    Repaint(sibling, false);
  }
}

void OnLButtonDown(HWND hwnd, ButtonRecord* r) {
  // A disabled button does not start a press.
  if (r->disabled) return;
  g_held = g_inside = true;
  // Flat and toggle buttons normally hold the capture from hovering; clearing hot and idle makes
  // ChooseFrame draw them sunken. Push buttons capture here to keep getting moves and the
  // button-up outside.
  if (IsFlat(r->style)) {
    r->hot = false;
    r->idle = false;
  } else {
    SetCapture(hwnd);
  }
  r->pressed = true;
  Repaint(hwnd, true);
}

void OnMouseMove(HWND hwnd, ButtonRecord* r, int x, int y) {
  // Push buttons only track whether the held cursor is inside, repainting on each crossing so the
  // frame pops up and goes back down.
  if (!IsFlat(r->style)) {
    if (g_held && r->pressed) {
      const bool inside = x >= 0 && y >= 0 && x < r->width && y < r->height;
      if (inside != g_inside) {
        g_inside = inside;
        Repaint(hwnd, true);
      }
    }
    return;
  }
  // Flat and toggle buttons use the capture for hover: it is taken on entering, so the move that
  // leaves is still seen here.
  if (!PointInWindowRect(hwnd, x, y)) {
    // Leaving: a drag off the button cancels its click.
    if (r->pressed) g_held = g_inside = false;
    r->hot = false;
    r->pressed = false;
    // A checked toggle button stays framed after the cursor leaves.
    r->idle = !r->checked;
    if (GetCapture() == hwnd) ReleaseCapture();
    Repaint(hwnd, true);
  } else if (GetCapture() != hwnd) {
    // Entering. A button that is already pressed (a button-down without a
    // preceding move) only takes the capture; it does not become hot.
    SetCapture(hwnd);
    if (!r->pressed) {
      r->hot = true;
      r->idle = false;
    }
    Repaint(hwnd, true);
  }
}

void OnLButtonUp(HWND hwnd, ButtonRecord* r, int x, int y) {
  bool fire = false;
  if (r->style & BXS_TOGGLE) {
    // Only an unchecked toggle button reacts; clicking a checked one changes nothing and sends no
    // command.
    if (r->pressed && !r->checked) {
      ReleaseToggleSiblings(hwnd);
      fire = !r->hot;
      r->checked = true;
      r->idle = false;
    }
  } else if (r->style & BXS_FLAT) {
    if (r->pressed) {
      fire = !r->hot;
      const bool over = GetCapture() == hwnd;  // a keyboard click leaves it idle
      r->hot = over;
      r->idle = !over;
    }
  } else {
    const bool wasPressed = r->pressed;
    // A push button fires only if the press began here and the cursor is still inside; g_inside
    // comes from the last mouse move.
    fire = wasPressed && g_held && g_inside;
    if (GetCapture() == hwnd) ReleaseCapture();
    // A release over the button gives it the focus.
    if (wasPressed && PointInWindowRect(hwnd, x, y)) SetFocus(hwnd);
  }
  // The shared flags are cleared for every style.
  g_held = g_inside = false;
  r->pressed = false;  // before the command: its handler may destroy the button
  Repaint(hwnd, true);
  if (fire) SendClick(hwnd);
}

void OnCaptureChanged(HWND hwnd, ButtonRecord* r, HWND newCapture) {
  // Taking the capture itself is not a loss.
  if (newCapture == hwnd) return;
  if (IsFlat(r->style)) {
    // Nothing to undo when the button was neither hot nor pressed, as after the leave path in
    // OnMouseMove released it.
    if (!r->hot && !r->pressed) return;
    r->hot = false;
    if (r->pressed) g_held = g_inside = false;
    r->pressed = false;
    r->idle = !r->checked;
    Repaint(hwnd, false);
  } else if (r->pressed) {
    // The mouse was taken away during a drag (another window, a cancel-mode
    // message, Alt+F4): the click is cancelled.
    r->pressed = false;
    g_held = g_inside = false;
    Repaint(hwnd, false);
  }
}

// Walks the siblings in z-order, wrapping at the ends, to the first visible, enabled tab stop of
// the same parent; null when the walk comes back to this button. Example: siblings A, B, C with B
// focused: Tab tries C, then wraps to A.
HWND NextTabStop(HWND hwnd, bool backwards) {
  HWND parent = GetParent(hwnd);
  const UINT step = backwards ? GW_HWNDPREV : GW_HWNDNEXT;
  const UINT wrap = backwards ? GW_HWNDLAST : GW_HWNDFIRST;
  HWND candidate = GetWindow(hwnd, step);
  if (!candidate) candidate = GetWindow(hwnd, wrap);
  while (candidate && candidate != hwnd) {
    const LONG style = GetWindowLongA(candidate, GWL_STYLE);
    if (GetParent(candidate) == parent && (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
      return candidate;
    HWND next = GetWindow(candidate, step);
    candidate = next ? next : GetWindow(candidate, wrap);
  }
  return nullptr;
}

void OnKeyUp(HWND hwnd, WPARAM key, LPARAM lParam) {
  // Space and Enter click on key-up through the same synthetic mouse press.
  if (key == VK_SPACE || key == VK_RETURN) {
    ClickAt10(hwnd);
  } else if (key == VK_TAB && (GetWindowLongA(hwnd, GWL_STYLE) & WS_TABSTOP)) {
    // A negative GetKeyState means Shift is down, so the focus moves backwards.
    HWND next = NextTabStop(hwnd, GetKeyState(VK_SHIFT) < 0);
    // With no other tab stop the key-up goes on to the parent.
    if (next) SetFocus(next);
    else SendMessageA(GetParent(hwnd), WM_KEYUP, key, lParam);
  }
}

// The ButtonExClass siblings (this button included) whose mnemonic is `key`.
std::vector<HWND> MnemonicButtons(HWND hwnd, unsigned key) {
  std::vector<HWND> out;
  for (HWND sibling : ButtonChildren(GetParent(hwnd))) {
    const ButtonRecord* s = RecordOf(sibling);
    const LONG style = GetWindowLongA(sibling, GWL_STYLE);
    if (!s->text || !(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
    // Only the first '&' counts, and the byte after it must equal `key` exactly, with no case
    // folding here.
    const char* amp = std::strchr(s->text.get(), '&');
    if (amp && static_cast<unsigned char>(amp[1]) == key) out.push_back(sibling);
  }
  return out;
}

unsigned UpperChar(WPARAM ch) {
  // CharUpperA treats a pointer whose high word is zero as a single character and returns it
  // uppercased in the low word.
  UINT_PTR c = static_cast<unsigned char>(ch);
  return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(CharUpperA(reinterpret_cast<LPSTR>(c)))) & 0xFF;
}

bool OnSysKeyUp(HWND hwnd, WPARAM key) {
  // Every matching visible, enabled sibling is focused and clicked in z-order; the result tells
  // ButtonExProc whether to swallow the key.
  std::vector<HWND> matches = MnemonicButtons(hwnd, static_cast<unsigned>(key));
  for (HWND button : matches) {
    if (!IsWindow(button)) continue;  // an earlier click may have destroyed it
    SetFocus(button);
    ClickAt10(button);
  }
  return !matches.empty();
}

LRESULT CALLBACK ButtonExProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) return OnNcCreate(hwnd, reinterpret_cast<CREATESTRUCTA*>(lParam));
  if (msg == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<CREATESTRUCTA*>(lParam));
  // Before WM_CREATE stores the record and after WM_NCDESTROY there is none, so such messages get
  // default handling.
  ButtonRecord* r = RecordOf(hwnd);
  if (!r) return DefWindowProcA(hwnd, msg, wParam, lParam);

  switch (msg) {
    case WM_NCDESTROY:
      // The slot is cleared first so any message arriving after this finds no record.
      SetWindowLongPtrA(hwnd, 0, 0);
      delete r;  // the brush, the text copies and the record
      return 0;
    case WM_DESTROY:
      OnDestroy(hwnd, r);
      return 0;
    case WM_SETTEXT:
      return OnSetText(hwnd, r, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
      return OnGetText(r, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
      return r->text ? static_cast<LRESULT>(std::strlen(r->text.get())) : 0;
    case WM_SETFONT:
      // The font is not taken over; LOWORD(lParam) is the redraw flag.
      r->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Repaint(hwnd, false);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(r->font);
    case WM_ENABLE:
      // The disabled look follows EnableWindow.
      r->disabled = !wParam;
      Repaint(hwnd, false);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus look (focus rectangle or focus bevel colours) needs an immediate repaint.
      r->focused = msg == WM_SETFOCUS;
      Repaint(hwnd, true);
      return 0;
    case WM_SIZE:
      OnSize(hwnd, r, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_STYLECHANGED:
      // Only the normal style is mirrored; extended style changes are ignored.
      if (wParam == static_cast<WPARAM>(GWL_STYLE))
        r->style = reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew;
      return 0;
    case BXM_SETBKCOLOR:
      return OnSetBkColor(hwnd, r, static_cast<COLORREF>(lParam));
    case BXM_GETBKCOLOR:
      return static_cast<LRESULT>(r->bkColor);
    case BXM_SETIMAGE:
      OnSetImage(hwnd, r, wParam, lParam);
      return 0;
    case BXM_CLEARIMAGES:
      OnClearImages(hwnd, r, wParam);
      return 0;
    case BXM_GETCHECK:
      return r->checked ? BST_CHECKED : BST_UNCHECKED;
    case WM_SYSCOLORCHANGE:
      OnSysColorChange(hwnd, r);
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 tells the system the background is done; WM_PAINT then paints everything again
      // through the memory DC.
      FillBackground(hwnd, *r, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintTo(hwnd, *r, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      // Paints into a caller's DC, for printing or drawing the button into another image.
      PaintTo(hwnd, *r, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(hwnd, r);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, r, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(hwnd, r, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(hwnd, r, reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_KEYUP:
      OnKeyUp(hwnd, wParam, lParam);
      return 0;
    case WM_SYSKEYUP:
      if (OnSysKeyUp(hwnd, wParam)) return 0;
      break;
    case WM_SYSCHAR:
      // A mnemonic of a sibling button: no menu lookup (and no beep) for it.
      if (!MnemonicButtons(hwnd, UpperChar(wParam)).empty()) return 0;
      break;
    case WM_SYSKEYDOWN:
      // Alt+F4 (bit 29 is the Alt flag) releases any capture, cancelling a drag through
      // WM_CAPTURECHANGED, and then goes to default handling; every other system key-down is
      // swallowed.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        ReleaseCapture();
        break;  // default handling closes the top-level window
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool EnsureClass() {
  if (g_registered) return true;
  // Initialises the common controls, tooltips included, before the first button is made.
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES |
                                              ICC_COOL_CLASSES | ICC_INTERNET_CLASSES | ICC_PAGESCROLLER_CLASS |
                                              ICC_NATIVEFNTCTL_CLASS | ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
  if (!InitCommonControlsEx(&icc)) {  // older comctl32 versions refuse the newer bits
    icc.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES;
    InitCommonControlsEx(&icc);
  }
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = 0;
  wc.lpfnWndProc = ButtonExProc;
  // Room for the record pointer at offset 0.
  wc.cbWndExtra = sizeof(ButtonRecord*);
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kButtonExClass;
  // An already registered class counts as success.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // The pens are made once the class exists; later colour changes refresh them through each
  // button.
  g_pens.Refresh();
  g_registered = true;
  return true;
}

}  // namespace

void SetButtonExOwner(HWND owner) { g_owner = owner; }

void SetButtonExDefaultFont(HFONT font) { g_defaultFont = font; }

// Returns null until SetButtonExOwner has set a live owner, or when the class cannot be
// registered. WS_CHILD is always added, and `id` becomes the control id sent with BN_CLICKED.
HWND CreateButtonEx(const char* text, DWORD style, int x, int y, int width, int height, int id) {
  if (!g_owner || !IsWindow(g_owner)) return nullptr;
  if (!EnsureClass()) return nullptr;
  DWORD windowStyle = style | WS_CHILD;
  // BXS_ROUNDED drops WS_BORDER here as well as in WM_NCCREATE.
  if (style & BXS_ROUNDED) windowStyle &= ~WS_BORDER;
  return CreateWindowExA(0, kButtonExClass, text, windowStyle, x, y, width, height, g_owner,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

int SetButtonTip(HWND button, const char* text) {
  // -1 for windows that are not ButtonExClass windows of this process or have no record.
  ButtonRecord* r = ButtonRecordOf(button);
  if (!r) return -1;
  bool ok;
  // Null text becomes an empty tip; the copy is kept only after the tooltip has accepted it.
  Text copy = CopyText(text ? text : "", ok);
  if (!ok) return -1;
  // The focus is remembered and put back at the end if it moved during the tooltip calls.
  HWND focus = GetFocus();
  TTTOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;  // understood by comctl32 version 5 as well
  // TTF_SUBCLASS lets the tooltip watch the button's mouse messages itself.
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = button;
  ti.uId = 0;
  ti.hinst = Instance();
  ti.lpszText = copy.get();
  GetClientRect(button, &ti.rect);
  if (r->tipWindow) {
    // An existing tooltip only gets the new text.
    SendMessageA(r->tipWindow, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  } else {
    // The tooltip has no owner (the button destroys it): a window that owns
    // top-most popups is placed below them when it is made top-most itself,
    // so the program's window could never stay on top.
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               Instance(), nullptr);
    if (!tip) return -1;
    if (!SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti))) {
      DestroyWindow(tip);
      return -1;
    }
    // A maximum width makes long tips wrap at 300 pixels.
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 300);
    r->tipWindow = tip;
  }
  r->tip = std::move(copy);
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
  return 0;
}

// Goes through WM_SETTEXT so the text is copied, handed to the system and repainted; 0 on success,
// -1 for a foreign window or a failed copy.
int SetButtonText(HWND button, const char* text) {
  if (!ButtonRecordOf(button)) return -1;
  return SendMessageA(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? 0 : -1;
}
