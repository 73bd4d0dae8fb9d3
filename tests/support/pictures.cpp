/*
 * Captures screen pixels into 24-bit BMP files. The window overload turns a window into its screen
 * rectangle, or the whole screen for null, and hands that to the rectangle overload. That overload
 * copies the pixels into a DIB section and writes file header, info header and rows through
 * WriteTextFile. SaveShot redraws and pumps messages before saving into a folder that
 * PictureFolder takes from an environment variable.
 */
#include "support/pictures.h"

#include <cstdlib>

#include "support/testenv.h"

namespace testenv {

bool SavePicture(HWND window, const std::string& file) {
  // Without a window the rectangle covers the primary screen from its origin.
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (window) GetWindowRect(window, &r);
  return SavePicture(r, file);
}

bool SavePicture(const RECT& r, const std::string& file) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // A positive height makes the rows bottom-up, and BI_RGB at 24 bits needs no palette, so pixels
  // follow the headers directly.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    // Each BMP row is padded to a multiple of 4 bytes. Worked: w = 10 gives 30 + 3 = 33, masked to
    // 32.
    const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u, size = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + size;
    std::string data(reinterpret_cast<const char*>(&header), sizeof header);
    data.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    data.append(static_cast<const char*>(bits), size);
    ok = WriteTextFile(file, data);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

std::string PictureFolder(const char* variable, const std::string& below) {
  const char* value = getenv(variable);
  // An unset or empty variable gives an empty folder, which makes SaveShot do nothing.
  if (!value || !*value) return std::string();
  std::string folder = UnixToWin(value);
  return below.empty() ? folder : folder + "\\" + below;
}

void SaveShot(HWND window, const std::string& folder, const std::string& name, DWORD settleMs) {
  if (folder.empty() || !IsWindow(window)) return;
  CreateDirectoryA(folder.c_str(), nullptr);
  // Invalidate and repaint now, then pump messages, so the capture shows the finished painting
  // rather than a stale frame.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  PumpMessages(settleMs);
  SavePicture(window, folder + "\\" + name + ".bmp");
}

}  // namespace testenv
