#pragma once
// Menu bar, menu look, menu help, help file and the menu commands.
#include <windows.h>

// Builds the menu bar and attaches it to the main window.
void BuildMenuBar();
// Frees the owner-drawn menu data at exit.
void FreeMenuLook();
// Status-bar help line for the menu item being selected.
void MenuHelp(UINT itemOrFlags, HMENU menu);
// Opens the help file at a context number.
void OpenHelpContext(int context);
// Runs a menu command (1100..1154 except the page commands); false when unknown.
bool HandleMenuCommand(int id);
