/*
 * Deletes registry keys and values with an undo export first, and restores undo sets and backups
 * by importing .reg files. RemoveEntries sends each entry to DeleteKeyTreeWithUndo or
 * DeleteValueWithUndo; the ANSI overloads first resolve the exact wide names through ExactPath and
 * MatchName, and the wide overloads probe the key, check write access, export through
 * ExportUndoFile into the UndoSet's folder, then delete and prune empty parents. ExportUndoFile
 * runs the registry editor and keeps a file only when FileHolds finds everything about to be
 * deleted in it. The editor command, the check hook and the ANSI-rejected flag are process-wide
 * state read by every export.
 */
#include "scanreg/regremove.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "scanreg/regcommon.h"
#include "scanreg/regscan.h"
#include "scanreg/regsearch.h"
#include "ui/files.h"
#include "ui/messagewait.h"
#include "ui/helpers.h"
#include "ui/regexact.h"
#include "ui/startprocess.h"
#include "ui/win32_handles.h"

namespace scanreg {
namespace {

// Lengths are compared first, so only texts of equal length can match; the locale comparison uses
// explicit lengths and ignores case.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(),
                                                static_cast<int>(a.size()), b.c_str(),
                                                static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace

// Reads at most `limit` bytes (0: all).
static bool ReadExportTextUpTo(const std::string& file, std::string& text, DWORD limit);

// A limit of 0 reads the whole file.
bool ReadExportText(const std::string& file, std::string& text) { return ReadExportTextUpTo(file, text, 0); }

static bool ReadExportTextUpTo(const std::string& file, std::string& text, DWORD limit) {
  text.clear();
  win::Handle handle(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(handle.get(), &high);
  // Files of 4 GB or more (a non-zero high part) are refused.
  if (size == INVALID_FILE_SIZE || high != 0) return false;
  // The cap applies only when the file is longer than the limit, and it is rounded down to an even
  // byte count: a limit of 17 on a 100-byte file reads 16 bytes.
  if (limit && size > limit) size = limit & ~1u;  // whole UTF-16 characters
  std::string bytes(size, '\0');
  DWORD read = 0;
  if (size && (!ReadFile(handle.get(), &bytes[0], size, &read, nullptr) || read != size)) return false;
  // A leading FF FE byte-order mark is the editor's UTF-16 format; its text is converted to the
  // ANSI code page, while any other file is returned byte for byte.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(bytes.data() + 2);
    // An odd trailing byte is left out because the count is rounded down to whole characters.
    int count = static_cast<int>((bytes.size() - 2) / 2);
    // A file holding only the byte-order mark gives an empty text and still succeeds.
    if (count == 0) return true;
    int length = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    text.assign(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, count, &text[0], length, nullptr, nullptr);
    return true;
  }
  text = std::move(bytes);
  return true;
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The "<=" yields one more line than there are newlines: "a\r\nb\n" gives "a", "b", "", and an
  // empty text gives one empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool IsExportHeader(const std::string& line) {
  // The two header lines the editor writes: the ANSI format and its own Unicode format.
  return line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00";
}


// Set once the editor has rejected the ANSI switch: later exports ask for its
// own format at once.
std::atomic<bool> gAnsiRejected{false};

// A free file name in `folder`: stem + seconds + tail, counting the seconds up
// while the name is taken.
std::string FreeName(const std::string& folder, const std::string& stem, long long seconds,
                     const std::string& tail) {
  // Only checks that nothing exists under the name; it does not claim it. With stem "X", seconds
  // 40 and tail "-2.reg", "X40-2.reg" is tried first, then "X41-2.reg" if that one is taken.
  for (;; ++seconds) {
    std::string name = stem + std::to_string(seconds) + tail;
    if (!PathExists(folder + "\\" + name)) return name;
  }
}

std::wstring QuotedW(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring TrimW(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// Deletes the key and each parent while it is empty; `includeSelf` starts with
// the key itself, else with its parent. Never goes above a top-level key.
void PruneEmpty(HKEY root, std::wstring path, bool includeSelf) {
  // Example with includeSelf false and "A\B\C": "A\B" is tried first, then "A"; the key directly
  // under the root is the last one tried, and the root itself never is.
  path = TrimW(path);
  if (!includeSelf) {
    size_t cut = path.rfind(L'\\');
    // A single-level path with includeSelf false has no parent below the root, so nothing is
    // pruned.
    if (cut == std::wstring::npos) return;
    path.resize(cut);
  }
  while (!path.empty()) {
    {
      win::RegKey key = wreg::OpenKey(root, path, KEY_ALL_ACCESS);
      // The first key that cannot be opened with full access, or that still holds subkeys or
      // values, ends the walk.
      if (!key || !wreg::IsEmptyKey(key.get())) return;
    }
    if (wreg::DeleteKey(root, path) != ERROR_SUCCESS) return;
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) return;
    path.resize(cut);
  }
}

}  // namespace

long long SecondsNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  // Converts the 100-nanosecond ticks counted from 1601 to whole seconds since the Unix epoch by
  // subtracting the standard offset.
  return static_cast<long long>((t.QuadPart - 116444736000000000ULL) / 10000000ULL);
}

// For example stem "Scan" with HKEY_CURRENT_USER gives "ScanHKCU"; any other root gives the stem
// alone.
std::string UndoFilePrefix(const char* stem, HKEY root) {
  std::string prefix = stem;
  if (root == HKEY_LOCAL_MACHINE) return prefix + "HKLM";
  if (root == HKEY_CURRENT_USER) return prefix + "HKCU";
  if (root == HKEY_CLASSES_ROOT) return prefix + "HKCR";
  if (root == HKEY_USERS) return prefix + "HKUS";
  return prefix;
}

// ---- UndoSet -------------------------------------------------------------------

UndoSet::UndoSet(std::string undoFolder, std::string stem, bool enabled, long long seconds)
    : undoFolder_(TrimBackslashes(std::move(undoFolder))), stem_(std::move(stem)), enabled_(enabled),
      seconds_(seconds), name_(stem_ + std::to_string(seconds)) {}

// Before Ensure has succeeded this is the name built from the constructor's seconds; Ensure may
// replace it with a later free one.
std::string UndoSet::folder() const { return undoFolder_ + "\\" + name_; }

bool UndoSet::Ensure() {
  if (created_) return true;
  // The undo folder itself is made if needed; the result is ignored because it usually exists
  // already.
  CreateDirectoryA(undoFolder_.c_str(), nullptr);
  // CreateDirectory claims a name atomically: a name another run already
  // made is skipped.
  for (long long seconds = seconds_;; ++seconds) {
    std::string name = stem_ + std::to_string(seconds);
    std::string path = undoFolder_ + "\\" + name;
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      name_ = name;
      created_ = true;
      return true;
    }
    // Any error other than "already exists" ends the search with false and leaves created_ unset,
    // so a later call tries again.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
}

void UndoSet::ReleaseIfEmpty() {
  // A set with files, or one never created, is left alone.
  if (!created_ || !files_.empty()) return;
  // When removal fails the set stays marked as created and is reused.
  if (RemoveDirectoryA(folder().c_str())) created_ = false;  // only an empty folder goes
}

// ---- Running the registry editor -------------------------------------------

namespace {
// Set by SetRegistryEditorCommand and read by every editor run.
std::wstring gEditorCommand;  // empty: the system's editor by its full path
// Called by ExportUndoFile with each export file that appeared, before its content is checked.
std::function<void(const std::string&)> gCheckHook;

std::wstring EditorCommand() {
  // The default is the system editor's full path, quoted so spaces in it survive.
  return gEditorCommand.empty() ? QuotedW(wreg::RegistryEditorPath()) : gEditorCommand;
}
}  // namespace

void SetRegistryEditorCommand(const std::string& command) { gEditorCommand = wreg::Widen(command); }

void SetExportCheckHook(std::function<void(const std::string& file)> hook) { gCheckHook = std::move(hook); }

bool RunRegistryEditor(const std::string& parameters, const std::string& workingFolder, bool pumpMessages) {
  // The ANSI parameters are widened and passed to the wide overload.
  return RunRegistryEditor(wreg::Widen(parameters), workingFolder, pumpMessages);
}

bool RunRegistryEditor(const std::wstring& parameters, const std::string& workingFolder, bool pumpMessages) {
  // The wide call: key names outside the code page reach the editor intact.
  std::wstring command = EditorCommand() + L" " + parameters;
  ui::StartOptions options;
  options.folder = workingFolder;
  options.show = SW_SHOWNORMAL;
  ui::StartedProcess started = ui::StartProcess(command, options);
  // False only when the process cannot be started; the editor's exit code is not read, so callers
  // judge success by the file it writes or the keys it imports.
  if (!started) return false;
  const win::Handle& process = started.process;
  if (!pumpMessages) {
    // Without pumping the calling thread blocks until the editor exits.
    WaitForSingleObject(process.get(), INFINITE);
    return true;
  }
  // The window keeps answering while the editor runs; a WM_QUIT met here is
  // posted again for the program's own loop, and the export or import still
  // completes before the caller goes on.
  ui::WaitWhilePumping(process.get(), INFINITE, {}, true);
  return true;
}

// ---- Export files ------------------------------------------------------------------

// The exported key's own line is the first key line of the file, so the
// start of the file is enough (backups of a whole hive are large).
bool VerifyExportFile(const std::string& file, const std::string& fullKeyName) {
  std::string text;
  // Only the first 256 KB are read, enough to reach the first key line.
  if (!ReadExportTextUpTo(file, text, 256 * 1024)) return false;
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || !IsExportHeader(lines[0])) return false;
  const std::string wanted = "[" + fullKeyName + "]";
  // The last line is skipped because the limit may cut it, and the first key line decides the
  // result: a file whose first key line is "[HKEY_LOCAL_MACHINE\SOFTWARE]" matches that name in
  // any case; any other key line gives false.
  for (size_t i = 1; i + 1 < lines.size(); ++i)  // the last line may be cut
    if (!lines[i].empty() && lines[i][0] == '[') return EqualNoCase(lines[i], wanted);
  return false;
}

namespace {

// The file holds what is about to be deleted, with its data.
bool FileHolds(const std::string& file, HKEY root, const std::wstring& path,
               const std::vector<std::wstring>* values) {
  std::vector<wreg::FileKey> keys;
  if (!wreg::ParseExportFile(file, keys)) return false;
  // NotInFile lists what the file lacks, so an empty answer means everything is held; with null
  // values the whole key is checked.
  return wreg::NotInFile(keys, root, path, values).empty();
}

bool IsAnsiExport(const std::string& file) {
  std::string head;
  // A Unicode export starts with the byte-order mark, so its converted head never begins with
  // "REGEDIT4".
  return ReadExportTextUpTo(file, head, 16) && head.compare(0, 8, "REGEDIT4") == 0;
}

}  // namespace

bool ExportUndoFile(UndoSet& set, const std::string& filePrefix, HKEY root, const std::wstring& path, int n,
                    std::string* file, const std::vector<std::wstring>* values) {
  if (file) file->clear();
  // The set folder is created on the first export only.
  if (!set.Ensure()) return false;
  const std::string folder = set.folder();
  // For example prefix "ScanHKCU", the current seconds and entry 3 give a name ending in "-3.reg",
  // counted up while taken.
  const std::string name = FreeName(folder, filePrefix, SecondsNow(), "-" + std::to_string(n) + ".reg");
  const std::string target = folder + "\\" + name;
  const std::wstring keyPath = TrimW(path);
  // The editor's parameters after its switches: the quoted target file, then the quoted full key
  // name.
  const std::wstring tail = QuotedW(wreg::Widen(target)) + L" " + QuotedW(wreg::FullKeyName(root, keyPath));
  auto exportAs = [&](const wchar_t* switches) {
    // The target is deleted first so a file left from an earlier try cannot pass as the new
    // export.
    DeleteFileA(target.c_str());
    RunRegistryEditor(std::wstring(switches) + tail, folder, set.pumpMessages);
    if (!PathExists(target)) return false;
    if (gCheckHook) gCheckHook(target);
    return true;
  };
  bool checked = false;
  if (!gAnsiRejected.load()) {
    // The ANSI export is tried first unless an earlier export in this process produced no file
    // with the ANSI switch.
    if (exportAs(L"/A /E ")) {
      checked = FileHolds(target, root, keyPath, values);
    } else {
      // No file from the ANSI switch marks it rejected for every later export, and this one goes
      // straight to the editor's own format below.
      gAnsiRejected.store(true);
    }
  }
  // The editor's own (Unicode) format when it has no ANSI export, or when the
  // ANSI file could not hold a name or text outside the code page.
  if (!checked && (gAnsiRejected.load() || IsAnsiExport(target)) && exportAs(L"/E "))
    checked = FileHolds(target, root, keyPath, values);
  if (!checked) {
    DeleteFileA(target.c_str());  // the set keeps only files that hold what was deleted
    // Removes the set folder again when no file has been added to it yet.
    set.ReleaseIfEmpty();
    return false;
  }
  // Only a file that passed FileHolds is recorded in the set.
  set.AddFile(target);
  if (file) *file = target;
  return true;
}

bool ExportUndoFile(UndoSet& set, const std::string& filePrefix, HKEY root, const std::string& path, int n,
                    std::string* file) {
  // No value list: the whole key is exported and checked.
  return ExportUndoFile(set, filePrefix, root, wreg::Widen(path), n, file, nullptr);
}

// ---- Deletion -----------------------------------------------------------------------

RemoveStatus DeleteValuesWithUndo(UndoSet& set, HKEY root, const std::wstring& path,
                                  const std::vector<std::wstring>& valueNames, const std::string& filePrefix, int n,
                                  bool prune) {
  const std::wstring keyPath = TrimW(path);
  std::vector<std::wstring> present;
  {
    HKEY raw = nullptr;
    // A query-only probe first so a missing key is told apart from one that cannot be opened.
    LONG rc = RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &raw);
    // The probe owns the raw handle only when the open succeeded.
    win::RegKey probe(rc == ERROR_SUCCESS ? raw : nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) return RemoveStatus::AlreadyGone;
    if (rc != ERROR_SUCCESS) return RemoveStatus::AccessDenied;
    for (const std::wstring& name : valueNames)
      if (wreg::ValueExists(probe.get(), name)) present.push_back(name);
  }
  // Only the names still present are exported and deleted; none present counts as already gone.
  if (present.empty()) return RemoveStatus::AlreadyGone;
  // Write access is checked before exporting, so no undo file is made for a key that cannot be
  // changed.
  win::RegKey key = wreg::OpenKey(root, keyPath, KEY_ALL_ACCESS);
  if (!key) return RemoveStatus::AccessDenied;
  if (set.enabled() && !ExportUndoFile(set, filePrefix, root, keyPath, n, nullptr, &present))
    return RemoveStatus::NotExported;
  bool failed = false;
  for (const std::wstring& name : present)
    if (wreg::DeleteValue(key.get(), name) != ERROR_SUCCESS) failed = true;
  // A failed deletion gives Failed without pruning; values deleted before it stay deleted.
  if (failed) return RemoveStatus::Failed;
  // The handle is closed before pruning, which may delete this very key.
  key.reset();
  if (prune) PruneEmpty(root, keyPath, true);
  return RemoveStatus::Removed;
}

RemoveStatus DeleteValueWithUndo(UndoSet& set, HKEY root, const std::wstring& path, const std::wstring& valueName,
                                 const std::string& filePrefix, int n, bool pruneParents) {
  return DeleteValuesWithUndo(set, root, path, {valueName}, filePrefix, n, pruneParents);
}

RemoveStatus DeleteKeyTreeWithUndo(UndoSet& set, HKEY root, const std::wstring& path,
                                   const std::string& filePrefix, int n, bool pruneParents) {
  const std::wstring keyPath = TrimW(path);
  // An empty path would name the root itself, so it is refused.
  if (keyPath.empty()) return RemoveStatus::Failed;  // never a whole root
  {
    HKEY raw = nullptr;
    LONG rc = RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, &raw);
    win::RegKey probe(rc == ERROR_SUCCESS ? raw : nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) return RemoveStatus::AlreadyGone;
    if (rc != ERROR_SUCCESS) return RemoveStatus::Unreadable;
  }
  // The key and all its descendants, breadth first.
  std::vector<std::wstring> tree{keyPath};
  // The list grows while it is walked, so indices are used; each new path is built before
  // push_back runs.
  for (size_t i = 0; i < tree.size(); ++i) {
    win::RegKey key = wreg::OpenKey(root, tree[i], KEY_READ);
    if (!key) return RemoveStatus::Unreadable;
    for (const std::wstring& name : wreg::SubkeyNames(key.get())) tree.push_back(tree[i] + L"\\" + name);
  }
  // Every key in the tree must open with full access before anything is exported or deleted.
  for (const std::wstring& entry : tree)
    if (!wreg::OpenKey(root, entry, KEY_ALL_ACCESS)) return RemoveStatus::AccessDenied;
  if (set.enabled() && !ExportUndoFile(set, filePrefix, root, keyPath, n, nullptr, nullptr))
    return RemoveStatus::NotExported;
  bool failed = false;
  // Walked backwards because breadth-first order puts parents before children: for "A", "A\B",
  // "A\C", "A\B\D" the order is D, C, B, then A.
  for (size_t i = tree.size(); i-- > 0;)
    if (wreg::DeleteKey(root, tree[i]) != ERROR_SUCCESS) failed = true;
  if (failed) return RemoveStatus::Failed;
  // Pruning starts at the parent, since the key itself is already gone.
  if (pruneParents) PruneEmpty(root, keyPath, false);
  return RemoveStatus::Removed;
}

namespace {

// What the ANSI registry calls give for a wide name (look-alikes included).
std::string AnsiOf(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  // Default flags: characters the code page lacks are replaced the same way as in the names the
  // ANSI registry calls report.
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

enum class Match { Exact, Missing, Ambiguous };

// The one name among `names` that `ansi` stands for.
Match MatchName(const std::vector<std::wstring>& names, const std::string& ansi, std::wstring& out) {
  // Every name is checked, and out holds the last match; two names that convert to the same ANSI
  // text give Ambiguous.
  int found = 0;
  for (const std::wstring& name : names) {
    if (!EqualNoCase(AnsiOf(name), ansi)) continue;
    out = name;
    ++found;
  }
  return found == 0 ? Match::Missing : found == 1 ? Match::Exact : Match::Ambiguous;
}

std::vector<std::wstring> ValueNames(HKEY key) {
  std::vector<std::wstring> names;
  std::vector<wchar_t> name(16384);
  for (DWORD index = 0;; ++index) {
    DWORD size = static_cast<DWORD>(name.size());
    // Any error, including the end of the values, stops the listing.
    if (RegEnumValueW(key, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name.data(), size);
  }
  return names;
}

// The exact wide path an ANSI path names, one level at a time. A level that
// cannot be listed or matched keeps its plain conversion (the deletion then
// finds it gone or not readable); Ambiguous when a level stands for several.
Match ExactPath(HKEY root, const std::string& ansiPath, std::wstring& out) {
  out.clear();
  std::string rest = TrimBackslashes(ansiPath);
  bool plain = false;
  // One level per pass; after the first level with no match, plain is set and deeper levels are
  // widened without listing.
  while (!rest.empty()) {
    size_t slash = rest.find('\\');
    std::string part = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    std::wstring exact = wreg::Widen(part);
    if (!plain) {
      // Each level is looked up among the subkeys of the exact path built so far.
      win::RegKey parent = wreg::OpenKey(root, out, KEY_ENUMERATE_SUB_KEYS);
      Match match = parent ? MatchName(wreg::SubkeyNames(parent.get()), part, exact) : Match::Missing;
      if (match == Match::Ambiguous) return Match::Ambiguous;
      if (match == Match::Missing) {
        exact = wreg::Widen(part);
        plain = true;
      }
    }
    if (!out.empty()) out += L'\\';
    out += exact;
  }
  // Missing still returns a usable path; callers treat only Ambiguous as a reason to stop.
  return plain ? Match::Missing : Match::Exact;
}

}  // namespace

RemoveStatus DeleteValueWithUndo(UndoSet& set, HKEY root, const std::string& path, const std::string& valueName,
                                 const std::string& filePrefix, int n, bool pruneParents) {
  std::wstring widePath;
  if (ExactPath(root, path, widePath) == Match::Ambiguous) return RemoveStatus::Ambiguous;
  std::wstring wideName = wreg::Widen(valueName);
  // When the key cannot be opened for querying, the plainly widened name is used and the deletion
  // reports the outcome.
  if (win::RegKey key = wreg::OpenKey(root, widePath, KEY_QUERY_VALUE)) {
    Match match = MatchName(ValueNames(key.get()), valueName, wideName);
    if (match == Match::Ambiguous) return RemoveStatus::Ambiguous;
    if (match == Match::Missing) wideName = wreg::Widen(valueName);
  }
  return DeleteValueWithUndo(set, root, widePath, wideName, filePrefix, n, pruneParents);
}

RemoveStatus DeleteKeyTreeWithUndo(UndoSet& set, HKEY root, const std::string& path,
                                   const std::string& filePrefix, int n, bool pruneParents) {
  std::wstring widePath;
  if (ExactPath(root, path, widePath) == Match::Ambiguous) return RemoveStatus::Ambiguous;
  return DeleteKeyTreeWithUndo(set, root, widePath, filePrefix, n, pruneParents);
}

// ---- A removal run over listed entries ---------------------------------------

RemovalEntry EntryToRemove(const Finding& finding) {
  // wholeKey is set only for findings of kind Key.
  return {finding.root, finding.keyPath, finding.valueName, finding.kind == EntryKind::Key};
}

RemovalEntry EntryToRemove(const SearchHit& hit) {
  // wholeKey is set only for SubKey hits.
  return {hit.root, hit.keyPath, hit.valueName, hit.kind == HitKind::SubKey};
}

RemovalCounts RemoveEntries(UndoSet& set, const std::vector<RemovalEntry>& entries,
                            const RemovalCallbacks& callbacks) {
  RemovalCounts counts;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Polled before each entry, so a running deletion always finishes and the rest are not
    // attempted.
    if (callbacks.stopRequested && callbacks.stopRequested()) break;
    const RemovalEntry& entry = entries[i];
    RemoveStatus status = RemoveStatus::AlreadyGone;
    // An entry without a root is counted as already gone.
    if (entry.root) {
      const std::string prefix = UndoFilePrefix("Scan", entry.root);
      // The index goes into the undo file name, so files of one run differ per entry.
      const int n = static_cast<int>(i);
      status = entry.wholeKey ? DeleteKeyTreeWithUndo(set, entry.root, entry.keyPath, prefix, n)
                              : DeleteValueWithUndo(set, entry.root, entry.keyPath, entry.valueName, prefix, n);
    }
    counts.Add(status);
    // Called after the count is updated, with the entry's index and status.
    if (callbacks.onEntry) callbacks.onEntry(i, status);
  }
  return counts;
}

// ---- Restore and backups ----------------------------------------------------

void RemovalCounts::Add(RemoveStatus status) {
  switch (status) {
    case RemoveStatus::Removed: ++removed; break;
    case RemoveStatus::AlreadyGone: ++alreadyGone; break;
    case RemoveStatus::NotExported: ++notExported; break;
    case RemoveStatus::AccessDenied: ++accessDenied; break;
    case RemoveStatus::Unreadable:
    // Ambiguous names share the unreadable counter.
    case RemoveStatus::Ambiguous: ++unreadable; break;
    case RemoveStatus::Failed: ++failed; break;
  }
}

std::string StoredDateText(const SYSTEMTIME& t) {
  char text[64];
  // Day and month padded to two digits, then the year, hour and minute.
  wsprintfA(text, "%.2d.%.2d.%d %.2d:%.2d", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute);
  return text;
}

namespace {

std::vector<StoredEntry> ListFolder(const std::string& folder, bool folders) {
  std::vector<StoredEntry> entries;
  const std::string base = TrimBackslashes(folder);
  WIN32_FIND_DATAA data;
  win::FindHandle find((base + "\\*").c_str(), data);
  // A folder that cannot be listed gives an empty list.
  if (!find) return entries;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The folders flag chooses whether folders or files are listed.
    if (isFolder != folders) continue;
    StoredEntry entry;
    entry.name = name;
    FILETIME local;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    // Times are shown in local time.
    FileTimeToSystemTime(&local, &entry.lastWrite);
    if (!isFolder) {
      entry.bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      WIN32_FIND_DATAA inner;
      win::FindHandle files((base + "\\" + name + "\\*").c_str(), inner);
      if (files) {
        do {
          if (!(inner.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            entry.bytes += (static_cast<unsigned long long>(inner.nFileSizeHigh) << 32) | inner.nFileSizeLow;
        } while (files.next(inner));
      }
    }
    entries.push_back(std::move(entry));
  } while (find.next(data));
  // Sorted by name, ignoring case.
  std::sort(entries.begin(), entries.end(), [](const StoredEntry& a, const StoredEntry& b) {
    return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
  });
  return entries;
}

}  // namespace

// Undo sets are the subfolders of the undo folder.
std::vector<StoredEntry> ListUndoSets(const std::string& undoFolder) { return ListFolder(undoFolder, true); }
// Backups are the plain files of the backup folder.
std::vector<StoredEntry> ListBackups(const std::string& backupFolder) { return ListFolder(backupFolder, false); }

void ImportRegFile(const std::string& file, RestoreReport& report, bool pumpMessages) {
  std::vector<wreg::FileKey> keys;
  // A file that cannot be parsed is not imported at all and is reported as failed.
  if (!wreg::ParseExportFile(file, keys)) {
    report.failed.push_back(file);
    return;
  }
  size_t slash = file.find_last_of('\\');
  std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
  // Runs silently with the file's folder as working folder.
  if (!RunRegistryEditor(L"/s " + QuotedW(wreg::Widen(file)), folder, pumpMessages)) {
    report.failed.push_back(file);
    return;
  }
  // The file counts as imported even when some of its entries are missing afterwards.
  ++report.files;
  // Every entry still absent from the registry after the import is added to the failures.
  for (std::string& entry : wreg::NotInRegistry(keys)) report.failed.push_back(std::move(entry));
}

RestoreReport RestoreUndoSet(const std::string& undoFolder, const std::string& setName,
                             const std::function<void()>& onFile) {
  RestoreReport report;
  const std::string folder = TrimBackslashes(undoFolder) + "\\" + setName;
  std::vector<std::string> files;
  WIN32_FIND_DATAA data;
  // Names are collected first, then imported in the order the listing returned them.
  win::FindHandle find((folder + "\\*.reg").c_str(), data);
  if (find) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + "\\" + data.cFileName);
    } while (find.next(data));
  }
  for (const std::string& file : files) {
    ImportRegFile(file, report);
    // Called after each file, for progress.
    if (onFile) onFile();
  }
  return report;
}

bool MakeBackup(const std::string& backupFolder, std::string& fileName, bool pumpMessages) {
  const std::string folder = TrimBackslashes(backupFolder);
  fileName = FreeName(folder, "BkUp_", SecondsNow(), ".reg");
  const std::string target = folder + "\\" + fileName;
  // The backup always covers HKEY_LOCAL_MACHINE\SOFTWARE.
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE";
  RunRegistryEditor(L"/e " + QuotedW(wreg::Widen(target)) + L" " + QuotedW(wreg::Widen(key)), folder, pumpMessages);
  // The editor's result is not used; success means the file exists and its first key line names
  // the exported key.
  if (VerifyExportFile(target, key)) return true;
  return false;
}

RestoreReport RestoreBackup(const std::string& backupFolder, const std::string& fileName, bool pumpMessages) {
  RestoreReport report;
  // The file name is joined to the trimmed backup folder, and failures come back in the report.
  ImportRegFile(TrimBackslashes(backupFolder) + "\\" + fileName, report, pumpMessages);
  return report;
}

}  // namespace scanreg
