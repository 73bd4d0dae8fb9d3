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

// What follows a run runs on the window's thread once the buttons are back,
// the run counts as over and its thread has ended; a work that reaches the
// window's thread runs there.
TEST_F(PageWorkerTest, ThenFollowsOnTheWindowThreadAfterTheRunsThreadHasEnded) {
  ASSERT_TRUE(Start("1"));
  constexpr int kStart = 9911, kStop = 9912;  // ids no page uses
  HWND start = CreatePageControl(kScanFilesPage, 0, "BUTTON", "Start", WS_VISIBLE, kStart);
  ASSERT_TRUE(CreatePageControl(kScanFilesPage, 0, "BUTTON", "Stop", 0, kStop));
  static PageWorker worker({kStart, kStop, 0, {}});
  const DWORD windowThread = GetCurrentThreadId();

  struct Seen {
    HANDLE runThread = nullptr;
    DWORD helperThread = 0, thenThread = 0;
    bool startShown = false, idle = false, threadEnded = false;
    int thenCalls = 0;
    std::string found;
  } seen;
  auto then = [&] {
    ++seen.thenCalls;
    seen.thenThread = GetCurrentThreadId();
    seen.startShown = IsWindowVisible(start) != FALSE;
    seen.idle = !worker.Busy();
    seen.threadEnded = WaitForSingleObject(seen.runThread, 0) == WAIT_OBJECT_0;
  };
  ASSERT_TRUE(worker.Start(
      RunState::Running,
      [&](PageWorker&) {
        seen.runThread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
        RunOnWindowThread([&] { seen.helperThread = GetCurrentThreadId(); });
        return std::string("first");
      },
      then));
  ASSERT_TRUE(testenv::WaitFor([&] { return seen.thenCalls == 1; }));
  EXPECT_EQ(windowThread, seen.helperThread);
  EXPECT_EQ(windowThread, seen.thenThread);
  EXPECT_TRUE(seen.startShown);
  EXPECT_TRUE(seen.idle);
  EXPECT_TRUE(seen.threadEnded) << "the run's thread is joined before what follows it";
  CloseHandle(seen.runThread);

  // A follow-up that depends on what the run found is set by the work.
  ASSERT_TRUE(worker.Start(RunState::Running, [&](PageWorker& w) {
    std::string found = "three rows";
    w.FollowWith([&seen, found] { seen.found = found; });
    return std::string("second");
  }, then));
  ASSERT_TRUE(testenv::WaitFor([&] { return !seen.found.empty(); }));
  EXPECT_EQ("three rows", seen.found);
  EXPECT_EQ(1, seen.thenCalls) << "FollowWith replaces the follow-up given to Start";
  EXPECT_EQ("second", StatusText(1));
}

// Closing while a run is on asks it to stop and waits: the window stays until
// the run has ended and what follows it has run, then the program's loop
// sees WM_QUIT.
TEST_F(PageWorkerTest, ClosingWaitsForTheRunAndItsFollowUp) {
  ASSERT_TRUE(Start("1"));
  constexpr int kLocked = 9913;
  ASSERT_TRUE(CreatePageControl(kScanFilesPage, 0, "BUTTON", "Options", WS_VISIBLE, kLocked));
  static PageWorker worker({0, 0, 0, {kLocked}});
  HWND window = window_;
  std::atomic<bool> stopSeen{false};
  bool windowAtFollowUp = false;
  ASSERT_TRUE(worker.Start(
      RunState::Running,
      [&](PageWorker& w) {
        while (!w.StopRequested()) Sleep(5);
        stopSeen = true;
        Sleep(200);  // the current item ends after the close was asked for
        return std::string();
      },
      [&] { windowAtFollowUp = IsWindow(window) != FALSE; }));
  PostMessageA(window, WM_CLOSE, 0, 0);
  const int quitCode = RunLoopUntilQuit(15000);
  EXPECT_EQ(0, quitCode) << "the program's loop never saw WM_QUIT";
  EXPECT_TRUE(stopSeen);
  EXPECT_TRUE(windowAtFollowUp) << "the window went before the run had ended";
  EXPECT_FALSE(worker.Busy());
  EXPECT_FALSE(IsWindow(window));
  window_ = nullptr;
}

}  // namespace
