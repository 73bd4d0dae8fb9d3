#include "scanfiles/remove_engine.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include <map>

#include "scanfiles/paths.h"
#include "ui/files.h"
#include "ui/helpers.h"

namespace scanfiles {
namespace {

constexpr FILEOP_FLAGS kQuiet = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

size_t Depth(const std::string& path) {
  return static_cast<size_t>(std::count(path.begin(), path.end(), '\\'));
}

// The file is still the one that was found. A file in use is left to the
// operation itself, which fails on it (counted as failed, the row stays).
Outcome CheckFile(const std::string& path, const Find& find) {
  WIN32_FILE_ATTRIBUTE_DATA now;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &now)) return Outcome::Skipped;
  if (now.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return Outcome::Skipped;
  uint64_t size = (static_cast<uint64_t>(now.nFileSizeHigh) << 32) | now.nFileSizeLow;
  if (size != find.size || CompareFileTime(&now.ftLastWriteTime, &find.lastWrite) != 0)
    return Outcome::Skipped;
  return Outcome::Removed;  // may go
}

Outcome CheckFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return Outcome::Skipped;
  return FolderIsEmpty(path) ? Outcome::Removed : Outcome::Skipped;
}

// No folder on the way to `path` is a reparse point: a folder swapped for a
// junction since the search would lead the removal somewhere else. The search
// never enters one, so a found item has none below its search root. `checked`
// remembers the last folder found plain, so the items of one folder, which
// come one after another, cost one look.
PathRefusal WayRefusal(const std::string& path, std::string& checked) {
  size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return PathRefusal::None;
  // Compared in place: no copy of the parent for the items of a folder already looked at.
  if (slash == checked.size() && path.compare(0, slash, checked) == 0) return PathRefusal::None;
  std::string parent = path.substr(0, slash);
  // The first folder looked at: the one below "C:\" or below "\\server\share\".
  size_t start = 3;
  if (parent.compare(0, 2, "\\\\") == 0) {
    start = parent.find('\\', 2);
    if (start != std::string::npos) start = parent.find('\\', start + 1);
    if (start == std::string::npos) return PathRefusal::None;  // directly in the share
    ++start;
  } else if (parent.size() <= 2) {
    return PathRefusal::None;  // directly in a drive root
  }
  for (size_t i = parent.find('\\', start); ; i = parent.find('\\', i + 1)) {
    std::string folder = i == std::string::npos ? parent : parent.substr(0, i);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathRefusal::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathRefusal::OutsideTree;
    if (i == std::string::npos) break;
  }
  checked = std::move(parent);
  return PathRefusal::None;
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MoveInto(const std::string& path, bool isFolder, const std::string& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = FreeNameIn(folder, NameOf(path));
    if (name.empty()) return false;
    std::string destination = JoinPath(folder, name);
    if (MoveFileExA(path.c_str(), destination.c_str(), MOVEFILE_COPY_ALLOWED)) return true;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;  // taken meanwhile
    if (!isFolder || error != ERROR_NOT_SAME_DEVICE) return false;
    // An empty folder on another volume: make its twin there and drop it here.
    if (!CreateDirectoryA(destination.c_str(), nullptr)) return false;
    if (RemoveDirectoryA(path.c_str())) return true;
    RemoveDirectoryA(destination.c_str());
    return false;
  }
  return false;
}

bool Act(const std::string& path, bool isFolder, RemoveMode mode, const std::string& folder) {
  switch (mode) {
    case RemoveMode::RecycleBin:
      return FileOp(path.c_str(), FO_DELETE, FOF_ALLOWUNDO | kQuiet);
    case RemoveMode::Delete:
      // A folder is removed only while empty: RemoveDirectory never recurses.
      return isFolder ? RemoveDirectoryA(path.c_str()) != 0 : FileOp(path.c_str(), FO_DELETE, kQuiet);
    case RemoveMode::MoveToFolder:
      return MoveInto(path, isFolder, folder);
    case RemoveMode::None:
      break;
  }
  return false;
}

}  // namespace

std::string FreeNameIn(const std::string& folder, const std::string& name) {
  size_t dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = n == 1 ? name : stem + " (" + std::to_string(n) + ")" + ext;
    std::string full = JoinPath(folder, candidate);
    if (!PathFitsAnsi(full)) return std::string();
    if (!PathExists(full)) return candidate;
  }
  return std::string();
}

RemoveSummary RemoveFinds(const std::vector<Find>& items, RemoveMode mode,
                          const std::string& moveFolder, const RemoveCallback& onItem,
                          const std::atomic<bool>* stop) {
  RemoveSummary summary;
  summary.outcomes.assign(items.size(), Outcome::NotTried);
  summary.reasons.assign(items.size(), PathRefusal::None);
  if (mode == RemoveMode::None) {
    summary.status = RemoveStatus::NoOperation;
    return summary;
  }
  if (mode == RemoveMode::MoveToFolder) {
    DWORD attributes = moveFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(moveFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      summary.status = RemoveStatus::NoMoveFolder;
      return summary;
    }
  }

  // Files in list order, then folders deepest first.
  std::vector<size_t> order;
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].isFolder) order.push_back(i);
  size_t firstFolder = order.size();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].isFolder) order.push_back(i);
  std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(firstFolder), order.end(),
                   [&](size_t a, size_t b) {
                     return Depth(WithoutTrailingSlash(items[a].path)) >
                            Depth(WithoutTrailingSlash(items[b].path));
                   });

  std::string plainFolder;
  std::map<std::string, PathGuard> guards;  // one per searched tree
  for (size_t index : order) {
    if (stop && stop->load(std::memory_order_relaxed)) {
      summary.status = RemoveStatus::Stopped;
      break;
    }
    const Find& item = items[index];
    std::string path = WithoutTrailingSlash(item.path);
    Outcome outcome = Outcome::Skipped;
    PathRefusal why = PathRefusal::None;
    if (PathFitsAnsi(path)) {
      why = WayRefusal(path, plainFolder);
      if (why == PathRefusal::None) {
        // What the path really names, just before it is touched.
        auto guard = guards.find(item.root);
        if (guard == guards.end()) guard = guards.emplace(item.root, PathGuard(item.root)).first;
        why = guard->second.Check(path);
      }
      if (why == PathRefusal::None && item.isFolder && IsOrHoldsSystemFolder(path)) why = PathRefusal::SystemFolder;
      switch (why) {
        case PathRefusal::None:
          outcome = item.isFolder ? CheckFolder(path) : CheckFile(path, item);
          break;
        case PathRefusal::Missing:
        case PathRefusal::CannotOpen:
          outcome = Outcome::Skipped;
          break;
        case PathRefusal::Link:
        case PathRefusal::OutsideTree:
        case PathRefusal::SystemFolder:
          outcome = Outcome::Refused;
          break;
      }
    }
    if (outcome == Outcome::Removed) {
      // A call that reports failure is checked: what counts is whether the
      // item left its place.
      if (!Act(path, item.isFolder, mode, moveFolder) && PathExists(path)) outcome = Outcome::Failed;
    }
    if (why != PathRefusal::Missing) summary.reasons[index] = why;
    summary.outcomes[index] = outcome;
    switch (outcome) {
      case Outcome::Removed:
        ++summary.removed;
        if (!item.isFolder) summary.bytesRemoved += item.size;
        break;
      case Outcome::Skipped: ++summary.skipped; break;
      case Outcome::Refused: ++summary.refused; break;
      case Outcome::Failed: ++summary.failed; break;
      case Outcome::NotTried: break;
    }
    if (onItem) onItem(index, outcome);
  }
  return summary;
}

}  // namespace scanfiles
