// kelvane's real main window, created in this process and driven by messages.
#include "shell/kelvane_fixture.h"

#include <commctrl.h>

#include <functional>

#include "kelvane/page_table.h"
#include "scanfiles/scanfiles_page.h"
#include "scanreg/scanreg_res.h"
#include "shell/mainwindow.h"
#include "shell/pagehost.h"
#include "sysinfo/maininfo.h"
#include "ui/buttonex.h"

namespace {

// The five page buttons in page order: 500 opens page 1 and 504 page 5, as PageButtonsSwitchPages
// shows. Main Info, page 0, has no button, so none of them is pressed while it shows.
constexpr int kButtons[] = {500, 501, 502, 503, 504};

class MainWindowTest : public KelvaneWindowTest {
protected:
  // Ids of the page buttons that are pressed, e.g. "502 ".
  std::string Pressed() const {
    // Ids are appended in kButtons order with a trailing space, so one pressed button gives "502 "
    // and none gives an empty string, which the tests compare directly.
    std::string out;
    for (int id : kButtons)
      if (Checked(id)) out += std::to_string(id) + " ";
    return out;
  }

  void Click(int id) {
    HWND button = Control(id);
    // Both messages are sent, not posted, so the button has handled the press and the release
    // before Click returns and the test can read the current page at once.
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  }
  // Alt+digit as the keyboard delivers it (a system key-down with the Alt bit),
  // through the program's message loop.
  void AltKey(HWND target, char digit) {
    // An lParam of 0x20000001 is a repeat count of 1 in the low word plus bit 29, the context code
    // that marks Alt as held. ProcessMessage lets the program's loop routine handle the key as it
    // would a real one, not the window procedure alone.
    MSG msg{target, WM_SYSKEYDOWN, static_cast<WPARAM>(digit), 0x20000001, static_cast<DWORD>(GetMessageTime()), {}};
    ProcessMessage(msg);
  }
};

TEST_F(MainWindowTest, StartsOnMainInfoWithPageBarAndStatusBar) {
  ASSERT_TRUE(Start());
  EXPECT_EQ("Kelvane", Caption());
  EXPECT_EQ(0, Host().currentPage);
  EXPECT_TRUE(IsWindowVisible(window_));
  for (int id : kButtons) {
    HWND button = Control(id);
    ASSERT_TRUE(button) << id;
    EXPECT_TRUE(IsWindowVisible(button));
    char cls[64] = {};
    GetClassNameA(button, cls, sizeof cls);
    EXPECT_STREQ("ButtonExClass", cls);
  }
  EXPECT_EQ("", Pressed());
  ASSERT_TRUE(Control(IDC_PAGEPANEL));

  int parts[2] = {};
  // SB_GETPARTS with 2 fills the right edges of up to two parts and returns the part count; the
  // first part must end at x 230.
  EXPECT_EQ(2, SendMessageA(Control(IDC_STATUSBAR), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts)));
  EXPECT_EQ(230, parts[0]);
}

TEST_F(MainWindowTest, DefaultSizeGivesBaseDeltasAndIsTheMinimum) {
  ASSERT_TRUE(Start());
  SIZE size = WindowSize();
  EXPECT_EQ(g_main.defaultWidth, size.cx);
  EXPECT_EQ(g_main.defaultHeight, size.cy);
  // At the default size the host's deltas are 160 by 94. Growing the window by 100 by 50 adds
  // exactly that, giving 260 by 144.
  EXPECT_EQ(160, Host().dx);
  EXPECT_EQ(94, Host().dy);

  MINMAXINFO info{};
  SendMessageA(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(g_main.defaultWidth, info.ptMinTrackSize.x);
  EXPECT_EQ(g_main.defaultHeight, info.ptMinTrackSize.y);

  // Growing the window grows the deltas and the panel with them.
  SetWindowPos(window_, nullptr, 0, 0, size.cx + 100, size.cy + 50, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(260, Host().dx);
  EXPECT_EQ(144, Host().dy);
  RECT panel{};
  GetWindowRect(Control(IDC_PAGEPANEL), &panel);
  // The page panel takes the whole vertical delta on a base of 345, so 144 + 345 = 489, while its
  // width stays 90 however wide the window gets.
  EXPECT_EQ(144 + 345, panel.bottom - panel.top);
  EXPECT_EQ(90, panel.right - panel.left);
}

TEST_F(MainWindowTest, APageResizedWhileHiddenIsLaidOutWhenShown) {
  ASSERT_TRUE(Start());
  SIZE size = WindowSize();
  auto tabsSize = [&] {
    RECT r{};
    GetWindowRect(Control(IDC_SR_TABS), &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  // Scan Registry's tab control: 512 by 334 plus the whole dx and dy.
  struct Step {
    int grow;      // added to the default width and height
    bool switchTo;  // then show Scan Registry (from Main Info)
  };
  // Steps with switchTo resize while Main Info is current, so Scan Registry stays hidden until the
  // resize is done; the 40 step resizes it while shown. Each expects base plus delta plus grow:
  // grow 100 gives 512 + 160 + 100 = 772 by 334 + 94 + 100 = 528. Grow 0 after 40 checks that
  // shrinking back also reaches the hidden page.
  const Step steps[] = {{100, true}, {40, false}, {0, true}, {70, true}};
  for (const Step& step : steps) {
    if (step.switchTo) SendMessageA(window_, WM_COMMAND, IDM_MAININFO, 0);
    SetWindowPos(window_, nullptr, 0, 0, size.cx + step.grow, size.cy + step.grow, SWP_NOMOVE | SWP_NOZORDER);
    if (step.switchTo) SendMessageA(window_, WM_COMMAND, IDC_PAGEBUTTON_FIRST + 2, 0);
    EXPECT_EQ(512 + 160 + step.grow, tabsSize().cx) << step.grow;
    EXPECT_EQ(334 + 94 + step.grow, tabsSize().cy) << step.grow;
  }
}

// How many direct children of the window carry `id`.
int ChildrenWithId(HWND window, int id) {
  // Only direct children are walked, through GW_CHILD and then GW_HWNDNEXT; a page built twice
  // shows up as a count of 2.
  int count = 0;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == id) ++count;
  return count;
}

// Only the first page and the page named on the command line create their
// controls at start; closing builds nothing and still saves the placement.
TEST_F(MainWindowTest, OnlyThePageShownAtStartIsBuilt) {
  struct Case {
    const char* commandLine;
    bool built[kPageCount];
  };
  // built is indexed by page number. A command-line digit d opens page d + 1, so "2" builds page 3
  // and "3" page 4, besides page 0, which every case builds.
  const Case cases[] = {{"", {true, false, false, false, false, false}},
                        {"2", {true, false, false, true, false, false}},
                        {"3", {true, false, false, false, true, false}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(c.commandLine)) << c.commandLine;
    for (int page = 0; page < kPageCount; ++page) EXPECT_EQ(c.built[page], PageBuilt(page)) << c.commandLine << page;
    EXPECT_EQ(c.built[kScanRegistryPage] ? 1 : 0, ChildrenWithId(window_, IDC_SR_TABS)) << c.commandLine;
    EXPECT_EQ(c.built[kScanFilesPage] ? 1 : 0, ChildrenWithId(window_, IDC_SF_DRIVES)) << c.commandLine;
    Close();
    // Close must build nothing more, so the flags stay as they were at start.
    for (int page = 0; page < kPageCount; ++page) EXPECT_EQ(c.built[page], PageBuilt(page)) << c.commandLine << page;
    EXPECT_NE("", Ini("OPTIONS", "Left")) << c.commandLine;
    // Removing the settings file keeps one case's saved placement out of the next start.
    DeleteFileA((dir_ / "kelvane.ini").c_str());
  }
}

// A page is built the first time a user reaches it, however that is: its
// controls then exist once, in the UI font, placed by their layout rules.
TEST_F(MainWindowTest, EveryWayToAPageBuildsIt) {
  struct Case {
    const char* name;
    std::function<void()> act;
    int page;         // the page that must be built
    int currentPage;  // the page shown afterwards
  };
  // The last case sends a Scan Files option command while Main Info shows. The page is built to
  // carry it out, yet it stays hidden and the current page does not change.
  const Case cases[] = {
      {"page button", [this] { SendMessageA(window_, WM_COMMAND, IDC_PAGEBUTTON_FIRST + 2, 0); },
       kScanRegistryPage, kScanRegistryPage},
      {"page button click", [this] { Click(IDC_PAGEBUTTON_FIRST + 2); }, kScanRegistryPage,
       kScanRegistryPage},
      {"menu command", [this] { SendMessageA(window_, WM_COMMAND, IDM_PAGE1 + 2, 0); },
       kScanRegistryPage, kScanRegistryPage},
      {"Alt+3", [this] { AltKey(window_, '3'); }, kScanRegistryPage, kScanRegistryPage},
      {"command of a control", [this] { SendMessageA(window_, WM_COMMAND, IDC_SF_OPT_DELETE, 0); },
       kScanFilesPage, kMainInfoPage},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Start()) << c.name;
    ASSERT_FALSE(PageBuilt(c.page)) << c.name;
    c.act();
    // Pumping lets anything the action posted run before the page is checked.
    testenv::PumpMessages();
    EXPECT_TRUE(PageBuilt(c.page)) << c.name;
    EXPECT_EQ(c.currentPage, Host().currentPage) << c.name;
    if (c.page == kScanRegistryPage) {
      HWND tabs = Control(IDC_SR_TABS);
      ASSERT_TRUE(tabs) << c.name;
      EXPECT_TRUE(IsWindowVisible(tabs)) << c.name;
      RECT r{};
      GetWindowRect(tabs, &r);
      // A freshly built page is laid out with the current deltas: 512 + 160 by 334 + 94 at the
      // default size.
      EXPECT_EQ(512 + 160, r.right - r.left) << c.name;
      EXPECT_EQ(334 + 94, r.bottom - r.top) << c.name;
      EXPECT_EQ(reinterpret_cast<WPARAM>(Host().font), static_cast<WPARAM>(SendMessageA(tabs, WM_GETFONT, 0, 0)))
          << c.name;
    } else {
      EXPECT_EQ("2", Ini("SFOPTIONS", "Remove")) << c.name << ": the page did the command";
      EXPECT_FALSE(IsWindowVisible(Control(IDC_SF_DRIVES))) << c.name;
    }
    // Building every page afterwards must not duplicate the page the action built, so each probe
    // control exists exactly once.
    BuildAllPages();
    EXPECT_EQ(1, ChildrenWithId(window_, IDC_SR_TABS)) << c.name;
    EXPECT_EQ(1, ChildrenWithId(window_, IDC_SF_DRIVES)) << c.name;
    Close();
    DeleteFileA((dir_ / "kelvane.ini").c_str());
  }
}

TEST_F(MainWindowTest, PlacementComesFromTheSettings) {
  struct Case {
    const char* ini;
    int left, top, width, height;  // -1: not checked (centred or default)
  };
  // Size=1 applies Right and Bottom as width and height, but Left and Top count only with
  // Position=1, so the first case is centred. Size=0 ignores the stored size. Position=1 alone
  // puts the default size at the stored corner.
  const Case cases[] = {
      {"[OPTIONS]\r\nSize=1\r\nRight=800\r\nBottom=600\r\nLeft=5\r\nTop=6\r\n", -1, -1, 800, 600},
      {"[OPTIONS]\r\nSize=0\r\nRight=800\r\nBottom=600\r\n", -1, -1, 0, 0},
      {"[OPTIONS]\r\nPosition=1\r\nLeft=12\r\nTop=34\r\n", 12, 34, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Start("", c.ini)) << c.ini;
    RECT r{};
    GetWindowRect(window_, &r);
    int width = c.width ? c.width : g_main.defaultWidth;
    int height = c.height ? c.height : g_main.defaultHeight;
    EXPECT_EQ(width, r.right - r.left) << c.ini;
    EXPECT_EQ(height, r.bottom - r.top) << c.ini;
    // Centred means half the screen less half the window, with integer division: an 800-wide
    // window on a 1024-wide screen gives 512 - 400 = 112.
    int left = c.left >= 0 ? c.left : GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    int top = c.top >= 0 ? c.top : GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    EXPECT_EQ(left, r.left) << c.ini;
    EXPECT_EQ(top, r.top) << c.ini;
    Close();
  }
}

TEST_F(MainWindowTest, ClosingSavesPlacement) {
  ASSERT_TRUE(Start());
  RECT r{};
  GetWindowRect(window_, &r);
  Close();
  EXPECT_EQ("0", Ini("OPTIONS", "ShowMaximized"));
  // Right and Bottom hold the width and height, not the far edges.
  EXPECT_EQ(std::to_string(r.left), Ini("OPTIONS", "Left"));
  EXPECT_EQ(std::to_string(r.top), Ini("OPTIONS", "Top"));
  EXPECT_EQ(std::to_string(r.right - r.left), Ini("OPTIONS", "Right"));
  EXPECT_EQ(std::to_string(r.bottom - r.top), Ini("OPTIONS", "Bottom"));

  ASSERT_TRUE(Start());
  ShowWindow(window_, SW_MAXIMIZE);
  Close();
  // Maximized, the flag is written with a size of 642 by 424, and the file has no Left or Top
  // value.
  EXPECT_EQ("1", Ini("OPTIONS", "ShowMaximized"));
  EXPECT_EQ("642", Ini("OPTIONS", "Right"));
  EXPECT_EQ("424", Ini("OPTIONS", "Bottom"));
  EXPECT_EQ("", Ini("OPTIONS", "Left"));
  EXPECT_EQ("", Ini("OPTIONS", "Top"));
}

TEST_F(MainWindowTest, PageButtonsSwitchPages) {
  ASSERT_TRUE(Start());
  struct Case {
    int button, page;
    const char *caption, *status;
  };
  // Button 500 + i opens page i + 1. The caption is a language text per page, and the status line
  // is the text whose key is the page's menu command, 1110 + i.
  const Case cases[] = {{500, 1, "99", "1110"}, {501, 2, "103", "1111"}, {502, 3, "111", "1112"},
                        {503, 4, "135", "1113"}, {504, 5, "138", "1114"}};
  for (const Case& c : cases) {
    Click(c.button);
    EXPECT_EQ(c.page, Host().currentPage);
    EXPECT_EQ(Text(c.caption), Caption());
    EXPECT_EQ(Text(c.status), StatusText(0));
    EXPECT_EQ(std::to_string(c.button) + " ", Pressed());  // the toggle group releases the others
  }
  // The status bar's second part holds a single space once Tweak UI is shown.
  EXPECT_EQ(" ", StatusText(1));  // Tweak UI blanks the summary
}

TEST_F(MainWindowTest, ChoosingTheCurrentPageAgainChangesNothing) {
  ASSERT_TRUE(Start());
  Click(502);
  SetWindowTextA(window_, "marker");
  SetStatus(0, "status marker");
  // The markers set after the switch survive, because choosing the page already shown skips the
  // caption and status update.
  SendMessageA(window_, WM_COMMAND, 502, 0);
  EXPECT_EQ("marker", Caption());
  EXPECT_EQ("status marker", StatusText(0));
}

TEST_F(MainWindowTest, AltDigitsSwitchPagesFromAnyControl) {
  ASSERT_TRUE(Start());
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 200, 50, 100, 100, window_,
                              reinterpret_cast<HMENU>(4242), nullptr, nullptr);
  // With focus on a foreign list view, this checks that Alt+digit reaches the window from any
  // focused control.
  SetFocus(list);

  // Whatever route opens a page, its button (and only its) is pressed.
  AltKey(list, '3');  // Scan Registry
  EXPECT_EQ(3, Host().currentPage);
  EXPECT_EQ(Text("111"), Caption());
  EXPECT_EQ("502 ", Pressed());

  Click(501);
  AltKey(list, '5');  // Tweak UI; Scan Files' button is released
  EXPECT_EQ(5, Host().currentPage);
  EXPECT_EQ("504 ", Pressed());

  // 501 is IDC_PAGEBUTTON_FIRST + 1. The command alone, with no click, still presses that button
  // and releases Tweak UI's.
  SendMessageA(window_, WM_COMMAND, IDC_PAGEBUTTON_FIRST + 1, 0);  // a command without its button
  EXPECT_EQ(2, Host().currentPage);
  EXPECT_EQ("501 ", Pressed());
  EXPECT_EQ(Text("1111"), StatusText(0));

  AltKey(list, '2');  // the page shown: nothing changes
  EXPECT_EQ(2, Host().currentPage);
  EXPECT_EQ("501 ", Pressed());

  AltKey(list, '0');  // Main Info: bar rebuilt, all released, product caption
  EXPECT_EQ(0, Host().currentPage);
  EXPECT_EQ("", Pressed());
  EXPECT_EQ("Kelvane", Caption());
  EXPECT_EQ(Text("1109"), StatusText(0));
}

TEST_F(MainWindowTest, CommandLineDigitClicksItsPageButton) {
  struct Case {
    const char* commandLine;
    int page;
    const char* pressed;
  };
  // The digit d opens page d + 1 by pressing button 500 + d, so "3" gives page 4 and "503 ". "5"
  // would need a button 505, so it stays on Main Info like a non-digit or an empty line. Text
  // after the digit does not stop "0 extra".
  const Case cases[] = {{"3", 4, "503 "}, {"0 extra", 1, "500 "}, {"5", 0, ""}, {"x", 0, ""}, {"", 0, ""}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(c.commandLine)) << c.commandLine;
    EXPECT_EQ(c.page, Host().currentPage) << c.commandLine;
    EXPECT_EQ(c.pressed, Pressed()) << c.commandLine;
    Close();
  }
}

TEST_F(MainWindowTest, HintsFollowTheCursor) {
  ASSERT_TRUE(Start());
  // The hint box belongs to Main Info; stand-ins with its ids receive the texts.
  for (int id : {IDC_HINT_TITLE, IDC_HINT_TEXT})
    CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, window_, reinterpret_cast<HMENU>(id), nullptr, nullptr);

  // WM_SETCURSOR with HTCLIENT and WM_MOUSEMOVE in lParam is what the system sends as the cursor
  // moves over a control. Here it shows button 502's hint.
  SendMessageA(Control(502), WM_SETCURSOR, reinterpret_cast<WPARAM>(Control(502)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ("Scan Registry", ControlText(IDC_HINT_TITLE));
  EXPECT_EQ(Text("73"), ControlText(IDC_HINT_TEXT));

  // Moving over the window away from the buttons puts back the general hint: title 152, and text
  // 490 after a line feed.
  SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
  EXPECT_EQ(Text("152"), ControlText(IDC_HINT_TITLE));
  EXPECT_EQ("\n" + Text("490"), ControlText(IDC_HINT_TEXT));

  // Shown once until the cursor visits a page button again.
  SetDlgItemTextA(window_, IDC_HINT_TITLE, "kept");
  SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(301, 200));
  EXPECT_EQ("kept", ControlText(IDC_HINT_TITLE));
}

TEST_F(MainWindowTest, SecondStartInTheSameSessionIsRefused) {
  ASSERT_TRUE(Start());
  HWND first = Host().window;
  // A second start in the same process fails and leaves the first window as the host's.
  EXPECT_FALSE(StartKelvane(GetModuleHandleA(nullptr), "", KelvanePages(), exePath_.c_str()));
  EXPECT_EQ(first, Host().window);
}

}  // namespace
