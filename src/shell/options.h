#pragma once
// Window behaviours driven by the "OPTIONS" keys: transparency, fonts, always
// on top, screen saver, snapping, page tips and the password prompt.
#include <windows.h>

// Makes `window` layered with the given opacity in per cent (100: untouched,
// 0: layered style removed). Returns 0 when layered windows are unsupported.
int ApplyTransparency(HWND window, int percent);
// Creates the normal and bold UI fonts into g_main.
void CreateUiFonts();
// Applies "Ontop" to the main window.
void ApplyOnTop();
// Sets the system's screen-saver flag to the inverse of "Nosaver".
void ApplyScreenSaver();
// Snaps a moving window rectangle to the work area; the result of WM_MOVING.
LRESULT SnapToEdges(RECT* proposed);
// Shows the tip dialog of a page.
void ShowTip(int page);
// The start-up password prompt; false when the user cancels (the program ends).
bool PasswordPrompt();
// Runs an option command (1119 and 1128..1154 that belong to the options);
// false when the id is not one of them.
bool HandleOptionCommand(int id);
