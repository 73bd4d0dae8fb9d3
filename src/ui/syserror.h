#pragma once
// The system's own words for an error code, for messages that say why
// something failed.
#include <windows.h>
#include <shellapi.h>

#include <string>

// The system's text for `error` without its line end; "error N" when the
// system has none.
std::string SystemErrorText(DWORD error);

// Opens `file` with the shell ("open", shown normally) with `arguments` and
// `folder` (either may be empty), without the shell's own error boxes: the
// caller tells the user. False on failure, with the reason in GetLastError.
bool ShellOpenQuiet(HWND owner, const std::string& file, const std::string& arguments, const std::string& folder);
