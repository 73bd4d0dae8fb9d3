#include "uninstall/monitor.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ui/helpers.h"
#include "ui/win32_handles.h"
#include "uninstall/textlines.h"

namespace uninstall {

namespace {

const char kIndexName[] = "listings.idx";
const char kPartSuffix[] = ".part";
const char kAnalysisEnd[] = "analysis.end";

// Puts a completely written file in place: its data reaches the disk before
// the rename does, so after a crash the file is either whole or not there.
bool CommitFile(const std::string& part, const std::string& target) {
  {
    win::Handle file(CreateFileA(part.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !FlushFileBuffers(file.get())) {
      DeleteFileA(part.c_str());
      return false;
    }
  }
  if (MoveFileExA(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileA(part.c_str());
  return false;
}

const char* const kHiveNames[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                  "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

bool KnownHive(const std::string& name) {
  for (const char* known : kHiveNames)
    if (name == known) return true;
  return false;
}

// "HKEY_X\path\" -> hive name and key path ("path\").
void SplitEntry(const std::string& entry, std::string& hive, std::string& keyPath) {
  size_t slash = entry.find('\\');
  hive = entry.substr(0, slash);
  keyPath = slash == std::string::npos ? std::string() : entry.substr(slash + 1);
}

bool IsHostDrive(const std::string& root) { return !root.empty() && (root[0] == 'Z' || root[0] == 'z') && root.size() > 1 && root[1] == ':'; }

std::string DriveRoot(char letter) { return std::string(1, letter) + ":"; }

std::string StripTrailingSlash(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (path.size() == 3 && path[1] == ':' && path[2] == '\\') path.pop_back();  // "C:\" walks as "C:"
  return path;
}

void Report(const MonitorEvents& events, const std::string& item, MonitorProblem problem, size_t count = 0) {
  if (events.onProblem) events.onProblem(item, problem, count);
}

void Step(const MonitorEvents& events, const std::string& item) {
  if (events.onStep) events.onStep(item);
}

// Index lines: kind TAB root TAB file name. Kinds: D a drive listing, F a
// folder listing, R a registry listing, S a system file copy.
struct ListingIndex {
  std::map<std::string, std::string> byRoot;  // kind + "\t" + root key -> file name
  std::vector<std::string> files;             // every file the index names
  bool hasListing = false;                    // a D, F or R line
  static std::string Key(char kind, const std::string& root) {
    // Drive and folder roots are file paths (case does not matter); registry entries are kept exact.
    return std::string(1, kind) + "\t" + (kind == 'F' || kind == 'D' ? LowerAscii(StripTrailingSlash(root)) : root);
  }
};

// Calls f with each complete line of `bytes` (up to its LF, without a CR
// before it) as a view into `bytes`; a last line without LF is left out.
template <class F>
void ForEachLine(const std::string& bytes, F f) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos) break;
    size_t end = lf > start && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    f(std::string_view(bytes.data() + start, end - start));
    start = lf + 1;
  }
}

// A value's path text: the key's path text + "]" + the value name, built in
// a buffer that is reused for every value.
void ValueText(const std::string& keyText, const std::string& valueName, std::string& item) {
  item.assign(keyText);
  item += ']';
  item += valueName;
}

void LowerInPlace(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool ParseChecksum(std::string_view line, uint32_t& value) {
  if (line.empty() || line.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// ---- configuration -----------------------------------------------------------

static std::string ReadIni(const std::string& ini, const char* section, const std::string& key, bool& present) {
  std::vector<char> buffer(32768);
  const char missing[] = "\x7f<missing>\x7f";
  GetPrivateProfileStringA(section, key.c_str(), missing, buffer.data(), static_cast<DWORD>(buffer.size()),
                           ini.c_str());
  std::string value = buffer.data();
  present = value != missing;
  return present ? value : std::string();
}

MonitorConfig LoadMonitorConfig(const std::string& iniPath) {
  MonitorConfig config;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    bool present = false;
    std::string value = ReadIni(iniPath, "UNINSTALLDRIVES", std::string(1, letter), present);
    if (present && std::atoi(value.c_str()) != 0) config.drives.push_back(letter);
  }
  for (int n = 0;; ++n) {
    bool present = false;
    std::string value = ReadIni(iniPath, "UNINSTALLFOLDERS", std::to_string(n), present);
    if (!present) break;
    if (value.size() > 1 && value[0] == '1') config.folders.push_back(value.substr(1));
  }
  for (int n = 0;; ++n) {
    bool present = false;
    std::string value = ReadIni(iniPath, "UNINSTALLREGISTRY", std::to_string(n), present);
    if (!present) break;
    if (value.size() > 1 && value[0] == '1') {
      std::string stored;
      config.registry.push_back(NormaliseRegistryEntry(value.substr(1), stored) ? stored : value.substr(1));
    }
  }
  config.systemFiles = GetPrivateProfileIntA("SYSFILES", "Check", 0, iniPath.c_str()) != 0;
  return config;
}

bool NormaliseRegistryEntry(const std::string& typed, std::string& stored) {
  std::string hive, keyPath;
  SplitEntry(typed, hive, keyPath);
  stored.clear();
  if (!KnownHive(hive)) return false;
  if (!keyPath.empty() && keyPath.back() != '\\') keyPath += '\\';
  stored = hive + "\\" + keyPath;
  return true;
}

std::vector<std::string> FoldersToWalk(const MonitorConfig& config) {
  std::vector<std::string> out;
  for (const std::string& folder : config.folders) {
    bool covered = false;
    for (char drive : config.drives)
      if (!folder.empty() && (folder[0] & ~0x20) == (drive & ~0x20)) covered = true;
    if (!covered) out.push_back(folder);
  }
  return out;
}

int ProgressSteps(const MonitorConfig& config) {
  return static_cast<int>(config.drives.size() + FoldersToWalk(config).size() + config.registry.size()) +
         (config.systemFiles ? 1 : 0);
}

// ---- system files --------------------------------------------------------------

const std::vector<SystemFile>& SystemFiles() {
  static const std::vector<SystemFile> files = {{"autoexec.bat", "autobat"}, {"config.sys", "confsys"},
                                                {"autoexec.nt", "autont"},   {"config.nt", "confnt"},
                                                {"win.ini", "winini"},       {"system.ini", "sysini"}};
  return files;
}

static std::vector<std::string> DefaultSystemFolders() {
  std::vector<std::string> folders;
  char buffer[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
  std::string windows = n > 0 && n < MAX_PATH ? buffer : "C:\\WINDOWS";
  folders.push_back(windows.substr(0, 2) + "\\");
  n = GetSystemDirectoryA(buffer, MAX_PATH);
  if (n > 0 && n < MAX_PATH) folders.push_back(buffer);
  folders.push_back(windows);
  DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
  if (size > 0) {
    std::string path(size, '\0');
    path.resize(GetEnvironmentVariableA("PATH", &path[0], size));
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      std::string entry = path.substr(start, end - start);
      if (!entry.empty() && !IsHostDrive(entry)) folders.push_back(entry);
      start = end + 1;
    }
  }
  return folders;
}

std::string FindSystemFile(const char* fileName, const std::vector<std::string>& folders) {
  const std::vector<std::string> list = folders.empty() ? DefaultSystemFolders() : folders;
  for (const std::string& folder : list) {
    std::string base = folder;
    while (!base.empty() && base.back() == '\\') base.pop_back();
    std::string path = base + "\\" + fileName;
    DWORD a = Attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return path;
  }
  return std::string();
}

// ---- snapshot state ------------------------------------------------------------

bool ClearSnapshot(const std::string& dataDir) { return DeletePlainFiles(dataDir); }

static bool ReadIndex(const std::string& dataDir, ListingIndex& index);

SnapshotState GetSnapshotState(const std::string& dataDir) {
  if (!HasAnySnapshotFile(dataDir)) return SnapshotState::None;
  ListingIndex index;
  if (!ReadIndex(dataDir, index)) return SnapshotState::Incomplete;
  for (const std::string& name : index.files) {
    DWORD a = Attributes(dataDir + "\\" + name);
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return SnapshotState::Incomplete;
  }
  return SnapshotState::Complete;
}

bool HasSnapshotListing(const std::string& dataDir, FILETIME* written) {
  if (GetSnapshotState(dataDir) != SnapshotState::Complete) return false;
  ListingIndex index;
  if (!ReadIndex(dataDir, index) || !index.hasListing) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (written && GetFileAttributesExA((dataDir + "\\" + kIndexName).c_str(), GetFileExInfoStandard, &data))
    *written = data.ftLastWriteTime;
  return true;
}

bool HasAnySnapshotFile(const std::string& dataDir) {
  WIN32_FIND_DATAA data;
  win::FindHandle find((dataDir + "\\*").c_str(), data);
  if (!find) return false;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  } while (find.next(data));
  return false;
}

bool AnalysisComplete(const std::string& resultFolder) { return PathExists(resultFolder + "\\" + kAnalysisEnd); }

// ---- walks ---------------------------------------------------------------------

bool WalkFolderTree(const std::string& root, const std::function<void(const std::string&)>& onEntry,
                    const std::atomic<bool>* stop) {
  std::deque<std::string> queue;
  queue.push_back(StripTrailingSlash(root));
  WIN32_FIND_DATAA data;
  std::string path;  // reused for every entry; only folders are copied into the queue
  while (!queue.empty()) {
    if (stop && stop->load()) return false;
    std::string folder = std::move(queue.front());
    queue.pop_front();
    win::FindHandle find((folder + "\\*").c_str(), data);
    if (!find) continue;
    do {
      const char* name = data.cFileName;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      path.assign(folder);
      path += '\\';
      path += name;
      onEntry(path);
      // A junction or link is listed but never entered: its target is not part of this tree.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        queue.push_back(path);
    } while (find.next(data));
  }
  return true;
}

bool WalkRegistry(HKEY hive, const std::string& keyPath, const std::function<void(const std::string&)>& onKey,
                  const std::function<void(const std::string&, const std::string&)>& onValue,
                  const std::atomic<bool>* stop) {
  std::deque<std::string> queue;
  queue.push_back(keyPath);
  std::vector<char> name;
  std::string valueName;
  while (!queue.empty()) {
    if (stop && stop->load()) return false;
    std::string text = std::move(queue.front());
    queue.pop_front();
    win::RegKey key(OpenRegistryPath(hive, text, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE));
    if (!key) continue;
    DWORD maxSubkey = 0, maxValue = 0;
    RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, &maxSubkey, nullptr, nullptr, &maxValue, nullptr,
                     nullptr, nullptr);
    onKey(text);
    // Values: go on only after success or "more data" (a name longer than
    // announced gets a larger buffer once); any other answer ends the key,
    // so a key deleted meanwhile or one that fails every index cannot loop.
    name.assign(std::max<DWORD>(maxValue, 255) + 1, 0);
    bool grown = false;
    for (DWORD index = 0;;) {
      DWORD length = static_cast<DWORD>(name.size());
      LONG r = RegEnumValueA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_MORE_DATA && !grown) {
        name.assign(32768, 0);
        grown = true;
        continue;
      }
      if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) break;
      if (r == ERROR_SUCCESS && length > 0) {
        valueName.assign(name.data(), length);
        onValue(text, valueName);
      }
      ++index;
      grown = false;
    }
    name.assign(std::max<DWORD>(maxSubkey, 255) + 1, 0);
    grown = false;
    for (DWORD index = 0;;) {
      DWORD length = static_cast<DWORD>(name.size());
      LONG r = RegEnumKeyExA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_MORE_DATA && !grown) {
        name.assign(32768, 0);
        grown = true;
        continue;
      }
      if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) break;
      if (r == ERROR_SUCCESS) queue.push_back(text + std::string(name.data(), length) + "\\");
      ++index;
      grown = false;
    }
  }
  return true;
}

bool WriteFolderListing(const std::string& root, const std::string& listing, const std::atomic<bool>* stop) {
  bool ok = false;
  const std::string part = listing + kPartSuffix;
  {
    LineWriter out;
    if (out.open(part, false)) {
      try {
        ok = WalkFolderTree(root, [&](const std::string& path) { out.line(path); }, stop);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      ok = out.close() && ok;
    }
  }
  // A partial listing would make everything after its end look new: only a
  // complete one gets its name.
  if (ok) ok = CommitFile(part, listing);
  if (!ok) DeleteFileA(part.c_str());
  return ok;
}

bool WriteRegistryListing(const std::string& entry, const std::string& listing, const std::atomic<bool>* stop) {
  std::string hiveName, keyPath;
  SplitEntry(entry, hiveName, keyPath);
  HKEY hive = RootKeyFromName(hiveName.c_str());
  bool ok = false;
  const std::string part = listing + kPartSuffix;
  if (hive) {
    LineWriter out;
    if (out.open(part, false)) {
      try {
        std::string item;
        ok = WalkRegistry(
            hive, keyPath, [&](const std::string& text) { out.line(std::to_string(Crc32String(text.c_str()))); },
            [&](const std::string& text, const std::string& value) {
              ValueText(text, value, item);
              out.line(std::to_string(Crc32String(item.c_str())));
            },
            stop);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      ok = out.close() && ok;
    }
  }
  if (ok) ok = CommitFile(part, listing);
  if (!ok) DeleteFileA(part.c_str());
  return ok;
}

// ---- comparisons ---------------------------------------------------------------

bool IsExcludedPath(const std::string& path, const std::vector<std::string>& excludedFolders) {
  static const char* const kWords[] = {"ombrell", "kelvane", "systemindex", "prefetch"};
  for (const char* word : kWords)
    if (ContainsNoCase(path, word)) return true;
  for (const std::string& folder : excludedFolders)
    if (PathInside(path, folder)) return true;
  return false;
}

bool IsExcludedRegistryText(const std::string& text) {
  return ContainsNoCase(text, "ShellNoRoam") || ContainsNoCase(text, "shell\\bag");
}

CompareResult CompareFolderTree(const std::string& root, const std::string& listing, const std::string& result,
                                const std::vector<std::string>& excludedFolders, const std::atomic<bool>* stop) {
  CompareResult r;
  std::string bytes;
  if (!ReadWholeFile(listing, bytes)) return r;
  LineWriter out;
  if (!out.open(result, true)) return r;
  try {
    // Every line of the listing, by content: an entry is new only when the
    // listing holds it nowhere, whatever order either side has. The set holds
    // views into the lowered listing itself, so a listing of a whole drive
    // costs its size plus one small node per line.
    LowerInPlace(bytes);
    std::unordered_set<std::string_view> known;
    known.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    ForEachLine(bytes, [&](std::string_view line) {
      if (line.empty())
        ++r.unreadable;
      else
        known.insert(line);
    });
    std::string lowered;
    bool walked = WalkFolderTree(
        root,
        [&](const std::string& path) {
          lowered.assign(path);
          LowerInPlace(lowered);
          if (known.count(std::string_view(lowered)) || IsExcludedPath(path, excludedFolders)) return;
          out.line(path);
          ++r.added;
        },
        stop);
    r.ok = out.close() && walked;
  } catch (const std::bad_alloc&) {
    r.ok = false;
  }
  return r;
}

CompareResult CompareRegistry(const std::string& entry, const std::string& listing, const std::string& result,
                              const std::atomic<bool>* stop) {
  CompareResult r;
  std::string hiveName, keyPath;
  SplitEntry(entry, hiveName, keyPath);
  HKEY hive = RootKeyFromName(hiveName.c_str());
  std::string bytes;
  if (!hive || !ReadWholeFile(listing, bytes)) return r;
  LineWriter out;
  if (!out.open(result, true)) return r;
  try {
    // The listing's checksums, sorted for look-up by content.
    std::vector<uint32_t> known;
    known.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    ForEachLine(bytes, [&](std::string_view line) {
      uint32_t value = 0;
      if (ParseChecksum(line, value))
        known.push_back(value);
      else
        ++r.unreadable;
    });
    std::string().swap(bytes);
    std::sort(known.begin(), known.end());
    auto held = [&known](const std::string& text) {
      return std::binary_search(known.begin(), known.end(), Crc32String(text.c_str()));
    };
    const std::string prefix = "[" + hiveName + "\\";
    std::string item;
    bool walked = WalkRegistry(
        hive, keyPath,
        [&](const std::string& text) {
          if (held(text) || IsExcludedRegistryText(text)) return;
          out.line(prefix + text + "]");
          ++r.added;
        },
        [&](const std::string& text, const std::string& value) {
          ValueText(text, value, item);
          if (held(item) || IsExcludedRegistryText(item)) return;
          out.line(prefix + item);
          ++r.added;
        },
        stop);
    r.ok = out.close() && walked;
  } catch (const std::bad_alloc&) {
    r.ok = false;
  }
  return r;
}

long AppendNewLines(const std::string& current, const std::string& snapshot, const std::string& changes) {
  std::vector<std::string> now, before;
  if (!ReadLines(current, now)) return -1;
  ReadLines(snapshot, before);  // a file the setup created has no copy: empty
  std::unordered_map<std::string, long> held;
  for (const std::string& line : before) ++held[line];
  LineWriter out;
  if (!out.open(changes, true)) return -1;
  long added = 0;
  // A line is new only where the current file holds it more often than the copy.
  for (const std::string& line : now) {
    auto it = held.find(line);
    if (it != held.end() && it->second > 0) {
      --it->second;
      continue;
    }
    out.line(line);
    ++added;
  }
  return out.close() ? added : -1;
}

// ---- snapshot and analysis -----------------------------------------------------

static bool ReadIndex(const std::string& dataDir, ListingIndex& index) {
  std::vector<std::string> lines;
  if (!ReadLines(dataDir + "\\" + kIndexName, lines)) return false;
  for (const std::string& line : lines) {
    size_t a = line.find('\t'), b = line.rfind('\t');
    if (a != 1 || b == a) continue;
    const std::string name = line.substr(b + 1);
    index.byRoot[ListingIndex::Key(line[0], line.substr(a + 1, b - a - 1))] = name;
    index.files.push_back(name);
    if (line[0] != 'S') index.hasListing = true;
  }
  return true;
}

// Writes the snapshot. `complete` is false when a listing or copy could not
// be written or the walk was stopped: the caller then deletes everything.
static bool WriteSnapshot(const std::string& dataDir, const MonitorConfig& config, const MonitorEvents& events,
                          bool& complete) {
  CreateDirectoryA(dataDir.c_str(), nullptr);
  ClearSnapshot(dataDir);
  bool ok = true;
  complete = true;
  std::vector<std::string> index;
  auto notWritten = [&](const std::string& item) {
    Report(events, item, events.stopped() ? MonitorProblem::WalkStopped : MonitorProblem::ListingNotWritten);
    ok = complete = false;
  };

  for (char letter : config.drives) {
    if (events.stopped()) return complete = false;
    std::string root = DriveRoot(letter);
    Step(events, root);
    if (IsHostDrive(root)) {
      Report(events, root, MonitorProblem::RefusedRoot);
      ok = false;
      continue;
    }
    if (!IsPlainFolder(root + "\\")) {
      Report(events, root, MonitorProblem::RootMissing);
      ok = false;
      continue;
    }
    std::string name = std::string("Drive - ") + static_cast<char>(letter & ~0x20) + ".pnt";
    if (WriteFolderListing(root, dataDir + "\\" + name, events.stop))
      index.push_back("D\t" + root + "\t" + name);
    else
      notWritten(root);
  }

  int n = 0;
  for (const std::string& folder : FoldersToWalk(config)) {
    if (events.stopped()) return complete = false;
    Step(events, folder);
    if (IsHostDrive(folder)) {
      Report(events, folder, MonitorProblem::RefusedRoot);
      ok = false;
      continue;
    }
    if (!IsPlainFolder(folder)) continue;  // a folder that does not exist takes no number
    std::string name = "Folder - " + std::to_string(n++) + ".pnt";
    if (WriteFolderListing(folder, dataDir + "\\" + name, events.stop))
      index.push_back("F\t" + folder + "\t" + name);
    else
      notWritten(folder);
  }

  n = 0;
  for (const std::string& entry : config.registry) {
    if (events.stopped()) return complete = false;
    Step(events, entry);
    std::string name = "Registry-" + std::to_string(n++) + ".pnt";
    std::string hive, keyPath;
    SplitEntry(entry, hive, keyPath);
    if (!KnownHive(hive)) {
      Report(events, entry, MonitorProblem::UnknownHive);
      ok = false;
      continue;
    }
    if (WriteRegistryListing(entry, dataDir + "\\" + name, events.stop))
      index.push_back("R\t" + entry + "\t" + name);
    else
      notWritten(entry);
  }

  if (config.systemFiles) {
    if (events.stopped()) return complete = false;
    Step(events, "");
    for (const SystemFile& file : SystemFiles()) {
      std::string found = FindSystemFile(file.fileName, config.systemFileFolders);
      if (found.empty()) continue;
      std::string name = std::string(file.base) + ".pnt";
      std::string copy = dataDir + "\\" + name;
      if (CopyFileA(found.c_str(), (copy + kPartSuffix).c_str(), FALSE) && CommitFile(copy + kPartSuffix, copy)) {
        index.push_back(std::string("S\t") + file.fileName + "\t" + name);
      } else {
        DeleteFileA((copy + kPartSuffix).c_str());
        Report(events, found, MonitorProblem::ListingNotWritten);
        ok = complete = false;
      }
    }
  }

  // The index goes last: its presence says that every file it names is whole.
  if (complete && !index.empty()) {
    const std::string path = dataDir + "\\" + kIndexName;
    if (!WriteLines(path + kPartSuffix, index) || !CommitFile(path + kPartSuffix, path)) {
      DeleteFileA((path + kPartSuffix).c_str());
      Report(events, kIndexName, MonitorProblem::ListingNotWritten);
      ok = complete = false;
    }
  }
  return ok;
}

bool TakeSnapshot(const std::string& dataDir, const MonitorConfig& config, const MonitorEvents& events) {
  bool complete = false;
  bool ok = WriteSnapshot(dataDir, config, events, complete);
  // A snapshot is complete or it does not exist: a stopped one, or one with a
  // listing that could not be written, goes whole.
  if (!complete || events.stopped()) {
    ClearSnapshot(dataDir);
    return false;
  }
  return ok;
}

bool Analyse(const std::string& dataDir, const MonitorConfig& config, const MonitorEvents& events,
             AnalysisCounts* counts) {
  const SnapshotState state = GetSnapshotState(dataDir);
  if (state == SnapshotState::None) return false;
  if (state == SnapshotState::Incomplete) {
    // A listing cut off would make everything after its end look added.
    Report(events, dataDir, MonitorProblem::SnapshotIncomplete);
    return false;
  }
  const std::string temp = dataDir + "\\Temp";
  CreateDirectoryA(temp.c_str(), nullptr);
  DeletePlainFiles(temp);
  const std::string files = temp + "\\harddisk.dog", registry = temp + "\\registry.dog";
  bool ok = WriteLines(files, {}) && WriteLines(registry, {});
  if (!ok) {
    Report(events, temp, MonitorProblem::ResultNotWritten);
    DeletePlainFiles(temp);
    RemoveDirectoryA(temp.c_str());
    return false;
  }
  AnalysisCounts found;
  ListingIndex index;
  ReadIndex(dataDir, index);
  bool complete = true;  // stopped or a result not written: the result is discarded

  // The data folder (and with it every installation record) is never an addition.
  std::vector<std::string> excluded = config.excludedFolders;
  excluded.push_back(dataDir);

  auto compareTree = [&](const std::string& root, const std::string& listing) {
    CompareResult r = CompareFolderTree(root, listing, files, excluded, events.stop);
    found.files += r.added;
    if (r.unreadable) Report(events, listing, MonitorProblem::UnreadableLines, r.unreadable);
    if (!r.ok) {
      Report(events, root, events.stopped() ? MonitorProblem::WalkStopped : MonitorProblem::ResultNotWritten);
      ok = complete = false;
    }
  };
  // A run that does not reach its end leaves no result to file.
  auto discard = [&] {
    DeletePlainFiles(temp);
    RemoveDirectoryA(temp.c_str());
    Report(events, temp, MonitorProblem::AnalysisIncomplete);
    return false;
  };

  for (char letter : config.drives) {
    if (events.stopped()) return discard();
    std::string root = DriveRoot(letter);
    Step(events, root);
    auto it = index.byRoot.find(ListingIndex::Key('D', root));
    if (IsHostDrive(root) || it == index.byRoot.end()) {
      Report(events, root, IsHostDrive(root) ? MonitorProblem::RefusedRoot : MonitorProblem::ListingMissing);
      ok = false;
      continue;
    }
    compareTree(root, dataDir + "\\" + it->second);
  }

  for (const std::string& folder : FoldersToWalk(config)) {
    if (events.stopped()) return discard();
    Step(events, folder);
    if (!IsPlainFolder(folder)) continue;  // gone: nothing can have been added there
    auto it = index.byRoot.find(ListingIndex::Key('F', folder));
    if (it == index.byRoot.end() || !PathExists(dataDir + "\\" + it->second)) {
      Report(events, folder, MonitorProblem::ListingMissing);
      ok = false;
      continue;
    }
    compareTree(folder, dataDir + "\\" + it->second);
  }

  for (const std::string& entry : config.registry) {
    if (events.stopped()) return discard();
    Step(events, entry);
    auto it = index.byRoot.find(ListingIndex::Key('R', entry));
    if (it == index.byRoot.end() || !PathExists(dataDir + "\\" + it->second)) {
      Report(events, entry, MonitorProblem::ListingMissing);
      ok = false;
      continue;
    }
    CompareResult r = CompareRegistry(entry, dataDir + "\\" + it->second, registry, events.stop);
    found.registry += r.added;
    if (r.unreadable) Report(events, it->second, MonitorProblem::UnreadableLines, r.unreadable);
    if (!r.ok) {
      Report(events, entry, events.stopped() ? MonitorProblem::WalkStopped : MonitorProblem::ResultNotWritten);
      ok = complete = false;
    }
  }

  if (config.systemFiles) {
    if (events.stopped()) return discard();
    Step(events, "");
    for (const SystemFile& file : SystemFiles()) {
      std::string current = FindSystemFile(file.fileName, config.systemFileFolders);
      if (current.empty()) continue;
      std::string base = temp + "\\" + file.base;
      long added = -1;
      if (CopyFileA(current.c_str(), (base + ".dog").c_str(), FALSE))
        added = AppendNewLines(current, dataDir + "\\" + file.base + ".pnt", base + ".chn");
      if (added < 0) {
        Report(events, current, MonitorProblem::ResultNotWritten);
        ok = complete = false;
      } else {
        found.systemLines += static_cast<size_t>(added);
      }
    }
  }
  if (!complete || events.stopped() || !WriteLines(temp + "\\" + kAnalysisEnd, {UnixSecondsText()})) return discard();
  if (counts) *counts = found;
  return ok;
}

}  // namespace uninstall
