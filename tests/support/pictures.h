#pragma once
// Pictures of windows for looking at a layout by eye: what the screen shows,
// saved as 24-bit bottom-up BMP files.
#include <windows.h>

#include <string>

namespace testenv {

// Saves what the screen shows of `window` (the whole screen when null), or of
// the screen's rectangle `area`, as `file`.
bool SavePicture(HWND window, const std::string& file);
bool SavePicture(const RECT& area, const std::string& file);

// The folder named by environment variable `variable` (a Windows path, or a
// host path taken through Z:), with `below` appended; empty when unset.
std::string PictureFolder(const char* variable, const std::string& below = "");

// Redraws `window`, lets it paint for `settleMs` and saves it as
// <folder>\<name>.bmp, creating the folder; nothing when `folder` is empty or
// the window is gone.
void SaveShot(HWND window, const std::string& folder, const std::string& name, DWORD settleMs = 300);

}  // namespace testenv
