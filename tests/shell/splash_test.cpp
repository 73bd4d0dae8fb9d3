// The splash window on its own thread: window shape, texts, closing, and the
// pixels it paints for a palette picture and a top-down picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/splash.h"
#include "support/dialogs.h"
#include "support/testenv.h"

namespace {

constexpr int kSplashResource = 414;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// A packed bitmap (header, colours, pixels) as bytes.
using Dib = std::vector<BYTE>;

Dib ResourceDib() {
  Dib dib;
  HGLOBAL picture = LoadSplashPicture(Instance(), kSplashResource);
  if (!picture) return dib;
  const BYTE* data = static_cast<const BYTE*>(GlobalLock(picture));
  if (data) dib.assign(data, data + GlobalSize(picture));
  GlobalUnlock(picture);
  GlobalFree(picture);
  return dib;
}

// The top-down 24-bit copy of the splash picture that the build draws next to splash.bmp.
Dib TopDownFileDib() {
  const char* build = std::getenv("SUITE_BUILD_DIR");
  std::ifstream file(testenv::UnixToWin(std::string(build ? build : ".") + "/art/splash_topdown.bmp"),
                     std::ios::binary);
  Dib bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() <= sizeof(BITMAPFILEHEADER)) return {};
  return Dib(bytes.begin() + sizeof(BITMAPFILEHEADER), bytes.end());
}

HGLOBAL ToGlobal(const Dib& dib) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.empty() ? 1 : dib.size());
  if (block && !dib.empty()) {
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
  }
  return block;
}

BITMAPINFOHEADER HeaderOf(const Dib& dib) {
  BITMAPINFOHEADER header{};
  std::memcpy(&header, dib.data(), sizeof header);
  return header;
}

// The colour of pixel (x, y), counted from the top, of an uncompressed 8- or
// 24-bit picture: decoded here independently of the code under test.
COLORREF PixelOf(const Dib& dib, int x, int y) {
  BITMAPINFOHEADER h = HeaderOf(dib);
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const int row = h.biHeight < 0 ? y : height - 1 - y;
  const int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
  const DWORD colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : h.biClrUsed;
  const BYTE* table = dib.data() + h.biSize;
  const BYTE* pixels = table + colours * 4 + static_cast<size_t>(row) * stride;
  if (h.biBitCount == 8) {
    const BYTE* c = table + pixels[x] * 4;
    return RGB(c[2], c[1], c[0]);
  }
  const BYTE* p = pixels + x * 3;
  return RGB(p[2], p[1], p[0]);
}

// The client area of `window` as painted by its own WM_PAINT, top row first.
struct Capture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The window's client area as it is on screen; by default the whole window is
// repainted first, so that the capture shows a complete paint.
Capture CaptureClient(HWND window, bool repaintFirst = true) {
  Capture out;
  if (repaintFirst) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT client{};
  GetClientRect(window, &client);
  out.width = client.right;
  out.height = client.bottom;
  if (out.width <= 0 || out.height <= 0) return out;

  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), out.width, -out.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, out.width, out.height, source, 0, 0, SRCCOPY);
  GdiFlush();
  const BYTE* p = static_cast<const BYTE*>(bits);
  for (int i = 0; i < out.width * out.height; ++i, p += 4) out.pixels.push_back(RGB(p[2], p[1], p[0]));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return out;
}

// Compares a capture with the picture's own pixels; returns a description of
// the mismatches, empty when every pixel matches.
std::string CompareWithPicture(const Capture& shot, const Dib& dib) {
  int bad = 0;
  std::string first;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.at(x, y) != PixelOf(dib, x, y) && bad++ == 0) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return bad ? std::to_string(bad) + " pixels differ, first at " + first : "";
}

// A started splash and its thread; closes it at the end of the test.
class SplashRun {
public:
  explicit SplashRun(const Dib& dib, DWORD timeoutMs = 0) {
    HGLOBAL picture = ToGlobal(dib);
    window_ = StartSplash(picture, Instance(), timeoutMs);
    GlobalFree(picture);  // the window has its own copy by now
    if (window_) thread_ = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, GetWindowThreadProcessId(window_, nullptr));
  }
  ~SplashRun() {
    if (IsWindow(window_)) PostMessageA(window_, kSplashClose, 0, 0);
    WaitForEnd();
    if (thread_) CloseHandle(thread_);
  }
  SplashRun(const SplashRun&) = delete;
  SplashRun& operator=(const SplashRun&) = delete;

  HWND window() const { return window_; }
  // True when the splash thread has ended with exit code 1.
  bool WaitForEnd() const {
    DWORD code = 0;
    return thread_ && WaitForSingleObject(thread_, 10000) == WAIT_OBJECT_0 && GetExitCodeThread(thread_, &code) &&
           code == 1;
  }

private:
  HWND window_ = nullptr;
  HANDLE thread_ = nullptr;
};

using testenv::WindowText;

TEST(SplashTest, ShowsThePictureCentredOnTopOnItsOwnThreadAndKeepsTheTexts) {
  const Dib dib = ResourceDib();
  ASSERT_GT(dib.size(), sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(8, HeaderOf(dib).biBitCount);
  SplashRun run(dib);
  HWND splash = run.window();
  ASSERT_TRUE(splash);

  char cls[64] = {};
  GetClassNameA(splash, cls, sizeof cls);
  EXPECT_STREQ("SplashScreenClass", cls);
  EXPECT_TRUE(IsWindowVisible(splash));
  EXPECT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(splash, nullptr));
  EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const LONG style = GetWindowLongA(splash, GWL_STYLE);
  EXPECT_EQ(static_cast<LONG>(WS_POPUP | WS_DISABLED | WS_BORDER | WS_THICKFRAME),
            style & static_cast<LONG>(WS_POPUP | WS_DISABLED | WS_BORDER | WS_THICKFRAME | WS_CAPTION | WS_CHILD));
  EXPECT_FALSE(GetParent(splash));

  RECT r{};
  GetWindowRect(splash, &r);
  const int width = HeaderOf(dib).biWidth + GetSystemMetrics(SM_CXSIZEFRAME);
  const int height = HeaderOf(dib).biHeight + GetSystemMetrics(SM_CYSIZEFRAME);
  EXPECT_EQ(width, r.right - r.left);
  EXPECT_EQ(height, r.bottom - r.top);
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - width) / 2, r.left);
  EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - height) / 2, r.top);

  for (const char* text : {"Reading system information...", "Ready.", ""}) {
    SetSplashText(splash, text);
    EXPECT_EQ(text, WindowText(splash));
  }
}

TEST(SplashTest, ClosesOnTheCloseMessageOrItsTimeoutAndIgnoresLaterTexts) {
  const Dib dib = ResourceDib();
  struct Case {
    const char* name;
    DWORD timeoutMs;
    bool postClose;
  } const cases[] = {{"close message", 0, true}, {"timeout", 200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplashRun run(dib, c.timeoutMs);
    HWND splash = run.window();
    ASSERT_TRUE(splash);
    if (c.postClose) {
      EXPECT_TRUE(IsWindow(splash));
      PostMessageA(splash, kSplashClose, 0, 0);
    }
    EXPECT_TRUE(run.WaitForEnd());  // the thread leaves its loop with code 1
    EXPECT_FALSE(IsWindow(splash));
    SetSplashText(splash, "too late");  // does nothing
    EXPECT_FALSE(FindWindowA("SplashScreenClass", nullptr));
  }
}

// The palette picture of the resources and its 24-bit top-down copy show the
// same picture, upright and in the picture's own colours, and the palette
// messages leave the colours as they are.
TEST(SplashTest, PaintsPalettePictureAndTopDownPictureUprightInTheirColours) {
  const Dib palettePicture = ResourceDib();
  const Dib topDown = TopDownFileDib();
  ASSERT_FALSE(topDown.empty()) << "art/splash_topdown.bmp of the build tree";
  ASSERT_EQ(24, HeaderOf(topDown).biBitCount);
  ASSERT_LT(HeaderOf(topDown).biHeight, 0);

  struct Case {
    const char* name;
    const Dib& dib;
  } const cases[] = {{"8-bit bottom-up", palettePicture}, {"24-bit top-down", topDown}};
  std::vector<Capture> shots;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplashRun run(c.dib);
    ASSERT_TRUE(run.window());
    Capture shot = CaptureClient(run.window());
    ASSERT_GT(shot.width, 0);
    ASSERT_GT(shot.height, 0);
    EXPECT_EQ("", CompareWithPicture(shot, c.dib));

    SendMessageA(run.window(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0);
    SendMessageA(run.window(), WM_QUERYNEWPALETTE, 0, 0);
    EXPECT_EQ("", CompareWithPicture(CaptureClient(run.window()), c.dib)) << "after the palette messages";
    shots.push_back(std::move(shot));
  }
  ASSERT_EQ(2u, shots.size());
  EXPECT_TRUE(shots[0].pixels == shots[1].pixels) << "the two files hold the same picture";
  // Upright: the blue picture area is on top, the light text panel at the bottom.
  EXPECT_LT(GetRValue(shots[1].at(10, 5)), 128);
  EXPECT_GT(GetRValue(shots[1].at(10, shots[1].height - 5)), 200);
}

TEST(SplashTest, WritesTheTextOnOneLineCentredAtTheBottomInTheTextColour) {
  const Dib dib = ResourceDib();
  SplashRun run(dib);
  HWND splash = run.window();
  ASSERT_TRUE(splash);
  SendMessageA(splash, kSplashSetTextColor, RGB(255, 0, 0), 1);
  // Letters whose ink is symmetric, so that the ink's centre is the text's
  // centre in any font.
  SetSplashText(splash, "HHHHHHHHHHHHHHHHHHHH");

  // The text is where the capture differs from the picture. The splash paints
  // on its own thread, so capture until its repaint has landed.
  Capture shot;
  int minX, maxX, minY, maxY, red;
  testenv::WaitFor(
      [&] {
        shot = CaptureClient(splash);
        minX = shot.width, maxX = -1, minY = shot.height, maxY = -1, red = 0;
        for (int y = 0; y < shot.height; ++y)
          for (int x = 0; x < shot.width; ++x) {
            COLORREF c = shot.at(x, y);
            if (c == PixelOf(dib, x, y)) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            if (GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60) ++red;
          }
        return red > 20;
      },
      3000);
  ASSERT_GE(maxX, 0) << "no text pixels";
  EXPECT_GT(red, 20) << "text colour";
  EXPECT_NEAR(shot.width / 2, (minX + maxX) / 2, 3);
  EXPECT_GT(maxY, shot.height - 8);
  EXPECT_GT(minY, shot.height - 24);  // one line
  EXPECT_GT(maxX - minX, 60);

  // Without text only the picture shows.
  SetSplashText(splash, "");
  std::string difference;
  testenv::WaitFor([&] { return (difference = CompareWithPicture(CaptureClient(splash), dib)).empty(); }, 3000);
  EXPECT_EQ("", difference);

  // A repaint of a band alone (as a new text asks for) draws that band of the
  // picture in its place, whatever band it is.
  RECT client{};
  GetClientRect(splash, &client);
  for (const RECT band : {RECT{0, client.bottom - 30, client.right, client.bottom}, RECT{20, 40, 120, 90}}) {
    RedrawWindow(splash, &band, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ("", CompareWithPicture(CaptureClient(splash, false), dib)) << band.left << "," << band.top;
  }
}

TEST(SplashTest, RefusesPicturesItCannotShow) {
  Dib tooSmall = ResourceDib();
  ASSERT_FALSE(tooSmall.empty());
  tooSmall.resize(tooSmall.size() / 2);  // pixels cut off
  Dib badDepth = ResourceDib();
  badDepth[14] = 7;  // biBitCount
  Dib tooManyColours = ResourceDib();
  tooManyColours[32] = 0x01, tooManyColours[33] = 0x01;  // biClrUsed 257
  struct Case {
    const char* name;
    Dib dib;
  } const cases[] = {{"header only", Dib(sizeof(BITMAPINFOHEADER) - 1, 0)},
                     {"pixels cut off", tooSmall},
                     {"bits per pixel", badDepth},
                     {"colour count", tooManyColours}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL picture = ToGlobal(c.dib);
    EXPECT_FALSE(StartSplash(picture, Instance()));
    GlobalFree(picture);
  }
  EXPECT_FALSE(StartSplash(nullptr, Instance()));
  EXPECT_FALSE(FindWindowA("SplashScreenClass", nullptr));
}

}  // namespace
