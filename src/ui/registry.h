#pragma once
// Registry paths and values: root names, key presence, the registry editor's
// start key, and check boxes kept in DWORD values.
#include <windows.h>

// "HKEY_CLASSES_ROOT" ... "HKEY_DYN_DATA" (exact spelling and case) give the
// predefined keys 0x80000000 to 0x80000006; anything else gives null.
HKEY RootKeyFromName(const char* name);

// `fullPath` is a root name, a backslash and the sub key. True when the sub key
// opens for reading under that root. A text without a backslash names the root
// itself.
bool KeyExists(const char* fullPath);

// When the system registry editor runs (a window of class "RegEdit_RegEdit"),
// posts it the quit message and waits 700 ms. True when one was found.
bool CloseRegistryEditor();

// Stores `path` as the text value "LastKey" of the registry editor's settings
// key under the current user (created when missing), so that the editor opens
// there. The stored data is the text and two zero bytes.
bool SetRegeditLastKey(const char* path);

// Check boxes kept in REG_DWORD values. `key` is an open key that both calls
// close; null leaves the box unchecked and writes nothing.
// Bind: a missing value is created as 0 and the box left unchecked; otherwise
// the box is checked exactly when the first (low) byte of the data equals
// `checkedValue`.
void BindCheckToDword(HWND parent, const char* valueName, int checkId, HKEY key,
                      BYTE checkedValue = 1);
// Store: writes checkedValue when the box is checked, 0 when it is not.
void StoreCheckAsDword(HWND parent, const char* valueName, int checkId, HKEY key,
                       BYTE checkedValue = 1);
