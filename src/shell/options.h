#pragma once
// Window behaviours driven by the "OPTIONS" keys: transparency, fonts, always
// on top, screen saver, snapping, page tips and the password prompt.
#include <windows.h>

#include "ui/appearance.h"

// ApplyTransparency(window, percent) comes from ui/appearance.h: 100 leaves
// the window untouched, 0 removes the layered style; 0 when unsupported.

// kelvane's transparency settings: "OPTIONS" "Transparent" (95 at start and in
// the dialog), caption key "1518", track bar 1492, progress bar 1493, applied
// to the main window.
TransparencyDialogConfig KelvaneTransparencyConfig();
// The transparency dialog of command 1151.
INT_PTR TransparencyDialog();

// Creates the normal and bold UI fonts into g_main (measured on the status bar).
void CreateUiFonts();
// Applies "Ontop" to the main window.
void ApplyOnTop();
// Sets the system's screen-saver flag to the inverse of "Nosaver".
void ApplyScreenSaver();

// Snaps a moving window rectangle to the work area, remembering the result for
// the next call; the result of WM_MOVING (0 when the work area is unreadable).
LRESULT SnapToEdges(RECT* proposed);

// Shows the tip dialog of a page.
void ShowTip(int page);

// The service code accepted by the start-up prompt instead of the password.
inline constexpr char kServiceCode[] = "QX58024";
// The start-up password prompt; false when the user cancels (the program ends).
bool PasswordPrompt();
// The set-password dialog; true when a password was stored and protection is on.
bool SetPassword();

// Runs an option command (those of 1128..1154 that belong to the options);
// false when the id is not one of them.
bool HandleOptionCommand(int id);
