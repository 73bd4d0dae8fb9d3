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
// Status-bar help line for the menu item being selected.
void MenuHelp(UINT itemOrFlags, HMENU menu);
// Opens the help file at a context number.
void OpenHelpContext(int context);
// Runs a menu command (1100..1154 other than the page and option commands);
// false when the id is not a menu command.
bool HandleMenuCommand(int id);
