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
  ASSERT_TRUE(Start("2"));  // Scan Files, which has no controls of its own yet
  constexpr int kStart = 9001, kStop = 9002, kLocked = 9003, kBar = 9004;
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

  // Another page and back: the summary is shown again on entry.
  SwitchToPage(kStartUpPage);
  SetStatus(1, "other");
  worker.ShowSummary();
  EXPECT_EQ("Stopped after some items", StatusText(1));
}

}  // namespace
