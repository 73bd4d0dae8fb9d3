/*
 * Lists, enables, disables, adds, removes and edits startup entries in the places named by the
 * location table: startup folders, Run-style registry keys under a user or machine root, and the
 * run and load keys of win.ini. Disabling an entry moves it to a twin of its place whose path, key
 * path or ini key ends in "-", and enabling moves it back, so both states are listed and changed
 * with the same helpers. Each public call looks up its Location by index, dispatches on its kind
 * to the folder, registry or win.ini helpers and reports an Outcome. A Places value supplies every
 * folder, root, key base and file path, so the same code can work on other places than the
 * system's.
 */
#include "startup/startup.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <vector>

#include "ui/files.h"
#include "ui/helpers.h"
#include "ui/regexact.h"
#include "ui/win32_handles.h"

namespace startup {
namespace {

// Section of win.ini that every read and write here uses; the run and load keys and their twins
// all live in it.
constexpr const char kWindowsSection[] = "windows";

// The position of each row must equal its index field: GetLocation returns &kLocations[index] and
// ListEntries looks up the shown switch by location.index. The folder id matters only for folders,
// the machine flag and subkey only for registry rows, and the ini key only for win.ini rows.
const Location kLocations[kLocationCount] = {
    {0, LocationKind::Folder, CSIDL_STARTUP, false, nullptr, nullptr, 76, 335},
    {1, LocationKind::Folder, CSIDL_COMMON_STARTUP, false, nullptr, nullptr, 77, 336},
    {2, LocationKind::Registry, 0, false, "Run", nullptr, 78, 337},
    {3, LocationKind::Registry, 0, false, "RunOnce", nullptr, 79, 338},
    {4, LocationKind::Registry, 0, true, "Run", nullptr, 80, 339},
    {5, LocationKind::Registry, 0, true, "RunOnce", nullptr, 81, 340},
    {6, LocationKind::Registry, 0, true, "RunOnceEx", nullptr, 82, 341},
    {7, LocationKind::Registry, 0, true, "RunServices", nullptr, 83, 342},
    {8, LocationKind::Registry, 0, true, "RunServicesOnce", nullptr, 84, 343},
    {9, LocationKind::WinIni, 0, false, nullptr, "run", 85, 344},
    {10, LocationKind::WinIni, 0, false, nullptr, "load", 86, 345},
};

// Compared with lstrcmpiA, so case is ignored by the user's locale rules.
bool SameNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Builds the disabled twin by appending "-" to the whole path: "...\Startup" becomes
// "...\Startup-", runBase\Run becomes runBase\Run-, and the ini key "load" becomes "load-".
std::string Twin(const std::string& path, bool enabled) { return enabled ? path : path + "-"; }

std::string FolderOf(const Places& places, const Location& location, bool enabled) {
  // Every folder row that is not CSIDL_STARTUP maps to the common startup folder.
  const std::string& base = location.folderId == CSIDL_STARTUP ? places.userStartup : places.commonStartup;
  // An unresolved folder yields an empty path, which listing skips and moves report as NotFound.
  return base.empty() ? std::string() : Twin(base, enabled);
}

HKEY RootOf(const Places& places, const Location& location) {
  return location.machine ? places.machineRoot : places.userRoot;
}

// Only the last path component gets the marker, since Twin is applied after the subkey is joined
// to runBase.
std::string KeyOf(const Places& places, const Location& location, bool enabled) {
  return Twin(places.runBase + "\\" + location.subKey, enabled);
}

// Called only for win.ini rows, whose iniKey is set.
std::string IniKeyOf(const Location& location, bool enabled) { return Twin(location.iniKey, enabled); }

// ---- win.ini values ----------------------------------------------------------

std::string ReadIni(const std::string& file, const std::string& key) {
  // Starts with 1024 characters and grows fourfold until the value fits.
  std::vector<char> buffer(1024);
  for (;;) {
    DWORD n = GetPrivateProfileStringA(kWindowsSection, key.c_str(), "", buffer.data(),
                                       static_cast<DWORD>(buffer.size()), file.c_str());
    // A value that fills the buffer comes back truncated with n at size-1 or size-2, so only n+2 <
    // size proves it is complete; e.g. n=1022 in 1024 grows the buffer to 4096. Past 1<<22
    // characters the truncated text is returned as is.
    if (n + 2 < buffer.size() || buffer.size() >= (1u << 22)) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 4);
  }
}

bool WriteIni(const std::string& file, const std::string& key, const std::string& value) {
  return WritePrivateProfileStringA(kWindowsSection, key.c_str(), value.c_str(), file.c_str()) != 0;
}

// Splits on single blanks only; runs of blanks give no empty items and tabs stay inside items,
// e.g. "a.exe  b.exe" gives {a.exe, b.exe}. Items therefore can never hold a blank.
std::vector<std::string> SplitItems(const std::string& value) {
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t blank = value.find(' ', pos);
    if (blank == std::string::npos) blank = value.size();
    if (blank > pos) items.push_back(value.substr(pos, blank - pos));
    pos = blank + 1;
  }
  return items;
}

// Rejoins with one blank, so extra blanks of the original value are dropped on rewrite.
std::string JoinItems(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

// Adds one separating blank unless the value is empty or already ends in one: "" gives "x", "a"
// and "a " both give "a x".
std::string Appended(const std::string& value, const std::string& item) {
  if (value.empty() || value.back() == ' ') return value + item;
  return value + " " + item;
}

// Index of the first item equal to `item` (ignoring case), or -1.
int FindItem(const std::vector<std::string>& items, const std::string& item) {
  for (size_t i = 0; i < items.size(); ++i)
    if (SameNoCase(items[i], item)) return static_cast<int>(i);
  return -1;
}

// Shown name of a win.ini item: the text after its last backslash, e.g. "C:\Tools\x.exe" gives
// "x.exe".
std::string ItemName(const std::string& item) {
  size_t slash = item.find_last_of('\\');
  return slash == std::string::npos ? item : item.substr(slash + 1);
}

// ---- registry values ---------------------------------------------------------

// The exact name of a listed registry entry.
std::wstring ExactName(const Entry& entry) { return entry.wideName.empty() ? wreg::Widen(entry.name) : entry.wideName; }

// Tests presence only, looking the value up by its ANSI name.
bool ValueExists(HKEY key, const std::string& name) {
  return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Non-text data is shown as characters up to the first zero byte, or all bytes when none is zero,
// so no terminator is required.
std::string DataText(const BYTE* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* end = std::memchr(text, '\0', size);
  return std::string(text, end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size);
}

// The text of wide registry data (up to its first zero), for showing.
std::string ShownText(const std::vector<BYTE>& bytes) {
  // Reads the bytes as little-endian UTF-16 pairs; an odd last byte is ignored.
  std::wstring text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    wchar_t c = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    if (!c) break;
    text += c;
  }
  return wreg::Shown(text);
}

// Opens the key or creates it when missing; on failure the returned RegKey is empty and callers
// test it.
win::RegKey CreateKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    key = nullptr;
  return win::RegKey(key);
}

// The size passed includes the terminating zero, which string types store.
bool WriteText(HKEY key, const std::string& name, const std::string& text, DWORD type = REG_SZ) {
  return RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// ---- listing -----------------------------------------------------------------

std::string StoredLinkTarget(const std::string& linkPath) {
  // Returns the shortcut's target followed by its arguments, or an empty string when the shell
  // link object cannot be created or the file cannot be loaded. It needs COM on the calling
  // thread, which ListEntries sets up.
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return std::string();
  std::string result;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    // One wide character per ANSI byte always leaves room for the converted path.
    std::vector<wchar_t> wide(linkPath.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    if (SUCCEEDED(file->Load(wide.data(), STGM_READ))) {
      char target[MAX_PATH] = {};
      char arguments[1024] = {};
      // SLGP_RAWPATH keeps environment variables in the path as stored instead of expanding them.
      if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) result = target;
      // Arguments follow after one blank, e.g. "C:\x.exe /min"; empty arguments add nothing.
      if (SUCCEEDED(link->GetArguments(arguments, sizeof(arguments))) && arguments[0])
        result += std::string(" ") + arguments;
    }
    file->Release();
  }
  link->Release();
  return result;
}

// A null stop pointer means listing is never cancelled.
bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Reports each file of the folder as one entry, skipping folders, reparse points and desktop.ini.
// A shortcut's command is its stored target; any other file's command is its own name.
void ListFolder(const std::string& folder, int index, bool enabled, const std::function<void(const Entry&)>& found,
                const std::atomic<bool>* stop) {
  if (folder.empty()) return;
  WIN32_FIND_DATAA data;
  win::FindHandle find((folder + "\\*").c_str(), data);
  if (!find) return;
  do {
    if (Stopped(stop)) return;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    std::string name = data.cFileName;
    if (FindNoCase(name.c_str(), "desktop.ini")) continue;
    Entry entry;
    entry.location = index;
    entry.enabled = enabled;
    entry.name = name;
    entry.command = FindNoCase(name.c_str(), ".lnk") ? StoredLinkTarget(folder + "\\" + name) : name;
    found(entry);
  } while (find.next(data));
}

// A missing key lists nothing. Each value becomes one entry: wideName keeps the exact name that
// later moves need, while name is only the form for showing.
void ListKey(HKEY root, const std::string& path, int index, bool enabled,
             const std::function<void(const Entry&)>& found, const std::atomic<bool>* stop) {
  win::RegKey key = win::OpenKey(root, path.c_str(), KEY_QUERY_VALUE);
  if (!key) return;
  bool stopped = false;
  wreg::ForEachValue(key.get(), [&](const std::wstring& name, const wreg::Data& data) {
    if (Stopped(stop)) {
      stopped = true;
      return false;
    }
    Entry entry;
    entry.location = index;
    entry.enabled = enabled;
    entry.wideName = name;
    entry.name = wreg::Shown(name);
    // String types are decoded as UTF-16; other data types are shown as bytes up to their first
    // zero.
    bool text = data.type == REG_SZ || data.type == REG_EXPAND_SZ || data.type == REG_MULTI_SZ;
    entry.command = text ? ShownText(data.bytes) : DataText(data.bytes.data(), data.bytes.size());
    entry.valueType = data.type;
    found(entry);
    return true;
  });
}

// Each blank-separated item of the ini key becomes one entry with the item as its command. Without
// a win.ini path nothing is listed.
void ListIni(const std::string& file, const Location& location, bool enabled,
             const std::function<void(const Entry&)>& found, const std::atomic<bool>* stop) {
  if (file.empty()) return;
  for (const auto& item : SplitItems(ReadIni(file, IniKeyOf(location, enabled)))) {
    if (Stopped(stop)) return;
    Entry entry;
    entry.location = location.index;
    entry.enabled = enabled;
    entry.name = ItemName(item);
    entry.command = item;
    found(entry);
  }
}

// ---- moves -------------------------------------------------------------------

Outcome MoveFolderEntry(const Places& places, const Location& location, const Entry& entry) {
  // from and to are the entry's current folder and its twin; their roles swap between enabling and
  // disabling.
  std::string from = FolderOf(places, location, entry.enabled);
  std::string to = FolderOf(places, location, !entry.enabled);
  if (from.empty()) return Outcome::NotFound;
  std::string source = from + "\\" + entry.name;
  std::string target = to + "\\" + entry.name;
  if (!PathExists(source)) return Outcome::NotFound;
  // A missing target folder is created; a file that has the folder's name fails the move.
  DWORD attributes = GetFileAttributesA(to.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!CreateDirectoryA(to.c_str(), nullptr)) return Outcome::WriteFailed;
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Outcome::WriteFailed;
  }
  Outcome outcome;
  if (PathExists(target)) {
    outcome = Outcome::Collision;
  } else {
    // No replacing: a file of that name at the target stays, and a failed move
    // leaves the source where it was.
    outcome = MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED) ? Outcome::Done
                                                                                : Outcome::WriteFailed;
  }
  // Removes the "-" twin folder after each move, so a disabled folder left empty does not linger;
  // the call fails without effect while files remain.
  RemoveDirectoryA(FolderOf(places, location, false).c_str());  // only when empty
  return outcome;
}

// Moves the value with its exact name, type and bytes (the wide calls: the
// ANSI ones would turn characters outside the code page into '?' and change
// the data's length).
Outcome MoveRegistryEntry(const Places& places, const Location& location, const Entry& entry) {
  // Steps: read the source value, create the target key, refuse a name already there, write, then
  // delete the source. When the delete fails the new copy is removed again, so the value never
  // stays in both keys.
  HKEY root = RootOf(places, location);
  const std::wstring name = ExactName(entry);
  win::RegKey source = wreg::OpenKey(root, wreg::Widen(KeyOf(places, location, entry.enabled)),
                                     KEY_QUERY_VALUE | KEY_SET_VALUE);
  wreg::Data value;
  if (!source || !wreg::ReadValue(source.get(), name, value)) return Outcome::NotFound;
  win::RegKey target =
      wreg::CreateKey(root, wreg::Widen(KeyOf(places, location, !entry.enabled)), KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (!target) return Outcome::WriteFailed;
  if (wreg::ValueExists(target.get(), name)) return Outcome::Collision;
  if (!wreg::WriteValue(target.get(), name, value)) return Outcome::WriteFailed;
  if (wreg::DeleteValue(source.get(), name) != ERROR_SUCCESS) {
    wreg::DeleteValue(target.get(), name);  // back to one copy, where it was
    return Outcome::RemoveFailed;
  }
  return Outcome::Done;
}

// The item is matched by its command ignoring case. The target key is written before the source
// key, and when the source write fails the target gets its old value back, so the item ends up in
// exactly one key.
Outcome MoveIniEntry(const Places& places, const Location& location, const Entry& entry) {
  std::string fromKey = IniKeyOf(location, entry.enabled);
  std::string toKey = IniKeyOf(location, !entry.enabled);
  std::string fromValue = ReadIni(places.winIni, fromKey);
  std::string toValue = ReadIni(places.winIni, toKey);
  std::vector<std::string> fromItems = SplitItems(fromValue);
  int at = FindItem(fromItems, entry.command);
  if (at < 0) return Outcome::NotFound;
  if (FindItem(SplitItems(toValue), entry.command) >= 0) return Outcome::Collision;
  // The stored spelling of the item is moved, not entry.command, so its case stays as it was.
  std::string item = fromItems[static_cast<size_t>(at)];
  if (!WriteIni(places.winIni, toKey, Appended(toValue, item))) return Outcome::WriteFailed;
  fromItems.erase(fromItems.begin() + at);
  if (!WriteIni(places.winIni, fromKey, JoinItems(fromItems))) {
    WriteIni(places.winIni, toKey, toValue);
    return Outcome::RemoveFailed;
  }
  return Outcome::Done;
}

// Writes a shortcut as `file`, replacing an existing one only once the new one
// is complete.
bool WriteShortcut(const std::string& file, const NewEntry& entry, bool replace) {
  // Without replace the link is written in place; callers check for an existing file first.
  if (!replace) return CreateLink(entry.command.c_str(), entry.name.c_str(), file.c_str());
  std::string scratch = file + ".new.lnk";
  // Clears any existing scratch file so the new link starts from nothing.
  DeleteFileA(scratch.c_str());
  if (!CreateLink(entry.command.c_str(), entry.name.c_str(), scratch.c_str())) return false;
  if (MoveFileExA(scratch.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(scratch.c_str());
  return false;
}

// True when the folder exists or was just created; false when the path names a file or creation
// fails.
bool EnsureFolder(const std::string& folder) {
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return CreateDirectoryA(folder.c_str(), nullptr) != 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Out-of-range indexes give null, which the public calls turn into BadLocation.
const Location* GetLocation(int index) {
  return index >= 0 && index < kLocationCount ? &kLocations[index] : nullptr;
}

// Fills only the two startup folders and the win.ini path; a folder the shell cannot resolve stays
// empty and is then treated as absent.
Places DefaultPlaces() {
  Places places;
  char path[MAX_PATH] = {};
  if (SHGetSpecialFolderPathA(nullptr, path, CSIDL_STARTUP, FALSE)) places.userStartup = path;
  // Reset so a failed second lookup cannot leave the first folder's path in the buffer.
  path[0] = '\0';
  if (SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_STARTUP, FALSE)) places.commonStartup = path;
  std::string windows = WindowsFolder();
  if (!windows.empty()) places.winIni = windows + "\\win.ini";
  return places;
}

// Reads keys "0", "1", ... of section SULOCATIONS; a missing or zero key leaves that location
// hidden.
LocationSwitches ReadLocationSwitches(const std::string& settingsFile) {
  LocationSwitches shown{};
  for (int i = 0; i < kLocationCount; ++i)
    shown[static_cast<size_t>(i)] =
        GetPrivateProfileIntA("SULOCATIONS", std::to_string(i).c_str(), 0, settingsFile.c_str()) != 0;
  return shown;
}

// Writes every key even after a failure and returns false when any write failed.
bool WriteLocationSwitches(const std::string& settingsFile, const LocationSwitches& shown) {
  bool ok = true;
  for (int i = 0; i < kLocationCount; ++i)
    ok &= WritePrivateProfileStringA("SULOCATIONS", std::to_string(i).c_str(),
                                     shown[static_cast<size_t>(i)] ? "1" : "0", settingsFile.c_str()) != 0;
  return ok;
}

void ListEntries(const Places& places, const LocationSwitches& shown, const std::function<void(const Entry&)>& found,
                 const std::atomic<bool>* stop) {
  // COM is needed for reading shortcut targets; it is undone only when this call initialised it,
  // including the S_FALSE case.
  HRESULT com = CoInitialize(nullptr);
  for (const Location& location : kLocations) {
    if (!shown[static_cast<size_t>(location.index)]) continue;
    // Enabled entries of a location are reported before its disabled twin.
    for (bool enabled : {true, false}) {
      // After a stop every later iteration breaks here, so nothing more is listed.
      if (Stopped(stop)) break;
      switch (location.kind) {
        case LocationKind::Folder:
          ListFolder(FolderOf(places, location, enabled), location.index, enabled, found, stop);
          break;
        case LocationKind::Registry:
          ListKey(RootOf(places, location), KeyOf(places, location, enabled), location.index, enabled, found, stop);
          break;
        case LocationKind::WinIni:
          ListIni(places.winIni, location, enabled, found, stop);
          break;
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

// Returns Unchanged when the entry is already in the wanted state; otherwise it moves the entry
// between its place and its twin.
Outcome SetEnabled(const Places& places, const Entry& entry, bool enable) {
  const Location* location = GetLocation(entry.location);
  if (!location) return Outcome::BadLocation;
  if (enable == entry.enabled) return Outcome::Unchanged;
  switch (location->kind) {
    case LocationKind::Folder: return MoveFolderEntry(places, *location, entry);
    case LocationKind::Registry: return MoveRegistryEntry(places, *location, entry);
    case LocationKind::WinIni: return MoveIniEntry(places, *location, entry);
  }
  return Outcome::BadLocation;
}

// Only rows whose wanted state differs from the listed one are touched; report, when set, gets the
// row's index and its outcome.
void ApplyStates(const Places& places, const std::vector<RowState>& rows,
                 const std::function<void(size_t, Outcome)>& report) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].wanted == rows[i].listed.enabled) continue;
    Outcome outcome = SetEnabled(places, rows[i].listed, rows[i].wanted);
    if (report) report(i, outcome);
  }
}

// Removes the entry from the place it was listed in, enabled or twin: a folder entry's file is
// deleted, a registry value by its exact name, a win.ini item by its first match on the command.
Outcome RemoveEntry(const Places& places, const Entry& entry) {
  const Location* location = GetLocation(entry.location);
  if (!location) return Outcome::BadLocation;
  switch (location->kind) {
    case LocationKind::Folder: {
      std::string folder = FolderOf(places, *location, entry.enabled);
      if (folder.empty()) return Outcome::NotFound;
      std::string file = folder + "\\" + entry.name;
      if (!PathExists(file)) return Outcome::NotFound;
      Outcome outcome = DeleteFileA(file.c_str()) ? Outcome::Done : Outcome::RemoveFailed;
      // Drops the "-" twin folder once it is empty, as after a move.
      RemoveDirectoryA(FolderOf(places, *location, false).c_str());  // only when empty
      return outcome;
    }
    case LocationKind::Registry: {
      const std::wstring name = ExactName(entry);
      win::RegKey key = wreg::OpenKey(RootOf(places, *location), wreg::Widen(KeyOf(places, *location, entry.enabled)),
                                      KEY_QUERY_VALUE | KEY_SET_VALUE);
      if (!key || !wreg::ValueExists(key.get(), name)) return Outcome::NotFound;
      return wreg::DeleteValue(key.get(), name) == ERROR_SUCCESS ? Outcome::Done : Outcome::RemoveFailed;
    }
    case LocationKind::WinIni: {
      std::string key = IniKeyOf(*location, entry.enabled);
      std::vector<std::string> items = SplitItems(ReadIni(places.winIni, key));
      int at = FindItem(items, entry.command);
      if (at < 0) return Outcome::NotFound;
      items.erase(items.begin() + at);
      return WriteIni(places.winIni, key, JoinItems(items)) ? Outcome::Done : Outcome::RemoveFailed;
    }
  }
  return Outcome::BadLocation;
}

// Ensures the name ends in exactly one ".lnk": "Notes" and "Notes.LNK" both give "Notes.lnk".
std::string ShortcutFileName(const std::string& name) {
  std::string base = name;
  if (FindNoCase(base.c_str(), ".lnk")) {
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.erase(dot);
  }
  return base + ".lnk";
}

// win.ini items cannot hold blanks, so a command with a blank is replaced by the short path of the
// whole command, quotes removed. For example "C:\Program Files\x.exe" can become
// "C:\PROGRA~1\x.exe" when short names exist.
std::string WinIniItem(const std::string& command) {
  if (command.find(' ') == std::string::npos) return command;
  std::string path = command;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  char shortPath[MAX_PATH] = {};
  DWORD n = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
  // Zero means no short path; n of MAX_PATH or more means the buffer was too small.
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string result(shortPath, n);
  // An empty result makes callers report NeedsShortPath.
  return result.find(' ') == std::string::npos ? result : std::string();
}

// Adds the entry to the place chosen by its location and enabled flag, refusing with Collision
// when the file name, value name or item already exists there.
Outcome AddEntry(const Places& places, const NewEntry& entry) {
  const Location* location = GetLocation(entry.location);
  if (!location) return Outcome::BadLocation;
  switch (location->kind) {
    case LocationKind::Folder: {
      std::string folder = FolderOf(places, *location, entry.enabled);
      // A missing startup folder or twin folder is created first.
      if (folder.empty() || !EnsureFolder(folder)) return Outcome::WriteFailed;
      std::string file = folder + "\\" + ShortcutFileName(entry.name);
      if (PathExists(file)) return Outcome::Collision;
      return WriteShortcut(file, entry, false) ? Outcome::Done : Outcome::WriteFailed;
    }
    case LocationKind::Registry: {
      win::RegKey key = CreateKey(RootOf(places, *location), KeyOf(places, *location, entry.enabled));
      if (!key) return Outcome::WriteFailed;
      if (ValueExists(key.get(), entry.name)) return Outcome::Collision;
      return WriteText(key.get(), entry.name, entry.command) ? Outcome::Done : Outcome::WriteFailed;
    }
    case LocationKind::WinIni: {
      std::string item = WinIniItem(entry.command);
      if (item.empty()) return Outcome::NeedsShortPath;
      std::string key = IniKeyOf(*location, entry.enabled);
      std::string value = ReadIni(places.winIni, key);
      if (FindItem(SplitItems(value), item) >= 0) return Outcome::Collision;
      return WriteIni(places.winIni, key, Appended(value, item)) ? Outcome::Done : Outcome::WriteFailed;
    }
  }
  return Outcome::BadLocation;
}

// When place and name stay the same the entry is changed where it is; otherwise the new entry is
// added first and the old one removed, so a failed add leaves the old entry in place.
Outcome EditEntry(const Places& places, const Entry& old, const NewEntry& now) {
  const Location* location = GetLocation(now.location);
  if (!location || !GetLocation(old.location)) return Outcome::BadLocation;
  bool samePlace = now.location == old.location && now.enabled == old.enabled;
  if (samePlace) {
    switch (location->kind) {
      case LocationKind::Folder: {
        std::string folder = FolderOf(places, *location, now.enabled);
        std::string file = ShortcutFileName(now.name);
        // A renamed shortcut falls through to add and remove.
        if (!SameNoCase(file, old.name)) break;
        return WriteShortcut(folder + "\\" + file, now, true) ? Outcome::Done : Outcome::WriteFailed;
      }
      case LocationKind::Registry: {
        if (!SameNoCase(now.name, old.name)) break;
        if (now.command == old.command) return Outcome::Unchanged;  // the data stay exactly as they are
        win::RegKey key = wreg::OpenKey(RootOf(places, *location), wreg::Widen(KeyOf(places, *location, now.enabled)),
                                        KEY_QUERY_VALUE | KEY_SET_VALUE);
        if (!key) return Outcome::WriteFailed;
        // The old value's exact name: a name shown with a marker is not its name.
        std::wstring text = wreg::Widen(now.command);
        wreg::Data data;
        // An expandable string stays expandable; any other old type is written as REG_SZ.
        data.type = old.valueType == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ;
        const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
        // The bytes include the terminating wide zero.
        data.bytes.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
        return wreg::WriteValue(key.get(), ExactName(old), data) ? Outcome::Done : Outcome::WriteFailed;
      }
      case LocationKind::WinIni: {
        std::string item = WinIniItem(now.command);
        if (item.empty()) return Outcome::NeedsShortPath;
        std::string key = IniKeyOf(*location, now.enabled);
        std::vector<std::string> items = SplitItems(ReadIni(places.winIni, key));
        int at = FindItem(items, old.command);
        // An old item no longer present falls through to adding the new one.
        if (at < 0) break;  // the old item is gone: add the new one
        // Collision only when the new item differs from the old one and already appears elsewhere
        // in the list; a change of case alone is allowed.
        if (!SameNoCase(item, old.command) && FindItem(items, item) >= 0) return Outcome::Collision;
        items[static_cast<size_t>(at)] = item;
        return WriteIni(places.winIni, key, JoinItems(items)) ? Outcome::Done : Outcome::WriteFailed;
      }
    }
  }
  Outcome written = AddEntry(places, now);
  if (written != Outcome::Done) return written;
  Outcome removed = RemoveEntry(places, old);
  // An old entry that is already gone counts as success, since the new one was written.
  return removed == Outcome::Done || removed == Outcome::NotFound ? Outcome::Done : Outcome::RemoveFailed;
}

}  // namespace startup
