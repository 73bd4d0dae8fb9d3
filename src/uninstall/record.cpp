/*
 * Turns a finished analysis in the data folder's `Temp` into a named record folder, lists and
 * loads records, and undoes one record in five stages. UninstallRecord reads the record's
 * "harddisk.dog" and "registry.dog" and ends running processes whose image is a listed ".exe". It
 * then deletes listed files and empty folders deepest first through a recycler, deletes listed
 * registry keys outermost first and then values through the RegistryRemover, and, when confirmed,
 * takes the recorded ".chn" lines back out of the system files. What survives each stage is
 * collected in a RecordRemains. CloseRecord then deletes the record folder when nothing remains,
 * or rewrites its lists to hold only the remains.
 */
#include "uninstall/record.h"

#include <tlhelp32.h>

#include <algorithm>

#include "ui/helpers.h"
#include "ui/win32_handles.h"
#include "uninstall/textlines.h"

namespace uninstall {

namespace {

// Both wrappers call the callback only when one is set, so callers never test for it.
void Item(const StageEvents& events, const std::string& text) {
  if (events.onItem) events.onItem(text);
}
void Problem(const StageEvents& events, const std::string& item, StageProblem problem) {
  if (events.onProblem) events.onProblem(item, problem);
}

// Case-insensitive order by comparing ASCII-lowered copies; used with stable_sort, so lines equal
// apart from case keep their file order.
bool LessNoCase(const std::string& a, const std::string& b) { return LowerAscii(a) < LowerAscii(b); }

std::vector<std::string> SortedLines(const std::string& path) {
  std::vector<std::string> lines;
  ReadLines(path, lines);
  std::stable_sort(lines.begin(), lines.end(), LessNoCase);
  return lines;
}

// Reads into a fresh vector and appends, so two files can be joined into one list, as the autoexec
// and config copies are below.
void AppendLines(std::vector<std::string>& to, const std::string& path) {
  std::vector<std::string> lines;
  ReadLines(path, lines);
  to.insert(to.end(), lines.begin(), lines.end());
}

// Expands short 8.3 names. The first call asks for the size including the terminator, and the
// second returns the length without it. When the path does not exist or either call fails, the
// path is returned unchanged, so comparisons still work on the text as given.
std::string LongPath(const std::string& path) {
  DWORD n = GetLongPathNameA(path.c_str(), nullptr, 0);
  if (n == 0) return path;
  std::string out(n, '\0');
  n = GetLongPathNameA(path.c_str(), &out[0], n);
  out.resize(n);
  return n ? out : path;
}

// Empty when the call fails or the folder would not fit; callers treat empty as no Windows folder
// to protect.
std::string WindowsFolder() {
  char buffer[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(buffer) : std::string();
}

std::string OwnImage() {
  std::vector<char> buffer(32768);
  DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::string(buffer.data(), n);
}

// Depth as the count of backslashes: "C:\App\bin\x.dll" gives 3. Used to order both file paths and
// registry key paths.
size_t Depth(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '\\')); }

// A registry result line: "[hive\path\]" (a key) or "[hive\path\]name" (a value),
// split at the first "\]".
struct RegistryLine {
  HKEY root = nullptr;
  std::string keyPath;  // without the trailing "\"
  std::string value;
  bool isKey = false;
};

// Example, with H a hive name RootKeyFromName knows: for "[H\Software\X\]name", end is found at
// the "\]" after X, inner is "H\Software\X", keyPath is "Software\X" and value is "name". "[H\]"
// gives an empty keyPath and counts as a key. "[H\]name", a value straight on the hive, has no
// slash in inner and is rejected.
bool ParseRegistryLine(const std::string& line, RegistryLine& out) {
  if (line.size() < 3 || line[0] != '[') return false;
  size_t end = line.find("\\]");
  if (end == std::string::npos) return false;
  std::string inner = line.substr(1, end - 1);
  size_t slash = inner.find('\\');
  std::string hive = inner.substr(0, slash);
  out.root = RootKeyFromName(hive.c_str());
  if (!out.root) return false;
  out.keyPath = slash == std::string::npos ? std::string() : inner.substr(slash + 1);
  out.value = line.substr(end + 2);
  out.isKey = out.value.empty();
  return out.isKey || !out.keyPath.empty() || slash != std::string::npos;
}

// Presence means the key could be opened for querying.
bool KeyPresent(HKEY root, const std::string& path) {
  return static_cast<bool>(win::RegKey(OpenRegistryPath(root, path, KEY_QUERY_VALUE)));
}

// A null data buffer only asks whether the value exists; ERROR_MORE_DATA is taken as present too.
bool ValuePresent(HKEY root, const std::string& path, const std::string& name) {
  win::RegKey key(OpenRegistryPath(root, path, KEY_QUERY_VALUE));
  if (!key) return false;
  LONG r = RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr);
  return r == ERROR_SUCCESS || r == ERROR_MORE_DATA;
}

// The line segments of a file, each with its own line end.
std::vector<std::string> Segments(const std::string& bytes) {
  // Example: "a\r\nb" gives "a\r\n" and "b", and empty input gives no segment. Joining the
  // segments gives the bytes back, which lets RemoveAddedLines drop whole lines and keep every
  // other byte, line ends included.
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    out.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return out;
}

// Strips one LF, then one CR: "a\r\n" gives "a", the text the .chn lines are compared with.
std::string SegmentText(const std::string& segment) {
  size_t end = segment.size();
  if (end && segment[end - 1] == '\n') --end;
  if (end && segment[end - 1] == '\r') --end;
  return segment.substr(0, end);
}

// CREATE_ALWAYS truncates an existing file. Empty bytes leave an empty file and succeed, and a
// short write returns false.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  win::Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD wrote = 0;
  return bytes.empty() ||
         (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size());
}

// Makes `folder` with every missing parent; true when it is a folder afterwards.
bool MakeFolderPath(const std::string& folder) {
  // The search starts at index 3 to skip a drive root such as "D:\": for "D:\a\b" the loop creates
  // "D:\a" and the next line "D:\a\b". Failures such as folders that exist already are ignored;
  // only the final attribute check decides.
  for (size_t slash = folder.find('\\', 3); slash != std::string::npos; slash = folder.find('\\', slash + 1))
    CreateDirectoryA(folder.substr(0, slash).c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  const DWORD a = Attributes(folder);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// ---- records -------------------------------------------------------------------

std::vector<RecordInfo> ListRecords(const std::string& dataDir) {
  // Records are the data folder's real subfolders other than `Temp` (any case); reparse points are
  // skipped, so a junction is never taken as a record. The find handle closes at the end of the
  // block, before sorting.
  std::vector<RecordInfo> records;
  WIN32_FIND_DATAA data;
  {
    win::FindHandle find((dataDir + "\\*").c_str(), data);
    if (!find) return records;
    do {
      std::string name = data.cFileName;
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        continue;
      if (name == "." || name == ".." || EqualNoCase(name, "Temp")) continue;
      records.push_back({name, dataDir + "\\" + name, data.ftLastWriteTime});
    } while (find.next(data));
  }
  // Stable and case-insensitive by name, so the list order does not depend on the order the find
  // calls return.
  std::stable_sort(records.begin(), records.end(),
                   [](const RecordInfo& a, const RecordInfo& b) { return LessNoCase(a.name, b.name); });
  return records;
}

// Counts LF bytes: a last line without a line end is not counted, and an unreadable or missing
// file gives 0.
size_t CountFileLines(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return 0;
  return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Missing result files count as zero lines.
ResultCounts CountResult(const std::string& folder) {
  ResultCounts counts;
  counts.files = CountFileLines(folder + "\\harddisk.dog");
  counts.registry = CountFileLines(folder + "\\registry.dog");
  for (const SystemFile& file : SystemFiles())
    counts.systemLines += CountFileLines(folder + "\\" + file.base + ".chn");
  return counts;
}

bool IsValidRecordName(const std::string& dataDir, const std::string& name) {
  // A name Windows would not keep as typed (trailing space or dot), or one with a control
  // character or a character forbidden in file names, is refused.
  if (name.empty() || name.back() == ' ' || name.back() == '.') return false;
  for (unsigned char c : name)
    if (c < 32 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) return false;
  // The record's own files must stay below the path limit of the ANSI calls.
  const size_t longest = dataDir.size() + 1 + name.size() + std::string(" - -2147483648\\harddisk.dog").size();
  // The suffix reserves room for " - ", a timestamp as long as "-2147483648" (the widest signed
  // 32-bit number) and "harddisk.dog". MAX_PATH counts the terminator, hence the strict less-than.
  return longest < MAX_PATH;
}

// The checks run in order: name, then `Temp` present, then complete. Only then is `Temp` renamed
// to the name, " - " and the seconds text. A move onto an existing folder of the same name fails
// and is reported as MoveFailed.
FileOutcome FileAnalysis(const std::string& dataDir, const std::string& name, std::string* recordPath) {
  if (name.empty()) return FileOutcome::EmptyName;
  if (!IsValidRecordName(dataDir, name)) return FileOutcome::BadName;
  const std::string temp = dataDir + "\\Temp";
  if (!IsPlainFolder(temp)) return FileOutcome::NoResult;
  // A result cut off (a crash or a stop before the analysis reached its end)
  // would make an uninstall miss or take the wrong things.
  if (!AnalysisComplete(temp)) return FileOutcome::Incomplete;
  const std::string target = dataDir + "\\" + name + " - " + UnixSecondsText();
  if (!MoveFileA(temp.c_str(), target.c_str()) || !IsPlainFolder(target)) return FileOutcome::MoveFailed;
  if (recordPath) *recordPath = target;
  return FileOutcome::Filed;
}

bool DiscardAnalysis(const std::string& dataDir) {
  // True when `Temp` is gone afterwards, also when it never existed.
  const std::string temp = dataDir + "\\Temp";
  DeletePlainFiles(temp);
  return RemoveDirectoryA(temp.c_str()) || !PathExists(temp);
}

RecordLists LoadRecordLists(const std::string& recordPath) {
  RecordLists lists;
  // The file and registry lists are sorted case-insensitively; the change lines keep their file
  // order. The two autoexec copies and the two config copies are each joined, the first file's
  // lines first.
  lists.files = SortedLines(recordPath + "\\harddisk.dog");
  lists.registry = SortedLines(recordPath + "\\registry.dog");
  ReadLines(recordPath + "\\winini.chn", lists.winIni);
  ReadLines(recordPath + "\\sysini.chn", lists.systemIni);
  AppendLines(lists.autoexec, recordPath + "\\autobat.chn");
  AppendLines(lists.autoexec, recordPath + "\\autont.chn");
  AppendLines(lists.config, recordPath + "\\confsys.chn");
  AppendLines(lists.config, recordPath + "\\confnt.chn");
  return lists;
}

bool RewriteListFile(const std::string& listFile, const std::vector<std::string>& rows) {
  // Rows are written last first, and an empty row list deletes the file (true when it is gone or
  // never existed). CloseRecord hands the rows over reversed, so the two reversals together keep
  // the original order.
  if (rows.empty()) return DeleteFileA(listFile.c_str()) || !PathExists(listFile);
  return WriteLines(listFile, std::vector<std::string>(rows.rbegin(), rows.rend()));
}

bool RowInsideFolder(const std::string& row, const std::string& folderRow) { return PathInside(row, folderRow); }

bool RowOfKey(const std::string& row, const std::string& keyRow) {
  // Matches the key row itself and its values. With keyRow "[H\a\]", the row "[H\a\]v" matches,
  // but the subkey row "[H\a\b\]" does not, since 'b' differs from ']'.
  if (keyRow.size() < 2 || keyRow.back() != ']') return false;
  return row.compare(0, keyRow.size(), keyRow) == 0;
}

std::string RegistryRowEditorPath(const std::string& row) {
  // The text between "[" and the first "\]": "[H\Software\X\]v" gives "H\Software\X"; malformed
  // rows give empty.
  size_t end = row.find("\\]");
  if (row.empty() || row[0] != '[' || end == std::string::npos) return std::string();
  return row.substr(1, end - 1);
}

// ---- stage one -----------------------------------------------------------------

std::vector<RunningProcess> ListRunningProcesses() {
  // Lists each process of a Toolhelp snapshot, with its image path when it can be opened for
  // querying. Processes that cannot be opened stay in the list with an empty image. Both name
  // functions are looked up at run time, and the psapi one is used only when the kernel32 one is
  // missing or fails.
  std::vector<RunningProcess> out;
  win::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return out;
  using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
  using ModuleFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
  win::Library kernel("kernel32.dll");
  win::Library psapi("psapi.dll");
  auto query = kernel.proc<QueryFn>("QueryFullProcessImageNameA");
  auto module = psapi.proc<ModuleFn>("GetModuleFileNameExA");
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    RunningProcess p;
    p.pid = entry.th32ProcessID;
    win::Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, p.pid));
    if (process) {
      std::vector<char> buffer(32768);
      DWORD size = static_cast<DWORD>(buffer.size());
      if (query && query(process.get(), 0, buffer.data(), &size))
        p.image.assign(buffer.data(), size);
      else if (module && (size = module(process.get(), nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) > 0)
        p.image.assign(buffer.data(), size);
    }
    out.push_back(std::move(p));
  }
  return out;
}

size_t EndRecordProcesses(const std::vector<std::string>& files, const StageEvents& events,
                          const ProcessLister& processes) {
  // Only listed paths ending in ".exe" (any case) are considered, in reverse list order. Each is
  // reported as an item before the skip checks, so skipped paths are reported too.
  const std::string windows = WindowsFolder();
  const std::string own = LongPath(OwnImage());
  const DWORD ownPid = GetCurrentProcessId();
  size_t ended = 0;
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    const std::string& path = *it;
    if (path.size() < 4 || !EqualNoCase(path.substr(path.size() - 4), ".exe")) continue;
    Item(events, path);
    const std::string listed = LongPath(path);
    // Both sides are compared as long paths, so a short 8.3 name still matches. The program's own
    // image and anything inside the Windows folder are never ended.
    if (EqualNoCase(listed, own) || (!windows.empty() && PathInside(listed, windows))) continue;
    // The process list is taken again for each ".exe", from the injected lister when one is given.
    for (const RunningProcess& p : processes ? processes() : ListRunningProcesses()) {
      // Pids 0 and 4 are the idle and System processes; a process with no known image cannot be
      // matched.
      if (p.pid == 0 || p.pid == 4 || p.pid == ownPid || p.image.empty()) continue;
      if (!EqualNoCase(LongPath(p.image), listed)) continue;
      win::Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.pid));
      // The process is terminated first with exit code 1, and WM_CLOSE goes to its window only
      // afterwards. The wait of up to one second lets the end take effect before stage two deletes
      // files. Each matching process that cannot be ended is reported, so one path can be reported
      // several times.
      if (process && TerminateProcess(process.get(), 1)) {
        if (p.window) PostMessageA(p.window, WM_CLOSE, 0, 0);
        WaitForSingleObject(process.get(), 1000);
        ++ended;
      } else {
        Problem(events, path, StageProblem::ProcessNotEnded);
      }
    }
  }
  return ended;
}

// ---- stage two -----------------------------------------------------------------

bool RecycleFile(const std::string& path) {
  // FOF_ALLOWUNDO sends the file to the Recycle Bin; the other flags suppress confirmation,
  // progress and error dialogs, so the stage runs without questions.
  return FileOp(path.c_str(), FO_DELETE, FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI);
}

bool NoSetupOwns(const std::string& path) { return IsOrHoldsSystemFolder(path) || IsInsideWindowsFolder(path); }

namespace {

// What the checks of many listed paths share: the folders on the way, and
// which of them lie inside the Windows folder, are each looked at once.
struct PathChecks {
  PathGuard guard;  // every path from its drive root
  WindowsFolderTest windows;

  // The guard decides first, its Missing answer included. A path it passes is refused as
  // SystemFolder when it is a folder that is or holds a system folder, or when it lies inside the
  // Windows folder.
  PathRefusal Refusal(const std::string& path) {
    PathRefusal why = guard.Check(path);
    if (why != PathRefusal::None) return why;
    const DWORD a = Attributes(path);
    if (((a & FILE_ATTRIBUTE_DIRECTORY) && IsOrHoldsSystemFolder(path)) || windows.Inside(path))
      return PathRefusal::SystemFolder;
    return PathRefusal::None;
  }
};

std::string WithoutTrailingSlashes(const std::string& listed) {
  std::string path = listed;
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// A path that is not touched: true when it is gone already, false (with the
// reason) when it stays.
bool Refused(PathRefusal why, PathRefusal* refused) {
  // Missing is cleared from the reason, so callers do not report a path that is already gone.
  if (refused) *refused = why == PathRefusal::Missing ? PathRefusal::None : why;
  return why == PathRefusal::Missing;
}

// A file is made writable and handed to the recycler (RecycleFile when none is given). A folder is
// removed only when it is already empty, which is why DeleteRecordFiles removes deeper paths
// first. Success is judged by the path being gone afterwards, not by the calls' answers.
bool RemoveChecked(const std::string& listed, const Recycler& recycle, PathChecks& checks, PathRefusal* refused) {
  if (refused) *refused = PathRefusal::None;
  const std::string path = WithoutTrailingSlashes(listed);
  PathRefusal why = checks.Refusal(path);
  if (why != PathRefusal::None) return Refused(why, refused);
  DWORD a = Attributes(path);
  // Gone between the check and here: counts as removed.
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  if (a & FILE_ATTRIBUTE_DIRECTORY) {
    // Files saved later or rows the user dropped keep their folder.
    RemoveDirectoryA(path.c_str());
  } else {
    if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
    (recycle ? recycle : Recycler(RecycleFile))(path);
  }
  return !PathExists(path);
}

}  // namespace

PathRefusal ListedPathRefusal(const std::string& path) {
  PathChecks checks;
  return checks.Refusal(WithoutTrailingSlashes(path));
}

bool RemoveListedPath(const std::string& listed, const Recycler& recycle, PathRefusal* refused) {
  PathChecks checks;
  return RemoveChecked(listed, recycle, checks, refused);
}

// Unlike RemoveChecked, a folder that passes the checks is handed whole to the recycler, contents
// included; a file goes the RemoveChecked way. Only the top path is checked, not each entry below
// it.
bool RemoveFolderRow(const std::string& listed, const Recycler& recycle, PathRefusal* refused) {
  if (refused) *refused = PathRefusal::None;
  const std::string path = WithoutTrailingSlashes(listed);
  PathChecks checks;
  PathRefusal why = checks.Refusal(path);
  if (why != PathRefusal::None) return Refused(why, refused);
  DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return RemoveChecked(path, recycle, checks, refused);
  (recycle ? recycle : Recycler(RecycleFile))(path);
  return !PathExists(path);
}

std::vector<std::string> DeleteRecordFiles(const std::vector<std::string>& files, const Recycler& recycle,
                                           const StageEvents& events) {
  // Deepest first, so a folder's contents go before it whatever the list order.
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Example: "C:\A\b.txt" (depth 2) goes before "C:\A" (depth 1); equal depths keep list order.
  // The one PathChecks below is shared by all paths.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Depth(files[a]) > Depth(files[b]); });
  std::vector<bool> left(files.size(), false);
  PathChecks checks;
  for (size_t i : order) {
    Item(events, files[i]);
    PathRefusal why = PathRefusal::None;
    // Refused paths go to onRefused and other failures are reported as ItemRemains; both stay in
    // the remains.
    if (RemoveChecked(files[i], recycle, checks, &why)) continue;
    left[i] = true;
    if (why != PathRefusal::None) {
      if (events.onRefused) events.onRefused(files[i], why);
    } else {
      Problem(events, files[i], StageProblem::ItemRemains);
    }
  }
  // Remains are gathered by index, so they come back in the list's order, not the deletion order.
  std::vector<std::string> remains;
  for (size_t i = 0; i < files.size(); ++i)
    if (left[i]) remains.push_back(files[i]);
  return remains;
}

// ---- stage three ---------------------------------------------------------------

std::vector<std::string> DeleteRecordRegistry(const std::vector<std::string>& lines, RegistryRemover& remover,
                                              const std::string& tag, const StageEvents& events) {
  std::vector<RegistryLine> parsed(lines.size());
  std::vector<bool> readable(lines.size(), false);
  std::vector<size_t> keys, values;
  // Lines that cannot be parsed are reported and kept; the rest are split into key and value lines
  // by index.
  for (size_t i = 0; i < lines.size(); ++i) {
    readable[i] = ParseRegistryLine(lines[i], parsed[i]);
    if (!readable[i]) {
      Problem(events, lines[i], StageProblem::LineUnreadable);
      continue;
    }
    (parsed[i].isKey ? keys : values).push_back(i);
  }
  // Keys outermost first: a key's deletion takes its listed subkeys and values
  // along, so they need no undo file of their own.
  std::stable_sort(keys.begin(), keys.end(),
                   [&](size_t a, size_t b) { return Depth(parsed[a].keyPath) < Depth(parsed[b].keyPath); });
  for (size_t i : keys) {
    Item(events, lines[i]);
    // A key line for the hive itself (empty key path) is never deleted.
    if (!parsed[i].keyPath.empty() && KeyPresent(parsed[i].root, parsed[i].keyPath))
      remover.DeleteKey(parsed[i].root, parsed[i].keyPath, tag);
  }
  // Values run after keys: a value below a deleted key is no longer present and is skipped, so the
  // remover is not asked twice.
  for (size_t i : values) {
    Item(events, lines[i]);
    if (ValuePresent(parsed[i].root, parsed[i].keyPath, parsed[i].value))
      remover.DeleteValue(parsed[i].root, parsed[i].keyPath, parsed[i].value, tag);
  }
  std::vector<std::string> remains;
  // Every line is checked again after both passes, so the remains hold what is still there,
  // whatever the remover did. A hive line always remains, and remains keep the input order.
  for (size_t i = 0; i < lines.size(); ++i) {
    bool left = !readable[i];
    if (readable[i]) {
      const RegistryLine& r = parsed[i];
      left = r.isKey ? (r.keyPath.empty() || KeyPresent(r.root, r.keyPath)) : ValuePresent(r.root, r.keyPath, r.value);
      if (left) Problem(events, lines[i], StageProblem::ItemRemains);
    }
    if (left) remains.push_back(lines[i]);
  }
  return remains;
}

// ---- stage four ----------------------------------------------------------------

bool RemoveAddedLines(const std::string& current, const std::vector<std::string>& added, const std::string& backup,
                      size_t* notFound) {
  if (notFound) *notFound = 0;
  std::string bytes;
  if (!ReadWholeFile(current, bytes)) return false;
  // The backup is written before any change, and a failed backup leaves the file untouched.
  if (!backup.empty() && !WriteWholeFile(backup, bytes)) return false;
  std::vector<std::string> segments = Segments(bytes);
  std::vector<bool> removed(segments.size(), false);
  for (const std::string& line : added) {
    bool found = false;
    // Each added line takes the last not-yet-removed segment with exactly that text. For the file
    // "A\nB\nA\n" and added {"A"}, the third segment goes and "A\nB\n" stays; a second "A" in
    // added would take the first.
    for (size_t i = segments.size(); i-- > 0;) {
      if (!removed[i] && SegmentText(segments[i]) == line) {
        removed[i] = found = true;
        break;
      }
    }
    // Lines not found are only counted; they do not make the call fail.
    if (!found && notFound) ++*notFound;
  }
  std::string kept;
  for (size_t i = 0; i < segments.size(); ++i)
    if (!removed[i]) kept += segments[i];
  // The file is rewritten only when something was removed; every kept segment keeps its own bytes
  // and line end.
  return kept == bytes || WriteWholeFile(current, kept);
}

// ---- stage five ----------------------------------------------------------------

bool RecordRemains::empty() const {
  // Change lists that are empty do not count, and the `refused` list is not looked at.
  if (!files.empty() || !registry.empty()) return false;
  for (const auto& change : changes)
    if (!change.second.empty()) return false;
  return true;
}

bool CloseRecord(const std::string& recordPath, const RecordRemains& remains) {
  // With nothing left, the record's plain files and the folder are deleted, and the answer is
  // whether the folder went. Otherwise the lists are rewritten to hold only the remains, a change
  // file with no lines left is deleted, and the answer is false: the record stays.
  if (remains.empty()) {
    DeletePlainFiles(recordPath);
    return RemoveDirectoryA(recordPath.c_str()) != 0;
  }
  // Reversed here and reversed again by RewriteListFile, so the file keeps the remains' order.
  RewriteListFile(recordPath + "\\harddisk.dog", std::vector<std::string>(remains.files.rbegin(), remains.files.rend()));
  RewriteListFile(recordPath + "\\registry.dog",
                  std::vector<std::string>(remains.registry.rbegin(), remains.registry.rend()));
  for (const auto& change : remains.changes) {
    const std::string path = recordPath + "\\" + change.first + ".chn";
    if (change.second.empty())
      DeleteFileA(path.c_str());
    else
      WriteLines(path, change.second);
  }
  return false;
}

bool UninstallRecord(const std::string& recordPath, RegistryRemover& remover, const UninstallOptions& options,
                     const StageEvents& events, RecordRemains* remainsOut) {
  auto stage = [&](int n) {
    if (options.onStage) options.onStage(n);
  };
  std::vector<std::string> files, registry;
  // Both lists are read once; the file list serves stages one and two.
  ReadLines(recordPath + "\\harddisk.dog", files);
  ReadLines(recordPath + "\\registry.dog", registry);

  stage(1);
  EndRecordProcesses(files, events, options.processes);

  stage(2);
  RecordRemains remains;
  // A copy of the events whose onRefused also collects each refusal in the remains before passing
  // it on.
  StageEvents fileEvents = events;
  fileEvents.onRefused = [&](const std::string& item, PathRefusal why) {
    remains.refused.emplace_back(item, why);
    if (events.onRefused) events.onRefused(item, why);
  };
  remains.files = DeleteRecordFiles(files, options.recycle, fileEvents);

  stage(3);
  remains.registry = DeleteRecordRegistry(registry, remover, options.registryTag, events);

  stage(4);
  // Each group is one file the user is asked about, with the bases of its copies; autoexec.bat and
  // config.sys have two copies each but one question.
  const struct { const char* label; const char* bases[2]; } groups[] = {{"win.ini", {"winini", nullptr}},
                                                                       {"system.ini", {"sysini", nullptr}},
                                                                       {"autoexec.bat", {"autobat", "autont"}},
                                                                       {"config.sys", {"confsys", "confnt"}}};
  for (const auto& group : groups) {
    std::vector<std::pair<const SystemFile*, std::vector<std::string>>> parts;
    for (const char* base : group.bases) {
      if (!base) continue;
      // The SystemFiles entry with this base supplies the file name to look up.
      for (const SystemFile& file : SystemFiles()) {
        if (std::string(file.base) != base) continue;
        std::vector<std::string> lines;
        ReadLines(recordPath + "\\" + base + ".chn", lines);
        // Only copies with lines take part; a group with none is skipped without a question.
        if (!lines.empty()) parts.emplace_back(&file, std::move(lines));
      }
    }
    if (parts.empty()) continue;
    Item(events, group.label);
    // No confirmRestore callback, or a refusal, keeps every line as a remain.
    bool restore = options.confirmRestore && options.confirmRestore(group.label);
    for (auto& [file, lines] : parts) {
      std::vector<std::string> left = lines;
      if (restore) {
        std::string current = FindSystemFile(file->fileName, options.systemFileFolders);
        if (current.empty()) {
          Problem(events, file->fileName, StageProblem::SystemFileMissing);
        } else {
          std::string backup;
          if (!options.backupFolder.empty()) {
            // Each backup is named after its system file inside the backup folder; an earlier
            // backup of the same name is overwritten.
            MakeFolderPath(options.backupFolder);
            backup = options.backupFolder + "\\" + file->fileName;
          }
          // A missing file or a failed write keeps all of the copy's lines as remains.
          if (RemoveAddedLines(current, lines, backup))
            left.clear();  // lines the file no longer holds are gone as well
          else
            Problem(events, current, StageProblem::SystemFileNotWritten);
        }
      }
      // Every copy that had lines gets an entry; a restored copy's list is empty, so CloseRecord
      // deletes its change file.
      remains.changes.emplace_back(file->base, std::move(left));
    }
  }

  stage(5);
  Item(events, "");
  bool removed = CloseRecord(recordPath, remains);
  // The remains are handed out after CloseRecord, also when the record folder was deleted.
  if (remainsOut) *remainsOut = remains;
  // True only when the record folder was deleted.
  return removed;
}

}  // namespace uninstall
