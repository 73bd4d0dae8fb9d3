/*
 * Collects small Win32 routines the dialogs share: byte counts as text, check boxes and column
 * sorting in list views, registry roots and check boxes bound to DWORD values, shell file
 * operations and shortcuts, line comparison of text files, CRC-32 of strings, closing processes
 * and drawing menu banners. The anonymous namespace holds the building blocks the public functions
 * pass through: COM and interface owners, single-message list view accessors, a line reader and
 * window enumeration callbacks. The only state kept between calls is the sort direction, which
 * flips after every column sort. Some file routines change the process's current directory and may
 * leave it changed.
 */
#include "ui/helpers.h"

#include <commctrl.h>
#include <cpl.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/win32_handles.h"

namespace {

// ---- Owners of system resources -------------------------------------------

using win::FindHandle;
using win::Handle;
using win::Library;
using win::RegKey;
using win::Selection;

// COM on the calling thread for the length of one helper call; a thread that
// already runs COM in another apartment model keeps it.
class ComScope {
public:
  // The result is kept so that the destructor balances only an initialization that counted:
  // S_FALSE (already initialized the same way) is a success and needs its own CoUninitialize,
  // while a failure such as a changed apartment model must not get one.
  ComScope() : hr_(CoInitialize(nullptr)) {}
  ~ComScope() { if (SUCCEEDED(hr_)) CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
private:
  HRESULT hr_;
};

// Holds one interface pointer and releases it once when destroyed. Nothing is AddRef'd on the way
// in, so it is filled only through put by a call that returns an already counted pointer. put is
// used here only while the pointer is still empty, because an earlier pointer would not be
// released.
template <class T>
class ComPtr {
public:
  ComPtr() = default;
  ~ComPtr() { if (p_) p_->Release(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  void** put() { return reinterpret_cast<void**>(&p_); }
private:
  T* p_ = nullptr;
};

// The first call measures the wide length including the terminator, so "abc" gives n = 4; the
// second converts into that buffer and the resize drops the terminator, leaving 3 characters. A
// failed measurement gives an empty string.
std::wstring Widen(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// The byte is made unsigned before widening so that characters above 127 are not sign-extended
// into the high word, which would make CharLowerA read the value as a pointer.
char LowerChar(char c) {
  // CharLowerA converts a single character passed in the low word.
  return static_cast<char>(reinterpret_cast<UINT_PTR>(
      CharLowerA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<unsigned char>(c))))));
}

// ---- List views -------------------------------------------------------------

constexpr UINT kStateImageMask = 0xF000;
// A list view keeps the state image index in bits 12 to 15 of an item's state, so index n is n <<
// 12: 1 gives 0x1000 and 2 gives 0x2000, the two images of a check box list.
constexpr UINT kUnchecked = 0x1000;  // state image 1
constexpr UINT kChecked = 0x2000;    // state image 2

// Masks out everything but the state image bits. An item without a state image yields 0, which the
// callers count as neither checked nor unchecked.
UINT StateImage(HWND list, int item) {
  return static_cast<UINT>(ListView_GetItemState(list, item, kStateImageMask)) & kStateImageMask;
}

// Only the bits named in mask change: a state of 0 with mask LVIS_SELECTED clears the selection
// and leaves focus and check image alone.
void SetItemState(HWND list, int item, UINT state, UINT mask) {
  LVITEMA lvi = {};
  lvi.stateMask = mask;
  lvi.state = state;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
}

// Shared by every list: the next column sort is ascending while this is true.
bool g_sortAscending = true;

std::string ItemText(HWND list, int item, int column) {
  char buf[201] = {};  // at most 200 characters take part in the comparison
  LVITEMA lvi = {};
  lvi.mask = LVIF_TEXT;
  lvi.iItem = item;
  lvi.iSubItem = column;
  lvi.pszText = buf;
  lvi.cchTextMax = sizeof buf;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lvi));
  // A list may hand back its own text pointer instead of filling the buffer.
  const char* text = lvi.pszText ? lvi.pszText : buf;
  return std::string(text, strnlen(text, 200));
}

// The structure starts zeroed, so a failed LVM_GETITEMA leaves 0 as the result.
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

// The texts of the sorted column, reached through each item's parameter.
struct SortKeys {
  std::vector<LPARAM> params;     // sorted, one per item
  std::vector<std::string> texts; // in the order of params
  bool ascending;

  // Binary search over the sorted params; this needs params sorted and texts in the same order. A
  // parameter that is not found gives an empty text, so such an item sorts as if its column were
  // blank. The returned reference stays valid only while the SortKeys lives.
  const std::string& TextOf(LPARAM param) const {
    static const std::string kNone;
    auto found = std::lower_bound(params.begin(), params.end(), param);
    if (found == params.end() || *found != param) return kNone;
    return texts[static_cast<size_t>(found - params.begin())];
  }
};

// lstrcmpiA compares without regard to case: "apple" against "Banana" is negative, so ascending
// puts apple first, and descending negates the result and puts it last.
int CALLBACK CompareByColumn(LPARAM param1, LPARAM param2, LPARAM keys) {
  const auto* k = reinterpret_cast<const SortKeys*>(keys);
  int result = lstrcmpiA(k->TextOf(param1).c_str(), k->TextOf(param2).c_str());
  return k->ascending ? result : -result;
}

// ---- Files --------------------------------------------------------------------

// True when the path names nothing because it or one of its folders is missing.
bool FileIsGone(const char* path) {
  // Success means something exists at the path. Other failures, such as access denied, also return
  // false, so only a sure absence counts as gone.
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Reads complete lines (ended by LF) of a file, without their CR LF.
class LineReader {
public:
  // FILE_SHARE_WRITE lets a file that another program still has open for writing be read. If the
  // open fails, ok() is false and ReadAll returns no lines because the first read fails.
  explicit LineReader(const char* path)
      : file_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  bool ok() const { return bool(file_); }

  // All complete lines of the file; a line longer than kMaxCompareLine is kept
  // as a marker (`tooLong`) so that it takes no part in comparisons.
  struct Line {
    std::string text;
    bool tooLong = false;
  };
  // Reads in 16 KiB chunks and keeps a partial line in current across chunk borders. A CR right
  // before the LF is dropped. For the bytes "a\r\nbb\nc" the result is "a" and "bb"; "c" has no LF
  // and is not returned.
  std::vector<Line> ReadAll() {
    std::vector<Line> lines;
    std::string current;
    char buf[16384];
    DWORD got = 0;
    while (ReadFile(file_.get(), buf, sizeof buf, &got, nullptr) && got > 0) {
      for (DWORD i = 0; i < got; ++i) {
        if (buf[i] != '\n') {
          current.push_back(buf[i]);
          continue;
        }
        if (!current.empty() && current.back() == '\r') current.pop_back();
        Line line;
        // An over-long line keeps its place in the vector with an empty text and the flag set, so
        // later lines keep their positions while its text is not held.
        line.tooLong = current.size() > kMaxCompareLine;
        if (!line.tooLong) line.text.swap(current);
        lines.push_back(std::move(line));
        current.clear();
      }
    }
    return lines;  // a last line without LF is left out
  }

private:
  Handle file_;
};

// True only when every byte was written; empty data writes nothing and counts as success when
// WriteFile does.
bool WriteAll(HANDLE file, const std::string& data) {
  DWORD written = 0;
  return WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

// ---- CRC-32 -------------------------------------------------------------------

struct CrcTable {
  uint32_t entry[256];
  // Built at compile time: each entry is the byte value run through eight rounds of right shift,
  // with the polynomial XORed in whenever the low bit was set. Entry 0 stays 0. Crc32String uses
  // this table one byte at a time.
  constexpr CrcTable() : entry() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[n] = c;
    }
  }
};
constexpr CrcTable kCrcTable;

// ---- Processes ----------------------------------------------------------------

BOOL CALLBACK PostCloseToProcess(HWND window, LPARAM pid) {
  // Called once for each top-level window. Only windows of the given process get WM_CLOSE, and
  // TRUE keeps the enumeration going until every window has been seen.
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Gives each window to the first entry with the same process id, so a repeated id in the list gets
// no windows. A later window replaces an earlier one unless the earlier is visible and the new one
// is not: for the order visible W1, hidden W2, visible W3, the entry ends with W3.
BOOL CALLBACK TakeProcessWindow(HWND window, LPARAM param) {
  auto* entries = reinterpret_cast<std::vector<ProcessEntry>*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (ProcessEntry& entry : *entries) {
    if (entry.pid != owner) continue;
    // Hidden helper windows of a process (such as each GUI thread's IME
    // window) come after its main window and must not replace it.
    if (entry.window && IsWindowVisible(entry.window) && !IsWindowVisible(window)) break;
    entry.window = window;
    char title[64] = {};
    // The title is cut to 63 characters plus terminator, and it is copied only when it is not
    // empty, so a window without a title keeps the title of the window it replaced.
    if (GetWindowTextA(window, title, sizeof title) > 0) memcpy(entry.title, title, sizeof title);
    break;
  }
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Size formatting

int FormatSize(std::string& out, unsigned long long bytes) {
  char buf[64];
  int n;
  // Thresholds are decimal, but the KB and GB amounts divide by powers of 1024: 512 gives "512
  // bytes", 1500 gives 1500 / 1024 = 1.4648…, printed to four significant digits as "1.465 KB".
  if (bytes < 1000ULL) {
    n = std::snprintf(buf, sizeof buf, "%llu bytes", bytes);
  } else if (bytes < 1000000ULL) {
    n = std::snprintf(buf, sizeof buf, "%.4g KB", static_cast<double>(bytes) * 0.0009765625);
  } else if (bytes < 1000000000ULL) {
    // Whole KB with a thousands comma: 5,000,000 bytes gives 5000000 / 1024000 = 4 and (5000000 /
    // 1024) % 1000 = 4882 % 1000 = 882, so "4,882 KB".
    n = std::snprintf(buf, sizeof buf, "%llu,%03llu KB", bytes / 1024000ULL,
                      (bytes / 1024ULL) % 1000ULL);
  } else {
    // The factor is 1 / 2^30: 2,000,000,000 bytes gives 1.8626…, printed as "1.863 GB".
    n = std::snprintf(buf, sizeof buf, "%.4g GB", static_cast<double>(bytes) * 9.313226e-10);
  }
  // snprintf returns a negative count on failure; the result is then an empty string and 0.
  if (n < 0) n = 0;
  out.assign(buf, static_cast<size_t>(n));
  return n;
}

// ---------------------------------------------------------------------------
// List views

int CountChecked(HWND list) {
  // Counts only items whose state image is exactly the checked one.
  int count = ListView_GetItemCount(list);
  int checked = 0;
  for (int i = 0; i < count; ++i)
    if (StateImage(list, i) == kChecked) ++checked;
  return checked;
}

void SyncChecks(HWND list, bool selectChecked) {
  // The focused item gets the checked image, and its focus and selection bits are cleared in the
  // same call because they are in the mask but not in the state. If selectChecked is true, the
  // loop then selects it again as a checked item.
  int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
  if (focused >= 0)
    SetItemState(list, focused, kChecked, LVIS_FOCUSED | LVIS_SELECTED | kStateImageMask);
  int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    // Unchecked items lose focus and selection. Every other item, including items without a state
    // image, is selected when selectChecked is true and is otherwise left as it is.
    if (StateImage(list, i) == kUnchecked)
      SetItemState(list, i, 0, LVIS_FOCUSED | LVIS_SELECTED);
    else if (selectChecked)
      SetItemState(list, i, LVIS_SELECTED, LVIS_SELECTED);
  }
}

void SortListByColumn(HWND list, int column) {
  // Every text is read before the sort and found again through the item's
  // parameter during it: the item indexes a list reports while it sorts itself
  // are not reliable on every system. Items whose parameters are not all
  // different get their index as a temporary parameter, restored afterwards.
  const int count = ListView_GetItemCount(list);
  // The parameters are saved in row order so that they can be put back if they have to be replaced
  // during the sort.
  std::vector<LPARAM> saved(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) saved[static_cast<size_t>(i)] = ItemParam(list, i);
  std::vector<LPARAM> sortedParams = saved;
  std::sort(sortedParams.begin(), sortedParams.end());
  // adjacent_find on the sorted copy finds any repeated value: parameters {5, 5, 7} are not
  // unique, so the rows get 0, 1 and 2 for the time of the sort.
  const bool unique = std::adjacent_find(sortedParams.begin(), sortedParams.end()) == sortedParams.end();
  if (!unique)
    for (int i = 0; i < count; ++i) SetItemParam(list, i, static_cast<LPARAM>(i));

  SortKeys keys;
  keys.ascending = g_sortAscending;
  std::vector<std::pair<LPARAM, std::string>> byParam;
  byParam.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    byParam.emplace_back(unique ? saved[static_cast<size_t>(i)] : static_cast<LPARAM>(i),
                         ItemText(list, i, column));
  // Sorted by parameter so that TextOf can find each text by binary search during the sort.
  std::sort(byParam.begin(), byParam.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& entry : byParam) {
    keys.params.push_back(entry.first);
    keys.texts.push_back(std::move(entry.second));
  }

  // The sort is synchronous and calls CompareByColumn with two items' parameters and the address
  // of keys, which therefore only has to live until this message returns.
  SendMessageA(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&keys),
               reinterpret_cast<LPARAM>(&CompareByColumn));

  // After the sort each row's temporary parameter is its former index: a row that now holds 2 gets
  // back saved[2]. Values outside the range are left alone.
  if (!unique)
    for (int i = 0; i < count; ++i) {
      LPARAM formerIndex = ItemParam(list, i);
      if (formerIndex >= 0 && formerIndex < count)
        SetItemParam(list, i, saved[static_cast<size_t>(formerIndex)]);
    }
  // The direction flips on every call, whatever the column, so the first sort of the process is
  // ascending and the next descending.
  g_sortAscending = !g_sortAscending;
}

// ---------------------------------------------------------------------------
// Registry

HKEY RootKeyFromName(const char* name) {
  static const char* const kNames[] = {
      "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
      "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
  if (!name) return nullptr;
  // Exact, case-sensitive match. The predefined root handles are numbered from 0x80000000 in the
  // order of this table, so index 2, "HKEY_LOCAL_MACHINE", gives 0x80000002.
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    if (std::strcmp(name, kNames[i]) == 0)
      return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u + i));
  return nullptr;
}

// "HKEY_CURRENT_USER\\Software" splits into the root "HKEY_CURRENT_USER" and the subkey
// "Software". A root name alone opens an empty subkey path, which is the root itself. An unknown
// root name gives false.
bool KeyExists(const char* fullPath) {
  if (!fullPath) return false;
  const char* slash = std::strchr(fullPath, '\\');
  std::string rootName = slash ? std::string(fullPath, slash) : std::string(fullPath);
  HKEY root = RootKeyFromName(rootName.c_str());
  if (!root) return false;
  return bool(win::OpenKey(root, slash ? slash + 1 : "", KEY_READ));
}

// The editor is found by its window class. The sleep gives its message loop time to end before the
// caller goes on. The result only says that a window was found, not that the editor has closed.
bool CloseRegistryEditor() {
  HWND editor = FindWindowA("RegEdit_RegEdit", nullptr);
  if (!editor) return false;
  PostMessageA(editor, WM_QUIT, 0, 0);
  Sleep(700);
  return true;
}

bool SetRegeditLastKey(const char* path) {
  RegKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit",
                      0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  // The text, its terminator and one more zero byte.
  std::string data = path ? path : "";
  // The size counts the text and both appended zero bytes: "HKEY_USERS" has 10 characters and is
  // stored as 12 bytes.
  DWORD size = static_cast<DWORD>(data.size() + 2);
  data.append(2, '\0');
  return RegSetValueExA(key.get(), "LastKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                        size) == ERROR_SUCCESS;
}

// The given key is taken over by a RegKey for this call. The box is checked when the value's first
// byte equals checkedValue. For a DWORD that is its low byte, so a stored 1 matches a checkedValue
// of 1.
void BindCheckToDword(HWND parent, const char* valueName, int checkId, HKEY key, BYTE checkedValue) {
  RegKey owned(key);
  bool checked = false;
  if (owned.get()) {
    BYTE data[600] = {};
    DWORD size = sizeof data;
    // Any failed read, including a missing value, stores a zero DWORD so that the value exists
    // afterwards, and the box stays unchecked.
    if (RegQueryValueExA(owned.get(), valueName, nullptr, nullptr, data, &size) != ERROR_SUCCESS) {
      DWORD zero = 0;
      RegSetValueExA(owned.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                     sizeof zero);
    } else {
      checked = size > 0 && data[0] == checkedValue;
    }
  }
  CheckDlgButton(parent, checkId, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Stores checkedValue for a checked box and 0 for any other state. A null key writes nothing.
void StoreCheckAsDword(HWND parent, const char* valueName, int checkId, HKEY key, BYTE checkedValue) {
  RegKey owned(key);
  if (!owned.get()) return;
  DWORD value = IsDlgButtonChecked(parent, checkId) == BST_CHECKED ? checkedValue : 0;
  RegSetValueExA(owned.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
}

// ---------------------------------------------------------------------------
// Shell and file helpers

bool FileOp(const char* path, UINT operation, FILEOP_FLAGS flags, const char* destination) {
  // Only a non-empty path is handled. A trailing backslash is removed, so "C:\\Temp\\" becomes
  // "C:\\Temp".
  if (!path || !*path) return false;
  // The shell takes lists of paths ended by an extra zero.
  std::string from = path;
  if (from.back() == '\\') from.pop_back();
  from.append(2, '\0');
  std::string to = destination ? destination : "";
  to.append(2, '\0');

  SHFILEOPSTRUCTA op = {};
  op.hwnd = nullptr;
  op.wFunc = operation;
  op.pFrom = from.c_str();
  // Without a destination the shell gets no target list, as a delete needs.
  op.pTo = destination ? to.c_str() : nullptr;
  op.fFlags = flags;
  // Success needs both a zero result and no operation cancelled by the user, since a cancelled
  // copy or delete still returns 0.
  return SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

// Returns false and an empty path when the dialog is cancelled, and also when the chosen item has
// no file-system path. COM is started for the dialog through ComScope.
bool BrowseFolder(std::string& path, const char* title) {
  path.clear();
  ComScope com;
  char display[MAX_PATH] = {};
  BROWSEINFOA info = {};
  info.hwndOwner = GetActiveWindow();
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST pidl = SHBrowseForFolderA(&info);
  if (!pidl) return false;
  char chosen[MAX_PATH] = {};
  BOOL ok = SHGetPathFromIDListA(pidl, chosen);
  // The item list from the dialog belongs to the caller and is freed with the COM task allocator
  // once its path has been read.
  CoTaskMemFree(pidl);
  if (ok) path = chosen;
  return !path.empty();
}

// False for a null or empty path and for anything that exists. Only "not found" errors count as
// missing. Other errors, such as access denied, count as present.
bool PathMissing(const char* path) {
  if (!path || !*path) return false;
  // An existing folder is detected by making it the current directory, and it stays the current
  // directory afterwards.
  if (SetCurrentDirectoryA(path)) return false;
  Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool FolderHasEntries(const char* folder, const char* returnTo) {
  bool hasEntries = true;  // a folder that cannot be listed counts as not empty
  if (folder && SetCurrentDirectoryA(folder)) {
    WIN32_FIND_DATAA data;
    // The search runs in the current directory, which the line above has just set to the folder.
    FindHandle find("*", data);
    if (find) {
      hasEntries = false;
      do {
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) {
          hasEntries = true;
          break;
        }
      } while (find.next(data));
    }
  }
  // The current directory is set back only when returnTo is given, whether or not the folder could
  // be listed.
  if (returnTo) SetCurrentDirectoryA(returnTo);
  return hasEntries;
}

// Adds the sizes of the folder's direct entries, without going into subfolders, and leaves the
// current directory at the folder. Returns 0 for a folder that cannot be entered or listed.
unsigned long long FolderBytes(const char* folder) {
  if (!folder || !SetCurrentDirectoryA(folder)) return 0;
  WIN32_FIND_DATAA data;
  FindHandle find("*", data);
  if (!find) return 0;
  unsigned long long total = 0;
  do {
    // The two 32-bit halves make one 64-bit size: high 1 and low 5 give 4294967301.
    total += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  } while (find.next(data));
  return total;
}

// "C:\\" and "C:\\dir" match, while "C:" does not because the third character must be a backslash.
// The && stops at the first test that fails, so a short string is not read past its terminator.
bool IsDriveRoot(const char* text) {
  return text && text[0] >= 'A' && text[0] <= 'z' && text[1] == ':' && text[2] == '\\';
}

// "C:\\a" has one colon and ":\\" and gives true, "C:\\a:b" has two colons and gives false, and
// "a:b" lacks ":\\".
bool HasOneDriveColon(const char* text) {
  if (!text || !std::strstr(text, ":\\")) return false;
  int colons = 0;
  for (const char* p = text; *p; ++p)
    if (*p == ':') ++colons;
  return colons == 1;
}

// Keeps the last backslash with the name: "C:\\dir\\file.txt" gives "\\file.txt", and "file.txt"
// without a backslash also gives "\\file.txt". A null path gives an empty result.
void FileNameWithSlash(std::string& out, const char* path) {
  out.clear();
  if (!path) return;
  const char* slash = std::strrchr(path, '\\');
  if (slash)
    out = slash;
  else
    out = std::string("\\") + path;
}

// A mask that starts with '~' accepts only names that start with '~'. A mask whose last dot is
// missing or followed by '*' accepts everything else. Otherwise only the lengths of the
// extensions, dot included, are compared: "a.txt" fits "*.doc" (4 = 4), while "a.html" and
// "readme" (length 0) do not.
bool ExtensionLengthMatches(const char* name, const char* mask) {
  if (!name || !mask) return false;
  if (mask[0] == '~' && name[0] != '~') return false;
  const char* maskDot = std::strrchr(mask, '.');
  if (!maskDot || std::strchr(maskDot, '*')) return true;
  const char* nameDot = std::strrchr(name, '.');
  size_t nameExtension = nameDot ? std::strlen(nameDot) : 0;
  return std::strlen(maskDot) == nameExtension;
}

// Tries each start position in turn and compares character by character through LowerChar. An
// empty pattern matches at the start, and a null text gives null.
const char* FindNoCase(const char* text, const char* pattern) {
  if (!text) return nullptr;
  if (!pattern || !*pattern) return text;
  for (const char* start = text; *start; ++start) {
    const char* t = start;
    const char* p = pattern;
    while (*t && *p && LowerChar(*t) == LowerChar(*p)) ++t, ++p;
    if (!*p) return start;
    // Text that ran out before the pattern did cannot hold a match at any later start either.
    if (!*t) break;
  }
  return nullptr;
}

// Takes over the handle. The count is the number of LF bytes, so a last line without LF is not
// counted, the same rule LineReader follows.
long CountLines(HANDLE file) {
  Handle owned(file);
  if (!owned) return 0;
  long lines = 0;
  char buf[16384];
  DWORD got = 0;
  while (ReadFile(owned.get(), buf, sizeof buf, &got, nullptr) && got > 0)
    for (DWORD i = 0; i < got; ++i)
      if (buf[i] == '\n') ++lines;
  return lines;
}

// Writes each line of fileA that has no match in fileB, searching fileB forward from just after
// the previous match, so matches keep fileB's order. With A = x, y, z and B = y, x: x matches
// B[1], so the search moves to 2; y and z find nothing, and "y\r\nz\r\n" is written.
bool AppendMissingLines(const char* fileA, const char* fileB, const char* output) {
  if (!fileA || !fileB || !output) return false;
  LineReader a(fileA), b(fileB);
  if (!a.ok() || !b.ok()) return false;
  // The output is created when it does not exist, and otherwise appended to, never truncated.
  Handle out(CreateFileA(output, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;

  std::vector<LineReader::Line> linesA = a.ReadAll();
  std::vector<LineReader::Line> linesB = b.ReadAll();
  size_t position = 0;  // B is searched from here on
  std::string missing;
  for (const LineReader::Line& line : linesA) {
    // Over-long lines of A are never written, and over-long lines of B never match.
    if (line.tooLong) continue;
    size_t i = position;
    while (i < linesB.size() && (linesB[i].tooLong || linesB[i].text != line.text)) ++i;
    if (i < linesB.size()) {
      position = i + 1;
    } else {
      missing += line.text;
      missing += "\r\n";
    }
  }
  return WriteAll(out.get(), missing);
}

// Starts from all ones and inverts at the end. A null or empty text gives ~0xFFFFFFFF = 0.
uint32_t Crc32String(const char* text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (text)
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      crc = kCrcTable.entry[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Returns 0 when the link resolves and its target exists or is not a file path; target is then
// left empty. Otherwise returns kLinkUnresolved, with target set to the stored path in short form
// when it can be read. COM errors before that point are returned as they are, with target empty.
HRESULT GetLinkTarget(const char* linkPath, std::string& target) {
  target.clear();
  if (!linkPath) return E_INVALIDARG;
  ComScope com;
  ComPtr<IShellLinkA> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.put());
  if (FAILED(hr)) return hr;
  ComPtr<IPersistFile> file;
  hr = link->QueryInterface(IID_IPersistFile, file.put());
  if (FAILED(hr)) return hr;
  std::wstring wide = Widen(linkPath);
  hr = file->Load(wide.c_str(), STGM_READ);
  if (FAILED(hr)) return hr;
  char stored[MAX_PATH] = {};
  // SLR_NO_UI keeps the resolve from showing a search dialog.
  if (link->Resolve(nullptr, SLR_NO_UI) == S_OK) {
    // Some shells report success without looking for the target: a resolved
    // file-system target that does not exist is not resolved.
    if (link->GetPath(stored, MAX_PATH, nullptr, 0) != S_OK || !stored[0] || !FileIsGone(stored))
      return 0;
  }
  // Cleared so that a failed GetPath does not leave the path from the resolve check in the buffer.
  stored[0] = '\0';
  if (SUCCEEDED(link->GetPath(stored, MAX_PATH, nullptr, SLGP_SHORTPATH))) target = stored;
  return kLinkUnresolved;
}

// Creates a shell link to target with the given description (empty when null) and saves it at
// linkPath. A failed SetDescription is not reported, but a failed SetPath, interface query or save
// gives false.
bool CreateLink(const char* target, const char* description, const char* linkPath) {
  if (!target || !linkPath) return false;
  ComScope com;
  ComPtr<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.put())))
    return false;
  if (FAILED(link->SetPath(target))) return false;
  link->SetDescription(description ? description : "");
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return false;
  std::wstring wide = Widen(linkPath);
  return SUCCEEDED(file->Save(wide.c_str(), TRUE));
}

// Goes through the applet protocol in its order: CPL_INIT, CPL_GETCOUNT, one CPL_INQUIRE per
// applet, then CPL_EXIT. The name is the string of the last applet whose name resource loads, so a
// file with several applets reports its last one. Returns 1 once initialization succeeds, even if
// no name was found.
int ControlPanelAppletName(const char* appletFile, std::string& name) {
  name.clear();
  if (!appletFile) return 0;
  Library applet(appletFile);
  auto entry = applet.proc<APPLET_PROC>("CPlApplet");
  if (!entry) return 0;
  // A failed CPL_INIT returns without CPL_EXIT.
  if (!entry(nullptr, CPL_INIT, 0, 0)) return 0;
  LONG count = entry(nullptr, CPL_GETCOUNT, 0, 0);
  for (LONG i = 0; i < count; ++i) {
    CPLINFO info = {};
    entry(nullptr, CPL_INQUIRE, i, reinterpret_cast<LPARAM>(&info));
    char text[1024] = {};
    if (LoadStringA(applet.get(), static_cast<UINT>(info.idName), text, sizeof text) > 0)
      name = text;
  }
  entry(nullptr, CPL_EXIT, 0, 0);
  return 1;
}

// Reads the error first, so it must be called right after the failing call, before any other API
// call can overwrite it. FormatMessage allocates the text, which is freed with LocalFree after the
// box closes.
void ShowLastError() {
  DWORD error = GetLastError();
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                 reinterpret_cast<LPSTR>(&text), 0, nullptr);
  MessageBoxA(nullptr, text ? text : "", "Process Error", MB_OK | MB_ICONINFORMATION);
  if (text) LocalFree(text);
}

// ---------------------------------------------------------------------------
// Processes

int CloseProcessGently(DWORD pid) {
  // Returns 1 when the process ends within 5 seconds of WM_CLOSE being posted to all its top-level
  // windows, 2 when it had to be terminated, and 0 when it could not be opened or terminated.
  Handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  if (!process) return 0;
  EnumWindows(PostCloseToProcess, static_cast<LPARAM>(pid));
  if (WaitForSingleObject(process.get(), 5000) == WAIT_OBJECT_0) return 1;
  // Terminated with exit code 0.
  return TerminateProcess(process.get(), 0) ? 2 : 0;
}

// The first open only checks that full access is granted, and the handle is closed again before
// the gentle close. Returns 1 when the process closed or was terminated. The entry's window also
// gets WM_CLOSE, which may arrive after the process is already gone.
int EndProcessEntry(const ProcessEntry& entry) {
  {
    Handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.pid));
    if (!process) return 0;
  }
  int closed = CloseProcessGently(entry.pid);
  if (entry.window) PostMessageA(entry.window, WM_CLOSE, 0, 0);
  return closed != 0 ? 1 : 0;
}

// Terminates at once with exit code 1, without asking windows to close first.
bool TerminateProcessEntry(const ProcessEntry& entry) {
  Handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.pid));
  if (!process) return false;
  bool terminated = TerminateProcess(process.get(), 1) != 0;
  if (entry.window) PostMessageA(entry.window, WM_CLOSE, 0, 0);
  return terminated;
}

// Fills each entry's window and title from the current top-level windows. Entries whose process
// has no top-level window keep the window and title they had before.
void FindProcessWindows(std::vector<ProcessEntry>& entries) {
  EnumWindows(TakeProcessWindow, reinterpret_cast<LPARAM>(&entries));
}

// ---------------------------------------------------------------------------
// Busy bar and menu banners

void ShowBusyBar(HWND mainWindow, const RECT& slot) {
  // Blocks the calling thread for 77 steps with a one-millisecond sleep after each, then removes
  // the bar, so the bar only shows while this call runs.
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, slot.left, slot.top,
                             slot.right - slot.left, slot.bottom - slot.top, mainWindow,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBusyBarId)),
                             GetModuleHandleA(nullptr), nullptr);
  if (!bar) return;
  // The range equals the number of steps, so the loop fills the bar exactly once.
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 77));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  for (int i = 0; i < 77; ++i) {
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    Sleep(1);
  }
  DestroyWindow(bar);
}

// The bitmap belongs to the caller. It is made compatible with the screen, not with the memory
// device context, whose default bitmap is monochrome. If no memory context can be made, the bitmap
// is returned unfilled.
HBITMAP CreateSolidBitmap(int width, int height, COLORREF color) {
  win::ScreenDc screen;
  win::MemoryDc dc(screen.get());
  HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), width, height);
  if (!bitmap || !dc) return bitmap;
  win::Selection selected(dc.get(), bitmap);
  win::GdiObject<HBRUSH> brush(CreateSolidBrush(color));
  RECT r{0, 0, width, height};
  FillRect(dc.get(), &r, brush.get());
  return bitmap;
}

// Escapement and orientation are in tenths of a degree, so 900 turns the text 90 degrees to run
// from bottom to top. Weight 600 is semibold.
HFONT CreateBannerFont(int height) {
  return CreateFontA(height, 0, 900, 900, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "Microsoft Sans Serif");
}

// The library is loaded for each call, and 0 is returned when it or GradientFill is missing. The
// fill runs vertically from the gradient caption color at the top to the active caption color at
// the bottom.
int FillGradient(HDC dc, int width, int height) {
  using GradientFillProc = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
  Library imaging("msimg32.dll");
  auto gradientFill = imaging.proc<GradientFillProc>("GradientFill");
  if (!gradientFill) return 0;

  COLORREF top = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
  COLORREF bottom = GetSysColor(COLOR_ACTIVECAPTION);
  TRIVERTEX vertex[2] = {};
  vertex[0].x = 0;
  vertex[0].y = 0;
  // TRIVERTEX channels are 16-bit, so each 8-bit value moves into the high byte: 0x80 becomes
  // 0x8000.
  vertex[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
  vertex[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
  vertex[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
  vertex[1].x = width;
  vertex[1].y = height;
  vertex[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
  vertex[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
  vertex[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
  GRADIENT_RECT rect = {0, 1};
  return gradientFill(dc, vertex, 2, &rect, 1, GRADIENT_FILL_RECT_V) ? 1 : 0;
}

// The font is selected only for this call. The previous background mode and text color are put
// back before returning.
bool DrawBannerText(HDC dc, HFONT font, int height, const char* text) {
  if (!text) return false;
  Selection selected(dc, font);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  // With the rotated banner font the text starts 4 pixels above the bottom and runs upward.
  BOOL ok = TextOutA(dc, 2, height - 4, text, static_cast<int>(std::strlen(text)));
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  return ok != 0;
}
