#include "shell/menus.h"

// Placeholders until the menu bar exists: the window has no menu, no menu
// commands and no help viewer yet, so each of these does nothing.
void BuildMenuBar() {}
void FreeMenuLook() {}
bool DrawMenuItem(const DRAWITEMSTRUCT*) { return false; }
bool MeasureMenuItem(MEASUREITEMSTRUCT*) { return false; }
void ShowContextMenu(HWND, int, int) {}
void MenuHelp(UINT, HMENU) {}
void OpenHelpContext(int) {}
bool HandleMenuCommand(int) { return false; }
