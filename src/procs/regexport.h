#pragma once
// A verified registry export through the system registry editor. The editor's
// exit code says nothing (it is 0 even when no file was written), so the file
// is checked: it must exist, start with an export header and hold the key's
// own section. Every undo export of this folder goes through this one function.
#include <string>

namespace procs {

// Exports `fullKey` ("HKEY_LOCAL_MACHINE\SYSTEM\...", no trailing backslash)
// into `file` with "regedit.exe /E", replacing an older file of that name.
// True only when the written file passed the checks.
bool ExportKeyVerified(const std::string& fullKey, const std::string& file);

// The checks alone, on a file already written.
bool ExportFileHoldsKey(const std::string& file, const std::string& fullKey);

}  // namespace procs
