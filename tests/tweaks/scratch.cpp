/*
 * Implements the registry readers behind the test helpers: a two-step value read and a recursive
 * snapshot that flattens a key tree into one map, keyed by relative path and value name.
 */
#include "tweaks/scratch.h"

#include <cstring>

namespace tweaktest {

// Queries the size first and reads into a buffer of that size, then trims to the size the second
// call reports; returns false when the key or the value is missing.
bool Get(HKEY root, const std::string& key, const char* name, Value& out) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  bool ok = RegQueryValueExA(k, name, nullptr, &out.type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    out.data.assign(size, 0);
    ok = RegQueryValueExA(k, name, nullptr, &out.type, out.data.data(), &size) == ERROR_SUCCESS;
    out.data.resize(size);
  }
  RegCloseKey(k);
  return ok;
}
DWORD GetDword(HKEY root, const std::string& key, const char* name) {
  Value v;
  // A missing value, or one shorter than four bytes, yields the 0xDEADBEEF marker.
  if (!Get(root, key, name, v) || v.data.size() < 4) return 0xDEADBEEF;
  DWORD d;
  std::memcpy(&d, v.data.data(), 4);
  return d;
}
namespace {
// Each key gets an empty "rel|" entry so that empty keys still show up in comparisons, and values
// are reread through Get. Subkey names are collected before the key is closed and only then
// recursed into.
void SnapInto(HKEY root, const std::string& key, const std::string& rel, Snapshot& out, bool deep) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  out[rel + "|"] = Value();
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD len = sizeof name;
    if (RegEnumValueA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    Value v;
    Get(root, key, name, v);
    out[rel + "|" + name] = v;
  }
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD len = sizeof name;
    if (RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.push_back(name);
  }
  RegCloseKey(k);
  if (!deep) return;
  for (const auto& s : subs) SnapInto(root, key + "\\" + s, rel + "\\" + s, out, deep);
}
}  // namespace

Snapshot Snap(HKEY root, const std::string& key, bool deep) {
  Snapshot s;
  SnapInto(root, key, "", s, deep);
  return s;
}

}  // namespace tweaktest
