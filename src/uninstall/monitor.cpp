#include "uninstall/monitor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// CRC-32 of IEEE 802.3 kept open (not yet complemented), so that a value's
// checksum continues from its key's text without building the value's text.
struct CrcTable {
  uint32_t entry[256];
  constexpr CrcTable() : entry() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};
constexpr CrcTable kCrc;
const uint32_t kCrcStart = 0xFFFFFFFFu;

uint32_t CrcMore(uint32_t crc, const char* text, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < size; ++i) crc = kCrc.entry[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Unsigned decimal of `value` into `out` (at least 10 chars); returns the length.
size_t Decimal(uint32_t value, char* out) {
  char digits[10];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

inline char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const uint32_t kFnvStart = 2166136261u;
inline uint32_t FnvLowered(uint32_t h, const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(LowerChar(text[i]))) * 16777619u;
  return h;
}

size_t TableSize(size_t count) {
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

// The checksums of a registry listing, for look-up by value (open addressing;
// slot value 0 marks an empty slot, a checksum 0 is kept aside).
class ChecksumSet {
public:
  explicit ChecksumSet(size_t count) : slots_(TableSize(count), 0), mask_(slots_.size() - 1) {}
  void insert(uint32_t value) {
    if (value == 0) {
      hasZero_ = true;
      return;
    }
    for (size_t i = Slot(value);; i = (i + 1) & mask_) {
      if (slots_[i] == value) return;
      if (slots_[i] == 0) {
        slots_[i] = value;
        return;
      }
    }
  }
  bool contains(uint32_t value) const {
    if (value == 0) return hasZero_;
    for (size_t i = Slot(value);; i = (i + 1) & mask_) {
      if (slots_[i] == value) return true;
      if (slots_[i] == 0) return false;
    }
  }

private:
  size_t Slot(uint32_t value) const { return static_cast<size_t>((value * 2654435769u) >> 7) & mask_; }
  std::vector<uint32_t> slots_;
  size_t mask_;
  bool hasZero_ = false;
};

// The lines of a file-system listing, lowered in place, for look-up ignoring
// case. Each slot points into the listing's own bytes: no copy per line.
class PathSet {
public:
  // `lowered` must outlive the set. Empty lines are counted, not held.
  PathSet(const std::string& lowered, size_t& emptyLines) : data_(lowered.data()) {
    slots_.assign(TableSize(static_cast<size_t>(std::count(lowered.begin(), lowered.end(), '\n'))), Entry());
    mask_ = slots_.size() - 1;
    ForEachLine(lowered, [&](std::string_view line) {
      if (line.empty()) {
        ++emptyLines;
        return;
      }
      Entry e;
      e.hash = FnvLowered(kFnvStart, line.data(), line.size());
      e.offset = static_cast<uint32_t>(line.data() - data_);
      e.length = static_cast<uint32_t>(line.size());
      size_t i = e.hash & mask_;
      while (slots_[i].length != 0) i = (i + 1) & mask_;
      slots_[i] = e;
    });
  }
  // Whether `loweredHead` + `tail` (`tail` in any case) is held; `hash` is
  // FnvLowered over the whole text.
  bool contains(uint32_t hash, std::string_view loweredHead, const char* tail, size_t tailSize) const {
    const size_t length = loweredHead.size() + tailSize;
    for (size_t i = hash & mask_; slots_[i].length != 0; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.hash != hash || e.length != length) continue;
      const char* held = data_ + e.offset;
      if (std::memcmp(held, loweredHead.data(), loweredHead.size()) != 0) continue;
      held += loweredHead.size();
      size_t k = 0;
      while (k < tailSize && held[k] == LowerChar(tail[k])) ++k;
      if (k == tailSize) return true;
    }
    return false;
  }

private:
  struct Entry {
    uint32_t hash = 0, offset = 0, length = 0;
  };
  const char* data_;
  std::vector<Entry> slots_;
  size_t mask_ = 0;
};

// Breadth-first walk below `root`. For each folder, v.folder(prefix) with the
// folder's path + "\"; then v.entry(name, size) for each entry in it, in the
// order the file system returns them. Only folders are copied into the queue.
template <class Visitor>
bool WalkTree(const std::string& root, Visitor& v, const std::atomic<bool>* stop) {
  std::deque<std::string> queue;
  queue.push_back(StripTrailingSlash(root));
  WIN32_FIND_DATAA data;
  std::string prefix;  // the folder's path + "\", then + "*" as the search pattern
  while (!queue.empty()) {
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    prefix.assign(queue.front());
    queue.pop_front();
    prefix += "\\*";
    win::FindHandle find(prefix.c_str(), data);
    if (!find) continue;
    prefix.pop_back();
    v.folder(prefix);
    do {
      const char* name = data.cFileName;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      const size_t size = std::strlen(name);
      v.entry(name, size);
      // A junction or link is listed but never entered: its target is not part of this tree.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        queue.emplace_back();
        std::string& next = queue.back();
        next.reserve(prefix.size() + size);
        next.assign(prefix);
        next.append(name, size);
      }
    } while (find.next(data));
  }
  return true;
}

// Breadth-first registry walk below `keyPath`: v.key(text) with each opened
// key's path text, then v.value(text, name, size) for each named value. No
// per-key query: the name buffers are made once, large enough for any name the
// registry allows, and grow if an answer says "more data" all the same.
template <class Visitor>
bool WalkKeys(HKEY hive, const std::string& keyPath, Visitor& v, const std::atomic<bool>* stop) {
  std::deque<std::string> queue;
  queue.push_back(keyPath);
  std::vector<char> name(16384);
  std::string open;  // the path text without its trailing "\"
  const REGSAM access = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
  while (!queue.empty()) {
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    std::string text = std::move(queue.front());
    queue.pop_front();
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\\') --end;
    open.assign(text, 0, end);
    HKEY raw = nullptr;
    if (RegOpenKeyExA(hive, open.c_str(), 0, access, &raw) != ERROR_SUCCESS)
      raw = open.size() >= 256 ? OpenRegistryPath(hive, text, access) : nullptr;  // too long to open at once
    win::RegKey key(raw);
    if (!key) continue;
    v.key(text);
    // Values: go on only after success or "more data" (a name longer than
    // the buffer gets a larger one once); any other answer ends the key, so a
    // key deleted meanwhile or one that fails every index cannot loop.
    bool grown = false;
    for (DWORD index = 0;;) {
      DWORD length = static_cast<DWORD>(name.size());
      LONG r = RegEnumValueA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_MORE_DATA && !grown) {
        name.resize(name.size() * 2);
        grown = true;
        continue;
      }
      if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) break;
      if (r == ERROR_SUCCESS && length > 0) v.value(text, name.data(), static_cast<size_t>(length));
      ++index;
      grown = false;
    }
    grown = false;
    for (DWORD index = 0;;) {
      DWORD length = static_cast<DWORD>(name.size());
      LONG r = RegEnumKeyExA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_MORE_DATA && !grown) {
        name.resize(name.size() * 2);
        grown = true;
        continue;
      }
      if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) break;
      if (r == ERROR_SUCCESS) {
        queue.emplace_back();
        std::string& next = queue.back();
        next.reserve(text.size() + length + 1);
        next.assign(text);
        next.append(name.data(), length);
        next += '\\';
      }
      ++index;
      grown = false;
    }
  }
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
  struct Visitor {
    const std::function<void(const std::string&)>& onEntry;
    std::string path;
    size_t prefixSize = 0;
    void folder(const std::string& prefix) {
      path.assign(prefix);
      prefixSize = prefix.size();
    }
    void entry(const char* name, size_t size) {
      path.resize(prefixSize);
      path.append(name, size);
      onEntry(path);
    }
  } v{onEntry, {}, 0};
  return WalkTree(root, v, stop);
}

bool WalkRegistry(HKEY hive, const std::string& keyPath, const std::function<void(const std::string&)>& onKey,
                  const std::function<void(const std::string&, const std::string&)>& onValue,
                  const std::atomic<bool>* stop) {
  struct Visitor {
    const std::function<void(const std::string&)>& onKey;
    const std::function<void(const std::string&, const std::string&)>& onValue;
    std::string valueName;
    void key(const std::string& text) { onKey(text); }
    void value(const std::string& text, const char* name, size_t size) {
      valueName.assign(name, size);
      onValue(text, valueName);
    }
  } v{onKey, onValue, {}};
  return WalkKeys(hive, keyPath, v, stop);
}

bool WriteFolderListing(const std::string& root, const std::string& listing, const std::atomic<bool>* stop) {
  bool ok = false;
  const std::string part = listing + kPartSuffix;
  {
    LineWriter out;
    if (out.open(part, false)) {
      // Each line goes straight into the writer's buffer as folder + name.
      struct Visitor {
        LineWriter& out;
        std::string_view prefix;
        void folder(const std::string& p) { prefix = p; }
        void entry(const char* name, size_t size) { out.line(prefix, std::string_view(name, size)); }
      } v{out, {}};
      try {
        ok = WalkTree(root, v, stop);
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
      // The key's checksum is kept open: each value's continues from it with
      // "]" + name, so no value text is ever built.
      struct Visitor {
        LineWriter& out;
        uint32_t keyCrc = kCrcStart;
        char digits[12];
        void write(uint32_t crc) { out.line(std::string_view(digits, Decimal(crc, digits))); }
        void key(const std::string& text) {
          keyCrc = CrcMore(kCrcStart, text.data(), text.size());
          write(~keyCrc);
        }
        void value(const std::string&, const char* name, size_t size) {
          write(~CrcMore(CrcMore(keyCrc, "]", 1), name, size));
        }
      } v{out};
      try {
        ok = WalkKeys(hive, keyPath, v, stop);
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
    // listing holds it nowhere, whatever order either side has. The set
    // points into the lowered listing itself, and each entry is looked up as
    // its folder's lowered path (made once per folder) + its name: no copy
    // per entry.
    LowerInPlace(bytes);
    const PathSet known(bytes, r.unreadable);
    struct Visitor {
      const PathSet& known;
      const std::vector<std::string>& excludedFolders;
      LineWriter& out;
      CompareResult& r;
      std::string_view prefix;
      std::string loweredPrefix, path;
      uint32_t prefixHash = kFnvStart;
      void folder(const std::string& p) {
        prefix = p;
        loweredPrefix.assign(p);
        LowerInPlace(loweredPrefix);
        prefixHash = FnvLowered(kFnvStart, p.data(), p.size());
      }
      void entry(const char* name, size_t size) {
        if (known.contains(FnvLowered(prefixHash, name, size), loweredPrefix, name, size)) return;
        path.assign(prefix.data(), prefix.size());
        path.append(name, size);
        if (IsExcludedPath(path, excludedFolders)) return;
        out.line(path);
        ++r.added;
      }
    } v{known, excludedFolders, out, r, {}, {}, {}, kFnvStart};
    bool walked = WalkTree(root, v, stop);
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
    // The listing's checksums, for look-up by content.
    ChecksumSet known(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    ForEachLine(bytes, [&](std::string_view line) {
      uint32_t value = 0;
      if (ParseChecksum(line, value))
        known.insert(value);
      else
        ++r.unreadable;
    });
    std::string().swap(bytes);
    // As in the listing, a value's checksum continues from its key's; the
    // text of an item is built only when it is new.
    struct Visitor {
      const ChecksumSet& known;
      LineWriter& out;
      CompareResult& r;
      std::string prefix, item;
      uint32_t keyCrc = kCrcStart;
      void key(const std::string& text) {
        keyCrc = CrcMore(kCrcStart, text.data(), text.size());
        if (known.contains(~keyCrc) || IsExcludedRegistryText(text)) return;
        item.assign(text);
        item += ']';
        out.line(prefix, item);
        ++r.added;
      }
      void value(const std::string& text, const char* name, size_t size) {
        if (known.contains(~CrcMore(CrcMore(keyCrc, "]", 1), name, size))) return;
        item.assign(text);
        item += ']';
        item.append(name, size);
        if (IsExcludedRegistryText(item)) return;
        out.line(prefix, item);
        ++r.added;
      }
    } v{known, out, r, "[" + hiveName + "\\", {}, kCrcStart};
    bool walked = WalkKeys(hive, keyPath, v, stop);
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
