/*
 * String and Win32 helpers for building and comparing paths. ComparableFolder produces the full,
 * long, lower-cased form that IsSameOrBelow expects for both of its arguments. IsHostRootDrive
 * looks up a Wine export at run time and answers false wherever that export is absent.
 */
#include "scanfiles/paths.h"

#include <vector>

#include "ui/apilookup.h"
#include "ui/win32_handles.h"

namespace scanfiles {

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder returns the name unchanged.
  if (folder.empty()) return name;
  if (folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::string LowerCopy(const std::string& text) {
  std::string out = text;
  // The non-empty test keeps &out[0] valid; lowering happens in place over every character.
  if (!out.empty()) CharLowerBuffA(&out[0], static_cast<DWORD>(out.size()));
  return out;
}

std::string WithoutTrailingSlash(const std::string& path) {
  std::string out = path;
  while (out.size() > 1 && (out.back() == '\\' || out.back() == '/')) {
    // "C:\\" shrinks to "C:\" and stops there; a lone "\" is kept by the size test.
    if (out.size() == 3 && out[1] == ':') break;  // "C:\"
    out.pop_back();
  }
  return out;
}

std::string ComparableFolder(const std::string& path) {
  if (path.empty()) return std::string();
  std::string full = path;
  // The size query counts the terminator, while a successful fill returns the length without it,
  // so got <= need proves the result fit. On any failure the previous form is kept.
  DWORD need = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (need) {
    std::vector<char> buf(need + 1);
    DWORD got = GetFullPathNameA(path.c_str(), need + 1, buf.data(), nullptr);
    if (got && got <= need) full.assign(buf.data(), got);
  }
  // Fails for paths that do not exist, which then stay in full but short form.
  need = GetLongPathNameA(full.c_str(), nullptr, 0);
  if (need) {
    std::vector<char> buf(need + 1);
    DWORD got = GetLongPathNameA(full.c_str(), buf.data(), need + 1);
    if (got && got <= need) full.assign(buf.data(), got);
  }
  full = LowerCopy(full);
  while (!full.empty() && full.back() == '\\') full.pop_back();
  return full;
}

bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
  if (outer.empty() || inner.size() < outer.size()) return false;
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  // The separator test stops "c:\foobar" from counting as below "c:\foo".
  return inner.size() == outer.size() || inner[outer.size()] == '\\';
}

bool IsHostRootDrive(char letter) {
  // Wine exports its path translation from kernel32; Windows does not.
  using ToUnix = char*(CDECL*)(const WCHAR*);
  auto toUnix = win::LookupApi<ToUnix>("kernel32.dll", "wine_get_unix_file_name");
  if (!toUnix) return false;
  // The char goes through unsigned char so letters above 127 are not sign-extended into the WCHAR.
  WCHAR root[4] = {static_cast<WCHAR>(static_cast<unsigned char>(letter)), L':', L'\\', 0};
  char* unixPath = toUnix(root);
  if (!unixPath) return false;
  std::string mapped = unixPath;
  // The text is copied before the returned buffer goes back to the process heap.
  HeapFree(GetProcessHeap(), 0, unixPath);
  while (mapped.size() > 1 && mapped.back() == '/') mapped.pop_back();
  return mapped == "/";
}

}  // namespace scanfiles
