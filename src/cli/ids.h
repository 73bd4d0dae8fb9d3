#pragma once
// Ids of what the commands list, as UTF-8 texts that name their entry exactly,
// so that a later run (another process, perhaps another day) acts on exactly
// what was shown:
//   registry finding   "reg:HKCU\Software\Vendor\App|ValueName" (a value) or
//                      "reg:HKLM\Software\Classes\X\CurVer" (a whole key);
//   file finding       "file:<size>:<last write, 16 hex digits>:C:\path\x.tmp"
//                      (the size and time are checked again before removal);
//   folder finding     "dir:C:\path\Empty";
//   startup entry      "<place code>/<name>", e.g. "hkcu-run/Updater".
// In registry ids '%' and '|' of key paths and value names, and control
// characters, are written as "%XX" (hex of the byte).
#include <windows.h>

#include <cstdint>
#include <string>

namespace cli {

std::string EscapeIdPart(const std::string& text);
// False when a "%" is not followed by two hex digits.
bool UnescapeIdPart(const std::string& text, std::string& out);

struct RegistryId {
  HKEY root = nullptr;
  std::string rootName;   // "HKCU"
  std::string keyPath;    // UTF-8, no trailing backslash
  bool isValue = false;
  std::string valueName;  // UTF-8; "" is the default value
};
// keyPath and valueName in UTF-8.
std::string MakeRegistryId(HKEY root, const std::string& keyPath, bool isValue, const std::string& valueName);
// False for anything but such an id, and for one whose names hold a NUL or
// whose key path has an empty level (leading, trailing or doubled backslash).
bool ParseRegistryId(const std::string& id, RegistryId& out);

struct FileId {
  bool isFolder = false;
  uint64_t size = 0;
  FILETIME lastWrite = {};
  std::string path;  // UTF-8
};
std::string MakeFileId(const FileId& file);
bool ParseFileId(const std::string& id, FileId& out);

// The place codes of the eleven startup places, by index; null out of range.
const char* StartupPlaceCode(int location);
// The index of a place code; -1 when unknown.
int StartupPlaceIndex(const std::string& code);

}  // namespace cli
