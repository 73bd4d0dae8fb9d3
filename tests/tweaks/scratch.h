#pragma once
// Scratch registry trees and snapshots for the Tweak UI engine tests.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "support/registry.h"

namespace tweaktest {

// HKCU\Software\KelvaneTest\tweaks\<name>, removed before and after the test.
class ScratchKey : public testenv::ScratchKey {
public:
  explicit ScratchKey(const std::string& name) : testenv::ScratchKey("tweaks", name, false) {}
};

// Writes a value under HKCU\key (creating the key).
inline void Put(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  testenv::SetValue(HKEY_CURRENT_USER, key, name, type, data, size);
}
inline void PutDword(const std::string& key, const char* name, DWORD value) {
  testenv::SetDword(HKEY_CURRENT_USER, key, name, value);
}
inline void PutText(const std::string& key, const char* name, const std::string& text, DWORD type = REG_SZ) {
  testenv::SetText(HKEY_CURRENT_USER, key, name, text, type);
}

struct Value {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const Value& o) const { return type == o.type && data == o.data; }
};
// Reads a value of root\key; false when missing.
bool Get(HKEY root, const std::string& key, const char* name, Value& out);
inline bool Exists(HKEY root, const std::string& key, const char* name) {
  return testenv::ValueExists(root, key, name);
}
using testenv::KeyExists;
DWORD GetDword(HKEY root, const std::string& key, const char* name);  // 0xDEADBEEF when missing
using testenv::GetText;  // "<missing>" when missing

// Every key and value below root\key, by "subkey|value" (keys as "subkey|").
using Snapshot = std::map<std::string, Value>;
// With `deep` false only the key's own values.
Snapshot Snap(HKEY root, const std::string& key, bool deep = true);

}  // namespace tweaktest
