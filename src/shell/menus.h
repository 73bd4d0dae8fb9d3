#pragma once
// Menu bar, menu look, context menus, menu help, help file and the menu commands.
#include <windows.h>

#include <string>

// Builds the menu bar, to be given to the main window as it is created (a
// bar attached later makes the window compute its frame a second time).
HMENU BuildMenuBar();
// Gives the bar's popups their banner look, each once: after the window is
// shown at start, or when a popup opens before that.
void ApplyBarLook();
// Frees the owner-drawn menu data at exit.
void FreeMenuLook();
// Right click at screen point (x, y) over `target`: a list's menu or the page list.
void ShowContextMenu(HWND target, int x, int y);
// Status-bar help line for the menu item being selected (the WM_MENUSELECT
// parameters: item id or index in the low word, flags in the high word).
void MenuHelp(UINT itemOrFlags, HMENU menu);
// Opens the help file at a context number.
void OpenHelpContext(int context);
// Runs a menu command (1100..1154 other than the page and option commands);
// false when the id is not a menu command.
bool HandleMenuCommand(int id);

// ---- context menus ------------------------------------------------------------

// Builds the right-click menu of list `listId` (with the banner look), or null
// when the list has no menu. The caller destroys it with DestroyListMenu.
HMENU BuildListMenu(int listId);
void DestroyListMenu(HMENU menu);

// ---- external tools -------------------------------------------------------------

// Shell-executes `file` with `parameters` and `verb` ("" = default action,
// "properties", "explore"): shown normally, no owner window, no error UI.
// True when it started.
bool RunTool(const char* file, const char* parameters = "", const char* verb = "");

// Opens the system registry editor at `keyPath` under the root named
// `rootName` ("HKEY_CURRENT_USER", ...): a running editor is closed first,
// then "LastKey" is written and regedit.exe started.
void RegeditJump(const char* rootName, const char* keyPath);
// The same for a found-entry text with a root prefix ("HKLM: Software\...").
// Null, or a text without a known prefix, writes an empty "LastKey" and starts
// the editor without closing a running one.
void RegeditJumpToEntry(const char* entryText);
// The same for a whole key path ("HKEY_LOCAL_MACHINE\\Software\\..."); an
// empty path, or one without a backslash, as RegeditJumpToEntry(nullptr).
void RegeditJumpToPath(const std::string& path);

// Import: copies the settings file "kelvane.ini" and the "Data" folder that
// an export left in `folder` into the program folder. `what` names what was
// imported (Done) or what failed (Failed).
enum class ImportOutcome { Done, NothingThere, Failed };
ImportOutcome ImportSettingsFrom(const char* folder, std::string* what = nullptr);
// Export: the settings file and the data folder into `folder`.
bool ExportSettingsTo(const char* folder);
// What of an export already stands in `folder` ("kelvane.ini", "data"), so
// that copying there would overwrite it; "" when nothing.
std::string ExportConflict(const char* folder);
// The folder the export uses after the folder browser: the text typed into
// its edit box (a full path, or a name below the folder selected in the
// tree) wins over `chosen`, the selected folder's path, unless it is the
// selection's own display name.
std::string FolderFromBrowser(const std::string& chosen, const std::string& display, const std::string& typed);
