#pragma once
// Small routines shared by the pages and programs of the suite: the byte-count
// formatter, list-view check and sort helpers, registry-path helpers, shell and
// file helpers, a line-difference routine over text files, a string checksum,
// process closing, the status-bar busy bar and the menu banner drawing.
//
// None of them knows the program that uses it: program state (the data folder,
// the status-bar slot) is passed in. Failures are reported by return value and
// leave text outputs empty; only ShowLastError shows anything.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Size formatting

// Writes a byte count as a short text and returns its length:
//   below 1,000          "999 bytes"
//   below 1,000,000      "%.4g KB" of count / 1024          ("0.9766 KB", "976.6 KB")
//   below 1,000,000,000  kilobytes with a thousands comma  ("0,976 KB", "976,562 KB")
//   otherwise            "%.4g GB" of count / 2^30          ("0.9313 GB", "4.657 GB")
// The whole unsigned 64-bit range is converted exactly to floating point.
int FormatSize(std::string& out, unsigned long long bytes);

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
// Registry

// "HKEY_CLASSES_ROOT" ... "HKEY_DYN_DATA" (exact spelling and case) give the
// predefined keys 0x80000000 to 0x80000006; anything else gives null.
HKEY RootKeyFromName(const char* name);

// `fullPath` is a root name, a backslash and the sub key. True when the sub key
// opens for reading under that root. A text without a backslash names the root
// itself.
bool KeyExists(const char* fullPath);

// When the system registry editor runs (a window of class "RegEdit_RegEdit"),
// posts it the quit message and waits 700 ms. True when one was found.
bool CloseRegistryEditor();

// Stores `path` as the text value "LastKey" of the registry editor's settings
// key under the current user (created when missing), so that the editor opens
// there. The stored data is the text and two zero bytes.
bool SetRegeditLastKey(const char* path);

// Check boxes kept in REG_DWORD values. `key` is an open key that both calls
// close; null leaves the box unchecked and writes nothing.
// Bind: a missing value is created as 0 and the box left unchecked; otherwise
// the box is checked exactly when the first (low) byte of the data equals
// `checkedValue`.
void BindCheckToDword(HWND parent, const char* valueName, int checkId, HKEY key,
                      BYTE checkedValue = 1);
// Store: writes checkedValue when the box is checked, 0 when it is not.
void StoreCheckAsDword(HWND parent, const char* valueName, int checkId, HKEY key,
                       BYTE checkedValue = 1);

// ---------------------------------------------------------------------------
// Shell and file helpers

// One shell file operation (FO_COPY, FO_MOVE, FO_DELETE, FO_RENAME) on one path
// without an owner window; FOF_ALLOWUNDO in `flags` sends deletions to the
// Recycle Bin. A trailing backslash of `path` is dropped. True when the shell
// reports success and nothing was aborted.
bool FileOp(const char* path, UINT operation, FILEOP_FLAGS flags,
            const char* destination = nullptr);

// The shell's folder browser owned by the active window, file-system folders
// only. True when a non-empty path was chosen; `path` is empty otherwise.
bool BrowseFolder(std::string& path, const char* title);

// False when `path` is an existing folder (which then becomes the current
// directory) or a file that opens for reading; true when the open fails
// because the file or its folder does not exist; false for any other failure
// (a locked file, access denied).
bool PathMissing(const char* path);

// Makes `folder` current and looks for any entry other than "." and "..".
// True when there is one, or when the folder cannot be listed. Makes `returnTo`
// (the program's data folder) current again.
bool FolderHasEntries(const char* folder, const char* returnTo);

// Makes `folder` current and sums the sizes of all its entries (not recursive;
// the current directory stays there). 0 when the folder cannot be entered.
unsigned long long FolderBytes(const char* folder);

// A character from 'A' to 'z' (by code), a colon and a backslash.
bool IsDriveRoot(const char* text);

// The text contains ":\" and exactly one colon.
bool HasOneDriveColon(const char* text);

// `out` = the path from its last backslash on, the backslash included
// ("C:\dir\a.txt" -> "\a.txt"). Without a backslash the path follows a
// backslash, so the name always starts at out[1].
void FileNameWithSlash(std::string& out, const char* path);

// Used after a wildcard match so that "*.txt" does not take "a.txt2": false
// when the mask starts with '~' and the name does not; true when the mask has
// no '.' or a '*' after its last '.'; otherwise true only when both extensions
// (from the last '.') have the same length.
bool ExtensionLengthMatches(const char* name, const char* mask);

// The first occurrence of `pattern` in `text` ignoring case, or null. An empty
// or null pattern gives `text`.
const char* FindNoCase(const char* text, const char* pattern);

// Counts the line feeds from the file's position to its end and closes it.
long CountLines(HANDLE file);

// Longest line, in characters without its line end, that AppendMissingLines
// compares.
inline constexpr size_t kMaxCompareLine = 65535;

// Appends to `output` (created when missing) every line of `fileA` that is not
// found in `fileB`, followed by CR LF. B is searched forward from just after
// the last line that matched, so both files are expected in the same order; a
// line not found leaves the search position where it was. Only complete lines
// (ended by a line feed) of at most kMaxCompareLine characters take part; a CR
// before the line feed is not part of the line. False when A, B or the output
// cannot be opened.
bool AppendMissingLines(const char* fileA, const char* fileB, const char* output);

// The standard CRC-32 (reflected 0xEDB88320, initial all ones, complemented)
// over the bytes of the text without its terminator.
uint32_t Crc32String(const char* text);

// The result of GetLinkTarget for a link the shell could not resolve.
inline constexpr HRESULT kLinkUnresolved = 31337;

// Loads a shell link and asks the shell to resolve it without any user
// interface. Resolved: 0 with `target` empty. Not resolved (anything but
// S_OK, or a resolved file-system target that does not exist): kLinkUnresolved with the link's stored target (short form, at most
// 260 characters) in `target`. Any earlier failure: its error code, `target`
// empty.
HRESULT GetLinkTarget(const char* linkPath, std::string& target);

// Saves a shell link to `target` with `description` as `linkPath`.
bool CreateLink(const char* target, const char* description, const char* linkPath);

// Loads a control-panel applet file and asks its "CPlApplet" entry for the
// name of each applet; `name` keeps the last one. 1 when the applet's
// initialisation succeeded, 0 otherwise (then `name` is empty).
int ControlPanelAppletName(const char* appletFile, std::string& name);

// A message box without owner, captioned "Process Error", with the system's
// text for the calling thread's last error.
void ShowLastError();

// ---------------------------------------------------------------------------
// Processes

struct ProcessEntry {
  DWORD pid = 0;
  HWND window = nullptr;  // a top-level window of the process
  char title[64] = {};    // that window's title, cut at 63 characters
};

// Posts WM_CLOSE to every top-level window of the process and waits up to
// 5,000 ms. 1 when it ended by itself, 2 when it had to be terminated, 0 when
// it could not be opened or terminated.
int CloseProcessGently(DWORD pid);

// When the process opens with full access: closes it gently, then posts
// WM_CLOSE to the entry's window. 1 when the process was ended, 0 otherwise.
int EndProcessEntry(const ProcessEntry& entry);

// Terminates the process with exit code 1 and posts WM_CLOSE to the entry's
// window. True when it was terminated.
bool TerminateProcessEntry(const ProcessEntry& entry);

// For every top-level window, the first entry with the window's process id
// takes the window and, when the window has a title, its title. A later window
// of the same process replaces an earlier one, except that a hidden window
// never replaces a visible one.
void FindProcessWindows(std::vector<ProcessEntry>& entries);

// ---------------------------------------------------------------------------
// Busy bar and menu banners

// Id of the busy bar's progress control.
inline constexpr int kBusyBarId = 1294;

// Shows a progress bar (id 1294) over `slot` of the main window (the right
// progress slot of its status bar), steps it from 0 to 77 with a 1 ms pause
// per step and destroys it. Played before a long synchronous action.
void ShowBusyBar(HWND mainWindow, const RECT& slot);

// A screen-compatible bitmap of one colour; the caller deletes it.
HBITMAP CreateSolidBitmap(int width, int height, COLORREF color);

// The banner font: "Microsoft Sans Serif", rotated 90 degrees (reads bottom to
// top), weight 600, antialiased. The caller deletes it.
HFONT CreateBannerFont(int height);

// Fills (0, 0, width, height) with a vertical gradient from the
// gradient-active-caption colour (top) to the active-caption colour (bottom)
// through msimg32's GradientFill, loaded at run time. 0 when the library or
// the function is missing or the fill fails.
int FillGradient(HDC dc, int width, int height);

// Writes `text` with `font` at (2, height - 4) in the highlight-text colour on
// a transparent background; the DC's colours, mode and font are restored.
bool DrawBannerText(HDC dc, HFONT font, int height, const char* text);
