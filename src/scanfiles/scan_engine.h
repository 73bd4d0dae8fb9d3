#pragma once
// The junk-file search of the Scan Files page, without any window: log files in
// the Windows folder, empty folders of the Start Menu, Program Files and the
// Windows folder, the content of junk folders, files matching the user's masks
// on the chosen drives, and shortcuts whose stored target is gone.
//
// Every find goes to a sink as soon as it is made; the caller turns finds into
// list rows and status texts. A stop flag is polled between folders and entries.
// No walk ever enters, lists or reports a reparse point (junction, symbolic
// link), and no path of MAX_PATH characters or more is handled: such paths are
// skipped and counted, never cut.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace scanfiles {

// Which part of the search produced a find.
enum class Stage { LogFiles, StartMenu, ProgramFiles, WindowsFolder, JunkFolders, Masks, Shortcuts };

struct Find {
  std::string path;          // full path of the file or folder
  std::string reason;        // the mask, the junk folder's description or the stage label
  bool isFolder = false;     // shown as "Directory"
  uint64_t size = 0;         // files only
  FILETIME lastWrite = {};   // files only: compared again before removal
  Stage stage = Stage::Masks;
  // The folder tree the find was made in (a junk folder, a drive "C:", a
  // folder of an option stage); the removal refuses an item whose final path
  // leaves it. Empty: the item's drive root.
  std::string root;
};

// A row of the masks, junk-folders or exclusions list as the search reads it.
struct MaskRow {
  std::string mask;
  std::string description;
  bool checked = false;
};
struct JunkFolderRow {
  std::string path;
  std::string description;  // a leading "*" and the character after it are dropped as the reason
  bool checked = false;
};
struct ExclusionRow {
  std::string text;
  bool checked = false;
};

// The special folders the search looks at. FromSystem() asks the system; tests
// may point any of them elsewhere. An empty path leaves that part out.
struct SystemFolders {
  std::string windows;        // "C:\windows"
  std::string programFiles;
  std::string userStartMenu;
  std::string commonStartMenu;
  std::string userStartup;
  std::string commonStartup;
  // The shortcut search's roots when it does not walk drives: desktop, Start
  // Menu, recent documents, application data, in that order.
  std::vector<std::string> shortcutRoots;
  static SystemFolders FromSystem();
};

struct SearchSettings {
  bool logFiles = false;       // SFOPTIONS "Logfiles"
  bool startMenu = false;      // "StartMenu"
  bool programFiles = false;   // "ProgramFiles"
  bool windowsFolder = false;  // "WinSystem"
  bool junkFolders = false;    // "CleanDir"
  std::vector<MaskRow> masks;
  std::vector<JunkFolderRow> junk;
  std::vector<ExclusionRow> exclusions;
  // Where the masks are searched: the checked drives in list order as letter +
  // ":" ("C:"), or folders. A drive that maps the whole host file system under
  // Wine is never walked.
  std::vector<std::string> roots;
  // Reasons of the four option stages (the page passes its language texts).
  std::string logFilesLabel, startMenuLabel, programFilesLabel, windowsFolderLabel;
  SystemFolders folders;
};

// Why a junk folder was not listed.
enum class JunkRefusal {
  None,
  NotAbsolute,        // no drive letter or share: would depend on the current folder
  DriveRoot,          // "C:\", "\\server\share"
  CoversSystemFolder, // is or contains Windows, system, Program Files, a profile, Documents or Desktop
  ReparsePoint,       // the folder itself is a junction or link
  TooLong,
};

struct SkippedJunkFolder {
  std::string path;
  JunkRefusal why = JunkRefusal::None;
};

// Receives what the search does. Every member has a default that ignores it.
class SearchSink {
public:
  virtual ~SearchSink() = default;
  virtual void OnFind(const Find& find) { (void)find; }
  // A stage begins (status part 0 of the page).
  virtual void OnStage(Stage stage) { (void)stage; }
  // The folder being searched: a junk folder or a folder met by a walk.
  virtual void OnFolder(const std::string& path) { (void)path; }
  // One step of the progress bar: after the option stages and after each drive.
  virtual void OnProgressStep() {}
  virtual void OnJunkFolderSkipped(const SkippedJunkFolder& skipped) { (void)skipped; }
};

struct SearchResult {
  bool stopped = false;
  size_t finds = 0;
  uint64_t totalBytes = 0;            // sum of the sizes of the files found
  size_t longPathsSkipped = 0;        // entries of MAX_PATH characters or more
  std::vector<SkippedJunkFolder> skippedJunkFolders;
};

// The whole search in the page's order. `stop` may be null.
SearchResult RunSearch(const SearchSettings& settings, SearchSink& sink,
                       const std::atomic<bool>* stop);

// ---- the pieces, for the page and for tests ----------------------------------

// The long name against one mask: '*' and '?' wildcards ignoring case, "*.*"
// takes every name; then the
// extension-length and "~" rules. Short (8.3) names play no part, so "*.tmp"
// does not take "a.tmpx".
bool NameMatchesMask(const char* longName, const char* mask);

// Whether `path` lies under any checked exclusion: the exclusion's text occurs
// in the path, both lower-cased. No checked row excludes nothing.
bool IsExcluded(const std::string& path, const std::vector<ExclusionRow>& exclusions);

// Whether a folder may be listed as a junk folder (None) or why not. Used when a
// folder is added and again at search time.
JunkRefusal CheckJunkFolder(const std::string& path);

// A folder holds nothing but "." and ".."; a folder that cannot be listed
// is not empty.
bool FolderIsEmpty(const std::string& path);

// ---- broken shortcuts ----------------------------------------------------------

struct BrokenShortcut {
  std::string link;    // the shortcut's path
  std::string target;  // the target stored in it
};

class ShortcutSink {
public:
  virtual ~ShortcutSink() = default;
  virtual void OnBroken(const BrokenShortcut& found) { (void)found; }
  virtual void OnFolder(const std::string& path) { (void)path; }
};

struct ShortcutResult {
  bool stopped = false;
  size_t broken = 0;
  size_t longPathsSkipped = 0;
};

// Reads the target stored in a shortcut without asking the shell to resolve
// it. True when the file loads as a shortcut; `target` is empty when the
// shortcut does not point at a file-system path.
bool ReadStoredTarget(const std::string& linkPath, std::string& target);

// A shortcut is broken when its stored target is a path on a drive whose type is
// fixed, the drive is present, and the target is missing. Shortcuts that cannot
// be read, or point at removable, network or absent drives, are not broken.
bool ShortcutIsBroken(const std::string& linkPath, std::string& target);

// Walks each root like the mask search and reports every broken "*.lnk".
// `roots` are drive letters + ":" or folders.
ShortcutResult RunShortcutSearch(const std::vector<std::string>& roots, ShortcutSink& sink,
                                 const std::atomic<bool>* stop);

}  // namespace scanfiles
