/*
 * Works on a list view in another process by giving it one block of that process's memory: an
 * LVITEMA record followed by a text buffer. Each call writes the record into the block, sends the
 * message with the block's address in the other process, and for text reads the buffer back. The
 * constructor opens the process and allocates the block, and the destructor frees both; when
 * either fails, every call but Rows gives up.
 */
#include "support/remote_listview.h"

#include <commctrl.h>

#include <vector>

namespace testenv {

namespace {
constexpr SIZE_T kTextSize = 1024;
constexpr SIZE_T kBlockSize = sizeof(LVITEMA) + kTextSize;
}  // namespace

RemoteListView::RemoteListView(HWND list) : list_(list) {
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  // Only the rights the block needs: allocation, reading and writing.
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process_)
    memory_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, kBlockSize, MEM_COMMIT, PAGE_READWRITE));
}

RemoteListView::~RemoteListView() {
  // The block is freed before the handle it needs is closed; size 0 with MEM_RELEASE frees the
  // whole allocation.
  if (memory_) VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
  if (process_) CloseHandle(process_);
}

int RemoteListView::Rows() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }

std::string RemoteListView::Cell(int row, int column) const {
  if (!memory_) return {};
  LVITEMA item{};
  item.iSubItem = column;
  // The text pointer is an address inside the other process, valid where the list view uses it.
  item.pszText = memory_ + sizeof(LVITEMA);
  item.cchTextMax = static_cast<int>(kTextSize);
  if (!WriteProcessMemory(process_, memory_, &item, sizeof item, nullptr)) return {};
  SendMessageA(list_, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_));
  // One byte more than is read back, so the result stays terminated even when the buffer comes
  // back full.
  std::vector<char> text(kTextSize + 1, '\0');
  if (!ReadProcessMemory(process_, memory_ + sizeof(LVITEMA), text.data(), kTextSize, nullptr)) return {};
  return text.data();
}

bool RemoteListView::SetState(int row, UINT state, UINT mask) const {
  if (!memory_) return false;
  LVITEMA item{};
  item.stateMask = mask;
  item.state = state;
  if (!WriteProcessMemory(process_, memory_, &item, sizeof item, nullptr)) return false;
  return SendMessageA(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory_)) != 0;
}

bool RemoteListView::SelectOnly(int row) const {
  // Row -1 applies a state to every item, so all selections are cleared before the one row is
  // selected and focused.
  return SetState(-1, 0, LVIS_SELECTED) && SetState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int RemoteListView::SelectWhere(int column, const std::string& text) const {
  if (!SetState(-1, 0, LVIS_SELECTED)) return 0;
  int count = 0;
  for (int row = 0, n = Rows(); row < n; ++row)
    if (Cell(row, column).find(text) != std::string::npos && SetState(row, LVIS_SELECTED, LVIS_SELECTED)) ++count;
  return count;
}

int RemoteListView::FindRow(int column, const std::string& text) const {
  for (int row = 0, n = Rows(); row < n; ++row)
    if (Cell(row, column).find(text) != std::string::npos) return row;
  return -1;
}

}  // namespace testenv
