#pragma once
// Exact registry work. The ANSI registry calls turn a character outside the
// code page into '?' or into a look-alike ("Āpp" becomes "App"), so a value
// read, moved or deleted through them may be another value, or come back
// changed. Everything that changes the registry goes through the wide calls
// here, with names and raw bytes exactly as enumerated; the ANSI texts are for
// showing only.
//
// Also here: reading a registry export file (UTF-16 "Windows Registry Editor
// Version 5.00" or ANSI "REGEDIT4") into keys and values with their data as
// the file's own conversion gives them, and comparing such a file with the
// registry in both directions: does the file hold what is about to be deleted,
// and did everything the file holds come back after an import.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/win32_handles.h"

namespace wreg {

// ---- texts -------------------------------------------------------------------

// The ANSI text as wide characters (the code page's own conversion).
std::wstring Widen(const std::string& ansi);
// True when the text comes back unchanged from the ANSI code page.
bool SurvivesAnsi(const std::wstring& text);
// The text for showing in the ANSI interface: characters that do not survive
// the code page are written as "<U+XXXX>" (their code in hex), so a name that
// cannot be shown as it is carries a visible marker and never looks like
// another name ("<U+0100>pp", not "App").
std::string Shown(const std::wstring& text);

// ---- registry ------------------------------------------------------------------

win::RegKey OpenKey(HKEY root, const std::wstring& path, REGSAM access);
win::RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM access);

// One value's data exactly as stored.
struct Data {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
  bool operator==(const Data& other) const { return type == other.type && bytes == other.bytes; }
};

bool ReadValue(HKEY key, const std::wstring& name, Data& data);
bool ValueExists(HKEY key, const std::wstring& name);
bool WriteValue(HKEY key, const std::wstring& name, const Data& data);
// The system's answer (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ...).
LONG DeleteValue(HKEY key, const std::wstring& name);
LONG DeleteKey(HKEY root, const std::wstring& path);

// Subkey names in index order; stops on any answer other than success (some
// keys answer an error for every index forever).
std::vector<std::wstring> SubkeyNames(HKEY key);
// Every value in index order with its whole data; stops when fn returns false
// and on any answer other than success or "more data".
void ForEachValue(HKEY key, const std::function<bool(const std::wstring& name, const Data& data)>& fn);
// The key holds no subkeys and no values.
bool IsEmptyKey(HKEY key);

// "HKEY_LOCAL_MACHINE", ... for the four main roots and HKEY_CURRENT_CONFIG;
// empty for others. RootByName is its inverse (ignoring case).
std::wstring RootName(HKEY root);
HKEY RootByName(const std::wstring& name);
// Root name + "\" + path (trailing backslashes dropped).
std::wstring FullKeyName(HKEY root, const std::wstring& path);

// The system registry editor by its full path in the Windows folder: a
// "regedit.exe" beside the program (searched first for a bare name) never runs.
std::wstring RegistryEditorPath();

// ---- export files ----------------------------------------------------------------

struct FileValue {
  std::wstring name;  // empty: the default value
  Data data;
};
struct FileKey {
  std::wstring name;  // full name: "HKEY_CURRENT_USER\Software\X"
  std::vector<FileValue> values;
  // Value lines whose data cannot be read (a file cut inside a value).
  std::vector<std::wstring> unreadable;
};

// Reads an export file. String data become what the registry stores for them
// (UTF-16 with its terminating zero; an ANSI file's texts and its hex(1),
// hex(2) and hex(7) data are converted from the code page). Keys and values
// the file deletes ("[-...]", "=-") are left out; a value line whose data
// cannot be read (cut short) is listed as unreadable. False when the file cannot be read or does
// not start with an export header.
bool ParseExportFile(const std::string& file, std::vector<FileKey>& keys);

// Registry data and file data are the same entry: same type and bytes; a
// REG_SZ compares as text up to its first zero, as the file writes it.
bool SameData(const Data& registry, const Data& file);

// What the registry holds below root\path that the file does not hold with
// the same data, as "[full key]" and "[full key] "name"" texts (shown with
// Shown). `values` null: the key, all its subkeys and all their values;
// otherwise only those values of the key itself. Empty: the file holds it all.
// A key of the tree that cannot be read is listed as missing.
std::vector<std::string> NotInFile(const std::vector<FileKey>& keys, HKEY root, const std::wstring& path,
                                   const std::vector<std::wstring>* values);

// What the file holds that the registry does not hold with the same data (a
// restore that did not come back), in the same form; unreadable value lines
// are listed too.
std::vector<std::string> NotInRegistry(const std::vector<FileKey>& keys);

// "[key]" and "[key] "name"" (or "@" for the default value) as shown texts.
std::string EntryText(const std::wstring& fullKey);
std::string EntryText(const std::wstring& fullKey, const std::wstring& valueName);

}  // namespace wreg
