// The splash window: class "SplashScreenClass", run by a thread of its own with
// its own message loop so that it keeps painting while the GUI thread is busy
// building the pages.
//
// The window record (window extra bytes, slot 0) holds the timer, the window's
// own copy of the picture, the text colour and the progress text. The picture
// is a packed device-independent bitmap; it is checked once before the window
// is created, so painting never reads outside the block.
#include "shell/splash.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ui/apilookup.h"
#include "ui/win32_handles.h"

namespace {

constexpr char kSplashClass[] = "SplashScreenClass";
constexpr UINT_PTR kTimeoutTimer = 1;
constexpr DWORD kThreadStack = 2000;
constexpr LONG kMaxPictureSide = 0x7FFF;  // keeps every size computation in range

// ---------------------------------------------------------------------------
// Handle owners.

using win::GdiObject;
using win::MemoryDc;
using win::Selection;
using win::WindowDc;

// Selects and realises a palette in a DC for the guard's lifetime.
class PaletteSelection {
public:
  PaletteSelection(HDC dc, HPALETTE palette)
      : dc_(dc), old_(palette ? SelectPalette(dc, palette, FALSE) : nullptr) {
    if (old_) changed_ = RealizePalette(dc);
  }
  ~PaletteSelection() {
    if (old_) SelectPalette(dc_, old_, FALSE);
  }
  PaletteSelection(const PaletteSelection&) = delete;
  PaletteSelection& operator=(const PaletteSelection&) = delete;
  // Number of system palette entries changed by the realisation.
  UINT changed() const { return changed_ == GDI_ERROR ? 0 : changed_; }

private:
  HDC dc_;
  HPALETTE old_;
  UINT changed_ = 0;
};

// Owns a global memory block.
struct GlobalTraits : win::NullIsNone<HGLOBAL> {
  static void Close(HGLOBAL block) noexcept { GlobalFree(block); }
};
using GlobalBlock = win::Unique<GlobalTraits>;

// Locks a global memory block for the guard's lifetime.
class GlobalView {
public:
  explicit GlobalView(HGLOBAL block)
      : block_(block), data_(block ? GlobalLock(block) : nullptr), size_(data_ ? GlobalSize(block) : 0) {}
  ~GlobalView() {
    if (data_) GlobalUnlock(block_);
  }
  GlobalView(const GlobalView&) = delete;
  GlobalView& operator=(const GlobalView&) = delete;
  const BYTE* data() const { return static_cast<const BYTE*>(data_); }
  BYTE* data() { return static_cast<BYTE*>(data_); }
  SIZE_T size() const { return size_; }

private:
  HGLOBAL block_;
  void* data_;
  SIZE_T size_;
};

// A movable copy of a global memory block; null when it is empty or memory runs out.
HGLOBAL CopyGlobal(HGLOBAL source) {
  GlobalView from(source);
  if (!from.data() || from.size() == 0) return nullptr;
  GlobalBlock copy(GlobalAlloc(GMEM_MOVEABLE, from.size()));
  if (!copy) return nullptr;
  {
    GlobalView to(copy.get());
    if (!to.data()) return nullptr;
    std::memcpy(to.data(), from.data(), from.size());
  }
  return copy.release();
}

// ---------------------------------------------------------------------------
// The picture: facts read from the bitmap header, checked against the block.

struct Picture {
  const BITMAPINFO* info = nullptr;  // header followed by the colour table
  const RGBQUAD* colours = nullptr;
  const void* pixels = nullptr;
  int width = 0;
  int height = 0;  // absolute; a negative header height marks a top-down picture
  int bitCount = 0;
  DWORD colourCount = 0;
};

// Reads the picture at `data`. False when the block is too small for what the
// header announces or the header describes no drawable bitmap.
bool ReadPicture(const BYTE* data, SIZE_T size, Picture& out) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size) return false;
  if (header.biPlanes != 1 || header.biWidth <= 0 || header.biWidth > kMaxPictureSide) return false;
  if (header.biHeight == 0 || header.biHeight > kMaxPictureSide || header.biHeight < -kMaxPictureSide) return false;

  const int bits = header.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;

  DWORD colourCount = header.biClrUsed;
  if (bits <= 8) {
    const DWORD most = 1u << bits;
    if (colourCount == 0) colourCount = most;
    if (colourCount > most) return false;
  } else if (colourCount > 256) {
    return false;
  }

  const bool topDown = header.biHeight < 0;
  const uint64_t width = static_cast<uint64_t>(header.biWidth);
  const uint64_t height = static_cast<uint64_t>(topDown ? -static_cast<int64_t>(header.biHeight) : header.biHeight);
  uint64_t masks = 0;
  uint64_t pixelBytes = 0;
  switch (header.biCompression) {
    case BI_BITFIELDS:
      if (bits != 16 && bits != 32) return false;
      // With the short header the three colour masks follow it.
      if (header.biSize == sizeof(BITMAPINFOHEADER)) masks = 3 * sizeof(DWORD);
      pixelBytes = ((width * bits + 31) / 32) * 4 * height;
      break;
    case BI_RGB:
      pixelBytes = ((width * bits + 31) / 32) * 4 * height;
      break;
    case BI_RLE8:
    case BI_RLE4:
      if (topDown || bits != (header.biCompression == BI_RLE8 ? 8 : 4) || header.biSizeImage == 0) return false;
      pixelBytes = header.biSizeImage;
      break;
    default:
      return false;
  }
  const uint64_t pixelOffset = header.biSize + masks + uint64_t{colourCount} * sizeof(RGBQUAD);
  if (pixelOffset + pixelBytes > size) return false;

  out.info = reinterpret_cast<const BITMAPINFO*>(data);
  out.colours = reinterpret_cast<const RGBQUAD*>(data + header.biSize + masks);
  out.pixels = data + pixelOffset;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.bitCount = bits;
  out.colourCount = colourCount;
  return true;
}

// A logical palette (version 0x300) from the colour table of a picture of 8
// bits per pixel or fewer; null for other pictures.
HPALETTE CreatePicturePalette(const Picture& picture) {
  if (picture.bitCount > 8 || picture.colourCount == 0) return nullptr;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + (picture.colourCount - 1) * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(picture.colourCount);
  for (DWORD i = 0; i < picture.colourCount; ++i) {
    const RGBQUAD& c = picture.colours[i];
    palette->palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
  }
  return CreatePalette(palette);
}

// ---------------------------------------------------------------------------
// The window record.

struct SplashRecord {
  UINT_PTR timer = 0;
  GlobalBlock picture;  // the window's own copy
  COLORREF textColor = 0;
  std::string text;
};

// Handed to the splash thread; the starting thread waits on `ready`, so the
// block stays alive until the thread has set it.
struct StartParams {
  HINSTANCE instance;
  HGLOBAL picture;
  DWORD timeoutMs;
  HWND window;   // written by the thread
  HANDLE ready;  // set by the thread once `window` is written
};

SplashRecord* RecordOf(HWND window) { return reinterpret_cast<SplashRecord*>(GetWindowLongPtrA(window, 0)); }

// Draws the part `area` (client coordinates) of the picture and the progress
// line into `target` through a memory bitmap of that part's size. A new text
// repaints only the band it is drawn in, so only that band is drawn: the
// picture is drawn at its place in a memory bitmap whose origin is moved to
// the band, and the system draws only what falls inside.
void Paint(HWND window, HDC target, const SplashRecord& record, const RECT& area) {
  GlobalView view(record.picture.get());
  Picture picture;
  if (!ReadPicture(view.data(), view.size(), picture)) return;
  RECT part{};
  const RECT whole{0, 0, picture.width, picture.height};
  if (!IntersectRect(&part, &area, &whole)) return;
  const int width = part.right - part.left, height = part.bottom - part.top;

  MemoryDc memory(target);
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, width, height));
  GdiObject<HPALETTE> palette(CreatePicturePalette(picture));
  if (!memory || !bitmap) return;
  Selection bitmapSelection(memory.get(), bitmap.get());
  PaletteSelection targetPalette(target, palette.get());
  PaletteSelection memoryPalette(memory.get(), palette.get());
  SetViewportOrgEx(memory.get(), -part.left, -part.top, nullptr);

  // The header goes to GDI as it is: a negative height makes GDI read the rows
  // top-down, so either kind of picture comes out upright.
  StretchDIBits(memory.get(), 0, 0, picture.width, picture.height, 0, 0, picture.width, picture.height,
                picture.pixels, picture.info, DIB_RGB_COLORS, SRCCOPY);

  if (!record.text.empty()) {
    RECT client{};
    GetClientRect(window, &client);
    Selection font(memory.get(), GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(memory.get(), TRANSPARENT);
    SetTextColor(memory.get(), record.textColor);
    DrawTextA(memory.get(), record.text.c_str(), -1, &client, DT_SINGLELINE | DT_CENTER | DT_BOTTOM | DT_NOPREFIX);
  }

  SetViewportOrgEx(memory.get(), 0, 0, nullptr);
  BitBlt(target, part.left, part.top, width, height, memory.get(), 0, 0, SRCCOPY);
}

// Realises the picture's palette in the window; repaints when a colour changed.
BOOL RealizePicturePalette(HWND window, const SplashRecord& record) {
  GlobalView view(record.picture.get());
  Picture picture;
  if (!ReadPicture(view.data(), view.size(), picture)) return FALSE;
  GdiObject<HPALETTE> palette(CreatePicturePalette(picture));
  if (!palette) return FALSE;
  WindowDc dc(window);
  if (!dc) return FALSE;
  UINT changed = PaletteSelection(dc.get(), palette.get()).changed();
  if (changed) InvalidateRect(window, nullptr, FALSE);
  return changed != 0;
}

// Allocates the record with its copy of the picture and starts the timeout
// timer; -1 (creation fails) when any of them is missing.
LRESULT OnCreate(HWND window, const CREATESTRUCTA& create) {
  const auto& params = *static_cast<const StartParams*>(create.lpCreateParams);
  auto* record = new (std::nothrow) SplashRecord();
  if (!record) return -1;
  record->picture.reset(CopyGlobal(params.picture));
  if (record->picture && params.timeoutMs) record->timer = SetTimer(window, kTimeoutTimer, params.timeoutMs, nullptr);
  if (!record->picture || (params.timeoutMs && !record->timer)) {
    delete record;
    return -1;
  }
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
  return 0;
}

void OnDestroy(HWND window) {
  if (SplashRecord* record = RecordOf(window)) {
    if (record->timer) KillTimer(window, record->timer);
    SetWindowLongPtrA(window, 0, 0);
    delete record;  // frees the text and the picture copy
  }
  if (!GetParent(window)) PostQuitMessage(0);
}

// Marks for repainting the band at the bottom where the progress line is
// drawn (a line of the splash font with room to spare): a new text repaints
// that band, not the whole picture.
void InvalidateTextBand(HWND window) {
  RECT band{};
  GetClientRect(window, &band);
  LOGFONTA font{};
  if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) == sizeof font && font.lfHeight != 0) {
    const LONG line = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    band.top = std::max(band.top, band.bottom - 2 * line - 8);
  }
  InvalidateRect(window, &band, FALSE);
}

// Keeps a copy of the text for painting, and as the window text.
LRESULT OnSetText(HWND window, SplashRecord& record, WPARAM wParam, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  try {
    record.text = text ? text : "";
  } catch (const std::bad_alloc&) {
    record.text.clear();  // no memory for the copy: the picture is shown without text
  }
  InvalidateTextBand(window);
  return DefWindowProcA(window, WM_SETTEXT, wParam, lParam);
}

LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return OnCreate(window, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
  if (message == WM_DESTROY) {
    OnDestroy(window);
    return 0;
  }
  SplashRecord* record = RecordOf(window);
  if (!record) return DefWindowProcA(window, message, wParam, lParam);

  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc) Paint(window, dc, *record, ps.rcPaint);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client{};
      GetClientRect(window, &client);
      Paint(window, reinterpret_cast<HDC>(wParam), *record, client);
      return 0;
    }
    case WM_SETTEXT:
      return OnSetText(window, *record, wParam, lParam);
    case kSplashSetTextColor:
      record->textColor = static_cast<COLORREF>(wParam);
      if (lParam) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kSplashClose:
      DestroyWindow(window);
      return 0;
    case WM_TIMER:
      if (wParam == kTimeoutTimer) {
        DestroyWindow(window);
        return 0;
      }
      break;
    case WM_QUERYNEWPALETTE:
      return RealizePicturePalette(window, *record);
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) != window) RealizePicturePalette(window, *record);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterSplashClass(HINSTANCE instance) {
  WNDCLASSA existing;
  if (GetClassInfoA(instance, kSplashClass, &existing)) return true;
  WNDCLASSA wc{};
  wc.style = 0;
  wc.lpfnWndProc = SplashProc;
  wc.cbWndExtra = sizeof(SplashRecord*);
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = kSplashClass;
  return RegisterClassA(&wc) != 0;
}

// Centres `window` on its parent's client area, or on the screen without a parent.
void Centre(HWND window) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (HWND parent = GetParent(window)) {
    GetClientRect(parent, &area);
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
  }
  RECT own{};
  GetWindowRect(window, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CreateSplashWindow(StartParams& params) {
  Picture picture;
  {
    GlobalView view(params.picture);
    if (!ReadPicture(view.data(), view.size(), picture)) return nullptr;
  }
  HWND window = CreateWindowExA(WS_EX_TOPMOST, kSplashClass, "", WS_POPUP | WS_DISABLED | WS_BORDER | WS_THICKFRAME, 0,
                                0, picture.width + GetSystemMetrics(SM_CXSIZEFRAME),
                                picture.height + GetSystemMetrics(SM_CYSIZEFRAME), nullptr, nullptr, params.instance,
                                &params);
  if (!window) return nullptr;
  Centre(window);
  // Shown without taking activation: the window is disabled and takes no
  // input, and activating it would only make the main window take activation
  // back across threads a moment later.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  return window;
}

// The splash takes no typing: its thread needs no input-method window or
// context, which the system would otherwise create with the thread's first
// window. The input-method library is used only when the system has loaded it.
void DisableInputMethodForThisThread() {
  using DisableIme = BOOL(WINAPI*)(DWORD);
  if (auto disable = win::LookupApi<DisableIme>(GetModuleHandleA("imm32.dll"), "ImmDisableIME")) disable(0);
}

DWORD WINAPI SplashThread(LPVOID parameter) {
  auto* params = static_cast<StartParams*>(parameter);
  DisableInputMethodForThisThread();
  HWND window = CreateSplashWindow(*params);
  params->window = window;
  SetEvent(params->ready);  // `params` belongs to the starting thread from here on
  if (!window) return 0;

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 1;
}

}  // namespace

HGLOBAL LoadSplashPicture(HINSTANCE instance, int resourceId) {
  HRSRC info = FindResourceA(instance, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (!info) return nullptr;
  const DWORD size = SizeofResource(instance, info);
  HGLOBAL loaded = LoadResource(instance, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0) return nullptr;

  GlobalBlock copy(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!copy) return nullptr;
  {
    GlobalView to(copy.get());
    if (!to.data()) return nullptr;
    std::memcpy(to.data(), data, size);
  }
  return copy.release();
}

HWND StartSplash(HGLOBAL picture, HINSTANCE instance, DWORD timeoutMs) {
  if (!RegisterSplashClass(instance)) return nullptr;

  win::Handle ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!ready) return nullptr;
  StartParams params{instance, picture, timeoutMs, nullptr, ready.get()};
  win::Handle thread(CreateThread(nullptr, kThreadStack, SplashThread, &params, 0, nullptr));
  if (!thread) return nullptr;

  // Wait for the ready flag. Messages sent to this thread's windows while the
  // splash is created and activated are handled meanwhile, so neither thread
  // waits for the other. Should the thread end without reporting, give up.
  const HANDLE waits[2] = {ready.get(), thread.get()};
  for (;;) {
    DWORD result = MsgWaitForMultipleObjects(2, waits, FALSE, INFINITE, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0) return params.window;
    if (result != WAIT_OBJECT_0 + 2) return nullptr;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void SetSplashText(HWND splash, const char* text) {
  if (splash && IsWindow(splash)) SendMessageA(splash, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}
