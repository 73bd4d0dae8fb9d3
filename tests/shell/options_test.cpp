// Window behaviours: opacity, fonts, snapping, option toggles, page tips and
// the password dialogs, on kelvane's real main window. Modal dialogs are driven
// by a thread timer that their own message loops service.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "shell/options.h"
#include "shell/options_res.h"
#include "shell/pagehost_frame.h"
#include "support/dialogs.h"

namespace {

// ---- helpers -----------------------------------------------------------------------

using GetLayeredAttributesFn = BOOL(WINAPI*)(HWND, COLORREF*, BYTE*, DWORD*);

// "not layered", or the window's alpha as a number.
std::string Opacity(HWND window) {
  // A window without WS_EX_LAYERED reports "not layered" before any lookup, so an alpha number
  // only appears once a layered style has been set.
  if (!(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return "not layered";
  // GetLayeredWindowAttributes is looked up at run time; if user32 has no such export,
  // GetProcAddress gives null and the result is the plain "layered".
  FARPROC p = GetProcAddress(GetModuleHandleA("user32.dll"), "GetLayeredWindowAttributes");
  // FARPROC goes through void* so it can be turned into the typed function pointer.
  auto get = reinterpret_cast<GetLayeredAttributesFn>(reinterpret_cast<void*>(p));
  if (!get) return "layered";
  BYTE alpha = 0;
  DWORD flags = 0;
  // A failed query also yields "layered" rather than the zero the alpha was initialised with.
  if (!get(window, nullptr, &alpha, &flags)) return "layered";
  return std::to_string(alpha);
}

using testenv::WindowText;

std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// XORs every character with 1, so applying it twice restores the text; e.g. 'p' (0x70) becomes 'q'
// (0x71) and '!' (0x21) becomes ' ' (0x20). The tests use it to build the stored form of a
// password.
std::string Flip(std::string text) {
  for (char& c : text) c = static_cast<char>(c ^ 1);
  return text;
}

// Sends BN_CLICKED straight to the dialog procedure with no control handle, so the dialog reacts
// as if the button were pressed without any mouse input.
void Click(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Runs one step on each dialog this thread shows; a dialog still open half a
// second after the last step is cancelled and counted as left open.
class DialogDriver : public testenv::DialogDriver {
public:
  // IDCANCEL is the command used to close any dialog that is still open after the steps have run.
  explicit DialogDriver(std::vector<Step> steps) : testenv::DialogDriver(std::move(steps), IDCANCEL, 25) {}
};

class OptionsTest : public KelvaneWindowTest {
protected:
  // A zero notification code in the high word makes this look like a menu command to the window
  // procedure.
  void Command(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Writes straight into kelvane.ini in the fixture's directory; a null value deletes the key,
  // which is how the "no stored value" cases are set up.
  void SetIni(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, (dir_ / "kelvane.ini").c_str());
  }
  // Check state of a menu bar item, or "<no item>" when the bar has no such item.
  std::string MenuCheck(int id) {
    HMENU menu = GetMenu(window_);
    // GetMenuState returns (UINT)-1 for an unknown item; a window without a menu bar is folded
    // into the same case.
    UINT state = menu ? GetMenuState(menu, id, MF_BYCOMMAND) : static_cast<UINT>(-1);
    if (state == static_cast<UINT>(-1)) return "<no item>";
    return (state & MF_CHECKED) ? "1" : "0";
  }
};

// ---- opacity ---------------------------------------------------------------------------

TEST(TransparencyTest, AppliesOpacityRuleStepByStep) {
  // A hidden plain popup is enough, because ApplyTransparency only needs a window handle.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  struct Row {
    int percent;
    const char* expected;
  };
  // The rows run in order on one window, so each expectation depends on the one before. Alpha is
  // percent * 255 / 100, truncated: 60 gives 15300 / 100 = 153, 30 gives 7650 / 100 = 76, and 95
  // gives 24225 / 100 = 242.
  const Row rows[] = {
      {100, "not layered"},  // never made layered
      {60, "153"},           // 60 * 255 / 100
      {100, "153"},          // 100 leaves the last opacity
      {0, "not layered"},    // 0 removes the layered style
      {30, "76"},
      {250, "76"},           // above 100: untouched, never a wrapped alpha
      {-5, "not layered"},
      {95, "242"},
  };
  for (const Row& row : rows) {
    // ApplyTransparency is expected to report 1 for every input, including the out-of-range ones.
    EXPECT_EQ(1, ApplyTransparency(window, row.percent));
    EXPECT_EQ(row.expected, Opacity(window)) << row.percent;
  }
  DestroyWindow(window);
}

TEST_F(OptionsTest, StartAppliesStoredOpacity) {
  struct Row {
    const char* ini;
    const char* expected;
  };
  // Each row starts a fresh program with its own settings file. A stored 40 gives 10200 / 100 =
  // 102, while 1 and 29 are both applied as 30, giving 76.
  const Row rows[] = {
      {"[OPTIONS]\r\nProtect=0\r\n", "242"},  // default 95
      {"[OPTIONS]\r\nTransparent=100\r\n", "not layered"},
      {"[OPTIONS]\r\nTransparent=0\r\n", "not layered"},
      {"[OPTIONS]\r\nTransparent=40\r\n", "102"},
      {"[OPTIONS]\r\nTransparent=1\r\n", "76"},   // typed by hand: raised to the dialog's 30
      {"[OPTIONS]\r\nTransparent=29\r\n", "76"},
  };
  for (const Row& row : rows) {
    // Start returns the main window handle or null, and Close tears the program down before the
    // next row.
    ASSERT_TRUE(Start("", row.ini)) << row.ini;
    EXPECT_EQ(row.expected, Opacity(window_)) << row.ini;
    Close();
  }
}

TEST_F(OptionsTest, TransparencyDialogFollowsTrackBarAndStoresOnOk) {
  ASSERT_TRUE(Start("", "[OPTIONS]\r\nTransparent=80\r\n"));
  // The shipped English caption "Window opacity: %d%%" as the dialog must show it.
  auto caption = [](int value) { return "Window opacity: " + std::to_string(value) + "%"; };
  std::vector<std::string> seen;
  // Records the caption, track bar position, progress bar position and the main window's live
  // opacity, so that the window can be seen following the slider while the dialog is open.
  auto record = [&](HWND dialog) {
    seen.push_back(WindowText(dialog) + " | " +
                   std::to_string(SendDlgItemMessageA(dialog, IDC_OPACITY_TRACK, TBM_GETPOS, 0, 0)) + " | " +
                   std::to_string(SendDlgItemMessageA(dialog, IDC_OPACITY_PROGRESS, PBM_GETPOS, 0, 0)) + " | " +
                   Opacity(window_));
  };
  // The position is set first, then WM_HSCROLL carries the code and the track bar's handle, as a
  // real track bar notification would; both TB_ENDTRACK and TB_THUMBTRACK must update the preview.
  auto move = [&](HWND dialog, int value, int code) {
    HWND track = GetDlgItem(dialog, IDC_OPACITY_TRACK);
    SendMessageA(track, TBM_SETPOS, TRUE, value);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(code, value), reinterpret_cast<LPARAM>(track));
  };

  {  // moves, then Cancel: the stored value comes back
    DialogDriver driver({[&](HWND d) {
      record(d);
      move(d, 50, TB_ENDTRACK);
      record(d);
      move(d, 40, TB_THUMBTRACK);
      record(d);
      Click(d, IDCANCEL);
    }});
    // The command opens a modal dialog, and SendMessage only returns once it closes, so the
    // driver's step runs inside that dialog's own message loop.
    Command(1151);
    EXPECT_EQ(0, driver.LeftOpen());
  }
  // 80 gives 20400 / 100 = 204, 50 gives 12750 / 100 = 127, and 40 gives 10200 / 100 = 102.
  const std::vector<std::string> expected = {
      caption(80) + " | 80 | 80 | 204",
      caption(50) + " | 50 | 50 | 127",
      caption(40) + " | 40 | 40 | 102",
  };
  EXPECT_EQ(expected, seen);
  // Cancel restores the stored 80 percent and leaves the settings file as it was.
  EXPECT_EQ("204", Opacity(window_));
  EXPECT_EQ("80", Ini("OPTIONS", "Transparent"));

  {  // OK stores the track bar's position
    DialogDriver driver({[&](HWND d) {
      move(d, 45, TB_ENDTRACK);
      Click(d, IDOK);
    }});
    Command(1151);
  }
  // 45 gives 11475 / 100 = 114.
  EXPECT_EQ("45", Ini("OPTIONS", "Transparent"));
  EXPECT_EQ("114", Opacity(window_));

  // Without a stored value the dialog starts at 95, and Cancel applies 95.
  SetIni("OPTIONS", "Transparent", nullptr);
  seen.clear();
  {
    DialogDriver driver({[&](HWND d) {
      record(d);
      Click(d, IDCANCEL);
    }});
    Command(1151);
  }
  // The opacity still reads 114 when the dialog opens at 95, so opening it does not apply its
  // starting value; only Cancel applies 95 (242), and the key stays missing.
  EXPECT_EQ(std::vector<std::string>{caption(95) + " | 95 | 95 | 114"}, seen);
  EXPECT_EQ("242", Opacity(window_));
  EXPECT_EQ("<missing>", Ini("OPTIONS", "Transparent"));
}

// ---- fonts -------------------------------------------------------------------------------

TEST_F(OptionsTest, UiFontsFollowClearFont) {
  // The face the system picks for the GUI font (what the status bar shows).
  std::string guiFace;
  {
    // The stock GUI font is selected into a screen DC just to read its face name, and the old
    // object is put back before the DC is released.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    guiFace = face;
  }
  ASSERT_FALSE(guiFace.empty());
  struct Row {
    const char* ini;
    bool clearType;
  };
  // Order matters: the first row, with no ClearFont key, sets clearTypeHeight, and the second row,
  // with ClearFont=0, compares against it.
  const Row rows[] = {{"[OPTIONS]\r\nProtect=0\r\n", true}, {"[OPTIONS]\r\nClearFont=0\r\n", false}};
  LONG clearTypeHeight = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ini);
    ASSERT_TRUE(Start("", row.ini));
    LOGFONTA normal{}, bold{};
    // GetObjectA returns the number of bytes written, so 0 fails the assertion.
    ASSERT_TRUE(GetObjectA(Host().font, sizeof normal, &normal));
    ASSERT_TRUE(GetObjectA(Host().boldFont, sizeof bold, &bold));
    EXPECT_EQ(FW_NORMAL, normal.lfWeight);
    EXPECT_EQ(FW_BOLD, bold.lfWeight);
    // The two fonts differ only in weight: they have the same height and the same face.
    EXPECT_EQ(normal.lfHeight, bold.lfHeight);
    EXPECT_STREQ(normal.lfFaceName, bold.lfFaceName);
    if (row.clearType) {
      EXPECT_EQ(CLEARTYPE_QUALITY, normal.lfQuality);
      EXPECT_EQ(CLEARTYPE_QUALITY, bold.lfQuality);
      EXPECT_EQ(guiFace, normal.lfFaceName);
      // A cell height, in the range of a readable GUI font.
      EXPECT_GE(normal.lfHeight, 10);
      EXPECT_LE(normal.lfHeight, 24);
      clearTypeHeight = normal.lfHeight;
    } else {
      EXPECT_EQ(DEFAULT_QUALITY, normal.lfQuality);
      EXPECT_EQ(DEFAULT_QUALITY, bold.lfQuality);
      // The fixed face, never smaller than the ClearType font.
      EXPECT_EQ(clearTypeHeight, normal.lfHeight);
      EXPECT_STREQ("MS Sans Serif", normal.lfFaceName);
    }
    // The page buttons and the page controls are drawn in the normal font.
    for (int id = IDC_PAGEBUTTON1; id <= IDC_PAGEBUTTON5; ++id)
      EXPECT_EQ(Host().font, reinterpret_cast<HFONT>(SendMessageA(Control(id), WM_GETFONT, 0, 0))) << id;
    // Every child other than the page buttons is counted by its font, and at least one must be
    // drawn in the normal font.
    int inFont = 0, others = 0;
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const int id = GetDlgCtrlID(child);
      if (id >= IDC_PAGEBUTTON1 && id <= IDC_PAGEBUTTON5) continue;
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
      (font == Host().font ? inFont : others) += 1;
    }
    EXPECT_GT(inFont, 0) << "no page control got the normal font (" << others << " others)";
    Close();
  }
}

// ---- snapping --------------------------------------------------------------------------------

TEST(SnapRectTest, SnapsOnlyWhenMovingTowardsAnEdge) {
  // The work area is 1024 by 740, so the right and bottom edges used for snapping are 1024 and
  // 740.
  const RECT work{0, 0, 1024, 740};
  struct Row {
    const char* name;
    RECT previous, proposed, expected;
  };
  // The previous rectangle gives the direction of movement, and only movement towards an edge
  // snaps, with the size kept. For example, the top moving from 50 to 15 becomes 0 with height
  // 300, while the top moving from 0 to 5 is left as it is. An all-zero previous rectangle counts
  // as having no history.
  const Row rows[] = {
      {"far from every edge", {100, 100, 500, 400}, {110, 110, 510, 410}, {110, 110, 510, 410}},
      {"up to the top", {100, 50, 500, 350}, {100, 15, 500, 315}, {100, 0, 500, 300}},
      {"above the screen, moving up", {100, 10, 500, 310}, {100, -50, 500, 250}, {100, 0, 500, 300}},
      {"down from the top", {100, 0, 500, 300}, {100, 5, 500, 305}, {100, 5, 500, 305}},
      {"down to the bottom", {100, 400, 500, 700}, {100, 430, 500, 730}, {100, 440, 500, 740}},
      {"up from the bottom", {100, 440, 500, 740}, {100, 430, 500, 730}, {100, 430, 500, 730}},
      {"left to the edge", {50, 100, 450, 400}, {10, 100, 410, 400}, {0, 100, 400, 400}},
      {"right to the edge", {600, 100, 1000, 400}, {610, 100, 1010, 400}, {624, 100, 1024, 400}},
      {"back from the right edge", {624, 100, 1024, 400}, {614, 100, 1014, 400}, {614, 100, 1014, 400}},
      {"into the top-left corner", {30, 30, 430, 330}, {10, 10, 410, 310}, {0, 0, 400, 300}},
      {"into the bottom-right corner", {600, 420, 1000, 720}, {610, 430, 1010, 730}, {624, 440, 1024, 740}},
      {"first move, nothing remembered", {0, 0, 0, 0}, {100, 100, 500, 400}, {100, 100, 500, 400}},
  };
  for (const Row& row : rows) {
    RECT r = SnapRect(work, row.previous, row.proposed);
    EXPECT_EQ(row.expected.left, r.left) << row.name;
    EXPECT_EQ(row.expected.top, r.top) << row.name;
    EXPECT_EQ(row.expected.right, r.right) << row.name;
    EXPECT_EQ(row.expected.bottom, r.bottom) << row.name;
  }
}

TEST_F(OptionsTest, MovingSnapsOnlyWithMagnet) {
  ASSERT_TRUE(Start("", "[OPTIONS]\r\nMagnet=0\r\n"));
  // WM_MOVING hands over a pointer to the rectangle, which the window procedure may change in
  // place; the lambda returns the resulting top.
  auto moving = [&](RECT r) {
    SendMessageA(window_, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&r));
    return r.top;
  };
  // With Magnet=0, a rectangle near the top is returned untouched.
  EXPECT_EQ(10, moving({100, 10, 500, 310}));
  Command(1129);
  EXPECT_EQ("1", Ini("OPTIONS", "Magnet"));
  // This gives the window a remembered position at a top of 200, so that the next move counts as
  // upward.
  moving({100, 200, 500, 500});
  EXPECT_EQ(0, moving({100, 10, 500, 310}));   // moving up near the top
  EXPECT_EQ(12, moving({100, 12, 500, 312}));  // and down again
}

// ---- option toggles ---------------------------------------------------------------------------

TEST_F(OptionsTest, TogglesWriteKeysChecksAndApplyTheirEffect) {
  // Nosaver changes a system-wide setting, so its prior state is saved here and put back at the
  // end.
  BOOL saverBefore = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &saverBefore, 0);
  ASSERT_TRUE(Start());
  auto advices = [&] {
    std::string out;
    for (const char* key : {"1", "2", "3", "4", "5"}) out += Ini("ADVICES", key);
    return out;
  };
  // Wine keeps a window that owns a top-most popup (the button tooltips) out of
  // the top-most band, so "Ontop" is read back on a plain window of its own.
  auto topmost = [&] {
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    // The host's window is swapped for the plain one just while ApplyOnTop runs, and then restored
    // so that later commands reach the real main window.
    HWND main = Host().window;
    EditHost().window = plain;
    ApplyOnTop();
    EditHost().window = main;
    bool on = GetWindowLongA(plain, GWL_EXSTYLE) & WS_EX_TOPMOST;
    DestroyWindow(plain);
    return std::string(on ? "1" : "0");
  };
  // Returns "1" when the screen saver is inactive, which matches Nosaver being on.
  auto saverOff = [] {
    BOOL active = TRUE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return std::string(active ? "0" : "1");
  };
  struct Row {
    int id;
    const char* key;
    std::function<std::string()> effect;  // observed state: "on" after the first toggle
    const char* on;
    const char* off;
  };
  // Each key starts missing, so the first command writes "1" and the second writes "0". Rows
  // without an effect only check the key and the menu check mark.
  const Row rows[] = {
      {1128, "Ontop", topmost, "1", "0"},
      {1129, "Magnet", nullptr, "", ""},
      {1130, "Nosaver", saverOff, "1", "0"},
      {1133, "Advices", advices, "11111", "00000"},
      {1143, "Position", nullptr, "", ""},
      {1144, "Size", nullptr, "", ""},
  };
  for (const Row& row : rows) {
    for (const char* value : {"1", "0"}) {
      Command(row.id);
      EXPECT_EQ(value, Ini("OPTIONS", row.key)) << row.key;
      EXPECT_EQ(value, MenuCheck(row.id)) << row.key;
      // The observed effect must follow the value just written: on for "1" and off for "0".
      if (row.effect) { EXPECT_EQ(value[0] == '1' ? row.on : row.off, row.effect()) << row.key; }
    }
  }
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, saverBefore, nullptr, 0);
}

TEST_F(OptionsTest, ClearFontToggleWarnsAndStartsFromItsDefault) {
  ASSERT_TRUE(Start());
  std::vector<std::string> boxes;
  // Records the box's caption and the text of its child with ID 0xFFFF, then closes the box with
  // OK.
  auto closeBox = [&](HWND box) {
    boxes.push_back(WindowText(box) + " | " + ItemText(box, 0xFFFF));
    Click(box, IDOK);
  };
  // Text looks up the program's strings by ID. The same warning is expected for both directions of
  // the toggle.
  const std::string warning = Text("1494") + " | " + Text("1519");
  // A missing key means ClearType on: the first toggle turns it off.
  for (const char* value : {"0", "1"}) {
    boxes.clear();
    // There is only one step, so a second box would be cancelled and counted by LeftOpen.
    DialogDriver driver({closeBox});
    Command(1152);
    EXPECT_EQ(value, Ini("OPTIONS", "ClearFont"));
    EXPECT_EQ(std::vector<std::string>{warning}, boxes);
    EXPECT_EQ(0, driver.LeftOpen());
  }
}

// ---- page tips ---------------------------------------------------------------------------------

TEST_F(OptionsTest, PageTipShowsPageTextsAndClearsItsKey) {
  ASSERT_TRUE(Start("", "[ADVICES]\r\n2=1\r\n3=1\r\n"));
  struct Row {
    int button;
    const char* adviceKey;
    const char* caption;
    const char* text;
    int closeWith;
    const char* afterwards;
  };
  // Page buttons 501 and 502 clear the advice keys 2 and 3.
  const Row rows[] = {
      {501, "2", "1269", "1274", IDOK, "0"},      // cleared box and OK: tip off
      {502, "3", "1270", "1275", IDCANCEL, "1"},  // Cancel writes nothing
  };
  for (const Row& row : rows) {
    std::string seen;
    DialogDriver driver({[&](HWND d) {
      seen = WindowText(d) + " | " + ItemText(d, IDC_TIP_TEXT) + " | " + ItemText(d, IDC_TIP_SHOWAGAIN) + " | " +
             std::to_string(IsDlgButtonChecked(d, IDC_TIP_SHOWAGAIN)) + " | " + ItemText(d, IDC_TIP_HELP) + " | " +
             (SendDlgItemMessageA(d, IDC_TIP_ICON, STM_GETICON, 0, 0) ? "icon" : "no icon");
      // The show-again box is unchecked before closing. With OK this writes "0"; with Cancel the
      // key keeps its "1".
      CheckDlgButton(d, IDC_TIP_SHOWAGAIN, BST_UNCHECKED);
      Click(d, row.closeWith);
    }});
    Command(row.button);
    // The show-again box must start checked, and the dialog must carry an icon.
    EXPECT_EQ(Text(row.caption) + " | " + Text(row.text) + " | " + Text("1278") + " | 1 | " + Text("1279") + " | icon",
              seen);
    EXPECT_EQ(row.afterwards, Ini("ADVICES", row.adviceKey));
    EXPECT_EQ(0, driver.LeftOpen());
  }
}

// ---- passwords -----------------------------------------------------------------------------------

TEST_F(OptionsTest, StartupPromptChecksPassword) {
  struct Row {
    const char* name;
    const char* storedPlain;            // null: no "Password" key
    std::vector<const char*> entries;   // typed one after another, each with OK; null: Cancel
    bool clearKeep;                     // clear the check box before the last entry
    bool started;
    const char* protectAfter;
  };
  const std::vector<Row> rows = {
      {"wrong, then right ignoring case", "Secret", {"nope", "sEcReT"}, false, true, "1"},
      {"service code", "Secret", {"qx58024"}, false, true, "1"},
      {"cleared check box turns protection off", "Secret", {"Secret"}, true, true, "0"},
      {"no stored password accepts an empty entry", nullptr, {""}, false, true, "1"},
      {"cancel ends the program", "Secret", {"nope", nullptr}, false, false, "1"},
  };
  for (const Row& row : rows) {
    // Protection is on, and the password is stored in its flipped form, as the set-password dialog
    // writes it.
    std::string ini = "[OPTIONS]\r\nProtect=1\r\n";
    if (row.storedPlain) ini += "Password=" + Flip(row.storedPlain) + "\r\n";
    std::vector<std::string> captions;  // caption and entry after each refused try
    std::string first;
    std::vector<DialogDriver::Step> steps;
    for (size_t i = 0; i < row.entries.size(); ++i) {
      const char* entry = row.entries[i];
      bool last = i + 1 == row.entries.size();
      // entry, last and i are captured by value because they change per iteration; row, first and
      // captions are captured by reference and outlive this row's driver.
      steps.push_back([&, entry, last, i](HWND d) {
        if (i == 0) {
          // Nothing of the program is on screen behind the prompt.
          HWND main = FindWindowA(kMainWindowClass, nullptr);
          first = WindowText(d) + " | " + ItemText(d, IDC_PROMPT_LABEL) + " | " + ItemText(d, IDC_PROMPT_KEEP) +
                  " | " + std::to_string(IsDlgButtonChecked(d, IDC_PROMPT_KEEP)) + " | " +
                  (main && !IsWindowVisible(main) ? "window hidden" : "window shown");
        }
        // A null entry stands for pressing Cancel, which ends start-up.
        if (!entry) {
          Click(d, IDCANCEL);
          return;
        }
        // The keep box is cleared only before the final entry, which decides whether Protect stays
        // at 1.
        if (last && row.clearKeep) CheckDlgButton(d, IDC_PROMPT_KEEP, BST_UNCHECKED);
        SetDlgItemTextA(d, IDC_PROMPT_ENTRY, entry);
        Click(d, IDOK);
        // Only refused entries are recorded: the dialog's caption and its entry field after OK.
        if (!last) captions.push_back(WindowText(d) + " | '" + ItemText(d, IDC_PROMPT_ENTRY) + "'");
      });
    }
    // The driver must exist before Start, because the prompt appears while the program is
    // starting.
    DialogDriver driver(steps);
    HWND started = Start("", ini);
    EXPECT_EQ(row.entries.size(), driver.StepsRun()) << row.name;
    EXPECT_EQ(0, driver.LeftOpen()) << row.name;
    // On the first prompt the keep box is checked, and the main window is either missing or
    // hidden.
    EXPECT_EQ(Text("1363") + " | " + Text("1357") + " | " + Text("1358") + " | 1 | window hidden", first) << row.name;
    if (started) { EXPECT_TRUE(IsWindowVisible(started)) << row.name; }
    // There is one refusal record for every entry except the last; the cancel row, with entries
    // "nope" and null, therefore expects one.
    EXPECT_EQ(std::vector<std::string>(row.entries.size() - 1, Text("1359") + " | ''"), captions) << row.name;
    EXPECT_EQ(row.started, started != nullptr) << row.name;
    // After Cancel, no main window of the program remains.
    EXPECT_EQ(row.started, FindWindowA(kMainWindowClass, nullptr) != nullptr) << row.name;
    EXPECT_EQ(row.protectAfter, Ini("OPTIONS", "Protect")) << row.name;
    // The menu check is only read when a window exists.
    if (started) { EXPECT_EQ(row.protectAfter, MenuCheck(1142)) << row.name; }
    Close();
  }
}

TEST_F(OptionsTest, ProtectionOffFromMenuAsksNothing) {
  ASSERT_TRUE(Start());
  // Protect is set behind the program's back. Turning it off from the menu must then write "0"
  // without any dialog, which the empty step list checks.
  SetIni("OPTIONS", "Protect", "1");
  DialogDriver driver({});
  Command(1142);
  EXPECT_EQ(0, driver.LeftOpen());
  EXPECT_EQ("0", Ini("OPTIONS", "Protect"));
}

TEST_F(OptionsTest, SetPasswordRefusesMismatchAndStoresFlippedText) {
  ASSERT_TRUE(Start());
  // Cancel first: nothing changes.
  {
    // A cancelled set-password dialog leaves Protect missing.
    DialogDriver driver({[](HWND d) { Click(d, IDCANCEL); }});
    Command(1142);
  }
  EXPECT_EQ("<missing>", Ini("OPTIONS", "Protect"));

  struct Pair {
    const char* first;
    const char* second;
  };
  // Empty entries, mismatches and case-only differences are all refused, so setting a password
  // compares case-sensitively while the start-up prompt does not.
  const Pair refused[] = {{"", ""}, {"", "abc"}, {"abc", "abd"}, {"abc", "ABC"}};
  // '!' turns into a space, which the settings file would lose at the edges.
  const char* password = "!pass word!";
  std::string opened;
  std::vector<std::string> afterRefusal;
  std::vector<DialogDriver::Step> steps;
  // A single step does every refusal and the final entry, because a refused OK keeps the same
  // dialog open.
  steps.push_back([&](HWND d) {
    opened = WindowText(d) + " | " + ItemText(d, IDC_NEWPASS_LABEL1) + " | " + ItemText(d, IDC_NEWPASS_LABEL2) +
             " | " + ItemText(d, IDCANCEL);
    for (const Pair& pair : refused) {
      SetDlgItemTextA(d, IDC_NEWPASS_ENTRY1, pair.first);
      SetDlgItemTextA(d, IDC_NEWPASS_ENTRY2, pair.second);
      Click(d, IDOK);
      // After each refusal the caption changes and both entry fields are emptied.
      afterRefusal.push_back(WindowText(d) + " | '" + ItemText(d, IDC_NEWPASS_ENTRY1) + "' '" +
                             ItemText(d, IDC_NEWPASS_ENTRY2) + "'");
    }
    SetDlgItemTextA(d, IDC_NEWPASS_ENTRY1, password);
    SetDlgItemTextA(d, IDC_NEWPASS_ENTRY2, password);
    Click(d, IDOK);
  });
  {
    DialogDriver driver(steps);
    Command(1142);
    EXPECT_EQ(0, driver.LeftOpen());
  }
  EXPECT_EQ(Text("1364") + " | " + Text("1360") + " | " + Text("1361") + " | " + Text("161"), opened);
  EXPECT_EQ(std::vector<std::string>(std::size(refused), Text("1362") + " | '' ''"), afterRefusal);
  EXPECT_EQ("1", Ini("OPTIONS", "Protect"));
  // The stored value is the flipped password, edge spaces included.
  EXPECT_EQ(Flip(password), Ini("OPTIONS", "Password"));
  EXPECT_EQ("1", MenuCheck(1142));

  // The start-up prompt accepts what was stored.
  {
    DialogDriver driver({[&](HWND d) {
      // The upper-case entry matches the stored "!pass word!", since the prompt ignores case.
      SetDlgItemTextA(d, IDC_PROMPT_ENTRY, "!PASS WORD!");
      Click(d, IDOK);
    }});
    // PasswordPrompt runs against the program that is already running and returns true for an
    // accepted entry.
    EXPECT_TRUE(PasswordPrompt());
    EXPECT_EQ(0, driver.LeftOpen());
  }
}

}  // namespace
