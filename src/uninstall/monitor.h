#pragma once
// The installation monitor: snapshots of drives, folders, registry keys and
// the six classic system files taken before a setup runs, and the analysis
// that writes what the setup added into the result folder `Temp`.
//
// Files in the data folder:
//   "Drive - C.pnt", "Folder - n.pnt"   full paths of every entry below the root
//   "Registry-n.pnt"                    CRC-32 (decimal) of every key and value path text
//   "autobat.pnt" ... "sysini.pnt"      byte copies of the system files
//   "listings.idx"                      every listing and copy of the snapshot with
//                                       its root; written last: the end marker
// Each listing and copy is written under a temporary name (".part") and
// renamed when complete, and the index is renamed into place only when every
// one of them is: a snapshot cut off at any point (a crash, power loss, a
// killed process) has no index and is incomplete, and an incomplete snapshot
// is never analysed.
// and in `Temp`: "harddisk.dog", "registry.dog", the six ".dog" copies, the
// six ".chn" files of new system-file lines and, written last when the
// analysis ran to its end, "analysis.end": only a result with it is filed.
//
// Comparisons look entries up by content, never by position, so the order in
// which the file system or the registry returns entries cannot make an old
// entry look new. Walks list reparse points (junctions, symbolic links) as
// entries but never enter them.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace uninstall {

// What the monitor covers; the page fills it from the settings file
// (LoadMonitorConfig) or from its lists.
struct MonitorConfig {
  std::vector<char> drives;            // included drive letters, in list order
  std::vector<std::string> folders;    // included folders, in list order
  std::vector<std::string> registry;   // included keys: hive name + "\" + key path + "\"
  bool systemFiles = false;
  // Folders never reported as added (the installation folder with its data
  // folder, so one record never lands in another).
  std::vector<std::string> excludedFolders;
  // Where the system files are looked up, in order; empty: the Windows
  // drive's root, the system folder, the Windows folder, then PATH.
  std::vector<std::string> systemFileFolders;
};

// Reads `UNINSTALLDRIVES`, `UNINSTALLFOLDERS`, `UNINSTALLREGISTRY` and
// `SYSFILES` `Check` from the settings file (only included entries).
MonitorConfig LoadMonitorConfig(const std::string& iniPath);

// A typed key made storable: the hive name must be one of the seven known
// names (exact case); a missing "\" after the hive and a missing trailing "\"
// are added. False for an unknown hive.
bool NormaliseRegistryEntry(const std::string& typed, std::string& stored);

// The included folders that get a listing of their own: those not on an
// included drive.
std::vector<std::string> FoldersToWalk(const MonitorConfig& config);

// Progress steps of one snapshot or analysis: drives + folders + keys
// (+1 with the system files).
int ProgressSteps(const MonitorConfig& config);

enum class MonitorProblem {
  ListingNotWritten,  // a listing could not be written; it was deleted
  WalkStopped,        // the stop flag ended a walk; its listing was deleted
  RootMissing,        // a drive or folder to list does not exist
  RefusedRoot,        // Z: (the host's file system) is never walked
  UnknownHive,        // the key's hive name is not a known one
  ListingMissing,     // no listing for a root at analysis time
  ResultNotWritten,   // a result file could not be written
  UnreadableLines,    // lines of a listing could not be parsed (count given)
  SnapshotIncomplete, // the snapshot was cut off or is from an older version: take it again
  AnalysisIncomplete, // the analysis did not run to its end: its result was discarded
};

// Reports of a run. Every callback may be empty.
struct MonitorEvents {
  std::function<void(const std::string& item)> onStep;  // one per progress step
  std::function<void(const std::string& item, MonitorProblem problem, size_t count)> onProblem;
  const std::atomic<bool>* stop = nullptr;
  bool stopped() const { return stop && stop->load(); }
};

// The six system files: the name looked up and the base of its copies.
struct SystemFile {
  const char* fileName;  // "autoexec.bat"
  const char* base;      // "autobat"
};
const std::vector<SystemFile>& SystemFiles();

// Full path of a system file in `folders` (empty: the default list), or empty
// when not found. Never depends on the process's current folder.
std::string FindSystemFile(const char* fileName, const std::vector<std::string>& folders);

// Deletes every plain file of the data folder: the snapshot is gone.
bool ClearSnapshot(const std::string& dataDir);

enum class SnapshotState {
  None,        // no plain file in the data folder
  Incomplete,  // files without the index, or an index naming a missing file
  Complete,
};
SnapshotState GetSnapshotState(const std::string& dataDir);

// True when the data folder holds a complete snapshot with a listing (not
// only system file copies); `written` gets the time it was completed.
bool HasSnapshotListing(const std::string& dataDir, FILETIME* written = nullptr);

// True when the data folder holds any plain file (the analysis can run).
bool HasAnySnapshotFile(const std::string& dataDir);

// Takes a new snapshot into the data folder (created when missing). False
// when something was left out (each reported through onProblem) or stopped;
// a stopped snapshot leaves no snapshot at all.
bool TakeSnapshot(const std::string& dataDir, const MonitorConfig& config, const MonitorEvents& events);

// What one analysis found.
struct AnalysisCounts {
  size_t files = 0;        // lines in "harddisk.dog"
  size_t registry = 0;     // lines in "registry.dog"
  size_t systemLines = 0;  // lines in the six ".chn" files
};

// Compares the current state with the snapshot and writes the result folder
// `Temp` of the data folder (emptied first). False when there is no snapshot
// file at all (check HasAnySnapshotFile first; nothing is created then), when
// the snapshot is incomplete (reported; nothing is created), when stopped or
// a result could not be written (reported; `Temp` is discarded), or when
// something was left out (reported).
bool Analyse(const std::string& dataDir, const MonitorConfig& config, const MonitorEvents& events,
             AnalysisCounts* counts = nullptr);

// ---- the pieces, for the page's helpers and for tests -----------------------

// Breadth-first walk below `root` (a drive "C:" or a folder path): every entry
// as parent path + "\" + name, in the order the file system returns them.
// Folders that are reparse points are reported but not entered. False when
// the stop flag was raised.
bool WalkFolderTree(const std::string& root, const std::function<void(const std::string& path)>& onEntry,
                    const std::atomic<bool>* stop);

// Breadth-first registry walk below `keyPath` (ending in "\", or empty for the
// hive) of `hive`: onKey with each key's path text, onValue with the key's
// path text + "]" + value name for each named value. A key stops being
// enumerated at any answer other than success or "more data". False when
// the stop flag was raised.
bool WalkRegistry(HKEY hive, const std::string& keyPath, const std::function<void(const std::string& keyText)>& onKey,
                  const std::function<void(const std::string& keyText, const std::string& valueName)>& onValue,
                  const std::atomic<bool>* stop);

// True when `Temp` holds the result of an analysis that ran to its end.
bool AnalysisComplete(const std::string& resultFolder);

// Writes a file-system listing under a temporary name and renames it when
// complete; on any failure nothing is left.
bool WriteFolderListing(const std::string& root, const std::string& listing, const std::atomic<bool>* stop);
// Writes a registry checksum listing the same way.
bool WriteRegistryListing(const std::string& entry, const std::string& listing, const std::atomic<bool>* stop);

struct CompareResult {
  bool ok = false;          // listing read, result written, not stopped
  size_t added = 0;         // lines appended
  size_t unreadable = 0;    // listing lines that could not be parsed
};

// Appends to `result` the entries below `root` that `listing` does not hold
// (ignoring case and order), except excluded ones.
CompareResult CompareFolderTree(const std::string& root, const std::string& listing, const std::string& result,
                                const std::vector<std::string>& excludedFolders, const std::atomic<bool>* stop);
// Appends to `result` the keys and values below `entry` (hive name + "\" +
// key path) whose checksum `listing` does not hold, as "[hive\path\]" and
// "[hive\path\]name" lines.
CompareResult CompareRegistry(const std::string& entry, const std::string& listing, const std::string& result,
                              const std::atomic<bool>* stop);

// Appends to `changes` every line of `current` that it holds more often than
// `snapshot` (lines compared exactly, without CR; a missing snapshot counts as
// empty). Returns the number of lines appended, -1 when `current` or
// `changes` cannot be opened.
long AppendNewLines(const std::string& current, const std::string& snapshot, const std::string& changes);

// True when an added path is never reported (the program's own names and
// folders, the system's index and prefetch data).
bool IsExcludedPath(const std::string& path, const std::vector<std::string>& excludedFolders);
// True when an added key or value path text is never reported.
bool IsExcludedRegistryText(const std::string& text);

}  // namespace uninstall
