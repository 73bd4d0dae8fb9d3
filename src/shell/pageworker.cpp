#include "shell/pageworker.h"

#include <commctrl.h>

#include <algorithm>

#include "shell/pagehost.h"

namespace {

HWND Item(int id) { return id ? GetDlgItem(Host().window, id) : nullptr; }

// Every worker alive; pages keep theirs for the life of the program.
std::vector<PageWorker*>& AllWorkers() {
  static std::vector<PageWorker*> workers;
  return workers;
}

}  // namespace

bool RunOnWindowThread(const std::function<void()>& fn) {
  HWND window = Host().window;
  if (!window) return false;
  // Sent, so it has run when this returns; from the window's own thread the
  // procedure is called at once. A window destroyed meanwhile runs nothing.
  bool ran = false;
  const std::function<void()> call = [&ran, &fn] {
    ran = true;
    fn();
  };
  SendMessageA(window, kRunOnWindowThread, 0, reinterpret_cast<LPARAM>(&call));
  return ran;
}

void RunWindowThreadCall(LPARAM call) { (*reinterpret_cast<const std::function<void()>*>(call))(); }

PageWorker::PageWorker(Controls controls) : controls_(std::move(controls)) {
  AllWorkers().push_back(this);
  // Where the host shows the page's controls, Start, Stop and the progress
  // bar follow the run.
  if (controls_.startId) SetVisibilityRule(controls_.startId, [this] { return !Busy(); });
  if (controls_.stopId) SetVisibilityRule(controls_.stopId, [this] { return Busy(); });
  if (controls_.progressId) SetVisibilityRule(controls_.progressId, [this] { return Busy(); });
}

PageWorker::~PageWorker() {
  auto& workers = AllWorkers();
  workers.erase(std::remove(workers.begin(), workers.end(), this), workers.end());
  // A run still on as the program ends is asked to stop and left to the
  // process's end: it may be waiting for a window thread that pumps no more.
  if (thread_.joinable()) {
    if (Busy()) {
      RequestStop();
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

// Waits for the thread of the last run, which has done its work (a run whose
// window was gone finishes on its own thread and is joined here).
void PageWorker::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool PageWorker::AnyBusy() {
  for (const PageWorker* worker : AllWorkers())
    if (worker->Busy()) return true;
  return false;
}

void PageWorker::StopAll() {
  for (PageWorker* worker : AllWorkers()) worker->RequestStop();
}

// The page the worker's controls belong to, or -1.
int PageWorker::Page() const {
  for (int id : {controls_.startId, controls_.stopId, controls_.progressId})
    if (id) return PageOfControl(id);
  return controls_.lockedIds.empty() ? -1 : PageOfControl(controls_.lockedIds.front());
}

bool PageWorker::PageShown() const {
  int page = Page();
  return page < 0 || page == CurrentPageIndex();
}

void PageWorker::Enable(bool running) const {
  // While another page is shown, its controls stay hidden: the page shows
  // them again when it is entered.
  const bool shown = PageShown();
  if (HWND start = Item(controls_.startId)) ShowWindow(start, running || !shown ? SW_HIDE : SW_SHOW);
  if (HWND stop = Item(controls_.stopId)) ShowWindow(stop, running ? SW_SHOW : SW_HIDE);
  for (int id : controls_.lockedIds)
    if (HWND control = Item(id)) EnableWindow(control, running ? FALSE : TRUE);
  if (HWND bar = Item(controls_.progressId)) {
    if (running) SendMessageA(bar, PBM_SETPOS, 0, 0);
    ShowWindow(bar, running && shown ? SW_SHOW : SW_HIDE);
  }
  // On a page with tabs, what shows follows the chosen tab and the rules.
  ApplyTabs(Page());
}

bool PageWorker::Start(RunState state, Work work, Then then) {
  int idle = static_cast<int>(RunState::Idle);
  if (!state_.compare_exchange_strong(idle, static_cast<int>(state))) return false;
  Join();
  stop_ = false;
  then_ = std::move(then);
  Enable(true);
  try {
    thread_ = std::thread([this, work = std::move(work)] {
      const std::string summary = work(*this);
      if (!RunOnWindowThread([this, &summary] { Finish(summary, true); })) Finish(summary, false);
    });
  } catch (...) {
    // No thread: back to how it was.
    then_ = nullptr;
    Enable(false);
    state_ = static_cast<int>(RunState::Idle);
    return false;
  }
  return true;
}

void PageWorker::RequestStop() {
  int running = static_cast<int>(RunState::Running);
  int removing = static_cast<int>(RunState::Removing);
  if (state_.compare_exchange_strong(running, static_cast<int>(RunState::StopRequested)) ||
      state_.compare_exchange_strong(removing, static_cast<int>(RunState::StopRequested)))
    stop_ = true;
}

void PageWorker::SetProgress(int done, int total) const {
  HWND bar = Item(controls_.progressId);
  if (!bar) return;
  SendMessageA(bar, PBM_SETRANGE32, 0, total > 0 ? total : 1);
  SendMessageA(bar, PBM_SETPOS, done, 0);
}

void PageWorker::Finish(const std::string& summary, bool onWindowThread) {
  // On the window's thread, where Start runs too: the run counts as over, then
  // the controls follow (the host's rules read the state).
  summary_ = summary;
  summaryReady_ = true;
  Then then = std::move(then_);
  then_ = nullptr;
  if (!onWindowThread) {
    // No window any more: nothing to swap or to follow.
    state_ = static_cast<int>(RunState::Idle);
    return;
  }
  state_ = static_cast<int>(RunState::Idle);
  Enable(false);
  if (PageShown()) SetStatus(1, summary_.c_str());  // another page's summary stays
  // The run's thread waits for this call: let it end, and join it, before the
  // page's follow-up (which may show a message box or start the next run).
  ReplyMessage(0);
  Join();
  if (then) then();
}

std::string PageWorker::Summary() const { return summaryReady_ ? summary_ : std::string(); }

void PageWorker::ShowSummary() const {
  if (summaryReady_ && !Busy()) SetStatus(1, summary_.c_str());
}
