#pragma once
// Window behaviours driven by the "OPTIONS" keys: transparency, fonts, always
// on top, screen saver, snapping, page tips and the password prompt.
#include <windows.h>

// Makes `window` layered with the given opacity in per cent (100: untouched).
void ApplyTransparency(HWND window, int percent);
// Creates the normal and bold UI fonts into g_main.
void CreateUiFonts();
// Applies "Ontop" and "Nosaver" to the main window and the system.
void ApplyOntop();
void ApplyNosaver();
// Snaps a moving window rectangle to the work area; the result of WM_MOVING.
LRESULT SnapToWorkArea(RECT* rect);
// Shows the tip dialog of a page.
void ShowPageTip(int page);
// Asks for the password; false when the user cancels (the program ends).
bool RunPasswordPrompt();
