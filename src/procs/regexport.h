#pragma once
// A verified registry export through the system registry editor. The editor's
// exit code says nothing (it is 0 even when no file was written), so the file
// is checked: it must read back as an export that holds the key, all its
// subkeys and all their values with their data.
#include <string>

namespace procs {

// Exports `fullKey` ("HKEY_LOCAL_MACHINE\SYSTEM\...", no trailing backslash)
// into `file` with the system's "regedit.exe /E" (by its full path),
// replacing an older file of that name. True only when the written file
// passed the checks; a file that fails them is deleted.
bool ExportKeyVerified(const std::string& fullKey, const std::string& file);

// The checks alone, on a file already written: while the key exists, the file
// must hold all of it as it stands now; once the key is gone, its line.
bool ExportFileHoldsKey(const std::string& file, const std::string& fullKey);

}  // namespace procs
