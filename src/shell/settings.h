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

// A value of kelvane.ini that could not be written (read-only folder or file)
// is kept for the rest of the run, so that a switch still applies at once;
// the failure itself is told once (the settings-write failure hook). These
// two read and write through that rule, for any section.
bool WriteSetting(const char* section, const char* key, const char* text);
int ReadSettingInt(const char* section, const char* key, int defaultValue);
// Forgets the values kept in memory (a new start).
void ForgetUnsavedSettings();

// Start-up reads a dozen values of kelvane.ini, and every profile call opens
// the file again. Between these two calls ReadSettingInt (and every read
// through it) takes each section from one read of the whole section; a write
// through WriteSetting or ToggleSwitch makes the next read go to the file again.
void BeginSettingsSnapshot();
void EndSettingsSnapshot();

// Integer read and write of a key of section "OPTIONS".
int ReadOption(const char* key, int defaultValue);
void WriteOption(const char* key, int value);
// Writes a text value (for example "" to empty a key) into "OPTIONS".
void WriteOptionText(const char* key, const char* text);

// Flips an "OPTIONS" on/off key (missing counts as 0), writes "1" or "0" and
// sets the check mark of menu item `menuCommand` of the main menu to match;
// a value that could not be written still holds for this run.
void ToggleOption(const char* key, int menuCommand);

// Flips an on/off key of any section: "1" becomes "0", anything else "1".
void ToggleSwitch(const char* section, const char* key);

// The main window whose menu ToggleOption keeps in step (set at start).
void SetOptionsMenuWindow(HWND window);
