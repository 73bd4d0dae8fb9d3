#include "scanreg/regcommon.h"

#include <cstdlib>
#include <cstring>

#include "ui/helpers.h"
#include "ui/win32_handles.h"

namespace scanreg {

// ---- Roots ------------------------------------------------------------------

const char* RootPrefix(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKLM: ";
  if (root == HKEY_CURRENT_USER) return "HKCU: ";
  if (root == HKEY_CLASSES_ROOT) return "HKCR: ";
  if (root == HKEY_USERS) return "HKUS: ";
  return "";
}

const char* RootFullName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (root == HKEY_USERS) return "HKEY_USERS";
  return "";
}

HKEY RootFromKeyText(const std::string& keyText) {
  if (keyText.size() < 4) return nullptr;
  switch (keyText[3]) {
    case 'M': return HKEY_LOCAL_MACHINE;
    case 'R': return HKEY_CLASSES_ROOT;
    case 'S': return HKEY_USERS;
    case 'U': return HKEY_CURRENT_USER;
    default: return nullptr;
  }
}

std::string TrimBackslashes(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string PathFromKeyText(const std::string& keyText) {
  if (keyText.size() < 6) return std::string();
  return TrimBackslashes(keyText.substr(6));
}

std::string FullKeyName(HKEY root, const std::string& path) {
  std::string name = RootFullName(root);
  std::string trimmed = TrimBackslashes(path);
  if (!trimmed.empty()) name += "\\" + trimmed;
  return name;
}

// ---- Enumeration ---------------------------------------------------------------

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[MAX_PATH];  // key names have at most 255 characters
  for (DWORD index = 0;; ++index) {
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;  // cannot happen with 260 bytes; never loop on it
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

std::vector<std::string> SubkeyNamesOf(HKEY root, const std::string& path) {
  win::RegKey key = win::OpenKey(root, TrimBackslashes(path).c_str(), KEY_READ);
  return key ? SubkeyNames(key.get()) : std::vector<std::string>();
}

bool RegKeyOpens(HKEY root, const std::string& path) {
  return static_cast<bool>(win::OpenKey(root, TrimBackslashes(path).c_str(), KEY_READ));
}

bool IsEmptyKey(HKEY key) {
  DWORD subkeys = 0, values = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return subkeys == 0 && values == 0;
}

bool ReadDefaultText(HKEY key, std::string& text) {
  text.clear();
  std::vector<char> data(600);
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD type = 0, size = static_cast<DWORD>(data.size());
    LONG rc = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc == ERROR_MORE_DATA) {
      data.resize(size + 2);
      continue;
    }
    if (rc != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
    size = size < data.size() ? size : static_cast<DWORD>(data.size());
    text.assign(data.data(), strnlen(data.data(), size));
    return true;
  }
  return false;
}

void ForEachValue(HKEY key, const ValueVisitor& fn, DWORD firstBuffer) {
  std::vector<char> name(16384);  // value names have at most 16,383 characters
  std::vector<BYTE> data(firstBuffer ? firstBuffer : 1);
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = 0, type = 0, size = 0;
    LONG rc = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < 4 && rc == ERROR_MORE_DATA; ++attempt) {
      nameSize = static_cast<DWORD>(name.size());
      size = static_cast<DWORD>(data.size());
      rc = RegEnumValueA(key, index, name.data(), &nameSize, nullptr, &type, data.data(), &size);
      if (rc == ERROR_MORE_DATA) {
        if (size <= data.size()) break;  // no usable size: skip this value
        data.resize(size + 2);
      }
    }
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) return;
    if (!fn(std::string(name.data(), nameSize), type, data.data(), size)) return;
  }
}

std::string TextFromData(const BYTE* data, DWORD size) {
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

// ---- Paths --------------------------------------------------------------------

bool ContainsNoCase(const std::string& text, const std::string& pattern) {
  return FindNoCase(text.c_str(), pattern.c_str()) != nullptr;
}

static size_t FindNoCasePos(const std::string& text, const char* pattern) {
  const char* hit = FindNoCase(text.c_str(), pattern);
  return hit ? static_cast<size_t>(hit - text.c_str()) : std::string::npos;
}

static void CutAt(std::string& s, char c) {
  size_t pos = s.find(c);
  if (pos != std::string::npos) s.resize(pos);
}

// The rules, in order:
// 1. A comma: reject when fewer than 9 characters stand before it or the
//    character four places before it is not '.'; else keep what stands before
//    it ("C:\x\lib.dll,4" -> "C:\x\lib.dll") and accept.
// 2. Drop a leading '@'; a leading double quote is dropped and the text cut at
//    the next one (none: reject).
// 3. "file://" anywhere in a text longer than 11 characters: drop 7 characters.
// 4. Cut at the first '*', then at the first '|'.
// 5. The first of ".exe", ".dll", ".ocx", ".sys", ".ini" that occurs at all:
//    cut after it when a blank, '/', ';', '[' or '\' follows; accept.
// 6. Otherwise cut at the first ';' and accept when no '/' remains.
bool PathFromString(std::string& s) {
  size_t comma = s.find(',');
  if (comma != std::string::npos) {
    if (comma < 9 || s[comma - 4] != '.') return false;
    s.resize(comma);
    return true;
  }
  if (!s.empty() && s[0] == '@') s.erase(0, 1);
  if (!s.empty() && s[0] == '"') {
    size_t close = s.find('"', 1);
    if (close == std::string::npos) return false;
    s = s.substr(1, close - 1);
  }
  if (FindNoCasePos(s, "file://") != std::string::npos && s.size() > 11) s.erase(0, 7);
  CutAt(s, '*');
  CutAt(s, '|');
  static const char* const kExtensions[] = {".exe", ".dll", ".ocx", ".sys", ".ini"};
  for (const char* ext : kExtensions) {
    size_t pos = FindNoCasePos(s, ext);
    if (pos == std::string::npos) continue;
    size_t after = pos + 4;
    if (after < s.size() && std::strchr(" /;[\\", s[after])) s.resize(after);
    return true;
  }
  CutAt(s, ';');
  return s.find('/') == std::string::npos;
}

// The same probes for ANSI and wide paths.
static DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
static DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }
static UINT DriveType(const std::string& root) { return GetDriveTypeA(root.c_str()); }
static UINT DriveType(const std::wstring& root) { return GetDriveTypeW(root.c_str()); }

// "C:\" for drive paths, "\\server\share\" for network paths, "" otherwise.
template <class Text>
static Text RootOfPath(const Text& path) {
  using Char = typename Text::value_type;
  const Char backslash = static_cast<Char>('\\');
  if (path.size() >= 2 && path[1] == static_cast<Char>(':')) return path.substr(0, 2) + backslash;
  if (path.size() > 2 && path[0] == backslash && path[1] == backslash) {
    size_t server = path.find(backslash, 2);
    if (server == Text::npos) return Text();
    size_t share = path.find(backslash, server + 1);
    return share == Text::npos ? path + backslash : path.substr(0, share + 1);
  }
  return Text();
}

template <class Text>
static bool MissingFile(const Text& path) {
  if (path.empty()) return false;
  // Anything that exists (file or folder) is not missing, whether or not it can
  // be opened: a locked or denied file is still there.
  if (Attributes(path) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
  // An absent or not-ready drive answers like a missing file: the entry may
  // well be valid once the stick, disc or share is back.
  Text root = RootOfPath(path);
  if (!root.empty()) {
    UINT type = DriveType(root);
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return false;
    if (Attributes(root) == INVALID_FILE_ATTRIBUTES) return false;
  }
  return true;
}

bool IsMissingFile(const std::string& path) { return MissingFile(path); }
bool IsMissingFile(const std::wstring& path) { return MissingFile(path); }

bool IsFixedDrivePathBySystem(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return false;
  char root[4] = {path[0], ':', '\\', 0};
  return GetDriveTypeA(root) == DRIVE_FIXED;
}

// The rules, in order: 4 to 259 characters; no "rundll"; ":\" and exactly one
// colon; PathFromString accepts; with the fixed-drive option a fixed drive; a
// drive path "X:\" (first character between 'A' and 'z'); missing.
bool StringTest(std::string& s, const PathTestOptions& options) {
  if (s.size() < 4 || s.size() > 259) return false;
  // The rejections before PathFromString change nothing, so the cheap ones
  // come first: most names and data hold no ":\" at all.
  if (s.find(":\\") == std::string::npos) return false;
  if (s.find(':') != s.rfind(':')) return false;
  if (ContainsNoCase(s, "rundll")) return false;
  if (!PathFromString(s)) return false;
  if (options.fixedDrivesOnly) {
    bool fixed = options.isFixedDrivePath ? options.isFixedDrivePath(s) : IsFixedDrivePathBySystem(s);
    if (!fixed) return false;
  }
  if (s.size() < 3 || s[0] < 'A' || s[0] > 'z' || s[1] != ':' || s[2] != '\\') return false;
  return options.isMissingFile ? options.isMissingFile(s) : IsMissingFile(s);
}

// ---- Exclusions -----------------------------------------------------------------

bool IsExcludedEntry(const ExclusionList& list, const std::string& text) {
  for (const Exclusion& e : list)
    if (e.enabled && ContainsNoCase(text, e.text)) return true;
  return false;
}

bool IsExcludedFinding(const ExclusionList& list, const std::string& checkText,
                       const std::string& shownKeyText) {
  return IsExcludedEntry(list, checkText) || IsExcludedEntry(list, shownKeyText);
}

static const char kExclusionSection[] = "EXCLUDEREGISTRY";

ExclusionList LoadExclusions(const std::string& settingsFile) {
  ExclusionList list;
  for (int i = 0;; ++i) {
    char value[310];
    std::string key = std::to_string(i);
    GetPrivateProfileStringA(kExclusionSection, key.c_str(), "", value, sizeof value, settingsFile.c_str());
    if (!value[0]) break;
    list.push_back(Exclusion{value + 1, value[0] == '1'});
  }
  return list;
}

bool SaveExclusions(const std::string& settingsFile, const ExclusionList& list) {
  WritePrivateProfileStringA(kExclusionSection, nullptr, nullptr, settingsFile.c_str());
  bool ok = true;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string value = (list[i].enabled ? "1" : "0") + list[i].text;
    ok = WritePrivateProfileStringA(kExclusionSection, std::to_string(i).c_str(), value.c_str(),
                                    settingsFile.c_str()) && ok;
  }
  return ok;
}

bool AddExclusion(const std::string& settingsFile, const std::string& text) {
  size_t index = LoadExclusions(settingsFile).size();
  return WritePrivateProfileStringA(kExclusionSection, std::to_string(index).c_str(), ("1" + text).c_str(),
                                    settingsFile.c_str()) != 0;
}

bool SetExclusionEnabled(const std::string& settingsFile, int index, bool enabled) {
  ExclusionList list = LoadExclusions(settingsFile);
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
  std::string value = (enabled ? "1" : "0") + list[index].text;
  return WritePrivateProfileStringA(kExclusionSection, std::to_string(index).c_str(), value.c_str(),
                                    settingsFile.c_str()) != 0;
}

// ---- Settings -------------------------------------------------------------------

static std::string ReadText(const char* section, const char* key, const std::string& file) {
  char value[64];
  GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
  return value;
}

RegistryOptions ReadRegistryOptions(const std::string& settingsFile) {
  RegistryOptions options;
  std::string confirm = ReadText("SROPTIONS", "Confirm", settingsFile);
  std::string undo = ReadText("SROPTIONS", "Undo", settingsFile);
  std::string exclude = ReadText("SROPTIONS", "Exclude", settingsFile);
  options.confirm = confirm.empty() || confirm[0] == '1';
  options.undo = undo.empty() || undo[0] == '1';
  options.exclude = exclude.empty() || std::atoi(exclude.c_str()) != 0;
  return options;
}

std::vector<bool> ReadScanMethods(const std::string& settingsFile) {
  std::vector<bool> checked(kCategoryCount);
  for (int i = 0; i < kCategoryCount; ++i)
    checked[i] = GetPrivateProfileIntA("SRMETHODS", std::to_string(i).c_str(), 0, settingsFile.c_str()) != 0;
  return checked;
}

bool WriteScanMethods(const std::string& settingsFile, const std::vector<bool>& checked) {
  bool ok = true;
  for (int i = 0; i < kCategoryCount; ++i) {
    bool on = static_cast<size_t>(i) < checked.size() && checked[i];
    ok = WritePrivateProfileStringA("SRMETHODS", std::to_string(i).c_str(), on ? "1" : "0",
                                    settingsFile.c_str()) && ok;
  }
  return ok;
}

}  // namespace scanreg
