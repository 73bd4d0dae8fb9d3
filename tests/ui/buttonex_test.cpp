// In-process window tests of "ButtonExClass". A real top-level owner
// window receives the buttons' WM_COMMAND messages; the buttons are driven
// with mouse and keyboard messages in client coordinates.
//
// Mouse messages are sent, not posted, and no messages are pumped in the
// middle of a drag: Wine queues synthetic mouse moves at the real cursor
// position, which would reach a button that holds the capture.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "support/testenv.h"
#include "ui/buttonex.h"
#include "ui/helpers.h"

namespace {

struct Command {
  int id;
  HWND from;
};

std::vector<Command> g_commands;
int g_closeRequests = 0;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      g_commands.push_back({LOWORD(wParam), reinterpret_cast<HWND>(lParam)});
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        ++g_closeRequests;
        return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kPush = 0;
constexpr DWORD kFlat = BXS_FLAT;
constexpr DWORD kToggle = BXS_TOGGLE;

// Defaults to (10, 10), which is inside every button Make creates (80 x 30 unless sized). The
// message is sent, so the button has handled the press before the next step runs.
void Down(HWND b, int x = 10, int y = 10) { SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
void Move(HWND b, int x, int y) { SendMessageA(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
void Up(HWND b, int x = 10, int y = 10) { SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
// A press and release at the same point with no move between, the same as the "push, no move" drag
// case.
void Click(HWND b) {
  Down(b);
  Up(b);
}

// The buffer is filled with '#' so that a missing terminator would show. A count of 0 still
// allocates one byte so buf.data() is valid, and it yields an empty string. Otherwise the returned
// character count is used as the length: "Hello World" with count 6 gives n = 5 and "Hello".
std::string TextOf(HWND b, int count = 256) {
  std::vector<char> buf(count > 0 ? count : 1, '#');
  LRESULT n = SendMessageA(b, WM_GETTEXT, count, reinterpret_cast<LPARAM>(buf.data()));
  return count > 0 ? std::string(buf.data(), n) : std::string();
}

// A 32-bit top-down DIB the button paints into with WM_PRINTCLIENT.
class Canvas {
public:
  // A negative height makes the DIB top-down, so the first row in bits_ is the top row, the same
  // order Pixels() returns. At 32 bits each pixel is exactly one DWORD.
  Canvas(int w, int h) : w_(w), h_(h) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // Drawing into the memory DC lands in bits_ once the DIB section is selected into it.
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
  }
  // The original bitmap is put back before the DIB is deleted, because a bitmap still selected
  // into a DC should not be deleted.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  // Copies are forbidden because two copies would free the same DC and bitmap twice.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // Clearing to black first stops pixels the button leaves untouched from carrying over from the
  // previous rendering. GdiFlush makes batched GDI drawing finish before bits_ is read.
  void Render(HWND b) {
    PatBlt(dc_, 0, 0, w_, h_, BLACKNESS);
    SendMessageA(b, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
  }
  // GetPixel returns a COLORREF, so results compare directly with RGB() values and the literal
  // colours in the tests.
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  bool Contains(COLORREF c) const { return Count(c, {0, 0, w_, h_}) > 0; }
  // How many pixels of `r` have colour `c`.
  int Count(COLORREF c, const RECT& r) const {
    // The rectangle is half-open: right and bottom are excluded, so {0, 0, w_, h_} covers the
    // whole canvas exactly.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
  // The raw pixels, row by row, to compare two renderings.
  std::vector<DWORD> Pixels() const {
    // The raw DWORDs are in memory byte order, not COLORREF order, so they are only compared with
    // other Pixels() results, never with a colour.
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits_);
    return std::vector<DWORD>(p, p + w_ * h_);
  }

private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  // Points into memory owned by the DIB section, and it goes away with bmp_.
  void* bits_ = nullptr;
};

// A solid bitmap of one colour (not owned by the button: the test frees it).
HBITMAP SolidBitmap(int size, COLORREF color) { return CreateSolidBitmap(size, size, color); }

// Selects the bitmap into a temporary DC only long enough to read one pixel, then deselects it so
// the caller can still use and delete the bitmap.
COLORREF BitmapPixel(HBITMAP bmp, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// CreateIconIndirect copies the bitmaps it is given, so both are deleted right away and the caller
// owns only the icon (freed with DestroyIcon).
HICON SolidIcon(int size, COLORREF color) {
  HBITMAP colorBmp = SolidBitmap(size, color);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);  // all zero: opaque
  ICONINFO ii = {TRUE, 0, 0, mask, colorBmp};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(colorBmp);
  DeleteObject(mask);
  return icon;
}

// One visible owner window for the whole suite: under Xvfb without a window
// manager, Wine waits about two seconds when a mapped top-level window goes.
class ButtonExTest : public ::testing::Test {
protected:
  // Runs once per suite. If creating the owner fails, s_owner stays null and the ASSERT in every
  // SetUp fails. COLOR_BTNFACE + 1 is the Windows convention for a system-colour class brush.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "ButtonExTestOwner";
    RegisterClassA(&wc);
    s_owner = CreateWindowExA(0, "ButtonExTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  static void TearDownTestSuite() {
    DestroyWindow(s_owner);
    s_owner = nullptr;
  }
  // The owner must be set before any Make, since CreateButtonEx returns null without one (see
  // CreateNeedsAnOwner). The global recorders are reset so each test counts only its own commands.
  void SetUp() override {
    ASSERT_NE(s_owner, nullptr);
    owner_ = s_owner;
    SetButtonExOwner(owner_);
    g_commands.clear();
    g_closeRequests = 0;
  }
  // Releases capture first so a button left holding the mouse by a failed test does not keep it.
  // Children are collected before any is destroyed, because destroying while walking GW_HWNDNEXT
  // would break the walk. Pending messages are then pumped so none reach the next test.
  void TearDown() override {
    ReleaseCapture();
    std::vector<HWND> children;
    for (HWND c = GetWindow(owner_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND c : children) DestroyWindow(c);
    SetButtonExOwner(nullptr);
    testenv::PumpMessages(0);
  }
  // Buttons are laid out in a column 40 px apart unless placed explicitly.
  HWND Make(const char* text, DWORD style, int id, int w = 80, int h = 30) {
    HWND b = CreateButtonEx(text, style | kVisible, 10, 10 + 40 * count_++, w, h, id);
    EXPECT_NE(b, nullptr) << text;
    return b;
  }
  // Counts commands with this id from any sender.
  static int Fired(int id) {
    int n = 0;
    for (const Command& c : g_commands) n += c.id == id;
    return n;
  }

  static HWND s_owner;
  HWND owner_ = nullptr;
  int count_ = 0;
};

HWND ButtonExTest::s_owner = nullptr;

// SetUp has already set an owner; clearing it must make creation fail. TearDown clears it again
// anyway.
TEST_F(ButtonExTest, CreateNeedsAnOwner) {
  SetButtonExOwner(nullptr);
  EXPECT_EQ(CreateButtonEx("x", kVisible, 0, 0, 10, 10, 1), nullptr);
}

// A second button is made so the test shows the click reaches only the clicked button's id.
TEST_F(ButtonExTest, PushClickFiresOnceWithItsId) {
  HWND other = Make("Other", kPush, 41);
  HWND b = Make("Go", kPush, 42);
  Click(b);
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].id, 42);
  EXPECT_EQ(g_commands[0].from, b);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), b);  // released inside: the focus moves to the button
  EXPECT_EQ(Fired(41), 0);
  (void)other;
}

// Press at (10, 10), move through `moves`, release at the last point.
struct DragCase {
  // Label for SCOPED_TRACE, also used as the button's caption.
  const char* name;
  DWORD style;
  std::vector<POINT> moves;
  // Expected number of WM_COMMANDs, 0 or 1.
  int fires;
};

TEST_F(ButtonExTest, DragsFireOrCancel) {
  // For an 80 x 30 button, `off` lies past the right edge, `offLeft` lies left of the client area,
  // and `in` lies inside it.
  const POINT off = {200, 10}, offLeft = {-5, 10}, in = {30, 12};
  const DragCase cases[] = {
      {"push, no move", kPush, {}, 1},
      {"push, move inside", kPush, {in}, 1},
      {"push, drag off", kPush, {off}, 0},
      {"push, drag off left", kPush, {offLeft}, 0},
      {"push, off and back", kPush, {off, in}, 1},
      {"flat, no move", kFlat, {}, 1},
      {"flat, move inside", kFlat, {in}, 1},
      {"flat, drag off", kFlat, {off}, 0},
      {"flat, off and back", kFlat, {off, in}, 0},  // leaving cancels
      {"toggle, move inside", kToggle, {in}, 1},
      {"toggle, drag off", kToggle, {off}, 0},
  };
  // Pre-incremented, so the first case uses id 101 and each case gets its own button and id.
  int id = 100;
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND b = Make(c.name, c.style, ++id);
    // Cleared per case, so the size check below counts only this button's commands.
    g_commands.clear();
    Down(b);
    // Starts at the press point, so a case with no moves releases where it pressed.
    POINT last = {10, 10};
    for (POINT p : c.moves) {
      Move(b, p.x, p.y);
      last = p;
    }
    Up(b, last.x, last.y);
    EXPECT_EQ(Fired(id), c.fires);
    EXPECT_EQ(g_commands.size(), static_cast<size_t>(c.fires));
    // Releases capture so one case cannot carry capture into the next.
    ReleaseCapture();
  }
}

TEST_F(ButtonExTest, ToggleGroupChecksOneAndNeverRefires) {
  HWND t[3];
  for (int i = 0; i < 3; ++i) t[i] = Make("Page", kToggle | BXS_ICON | BXS_IMAGETOP, 500 + i);
  HWND push = Make("Push", kPush, 600);
  // Bit i is set when t[i] reports BST_CHECKED; only t[1] checked gives 0b010.
  auto checkedMask = [&] {
    int mask = 0;
    for (int i = 0; i < 3; ++i)
      if (SendMessageA(t[i], BXM_GETCHECK, 0, 0) == BST_CHECKED) mask |= 1 << i;
    return mask;
  };
  EXPECT_EQ(checkedMask(), 0);

  Click(t[1]);
  EXPECT_EQ(Fired(501), 1);
  EXPECT_EQ(checkedMask(), 0b010);

  Click(t[2]);
  EXPECT_EQ(Fired(502), 1);
  EXPECT_EQ(checkedMask(), 0b100);

  Click(t[2]);  // a checked toggle never fires again
  EXPECT_EQ(Fired(502), 1);
  EXPECT_EQ(checkedMask(), 0b100);

  Click(push);  // other buttons do not touch the group
  EXPECT_EQ(checkedMask(), 0b100);
  EXPECT_EQ(SendMessageA(push, BXM_GETCHECK, 0, 0), BST_UNCHECKED);
  // One command each from t[1], the first click on t[2], and push.
  EXPECT_EQ(g_commands.size(), 3u);
}

// Six buttons, one for each style and key pair, each with a fresh id from 701.
TEST_F(ButtonExTest, SpaceAndEnterKeyUpClick) {
  const DWORD styles[] = {kPush, kFlat, kToggle};
  const WPARAM keys[] = {VK_SPACE, VK_RETURN};
  int id = 700;
  for (DWORD style : styles) {
    for (WPARAM key : keys) {
      SCOPED_TRACE(testing::Message() << "style " << style << " key " << key);
      HWND b = Make("Key", style, ++id);
      g_commands.clear();
      SendMessageA(b, WM_KEYDOWN, key, 0);
      EXPECT_EQ(g_commands.size(), 0u);  // the key-up clicks
      // 0xC0000001 is a repeat count of 1 with the previous-state and transition bits set, as in a
      // real key-up. The 'A' key-up afterwards must not click.
      SendMessageA(b, WM_KEYUP, key, 0xC0000001);
      EXPECT_EQ(Fired(id), 1);
      SendMessageA(b, WM_KEYUP, 'A', 0xC0000001);
      EXPECT_EQ(g_commands.size(), 1u);
    }
  }
}

// Tab from A skips B (no tab stop) and D (not visible) and lands on C. From C it wraps back to A.
TEST_F(ButtonExTest, TabMovesToTheNextTabStopSibling) {
  HWND a = Make("A", BXS_TABSTOP, 1);
  HWND plain = Make("B", 0, 2);
  HWND c = Make("C", BXS_TABSTOP, 3);
  // Created directly without kVisible, so it is the only hidden button; x 200 keeps it out of the
  // column.
  HWND hidden = CreateButtonEx("D", BXS_TABSTOP, 200, 10, 80, 30, 4);  // not visible: skipped
  ASSERT_NE(hidden, nullptr);

  SetFocus(a);
  ASSERT_EQ(GetFocus(), a);
  SendMessageA(a, WM_KEYUP, VK_TAB, 0xC0000001);
  EXPECT_EQ(GetFocus(), c);
  SendMessageA(c, WM_KEYUP, VK_TAB, 0xC0000001);
  EXPECT_EQ(GetFocus(), a);  // wraps round

  SetFocus(plain);  // without the tab-stop bit Tab does nothing
  SendMessageA(plain, WM_KEYUP, VK_TAB, 0xC0000001);
  EXPECT_EQ(GetFocus(), plain);
  EXPECT_EQ(g_commands.size(), 0u);
}

// The Alt key-up can arrive at any sibling; the button whose '&' letter equals the key code is
// clicked and takes the focus.
TEST_F(ButtonExTest, AltMnemonicClicksTheMatchingSibling) {
  HWND save = Make("&Save", kPush, 10);
  Make("&save", kPush, 11);  // lower case after '&': never matches a key code
  HWND open = Make("Open", kPush, 12);
  HWND exitButton = Make("&Exit", kFlat, 13);
  Make("&Hidden", kPush, 14);
  // Looks the button up by its control id, the id passed to Make.
  ShowWindow(GetDlgItem(owner_, 14), SW_HIDE);

  // 0xE0000001 adds the context-code bit (Alt held) to the key-up bits.
  SendMessageA(open, WM_SYSKEYUP, 'S', 0xE0000001);
  EXPECT_EQ(Fired(10), 1);
  EXPECT_EQ(Fired(11), 0);
  EXPECT_EQ(GetFocus(), save);

  SendMessageA(save, WM_SYSKEYUP, 'E', 0xE0000001);
  EXPECT_EQ(Fired(13), 1);
  EXPECT_EQ(GetFocus(), exitButton);

  SendMessageA(save, WM_SYSKEYUP, 'H', 0xE0000001);  // hidden buttons do not answer
  // 'Q' matches no caption, so only Save and Exit have fired.
  SendMessageA(save, WM_SYSKEYUP, 'Q', 0xE0000001);
  EXPECT_EQ(g_commands.size(), 2u);
}

TEST_F(ButtonExTest, SystemKeysAreSwallowedExceptAltF4) {
  HWND b = Make("B", kPush, 1);
  // A system key-down with Alt held must return 0 and raise no close request.
  EXPECT_EQ(SendMessageA(b, WM_SYSKEYDOWN, 'S', 0x20000001), 0);
  // Gives any posted close request time to arrive before checking that none came.
  testenv::PumpMessages(50);
  EXPECT_EQ(g_closeRequests, 0);
  SendMessageA(b, WM_SYSKEYDOWN, VK_F4, 0x20000001);
  // Alt+F4 must reach the owner as an SC_CLOSE request. It may arrive later, so this waits up to 2
  // seconds. OwnerProc counts the request and swallows it.
  EXPECT_TRUE(testenv::WaitFor([] { return g_closeRequests > 0; }, 2000));
  EXPECT_EQ(g_commands.size(), 0u);
}

struct ColourCase {
  const char* name;
  DWORD style;
  COLORREF set;
  // Whether BXM_SETBKCOLOR changes what BXM_GETBKCOLOR reports afterwards.
  bool taken;
};

TEST_F(ButtonExTest, BackgroundColourMessages) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const ColourCase cases[] = {
      {"plain", 0, 0x123456, true},
      {"flat", kFlat, 0x00FF00, true},
      {"rounded", 0x10160, 0x123456, false},
      {"rounded, no icon", 0x10120, 0x00FF00, false},
  };
  int id = 0;
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND b = Make(c.name, c.style, ++id);
    // A button with BXS_ROUNDED starts with the fixed colour 0xEFF3F3; every other button starts
    // with the system face colour.
    const COLORREF initial = (c.style & BXS_ROUNDED) ? 0xEFF3F3 : face;
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(b, BXM_GETBKCOLOR, 0, 0)), initial);
    SendMessageA(b, BXM_SETBKCOLOR, 0, c.set);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(b, BXM_GETBKCOLOR, 0, 0)), c.taken ? c.set : initial);
  }
}

// Each image-only style drops the creation text. SetButtonText reports success but leaves the text
// empty.
TEST_F(ButtonExTest, ImageOnlyButtonsKeepNoText) {
  const DWORD styles[] = {BXS_IMAGEONLY, BXS_IMAGEONLY2, BXS_IMAGEONLY2 | BXS_ICON};
  for (DWORD style : styles) {
    SCOPED_TRACE(style);
    HWND b = Make("Caption", style, 1);
    EXPECT_EQ(SendMessageA(b, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetWindowTextLengthA(b), 0);
    EXPECT_EQ(SetButtonText(b, "New"), 0);
    EXPECT_EQ(SendMessageA(b, WM_GETTEXTLENGTH, 0, 0), 0);
  }
}

// WM_GETTEXT with count n copies at most n - 1 characters plus a terminator. So count 1 gives "",
// count 11 gives "Hello Worl", and count 12 or more gives all 11 characters.
TEST_F(ButtonExTest, SetAndGetTextTruncatesByCount) {
  HWND b = Make("Start", kPush, 1);
  EXPECT_EQ(TextOf(b), "Start");
  ASSERT_EQ(SetButtonText(b, "Hello World"), 0);
  struct {
    int count;
    const char* expected;
  } cases[] = {{0, ""}, {1, ""}, {6, "Hello"}, {11, "Hello Worl"}, {12, "Hello World"}, {100, "Hello World"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(TextOf(b, c.count), c.expected);
  }
  EXPECT_EQ(SendMessageA(b, WM_GETTEXTLENGTH, 0, 0), 11);
  char buf[4] = {'#', '#', '#', '#'};
  // Count 3 into a 4-byte buffer must write "He" and a terminator only, returning 2.
  EXPECT_EQ(SendMessageA(b, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buf)), 2);
  EXPECT_STREQ(buf, "He");
  // SetWindowTextA goes through WM_SETTEXT, so the button's own text handling must accept it.
  EXPECT_TRUE(SetWindowTextA(b, "Via SetWindowText"));
  EXPECT_EQ(TextOf(b), "Via SetWindowText");
}

// A STATIC child, a null handle and the owner window are all refused with -1. The static keeps its
// text "s", so SetButtonText did not fall back to setting it.
TEST_F(ButtonExTest, HelpersRefuseOtherWindows) {
  HWND stat = CreateWindowExA(0, "STATIC", "s", WS_CHILD, 0, 0, 10, 10, owner_, nullptr, nullptr, nullptr);
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(SetButtonTip(stat, "tip"), -1);
  EXPECT_EQ(SetButtonText(stat, "text"), -1);
  EXPECT_EQ(SetButtonTip(nullptr, "tip"), -1);
  EXPECT_EQ(SetButtonText(nullptr, "text"), -1);
  EXPECT_EQ(SetButtonTip(owner_, "tip"), -1);
  char buf[8];
  GetWindowTextA(stat, buf, sizeof buf);
  EXPECT_STREQ(buf, "s");
}

// Compares the class name case-insensitively with the tooltip class. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectTips(HWND hwnd, LPARAM out) {
  char name[64];
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpiA(name, TOOLTIPS_CLASSA) == 0) reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
  return TRUE;
}

// EnumThreadWindows lists the non-child windows of the current thread, which is where popup
// tooltips appear.
std::vector<HWND> ThreadTips() {
  std::vector<HWND> tips;
  EnumThreadWindows(GetCurrentThreadId(), CollectTips, reinterpret_cast<LPARAM>(&tips));
  return tips;
}

TEST_F(ButtonExTest, TooltipIsCreatedUpdatedAndDestroyed) {
  HWND focus = Make("Focus", kPush, 1);
  HWND b = Make("Tip", kPush, 2);
  SetFocus(focus);
  // Other tooltips may already exist on this thread, so counts are taken relative to this one.
  const size_t before = ThreadTips().size();
  ASSERT_EQ(SetButtonTip(b, "First tip"), 0);
  EXPECT_EQ(GetFocus(), focus);
  std::vector<HWND> tips = ThreadTips();
  ASSERT_EQ(tips.size(), before + 1);
  HWND tip = nullptr;
  for (HWND t : tips)
    if (SendMessageA(t, TTM_GETTOOLCOUNT, 0, 0) == 1) tip = t;
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP);
  EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & TTS_NOPREFIX);
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);

  char text[80] = "";
  TTTOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.hwnd = b;
  // Looks the tool up by the button window with uId 0, so SetButtonTip is expected to register it
  // that way.
  ti.uId = 0;
  ti.lpszText = text;
  SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, "First tip");

  // The second call must reuse the tooltip: the count stays at before + 1.
  ASSERT_EQ(SetButtonTip(b, "Second tip"), 0);  // the same tooltip, new text
  EXPECT_EQ(ThreadTips().size(), before + 1);
  text[0] = '\0';
  SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, "Second tip");

  // Destroying the button must also destroy its tooltip.
  DestroyWindow(b);
  EXPECT_FALSE(IsWindow(tip));
}

TEST_F(ButtonExTest, FontDefaultsAndMessages) {
  HWND b = Make("Font", kPush, 1);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(b, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT));
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  // Applies to buttons created from here on. Resetting to null right after creating c shows that c
  // keeps the font it was created with.
  SetButtonExDefaultFont(font);
  HWND c = Make("Font", kPush, 2);
  SetButtonExDefaultFont(nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)), font);
  SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(b, WM_GETFONT, 0, 0)), font);
  // The buttons go before the font is deleted, so none holds a deleted font.
  DestroyWindow(b);
  DestroyWindow(c);
  DeleteObject(font);
}

// Both mouse and keyboard clicks are ignored while disabled. Re-enabling makes the same button
// fire again.
TEST_F(ButtonExTest, DisabledButtonDoesNotFire) {
  HWND b = Make("Off", kPush, 1);
  EnableWindow(b, FALSE);
  Click(b);
  SendMessageA(b, WM_KEYUP, VK_SPACE, 0xC0000001);
  EXPECT_EQ(g_commands.size(), 0u);
  EnableWindow(b, TRUE);
  Click(b);
  EXPECT_EQ(Fired(1), 1);
}

// Every style the programs use and the other frames, rendered in the idle,
// focused, pressed, released, hot and disabled states: a press must show, a
// release must put the look back (a toggle stays down), and a disabled button
// must lose its text colour and its image colours.
TEST_F(ButtonExTest, PaintsEveryStyleAndState) {
  // Two distinct colours, so pixel counts tell whether the icon or the bitmap was drawn.
  const COLORREF iconColour = RGB(0, 128, 255), bitmapColour = RGB(255, 0, 0);
  HICON icon = SolidIcon(32, iconColour);
  HBITMAP bmp = SolidBitmap(16, bitmapColour);
  const DWORD styles[] = {0x10160, 0x10120, 0x10140, 0x10168, 0x2048,   0x20000, 0x20020, 0x4000,
                          0x4040,  0x800,   0x20,    0x1,     0x4 | 0x40, 0x1040, 0x480,   0x10088};
  const int w = 100, h = 90;
  // Inset by 4 px on each side, so these counts ignore frame pixels.
  const RECT inside = {4, 4, w - 4, h - 4};  // within every frame
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
  int id = 0;
  Canvas canvas(w, h);
  auto render = [&](HWND b) {
    canvas.Render(b);
    return canvas.Pixels();
  };
  for (DWORD style : styles) {
    SCOPED_TRACE(testing::Message() << std::hex << style);
    HWND b = CreateButtonEx("&Paint me", style | kVisible, 100, 100, w, h, ++id);
    ASSERT_NE(b, nullptr);
    // wParam 1 sets the icon and 0 sets the bitmap. Both are set on every style, and BXS_BITMAP
    // decides which one shows.
    SendMessageA(b, BXM_SETIMAGE, 1, reinterpret_cast<LPARAM>(icon));
    SendMessageA(b, BXM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bmp));
    // `flat` includes toggles, which also track the mouse.
    const bool toggle = style & BXS_TOGGLE, flat = style & (BXS_TOGGLE | BXS_FLAT);
    const bool hasText = !(style & (BXS_IMAGEONLY | BXS_IMAGEONLY2));
    const bool iconShown = !(style & BXS_BITMAP);
    const COLORREF textColour = (style & BXS_ROUNDED) ? 0x5A3228 : RGB(0, 0, 0);
    const COLORREF imageColour = iconShown ? iconColour : bitmapColour;

    // Focus is set first, so the focused, pressed and released renderings differ only by the
    // press.
    SetFocus(b);
    const auto focused = render(b);
    Down(b);
    const auto pressed = render(b);
    EXPECT_TRUE(pressed != focused) << "pressing shows";
    Up(b);
    const auto released = render(b);
    if (toggle) EXPECT_TRUE(released == pressed) << "a checked toggle stays down";
    else EXPECT_TRUE(released == focused) << "releasing puts the look back";

    // The focus moves away to get an unfocused baseline for the hot check.
    SetFocus(owner_);
    const auto enabled = render(b);
    Move(b, 20, 20);  // hot: flat and toggle buttons raise a frame
    const auto hot = render(b);
    if (flat) EXPECT_TRUE(hot != enabled) << "hot shows";
    else EXPECT_TRUE(hot == enabled) << "only flat buttons track the mouse";
    Move(b, 200, 20);  // and leaving takes it away
    ReleaseCapture();
    EXPECT_TRUE(render(b) == enabled) << "leaving puts the look back";

    // Reads the last rendering, the one taken after the mouse left.
    ASSERT_GT(canvas.Count(imageColour, inside), 0) << "the image is drawn";
    if (hasText) ASSERT_GT(canvas.Count(textColour, inside), 0) << "the text is drawn";
    EnableWindow(b, FALSE);
    const auto disabled = render(b);
    EXPECT_TRUE(disabled != enabled);
    EXPECT_EQ(canvas.Count(imageColour, inside), 0) << "a disabled image is greyed";
    if (hasText) EXPECT_EQ(canvas.Count(textColour, inside), 0) << "a disabled text is greyed";
    // Greying must draw in the 3D shadow colour.
    EXPECT_GT(canvas.Count(shadow, inside), 0) << "greyed in the shadow colour";
    Down(b);
    EXPECT_TRUE(render(b) == disabled) << "a disabled button does not go down";
    Up(b);

    // Clears both image kinds, bitmap (0) and icon (1).
    SendMessageA(b, BXM_CLEARIMAGES, 0, 0);
    SendMessageA(b, BXM_CLEARIMAGES, 1, 0);
    EXPECT_TRUE(render(b) != disabled) << "the images are gone";
    SendMessageA(b, WM_SIZE, SIZE_RESTORED, MAKELPARAM(3, 3));  // tiny: painting must not fail
    // The canvas stays 100 x 90; only the button believes it is 3 x 3.
    canvas.Render(b);
    DestroyWindow(b);
  }
  DestroyIcon(icon);
  DeleteObject(bmp);
}

TEST_F(ButtonExTest, RoundedFramePixels) {
  HWND b = Make("Rounded", 0x10160, 1, 100, 30);
  Canvas canvas(100, 30);
  canvas.Render(b);
  // The expected colours are literal COLORREFs of the rounded frame: row 0 is the outline, row 28
  // is the second-to-last of 30 rows, and (4, 15) is inside the frame.
  EXPECT_EQ(canvas.At(50, 0), 0x908782u);   // outline
  EXPECT_EQ(canvas.At(50, 28), 0xC5D0D6u);  // outer bevel line, bottom
  EXPECT_EQ(canvas.At(4, 15), 0xEFF3F3u);   // background
  SetFocus(b);
  canvas.Render(b);
  EXPECT_EQ(canvas.At(50, 28), 0xD4A399u);  // focus colours
  Down(b);
  canvas.Render(b);
  EXPECT_EQ(canvas.At(50, 1), 0xD4A399u);  // sunken: bevel along the top
  Up(b);
  // No Render follows Up, so this reads the pressed rendering.
  EXPECT_TRUE(canvas.Contains(0x908782));
}

TEST_F(ButtonExTest, PressedBitmapAndCustomBackgroundArePainted) {
  HBITMAP normal = SolidBitmap(10, RGB(255, 0, 0));
  HBITMAP pressed = SolidBitmap(10, RGB(0, 0, 255));
  HWND b = Make("", BXS_BITMAP | BXS_IMAGEONLY, 1, 40, 40);
  // The first BXM_SETIMAGE with wParam 0 gives the normal bitmap, and the second gives the image
  // shown while pressed.
  SendMessageA(b, BXM_SETIMAGE, 0, reinterpret_cast<LPARAM>(normal));
  SendMessageA(b, BXM_SETIMAGE, 0, reinterpret_cast<LPARAM>(pressed));
  SendMessageA(b, BXM_SETBKCOLOR, 0, RGB(0, 255, 0));
  Canvas canvas(40, 40);
  canvas.Render(b);
  EXPECT_EQ(canvas.At(20, 20), RGB(255, 0, 0));
  // (5, 5) lies outside the centred 10 x 10 image, so it shows the custom background.
  EXPECT_EQ(canvas.At(5, 5), RGB(0, 255, 0));
  Down(b);
  canvas.Render(b);
  EXPECT_EQ(canvas.At(21, 21), RGB(0, 0, 255));
  Up(b);
  SendMessageA(b, BXM_CLEARIMAGES, 0, 0);
  canvas.Render(b);
  // With the images cleared, the centre shows the custom background.
  EXPECT_EQ(canvas.At(20, 20), RGB(0, 255, 0));
  DestroyWindow(b);
  DeleteObject(normal);
  DeleteObject(pressed);
}

TEST_F(ButtonExTest, SysColourChangeRecoloursBitmapsUnlessKept) {
  const COLORREF oldFace = GetSysColor(COLOR_BTNFACE);
  const COLORREF newFace = RGB(10, 200, 30);
  // Both bitmaps are filled with the current face colour, so a recolour would change every pixel.
  HBITMAP recolour = SolidBitmap(8, oldFace);
  HBITMAP keep = SolidBitmap(8, oldFace);
  HWND a = Make("A", BXS_BITMAP, 1);
  HWND k = Make("K", BXS_BITMAP | BXS_KEEPCOLORS, 2);
  HWND custom = Make("C", 0, 3);
  SendMessageA(a, BXM_SETIMAGE, 0, reinterpret_cast<LPARAM>(recolour));
  SendMessageA(k, BXM_SETIMAGE, 0, reinterpret_cast<LPARAM>(keep));
  SendMessageA(custom, BXM_SETBKCOLOR, 0, RGB(1, 2, 3));

  INT element = COLOR_BTNFACE;
  ASSERT_TRUE(SetSysColors(1, &element, &newFace));
  if (GetSysColor(COLOR_BTNFACE) != newFace) GTEST_SKIP() << "SetSysColors has no effect here";
  // WM_SYSCOLORCHANGE is sent directly to each button rather than waiting for a broadcast.
  for (HWND b : {a, k, custom}) SendMessageA(b, WM_SYSCOLORCHANGE, 0, 0);
  // The pixels are read from the test's own bitmaps, so recolouring must change the bitmap the
  // caller passed in.
  const COLORREF recoloured = BitmapPixel(recolour, 3, 3), kept = BitmapPixel(keep, 3, 3);
  const COLORREF aBack = static_cast<COLORREF>(SendMessageA(a, BXM_GETBKCOLOR, 0, 0));
  const COLORREF customBack = static_cast<COLORREF>(SendMessageA(custom, BXM_GETBKCOLOR, 0, 0));
  // The old colour is restored after all reads and before any check, so the system colour comes
  // back whatever the results.
  SetSysColors(1, &element, &oldFace);

  EXPECT_EQ(recoloured, newFace);
  EXPECT_EQ(kept, oldFace);
  // A button without a custom background follows the new face colour; `custom` keeps RGB(1, 2, 3).
  EXPECT_EQ(aBack, newFace);
  EXPECT_EQ(customBack, RGB(1, 2, 3));
  DestroyWindow(a);
  DestroyWindow(k);
  DeleteObject(recolour);
  DeleteObject(keep);
}

}  // namespace
