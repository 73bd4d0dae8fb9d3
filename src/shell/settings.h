#pragma once
// kelvane's program paths and its settings file (kelvane.ini next to the
// program). Every read goes to the file and every write goes straight to disk:
// settings are read where they are used, never cached.
#include <windows.h>

#include "ui/settings_file.h"

// Fixes the paths from the program file's full path (everything up to its last
// backslash is the program folder) and makes the data folder the current
// directory. Called once at start, before any window exists.
void BuildPaths(const char* modulePath);
// The same for the running program file.
void BuildPaths();

const char* InstallDir();    // program folder, no trailing backslash
const char* DataDir();       // InstallDir + "\data\"  (the current directory)
const char* SettingsFile();  // InstallDir + "\kelvane.ini"
const char* LanguageFile();  // InstallDir + "\Lang\default.lng"
const char* HelpFile();      // InstallDir + "\help\" + the language file's help name

// One section of kelvane.ini ("SFOPTIONS", "SROPTIONS", ...).
SettingsSection KelvaneSettings(const char* section);

// Integer read and write of a key of section "OPTIONS".
int ReadOption(const char* key, int defaultValue);
void WriteOption(const char* key, int value);
// Writes a text value (for example "" to empty a key) into "OPTIONS".
void WriteOptionText(const char* key, const char* text);

// Flips an "OPTIONS" on/off key (missing counts as 0), writes "1" or "0" and
// sets the check mark of menu item `menuCommand` of the main menu to match.
void ToggleOption(const char* key, int menuCommand);

// Flips an on/off key of any section: "1" becomes "0", anything else "1".
void ToggleSwitch(const char* section, const char* key);

// The main window whose menu ToggleOption keeps in step (set at start).
void SetOptionsMenuWindow(HWND window);
