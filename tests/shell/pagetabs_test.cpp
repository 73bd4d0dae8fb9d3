// The page host's tabs on the real main window: controls registered to a tab
// of a page show only while that tab is chosen and the page shown, a rule
// decides on top of the tab, a control may belong to two tabs, and the tab
// strip's notification reaches the host first.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "shell/pagehost.h"

namespace {

class PageTabsTest : public KelvaneWindowTest {
protected:
  // The page's tab strip: its one visible tab control.
  HWND Strip(int page) const {
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char cls[32] = {};
      GetClassNameA(child, cls, sizeof cls);
      if (lstrcmpiA(cls, WC_TABCONTROLA) == 0 && IsWindowVisible(child) && PageOfControl(GetDlgCtrlID(child)) == page)
        return child;
    }
    return nullptr;
  }
};

TEST_F(PageTabsTest, ChosenTabAndRulesDecideWhatShows) {
  ASSERT_TRUE(Start("3"));  // StartUp Manager, four tabs
  ASSERT_EQ(kStartUpPage, CurrentPageIndex());
  constexpr int kFirst = 9921, kSecond = 9922, kBoth = 9923, kRuled = 9924, kUntabbed = 9925;  // ids no page uses
  for (int id : {kFirst, kSecond, kBoth, kRuled, kUntabbed})
    ASSERT_TRUE(CreatePageControl(kStartUpPage, 0, "STATIC", "x", 0, id));
  AddTabControl(kStartUpPage, 0, kFirst);
  AddTabControl(kStartUpPage, 1, kSecond);
  AddTabControl(kStartUpPage, 0, kBoth);
  AddTabControl(kStartUpPage, 1, kBoth);
  AddTabControl(kStartUpPage, 1, kRuled);
  static bool ruleSays = false;
  SetVisibilityRule(kRuled, [] { return ruleSays; });
  auto shown = [&](int id) { return IsWindowVisible(Control(id)) != FALSE; };

  SelectTab(kStartUpPage, 0);
  EXPECT_EQ(0, CurrentTab(kStartUpPage));
  EXPECT_TRUE(shown(kFirst));
  EXPECT_FALSE(shown(kSecond));
  EXPECT_TRUE(shown(kBoth));
  EXPECT_FALSE(shown(kRuled));
  EXPECT_TRUE(shown(kUntabbed)) << "a control of no tab shows with its page";

  // The user picks the second tab: the strip's notification goes through the host.
  HWND strip = Strip(kStartUpPage);
  ASSERT_TRUE(strip);
  TabCtrl_SetCurSel(strip, 1);
  NMHDR header{strip, static_cast<UINT_PTR>(GetDlgCtrlID(strip)), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(window_, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  EXPECT_FALSE(shown(kFirst));
  EXPECT_TRUE(shown(kSecond));
  EXPECT_TRUE(shown(kBoth)) << "a control of two tabs stays";
  EXPECT_FALSE(shown(kRuled)) << "its rule says no";

  ruleSays = true;
  ApplyTabs(kStartUpPage);
  EXPECT_TRUE(shown(kRuled));

  // Another page: nothing of this one shows; back: the chosen tab again.
  SwitchToPage(kTweakUiPage);
  for (int id : {kFirst, kSecond, kBoth, kRuled, kUntabbed}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_FALSE(IsWindowVisible(strip));
  SwitchToPage(kStartUpPage);
  EXPECT_EQ(1, CurrentTab(kStartUpPage));
  EXPECT_FALSE(shown(kFirst));
  EXPECT_TRUE(shown(kSecond));
  EXPECT_TRUE(shown(kRuled));
  EXPECT_TRUE(IsWindowVisible(strip));
  ruleSays = false;
}

// A page's button from the host: the language label, the page's font, the
// rounded style, registered to its tab (or the whole page).
TEST_F(PageTabsTest, PageButtonsCarryTheirLabelAndFollowTheirTab) {
  ASSERT_TRUE(Start("3"));
  constexpr int kTabbed = 9931, kWhole = 9932, kLabelled = 9933;  // ids no page uses
  ASSERT_TRUE(CreatePageButton(kStartUpPage, 1, kTabbed, "318", "319"));
  ASSERT_TRUE(CreatePageButton(kStartUpPage, kWholePage, kWhole, "10"));
  ASSERT_TRUE(CreateLabelledPageButton(kStartUpPage, kWholePage, kLabelled, "..."));
  EXPECT_EQ(Text("318"), ControlText(kTabbed));
  EXPECT_EQ(Text("10"), ControlText(kWhole));
  EXPECT_EQ("...", ControlText(kLabelled));
  for (int id : {kTabbed, kWhole, kLabelled}) {
    EXPECT_EQ(kStartUpPage, PageOfControl(id));
    EXPECT_EQ(reinterpret_cast<LRESULT>(Host().font), SendMessageA(Control(id), WM_GETFONT, 0, 0)) << id;
  }
  auto shown = [&](int id) { return IsWindowVisible(Control(id)) != FALSE; };
  SelectTab(kStartUpPage, 0);
  EXPECT_FALSE(shown(kTabbed));
  EXPECT_TRUE(shown(kWhole));
  SelectTab(kStartUpPage, 1);
  EXPECT_TRUE(shown(kTabbed));
  SwitchToPage(kTweakUiPage);
  for (int id : {kTabbed, kWhole, kLabelled}) EXPECT_FALSE(shown(id)) << id;
}

}  // namespace
