#pragma once
// Answers the dialogs and message boxes this process shows while a test waits
// inside their modal loops: from a thread of its own (BoxAnswerer, AnswerOnce)
// or from a thread timer that the modal loops of the calling thread service
// (DialogDriver).
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testenv {

// A window's own text (a dialog's caption).
std::string WindowText(HWND window);
// The text of a message box (its static text, id 0xFFFF); empty for other dialogs.
std::string BoxText(HWND dialog);
// Presses button `id` of `dialog` as a click does (posted).
void Press(HWND dialog, int id);

// Answers every visible, enabled dialog of this process while it lives. Each
// goes to `hook` first (true: the hook handled it); any other is answered with
// `question` where it has a Yes button and with `plain` otherwise, and its text
// is kept. Once acted on, a dialog is given time to close (or to open a box of
// its own) before the next one is looked for.
class BoxAnswerer {
public:
  using Hook = std::function<bool(HWND dialog)>;
  explicit BoxAnswerer(int question = IDYES, int plain = IDOK, Hook hook = nullptr);
  explicit BoxAnswerer(Hook hook) : BoxAnswerer(IDYES, IDOK, std::move(hook)) {}
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // Stops answering (waits for the thread).
  void Stop();
  // The texts of the dialogs answered, in order.
  std::vector<std::string> Texts();
  // The texts, each followed by "|".
  std::string All();
  // How many dialogs were met (answered or handled by the hook).
  int Count() const { return count_; }

private:
  void Run();
  const int question_;
  const int plain_;
  const Hook hook_;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::thread thread_;
};

// Acts on the first visible dialog of this process captioned `caption` (any
// dialog when empty), once, keeping its text.
class AnswerOnce {
public:
  AnswerOnce(std::string caption, std::function<void(HWND dialog)> act);
  // Presses `button` on it.
  AnswerOnce(std::string caption, int button);
  ~AnswerOnce();
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;

  bool seen() const { return seen_; }
  // The dialog's text (a message box's message); empty until seen.
  std::string text();

private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> seen_{false};
  std::mutex mutex_;
  std::string text_;
  std::thread thread_;
};

// Runs one step on each dialog the calling thread shows (its visible, enabled
// dialog), step after step, from a thread timer serviced by the modal loops;
// keeps each dialog's text. A dialog met after the last step is answered with
// `rest` once it has stayed `patience` ticks of 20 ms, and counted as left
// open. One driver at a time.
class DialogDriver {
public:
  using Step = std::function<void(HWND dialog)>;
  explicit DialogDriver(std::vector<Step> steps, int rest = IDCANCEL, int patience = 0);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  size_t StepsRun() const { return next_; }
  int LeftOpen() const { return leftOpen_; }
  std::vector<std::string> texts;  // the message text of each dialog acted on

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  static DialogDriver* current_;
  std::vector<Step> steps_;
  const int rest_;
  const int patience_;
  size_t next_ = 0;
  int idle_ = 0;
  int leftOpen_ = 0;
  UINT_PTR timer_ = 0;
};

}  // namespace testenv
