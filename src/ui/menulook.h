#pragma once
// The owner-drawn menu look shared by the suite's programs: every item of a
// popup drawn by the program, with a gradient banner down the left side that
// shows a name.
#include <windows.h>

#include <string>
#include <vector>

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
// The same for `count` popups at once (`names[i]` for `popups[i]`), cheaper
// than one call each; returns how many were converted.
int ApplyMenuLooks(const HMENU* popups, const char* const* names, int count);
// Frees the record block and banner of one popup (ApplyMenuLook's counterpart).
void FreeMenuRecords(HMENU popup);
// The record of item `position` of `menu`, or null when it is not one of ours.
const MenuItemRecord* MenuRecordOf(HMENU menu, int position);

// Whether the name written down the banner of `popup` fits its length (the
// popup's height less the margins); the two lengths in pixels when asked.
// False too when `popup` has no banner look.
bool MenuCaptionFits(HMENU popup, int* textLength = nullptr, int* room = nullptr);

// The name written down the banner of `popup` ("" when it has none).
const char* MenuCaptionName(HMENU popup);

// One item of a popup built from a table: its command and text; command 0 is
// a separator.
struct MenuEntry {
  UINT id;
  std::string text;
};
// Appends to `bar` a popup titled `text` (with `extraFlags`, such as
// MF_RIGHTJUSTIFY) that holds `items`, and returns the popup.
HMENU AppendPopup(HMENU bar, const std::string& text, const std::vector<MenuEntry>& items, UINT extraFlags = 0);
// Frees the records of every popup of `bar` and destroys the bar (null: nothing).
void DestroyMenuBar(HMENU bar);

// A window's draw-item and measure-item handlers for menu items (control id
// 0); true when the item was one of ours.
bool DrawMenuItem(const DRAWITEMSTRUCT* item);
bool MeasureMenuItem(MEASUREITEMSTRUCT* item);
