#pragma once
// Registry work of the tests' own set-up and checks: scratch trees made and
// removed, values written and read back. Writing reports a failure to the
// running test, as a fixture that could not be planted spoils the test.
#include <windows.h>

#include <string>

namespace testenv {

// Deletes a key with all its subkeys; each level is opened below its parent's
// handle, so keys deeper than the registry's path limit go as well. False when
// the key was not there or stays.
bool DeleteKeyTree(HKEY root, const std::string& path);

// Writes a value under root\key, creating the key; with a null `name` only the
// key is created. False (and a test failure) when that did not work.
bool SetValue(HKEY root, const std::string& key, const char* name, DWORD type, const void* data, DWORD size);
// A text value (REG_SZ unless told: REG_EXPAND_SZ, ...), with its closing NUL.
bool SetText(HKEY root, const std::string& key, const char* name, const std::string& text, DWORD type = REG_SZ);
bool SetDword(HKEY root, const std::string& key, const char* name, DWORD value);
inline bool CreateKey(HKEY root, const std::string& key) { return SetValue(root, key, nullptr, REG_NONE, nullptr, 0); }

bool KeyExists(HKEY root, const std::string& key);
bool ValueExists(HKEY root, const std::string& key, const char* name);
// A value's data as text up to its first NUL; `missing` when there is none.
std::string GetText(HKEY root, const std::string& key, const char* name, const std::string& missing = "<missing>");

// HKCU\Software\KelvaneTest\<area>\<name>: removed before the test (and
// created again when `create` is set) and removed after it.
class ScratchKey {
public:
  ScratchKey(const std::string& area, const std::string& name, bool create);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  // "Software\KelvaneTest\<area>\<name>" (no trailing "\").
  const std::string& path() const { return path_; }
  // path() + "\" + sub
  std::string operator/(const std::string& sub) const { return path_ + "\\" + sub; }

private:
  std::string path_;
};

}  // namespace testenv
