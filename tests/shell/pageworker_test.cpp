// The worker conventions on the real main window: controls of a page, a run
// that waits for the test, Stop, and the summary kept for the next entry.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "shell/pagehost.h"
#include "shell/pageworker.h"

namespace {

class PageWorkerTest : public KelvaneWindowTest {};

TEST_F(PageWorkerTest, RunSwapsButtonsLocksControlsAndKeepsItsSummary) {
  ASSERT_TRUE(Start("1"));  // Scan Files (the digit n opens page button n + 1)
  constexpr int kStart = 9901, kStop = 9902, kLocked = 9903, kBar = 9904;  // ids no page uses
  HWND start = CreatePageControl(kScanFilesPage, 0, "BUTTON", "Start", WS_VISIBLE, kStart);
  HWND stop = CreatePageControl(kScanFilesPage, 0, "BUTTON", "Stop", 0, kStop);
  HWND locked = CreatePageControl(kScanFilesPage, 0, "BUTTON", "Options", WS_VISIBLE, kLocked);
  HWND bar = CreateProgressBar(kScanFilesPage, kBar, ProgressSlot::Left);
  ASSERT_TRUE(start && stop && locked && bar);

  static PageWorker worker({kStart, kStop, kBar, {kLocked}});
  std::atomic<int> items{0};
  ASSERT_TRUE(worker.Start(RunState::Running, [&](PageWorker& w) {
    while (!w.StopRequested()) {
      w.SetProgress(++items % 10, 10);
      Sleep(5);
    }
    return std::string("Stopped after some items");
  }));
  EXPECT_TRUE(worker.Busy());
  EXPECT_FALSE(worker.Start(RunState::Running, [](PageWorker&) { return std::string("second"); }));
  EXPECT_FALSE(IsWindowVisible(start));
  EXPECT_TRUE(IsWindowVisible(stop));
  EXPECT_FALSE(IsWindowEnabled(locked));
  EXPECT_TRUE(IsWindowVisible(bar));
  ASSERT_TRUE(testenv::WaitFor([&] { return items > 3; }));

  worker.RequestStop();
  ASSERT_TRUE(testenv::WaitFor([&] { return !worker.Busy(); }));
  EXPECT_TRUE(IsWindowVisible(start));
  EXPECT_FALSE(IsWindowVisible(stop));
  EXPECT_TRUE(IsWindowEnabled(locked));
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_EQ("Stopped after some items", StatusText(1));

  // A run that ends while another page is shown leaves that page's status
  // and controls alone.
  ASSERT_TRUE(worker.Start(RunState::Running, [](PageWorker& w) {
    while (!w.StopRequested()) Sleep(5);
    return std::string("second run");
  }));
  SwitchToPage(kTweakUiPage);
  SetStatus(1, "tweak page summary");
  worker.RequestStop();
  ASSERT_TRUE(testenv::WaitFor([&] { return !worker.Busy(); }));
  EXPECT_EQ("tweak page summary", StatusText(1));
  EXPECT_FALSE(IsWindowVisible(start));
  SwitchToPage(kScanFilesPage);

  // Another page and back: the summary is shown again on entry.
  SwitchToPage(kStartUpPage);
  SetStatus(1, "other");
  worker.ShowSummary();
  EXPECT_EQ("second run", StatusText(1));
}

}  // namespace
