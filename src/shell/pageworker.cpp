#include "shell/pageworker.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "shell/pagehost.h"

namespace {

HWND Item(int id) { return id ? GetDlgItem(Host().window, id) : nullptr; }

// Every worker alive; pages keep theirs for the life of the program.
std::vector<PageWorker*>& AllWorkers() {
  static std::vector<PageWorker*> workers;
  return workers;
}

}  // namespace

PageWorker::PageWorker(Controls controls) : controls_(std::move(controls)) { AllWorkers().push_back(this); }

PageWorker::~PageWorker() {
  auto& workers = AllWorkers();
  workers.erase(std::remove(workers.begin(), workers.end(), this), workers.end());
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
}

bool PageWorker::Start(RunState state, Work work) {
  int idle = static_cast<int>(RunState::Idle);
  if (!state_.compare_exchange_strong(idle, static_cast<int>(state))) return false;
  Enable(true);
  try {
    std::thread([this, work = std::move(work)] {
      std::string summary = work(*this);
      Finish(summary);
    }).detach();
  } catch (...) {
    // No thread: back to how it was.
    Enable(false);
    state_ = static_cast<int>(RunState::Idle);
    return false;
  }
  return true;
}

void PageWorker::RequestStop() {
  int running = static_cast<int>(RunState::Running);
  if (!state_.compare_exchange_strong(running, static_cast<int>(RunState::StopRequested))) {
    int removing = static_cast<int>(RunState::Removing);
    state_.compare_exchange_strong(removing, static_cast<int>(RunState::StopRequested));
  }
}

void PageWorker::SetProgress(int done, int total) const {
  HWND bar = Item(controls_.progressId);
  if (!bar) return;
  SendMessageA(bar, PBM_SETRANGE32, 0, total > 0 ? total : 1);
  SendMessageA(bar, PBM_SETPOS, done, 0);
}

void PageWorker::Finish(const std::string& summary) {
  // Sent, not posted: the controls change on the GUI thread before the run
  // counts as over, so a new Start sees a consistent page.
  summary_ = summary;
  summaryReady_ = true;
  Enable(false);
  if (PageShown()) SetStatus(1, summary_.c_str());  // another page's summary stays
  state_ = static_cast<int>(RunState::Idle);
}

std::string PageWorker::Summary() const { return summaryReady_ ? summary_ : std::string(); }

void PageWorker::ShowSummary() const {
  if (summaryReady_ && !Busy()) SetStatus(1, summary_.c_str());
}
