#pragma once
// Menu bar, menu look, context menus, menu help, help file and the menu commands.
#include <windows.h>

// Builds the menu bar and attaches it to the main window.
void BuildMenuBar();
// Frees the owner-drawn menu data at exit.
void FreeMenuLook();
// The main window's draw-item and measure-item handlers for menu items
// (control id 0); true when the item was one of ours.
bool DrawMenuItem(const DRAWITEMSTRUCT* item);
bool MeasureMenuItem(MEASUREITEMSTRUCT* item);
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

// ---- menu look -------------------------------------------------------------

// The record behind every owner-drawn item of a popup with the banner look.
// The records of one popup form one block, reached through its first item.
struct MenuItemRecord {
  DWORD signature[4];     // kMenuSignature: tells our items from foreign ones
  UINT type;              // the item's original type flags (MFT_*)
  char text[64];          // its text, cut at 63 characters
  HBITMAP banner;         // the popup's shared banner bitmap (null: no banner)
  int bannerWidth;        // 0 when the popup has no banner
  int offset;             // the item's vertical offset within the banner
  int width, height;      // measured size
};
inline constexpr DWORD kMenuSignature[4] = {0x44DE039E, 0x402573AC, 0x07993FA3, 0x23404E0C};

// Converts every item of `popup` to an owner-drawn item with a gradient banner
// showing `name` down the left side. False when nothing was converted (empty
// popup, no memory): the popup keeps the system look.
bool ApplyMenuLook(HMENU popup, const char* name);
// Frees the record block and banner of one popup (ApplyMenuLook's counterpart).
void FreeMenuRecords(HMENU popup);
// The record of item `position` of `menu`, or null when it is not one of ours.
const MenuItemRecord* MenuRecordOf(HMENU menu, int position);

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

// Copies the "Data" folder of `folder` into the program folder (import) and
// the settings file and data folder into `folder` (export).
bool ImportSettingsFrom(const char* folder);
bool ExportSettingsTo(const char* folder);

// Writes the system report file (not available yet: does nothing).
void WriteSystemReport();
