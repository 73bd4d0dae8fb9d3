/*
 * Reads and changes list view rows through each row's item parameter, used as an identity, and
 * through row indexes and texts, with helpers for check boxes, selection and column sorting.
 * Sorting reads every text before the list sorts itself and finds the texts again by parameter,
 * and the direction flips on each call. Column fitting subclasses a list and keeps one ColumnFit
 * per window. The ColumnFit is created by FitColumnsToWidth, updated on every WM_SIZE and deleted
 * when the window is destroyed.
 */
#include "ui/listviews.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {


// The state image index lives in bits 12 to 15 of an item's state: image 1 is 0x1000 and image 2
// is 0x2000.
constexpr UINT kStateImageMask = 0xF000;
constexpr UINT kUnchecked = 0x1000;  // state image 1
constexpr UINT kChecked = 0x2000;    // state image 2

// Items without a state image yield 0, which no caller counts as checked or as unchecked.
UINT StateImage(HWND list, int item) {
  return static_cast<UINT>(ListView_GetItemState(list, item, kStateImageMask)) & kStateImageMask;
}

void SetItemState(HWND list, int item, UINT state, UINT mask) {
  LVITEMA lvi = {};
  lvi.stateMask = mask;
  lvi.state = state;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
}

// Shared by every list: the next column sort is ascending while this is true.
bool g_sortAscending = true;

// The structure starts zeroed, so a failed message gives 0.
LPARAM ItemParam(HWND list, int item) {
  LVITEMA lvi = {};
  lvi.mask = LVIF_PARAM;
  lvi.iItem = item;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lvi));
  return lvi.lParam;
}

void SetItemParam(HWND list, int item, LPARAM param) {
  LVITEMA lvi = {};
  lvi.mask = LVIF_PARAM;
  lvi.iItem = item;
  lvi.lParam = param;
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lvi));
}

// The comparison reads at most 200 characters of a text.
std::string SortText(HWND list, int item, int column) { return RowText(list, item, column).substr(0, 200); }

// The texts of the sorted column, reached through each item's parameter.
struct SortKeys {
  std::vector<LPARAM> params;     // sorted, one per item
  std::vector<std::string> texts; // in the order of params
  bool ascending;

  // Binary search over params, which must stay sorted with texts in the same order. An unknown
  // parameter sorts as an empty text.
  const std::string& TextOf(LPARAM param) const {
    static const std::string kNone;
    auto found = std::lower_bound(params.begin(), params.end(), param);
    if (found == params.end() || *found != param) return kNone;
    return texts[static_cast<size_t>(found - params.begin())];
  }
};

// Case-insensitive comparison, negated for a descending sort.
int CALLBACK CompareByColumn(LPARAM param1, LPARAM param2, LPARAM keys) {
  const auto* k = reinterpret_cast<const SortKeys*>(keys);
  int result = lstrcmpiA(k->TextOf(param1).c_str(), k->TextOf(param2).c_str());
  return k->ascending ? result : -result;
}

}  // namespace

int CountChecked(HWND list) {
  int count = ListView_GetItemCount(list);
  int checked = 0;
  for (int i = 0; i < count; ++i)
    if (StateImage(list, i) == kChecked) ++checked;
  return checked;
}

// The focused item gets the checked image and loses its focus and selection bits, because they are
// in the mask but not in the state. The loop then clears unchecked items and, if selectChecked is
// true, selects all others, including the item just checked.
void SyncChecks(HWND list, bool selectChecked) {
  int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
  if (focused >= 0)
    SetItemState(list, focused, kChecked, LVIS_FOCUSED | LVIS_SELECTED | kStateImageMask);
  int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    if (StateImage(list, i) == kUnchecked)
      SetItemState(list, i, 0, LVIS_FOCUSED | LVIS_SELECTED);
    else if (selectChecked)
      SetItemState(list, i, LVIS_SELECTED, LVIS_SELECTED);
  }
}

// Sorts by the text of column, at most 200 characters of it. The first call of the process is
// ascending, and each later call reverses the direction.
void SortListByColumn(HWND list, int column) {
  // Every text is read before the sort and found again through the item's
  // parameter during it: the item indexes a list reports while it sorts itself
  // are not reliable on every system. Items whose parameters are not all
  // different get their index as a temporary parameter, restored afterwards.
  const int count = ListView_GetItemCount(list);
  std::vector<LPARAM> saved(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) saved[static_cast<size_t>(i)] = ItemParam(list, i);
  std::vector<LPARAM> sortedParams = saved;
  std::sort(sortedParams.begin(), sortedParams.end());
  // Repeated parameters such as {3, 3} could not tell rows apart during the sort, so row indexes
  // stand in for them and the saved values are put back afterwards.
  const bool unique = std::adjacent_find(sortedParams.begin(), sortedParams.end()) == sortedParams.end();
  if (!unique)
    for (int i = 0; i < count; ++i) SetItemParam(list, i, static_cast<LPARAM>(i));

  SortKeys keys;
  keys.ascending = g_sortAscending;
  std::vector<std::pair<LPARAM, std::string>> byParam;
  byParam.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    byParam.emplace_back(unique ? saved[static_cast<size_t>(i)] : static_cast<LPARAM>(i),
                         SortText(list, i, column));
  std::sort(byParam.begin(), byParam.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& entry : byParam) {
    keys.params.push_back(entry.first);
    keys.texts.push_back(std::move(entry.second));
  }

  // Synchronous: keys is read only while this message runs.
  SendMessageA(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&keys),
               reinterpret_cast<LPARAM>(&CompareByColumn));

  if (!unique)
    for (int i = 0; i < count; ++i) {
      LPARAM formerIndex = ItemParam(list, i);
      if (formerIndex >= 0 && formerIndex < count)
        SetItemParam(list, i, saved[static_cast<size_t>(formerIndex)]);
    }
  // Flipped for every list and every column alike.
  g_sortAscending = !g_sortAscending;
}

// The column is inserted at index and shows subitem index, so columns are expected to be added in
// order.
void AddListColumn(HWND list, int index, const char* text, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<char*>(text);
  column.cx = width;
  column.iSubItem = index;
  SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// Appends the row at the end with its first text, identity and, unless the image is
// kListDefaultImage, its image. The other texts fill subitems 1, 2 and so on. Returns the new row,
// or -1 when the insert failed, and then no subitems are set.
int AddIdentityRow(HWND list, LPARAM identity, const std::vector<std::string>& columns, int image) {
  static const std::string kEmpty;
  const std::string& first = columns.empty() ? kEmpty : columns[0];
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | (image != kListDefaultImage ? LVIF_IMAGE : 0);
  item.iItem = ListView_GetItemCount(list);
  item.pszText = const_cast<char*>(first.c_str());
  item.iImage = image;
  item.lParam = identity;
  int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  for (size_t column = 1; row >= 0 && column < columns.size(); ++column) {
    LVITEMA sub{};
    sub.iSubItem = static_cast<int>(column);
    sub.pszText = const_cast<char*>(columns[column].c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
  }
  return row;
}

// An out-of-range row gives -1, the same value a row whose identity is -1 would give.
LPARAM RowIdentity(HWND list, int row) {
  if (row < 0 || row >= ListView_GetItemCount(list)) return -1;
  return ItemParam(list, row);
}

void SetRowIdentity(HWND list, int row, LPARAM identity) { SetItemParam(list, row, identity); }

// Searches from the top and returns the first row with this identity, or -1 when none has it.
int FindIdentityRow(HWND list, LPARAM identity) {
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = identity;
  return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// False both for a missing identity and for an unchecked row.
bool IdentityChecked(HWND list, LPARAM identity) {
  int row = FindIdentityRow(list, identity);
  return row >= 0 && StateImage(list, row) == kChecked;
}

// Returns false when no row has the identity.
bool SetIdentityChecked(HWND list, LPARAM identity, bool checked) {
  int row = FindIdentityRow(list, identity);
  if (row < 0) return false;
  SetItemState(list, row, checked ? kChecked : kUnchecked, kStateImageMask);
  return true;
}

// Identities in row order. Rows without a state image are not included.
std::vector<LPARAM> CheckedIdentities(HWND list) {
  std::vector<LPARAM> identities;
  for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row)
    if (StateImage(list, row) == kChecked) identities.push_back(ItemParam(list, row));
  return identities;
}

// Identities of the selected rows in row order.
std::vector<LPARAM> SelectedIdentities(HWND list) {
  std::vector<LPARAM> identities;
  for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list, row, LVNI_SELECTED))
    identities.push_back(ItemParam(list, row));
  return identities;
}

LPARAM FirstSelectedIdentity(HWND list) {
  int row = FirstSelectedRow(list);
  return row < 0 ? -1 : ItemParam(list, row);
}

std::vector<LPARAM> ListIdentities(HWND list) {
  std::vector<LPARAM> identities;
  for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row)
    identities.push_back(ItemParam(list, row));
  return identities;
}

// Empty when no row has the identity.
std::string IdentityText(HWND list, LPARAM identity, int column) {
  int row = FindIdentityRow(list, identity);
  return row < 0 ? std::string() : RowText(list, row, column);
}

bool SetIdentityText(HWND list, LPARAM identity, int column, const std::string& text) {
  int row = FindIdentityRow(list, identity);
  if (row < 0) return false;
  SetRowText(list, row, column, text);
  return true;
}

// Deletes only the first row with the identity.
bool DeleteIdentityRow(HWND list, LPARAM identity) {
  int row = FindIdentityRow(list, identity);
  return row >= 0 && ListView_DeleteItem(list, row) != FALSE;
}

// Removes every row whose identity is listed. Repeated identities in the list do no harm because
// the set holds each only once.
void DeleteIdentityRows(HWND list, const std::vector<LPARAM>& identities) {
  std::unordered_set<LPARAM> gone(identities.begin(), identities.end());
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  // Rows go from last to first so that a deletion never shifts a row not yet visited.
  for (int row = ListView_GetItemCount(list) - 1; row >= 0; --row)
    if (gone.count(ItemParam(list, row))) ListView_DeleteItem(list, row);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

// The buffer starts at 1024 characters and grows by four each time: 1024, 4096, 16384, and so on.
// A 1500-character text fills the first buffer (1023 characters come back), so the second call
// with 4096 returns it.
std::string RowText(HWND list, int row, int column) {
  // Texts may be long (a registry value's whole data, a deep path): the
  // buffer grows until the text fits.
  std::vector<char> buffer(1024);
  for (;;) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    int length = static_cast<int>(
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    // A text that fills the buffer up to its last usable character may have been cut, so it is
    // read again larger. At 4 Mi characters the text is returned as it is, cut or not.
    if (length < static_cast<int>(buffer.size()) - 1 || buffer.size() >= (1u << 22)) return buffer.data();
    buffer.assign(buffer.size() * 4, '\0');
  }
}

// LVM_SETITEMTEXTA uses only iSubItem and pszText, so no mask is needed.
void SetRowText(HWND list, int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void SetRowImage(HWND list, int row, int image) {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = image;
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

bool RowChecked(HWND list, int row) { return StateImage(list, row) == kChecked; }

void SetRowChecked(HWND list, int row, bool checked) {
  SetItemState(list, row, checked ? kChecked : kUnchecked, kStateImageMask);
}

// Reads only the selection bit of the row.
bool RowSelected(HWND list, int row) { return (ListView_GetItemState(list, row, LVIS_SELECTED) & LVIS_SELECTED) != 0; }

void SetRowSelected(HWND list, int row, bool selected) {
  ListView_SetItemState(list, row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Row -1 applies the change to every row at once.
void SelectAllRows(HWND list, bool select) {
  ListView_SetItemState(list, -1, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

std::vector<int> SelectedRows(HWND list) {
  std::vector<int> rows;
  for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list, row, LVNI_SELECTED))
    rows.push_back(row);
  return rows;
}

// A null list gives -1 without sending a message.
int FirstSelectedRow(HWND list) { return list ? ListView_GetNextItem(list, -1, LVNI_SELECTED) : -1; }

std::vector<std::string> ColumnTexts(HWND list, int column) {
  std::vector<std::string> texts;
  for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row)
    texts.push_back(RowText(list, row, column));
  return texts;
}

std::vector<std::string> SelectedTexts(HWND list, int column) {
  std::vector<std::string> texts;
  for (int row : SelectedRows(list)) texts.push_back(RowText(list, row, column));
  return texts;
}

// Rows are tested from last to first so that deletions do not shift rows still to be tested. The
// test gets the text that RowText reads by default.
void DeleteTextRowsWhere(HWND list, const std::function<bool(const std::string&)>& match) {
  for (int row = ListView_GetItemCount(list); row-- > 0;)
    if (match(RowText(list, row))) ListView_DeleteItem(list, row);
}

// Compares the whole text exactly, case included, and returns the first matching row or -1.
int FindTextRow(HWND list, const std::string& text) {
  for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row)
    if (RowText(list, row) == text) return row;
  return -1;
}

// Replaces all rows with one row per text, with drawing off while the list is filled.
void FillTextRows(HWND list, const std::vector<std::string>& texts) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  // Every row gets identity 0, so these rows are found by text, not by identity.
  for (const std::string& text : texts) AddIdentityRow(list, 0, {text});
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

namespace {

constexpr UINT_PTR kFitSubclassId = 0x4B46;  // "KF"

// Fitting state of one list view, owned by its subclass and deleted with the window.
struct ColumnFit {
  std::vector<int> base;  // first widths, one per column
  int stretch = -1;       // the column that takes the spare width
  int preferred = -1;     // the column the page named (-1: the widest)
  bool fitting = false;   // a width change in progress sends WM_SIZE again
};

int ColumnCount(HWND list) {
  HWND header = ListView_GetHeader(list);
  return header ? Header_GetItemCount(header) : 0;
}

// On the first run, or after the column count changes, the current widths are recorded as base
// widths. The stretch column is the widest (the first of equal widths) unless a valid preferred
// column was named. The stretch column then gets the client width left over by the others, but
// never less than its base width.
void Fit(HWND list, ColumnFit& fit) {
  if (fit.fitting) return;
  const int count = ColumnCount(list);
  if (count <= 0) return;
  if (static_cast<int>(fit.base.size()) != count) {
    fit.base.assign(static_cast<size_t>(count), 0);
    fit.stretch = 0;
    for (int c = 0; c < count; ++c) {
      fit.base[static_cast<size_t>(c)] = ListView_GetColumnWidth(list, c);
      if (fit.base[static_cast<size_t>(c)] > fit.base[static_cast<size_t>(fit.stretch)]) fit.stretch = c;
    }
    if (fit.preferred >= 0 && fit.preferred < count) fit.stretch = fit.preferred;
  }
  RECT client{};
  GetClientRect(list, &client);
  // A list with no client width yet is left as it is.
  if (client.right <= 0) return;
  int others = 0;
  for (int c = 0; c < count; ++c)
    if (c != fit.stretch) others += ListView_GetColumnWidth(list, c);
  // With a client width of 500 and columns of 100, 150 and 80 where column 1 stretches, the others
  // take 180 and column 1 gets 320. With a client width of 300 it would get 120, so it keeps its
  // base of 150.
  const int width = std::max(fit.base[static_cast<size_t>(fit.stretch)], static_cast<int>(client.right) - others);
  if (width == ListView_GetColumnWidth(list, fit.stretch)) return;
  // Setting the width can bring another WM_SIZE, and the flag makes that nested call return at
  // once.
  fit.fitting = true;
  ListView_SetColumnWidth(list, fit.stretch, width);
  fit.fitting = false;
}

// The ColumnFit arrives as the subclass data. On WM_NCDESTROY the subclass is removed before the
// data is deleted, so no later message can reach the freed object.
LRESULT CALLBACK FitProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
  auto* fit = reinterpret_cast<ColumnFit*>(data);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(list, FitProc, id);
    delete fit;
    return DefSubclassProc(list, message, wParam, lParam);
  }
  // The list handles the message first, so a WM_SIZE refit sees the new client size.
  LRESULT result = DefSubclassProc(list, message, wParam, lParam);
  if (message == WM_SIZE) Fit(list, *fit);
  return result;
}

}  // namespace

// Called again for a list that is already fitted, it reuses that list's ColumnFit: it records the
// new preferred column and measures the base widths again. A stretch of -1 picks the widest
// column.
void FitColumnsToWidth(HWND list, int stretch) {
  if (!list) return;
  DWORD_PTR data = 0;
  if (GetWindowSubclass(list, FitProc, kFitSubclassId, &data) && data) {
    auto* fit = reinterpret_cast<ColumnFit*>(data);
    // When the stretch column changes, the old one first goes back to its base width, before the
    // bases are cleared, so it does not keep the spare width as its new base.
    if (fit->preferred != stretch && fit->stretch >= 0 && !fit->base.empty())
      ListView_SetColumnWidth(list, fit->stretch, fit->base[static_cast<size_t>(fit->stretch)]);
    fit->preferred = stretch;
    fit->base.clear();
    Fit(list, *fit);
    return;
  }
  auto* fit = new ColumnFit;
  fit->preferred = stretch;
  // If the subclass cannot be installed, the state is freed and the columns are left as they are.
  if (!SetWindowSubclass(list, FitProc, kFitSubclassId, reinterpret_cast<DWORD_PTR>(fit))) {
    delete fit;
    return;
  }
  Fit(list, *fit);
}

// Refits only lists that FitColumnsToWidth has subclassed; any other list is ignored.
void RefitColumns(HWND list) {
  DWORD_PTR data = 0;
  if (list && GetWindowSubclass(list, FitProc, kFitSubclassId, &data) && data)
    Fit(list, *reinterpret_cast<ColumnFit*>(data));
}
