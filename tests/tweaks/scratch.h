#pragma once
// Scratch registry trees and snapshots for the Tweak UI engine tests.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace tweaktest {

inline constexpr const char* kScratch = "Software\\KelvaneTest\\tweaks";

// HKCU\Software\KelvaneTest\tweaks\<name>, removed before and after the test.
class ScratchKey {
public:
  explicit ScratchKey(const std::string& name);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  const std::string& path() const { return path_; }
  // path() + "\" + sub
  std::string operator/(const std::string& sub) const { return path_ + "\\" + sub; }
private:
  std::string path_;
};

// Writes a value under HKCU\key (creating the key).
void Put(const std::string& key, const char* name, DWORD type, const void* data, DWORD size);
void PutDword(const std::string& key, const char* name, DWORD value);
void PutText(const std::string& key, const char* name, const std::string& text, DWORD type = REG_SZ);

struct Value {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const Value& o) const { return type == o.type && data == o.data; }
};
// Reads a value of root\key; false when missing.
bool Get(HKEY root, const std::string& key, const char* name, Value& out);
bool Exists(HKEY root, const std::string& key, const char* name);
bool KeyExists(HKEY root, const std::string& key);
DWORD GetDword(HKEY root, const std::string& key, const char* name);  // 0xDEADBEEF when missing
std::string GetText(HKEY root, const std::string& key, const char* name);  // "<missing>" when missing

// Every key and value below root\key, by "subkey|value" (keys as "subkey|").
using Snapshot = std::map<std::string, Value>;
// With `deep` false only the key's own values.
Snapshot Snap(HKEY root, const std::string& key, bool deep = true);

}  // namespace tweaktest
