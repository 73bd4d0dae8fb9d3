#include "shell/options.h"

// Placeholders until the option behaviours exist: no transparency, default
// fonts, no topmost or screen-saver change, no snapping, no tips and no
// password prompt.
int ApplyTransparency(HWND, int) { return 0; }
void CreateUiFonts() {}
void ApplyOnTop() {}
void ApplyScreenSaver() {}
LRESULT SnapToEdges(RECT*) { return 1; }
void ShowTip(int) {}
bool PasswordPrompt() { return true; }
bool HandleOptionCommand(int) { return false; }
