/*
 * Maps root-key names to predefined handles, checks that a key exists, points the registry editor
 * at a key, and ties dialog check boxes to REG_DWORD values. KeyExists splits its path at the
 * first backslash and looks up the root through RootKeyFromName. The two check-box calls wrap the
 * key they are given in a RegKey that owns it, so each call needs a key opened just for it.
 */
#include "ui/registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "ui/win32_handles.h"

namespace {

using win::RegKey;

}  // namespace

HKEY RootKeyFromName(const char* name) {
  static const char* const kNames[] = {
      "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
      "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
  if (!name) return nullptr;
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    if (std::strcmp(name, kNames[i]) == 0)
      return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u + i));
  return nullptr;
}

bool KeyExists(const char* fullPath) {
  if (!fullPath) return false;
  const char* slash = std::strchr(fullPath, '\\');
  // Only the first backslash splits: "HKEY_CURRENT_USER\\Software\\X" gives the root
  // "HKEY_CURRENT_USER" and the sub key "Software\\X".
  std::string rootName = slash ? std::string(fullPath, slash) : std::string(fullPath);
  HKEY root = RootKeyFromName(rootName.c_str());
  if (!root) return false;
  // With no backslash the sub key is empty, which opens the root itself.
  return bool(win::OpenKey(root, slash ? slash + 1 : "", KEY_READ));
}

bool CloseRegistryEditor() {
  HWND editor = FindWindowA("RegEdit_RegEdit", nullptr);
  if (!editor) return false;
  PostMessageA(editor, WM_QUIT, 0, 0);
  Sleep(700);
  return true;
}

bool SetRegeditLastKey(const char* path) {
  RegKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit",
                      0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  // The text, its terminator and one more zero byte.
  std::string data = path ? path : "";
  // The size counts the two zero bytes that the append below adds: a 17-character path is written
  // as 19 bytes.
  DWORD size = static_cast<DWORD>(data.size() + 2);
  data.append(2, '\0');
  return RegSetValueExA(key.get(), "LastKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                        size) == ERROR_SUCCESS;
}

void BindCheckToDword(HWND parent, const char* valueName, int checkId, HKEY key, BYTE checkedValue) {
  // Takes ownership of `key`, so it is closed on every return path of this call.
  RegKey owned(key);
  bool checked = false;
  if (owned.get()) {
    // The size first, so that a value of any length is read whole.
    DWORD size = 0;
    LONG result = RegQueryValueExA(owned.get(), valueName, nullptr, nullptr, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) {
      // Only a missing value is created; any other failure leaves the value alone.
      DWORD zero = 0;
      RegSetValueExA(owned.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                     sizeof zero);
    } else if (result == ERROR_SUCCESS && size > 0) {
      std::vector<BYTE> data(size);
      if (RegQueryValueExA(owned.get(), valueName, nullptr, nullptr, data.data(), &size) == ERROR_SUCCESS)
        checked = size > 0 && data[0] == checkedValue;
    }
  }
  CheckDlgButton(parent, checkId, checked ? BST_CHECKED : BST_UNCHECKED);
}

void StoreCheckAsDword(HWND parent, const char* valueName, int checkId, HKEY key, BYTE checkedValue) {
  RegKey owned(key);
  if (!owned.get()) return;
  // An unchecked or indeterminate box stores 0.
  DWORD value = IsDlgButtonChecked(parent, checkId) == BST_CHECKED ? checkedValue : 0;
  RegSetValueExA(owned.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
}
