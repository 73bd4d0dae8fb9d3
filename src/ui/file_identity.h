#pragma once
// What a path really is, before anything is deleted, moved or recycled.
//
// Text says little about a file: under Wine a symbolic link to a file looks
// like a plain file (and deleting or recycling it acts on its target), and one
// folder can be reached as "\\?\C:\...", through a second drive letter or by
// its short name. These helpers open the item, ask the system for its final
// path where the system offers that (GetFinalPathNameByHandleW, looked up at
// run time; without it only the attribute check is left), and compare folders
// by identity: the volume serial number and the file index.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share\x" -> "\\server\share\x"; any
// other text unchanged.
std::string WithoutLongPathPrefix(const std::string& path);

// One file or folder: the serial number of its volume and its file index.
struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity& o) const {
    return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
  bool operator<(const FileIdentity& o) const {
    if (volume != o.volume) return volume < o.volume;
    if (indexHigh != o.indexHigh) return indexHigh < o.indexHigh;
    return indexLow < o.indexLow;
  }
};

// The identity of what `path` names (any spelling; links followed). False
// when it cannot be opened.
bool GetFileIdentity(const std::string& path, FileIdentity& identity);

// True when the system offers the final path of an open file.
bool FinalPathsAvailable();

// Why an item must not be deleted, moved or recycled.
enum class PathRefusal {
  None,          // the item is what its path says, inside the tree
  Missing,       // nothing is there (not a refusal: the item is gone)
  CannotOpen,    // the folder lists the name, but it cannot be opened by it
                 // (a trailing dot or space, "?" or "*", or access denied)
  Link,          // the item is a link of some kind: a reparse point, or its
                 // final path is not its own
  OutsideTree,   // not below the tree, or a folder on the way is a link
  SystemFolder,  // a drive root, or a folder no removal may take (see below)
};

// Checks items against the folder tree they were found in or recorded under.
// Folders on the way are looked at once and remembered, so the items of one
// folder, which come one after another, cost about one look each.
class PathGuard {
public:
  // `tree`: the folder the items were found in ("C:" or "C:\" for a whole
  // drive); empty: each item's own drive root.
  explicit PathGuard(std::string tree = std::string());

  // What stands against acting on `path` (a trailing "\" is ignored). Only
  // None allows the action.
  PathRefusal Check(const std::string& path);

private:
  struct Folder {
    bool ok = false;          // the folder is itself (no link)
    PathRefusal why = PathRefusal::None;
    std::wstring final;       // its final path, upper case, without "\\?\" and trailing "\"
  };
  // The verdict on one component, given its parent's final path.
  PathRefusal CheckComponent(const std::string& path, const std::wstring& parentFinal, bool isItem,
                             std::wstring& final);
  const Folder& TreeRoot(const std::string& root);

  std::string tree_;
  std::map<std::string, Folder> roots_;    // lower-case tree root -> its check
  std::map<std::string, Folder> folders_;  // lower-case folder -> its check (emptied when large)
};

// ---- folders no removal may take ---------------------------------------------

// The Windows folder, the system folders, Program Files (and its common
// files), the folder of the profiles, the user's profile with its Documents,
// Desktop, pictures, music, videos, favourites, application data and Start
// Menu, and the common ones: the paths the system reports, read once.
const std::vector<std::string>& SystemFolderPaths();

// A drive root ("C:\", "\\server\share"), in any spelling.
bool IsDriveRootPath(const std::string& path);
// `path` is a drive root or one of the system folders, compared by identity.
bool IsSystemFolder(const std::string& path);
// `path` is a drive root, a system folder or a folder that holds one.
bool IsOrHoldsSystemFolder(const std::string& path);
// `path` lies inside the Windows folder (its own folders compared by identity).
bool IsInsideWindowsFolder(const std::string& path);

// The same for many paths: each folder is looked at once.
class WindowsFolderTest {
public:
  bool Inside(const std::string& path);

private:
  bool FolderInside(const std::string& folder);
  std::map<std::string, bool> folders_;  // lower-case folder -> is or lies inside the Windows folder
};
