// What every page shows as a whole: tips that name the page's own buttons and
// tabs, status summaries that stay on their page, tab labels that fit.
#include "shell/kelvane_fixture.h"

#include <commctrl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "shell/mainwindow.h"
#include "shell/pagehost.h"
#include "startup/startup_page.h"
#include "support/dialogs.h"
#include "support/pictures.h"
#include "tweaks/tweaks_page.h"
#include "tweaks/tweaks_res.h"
#include "uninstall/uninstall_page.h"

namespace {

constexpr int kTweakTabs[] = {IDC_TWEAKS_TAB1, IDC_TWEAKS_TAB2, IDC_TWEAKS_TAB3,
                              IDC_TWEAKS_TAB4, IDC_TWEAKS_TAB5, IDC_TWEAKS_TAB6};

using testenv::WindowText;

std::string ClassOf(HWND window) {
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  return cls;
}

// A label as it reads on screen: without its '&' mnemonic marks.
std::string Plain(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

std::vector<std::string> TabTexts(HWND tabs) {
  std::vector<std::string> texts;
  for (int i = 0; i < TabCtrl_GetItemCount(tabs); ++i) {
    char text[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    texts.push_back(Plain(text));
  }
  return texts;
}

// The children of the main window that belong to `page`.
std::vector<HWND> PageChildren(HWND window, int page) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (PageOfControl(GetDlgCtrlID(child)) == page) children.push_back(child);
  return children;
}

// The names a text quotes ("Take snapshot").
std::vector<std::string> QuotedNames(const std::string& text) {
  std::vector<std::string> names;
  for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open + 1)) {
    size_t close = text.find('"', open + 1);
    if (close == std::string::npos) break;
    names.push_back(text.substr(open + 1, close - open - 1));
    open = close;
  }
  return names;
}

class PagesLookTest : public KelvaneWindowTest {
protected:
  void TearDown() override {
    testenv::WaitFor([] { return !TweakAppletFillRunning(); }, 20000);
    KelvaneWindowTest::TearDown();
  }
  void Go(int page) { SendMessageA(window_, WM_COMMAND, page == 0 ? 1109 : 499 + page, 0); }
  void SelectTab(HWND tabs, int index) { ShowTab(GetDlgCtrlID(tabs), index); }
  // The visible tab controls of the current page.
  std::vector<HWND> ShownTabs(int page) {
    std::vector<HWND> tabs;
    for (HWND child : PageChildren(window_, page))
      if (ClassOf(child) == WC_TABCONTROLA && IsWindowVisible(child)) tabs.push_back(child);
    return tabs;
  }
  void Settle() {
    testenv::WaitFor([] { return !TweakAppletFillRunning(); }, 20000);
    testenv::PumpMessages(50);
  }
};

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

TEST_F(PagesLookTest, EachTipNamesButtonsAndTabsOfItsOwnPage) {
  ASSERT_TRUE(Start());
  BuildAllPages();
  for (int page = 1; page < kPageCount; ++page) {
    std::set<std::string> labels;
    for (HWND child : PageChildren(window_, page)) {
      labels.insert(Plain(WindowText(child)));
      if (ClassOf(child) == WC_TABCONTROLA)
        for (const std::string& tab : TabTexts(child)) labels.insert(tab);
    }
    const std::string tip = Text(std::to_string(1272 + page));
    const std::vector<std::string> names = QuotedNames(tip);
    EXPECT_FALSE(names.empty()) << "page " << page << ": the tip quotes no control: " << tip;
    for (const std::string& name : names) EXPECT_EQ(1u, labels.count(name)) << "page " << page << ": \"" << name << "\"";
  }
}

// Entering a page from any other, and choosing each of its tabs, never shows
// the summary of the page left behind.
TEST_F(PagesLookTest, EnteringAPageNeverShowsAnotherPagesSummary) {
  ASSERT_TRUE(Start());
  // Each page left with a summary of its own in status part 1.
  auto leave = [this](int page) {
    Go(page);
    if (page == kCleanUninstallerPage) SelectTab(Control(983), 1);
    if (page == kScanRegistryPage) SelectTab(Control(600), 2);
    if (page == kTweakUiPage) {
      SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_TWEAKS_SECTION_FIRST + 5, BN_CLICKED), 0);
      SelectTab(Control(kTweakTabs[5]), 0);
    }
    Settle();
    return StatusText(1);
  };
  for (int from = 0; from < kPageCount; ++from) {
    for (int to = 0; to < kPageCount; ++to) {
      if (to == from) continue;
      const std::string left = leave(from);
      if (Blank(left)) continue;
      Go(to);
      Settle();
      std::string now = StatusText(1);
      EXPECT_NE(left, now) << "page " << to << " entered from page " << from;
      std::vector<HWND> tabs = ShownTabs(to);
      for (HWND control : tabs)
        for (int t = 0; t < TabCtrl_GetItemCount(control); ++t) {
          SelectTab(control, t);
          Settle();
          now = StatusText(1);
          EXPECT_NE(left, now) << "page " << to << " tab " << t << " of " << GetDlgCtrlID(control)
                               << " entered from page " << from;
        }
    }
  }
  // Within the StartUp Manager, the startup list's line stays with its tab.
  Go(kStartUpPage);
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_SU_REFRESH, BN_CLICKED), 0);
  Settle();
  const std::string entries = StatusText(1);
  ASSERT_FALSE(Blank(entries));
  HWND startupTabs = ShownTabs(kStartUpPage).front();
  for (int t = 1; t < TabCtrl_GetItemCount(startupTabs); ++t) {
    SelectTab(startupTabs, t);
    Settle();
    EXPECT_NE(entries, StatusText(1)) << "StartUp Manager tab " << t;
    SelectTab(startupTabs, 0);
    Settle();
  }
  // Within Tweak UI, the applet count stays with the applet list.
  const std::string applets = leave(kTweakUiPage);
  ASSERT_FALSE(Blank(applets));
  for (int section = 0; section < 5; ++section) {
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_TWEAKS_SECTION_FIRST + section, BN_CLICKED), 0);
    HWND tabs = Control(kTweakTabs[section]);
    for (int t = 0; t < TabCtrl_GetItemCount(tabs); ++t) {
      SelectTab(tabs, t);
      Settle();
      EXPECT_NE(applets, StatusText(1)) << "section " << section << " tab " << t;
    }
  }
}

// At the default size every tab label of every page is whole: the tab
// control needs no scroll arrows.
TEST_F(PagesLookTest, EveryTabLabelFitsAtTheDefaultSize) {
  ASSERT_TRUE(Start());
  for (int page = 1; page < kPageCount; ++page) {
    Go(page);
    for (HWND child : PageChildren(window_, page)) {
      if (ClassOf(child) != WC_TABCONTROLA) continue;
      const int count = TabCtrl_GetItemCount(child);
      if (count == 0) continue;
      RECT client{}, last{};
      GetClientRect(child, &client);
      TabCtrl_GetItemRect(child, count - 1, &last);
      EXPECT_LE(last.right, client.right) << "page " << page << " tabs " << GetDlgCtrlID(child) << " ("
                                          << TabTexts(child).back() << ")";
      EXPECT_FALSE(FindWindowExA(child, nullptr, UPDOWN_CLASSA, nullptr) &&
                   IsWindowVisible(FindWindowExA(child, nullptr, UPDOWN_CLASSA, nullptr)))
          << "page " << page << " tabs " << GetDlgCtrlID(child);
    }
  }
}

// Labels, check boxes and radio buttons over a tab body show the body's
// colour around their text, not a patch of the window's colour: the screen
// behind a control's empty end reads the same with the control shown and
// hidden.
TEST_F(PagesLookTest, ControlsOverTabBodiesShowTheBodyAroundThem) {
  ASSERT_TRUE(Start());
  HDC screen = GetDC(nullptr);
  auto pixel = [&](POINT at) {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testenv::PumpMessages(30);
    return GetPixel(screen, at.x, at.y);
  };
  int checked = 0;
  for (int page : {kCleanUninstallerPage, kScanFilesPage, kScanRegistryPage, kTweakUiPage}) {
    Go(page);
    Settle();
    std::vector<HWND> tabs = ShownTabs(page);
    ASSERT_FALSE(tabs.empty()) << page;
    for (int t = 0; t < TabCtrl_GetItemCount(tabs[0]); ++t) {
      SelectTab(tabs[0], t);
      Settle();
      for (HWND child : PageChildren(window_, page)) {
        if (!IsWindowVisible(child)) continue;
        const std::string cls = ClassOf(child);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        const LONG kind = style & BS_TYPEMASK;
        int box = 0;  // room the check mark or radio circle takes before the text
        if (lstrcmpiA(cls.c_str(), "Button") == 0) {
          if (kind != BS_AUTOCHECKBOX && kind != BS_CHECKBOX && kind != BS_AUTORADIOBUTTON && kind != BS_RADIOBUTTON)
            continue;
          box = 24;
        } else if (lstrcmpiA(cls.c_str(), "Static") != 0 || (style & SS_TYPEMASK) > SS_RIGHT ||
                   (style & SS_TYPEMASK) == SS_RIGHT || (style & SS_TYPEMASK) == SS_CENTER) {
          continue;
        }
        RECT rect{};
        GetWindowRect(child, &rect);
        HDC dc = GetDC(child);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)));
        SIZE extent{};
        const std::string text = WindowText(child);
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        if (text.empty() || text.find('\n') != std::string::npos || box + extent.cx + 8 > rect.right - rect.left)
          continue;
        const POINT at{rect.right - 3, (rect.top + rect.bottom) / 2};
        const COLORREF shown = pixel(at);
        ShowWindow(child, SW_HIDE);
        const COLORREF body = pixel(at);
        ShowWindow(child, SW_SHOW);
        EXPECT_EQ(body, shown) << "page " << page << " tab " << t << " control " << GetDlgCtrlID(child) << " \""
                               << text << "\"";
        ++checked;
      }
    }
  }
  ReleaseDC(nullptr, screen);
  EXPECT_GT(checked, 20);
}


// Pictures of every page and tab, for a person to look at: runs only when
// PAGES_SHOTS names a folder.
TEST_F(PagesLookTest, PicturesOfEveryPageAndTab) {
  char folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("PAGES_SHOTS", folder, MAX_PATH)) GTEST_SKIP() << "PAGES_SHOTS not set";
  ASSERT_TRUE(Start());
  // Pictures as the window paints itself: no forced redraw, so what a tab
  // switch leaves unpainted shows.
  auto save = [&](const std::string& name) {
    testenv::PumpMessages(200);
    testenv::SavePicture(window_, std::string(folder) + "\\" + name + ".bmp");
  };

  for (int page = 1; page < kPageCount; ++page) {
    Go(page);
    Settle();
    std::vector<HWND> tabs = ShownTabs(page);
    if (page == kTweakUiPage) {
      for (int section = 0; section < 6; ++section) {
        SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_TWEAKS_SECTION_FIRST + section, BN_CLICKED), 0);
        HWND control = Control(kTweakTabs[section]);
        for (int t = 0; t < TabCtrl_GetItemCount(control); ++t) {
          SelectTab(control, t);
          Settle();
          save("page5_" + std::to_string(section) + "_" + std::to_string(t));
        }
      }
      continue;
    }
    if (tabs.empty()) save("page" + std::to_string(page));
    for (int t = 0; !tabs.empty() && t < TabCtrl_GetItemCount(tabs[0]); ++t) {
      SelectTab(tabs[0], t);
      Settle();
      save("page" + std::to_string(page) + "_" + std::to_string(t));
    }
    if (!tabs.empty()) {  // back on the first tab after the others
      SelectTab(tabs[0], 0);
      Settle();
      save("page" + std::to_string(page) + "_back");
    }
  }
  // Wider than the default: the lists' columns fill their lists.
  RECT frame{};
  GetWindowRect(window_, &frame);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + 200, frame.bottom - frame.top + 60, SWP_NOZORDER);
  for (int page : {kCleanUninstallerPage, kScanFilesPage, kScanRegistryPage, kTweakUiPage}) {
    Go(page);
    Settle();
    save("wide" + std::to_string(page));
  }
}


// Back on the Clean Uninstaller's first tab after its Settings tab, the group
// boxes keep no stripes of the Settings tab's gaps between its lists.
TEST_F(PagesLookTest, GroupBoxesKeepNoStripesOfAnotherTab) {
  ASSERT_TRUE(Start());
  Go(kCleanUninstallerPage);
  HWND tabs = Control(IDC_CU_TAB);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  testenv::PumpMessages(100);
  SelectTab(tabs, 2);
  testenv::PumpMessages(200);
  RECT drives{}, folders{};
  GetWindowRect(Control(IDC_CU_DRIVES), &drives);
  GetWindowRect(Control(IDC_CU_FOLDERS), &folders);
  ASSERT_LT(drives.right, folders.left);
  SelectTab(tabs, 0);
  testenv::PumpMessages(200);
  RECT group{};
  GetWindowRect(Control(IDC_CU_STEP1), &group);
  const int y = group.bottom - 4;
  ASSERT_TRUE(y > drives.top && y < drives.bottom);
  HDC screen = GetDC(nullptr);
  const COLORREF inside = GetPixel(screen, group.left + 6, y);
  const COLORREF gap = GetPixel(screen, (drives.right + folders.left) / 2, y);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(inside, gap);
}

}  // namespace
