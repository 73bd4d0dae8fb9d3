#pragma once
// Shared pieces of the registry engine tests: the planted fixture (registry
// entries imported from fixtures\planted.reg by the real registry editor, and
// the files and folders they point at), row texts and registry snapshots.
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "scanreg/regscan.h"

namespace regfixture {

// Folder the planted entries point at: C:\srfx with exists\, present.exe,
// present.ttf and locked.ttf (held open without sharing while planted).
extern const char kFilesRoot[];

// Imports a .reg file from tests\scanreg\fixtures through "regedit /s".
void ImportFixture(const char* name);
// Makes the files, imports planted.reg; Remove() deletes both again.
void Plant();
void Remove();
// Holds C:\srfx\locked.ttf open without sharing while alive.
class LockedFile {
public:
  LockedFile();
  ~LockedFile();
private:
  HANDLE handle_;
};

// The HKEY_USERS subkey that holds the current user's planted keys.
std::string CurrentUserSid();

// "key text | name | data | icon | key/value" for a finding.
std::string Row(const scanreg::Finding& f);

// Rows of a full scan of the given categories (all when empty).
std::vector<std::string> ScanRows(const std::vector<bool>& categories, scanreg::ScanSettings settings = {});

// Lines of a text file of the fixtures folder, "@SID@" replaced.
std::vector<std::string> ExpectedLines(const char* name);

// A registry subtree as "key" and "key => value line" entries, read from an
// export made by the registry editor.
std::set<std::string> Snapshot(const std::string& fullKey);

// Lines joined with line feeds; also written to <build>\<name>.actual so that a
// changed result can be reviewed in full.
std::string JoinedAndSaved(const std::vector<std::string>& lines, const char* name);

}  // namespace regfixture
