#pragma once
// Pieces shared by the registry scan, the registry search and the removal
// routines: root names and prefixes, the stop flag, enumeration that cannot run
// away, path tests, the exclusion list and the Scan Registry settings.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace scanreg {

// A worker polls this between items; null never stops.
using StopFlag = const std::atomic<bool>*;
inline bool StopRequested(StopFlag stop) { return stop && stop->load(std::memory_order_relaxed); }

// ---- Roots ------------------------------------------------------------------

// "HKLM: ", "HKCU: ", "HKCR: ", "HKUS: " for the four roots; "" for others.
const char* RootPrefix(HKEY root);
// "HKEY_LOCAL_MACHINE" ... for the four roots; "" for others.
const char* RootFullName(HKEY root);
// The root named by the fourth character of a key text ('M', 'U', 'R', 'S');
// null for anything else.
HKEY RootFromKeyText(const std::string& keyText);
// The key path of a key text: from its seventh character, trailing
// backslashes dropped. Empty when the text is shorter.
std::string PathFromKeyText(const std::string& keyText);
// "HKEY_CURRENT_USER\Software\X" for root + path (trailing backslashes dropped).
std::string FullKeyName(HKEY root, const std::string& path);
// The path without trailing backslashes.
std::string TrimBackslashes(std::string path);

// ---- Enumeration ---------------------------------------------------------------

// Subkey names of an open key, in index order. Stops on any answer other than
// success or "more data" (some keys answer an error for every index forever).
std::vector<std::string> SubkeyNames(HKEY key);
// Subkey names of root\path (empty when it cannot be opened).
std::vector<std::string> SubkeyNamesOf(HKEY root, const std::string& path);
// root\path opens for reading.
bool RegKeyOpens(HKEY root, const std::string& path);
// The key holds no subkeys and no values.
bool IsEmptyKey(HKEY key);
// The key's default value when it is a text (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ; read in full, first string of a multi-string). False when the
// key has no default value or it is not a text.
bool ReadDefaultText(HKEY key, std::string& text);

// Calls fn(name, type, data, size) for every value of an open key in index
// order, names and data read in full (the data buffer starts at `firstBuffer`
// bytes and grows as needed). Stops when fn returns false, and on any answer
// other than success or "more data".
using ValueVisitor = std::function<bool(const std::string& name, DWORD type, const BYTE* data, DWORD size)>;
void ForEachValue(HKEY key, const ValueVisitor& fn, DWORD firstBuffer = 32767);
// The text of registry data: up to its first zero byte or its size.
std::string TextFromData(const BYTE* data, DWORD size);

// ---- Paths --------------------------------------------------------------------

// Case-insensitive substring test; an empty pattern occurs in every text.
bool ContainsNoCase(const std::string& text, const std::string& pattern);

// Cuts a registry text down to the file path it names, in place. False when the
// text cannot be a single plain path (see the rules in regcommon.cpp).
bool PathFromString(std::string& s);

// True only when `path` is known to be missing: nothing exists there ("file
// not found" or "path not found") while its drive (or network share) is present
// and ready. Existing folders, locked or denied files, and paths on absent or
// not-ready drives are not missing.
bool IsMissingFile(const std::string& path);
// The same for a path as stored, with characters the code page cannot carry.
bool IsMissingFile(const std::wstring& path);

// Options of the string test.
struct PathTestOptions {
  // "Exclude": only paths on fixed drives are reported.
  bool fixedDrivesOnly = true;
  // Whether a path lies on a fixed drive; null asks the system for the drive type.
  std::function<bool(const std::string&)> isFixedDrivePath;
  // The missing-file probe; null uses IsMissingFile.
  std::function<bool(const std::string&)> isMissingFile;
};

// True when the registry text `s` names a missing file; `s` is then cut to that
// path. When false, `s` may have been changed.
bool StringTest(std::string& s, const PathTestOptions& options);

// The system's answer for a path's drive letter: DRIVE_FIXED.
bool IsFixedDrivePathBySystem(const std::string& path);

// ---- Exclusions -----------------------------------------------------------------

struct Exclusion {
  std::string text;
  bool enabled = true;
};
using ExclusionList = std::vector<Exclusion>;

// True when the text of an enabled exclusion occurs in `text`, ignoring case.
// An enabled exclusion with an empty text matches everything.
bool IsExcludedEntry(const ExclusionList& list, const std::string& text);
// A finding is excluded when an exclusion occurs in the check's own text or in
// the text shown in the list's first column.
bool IsExcludedFinding(const ExclusionList& list, const std::string& checkText,
                       const std::string& shownKeyText);

// Section "EXCLUDEREGISTRY" of a settings file: keys "0", "1", ... each a flag
// character ('1' enabled) followed by the text, read into 310 characters;
// loading stops at the first missing or empty key.
ExclusionList LoadExclusions(const std::string& settingsFile);
// Erases the section and writes every entry back as keys 0 .. n-1.
bool SaveExclusions(const std::string& settingsFile, const ExclusionList& list);
// Appends an enabled entry as key = current number of entries.
bool AddExclusion(const std::string& settingsFile, const std::string& text);
// Rewrites key `index` with its flag character set to '1' or '0'.
bool SetExclusionEnabled(const std::string& settingsFile, int index, bool enabled);

// ---- Settings -------------------------------------------------------------------

// Section "SROPTIONS". A missing key means on.
struct RegistryOptions {
  bool confirm = true;  // "Confirm": ask before removing
  bool undo = true;     // "Undo": export before deleting
  bool exclude = true;  // "Exclude": report only paths on fixed drives
};
RegistryOptions ReadRegistryOptions(const std::string& settingsFile);

constexpr int kCategoryCount = 11;
// Section "SRMETHODS", keys "0" to "10": checked when the integer reading is
// non-zero; missing means unchecked.
std::vector<bool> ReadScanMethods(const std::string& settingsFile);
bool WriteScanMethods(const std::string& settingsFile, const std::vector<bool>& checked);

}  // namespace scanreg
