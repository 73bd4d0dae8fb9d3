/*
 * Reads and writes the Scan Files list sections through the profile-string calls. Numbered
 * sections are the base layer: masks and exclusions add a leading flag character to each value,
 * while junk folders join the built-in rows to the stored user rows. Junk check states live in a
 * separate section keyed by JunkCheckKey. LoadJunkFolders and SaveJunkFolders both end with
 * WriteJunkChecks, so that section is rewritten to match the rows after every load and save.
 */
#include "scanfiles/lists.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace scanfiles {
namespace {

// A value of the section, or false when the key is missing. Values are cut at
// kMaxListValue characters.
bool ReadValue(const std::string& iniFile, const char* section, const std::string& key,
               std::string& value) {
  // A missing key answers the default; a default no value can equal tells them apart.
  static const char kMissing[] = "\x01missing\x01";
  // The call writes at most size - 1 characters plus the terminator, so longer values come back
  // cut at kMaxListValue.
  char buf[kMaxListValue + 1] = {};
  GetPrivateProfileStringA(section, key.c_str(), kMissing, buf, sizeof buf, iniFile.c_str());
  if (std::string(buf) == kMissing) return false;
  value = buf;
  return true;
}

std::string SpecialFolder(int csidl) {
  char buf[MAX_PATH] = {};
  // Both failure and an empty answer give "", which BuiltInJunkFoldersFrom treats as a folder the
  // system lacks.
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) || !buf[0])
    return std::string();
  return buf;
}

void SplitAtArrow(const std::string& text, ListRow& row) {
  // Only the first '>' splits, so the second column may itself hold '>': "*.tmp>a>b" gives "*.tmp"
  // and "a>b". Text without '>' gets an empty second column.
  size_t arrow = text.find('>');
  if (arrow == std::string::npos) {
    row.first = text;
    row.second.clear();
  } else {
    row.first = text.substr(0, arrow);
    row.second = text.substr(arrow + 1);
  }
}

}  // namespace

std::vector<std::string> ReadNumberedSection(const std::string& iniFile, const char* section,
                                             int firstKey) {
  std::vector<std::string> values;
  std::string value;
  // Stops at the first gap: with keys 0, 1 and 3 present, only two values come back.
  for (int key = firstKey; ReadValue(iniFile, section, std::to_string(key), value); ++key)
    values.push_back(value);
  return values;
}

bool WriteNumberedSection(const std::string& iniFile, const char* section, int firstKey,
                          const std::vector<std::string>& values) {
  // A null key deletes the whole section first, so no stale higher key outlives a shorter list.
  // Each write runs before "&& ok", so one failure never skips the remaining writes.
  bool ok = WritePrivateProfileStringA(section, nullptr, nullptr, iniFile.c_str()) != 0;
  int key = firstKey;
  for (const std::string& value : values)
    ok = WritePrivateProfileStringA(section, std::to_string(key++).c_str(), value.c_str(),
                                    iniFile.c_str()) && ok;
  return ok;
}

ListRow ParseFlaggedRow(const std::string& value) {
  ListRow row;
  // Only '1' means checked; any other first character, or an empty value, leaves the row
  // unchecked.
  row.checked = !value.empty() && value[0] == '1';
  // "1*.bak>Backups" gives checked, "*.bak" and "Backups". An empty value yields two empty
  // columns.
  SplitAtArrow(value.empty() ? value : value.substr(1), row);
  return row;
}

std::string FormatFlaggedRow(const ListRow& row) {
  // The inverse of ParseFlaggedRow: an unchecked "*.bak" with "Backups" gives "0*.bak>Backups".
  return (row.checked ? "1" : "0") + row.first + ">" + row.second;
}

std::vector<ListRow> ReadFlaggedList(const std::string& iniFile, const char* section) {
  std::vector<ListRow> rows;
  for (const std::string& value : ReadNumberedSection(iniFile, section, 0))
    rows.push_back(ParseFlaggedRow(value));
  return rows;
}

bool WriteFlaggedList(const std::string& iniFile, const char* section, const std::vector<ListRow>& rows) {
  std::vector<std::string> values;
  for (const ListRow& row : rows) values.push_back(FormatFlaggedRow(row));
  return WriteNumberedSection(iniFile, section, 0, values);
}

bool SetFlag(const std::string& iniFile, const char* section, int index, bool checked) {
  std::string key = std::to_string(index), value;
  if (!ReadValue(iniFile, section, key, value)) return false;
  // An empty stored value gets a flag slot first, so the result is just "1" or "0".
  if (value.empty()) value = "0";
  value[0] = checked ? '1' : '0';
  return WritePrivateProfileStringA(section, key.c_str(), value.c_str(), iniFile.c_str()) != 0;
}

bool RestoreDefaults(const std::string& iniFile, const char* section, const char* defaults,
                     int firstKey) {
  // The defaults are read before the section is cleared. An empty or missing defaults section
  // therefore leaves the target section empty.
  return WriteNumberedSection(iniFile, section, firstKey,
                              ReadNumberedSection(iniFile, defaults, firstKey));
}

int JunkCheckKey(const ListRow& row) {
  // A built-in row keeps its fixed place, and a user row comes after all six places: key 1 gives
  // 6, key 2 gives 7. A built-in row without a place falls back to 0.
  if (row.key == 0) return row.builtIn >= 0 ? row.builtIn : 0;
  return kBuiltInJunkPlaces - 1 + row.key;
}

std::vector<ListRow> BuiltInJunkFoldersFrom(const std::vector<std::string>& paths,
                                            const std::vector<std::string>& descriptions) {
  std::vector<ListRow> rows;
  for (size_t i = 0; i < paths.size() && i < static_cast<size_t>(kBuiltInJunkPlaces); ++i) {
    // A skipped path still leaves later rows their own place through builtIn, so their check keys
    // do not shift.
    if (paths[i].empty()) continue;
    ListRow row{paths[i], i < descriptions.size() ? descriptions[i] : std::string(), false, 0};
    row.builtIn = static_cast<int>(i);
    rows.push_back(row);
  }
  return rows;
}

std::vector<ListRow> BuiltInJunkFolders(const std::vector<std::string>& descriptions) {
  std::vector<std::string> paths(kBuiltInJunkPlaces);
  paths[0] = SpecialFolder(CSIDL_COOKIES);
  paths[1] = SpecialFolder(CSIDL_HISTORY);
  paths[2] = SpecialFolder(CSIDL_INTERNET_CACHE);
  char temp[MAX_PATH] = {};
  DWORD got = GetTempPathA(MAX_PATH, temp);
  // GetTempPathA returns the required size when the buffer is too small, so only a length below
  // MAX_PATH means temp holds the path. A failed long-form lookup falls back to that path.
  if (got && got < MAX_PATH) {
    char longForm[MAX_PATH] = {};
    DWORD longGot = GetLongPathNameA(temp, longForm, MAX_PATH);
    paths[3] = longGot && longGot < MAX_PATH ? longForm : temp;
  }
  char windows[MAX_PATH] = {};
  if (GetWindowsDirectoryA(windows, MAX_PATH)) {
    std::string base = windows;
    // Drops a trailing backslash so that "C:\" gives "C:\Temp", not "C:\\Temp".
    if (!base.empty() && base.back() == '\\') base.pop_back();
    paths[4] = base + "\\Temp";
    paths[5] = base + "\\Prefetch";
  }
  return BuiltInJunkFoldersFrom(paths, descriptions);
}

std::vector<ListRow> LoadJunkFolders(const std::string& iniFile, const std::vector<ListRow>& builtIn) {
  std::vector<ListRow> rows = builtIn;
  // Forces every given row to count as built-in, whatever key it arrived with.
  for (ListRow& row : rows) row.key = 0;
  int key = 1;
  for (const std::string& value : ReadNumberedSection(iniFile, kJunkSection, 1)) {
    ListRow row;
    SplitAtArrow(value, row);
    row.key = key++;
    rows.push_back(row);
  }
  for (ListRow& row : rows)
    row.checked =
        GetPrivateProfileIntA(kJunkChecks, std::to_string(JunkCheckKey(row)).c_str(), 0, iniFile.c_str()) != 0;
  // The write's result is ignored; the rows are returned either way.
  WriteJunkChecks(iniFile, rows);
  return rows;
}

bool WriteJunkChecks(const std::string& iniFile, const std::vector<ListRow>& rows) {
  // The built-in folders not shown now keep their stored states.
  std::vector<std::pair<int, std::string>> values;
  for (int place = 0; place < kBuiltInJunkPlaces; ++place) {
    bool shown = false;
    for (const ListRow& row : rows)
      if (row.key == 0 && JunkCheckKey(row) == place) shown = true;
    std::string value;
    // Stored states of built-in places absent from rows are carried over, so a folder the system
    // stops reporting keeps its check.
    if (!shown && ReadValue(iniFile, kJunkChecks, std::to_string(place), value)) values.emplace_back(place, value);
  }
  for (const ListRow& row : rows) values.emplace_back(JunkCheckKey(row), row.checked ? "1" : "0");
  // The section is cleared only after the kept values have been read.
  bool ok = WritePrivateProfileStringA(kJunkChecks, nullptr, nullptr, iniFile.c_str()) != 0;
  for (const auto& entry : values)
    ok = WritePrivateProfileStringA(kJunkChecks, std::to_string(entry.first).c_str(), entry.second.c_str(),
                                    iniFile.c_str()) && ok;
  return ok;
}

bool SaveJunkFolders(const std::string& iniFile, const std::vector<ListRow>& rows) {
  std::vector<std::string> values;
  for (const ListRow& row : rows)
    if (row.key != 0) values.push_back(row.first + ">" + row.second);
  bool ok = WriteNumberedSection(iniFile, kJunkSection, 1, values);
  // Both sections are written even when the first write fails.
  return WriteJunkChecks(iniFile, rows) && ok;
}

RemovalSettings ReadRemovalSettings(const std::string& iniFile) {
  RemovalSettings s;
  int remove = GetPrivateProfileIntA(kOptionsSection, "Remove", 1, iniFile.c_str());
  s.remove = (remove >= 1 && remove <= 3) ? remove : 0;  // an unknown value removes nothing
  char buf[MAX_PATH] = {};
  // A missing "Folder" gives an empty folder; longer values are cut at MAX_PATH - 1.
  GetPrivateProfileStringA(kOptionsSection, "Folder", "", buf, MAX_PATH, iniFile.c_str());
  s.folder = buf;
  // Any non-zero integer turns confirmation on.
  s.confirm = GetPrivateProfileIntA(kOptionsSection, "Confirm", 1, iniFile.c_str()) != 0;
  return s;
}

}  // namespace scanfiles
