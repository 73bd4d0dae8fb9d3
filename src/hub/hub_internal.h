#pragma once
// What the files of ombrell's application shell share: its paths, its
// language lookup, its seams and its sounds.
#include <windows.h>

#include <string>

#include "hub/hub_app.h"

namespace hubapp {

struct HubPaths {
  std::string installDir;    // with a trailing backslash
  std::string settingsFile;  // ombrell.ini
  std::string languageFile;  // lang\default.lng
};
HubPaths& Paths();
void SetPaths(const char* exePath);

const HubSeams& Seams();

// The text of a decimal key of the hub's language file ("" when missing).
std::string Lang(const char* key);
std::string Lang(int key);
// A menu text: the language text with "\t" written out turned into a tab.
std::string MenuText(int key);

// Opens `file` through the seam or the shell.
bool OpenWithShell(const std::string& file, const std::string& arguments, const std::string& folder);
// A message box owned by `owner` through the seam; texts are language keys.
int HubMessage(HWND owner, int textKey, int captionKey, UINT flags);

// Says that the pool sizes could not be kept in the settings file, so the RAM
// drive was not installed.
void TellSettingsNotSaved(HWND owner);

// The RAM-drive setup for the current paths and seams.
hub::RamDriveSetup RamDriveSetupNow();

// Starts a short-lived thread that plays WAVE resource `id` asynchronously.
void PlayHubSound(HINSTANCE instance, int id);

// The system page: a two-column list filled from the system facts with the
// hub's own keys, and its one-second refresh of the memory rows.
HWND CreateSystemList(HWND parent, HINSTANCE instance, int id, int x, int y, int width, int height);
void RefreshSystemList(HWND list);

}  // namespace hubapp
