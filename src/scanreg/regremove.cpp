#include "scanreg/regremove.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "scanreg/regcommon.h"
#include "ui/helpers.h"
#include "ui/win32_handles.h"

namespace scanreg {
namespace {

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(),
                                                static_cast<int>(a.size()), b.c_str(),
                                                static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace

// Reads at most `limit` bytes (0: all).
static bool ReadExportTextUpTo(const std::string& file, std::string& text, DWORD limit);

bool ReadExportText(const std::string& file, std::string& text) { return ReadExportTextUpTo(file, text, 0); }

static bool ReadExportTextUpTo(const std::string& file, std::string& text, DWORD limit) {
  text.clear();
  win::Handle handle(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(handle.get(), &high);
  if (size == INVALID_FILE_SIZE || high != 0) return false;
  if (limit && size > limit) size = limit & ~1u;  // whole UTF-16 characters
  std::string bytes(size, '\0');
  DWORD read = 0;
  if (size && (!ReadFile(handle.get(), &bytes[0], size, &read, nullptr) || read != size)) return false;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(bytes.data() + 2);
    int count = static_cast<int>((bytes.size() - 2) / 2);
    if (count == 0) return true;
    int length = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    text.assign(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, count, &text[0], length, nullptr, nullptr);
    return true;
  }
  text = std::move(bytes);
  return true;
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool IsExportHeader(const std::string& line) {
  return line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00";
}

// A value line's name: "name"=... (with \\ and \" escapes) or @=...; false for
// other lines. `deletes` is set for "=-".
bool ValueNameOfLine(const std::string& line, std::string& name, bool& deletes) {
  name.clear();
  size_t pos;
  if (!line.empty() && line[0] == '@') {
    pos = 1;
  } else if (!line.empty() && line[0] == '"') {
    pos = 1;
    bool closed = false;
    while (pos < line.size()) {
      char c = line[pos++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && pos < line.size()) {
        char e = line[pos++];
        name += e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
      } else {
        name += c;
      }
    }
    if (!closed) return false;
  } else {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  deletes = line.compare(pos, 2, "=-") == 0;
  return true;
}

// The root of a full key name and the path below it.
HKEY SplitFullName(const std::string& full, std::string& path) {
  size_t slash = full.find('\\');
  std::string rootName = full.substr(0, slash);
  path = slash == std::string::npos ? std::string() : full.substr(slash + 1);
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS})
    if (EqualNoCase(rootName, RootFullName(root))) return root;
  if (EqualNoCase(rootName, "HKEY_CURRENT_CONFIG")) return HKEY_CURRENT_CONFIG;
  return nullptr;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Set once the editor has rejected the ANSI switch: later exports ask for its
// own format at once.
std::atomic<bool> gAnsiRejected{false};

// A free file name in `folder`: stem + seconds + tail, counting the seconds up
// while the name is taken.
std::string FreeName(const std::string& folder, const std::string& stem, long long seconds,
                     const std::string& tail) {
  for (;; ++seconds) {
    std::string name = stem + std::to_string(seconds) + tail;
    if (!FileExists(folder + "\\" + name)) return name;
  }
}

// Deletes the key and each parent while it is empty; `includeSelf` starts with
// the key itself, else with its parent. Never goes above a top-level key.
void PruneEmpty(HKEY root, std::string path, bool includeSelf) {
  path = TrimBackslashes(path);
  if (!includeSelf) {
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return;
    path.resize(cut);
  }
  while (!path.empty()) {
    {
      win::RegKey key = win::OpenKey(root, path.c_str(), KEY_ALL_ACCESS);
      if (!key || !IsEmptyKey(key.get())) return;
    }
    if (RegDeleteKeyA(root, path.c_str()) != ERROR_SUCCESS) return;
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return;
    path.resize(cut);
  }
}

}  // namespace

long long SecondsNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  return static_cast<long long>((t.QuadPart - 116444736000000000ULL) / 10000000ULL);
}

std::string UndoFilePrefix(const char* stem, HKEY root) {
  std::string prefix = stem;
  if (root == HKEY_LOCAL_MACHINE) return prefix + "HKLM";
  if (root == HKEY_CURRENT_USER) return prefix + "HKCU";
  if (root == HKEY_CLASSES_ROOT) return prefix + "HKCR";
  if (root == HKEY_USERS) return prefix + "HKUS";
  return prefix;
}

// ---- UndoSet -------------------------------------------------------------------

UndoSet::UndoSet(std::string undoFolder, std::string stem, bool enabled, long long seconds)
    : undoFolder_(TrimBackslashes(std::move(undoFolder))), stem_(std::move(stem)), enabled_(enabled),
      seconds_(seconds), name_(stem_ + std::to_string(seconds)) {}

std::string UndoSet::folder() const { return undoFolder_ + "\\" + name_; }

bool UndoSet::Ensure() {
  if (created_) return true;
  CreateDirectoryA(undoFolder_.c_str(), nullptr);
  // CreateDirectory claims a name atomically: a name another run already
  // made is skipped.
  for (long long seconds = seconds_;; ++seconds) {
    std::string name = stem_ + std::to_string(seconds);
    std::string path = undoFolder_ + "\\" + name;
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      name_ = name;
      created_ = true;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
}

// ---- Running the registry editor -------------------------------------------

namespace {
std::string gEditorCommand = "regedit.exe";
}  // namespace

void SetRegistryEditorCommand(const std::string& command) { gEditorCommand = command; }

bool RunRegistryEditor(const std::string& parameters, const std::string& workingFolder, bool pumpMessages) {
  std::string command = gEditorCommand + " " + parameters;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info))
    return false;
  win::Handle process(info.hProcess);
  win::Handle thread(info.hThread);
  if (!pumpMessages) {
    WaitForSingleObject(process.get(), INFINITE);
    return true;
  }
  HANDLE wait = process.get();
  while (MsgWaitForMultipleObjects(1, &wait, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

// ---- Export files ------------------------------------------------------------------

bool ParseRegFile(const std::string& file, std::vector<RegFileKey>& keys) {
  keys.clear();
  std::string text;
  if (!ReadExportText(file, text)) return false;
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || !IsExportHeader(lines[0])) return false;
  RegFileKey* current = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') {
      current = nullptr;
      size_t close = line.rfind(']');
      if (close == std::string::npos || line.compare(0, 2, "[-") == 0) continue;
      keys.push_back(RegFileKey{line.substr(1, close - 1), {}});
      current = &keys.back();
      continue;
    }
    std::string name;
    bool deletes = false;
    if (current && ValueNameOfLine(line, name, deletes) && !deletes) current->valueNames.push_back(name);
  }
  return true;
}

// The exported key's own line is the first key line of the file, so the
// start of the file is enough (backups of a whole hive are large).
bool VerifyExportFile(const std::string& file, const std::string& fullKeyName) {
  std::string text;
  if (!ReadExportTextUpTo(file, text, 256 * 1024)) return false;
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || !IsExportHeader(lines[0])) return false;
  const std::string wanted = "[" + fullKeyName + "]";
  for (size_t i = 1; i + 1 < lines.size(); ++i)  // the last line may be cut
    if (!lines[i].empty() && lines[i][0] == '[') return EqualNoCase(lines[i], wanted);
  return false;
}

bool ExportUndoFile(UndoSet& set, const std::string& filePrefix, HKEY root, const std::string& path, int n,
                    std::string* file) {
  if (file) file->clear();
  if (!set.Ensure()) return false;
  const std::string folder = set.folder();
  const std::string name = FreeName(folder, filePrefix, SecondsNow(), "-" + std::to_string(n) + ".reg");
  const std::string target = folder + "\\" + name;
  const std::string key = FullKeyName(root, path);
  const std::string tail = Quoted(target) + " " + Quoted(key);
  bool written = false;
  if (!gAnsiRejected.load()) {
    RunRegistryEditor("/A /E " + tail, folder, set.pumpMessages);
    written = FileExists(target);
  }
  if (!written) {
    RunRegistryEditor("/E " + tail, folder, set.pumpMessages);
    written = FileExists(target);
    if (written) gAnsiRejected.store(true);
  }
  if (!written || !VerifyExportFile(target, key)) return false;
  set.AddFile(target);
  if (file) *file = target;
  return true;
}

// ---- Deletion -----------------------------------------------------------------------

RemoveStatus DeleteValueWithUndo(UndoSet& set, HKEY root, const std::string& path, const std::string& valueName,
                                 const std::string& filePrefix, int n) {
  const std::string keyPath = TrimBackslashes(path);
  {
    HKEY raw = nullptr;
    LONG rc = RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &raw);
    win::RegKey probe(rc == ERROR_SUCCESS ? raw : nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) return RemoveStatus::AlreadyGone;
    if (rc != ERROR_SUCCESS) return RemoveStatus::AccessDenied;
    if (RegQueryValueExA(probe.get(), valueName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND)
      return RemoveStatus::AlreadyGone;
  }
  win::RegKey key = win::OpenKey(root, keyPath.c_str(), KEY_ALL_ACCESS);
  if (!key) return RemoveStatus::AccessDenied;
  if (set.enabled() && !ExportUndoFile(set, filePrefix, root, keyPath, n)) return RemoveStatus::NotExported;
  if (RegDeleteValueA(key.get(), valueName.c_str()) != ERROR_SUCCESS) return RemoveStatus::Failed;
  key.reset();
  PruneEmpty(root, keyPath, true);
  return RemoveStatus::Removed;
}

RemoveStatus DeleteKeyTreeWithUndo(UndoSet& set, HKEY root, const std::string& path,
                                   const std::string& filePrefix, int n) {
  const std::string keyPath = TrimBackslashes(path);
  if (keyPath.empty()) return RemoveStatus::Failed;  // never a whole root
  {
    HKEY raw = nullptr;
    LONG rc = RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &raw);
    win::RegKey probe(rc == ERROR_SUCCESS ? raw : nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) return RemoveStatus::AlreadyGone;
    if (rc != ERROR_SUCCESS) return RemoveStatus::Unreadable;
  }
  // The key and all its descendants, breadth first.
  std::vector<std::string> tree{keyPath};
  for (size_t i = 0; i < tree.size(); ++i) {
    win::RegKey key = win::OpenKey(root, tree[i].c_str(), KEY_READ);
    if (!key) return RemoveStatus::Unreadable;
    for (const std::string& name : SubkeyNames(key.get())) tree.push_back(tree[i] + "\\" + name);
  }
  for (const std::string& entry : tree)
    if (!win::OpenKey(root, entry.c_str(), KEY_ALL_ACCESS)) return RemoveStatus::AccessDenied;
  if (set.enabled() && !ExportUndoFile(set, filePrefix, root, keyPath, n)) return RemoveStatus::NotExported;
  bool failed = false;
  for (size_t i = tree.size(); i-- > 0;)
    if (RegDeleteKeyA(root, tree[i].c_str()) != ERROR_SUCCESS) failed = true;
  if (failed) return RemoveStatus::Failed;
  PruneEmpty(root, keyPath, false);
  return RemoveStatus::Removed;
}

// ---- Restore and backups ----------------------------------------------------

void RemovalCounts::Add(RemoveStatus status) {
  switch (status) {
    case RemoveStatus::Removed: ++removed; break;
    case RemoveStatus::AlreadyGone: ++alreadyGone; break;
    case RemoveStatus::NotExported: ++notExported; break;
    case RemoveStatus::AccessDenied: ++accessDenied; break;
    case RemoveStatus::Unreadable: ++unreadable; break;
    case RemoveStatus::Failed: ++failed; break;
  }
}

std::string StoredDateText(const SYSTEMTIME& t) {
  char text[64];
  wsprintfA(text, "%.2d.%.2d.%d %.2d:%.2d", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute);
  return text;
}

namespace {

std::vector<StoredEntry> ListFolder(const std::string& folder, bool folders) {
  std::vector<StoredEntry> entries;
  const std::string base = TrimBackslashes(folder);
  WIN32_FIND_DATAA data;
  win::FindHandle find((base + "\\*").c_str(), data);
  if (!find) return entries;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder != folders) continue;
    StoredEntry entry;
    entry.name = name;
    FILETIME local;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &entry.lastWrite);
    if (!isFolder) {
      entry.bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      WIN32_FIND_DATAA inner;
      win::FindHandle files((base + "\\" + name + "\\*").c_str(), inner);
      if (files) {
        do {
          if (!(inner.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            entry.bytes += (static_cast<unsigned long long>(inner.nFileSizeHigh) << 32) | inner.nFileSizeLow;
        } while (files.next(inner));
      }
    }
    entries.push_back(std::move(entry));
  } while (find.next(data));
  std::sort(entries.begin(), entries.end(), [](const StoredEntry& a, const StoredEntry& b) {
    return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
  });
  return entries;
}

}  // namespace

std::vector<StoredEntry> ListUndoSets(const std::string& undoFolder) { return ListFolder(undoFolder, true); }
std::vector<StoredEntry> ListBackups(const std::string& backupFolder) { return ListFolder(backupFolder, false); }

void ImportRegFile(const std::string& file, RestoreReport& report, bool pumpMessages) {
  std::vector<RegFileKey> keys;
  if (!ParseRegFile(file, keys)) {
    report.failed.push_back(file);
    return;
  }
  std::string folder = file.substr(0, file.find_last_of('\\') == std::string::npos ? 0 : file.find_last_of('\\'));
  if (!RunRegistryEditor("/s " + Quoted(file), folder, pumpMessages)) {
    report.failed.push_back(file);
    return;
  }
  ++report.files;
  for (const RegFileKey& entry : keys) {
    std::string path;
    HKEY root = SplitFullName(entry.key, path);
    win::RegKey key = root ? win::OpenKey(root, path.c_str(), KEY_QUERY_VALUE) : win::RegKey();
    if (!key) {
      report.failed.push_back("[" + entry.key + "]");
      continue;
    }
    for (const std::string& name : entry.valueNames)
      if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        report.failed.push_back("[" + entry.key + "] " + (name.empty() ? std::string("@") : Quoted(name)));
  }
}

RestoreReport RestoreUndoSet(const std::string& undoFolder, const std::string& setName,
                             const std::function<void()>& onFile) {
  RestoreReport report;
  const std::string folder = TrimBackslashes(undoFolder) + "\\" + setName;
  std::vector<std::string> files;
  WIN32_FIND_DATAA data;
  win::FindHandle find((folder + "\\*.reg").c_str(), data);
  if (find) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + "\\" + data.cFileName);
    } while (find.next(data));
  }
  for (const std::string& file : files) {
    ImportRegFile(file, report);
    if (onFile) onFile();
  }
  return report;
}

bool MakeBackup(const std::string& backupFolder, std::string& fileName, bool pumpMessages) {
  const std::string folder = TrimBackslashes(backupFolder);
  fileName = FreeName(folder, "BkUp_", SecondsNow(), ".reg");
  const std::string target = folder + "\\" + fileName;
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE";
  RunRegistryEditor("/e " + Quoted(target) + " " + Quoted(key), folder, pumpMessages);
  if (VerifyExportFile(target, key)) return true;
  return false;
}

RestoreReport RestoreBackup(const std::string& backupFolder, const std::string& fileName, bool pumpMessages) {
  RestoreReport report;
  ImportRegFile(TrimBackslashes(backupFolder) + "\\" + fileName, report, pumpMessages);
  return report;
}

}  // namespace scanreg
