#pragma once
// The installed-software list (the uninstall entries of HKEY_LOCAL_MACHINE)
// and the software-key list (vendors and products under the Software keys),
// with their removals. Deletions go through a RegistryRemover, so each one is
// backed up for undo.
#include <windows.h>

#include <string>
#include <vector>

#include "uninstall/remover.h"

namespace uninstall {

// The state of an uninstall entry; the page shows language string 1369 + state.
enum class EntryState : int {
  NoCommand = 0,           // neither UninstallString nor QuietUninstallString
  UninstallerMissing = 1,  // the uninstaller's file does not exist
  InOrder = 2,             // the command is in order (or the key cannot be read)
  Installer = 3,           // a Windows Installer registration without command
};

struct UninstallEntry {
  std::string subkey;       // column 0
  std::string displayName;  // column 1: DisplayName, else the subkey name
  EntryState state = EntryState::InOrder;
  FILETIME written = {};    // column 3, see KeyTimeText
};

struct SoftwareKeyRow {
  std::string vendor;
  std::string product;  // the vendor again when the vendor key has no subkeys
  FILETIME written = {};
};

// "Software\Microsoft\Windows NT\CurrentVersion\Uninstall\" when that key
// opens under HKEY_LOCAL_MACHINE, otherwise the "Windows" one.
std::string UninstallKeyPath();

// A key's last-write time as stored: "%d.%.2d.%.2d - %.2d:%.2d".
std::string KeyTimeText(const FILETIME& written);

// The program path of a command line: the quoted part, or the text up to and
// including the first ".exe" (or the first blank when there is none).
std::string CommandProgramPath(const std::string& command);

// The state of one entry key below the uninstall key.
EntryState UninstallEntryState(const std::string& uninstallKey, const std::string& subkey);

// Every entry of the uninstall key, sorted by subkey name ignoring case.
std::vector<UninstallEntry> ReadUninstallEntries();

// Vendors and products of HKLM "Software\", HKCU "Software\" and HKU
// ".DEFAULT\Software\" (not microsoft, classes, odbc, policies), each vendor
// and product once ignoring case, sorted by vendor ignoring case (stable).
std::vector<SoftwareKeyRow> ReadSoftwareKeys();

// `UninstallString`, else `QuietUninstallString`, of an entry; false when
// neither is there.
bool ReadUninstallCommand(const std::string& subkey, std::string& command);

// The registry editor's "LastKey" path of an entry or a software-key row;
// empty when the key opens nowhere.
std::string UninstallEntryEditorPath(const std::string& subkey);
std::string SoftwareKeyEditorPath(const SoftwareKeyRow& row);

// Deletes the entry under both uninstall keys (tag "UninHKLM"). True when it
// was deleted under at least one.
bool RemoveUninstallEntry(const std::string& subkey, RegistryRemover& remover);

// Deletes "software\vendor\product" under HKLM ("SoftHKLM"), HKCU
// ("SoftHKCU") and HKU ".default\software\..." ("SoftHKUS"). Only a row that
// names its vendor twice (a vendor key without products) falls back to the
// vendor key itself; a product whose key is already gone never takes its
// vendor's other products along. True when anything was deleted.
bool RemoveSoftwareKey(const SoftwareKeyRow& row, RegistryRemover& remover);

}  // namespace uninstall
