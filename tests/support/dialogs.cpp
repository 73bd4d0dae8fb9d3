/*
 * Finds the visible "#32770" dialogs of this process and answers them. BoxAnswerer and AnswerOnce
 * poll from a worker thread over all top-level windows. DialogDriver runs from a thread timer and
 * looks only at the calling thread's windows, so it acts while that thread sits in a modal loop.
 * Every button press is a posted WM_COMMAND, so the answering code never waits inside the dialog's
 * handling.
 */
#include "support/dialogs.h"

namespace testenv {

namespace {

bool IsDialog(HWND window) {
  // A class name longer than the buffer is cut short and so never equals "#32770".
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  return lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(window);
}

bool OfThisProcess(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid == GetCurrentProcessId();
}

struct Search {
  const std::string* caption;  // null: any, and only enabled ones
  HWND found;
};

BOOL CALLBACK FindProcessDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsDialog(window) || !OfThisProcess(window)) return TRUE;
  // Given a caption, an empty one matches any dialog and otherwise the text must be equal. Without
  // a caption, only enabled dialogs count, so a dialog disabled behind its own box gives way to
  // that box.
  if (search->caption ? !search->caption->empty() && WindowText(window) != *search->caption
                      : !IsWindowEnabled(window))
    return TRUE;
  search->found = window;
  // Returning FALSE ends the enumeration at the first match.
  return FALSE;
}

// The first visible dialog of this process: enabled (any caption) or captioned `caption`.
HWND FindDialog(const std::string* caption) {
  Search search{caption, nullptr};
  EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK FindThreadDialog(HWND window, LPARAM found) {
  if (!IsDialog(window) || !IsWindowEnabled(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

std::string WindowText(HWND window) {
  char text[2048] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string BoxText(HWND dialog) {
  char text[2048] = {};
  // 0xFFFF is the id of a message box's static text; other dialogs give an empty string.
  GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
  return text;
}

void Press(HWND dialog, int id) {
  // lParam carries the button's handle, as the notification of a real click does.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// ---- BoxAnswerer ------------------------------------------------------------------------

BoxAnswerer::BoxAnswerer(int question, int plain, Hook hook)
    : question_(question), plain_(plain), hook_(std::move(hook)), thread_([this] { Run(); }) {}

BoxAnswerer::~BoxAnswerer() { Stop(); }

// Run checks stop_ between sleeps of 10 ms, so the join waits at most for the current step.
void BoxAnswerer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> BoxAnswerer::Texts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_;
}

std::string BoxAnswerer::All() {
  std::string all;
  for (const std::string& text : Texts()) all += text + "|";
  return all;
}

void BoxAnswerer::Run() {
  while (!stop_) {
    HWND dialog = FindDialog(nullptr);
    if (!dialog) {
      Sleep(10);
      continue;
    }
    // Counted before the hook runs, so dialogs the hook handles count too.
    ++count_;
    if (!hook_ || !hook_(dialog)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(BoxText(dialog));
      }
      // A dialog with a Yes button gets question_; any other gets plain_.
      Press(dialog, GetDlgItem(dialog, IDYES) ? question_ : plain_);
    }
    // Until it closes, or waits for a box of its own.
    for (int i = 0; i < 100 && !stop_ && IsWindowVisible(dialog) && IsWindowEnabled(dialog); ++i) Sleep(10);
  }
}

// ---- AnswerOnce -------------------------------------------------------------------------

AnswerOnce::AnswerOnce(std::string caption, std::function<void(HWND dialog)> act)
    : thread_([this, caption = std::move(caption), act = std::move(act)] {
        // The thread ends after the first matching dialog, or earlier once stop_ is set.
        while (!stop_) {
          if (HWND dialog = FindDialog(&caption)) {
            {
              std::lock_guard<std::mutex> lock(mutex_);
              text_ = BoxText(dialog);
            }
            // Marked seen before acting: the act lets the caller's modal loop
            // return, and the caller may ask at once.
            seen_ = true;
            act(dialog);
            return;
          }
          Sleep(10);
        }
      }) {}

AnswerOnce::AnswerOnce(std::string caption, int button)
    : AnswerOnce(std::move(caption), [button](HWND dialog) { Press(dialog, button); }) {}

AnswerOnce::~AnswerOnce() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::string AnswerOnce::text() {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

// ---- DialogDriver -----------------------------------------------------------------------

DialogDriver* DialogDriver::current_ = nullptr;

DialogDriver::DialogDriver(std::vector<Step> steps, int rest, int patience)
    : steps_(std::move(steps)), rest_(rest), patience_(patience) {
  current_ = this;
  // A timer without a window is served by whatever message loop the creating thread runs,
  // including a dialog's modal loop. current_ holds the single active driver.
  timer_ = SetTimer(nullptr, 0, 20, Tick);
}

DialogDriver::~DialogDriver() {
  KillTimer(nullptr, timer_);
  current_ = nullptr;
}

void CALLBACK DialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  DialogDriver* self = current_;
  if (!self) return;
  HWND dialog = nullptr;
  // Only windows of the calling thread are searched, which is where the timer fires.
  EnumThreadWindows(GetCurrentThreadId(), FindThreadDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  if (self->next_ < self->steps_.size()) {
    self->idle_ = 0;
    self->texts.push_back(BoxText(dialog));
    size_t step = self->next_++;  // counted first: a step may open a nested dialog
    self->steps_[step](dialog);
  } else if (++self->idle_ > self->patience_) {
    self->idle_ = 0;
    ++self->leftOpen_;
    self->texts.push_back(BoxText(dialog));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(self->rest_, BN_CLICKED), 0);
  }
}

}  // namespace testenv
