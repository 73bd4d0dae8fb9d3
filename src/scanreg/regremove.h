#pragma once
// Registry removal with undo files, restore of undo sets, and backups.
//
// Every deletion of the Scan Registry page, the software lists and the Tweak UI
// lists goes through DeleteValueWithUndo and DeleteKeyTreeWithUndo. With undo
// on, the key is first exported by the system registry editor into a file of
// the run's undo set, and the file is read back and checked before anything is
// deleted (the editor exits with 0 whether it wrote a file or not). Nothing here
// changes the process's current directory.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace scanreg {

// Seconds since 1970-01-01 00:00 UTC.
long long SecondsNow();

// The file prefix of an undo file: stem ("Scan", "Soft", "Unin") + "HKLM",
// "HKCU", "HKCR" or "HKUS" by root.
std::string UndoFilePrefix(const char* stem, HKEY root);

// One removal run's undo set: the folder <undo folder>\<stem><seconds>
// ("InvalidEntries-1700000000"). The folder is made by the first export; when
// the name is taken (another run in the same second) the next free number of
// seconds is used, so no run ever writes into another run's set.
class UndoSet {
public:
  // undoFolder: InstallDir\undo. enabled: the "Undo" option; when off nothing
  // is exported and no folder is made.
  UndoSet(std::string undoFolder, std::string stem, bool enabled, long long seconds = SecondsNow());

  bool enabled() const { return enabled_; }
  const std::string& name() const { return name_; }
  std::string folder() const;
  bool created() const { return created_; }
  // Files exported into the set so far, full paths.
  const std::vector<std::string>& files() const { return files_; }

  // Makes the set's folder (and the undo folder) on first use.
  bool Ensure();
  // Gives the folder up again while it holds no file (every export so far
  // failed its check), so that no empty set is left for the undo tab.
  void ReleaseIfEmpty();
  void AddFile(const std::string& path) { files_.push_back(path); }

  // When set, waiting for the registry editor keeps dispatching the calling
  // thread's messages (removals that run on a window's thread).
  bool pumpMessages = false;

private:
  std::string undoFolder_;
  std::string stem_;
  bool enabled_;
  long long seconds_;
  std::string name_;
  bool created_ = false;
  std::vector<std::string> files_;
};

enum class RemoveStatus {
  Removed,       // exported when asked, checked, and deleted
  AlreadyGone,   // the key or value no longer exists: nothing done
  NotExported,   // the undo file could not be made or checked: nothing deleted
  AccessDenied,  // the key cannot be opened with full access: nothing deleted
  Unreadable,    // a key of the tree cannot be read: nothing exported or deleted
  Ambiguous,     // an ANSI name stands for more than one entry ("App" for "App" and
                 // "Āpp"): nothing deleted; counted with the unreadable ones
  Failed         // the deletion itself failed (a tree may be partly deleted)
};
inline bool Succeeded(RemoveStatus status) { return status == RemoveStatus::Removed; }

// Outcomes of a removal run, for its summary: rows whose entry was removed or
// was already gone leave the list; the others stay, counted by reason.
struct RemovalCounts {
  int removed = 0;
  int alreadyGone = 0;
  int notExported = 0;
  int accessDenied = 0;
  int unreadable = 0;
  int failed = 0;
  void Add(RemoveStatus status);
  // The row leaves the list.
  static bool RowDone(RemoveStatus status) {
    return status == RemoveStatus::Removed || status == RemoveStatus::AlreadyGone;
  }
  int kept() const { return notExported + accessDenied + unreadable + failed; }
};

// Exports root\path (trailing backslashes dropped) into the set as
// prefix + seconds + "-" + n + ".reg" (a free name: never overwrites), and
// checks the file: it must read back as a registry export that holds, with
// their data, the values named in `values` (null: the key, all its subkeys and
// all their values). ANSI export ("/A /E") is tried first; an editor that
// rejects it, or whose ANSI file cannot hold the names or data, is asked for
// its own format ("/E"). A file that fails the check is deleted. True when
// checked; `file` gets its path.
bool ExportUndoFile(UndoSet& set, const std::string& filePrefix, HKEY root, const std::wstring& path, int n,
                    std::string* file = nullptr, const std::vector<std::wstring>* values = nullptr);
bool ExportUndoFile(UndoSet& set, const std::string& filePrefix, HKEY root, const std::string& path, int n,
                    std::string* file = nullptr);

// Deletes one value (name "" is the default value); then, with `pruneParents`,
// removes the value's key and its parents while they are left empty (a key
// with only a default value is not empty), stopping at a key without a
// backslash in its path. Names are exact: the wide names as enumerated.
RemoveStatus DeleteValueWithUndo(UndoSet& set, HKEY root, const std::wstring& path, const std::wstring& valueName,
                                 const std::string& filePrefix, int n, bool pruneParents = true);
// Deletes several values of one key with one undo file; those not there are
// passed over (AlreadyGone when none is there). `prune` removes the key and its
// parents when they are left empty.
RemoveStatus DeleteValuesWithUndo(UndoSet& set, HKEY root, const std::wstring& path,
                                  const std::vector<std::wstring>& valueNames, const std::string& filePrefix, int n,
                                  bool prune);

// Deletes a key with all its subkeys (children before parents); then, with
// `pruneParents`, removes its parents while they are left empty.
RemoveStatus DeleteKeyTreeWithUndo(UndoSet& set, HKEY root, const std::wstring& path,
                                   const std::string& filePrefix, int n, bool pruneParents = true);

// The same for names known only as ANSI texts (lists read through the code
// page): each name is matched against the wide names there, ignoring case; a
// name that stands for exactly one entry (also one the code page showed with a
// look-alike) is acted on exactly; one that stands for several is Ambiguous.
RemoveStatus DeleteValueWithUndo(UndoSet& set, HKEY root, const std::string& path, const std::string& valueName,
                                 const std::string& filePrefix, int n, bool pruneParents = true);
RemoveStatus DeleteKeyTreeWithUndo(UndoSet& set, HKEY root, const std::string& path,
                                   const std::string& filePrefix, int n, bool pruneParents = true);

// ---- A removal run over listed entries ---------------------------------------

struct Finding;
struct SearchHit;

// One listed entry to remove: a whole key with its subkeys, or one value of a
// key, by the exact wide names the scan or search enumerated.
struct RemovalEntry {
  HKEY root = nullptr;  // null: no known root; the entry is passed over as AlreadyGone
  std::wstring keyPath;
  std::wstring valueName;
  bool wholeKey = false;
};
// What removing a scan finding or a search hit acts on.
RemovalEntry EntryToRemove(const Finding& finding);
RemovalEntry EntryToRemove(const SearchHit& hit);

struct RemovalCallbacks {
  // Polled before each entry; true ends the run (a window closing). Null never stops.
  std::function<bool()> stopRequested;
  // After each entry: its index in the list and its outcome.
  std::function<void(size_t index, RemoveStatus status)> onEntry;
};

// Removes the entries in list order into one undo set, each through
// DeleteKeyTreeWithUndo or DeleteValueWithUndo with the file prefix
// UndoFilePrefix("Scan", root) and its index as file number. An entry below
// one removed earlier in the run is found AlreadyGone. Returns the counts of
// the entries acted on.
RemovalCounts RemoveEntries(UndoSet& set, const std::vector<RemovalEntry>& entries,
                            const RemovalCallbacks& callbacks = {});

// ---- Registry export files ----------------------------------------------------

// The whole file as ANSI text; UTF-16 files (with their byte-order mark) are
// converted. False when the file cannot be read.
bool ReadExportText(const std::string& file, std::string& text);

// A readable export file whose first key line is "[fullKeyName]" (the
// header check of a backup, whose content is a whole hive).
bool VerifyExportFile(const std::string& file, const std::string& fullKeyName);

// The registry editor's command line before its parameters; empty (the
// default) starts the system's editor by its full path in the Windows folder.
// A test may put another program in its place. Set it before any removal
// starts.
void SetRegistryEditorCommand(const std::string& command);

// Runs between each export and its check with the file's path (a test cuts
// the file here); null for none.
void SetExportCheckHook(std::function<void(const std::string& file)> hook);

// Starts the registry editor with `parameters` in `workingFolder` and waits
// for it to end. False when it cannot be started.
bool RunRegistryEditor(const std::wstring& parameters, const std::string& workingFolder, bool pumpMessages = false);
bool RunRegistryEditor(const std::string& parameters, const std::string& workingFolder, bool pumpMessages = false);

// ---- Restore and backups ----------------------------------------------------

// One row of the undo-set or backup list: a folder or file directly inside
// the folder ("." and ".." left out).
struct StoredEntry {
  std::string name;
  SYSTEMTIME lastWrite = {};  // local time
  unsigned long long bytes = 0;  // a folder: the sizes of the entries directly inside it
};
// "%.2d.%.2d.%d %.2d:%.2d" with day, month, year, hour, minute.
std::string StoredDateText(const SYSTEMTIME& time);
// Entries sorted by name, ignoring case. Undo sets are the folders of the undo
// folder; backups the files of the backup folder.
std::vector<StoredEntry> ListUndoSets(const std::string& undoFolder);
std::vector<StoredEntry> ListBackups(const std::string& backupFolder);

struct RestoreReport {
  int files = 0;                    // files imported
  std::vector<std::string> failed;  // what did not come back: a file, a key or a value
  bool ok() const { return failed.empty(); }
};

// Imports one export file silently ("/s"), waits, and reads every key and
// value it names back from the registry, comparing the data; what did not
// come back is added to report.failed as "[key]" or "[key] "name"" (a file
// that is not an export is not imported and is listed itself).
void ImportRegFile(const std::string& file, RestoreReport& report, bool pumpMessages = false);

// Imports every "*.reg" file of <undoFolder>\<setName>, one at a time, in
// listing order. onFile runs after each file (progress).
RestoreReport RestoreUndoSet(const std::string& undoFolder, const std::string& setName,
                             const std::function<void()>& onFile = nullptr);

// Exports HKEY_LOCAL_MACHINE\SOFTWARE into <backupFolder>\BkUp_<seconds>.reg
// (a free name) and checks the file. True when checked; `fileName` gets the
// bare file name.
bool MakeBackup(const std::string& backupFolder, std::string& fileName, bool pumpMessages = false);

// Imports a backup file and reads it back.
RestoreReport RestoreBackup(const std::string& backupFolder, const std::string& fileName,
                            bool pumpMessages = false);

}  // namespace scanreg
