#include "shell/options.h"

// Placeholders until the option behaviours exist: no transparency, default
// fonts, no topmost or screen-saver change, no snapping, no tips and no
// password prompt.
void ApplyTransparency(HWND, int) {}
void CreateUiFonts() {}
void ApplyOntop() {}
void ApplyNosaver() {}
LRESULT SnapToWorkArea(RECT*) { return 1; }
void ShowPageTip(int) {}
bool RunPasswordPrompt() { return true; }
