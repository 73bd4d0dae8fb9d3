#pragma once
// Reads and selects rows of a list view owned by another process. List-view
// messages that carry pointers are not carried across processes, so the
// item record and its text buffer live in the other process's memory.
#include <windows.h>

#include <string>

namespace testenv {

class RemoteListView {
public:
  explicit RemoteListView(HWND list);
  ~RemoteListView();
  RemoteListView(const RemoteListView&) = delete;
  RemoteListView& operator=(const RemoteListView&) = delete;

  bool ok() const { return memory_ != nullptr; }
  int Rows() const;
  std::string Cell(int row, int column) const;
  // Selects exactly the given row (every other row loses its selection).
  bool SelectOnly(int row) const;
  // Selects exactly the rows whose cell `column` contains `text`; their count.
  int SelectWhere(int column, const std::string& text) const;
  // The first row whose cell `column` contains `text`; -1 when none.
  int FindRow(int column, const std::string& text) const;

private:
  bool SetState(int row, UINT state, UINT mask) const;
  HWND list_;
  HANDLE process_ = nullptr;
  char* memory_ = nullptr;  // an LVITEMA followed by the text buffer, in the other process
};

}  // namespace testenv
