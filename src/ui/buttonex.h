#pragma once
// "ButtonExClass": the owner-painted button used by the pages of kelvane and by
// the hub. It draws its own frame, image and text, supports flat hot-tracking,
// toggle groups, rounded pastel buttons, mnemonics and a tooltip, and reports a
// click to its parent as WM_COMMAND with its control id.
#include <windows.h>

inline constexpr char kButtonExClass[] = "ButtonExClass";

// Style bits (kept in the window style; the child/visible bits keep their meaning).
enum ButtonExStyle : DWORD {
  BXS_TEXTLEFT   = 0x1,      // text left, image right
  BXS_TEXTTOP    = 0x4,      // text at the top, image at the bottom
  BXS_IMAGETOP   = 0x8,      // image at the top, text at the bottom
  BXS_KEEPCOLORS = 0x10,     // keep bitmap colours on a system colour change
  BXS_FOCUSLOOK  = 0x20,     // focus rectangle, or focus colours when rounded
  BXS_ICON       = 0x40,     // images are icons
  BXS_BITMAP     = 0x80,     // images are bitmaps
  BXS_ROUNDED    = 0x100,    // rounded pastel look
  BXS_IMAGEONLY  = 0x400,    // image only, centred; no text kept
  BXS_STRONG     = 0x800,    // white/black edges instead of highlight/shadow
  BXS_IMAGEONLY2 = 0x1000,   // same as BXS_IMAGEONLY
  BXS_TOGGLE     = 0x2000,   // toggle group (implies BXS_FLAT)
  BXS_FLAT       = 0x4000,   // flat: no frame unless hot, pressed or checked
  BXS_TABSTOP    = 0x10000,  // Tab moves to the next tab-stop sibling (WS_TABSTOP)
  BXS_PUSHFRAME  = 0x20000,  // the system's standard push-button frame
};

// Messages beyond the standard text, font, enable, focus and size messages.
enum ButtonExMessage : UINT {
  BXM_SETBKCOLOR   = 0x8200,  // lParam: 0x00BBGGRR; ignored by rounded buttons
  BXM_GETBKCOLOR   = 0x8201,  // returns the background colour
  BXM_SETIMAGE     = 0xF7,    // wParam 0: bitmap, 1: icon; first call normal, next pressed
  BXM_CLEARIMAGES  = 0xF8,    // wParam 0: both bitmaps, 1: both icons
  BXM_GETCHECK     = 0xF0,    // BM_GETCHECK: BST_CHECKED when a toggle button is checked
};

// The window that new buttons are created in (each program's main window) and
// the font they start with. Set by the program before its first button.
void SetButtonExOwner(HWND owner);
void SetButtonExDefaultFont(HFONT font);

// Creates a button as a child of the owner window. The child style is added;
// the button is visible only when `style` has WS_VISIBLE. Null on failure.
HWND CreateButtonEx(const char* text, DWORD style, int x, int y, int width, int height, int id);

// Gives the button a tooltip with a copy of `text`. 0, or -1 when `button` is
// not a ButtonExClass window or an allocation fails.
int SetButtonTip(HWND button, const char* text);

// Replaces the button's text and repaints at once. 0, or -1 as above.
int SetButtonText(HWND button, const char* text);
