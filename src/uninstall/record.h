#pragma once
// Installation records: the analysis result `Temp` filed under a name, the
// six lists it holds, and the stages that uninstall it. Every stage removes
// only what the record lists, checks afterwards what is really gone, and the
// record keeps exactly what is left.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/file_identity.h"
#include "uninstall/monitor.h"
#include "uninstall/remover.h"

namespace uninstall {

struct RecordInfo {
  std::string name;  // the folder name: user's text + " - " + seconds
  std::string path;  // full path
  FILETIME written = {};
};

// Every subfolder of the data folder except `Temp`, sorted by name ignoring case.
std::vector<RecordInfo> ListRecords(const std::string& dataDir);

// Lines of a file (0 when missing).
size_t CountFileLines(const std::string& path);

struct ResultCounts {
  size_t files = 0;        // "harddisk.dog"
  size_t registry = 0;     // "registry.dog"
  size_t systemLines = 0;  // the six ".chn" files
};
ResultCounts CountResult(const std::string& resultFolder);

enum class FileOutcome {
  Filed,       // `Temp` is now the record
  EmptyName,   // the page shows language strings 48/49
  BadName,     // a character or length the file system cannot take
  NoResult,    // there is no `Temp` folder
  Incomplete,  // `Temp` holds no finished analysis: it cannot be filed
  MoveFailed,  // `Temp` could not be renamed; it is still there
};
// True when `name` can be part of a record folder name in `dataDir`.
bool IsValidRecordName(const std::string& dataDir, const std::string& name);
// Files `Temp` as name + " - " + the current seconds since 1970.
FileOutcome FileAnalysis(const std::string& dataDir, const std::string& name, std::string* recordPath = nullptr);
// Deletes the plain files of `Temp` and `Temp` itself (the report's Cancel).
bool DiscardAnalysis(const std::string& dataDir);

// The six result lists of a record.
struct RecordLists {
  std::vector<std::string> files;      // "harddisk.dog", sorted ignoring case
  std::vector<std::string> registry;   // "registry.dog", sorted ignoring case
  std::vector<std::string> winIni;     // "winini.chn"
  std::vector<std::string> systemIni;  // "sysini.chn"
  std::vector<std::string> autoexec;   // "autobat.chn" + "autont.chn"
  std::vector<std::string> config;     // "confsys.chn" + "confnt.chn"
};
RecordLists LoadRecordLists(const std::string& recordPath);

// Rewrites a list file from the rows, last row first; an empty list deletes it.
bool RewriteListFile(const std::string& listFile, const std::vector<std::string>& rows);

// A files-list row inside a folder row: the folder itself or below
// folder + "\" (not "C:\App Data" for "C:\App").
bool RowInsideFolder(const std::string& row, const std::string& folderRow);
// A registry row of a key row: the key itself or one of its values (their
// text starts with the key row's text); not its subkeys.
bool RowOfKey(const std::string& row, const std::string& keyRow);

// The registry editor's "LastKey" path of a registry row: the row without its
// "[" and from its first "\]" on ("[HKEY_CURRENT_USER\Software\A\]Value" ->
// "HKEY_CURRENT_USER\Software\A"). Empty for a row that is no registry line.
std::string RegistryRowEditorPath(const std::string& row);

// ---- uninstall stages ---------------------------------------------------------

enum class StageProblem {
  ProcessNotEnded,     // language strings 1228/231
  ItemRemains,         // a file, folder, key or value could not be removed
  LineUnreadable,      // a registry line could not be parsed; it stays in the record
  SystemFileMissing,   // the system file to restore was not found
  SystemFileNotWritten,
};

struct StageEvents {
  std::function<void(const std::string& item)> onItem;  // the item box
  std::function<void(const std::string& item, StageProblem problem)> onProblem;
  // A listed path that was not touched, and why (it stays in the record).
  std::function<void(const std::string& item, PathRefusal why)> onRefused;
};

struct RunningProcess {
  DWORD pid = 0;
  std::string image;  // full path of the program file; empty when unknown
  HWND window = nullptr;  // a top-level window of the process, when known
};
std::vector<RunningProcess> ListRunningProcesses();
// Where stage one takes the running processes from; empty: ListRunningProcesses.
using ProcessLister = std::function<std::vector<RunningProcess>()>;

// Stage one: ends each running process whose full program path equals a
// listed ".exe" path (ignoring case). Processes with an unknown path, system
// processes (below the Windows folder, pids 0 and 4) and this program are
// never ended. An ended process's window is sent WM_CLOSE as well. Returns
// how many were ended.
size_t EndRecordProcesses(const std::vector<std::string>& files, const StageEvents& events,
                          const ProcessLister& processes = nullptr);

// Moves one file to the Recycle Bin; true when the shell reports success.
using Recycler = std::function<bool(const std::string& path)>;
bool RecycleFile(const std::string& path);

// What no setup owns, whatever a record says: a drive root, a system or
// profile folder, Program Files itself, a folder holding any of them, and
// everything inside the Windows folder (its system folders included).
// Compared by identity, so "\\?\" or another drive letter changes nothing.
bool NoSetupOwns(const std::string& path);

// Before a listed path is touched: the path must name the item itself (not a
// link of any kind, with no link on the way from its drive root), by a name
// the system can open, and one a setup may own. None when it may go,
// Missing when it is gone already.
PathRefusal ListedPathRefusal(const std::string& path);

// Removes one listed path: a file goes to the Recycle Bin (`recycle`), a
// folder is removed only when it is empty. A refused path (see
// ListedPathRefusal) is not touched and `refused` tells why. True when the
// path is gone afterwards.
bool RemoveListedPath(const std::string& path, const Recycler& recycle, PathRefusal* refused = nullptr);

// The files list's deletion of a folder row the user confirmed: the folder
// goes to the Recycle Bin with everything in it, after the same refusals.
// True when the path is gone afterwards, so the page drops rows only of items
// that are really gone.
bool RemoveFolderRow(const std::string& path, const Recycler& recycle, PathRefusal* refused = nullptr);

// Stage two: removes every listed path, contents before their folders
// whatever the list order. Returns the rows whose items still exist, refused
// ones included (each reported through onRefused).
std::vector<std::string> DeleteRecordFiles(const std::vector<std::string>& files, const Recycler& recycle,
                                           const StageEvents& events);

// Stage three: deletes the listed keys (with their subkeys) and values through
// the remover, tagged `tag`; parents are never pruned unless listed. Returns
// the lines whose items still exist, plus lines that could not be parsed.
std::vector<std::string> DeleteRecordRegistry(const std::vector<std::string>& lines, RegistryRemover& remover,
                                              const std::string& tag, const StageEvents& events);

// Stage four for one file: removes from `current` one occurrence (the last)
// of each line in `added`, keeping everything else byte for byte; the file as
// it was is copied to `backup` first (when given). False when the file could
// not be read, backed up or written; `notFound` counts added lines that the
// file no longer holds.
bool RemoveAddedLines(const std::string& current, const std::vector<std::string>& added, const std::string& backup,
                      size_t* notFound = nullptr);

// What an uninstall leaves in a record.
struct RecordRemains {
  std::vector<std::string> files;  // refused ones included
  std::vector<std::pair<std::string, PathRefusal>> refused;  // files not touched, and why
  std::vector<std::string> registry;
  std::vector<std::pair<std::string, std::vector<std::string>>> changes;  // ".chn" base -> lines left
  bool empty() const;
};

// Stage five: deletes the record when nothing is left; otherwise rewrites its
// lists to hold exactly what is left and keeps it. True when deleted.
bool CloseRecord(const std::string& recordPath, const RecordRemains& remains);

// The whole uninstall of a record, stage by stage.
struct UninstallOptions {
  std::string registryTag = "UninstallRecord";
  std::vector<std::string> systemFileFolders;  // empty: the default lookup
  std::string backupFolder;  // where system files are copied before they change (made when missing)
  // Asked once per system file group with rows ("win.ini", "system.ini",
  // "autoexec.bat", "config.sys"); empty: never restore.
  std::function<bool(const std::string& fileName)> confirmRestore;
  std::function<void(int stage)> onStage;  // 1..5 before each stage
  Recycler recycle;                       // empty: RecycleFile
  ProcessLister processes;                // empty: ListRunningProcesses
};
// True when the record was removed; false when it was kept with what is left.
bool UninstallRecord(const std::string& recordPath, RegistryRemover& remover, const UninstallOptions& options,
                     const StageEvents& events, RecordRemains* remains = nullptr);

}  // namespace uninstall
