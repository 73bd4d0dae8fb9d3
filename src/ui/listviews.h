#pragma once
// List views: check boxes (state image 1 = unchecked, 2 = checked) and the
// column-click sort shared by every list of a program.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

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

// Rows that stand for stored entries (a settings key, a category number, an
// index into the page's table of entries) keep that identity in their item
// data. Every read and write of such a row finds it through its identity, so
// sorting the list or a row missing above it never makes one entry's check
// land on another. Identities of one list are all different.

// Appends a row with `identity` as its item data; `columns` gives column 0
// and the following ones; `image` is the small icon (I_IMAGENONE for none;
// kListDefaultImage, the default, leaves the list's own: the first icon of
// its image list). The row's index, or -1.
inline constexpr int kListDefaultImage = -100;
int AddIdentityRow(HWND list, LPARAM identity, const std::vector<std::string>& columns,
                   int image = kListDefaultImage);
// The identity kept by the row at `row` (its item data); -1 when there is no such row.
LPARAM RowIdentity(HWND list, int row);
// Gives the row at `row` its identity (rows filled by a routine that sets none).
void SetRowIdentity(HWND list, int row, LPARAM identity);
// The row that keeps `identity`, or -1.
int FindIdentityRow(HWND list, LPARAM identity);
// Whether the row of `identity` is checked (false when it is not listed).
bool IdentityChecked(HWND list, LPARAM identity);
// Checks or unchecks the row of `identity`; false when it is not listed.
bool SetIdentityChecked(HWND list, LPARAM identity, bool checked);
// The identities of the checked rows, and of the selected rows, in list order.
std::vector<LPARAM> CheckedIdentities(HWND list);
std::vector<LPARAM> SelectedIdentities(HWND list);
// The identity of the first selected row, or -1 when none is selected.
LPARAM FirstSelectedIdentity(HWND list);
// The identities of every row, in list order.
std::vector<LPARAM> ListIdentities(HWND list);
// The text of `column` of the row of `identity` ("" when it is not listed).
std::string IdentityText(HWND list, LPARAM identity, int column);
// Sets the text of `column` of the row of `identity`; false when it is not listed.
bool SetIdentityText(HWND list, LPARAM identity, int column, const std::string& text);
// Deletes the row of `identity`; false when it is not listed.
bool DeleteIdentityRow(HWND list, LPARAM identity);
// Deletes the rows of `identities` in one pass over the list, drawing held until done.
void DeleteIdentityRows(HWND list, const std::vector<LPARAM>& identities);

// Rows as they stand: what a row shows, whatever it stands for. A row's place
// is only good until the list changes; find a stored entry through its identity.

// The text of `column` of the row at `row`, whole however long ("" when there
// is no such row).
std::string RowText(HWND list, int row, int column = 0);
// Sets the text of `column` of the row at `row`.
void SetRowText(HWND list, int row, int column, const std::string& text);
// Sets the small icon of the row at `row`.
void SetRowImage(HWND list, int row, int image);
// Whether the row at `row` is checked (state image 2); checks or unchecks it.
bool RowChecked(HWND list, int row);
void SetRowChecked(HWND list, int row, bool checked);
// Whether the row at `row` is selected; selects or deselects it.
bool RowSelected(HWND list, int row);
void SetRowSelected(HWND list, int row, bool selected);
// Selects every row, or none.
void SelectAllRows(HWND list, bool select);
// The selected rows, in list order; the first of them, or -1.
std::vector<int> SelectedRows(HWND list);
int FirstSelectedRow(HWND list);
// The texts of `column` of every row, and of the selected rows, in list order.
std::vector<std::string> ColumnTexts(HWND list, int column = 0);
std::vector<std::string> SelectedTexts(HWND list, int column = 0);
// Lists whose rows are their own text (a folder, a registry path): the first
// row whose column 0 reads `text`, or -1.
int FindTextRow(HWND list, const std::string& text);
// Deletes every row whose column 0 `match` accepts.
void DeleteTextRowsWhere(HWND list, const std::function<bool(const std::string&)>& match);
// Empties the list and fills it with one row per text (column 0, item data 0),
// drawn once at the end.
void FillTextRows(HWND list, const std::vector<std::string>& texts);

// Keeps a report list's columns filling its width: whenever the list changes
// size (the window's layout), one column takes the width beyond the other
// columns, and never less than its first width; the others keep theirs. That
// column is `stretch`, or with -1 the one widest when the columns were first
// seen. Call after the columns are added or before; the fit follows every
// later resize. A second call names another stretching column.
void FitColumnsToWidth(HWND list, int stretch = -1);
// Fits the columns now (FitColumnsToWidth does it on every resize).
void RefitColumns(HWND list);
