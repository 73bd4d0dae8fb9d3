#pragma once
// The settings sections behind the Scan Files lists: masks ("TRASHFILES"),
// junk folders ("TRASHFOLDERS" with the check states in "TRASHCHECK") and
// exclusions ("EXCLUDEFOLDERS"), each with its default section, plus the
// built-in junk folders the system reports. The settings file is a parameter.
//
// Numbered sections are read from their first key upwards until the first
// missing key; values are read up to 310 characters. A value is split at its
// first ">": the text before it (after the flag character where the section
// has one) is the first column, the text after it the second.
#include <string>
#include <vector>

namespace scanfiles {

inline constexpr char kMasksSection[] = "TRASHFILES";
inline constexpr char kMasksDefaults[] = "TRASHFILESD";
inline constexpr char kJunkSection[] = "TRASHFOLDERS";
inline constexpr char kJunkDefaults[] = "TRASHFOLDERSD";
inline constexpr char kJunkChecks[] = "TRASHCHECK";
inline constexpr char kExclusionsSection[] = "EXCLUDEFOLDERS";
inline constexpr char kExclusionsDefaults[] = "EXCLUDEFOLDERSD";
inline constexpr char kOptionsSection[] = "SFOPTIONS";

// Longest value read from a numbered section; longer ones are cut there.
inline constexpr size_t kMaxListValue = 310;

// One row of an editable list.
struct ListRow {
  std::string first;    // mask, folder path or exclusion text
  std::string second;   // description
  bool checked = false; // the flag character "1" (masks, exclusions) or TRASHCHECK (junk folders)
  int key = 0;          // junk folders: 0 for a built-in row, else its key in TRASHFOLDERS
  int builtIn = -1;     // junk folders: the built-in folder's place (0 to 5) in the fixed order
};

// Where a junk folder's check state is stored in TRASHCHECK: a built-in
// folder under its place in the fixed order (0 to 5) whether or not the system
// reports the folders before it, a folder of the user under 5 + its key in
// TRASHFOLDERS. With every built-in folder present this is the row index; with
// one missing, no row takes over another row's check.
inline constexpr int kBuiltInJunkPlaces = 6;
int JunkCheckKey(const ListRow& row);

// The values of a numbered section from `firstKey` up to the first missing key.
std::vector<std::string> ReadNumberedSection(const std::string& iniFile, const char* section,
                                             int firstKey);
// Clears the section and writes `values` under keys from `firstKey` upwards.
bool WriteNumberedSection(const std::string& iniFile, const char* section, int firstKey,
                          const std::vector<std::string>& values);

// Masks and exclusions: flag character, first column, ">", second column.
std::vector<ListRow> ReadFlaggedList(const std::string& iniFile, const char* section);
bool WriteFlaggedList(const std::string& iniFile, const char* section, const std::vector<ListRow>& rows);
std::string FormatFlaggedRow(const ListRow& row);
ListRow ParseFlaggedRow(const std::string& value);

// Replaces the flag character of key `index` of a masks or exclusions section
// with "1" or "0". False when the key is missing.
bool SetFlag(const std::string& iniFile, const char* section, int index, bool checked);

// Clears `section` and copies every key of `defaults` into it, from `firstKey`
// up to the first missing key (masks and exclusions 0, junk folders 1).
bool RestoreDefaults(const std::string& iniFile, const char* section, const char* defaults,
                     int firstKey);

// The built-in junk folders the system reports, in their fixed order: cookies,
// history, temporary Internet files, the user's temporary folder (long form),
// Windows\Temp, Windows\Prefetch. `descriptions` holds the six row texts.
std::vector<ListRow> BuiltInJunkFolders(const std::vector<std::string>& descriptions);
// The same from six given paths (an empty path: the system reports no such folder).
std::vector<ListRow> BuiltInJunkFoldersFrom(const std::vector<std::string>& paths,
                                            const std::vector<std::string>& descriptions);

// The junk-folders list: the built-in rows, then TRASHFOLDERS (key from "1",
// path ">" description); a row is checked when its TRASHCHECK key
// (JunkCheckKey) is non-zero. The check states are then written back
// (WriteJunkChecks), so that TRASHCHECK matches the rows shown.
std::vector<ListRow> LoadJunkFolders(const std::string& iniFile, const std::vector<ListRow>& builtIn);

// Writes TRASHFOLDERS from the non-built-in rows (keys from "1" in list order)
// and TRASHCHECK whole from the rows' check states. Call after every remove
// and defaults action, so no row inherits another row's check.
bool SaveJunkFolders(const std::string& iniFile, const std::vector<ListRow>& rows);

// Rewrites TRASHCHECK: each row's key gets "1" or "0"; the keys of built-in
// folders the system does not report now keep their values; every other key
// goes.
bool WriteJunkChecks(const std::string& iniFile, const std::vector<ListRow>& rows);

// Options of SFOPTIONS read with the defaults the page uses: a missing
// "Confirm" means on, a missing "Remove" means 1 (Recycle Bin), an unknown
// one 0 (nothing is removed).
struct RemovalSettings {
  int remove = 1;        // 0 nothing, 1 Recycle Bin, 2 delete for good, 3 move into `folder`
  std::string folder;    // "Folder"
  bool confirm = true;   // "Confirm"
};
RemovalSettings ReadRemovalSettings(const std::string& iniFile);

}  // namespace scanfiles
