#pragma once
// List views: check boxes (state image 1 = unchecked, 2 = checked) and the
// column-click sort shared by every list of a program.
#include <windows.h>

#include <string>

// List views with check boxes (state image 1 = unchecked, 2 = checked)

// The number of items whose state image is 2.
int CountChecked(HWND list);

// The focused item loses focus and selection and gets state image 2; then every
// item with state image 1 loses focus and selection and, when selectChecked is
// set, every other item is selected.
void SyncChecks(HWND list, bool selectChecked);

// Column-click sort: sorts the list by the texts of `column` (at most 200
// characters each), ignoring case. One direction flag is shared by every list
// and column of the process: it starts ascending and flips after every sort.
// Items keep their parameters (lParam). GUI thread only.
void SortListByColumn(HWND list, int column);

// Inserts column `index` with its header text and width in pixels.
void AddListColumn(HWND list, int index, const char* text, int width);
inline void AddListColumn(HWND list, int index, const std::string& text, int width) {
  AddListColumn(list, index, text.c_str(), width);
}
