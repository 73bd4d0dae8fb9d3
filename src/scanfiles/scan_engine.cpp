#include "scanfiles/scan_engine.h"

#include <objbase.h>
#include <shlobj.h>

#include <cctype>
#include <deque>
#include <unordered_set>

#include "scanfiles/paths.h"
#include "ui/file_identity.h"
#include "ui/helpers.h"
#include "ui/win32_handles.h"

namespace scanfiles {
namespace {

bool StopRequested(const std::atomic<bool>* stop) {
  return stop && stop->load(std::memory_order_relaxed);
}

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsReparse(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

uint64_t SizeOf(const WIN32_FIND_DATAA& data) {
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A file that opens for reading; folders do not.
bool OpensForReading(const std::string& path) {
  win::Handle file(CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

std::string SpecialFolder(int csidl) {
  char buf[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) return std::string();
  return buf;
}

// One entry of a folder listing, as the walks keep it.
struct Entry {
  std::string name;
  DWORD attributes;
  uint64_t size;
  FILETIME lastWrite;
};

// Lists `folder` once ("folder\*"), without "." and "..". False when it cannot
// be listed (missing, denied, or a pattern too long for the ANSI calls).
bool ListFolder(const std::string& folder, std::vector<Entry>& entries) {
  entries.clear();
  std::string pattern = JoinPath(folder, "*");
  if (!PathFitsAnsi(pattern)) return false;
  WIN32_FIND_DATAA data;
  win::FindHandle find(pattern.c_str(), data);
  if (!find) return false;
  do {
    if (IsDots(data.cFileName)) continue;
    entries.push_back({data.cFileName, data.dwFileAttributes, SizeOf(data), data.ftLastWriteTime});
  } while (find.next(data));
  return true;
}

// "X:" or "X:\" of a drive that maps the host's whole file system.
bool IsHostRoot(const std::string& root) {
  std::string trimmed = WithoutTrailingSlash(root);
  if (trimmed.size() == 3) trimmed.pop_back();
  return trimmed.size() == 2 && trimmed[1] == ':' && IsHostRootDrive(trimmed[0]);
}

bool Wildcard(const char* name, const char* mask);

// The mask test over a name and a mask already lowered by the caller, who
// lowers each name of a folder once for all masks.
bool LoweredNameMatchesMask(const std::string& lowerName, const char* longName, const std::string& lowerMask,
                            const char* mask) {
  if (lowerMask.empty()) return false;
  bool matched = lowerMask == "*.*" || Wildcard(lowerName.c_str(), lowerMask.c_str());
  return matched && ExtensionLengthMatches(longName, mask);
}

// The search's shared state: the sink, the stop flag, the rows already listed
// (lower-cased paths, so the duplicate check stays linear) and the totals.
class Search {
public:
  Search(const SearchSettings& settings, SearchSink& sink, const std::atomic<bool>* stop)
      : settings_(settings), sink_(sink), stop_(stop) {}

  SearchResult Run();

private:
  bool Stopped() {
    if (!result_.stopped && StopRequested(stop_)) result_.stopped = true;
    return result_.stopped;
  }
  // Lists a find unless a row with the same path exists already.
  void Report(Find find);
  // The same with the path in lower case already at hand (the duplicate key).
  void ReportKeyed(Find find, std::string lowerPath);
  bool AlreadyListed(const std::string& path) const { return listed_.count(LowerCopy(path)) != 0; }
  // The exclusion test over a path already in lower case.
  bool IsExcludedLowered(const std::string& lowerPath) const;

  void LogFiles();
  void EmptyFoldersDirect(const std::string& root, const std::string& label, Stage stage);
  void EmptyFoldersRecursive(const std::string& root, const std::string& label);
  void JunkFolder(const JunkFolderRow& row);
  void MaskWalk(const std::string& root);
  void MasksInFolder(const std::string& root, const std::string& folder, const std::vector<Entry>& entries);

  const SearchSettings& settings_;
  SearchSink& sink_;
  const std::atomic<bool>* stop_;
  SearchResult result_;
  std::unordered_set<std::string> listed_;
  std::vector<const MaskRow*> masks_;  // checked masks, last row first
  std::vector<std::string> lowerMasks_;  // masks_ in lower case, same order
  std::vector<std::string> lowerNames_;  // the current folder's names in lower case
  std::vector<std::string> lowerExclusions_;  // checked exclusion texts in lower case, last row first
};

void Search::Report(Find find) {
  std::string key = LowerCopy(find.path);
  ReportKeyed(std::move(find), std::move(key));
}

void Search::ReportKeyed(Find find, std::string lowerPath) {
  if (!listed_.insert(std::move(lowerPath)).second) return;
  if (!find.isFolder) result_.totalBytes += find.size;
  ++result_.finds;
  sink_.OnFind(find);
}

bool Search::IsExcludedLowered(const std::string& lowerPath) const {
  for (const std::string& text : lowerExclusions_)
    if (lowerPath.find(text) != std::string::npos) return true;
  return false;
}

void Search::LogFiles() {
  const std::string& windows = settings_.folders.windows;
  if (windows.empty()) return;
  std::vector<Entry> entries;
  if (!ListFolder(windows, entries)) return;
  for (const Entry& e : entries) {
    if (IsDirectory(e.attributes) || IsReparse(e.attributes)) continue;
    if (!NameMatchesMask(e.name.c_str(), "*.log")) continue;
    std::string path = JoinPath(windows, e.name);
    if (!PathFitsAnsi(path)) { ++result_.longPathsSkipped; continue; }
    if (!OpensForReading(path)) continue;
    Report({path, settings_.logFilesLabel, false, e.size, e.lastWrite, Stage::LogFiles, windows});
  }
}

void Search::EmptyFoldersDirect(const std::string& root, const std::string& label, Stage stage) {
  if (root.empty()) return;
  std::vector<Entry> entries;
  if (!ListFolder(root, entries)) return;
  for (const Entry& e : entries) {
    if (!IsDirectory(e.attributes) || IsReparse(e.attributes)) continue;
    if (lstrcmpiA(e.name.c_str(), "temp") == 0) continue;
    std::string path = JoinPath(root, e.name);
    if (!PathFitsAnsi(path)) { ++result_.longPathsSkipped; continue; }
    if (FolderIsEmpty(path)) Report({path, label, true, 0, {}, stage, root});
  }
}

void Search::EmptyFoldersRecursive(const std::string& root, const std::string& label) {
  if (root.empty()) return;
  DWORD rootAttributes = GetFileAttributesA(root.c_str());
  if (rootAttributes == INVALID_FILE_ATTRIBUTES || !IsDirectory(rootAttributes) ||
      IsReparse(rootAttributes))
    return;
  // The whole subtree breadth first; then the deepest folders are looked at first.
  std::vector<std::string> tree{root};
  std::vector<Entry> entries;
  for (size_t i = 0; i < tree.size(); ++i) {
    if (!ListFolder(tree[i], entries)) continue;
    for (const Entry& e : entries) {
      if (!IsDirectory(e.attributes) || IsReparse(e.attributes)) continue;
      std::string path = JoinPath(tree[i], e.name);
      if (!PathFitsAnsi(path)) { ++result_.longPathsSkipped; continue; }
      tree.push_back(std::move(path));
    }
  }
  std::string userStartup = LowerCopy(WithoutTrailingSlash(settings_.folders.userStartup));
  std::string commonStartup = LowerCopy(WithoutTrailingSlash(settings_.folders.commonStartup));
  // The Start Menu folder itself is never listed: only folders inside it.
  for (size_t i = tree.size(); i-- > 1;) {
    std::string lower = LowerCopy(tree[i]);
    if (lower == userStartup || lower == commonStartup) continue;
    if (FolderIsEmpty(tree[i])) Report({tree[i], label, true, 0, {}, Stage::StartMenu, root});
  }
}

void Search::JunkFolder(const JunkFolderRow& row) {
  JunkRefusal why = CheckJunkFolder(row.path);
  if (why != JunkRefusal::None) {
    SkippedJunkFolder skipped{row.path, why};
    result_.skippedJunkFolders.push_back(skipped);
    sink_.OnJunkFolderSkipped(skipped);
    return;
  }
  std::string reason = row.description;
  if (!reason.empty() && reason[0] == '*') reason.erase(0, reason.size() < 2 ? reason.size() : 2);

  std::string top = row.path;
  if (top.back() != '\\') top += '\\';
  sink_.OnFolder(top);
  std::deque<std::string> queue{top};
  std::vector<Entry> entries;
  while (!queue.empty()) {
    std::string folder = std::move(queue.front());
    queue.pop_front();
    if (!ListFolder(folder, entries)) continue;
    for (const Entry& e : entries) {
      if (Stopped()) return;
      if (IsReparse(e.attributes)) continue;  // neither listed nor entered
      std::string path = folder + e.name;
      if (IsDirectory(e.attributes)) {
        path += '\\';
        if (!PathFitsAnsi(path)) { ++result_.longPathsSkipped; continue; }
        queue.push_back(path);
        Report({path, reason, true, 0, {}, Stage::JunkFolders, top});
      } else {
        if (!PathFitsAnsi(path)) { ++result_.longPathsSkipped; continue; }
        if (!OpensForReading(path)) continue;
        Report({path, reason, false, e.size, e.lastWrite, Stage::JunkFolders, top});
      }
    }
  }
}

void Search::MasksInFolder(const std::string& root, const std::string& folder, const std::vector<Entry>& entries) {
  lowerNames_.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    lowerNames_[i].assign(entries[i].name);
    if (!lowerNames_[i].empty()) CharLowerBuffA(&lowerNames_[i][0], static_cast<DWORD>(lowerNames_[i].size()));
  }
  // Each find's lower-case path, the key of the duplicate check and of the
  // exclusion test, is the lowered folder joined to the lowered name.
  const std::string lowerFolder = JoinPath(LowerCopy(folder), std::string());
  for (size_t m = 0; m < masks_.size(); ++m) {
    const MaskRow* mask = masks_[m];
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (IsDirectory(e.attributes) || IsReparse(e.attributes)) continue;
      if (!LoweredNameMatchesMask(lowerNames_[i], e.name.c_str(), lowerMasks_[m], mask->mask.c_str())) continue;
      std::string path = JoinPath(folder, e.name);
      if (!PathFitsAnsi(path)) { ++result_.longPathsSkipped; continue; }
      std::string lowerPath = lowerFolder + lowerNames_[i];
      if (IsExcludedLowered(lowerPath) || listed_.count(lowerPath) != 0) continue;
      if (!OpensForReading(path)) continue;
      ReportKeyed({path, mask->mask, false, e.size, e.lastWrite, Stage::Masks, root}, std::move(lowerPath));
    }
  }
}

void Search::MaskWalk(const std::string& root) {
  // Breadth first: each folder is searched when it is met, so the root's
  // subfolders come before their own subfolders.
  std::deque<std::string> queue{root};
  std::vector<Entry> entries;
  bool first = true;
  while (!queue.empty()) {
    if (Stopped()) return;
    std::string folder = std::move(queue.front());
    queue.pop_front();
    if (!first) sink_.OnFolder(folder);
    first = false;
    if (!ListFolder(folder, entries)) continue;
    MasksInFolder(root, folder, entries);
    for (const Entry& e : entries) {
      if (!IsDirectory(e.attributes) || IsReparse(e.attributes)) continue;
      if (FindNoCase(e.name.c_str(), "RECYCLE")) continue;
      std::string path = JoinPath(folder, e.name);
      // A folder whose listing pattern would not fit cannot hold a listable file.
      if (!PathFitsAnsi(path + "\\*")) { ++result_.longPathsSkipped; continue; }
      queue.push_back(std::move(path));
    }
  }
}

SearchResult Search::Run() {
  for (auto it = settings_.masks.rbegin(); it != settings_.masks.rend(); ++it)
    if (it->checked && !it->mask.empty()) {
      masks_.push_back(&*it);
      lowerMasks_.push_back(LowerCopy(it->mask));
    }
  for (auto it = settings_.exclusions.rbegin(); it != settings_.exclusions.rend(); ++it)
    if (it->checked && !it->text.empty()) lowerExclusions_.push_back(LowerCopy(it->text));

  // The option stages do not look at the stop flag.
  if (settings_.logFiles) {
    sink_.OnStage(Stage::LogFiles);
    LogFiles();
  }
  if (settings_.startMenu) {
    sink_.OnStage(Stage::StartMenu);
    EmptyFoldersRecursive(settings_.folders.userStartMenu, settings_.startMenuLabel);
    if (LowerCopy(settings_.folders.commonStartMenu) != LowerCopy(settings_.folders.userStartMenu))
      EmptyFoldersRecursive(settings_.folders.commonStartMenu, settings_.startMenuLabel);
  }
  if (settings_.programFiles) {
    sink_.OnStage(Stage::ProgramFiles);
    EmptyFoldersDirect(settings_.folders.programFiles, settings_.programFilesLabel, Stage::ProgramFiles);
  }
  if (settings_.windowsFolder) {
    sink_.OnStage(Stage::WindowsFolder);
    EmptyFoldersDirect(settings_.folders.windows, settings_.windowsFolderLabel, Stage::WindowsFolder);
  }
  if (settings_.junkFolders) {
    sink_.OnStage(Stage::JunkFolders);
    for (const JunkFolderRow& row : settings_.junk) {
      if (Stopped()) return result_;
      if (row.checked && !row.path.empty()) JunkFolder(row);
    }
    if (Stopped()) return result_;
  }
  sink_.OnProgressStep();
  if (!masks_.empty()) {
    sink_.OnStage(Stage::Masks);
    for (const std::string& root : settings_.roots) {
      if (Stopped()) return result_;
      if (!IsHostRoot(root)) MaskWalk(root);
      if (Stopped()) return result_;
      sink_.OnProgressStep();
    }
  }
  return result_;
}

// '*' and '?' over lower-cased texts, iterative with one back-track point.
bool Wildcard(const char* name, const char* mask) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*mask == '*') {
      star = mask++;
      resume = name;
    } else if (*mask == '?' || *mask == *name) {
      ++mask;
      ++name;
    } else if (star) {
      mask = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == '\0';
}

// COM for the shell-link object, on the calling thread.
class ComScope {
public:
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() { if (ok_) CoUninitialize(); }
private:
  bool ok_;
};

template <class T>
class ComPtr {
public:
  ~ComPtr() { if (p_) p_->Release(); }
  T* operator->() const { return p_; }
  void** put() { return reinterpret_cast<void**>(&p_); }
  explicit operator bool() const { return p_ != nullptr; }
private:
  T* p_ = nullptr;
};

}  // namespace

SystemFolders SystemFolders::FromSystem() {
  SystemFolders f;
  char buf[MAX_PATH] = {};
  if (GetWindowsDirectoryA(buf, MAX_PATH)) f.windows = buf;
  f.programFiles = SpecialFolder(CSIDL_PROGRAM_FILES);
  f.userStartMenu = SpecialFolder(CSIDL_STARTMENU);
  f.commonStartMenu = SpecialFolder(CSIDL_COMMON_STARTMENU);
  f.userStartup = SpecialFolder(CSIDL_STARTUP);
  f.commonStartup = SpecialFolder(CSIDL_COMMON_STARTUP);
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_RECENT, CSIDL_APPDATA}) {
    std::string path = SpecialFolder(csidl);
    if (!path.empty()) f.shortcutRoots.push_back(path);
  }
  return f;
}

SearchResult RunSearch(const SearchSettings& settings, SearchSink& sink, const std::atomic<bool>* stop) {
  Search search(settings, sink, stop);
  return search.Run();
}

bool NameMatchesMask(const char* longName, const char* mask) {
  if (!longName || !mask || !*mask) return false;
  return LoweredNameMatchesMask(LowerCopy(longName), longName, LowerCopy(mask), mask);
}

bool IsExcluded(const std::string& path, const std::vector<ExclusionRow>& exclusions) {
  std::string lower;
  for (auto it = exclusions.rbegin(); it != exclusions.rend(); ++it) {
    if (!it->checked || it->text.empty()) continue;
    if (lower.empty()) lower = LowerCopy(path);
    if (lower.find(LowerCopy(it->text)) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The folders a junk folder must neither be nor contain, in comparable form:
// the text test for folders that do not exist (yet); existing ones are
// compared by identity.
const std::vector<std::string>& ProtectedFolders() {
  static const std::vector<std::string> folders = [] {
    std::vector<std::string> out;
    for (const std::string& path : SystemFolderPaths()) out.push_back(ComparableFolder(path));
    return out;
  }();
  return folders;
}

}  // namespace

JunkRefusal CheckJunkFolder(const std::string& typed) {
  if (!PathFitsAnsi(typed)) return JunkRefusal::TooLong;
  // "\\?\C:\x" is "C:\x": the prefix must not hide what the folder is.
  const std::string path = WithoutLongPathPrefix(typed);
  bool driveForm = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                   path[1] == ':' && path[2] == '\\';
  bool shareForm = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  if (!driveForm && !shareForm) return JunkRefusal::NotAbsolute;
  std::string folder = ComparableFolder(path);
  if (folder.size() <= 2) return JunkRefusal::DriveRoot;  // "c:"
  if (shareForm) {
    // "\\server\share" is the root of a share.
    size_t slashes = 0;
    for (size_t i = 2; i < folder.size(); ++i) slashes += folder[i] == '\\';
    if (slashes <= 1) return JunkRefusal::DriveRoot;
  }
  // By identity: another drive letter, a short name or any other spelling of
  // a drive root or a system folder is the same folder.
  if (IsDriveRootPath(path)) return JunkRefusal::DriveRoot;
  if (IsOrHoldsSystemFolder(path)) return JunkRefusal::CoversSystemFolder;
  for (const std::string& guarded : ProtectedFolders())
    if (IsSameOrBelow(guarded, folder)) return JunkRefusal::CoversSystemFolder;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && IsReparse(attributes)) return JunkRefusal::ReparsePoint;
  return JunkRefusal::None;
}

bool FolderIsEmpty(const std::string& path) {
  std::string pattern = JoinPath(path, "*");
  if (!PathFitsAnsi(pattern)) return false;
  WIN32_FIND_DATAA data;
  win::FindHandle find(pattern.c_str(), data);
  if (!find) return false;
  do {
    if (!IsDots(data.cFileName)) return false;
  } while (find.next(data));
  return true;
}

bool ReadStoredTarget(const std::string& linkPath, std::string& target) {
  target.clear();
  ComScope com;
  ComPtr<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.put())))
    return false;
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return false;
  int wideLength = MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, nullptr, 0);
  if (wideLength <= 0) return false;
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, &wide[0], wideLength);
  if (FAILED(file->Load(wide.c_str(), STGM_READ))) return false;
  char stored[MAX_PATH] = {};
  // The raw path is what the link holds; nothing is searched for or resolved.
  if (link->GetPath(stored, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK || !stored[0]) return true;
  target = stored;
  if (target.find('%') != std::string::npos) {
    char expanded[MAX_PATH] = {};
    DWORD got = ExpandEnvironmentStringsA(stored, expanded, MAX_PATH);
    if (got && got <= MAX_PATH) target = expanded;
  }
  return true;
}

bool ShortcutIsBroken(const std::string& linkPath, std::string& target) {
  if (!ReadStoredTarget(linkPath, target) || target.size() < 3) return false;
  if (!std::isalpha(static_cast<unsigned char>(target[0])) || target[1] != ':' || target[2] != '\\')
    return false;
  if (!PathFitsAnsi(target)) return false;
  char root[4] = {target[0], ':', '\\', 0};
  if (GetDriveTypeA(root) != DRIVE_FIXED) return false;
  if (GetFileAttributesA(root) == INVALID_FILE_ATTRIBUTES) return false;
  if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

ShortcutResult RunShortcutSearch(const std::vector<std::string>& roots, ShortcutSink& sink,
                                 const std::atomic<bool>* stop) {
  ShortcutResult result;
  ComScope com;  // one apartment for every link of the walk
  // A drive without a medium must not raise the system's error box.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  std::vector<Entry> entries;
  for (const std::string& root : roots) {
    if (IsHostRoot(root)) continue;
    std::deque<std::string> queue{root};
    bool first = true;
    while (!queue.empty() && !result.stopped) {
      if (StopRequested(stop)) { result.stopped = true; break; }
      std::string folder = std::move(queue.front());
      queue.pop_front();
      if (!first) sink.OnFolder(folder);
      first = false;
      if (!ListFolder(folder, entries)) continue;
      for (const Entry& e : entries) {
        if (IsDirectory(e.attributes) || IsReparse(e.attributes)) continue;
        if (!NameMatchesMask(e.name.c_str(), "*.lnk")) continue;
        if (StopRequested(stop)) { result.stopped = true; break; }
        std::string path = JoinPath(folder, e.name);
        if (!PathFitsAnsi(path)) { ++result.longPathsSkipped; continue; }
        std::string target;
        if (ShortcutIsBroken(path, target)) {
          ++result.broken;
          sink.OnBroken({path, target});
        }
      }
      for (const Entry& e : entries) {
        if (!IsDirectory(e.attributes) || IsReparse(e.attributes)) continue;
        if (FindNoCase(e.name.c_str(), "RECYCLE")) continue;
        std::string path = JoinPath(folder, e.name);
        if (!PathFitsAnsi(path + "\\*")) { ++result.longPathsSkipped; continue; }
        queue.push_back(std::move(path));
      }
    }
    if (result.stopped) break;
  }
  SetErrorMode(oldMode);
  return result;
}

}  // namespace scanfiles
