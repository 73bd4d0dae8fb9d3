/*
 * Registry helpers for tests: key deletion that recurses through subkeys by opening each level
 * below its parent's handle, value writes that create the key and report failure to the running
 * test, existence checks, and a text read that falls back to a given string. ScratchKey owns one
 * path under HKEY_CURRENT_USER that it deletes on construction and on destruction, creating it
 * again in between when asked.
 */
#include "support/registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace testenv {

bool DeleteKeyTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  std::vector<std::string> subkeys;
  std::vector<char> buffer(32768);
  // All names are collected before any deletion, because deleting while enumerating would shift
  // the indexes. length is reset on each pass because the call overwrites it with the name's
  // length.
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (RegEnumKeyExA(key, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(buffer.data(), length);
  }
  // Children are deleted relative to the open handle and their results are ignored; only the final
  // deletion of this key decides the return value.
  for (const std::string& sub : subkeys) DeleteKeyTree(key, sub);
  RegCloseKey(key);
  // The handle is closed first, then the key is deleted by name under root.
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

bool SetValue(HKEY root, const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY handle = nullptr;
  LONG result = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  // A null name stops after the key is created, which is how CreateKey works.
  if (result == ERROR_SUCCESS && name)
    result = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
  if (handle) RegCloseKey(handle);
  // ADD_FAILURE is non-fatal: the test keeps running, and the false return lets callers stop.
  if (result != ERROR_SUCCESS) ADD_FAILURE() << "cannot write " << key << " " << (name ? name : "") << ": " << result;
  return result == ERROR_SUCCESS;
}

bool SetText(HKEY root, const std::string& key, const char* name, const std::string& text, DWORD type) {
  // size + 1 stores the closing NUL with the text.
  return SetValue(root, key, name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool SetDword(HKEY root, const std::string& key, const char* name, DWORD value) {
  return SetValue(root, key, name, REG_DWORD, &value, sizeof value);
}

bool KeyExists(HKEY root, const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

bool ValueExists(HKEY root, const std::string& key, const char* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  LONG result = RegQueryValueExA(handle, name, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

std::string GetText(HKEY root, const std::string& key, const char* name, const std::string& missing) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return missing;
  DWORD size = 0;
  // The first query only asks for the size; a missing value fails here and gives `missing`.
  LONG result = RegQueryValueExA(handle, name, nullptr, nullptr, nullptr, &size);
  // One extra zero byte keeps the buffer terminated even when the stored data lacks a NUL.
  std::vector<char> data(size + 1, '\0');
  if (result == ERROR_SUCCESS)
    result = RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS) return missing;
  return std::string(data.data());
}

ScratchKey::ScratchKey(const std::string& area, const std::string& name, bool create)
    : path_("Software\\KelvaneTest\\" + area + "\\" + name) {
  // Deleting first clears whatever an earlier, aborted run left behind.
  DeleteKeyTree(HKEY_CURRENT_USER, path_);
  if (create) CreateKey(HKEY_CURRENT_USER, path_);
}

ScratchKey::~ScratchKey() { DeleteKeyTree(HKEY_CURRENT_USER, path_); }

}  // namespace testenv
