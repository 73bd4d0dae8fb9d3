// The three editable lists of the Scan Files page (masks, junk folders,
// exclusions), their settings sections and the "FILETYPE" edit dialog.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "scanfiles/scanfiles_page_internal.h"
#include "scanfiles/scanfiles_res.h"
#include "shell/language.h"
#include "shell/msgbox.h"
#include "ui/shellitems.h"

namespace sfpage {
namespace {

// ---- the "FILETYPE" dialog -----------------------------------------------------

struct EditTexts {
  // The dialog's title and the texts of its two fields; the fields are filled from `first` and
  // `second` when the dialog opens, and both are overwritten only when OK is pressed.
  std::string caption, first, second;
};

// The EditTexts pointer arrives as lParam with WM_INITDIALOG and is kept in DWLP_USER, because the
// OK branch needs it to write the fields back; Cancel ends the dialog and leaves the texts as they
// were.
INT_PTR CALLBACK FileTypeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* texts = reinterpret_cast<EditTexts*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, texts->caption.c_str());
      SetDlgItemTextA(dialog, IDC_FILETYPE_LABEL1, LangText("5212"));
      SetDlgItemTextA(dialog, IDC_FILETYPE_LABEL2, LangText("5213"));
      // The first field takes at most 259 characters and the second at most 49, so the 512-byte
      // buffer read on OK holds either field whole.
      SendDlgItemMessageA(dialog, IDC_FILETYPE_FIRST, EM_LIMITTEXT, 259, 0);
      SendDlgItemMessageA(dialog, IDC_FILETYPE_SECOND, EM_LIMITTEXT, 49, 0);
      SetDlgItemTextA(dialog, IDC_FILETYPE_FIRST, texts->first.c_str());
      SetDlgItemTextA(dialog, IDC_FILETYPE_SECOND, texts->second.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* texts = reinterpret_cast<EditTexts*>(GetWindowLongPtrA(dialog, DWLP_USER));
        char text[512] = {};
        GetDlgItemTextA(dialog, IDC_FILETYPE_FIRST, text, sizeof text);
        texts->first = text;
        GetDlgItemTextA(dialog, IDC_FILETYPE_SECOND, text, sizeof text);
        texts->second = text;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// Opens the dialog; true on OK with a non-empty first text (">" cannot be
// stored inside the first column, so it is dropped from it).
bool EditDialog(EditTexts& texts) {
  INT_PTR result = DialogBoxParamA(Host().instance, "FILETYPE", Host().window, FileTypeProc,
                                   reinterpret_cast<LPARAM>(&texts));
  if (result != IDOK) return false;
  // '>' is the separator between the two texts in a stored value, so one left in the first text
  // would move the split; a first text of only '>' characters ends up empty and counts as
  // cancelled.
  texts.first.erase(std::remove(texts.first.begin(), texts.first.end(), '>'), texts.first.end());
  return !texts.first.empty();
}

// ---- list kinds ------------------------------------------------------------------

struct FlaggedList {
  int listId;
  const char* section;
  const char* defaults;
};
// AddFlagged and EditFlagged tell masks from exclusions by comparing addresses with kMasks, so
// callers must pass these two constants, never copies.
constexpr FlaggedList kMasks{IDC_SF_MASKS, scanfiles::kMasksSection, scanfiles::kMasksDefaults};
constexpr FlaggedList kExclusions{IDC_SF_EXCLUSIONS, scanfiles::kExclusionsSection, scanfiles::kExclusionsDefaults};

// Masks and exclusions: row data is the row's key in its section.
void LoadFlagged(const FlaggedList& kind) {
  HWND list = Item(kind.listId);
  if (!list) return;
  // While set, ListItemChanged ignores the check-box notifications that SetRowChecked raises
  // during the fill, so loading never writes flags back to the file.
  State().loadingLists = true;
  ListView_DeleteAllItems(list);
  std::vector<scanfiles::ListRow> rows = scanfiles::ReadFlaggedList(IniFile(), kind.section);
  for (size_t i = 0; i < rows.size(); ++i) {
    // The identity is the row's index in ReadFlaggedList's result; EditFlagged writes under it and
    // RemoveFlagged matches it against stored indexes, so it stays right when the list is sorted.
    int row = AddIdentityRow(list, static_cast<LPARAM>(i), {rows[i].first, rows[i].second});
    if (row >= 0) SetRowChecked(list, row, rows[i].checked);
  }
  State().loadingLists = false;
  UpdateListButtons(kind.listId);
}

// The rows as the list shows them, in list order.
std::vector<scanfiles::ListRow> FlaggedRows(HWND list) {
  std::vector<scanfiles::ListRow> rows;
  int count = ListView_GetItemCount(list);
  for (int row = 0; row < count; ++row)
    rows.push_back({RowText(list, row, 0), RowText(list, row, 1), RowChecked(list, row), 0});
  return rows;
}

void WriteFlaggedValue(const FlaggedList& kind, int key, const EditTexts& texts) {
  // The stored value is "1", then the first text, '>', then the second; for example mask "*.tmp"
  // with description "Temp" becomes "1*.tmp>Temp".
  std::string value = "1" + texts.first + ">" + texts.second;
  WritePrivateProfileStringA(kind.section, std::to_string(key).c_str(), value.c_str(), IniFile().c_str());
}

void AddFlagged(const FlaggedList& kind) {
  EditTexts texts;
  // For exclusions a folder is browsed for first; whatever BrowseFolder leaves in `folder` becomes
  // the first field's starting text.
  if (&kind == &kMasks) {
    texts = {Lang("222"), "", Lang("223")};
  } else {
    std::string title = Lang("228");
    std::string folder;
    BrowseFolder(folder, title.c_str());
    texts = {Lang("229"), folder, Lang("226")};
  }
  if (!EditDialog(texts)) return;
  // The new key is the current row count: with rows under keys 0, 1 and 2 the entry is written as
  // key 3, so the new row loads last.
  WriteFlaggedValue(kind, ListView_GetItemCount(Item(kind.listId)), texts);
  LoadFlagged(kind);
}

void EditFlagged(const FlaggedList& kind) {
  HWND list = Item(kind.listId);
  std::vector<int> selected = SelectedRows(list);
  if (selected.empty()) return;
  int row = selected.front();
  EditTexts texts{Lang(&kind == &kMasks ? "224" : "227"), RowText(list, row, 0), RowText(list, row, 1)};
  if (!EditDialog(texts)) return;
  // An edit overwrites the value under the row's own key, so the entry keeps its place in the
  // section.
  WriteFlaggedValue(kind, static_cast<int>(RowIdentity(list, row)), texts);
  LoadFlagged(kind);
}

// Removes the chosen rows' entries from the section by their keys; the other
// entries keep their texts and flags as stored, in their stored order.
void RemoveFlagged(const FlaggedList& kind) {
  std::vector<LPARAM> selected = SelectedIdentities(Item(kind.listId));
  if (selected.empty() || !AskYesNo("219")) return;
  // Example: stored keys 0 to 3 with rows 1 and 3 selected keeps stored[0] and stored[2]; after
  // the reload the identities are again indexes into what was written.
  std::vector<scanfiles::ListRow> stored = scanfiles::ReadFlaggedList(IniFile(), kind.section);
  std::vector<scanfiles::ListRow> kept;
  for (size_t key = 0; key < stored.size(); ++key)
    if (std::find(selected.begin(), selected.end(), static_cast<LPARAM>(key)) == selected.end())
      kept.push_back(stored[key]);
  scanfiles::WriteFlaggedList(IniFile(), kind.section, kept);
  LoadFlagged(kind);
}

void DefaultsFlagged(const FlaggedList& kind) {
  if (!AskYesNo("220")) return;
  scanfiles::RestoreDefaults(IniFile(), kind.section, kind.defaults, 0);
  LoadFlagged(kind);
}

// ---- junk folders ------------------------------------------------------------------
// Row data is the row's index in State().junkRows, so a sorted list still
// finds its rows; the check states are always written whole.

void FillJunk() {
  HWND list = Item(IDC_SF_JUNK);
  if (!list) return;
  State().loadingLists = true;
  ListView_DeleteAllItems(list);
  // The identity is the index in junkRows; the third column shows the row's key, which is 0 for
  // built-in rows.
  const auto& rows = State().junkRows;
  for (size_t i = 0; i < rows.size(); ++i) {
    int row = AddIdentityRow(list, static_cast<LPARAM>(i),
                             {rows[i].first, rows[i].second, std::to_string(rows[i].key)});
    if (row >= 0) SetRowChecked(list, row, rows[i].checked);
  }
  State().loadingLists = false;
  UpdateListButtons(IDC_SF_JUNK);
}

std::vector<scanfiles::ListRow> BuiltInRows() {
  // With testBuiltIns set, the built-in rows come from builtInPaths instead of the system's
  // folders.
  if (State().testBuiltIns) return scanfiles::BuiltInJunkFoldersFrom(State().builtInPaths, JunkDescriptions());
  return scanfiles::BuiltInJunkFolders(JunkDescriptions());
}

// A folder that may not be a junk folder: said, and false.
bool AcceptJunkFolder(const std::string& path) {
  // The same test the search repeats before walking a junk folder, so a folder refused here would
  // also be skipped at search time.
  if (scanfiles::CheckJunkFolder(path) == scanfiles::JunkRefusal::None) return true;
  ShowWarning("5205");
  return false;
}

std::vector<size_t> SelectedJunk() {
  HWND list = Item(IDC_SF_JUNK);
  std::vector<size_t> indexes;
  for (int row : SelectedRows(list)) {
    auto index = static_cast<size_t>(RowIdentity(list, row));
    if (index < State().junkRows.size()) indexes.push_back(index);
  }
  return indexes;
}

void SaveAndReloadJunk(const std::vector<scanfiles::ListRow>& rows) {
  scanfiles::SaveJunkFolders(IniFile(), rows);
  LoadJunkFolders();
}

void AddJunk() {
  std::string title = Lang("225");
  std::string folder;
  BrowseFolder(folder, title.c_str());
  EditTexts texts{Lang("199"), folder, Lang("226")};
  if (!EditDialog(texts) || !AcceptJunkFolder(texts.first)) return;
  std::vector<scanfiles::ListRow> rows = State().junkRows;
  // The new key is one above the highest: keys 0, 0, 1 and 4 give 5. The new row starts unchecked.
  int lastKey = 0;
  for (const auto& row : rows) lastKey = std::max(lastKey, row.key);
  rows.push_back({texts.first, texts.second, false, lastKey + 1});
  SaveAndReloadJunk(rows);
}

void EditJunk() {
  std::vector<size_t> selected = SelectedJunk();
  if (selected.empty()) return;
  scanfiles::ListRow row = State().junkRows[selected.front()];
  // Key 0 marks a built-in row, which cannot be edited; only the first selected row is edited.
  if (row.key == 0) {
    ShowWarning("1346", "1347");
    return;
  }
  EditTexts texts{Lang("227"), row.first, row.second};
  if (!EditDialog(texts) || !AcceptJunkFolder(texts.first)) return;
  std::vector<scanfiles::ListRow> rows = State().junkRows;
  rows[selected.front()].first = texts.first;
  rows[selected.front()].second = texts.second;
  SaveAndReloadJunk(rows);
}

void RemoveJunk() {
  std::vector<size_t> selected = SelectedJunk();
  if (selected.empty()) return;
  // A single built-in row among the selection refuses the whole removal before the question is
  // asked.
  for (size_t index : selected) {
    if (State().junkRows[index].key == 0) {
      ShowWarning("1346", "1347");
      return;
    }
  }
  if (!AskYesNo("219")) return;
  std::vector<scanfiles::ListRow> rows;
  for (size_t i = 0; i < State().junkRows.size(); ++i)
    if (std::find(selected.begin(), selected.end(), i) == selected.end()) rows.push_back(State().junkRows[i]);
  SaveAndReloadJunk(rows);
}

void DefaultsJunk() {
  if (!AskYesNo("220")) return;
  scanfiles::RestoreDefaults(IniFile(), scanfiles::kJunkSection, scanfiles::kJunkDefaults, 1);
  // The built-in rows keep their checks; the default folders start unchecked.
  std::vector<scanfiles::ListRow> rows;
  for (const auto& row : State().junkRows)
    if (row.key == 0) rows.push_back(row);
  int key = 1;
  // Each value splits at its first '>'; a value without one is all path with an empty description.
  // Keys are numbered 1, 2, … in read order, after the kept built-in rows.
  for (const std::string& value : scanfiles::ReadNumberedSection(IniFile(), scanfiles::kJunkSection, 1)) {
    size_t arrow = value.find('>');
    rows.push_back({value.substr(0, arrow), arrow == std::string::npos ? "" : value.substr(arrow + 1), false, key++});
  }
  // The rebuilt rows, with their checks, are written before LoadJunkFolders reads them back.
  scanfiles::WriteJunkChecks(IniFile(), rows);
  LoadJunkFolders();
}

struct ListButtons {
  int listId, edit, remove;
};
// Each list with its Edit and Remove buttons, both enabled only while the list has a selection.
constexpr ListButtons kListButtons[] = {{IDC_SF_MASKS, IDC_SF_MASKEDIT, IDC_SF_MASKREMOVE},
                                        {IDC_SF_JUNK, IDC_SF_JUNKEDIT, IDC_SF_JUNKREMOVE},
                                        {IDC_SF_EXCLUSIONS, IDC_SF_EXCLEDIT, IDC_SF_EXCLREMOVE}};

}  // namespace

std::vector<std::string> JunkDescriptions() {
  std::vector<std::string> texts;
  // Six description texts in a fixed order, handed to the built-in junk folder rows.
  for (const char* key : {"1341", "1342", "1343", "1344", "1345", "1348"}) texts.push_back(Lang(key));
  return texts;
}

void LoadMasks() { LoadFlagged(kMasks); }
void LoadExclusions() { LoadFlagged(kExclusions); }

void LoadJunkFolders() {
  // Loading writes the check states back whole: TRASHCHECK then matches the rows shown.
  State().junkRows = scanfiles::LoadJunkFolders(IniFile(), BuiltInRows());
  FillJunk();
}

void UpdateListButtons(int listId) {
  for (const ListButtons& b : kListButtons) {
    if (b.listId != listId) continue;
    HWND list = Item(listId);
    bool selected = list && ListView_GetSelectedCount(list) > 0;
    EnableControl(b.edit, selected);
    EnableControl(b.remove, selected);
  }
}

void EditSelected(int listId) {
  if (listId == IDC_SF_MASKS) EditFlagged(kMasks);
  else if (listId == IDC_SF_EXCLUSIONS) EditFlagged(kExclusions);
  else if (listId == IDC_SF_JUNK) EditJunk();
}

void ListItemChanged(NMLISTVIEW* change) {
  int listId = static_cast<int>(change->hdr.idFrom);
  // Only state changes of a real item matter; a selection change updates the buttons even while
  // loading.
  if (!(change->uChanged & LVIF_STATE) || change->iItem < 0) return;
  if ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) UpdateListButtons(listId);
  // Check-state changes are saved only outside a load, so a fill never rewrites what it has just
  // read.
  if (!((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) || State().loadingLists) return;
  // State image 1 is unchecked, 2 checked; 0 means the box is not set up yet.
  UINT oldImage = (change->uOldState & LVIS_STATEIMAGEMASK) >> 12;
  if (oldImage == 0) return;
  // The state image sits in bits 12 to 15: a new state of 0x2000 gives image 2, checked; 0x1000
  // gives 1, unchecked.
  bool checked = ((change->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
  HWND list = change->hdr.hwndFrom;
  if (listId == IDC_SF_JUNK) {
    auto index = static_cast<size_t>(RowIdentity(list, change->iItem));
    // An identity outside junkRows belongs to a stale row and is ignored rather than indexing past
    // the end.
    if (index >= State().junkRows.size()) return;
    State().junkRows[index].checked = checked;
    // The junk checks are always written as a whole set, never one flag at a time.
    scanfiles::WriteJunkChecks(IniFile(), State().junkRows);
    return;
  }
  const char* section = listId == IDC_SF_MASKS ? scanfiles::kMasksSection : scanfiles::kExclusionsSection;
  // Masks and exclusions store one flag per entry, set under the row's key.
  scanfiles::SetFlag(IniFile(), section, static_cast<int>(RowIdentity(list, change->iItem)), checked);
}

bool ListCommand(int id) {
  switch (id) {
    case IDC_SF_MASKADD: AddFlagged(kMasks); return true;
    case IDC_SF_MASKEDIT:
    case IDM_SF_EDITMASK: EditFlagged(kMasks); return true;
    case IDC_SF_MASKREMOVE:
    case IDM_SF_REMOVEMASK: RemoveFlagged(kMasks); return true;
    case IDC_SF_MASKDEFAULTS: DefaultsFlagged(kMasks); return true;
    case IDM_SF_REFRESHMASKS: LoadMasks(); return true;
    case IDC_SF_EXCLADD: AddFlagged(kExclusions); return true;
    case IDC_SF_EXCLEDIT:
    case IDM_SF_EDITEXCL: EditFlagged(kExclusions); return true;
    case IDC_SF_EXCLREMOVE:
    case IDM_SF_REMOVEEXCL: RemoveFlagged(kExclusions); return true;
    case IDC_SF_EXCLDEFAULTS: DefaultsFlagged(kExclusions); return true;
    case IDM_SF_REFRESHEXCL: LoadExclusions(); return true;
    case IDC_SF_JUNKADD: AddJunk(); return true;
    case IDC_SF_JUNKEDIT:
    case IDM_SF_EDITJUNK: EditJunk(); return true;
    case IDC_SF_JUNKREMOVE:
    case IDM_SF_REMOVEJUNK: RemoveJunk(); return true;
    case IDC_SF_JUNKDEFAULTS: DefaultsJunk(); return true;
    case IDM_SF_REFRESHJUNK: LoadJunkFolders(); return true;
    default: return false;
  }
}

std::vector<scanfiles::MaskRow> MaskRowsForSearch() {
  std::vector<scanfiles::MaskRow> rows;
  // The rows follow the list's current order with their current checks, and the search takes the
  // last checked row first, so sorting the list changes which mask a find is reported under.
  for (const auto& row : FlaggedRows(Item(IDC_SF_MASKS))) rows.push_back({row.first, row.second, row.checked});
  return rows;
}

std::vector<scanfiles::ExclusionRow> ExclusionRowsForSearch() {
  std::vector<scanfiles::ExclusionRow> rows;
  for (const auto& row : FlaggedRows(Item(IDC_SF_EXCLUSIONS))) rows.push_back({row.first, row.checked});
  return rows;
}

std::vector<scanfiles::JunkFolderRow> JunkRowsForSearch() {
  HWND list = Item(IDC_SF_JUNK);
  std::vector<scanfiles::JunkFolderRow> rows;
  int count = ListView_GetItemCount(list);
  for (int row = 0; row < count; ++row) {
    // The texts come from junkRows through the row's identity, but the check comes from the list's
    // box; a row with a stale identity is left out.
    auto index = static_cast<size_t>(RowIdentity(list, row));
    if (index >= State().junkRows.size()) continue;
    const auto& junk = State().junkRows[index];
    rows.push_back({junk.first, junk.second, RowChecked(list, row)});
  }
  return rows;
}

}  // namespace sfpage
