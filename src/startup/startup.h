#pragma once
// The startup-location engine: programs started at logon from eleven places,
// each with a disabled twin whose name carries a trailing "-" (the Startup
// folder's sibling folder, the registry key of the same path + "-", the
// win.ini values "run-" and "load-"). Lists, enables and disables, adds,
// edits and removes entries without any window.
//
// Nothing is ever lost: a move writes its target first and removes the source
// only after that succeeded; a name that is taken at the target keeps both
// entries and reports the collision; registry values move with their type and
// full data.
#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace startup {

inline constexpr int kLocationCount = 11;

enum class LocationKind { Folder, Registry, WinIni };

struct Location {
  int index;
  LocationKind kind;
  int folderId;       // CSIDL of a Startup folder (Folder)
  bool machine;       // HKEY_LOCAL_MACHINE (true) or HKEY_CURRENT_USER (Registry)
  const char* subKey; // below the Run base key (Registry), e.g. "Run"
  const char* iniKey; // "run" or "load" (WinIni)
  int nameKey;        // language key of the display name (76..86)
  int descriptionKey; // language key of the description (335..345)
};

// The eleven locations in their fixed order; null for an index out of range.
const Location* GetLocation(int index);

// Where the locations are. DefaultPlaces() gives the system's; tests point
// them at scratch folders, keys and files.
struct Places {
  std::string userStartup;    // the user's Startup folder
  std::string commonStartup;  // the common Startup folder
  HKEY userRoot = HKEY_CURRENT_USER;
  HKEY machineRoot = HKEY_LOCAL_MACHINE;
  std::string runBase = "Software\\Microsoft\\Windows\\CurrentVersion";
  std::string winIni;         // full path of win.ini
};
Places DefaultPlaces();

// One startup entry as found.
struct Entry {
  int location = -1;     // index 0..10, kept with the entry (rows map back by it)
  bool enabled = true;   // found in the enabled place (false: in the "-" twin)
  std::string name;      // value name, file name, or win.ini item after its last "\"
  std::string command;   // value data as text, shortcut target, file name, or the whole win.ini item
  DWORD valueType = 0;   // registry entries: the value's type
  // Registry entries: the value's exact name as the wide calls enumerated it;
  // moves and removals act on this name with the value's raw bytes. `name`
  // and `command` show characters outside the code page as "<U+XXXX>". Empty
  // for entries not listed from the registry (the ANSI name is used).
  std::wstring wideName;
};

// Settings section "SULOCATIONS", keys "0".."10": "1" listed, "0" or missing not.
using LocationSwitches = std::array<bool, kLocationCount>;
LocationSwitches ReadLocationSwitches(const std::string& settingsFile);
bool WriteLocationSwitches(const std::string& settingsFile, const LocationSwitches& shown);

// Lists every shown location in index order, enabled entries first, then the
// disabled ones. Opens everything for reading only. Shortcuts show their stored
// target (and arguments) without being resolved. Polls `stop` between entries.
void ListEntries(const Places& places, const LocationSwitches& shown, const std::function<void(const Entry&)>& found,
                 const std::atomic<bool>* stop = nullptr);

enum class Outcome {
  Done,          // changed as asked
  Unchanged,     // nothing to do (the state did not change)
  Collision,     // the name is taken at the target: both entries kept
  NotFound,      // the entry is no longer where it was listed
  WriteFailed,   // the target could not be written: the source is kept
  RemoveFailed,  // written, but the old entry could not be removed
  BadLocation,   // the location index is out of range
  NeedsShortPath // a win.ini command with blanks that has no short form
};

// Moves the entry to the wanted state when it differs from the listed one
// (enable: from the twin to the place; disable: the other way).
Outcome SetEnabled(const Places& places, const Entry& entry, bool enable);

// Applies the check states of a listing: only rows whose state changed move.
// `report` gets every row that was acted on (index into `rows`) and its outcome.
struct RowState {
  Entry listed;       // as listed
  bool wanted = true; // the row's check state now
};
void ApplyStates(const Places& places, const std::vector<RowState>& rows,
                 const std::function<void(size_t row, Outcome)>& report);

// Removes the entry from where it is (enabled place or twin). A win.ini item is
// matched as a whole item; a Startup folder's twin left empty is removed.
Outcome RemoveEntry(const Places& places, const Entry& entry);

// A new entry as written by the edit dialog.
struct NewEntry {
  int location = 0;
  bool enabled = true;
  std::string name;
  std::string command;
};

// The file name a Startup folder entry of this name gets: a ".lnk" in the name
// is cut off at its last "." and ".lnk" is appended.
std::string ShortcutFileName(const std::string& name);

// The win.ini item written for a command: the command itself, or its short
// form when it holds blanks (empty when there is none).
std::string WinIniItem(const std::string& command);

// Add: a shortcut in a Startup folder (or its twin, created when missing), a
// REG_SZ value, or a win.ini item appended to "run"/"run-"/"load"/"load-".
// A taken name (or an item already there) is a collision; nothing is replaced.
Outcome AddEntry(const Places& places, const NewEntry& entry);

// Edit: writes the new entry first and removes the old one only after that
// succeeded. The same place and name is overwritten in place; a registry
// value whose command did not change keeps its data as it is.
Outcome EditEntry(const Places& places, const Entry& old, const NewEntry& now);

}  // namespace startup
