/*
 * Fills and edits the page's list groups: control-panel applets, "New" menu items, file-type verbs
 * and screen savers, plus the shared open, settings and recycle actions. Applet names come from a
 * helper process. AppletHelper writes one path per line down a pipe and reads back one "+name" or
 * "-" line, and RunAppletNameHelper is the other end of that exchange. AppletList guards Fill with
 * an atomic flag that Apply checks, so Apply writes nothing while a fill is under way. The
 * registry lists walk subkeys through ForEachSubkey, which honours the caller's stop flag, and
 * each list is stably sorted, ignoring case, before it is returned.
 */
#include "tweaks/lists.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "ui/files.h"
#include "ui/helpers.h"
#include "ui/startprocess.h"
#include "ui/win32_handles.h"

namespace tweaks {
namespace {

using win::FindHandle;
using win::Handle;
using win::OpenKey;
using win::RegKey;

// Case-insensitive ordering by lstrcmpiA, used by all four sorts here; the sorts are stable, so
// rows with equal keys keep the order they were found in.
bool LessNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }

// Text after the last backslash or slash: "C:\a/b.cpl" gives "b.cpl", and a path with neither
// comes back whole.
std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares only the last strlen(tail) characters, ignoring case; a text shorter than the tail
// never matches.
bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  return text.size() >= n && lstrcmpiA(text.c_str() + text.size() - n, tail) == 0;
}

// Directories and reparse points are left out of the file lists even when their names match the
// mask.
bool Skippable(const WIN32_FIND_DATAA& data) {
  return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

// Joins key paths without a leading or doubled backslash: with the empty key of HKEY_CLASSES_ROOT,
// Join("", "txtfile\\shell\\x") is the sub path itself.
std::string Join(const std::string& base, const std::string& sub) {
  if (base.empty()) return sub;
  if (sub.empty()) return base;
  return base + "\\" + sub;
}

// A null pointer means the walk cannot be stopped.
bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Subkey names of an open key; stops at the first answer that is neither
// success nor "more data" (some keys answer errors for ever).
template <class F>
void ForEachSubkey(HKEY key, const std::atomic<bool>* stop, F each) {
  // 601 bytes including the terminator; RegEnumKeyExA reports the copied length without it, and
  // that length builds the string.
  char name[601];
  for (DWORD i = 0;; ++i) {
    if (Stopped(stop)) return;
    DWORD len = sizeof name;
    LONG rc = RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    // Moves on to the next index, so one over-long name does not end the walk.
    if (rc == ERROR_MORE_DATA) continue;  // a name too long to be one of ours
    if (rc != ERROR_SUCCESS) return;
    each(std::string(name, len));
  }
}

// One WriteFile call; true only when every byte went out.
bool WriteAll(HANDLE pipe, const std::string& text) {
  DWORD done = 0;
  return WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
}

// ---- the applet helper process, seen from the program ----

class AppletHelper {
public:
  // Owns the helper process and the program's two pipe ends; the process starts on the first Ask,
  // and the destructor stops it.
  explicit AppletHelper(std::string exe) : exe_(std::move(exe)) {}
  ~AppletHelper() { Stop(); }

  // Sends the path as one line and waits up to timeoutMs for one reply line. "+name" gives ok with
  // the name; "-" or an empty line gives a failed name but keeps the helper running.
  AppletName Ask(const std::string& path, DWORD timeoutMs) {
    if (!process_ && !Start()) return {};
    std::string line;
    if (!WriteAll(toChild_.get(), path + "\n") || !ReadLine(timeoutMs, line)) {
      Stop();  // crashed or hung: the next applet gets a fresh helper
      return {};
    }
    if (line.empty() || line[0] != '+') return {};
    return {true, line.substr(1)};
  }

private:
  // The child reads inRead and writes outWrite, which is also its error output; the program keeps
  // inWrite and outRead. Those two are made non-inheritable, since a child holding its own copy of
  // inWrite would never see its input end.
  bool Start() {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &sa, 0)) return false;
    Handle childIn(inRead), parentOut(inWrite);
    if (!CreatePipe(&outRead, &outWrite, &sa, 0)) return false;
    Handle parentIn(outRead), childOut(outWrite);
    SetHandleInformation(parentOut.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(parentIn.get(), HANDLE_FLAG_INHERIT, 0);

    ui::StartOptions options;
    options.program = exe_;
    options.flags = CREATE_NO_WINDOW;
    options.input = childIn.get();
    options.output = childOut.get();
    options.error = childOut.get();
    ui::StartedProcess started = ui::StartProcess(ui::QuotedCommand(exe_), options);
    if (!started) return false;
    process_ = std::move(started.process);
    toChild_ = std::move(parentOut);
    fromChild_ = std::move(parentIn);
    // Drops any partial reply left over from a helper that was stopped mid-line.
    buffer_.clear();
    return true;
  }

  // Closing the input first lets a healthy helper leave its loop within 200 ms; otherwise it is
  // terminated and given up to 2 s to end. All handles are reset either way, so the next Ask
  // starts a new helper.
  void Stop() {
    if (process_) {
      toChild_.reset();  // a healthy helper ends when its input ends
      if (WaitForSingleObject(process_.get(), 200) != WAIT_OBJECT_0) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 2000);
      }
    }
    process_.reset();
    toChild_.reset();
    fromChild_.reset();
  }

  // Returns the first complete line with any CR removed, keeping bytes after it in buffer_ for the
  // next call. It polls every 2 ms instead of blocking in ReadFile, so a hung applet cannot hold
  // the program past timeoutMs.
  bool ReadLine(DWORD timeoutMs, std::string& line) {
    DWORD start = GetTickCount();
    for (;;) {
      size_t eol = buffer_.find('\n');
      if (eol != std::string::npos) {
        line = buffer_.substr(0, eol);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        buffer_.erase(0, eol + 1);
        return true;
      }
      DWORD available = 0;
      if (!PeekNamedPipe(fromChild_.get(), nullptr, 0, nullptr, &available, nullptr)) return false;  // it ended
      if (available) {
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!ReadFile(fromChild_.get(), &chunk[0], available, &got, nullptr)) return false;
        buffer_.append(chunk, 0, got);
        continue;
      }
      if (WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
        // It ended; take what it wrote last.
        if (PeekNamedPipe(fromChild_.get(), nullptr, 0, nullptr, &available, nullptr) && available) continue;
        return false;
      }
      // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap-around.
      if (GetTickCount() - start > timeoutMs) return false;
      Sleep(2);
    }
  }

  std::string exe_;
  Handle process_, toChild_, fromChild_;
  std::string buffer_;
};

// Returning EXCEPTION_EXECUTE_HANDLER from the unhandled-exception filter ends the process without
// a fault dialog; the program's ReadLine then fails, and Ask restarts the helper for the next
// path.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

}  // namespace

// ---- control-panel applets ------------------------------------------------------

AppletNamer HelperAppletNamer(std::string helperExe, DWORD timeoutMs) {
  // Each call of the namer starts at most one helper and ends it on return, through AppletHelper's
  // destructor; the names line up with the paths by index.
  return [helperExe, timeoutMs](const std::vector<std::string>& paths) {
    AppletHelper helper(helperExe);
    std::vector<AppletName> names;
    names.reserve(paths.size());
    for (const auto& path : paths) names.push_back(helper.Ask(path, timeoutMs));
    return names;
  };
}

int RunAppletNameHelper(HANDLE in, HANDLE out) {
  // Suppresses the system's error boxes, so a broken applet cannot leave a dialog waiting in this
  // windowless process.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnFault);  // a faulting applet ends this process quietly
  std::string pending;
  char chunk[512];
  for (;;) {
    size_t eol;
    // Answers every complete line already received before reading more, so several paths sent at
    // once each get their reply, in order.
    while ((eol = pending.find('\n')) != std::string::npos) {
      std::string path = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (!path.empty() && path.back() == '\r') path.pop_back();
      std::string name;
      bool ok = ControlPanelAppletName(path.c_str(), name) != 0;
      // A line break in a name would split the reply and shift every later answer by one line, so
      // it becomes a space.
      for (char& c : name)
        if (c == '\r' || c == '\n') c = ' ';
      if (!WriteAll(out, ok ? "+" + name + "\n" : std::string("-\n"))) return 1;
    }
    DWORD got = 0;
    // A failed read or zero bytes means the program closed its end; that is the normal way out
    // (0), while a failed write returns 1.
    if (!ReadFile(in, chunk, sizeof chunk, &got, nullptr) || got == 0) return 0;
    pending.append(chunk, got);
  }
}

AppletSources SystemAppletSources() {
  AppletSources s;
  s.controlIni = WindowsFolder() + "\\control.ini";
  s.systemDir = SystemFolder();
  return s;
}

namespace {
// Clears a flag when the fill ends, however it ends.
struct FillGuard {
  // FillGuard is made only after this Fill set the flag, so it clears only its own claim, on every
  // return path.
  std::atomic<bool>& flag;
  ~FillGuard() { flag.store(false); }
};
}  // namespace

bool AppletList::Fill(const AppletSources& sources, const AppletNamer& namer, std::vector<AppletRow>& rows,
                      const std::atomic<bool>* stop) {
  // compare_exchange lets exactly one caller move the flag from false to true; a concurrent second
  // Fill returns false at once and leaves its rows untouched.
  bool expected = false;
  if (!filling_.compare_exchange_strong(expected, true)) return false;
  FillGuard guard{filling_};

  std::vector<AppletRow> found;
  std::vector<char> section(0x7FFF, '\0');
  DWORD n = GetPrivateProfileSectionA("MMCPL", section.data(), static_cast<DWORD>(section.size()),
                                      sources.controlIni.c_str());
  // The section comes as "key=value" strings, each ending in a zero, with an extra zero at the
  // end, for example "a=x.cpl\0b=y.cpl\0\0". The walk stops at n characters or at an empty string.
  for (const char* entry = section.data(); entry < section.data() + n && *entry; entry += std::strlen(entry) + 1) {
    const char* eq = std::strchr(entry, '=');
    // Entries without '=' or with nothing after it add no row; only the value, the applet path, is
    // kept.
    if (!eq || !eq[1]) continue;
    AppletRow row;
    row.path = eq + 1;
    row.file = FileNamePart(row.path);
    found.push_back(row);
  }

  WIN32_FIND_DATAA data;
  // An applet listed in control.ini and also found in the system folder gives two rows; nothing
  // merges them.
  FindHandle find((sources.systemDir + "\\*.cpl").c_str(), data);
  for (bool more = static_cast<bool>(find); more; more = find.next(data)) {
    if (Skippable(data) || !EndsWithNoCase(data.cFileName, ".cpl")) continue;
    AppletRow row;
    row.file = data.cFileName;
    row.path = sources.systemDir + "\\" + data.cFileName;
    found.push_back(row);
  }
  if (Stopped(stop)) return false;

  std::vector<std::string> paths;
  for (const auto& row : found) paths.push_back(row.path);
  // Without a namer every name stays empty. Names are matched to rows by index, so a shorter
  // answer leaves the remaining rows unnamed.
  std::vector<AppletName> names = namer ? namer(paths) : std::vector<AppletName>();
  for (size_t i = 0; i < found.size() && i < names.size(); ++i)
    if (names[i].ok) found[i].name = names[i].name;
  if (Stopped(stop)) return false;

  RegKey dontLoad = OpenKey(sources.dontLoad.root, sources.dontLoad.key.c_str(), KEY_QUERY_VALUE);
  if (dontLoad) {
    for (auto& row : found) {
      std::string text;
      // Compared ignoring case, so the data "No" that Apply writes reads back as unchecked.
      if (QueryText(dontLoad.get(), row.file.c_str(), text) && lstrcmpiA(text.c_str(), "no") == 0) row.loaded = false;
    }
  }
  // Sorted by display name, so unnamed rows come first.
  std::stable_sort(found.begin(), found.end(),
                   [](const AppletRow& a, const AppletRow& b) { return LessNoCase(a.name, b.name); });
  rows = std::move(found);
  return true;
}

bool AppletList::Apply(const AppletSources& sources, const std::vector<AppletRow>& rows,
                       std::vector<std::string>& failed) {
  if (filling_.load()) return false;
  HKEY raw = nullptr;
  // Opens or creates the "don't load" key. When that fails, every row is reported failed, though
  // control.ini is still written for each row.
  if (RegCreateKeyExA(sources.dontLoad.root, sources.dontLoad.key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                      nullptr, &raw, nullptr) != ERROR_SUCCESS)
    raw = nullptr;
  RegKey key(raw);
  for (const auto& row : rows) {
    // A null string deletes the row's entry from the section, which is what a checked row needs;
    // an unchecked row gets "yes".
    bool ok = WritePrivateProfileStringA("don't load", row.file.c_str(), row.loaded ? nullptr : "yes",
                                         sources.controlIni.c_str()) != 0;
    if (!key) {
      ok = false;
    } else if (row.loaded) {
      LONG rc = RegDeleteValueA(key.get(), row.file.c_str());
      // A value that is already absent counts as success.
      ok = ok && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
    } else {
      static const char kNo[] = "No";
      // sizeof kNo includes the terminating zero, which REG_SZ data needs.
      ok = ok && RegSetValueExA(key.get(), row.file.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo),
                                sizeof kNo) == ERROR_SUCCESS;
    }
    if (!ok) failed.push_back(row.file);
  }
  // All-null arguments flush the cached profile writes to control.ini.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, sources.controlIni.c_str());
  return true;
}

// ---- "New" menu items ---------------------------------------------------------------

namespace {
// The order matters: when a ShellNew key has several enabled names, or several disabled ones, the
// lowest index wins.
const char* const kShellNewNames[] = {"NullFile", "FileName", "Command"};

// Adds the rows one ShellNew key gives: one checked row when it has an
// enabled value, one unchecked row when it has a disabled one. A row found
// under the class keeps the found value's data for a description.
void ScanShellNew(HKEY ext, const std::string& sub, const std::string& name, bool underClass,
                  std::vector<NewMenuRow>& rows) {
  RegKey shellNew = OpenKey(ext, sub.c_str(), KEY_QUERY_VALUE);
  if (!shellNew) return;
  // One pass over the value names (usually one or two) instead of six queries.
  int found[2] = {-1, -1};  // index into kShellNewNames of the first enabled / disabled value
  char value[601];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof value;
    LONG rc = RegEnumValueA(shellNew.get(), i, value, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    // A name counts as enabled when it equals a base name, and as disabled when it is that base
    // name plus one '-', ignoring case. Values "FileName" and "Command-" give found = {1, 2}: one
    // checked row and one unchecked row. Values "NullFile" and "FileName" give found[0] = 0 and a
    // single checked row.
    for (int n = 0; n < 3; ++n) {
      size_t baseLen = std::strlen(kShellNewNames[n]);
      bool disabled = len == baseLen + 1 && value[baseLen] == '-';
      if ((len == baseLen || disabled) && _strnicmp(value, kShellNewNames[n], baseLen) == 0 &&
          (found[disabled] < 0 || n < found[disabled]))
        found[disabled] = n;
    }
  }
  for (int disabled = 0; disabled < 2; ++disabled) {
    if (found[disabled] < 0) continue;
    // Rebuilds the exact value name, with the '-' for a disabled row, to read its data.
    std::string name_ = std::string(kShellNewNames[found[disabled]]) + (disabled ? "-" : "");
    NewMenuRow row;
    row.ext = name;
    row.checked = !disabled;
    row.underClass = underClass;
    // Only under-class rows take the value's data as their description; ListNewMenuItems may
    // replace it with the type's friendly name.
    if (underClass) QueryText(shellNew.get(), name_.c_str(), row.description);
    rows.push_back(row);
  }
}

// The ShellNew keys of an extension: <ext>\ShellNew and <ext>\<class>\ShellNew.
std::vector<std::string> ShellNewKeys(const Place& classes, const std::string& ext) {
  // The <ext>\ShellNew path is always listed; the class path only when the extension's default
  // value names a class. Neither key need exist, and callers skip any key they cannot open.
  std::vector<std::string> keys{Join(classes.key, ext + "\\ShellNew")};
  RegKey key = OpenKey(classes.root, Join(classes.key, ext).c_str(), KEY_QUERY_VALUE);
  std::string cls;
  if (key && QueryText(key.get(), "", cls) && !cls.empty()) keys.push_back(Join(classes.key, ext + "\\" + cls + "\\ShellNew"));
  return keys;
}
}  // namespace

std::vector<NewMenuRow> ListNewMenuItems(const Place& classes, const std::atomic<bool>* stop) {
  std::vector<NewMenuRow> rows;
  RegKey root = OpenKey(classes.root, classes.key.c_str(), KEY_READ);
  if (!root) return rows;
  // Every subkey of the classes key is tried, not only names starting with '.'; a subkey without a
  // ShellNew key adds no rows.
  ForEachSubkey(root.get(), stop, [&](const std::string& name) {
    RegKey ext = OpenKey(root.get(), name.c_str(), KEY_READ);
    if (!ext) return;
    const size_t first = rows.size();
    std::string cls;
    ScanShellNew(ext.get(), "ShellNew", name, false, rows);
    if (QueryText(ext.get(), "", cls) && !cls.empty()) ScanShellNew(ext.get(), cls + "\\ShellNew", name, true, rows);
    // Either nothing was added for this subkey, or it has no class to give a friendly name.
    if (rows.size() == first || cls.empty()) return;
    // The file type's friendly name describes every row it has.
    std::string friendly;
    RegKey type = OpenKey(root.get(), cls.c_str(), KEY_QUERY_VALUE);
    // The friendly name replaces any ShellNew data that ScanShellNew stored.
    if (type && QueryText(type.get(), "", friendly) && !friendly.empty())
      for (size_t i = first; i < rows.size(); ++i) rows[i].description = friendly;
  });
  std::stable_sort(rows.begin(), rows.end(),
                   [](const NewMenuRow& a, const NewMenuRow& b) { return LessNoCase(a.ext, b.ext); });
  return rows;
}

bool SetNewMenuItem(const Place& classes, const std::string& ext, bool checked) {
  bool ok = true;
  for (const auto& path : ShellNewKeys(classes, ext)) {
    RegKey key = OpenKey(classes.root, path.c_str(), KEY_READ | KEY_WRITE);
    if (!key) continue;
    for (const char* base : kShellNewNames) {
      std::string on = base, off = std::string(base) + "-";
      const std::string& from = checked ? off : on;
      const std::string& to = checked ? on : off;
      // Only names present in their source form are renamed; a key holding none of them is left
      // alone and still counts as success.
      if (RegQueryValueExA(key.get(), from.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
      if (!RenameValue(key.get(), from.c_str(), to.c_str())) ok = false;
    }
  }
  return ok;
}

std::string ExtensionOf(const std::string& path) {
  std::string name = FileNamePart(path);
  size_t dot = name.find_last_of('.');
  // The result includes the dot: "a.tar.gz" gives ".gz", while "name." and "C:\my.dir\file" give
  // "".
  if (dot == std::string::npos || dot + 1 == name.size()) return std::string();
  return name.substr(dot);
}

AddResult AddNewMenuItem(const Place& classes, const std::string& file, std::string* extOut) {
  std::string ext = ExtensionOf(file);
  // Written before the check, so extOut also receives the empty extension on NoExtension.
  if (extOut) *extOut = ext;
  if (ext.empty()) return AddResult::NoExtension;
  HKEY raw = nullptr;
  // Creates <ext>\ShellNew as needed and writes "FileName" as the full path, with a size that
  // counts the terminating zero; an existing "FileName" value is overwritten.
  if (RegCreateKeyExA(classes.root, Join(classes.key, ext + "\\ShellNew").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &raw, nullptr) != ERROR_SUCCESS)
    return AddResult::Failed;
  RegKey key(raw);
  return RegSetValueExA(key.get(), "FileName", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                        static_cast<DWORD>(file.size() + 1)) == ERROR_SUCCESS
             ? AddResult::Added
             : AddResult::Failed;
}

bool RemoveNewMenuItem(const Place& classes, const std::string& ext, const UndoValuesDeleter& deleter) {
  bool ok = true;
  for (const auto& path : ShellNewKeys(classes, ext)) {
    RegKey key = OpenKey(classes.root, path.c_str(), KEY_READ | KEY_WRITE);
    if (!key) continue;
    // With a deleter, only the names that exist are passed on. This function's handle to the key
    // is released first, and a key with none of the names is not handed over at all.
    if (deleter) {
      std::vector<std::string> present;
      for (const char* base : kShellNewNames)
        for (const std::string& name : {std::string(base), std::string(base) + "-"})
          if (RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            present.push_back(name);
      key.reset();
      if (!present.empty() && !deleter(classes.root, path, present)) ok = false;
      continue;
    }
    // Without a deleter, all six names are deleted directly; an absent name is not a failure.
    for (const char* base : kShellNewNames) {
      for (const std::string& name : {std::string(base), std::string(base) + "-"}) {
        LONG rc = RegDeleteValueA(key.get(), name.c_str());
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) ok = false;
      }
    }
  }
  return ok;
}

// Bits 12–15 of a list-view item state hold its state image index. Going from 0x1000 to 0x2000
// (unchecked to checked) is a toggle. Going from 0 to 0x1000, as when a new item gets its box, is
// not, because the old index 0 is neither 1 nor 2.
bool IsCheckToggle(UINT oldState, UINT newState, bool filling) {
  if (filling) return false;
  UINT was = (oldState & 0xF000) >> 12, now = (newState & 0xF000) >> 12;
  return was != now && (was == 1 || was == 2) && (now == 1 || now == 2);
}

// ---- file-type actions ----------------------------------------------------------------

std::vector<FileTypeRow> ListFileTypeActions(const Place& classes, const std::atomic<bool>* stop) {
  // These are matched as substrings, so verbs such as "printto" or "openwith" are skipped too.
  static const char* const kSkipped[] = {"open", "play", "add", "edit", "print"};  // "print" covers "printto"
  std::vector<FileTypeRow> rows;
  RegKey root = OpenKey(classes.root, classes.key.c_str(), KEY_READ);
  if (!root) return rows;
  ForEachSubkey(root.get(), stop, [&](const std::string& cls) {
    // Keeps only class names that contain "file" and no '.', which leaves out the extension keys.
    if (!FindNoCase(cls.c_str(), "file") || cls.find('.') != std::string::npos) return;
    RegKey shell = OpenKey(root.get(), (cls + "\\Shell").c_str(), KEY_READ);
    if (!shell) return;
    ForEachSubkey(shell.get(), stop, [&](const std::string& verb) {
      for (const char* skip : kSkipped)
        if (FindNoCase(verb.c_str(), skip)) return;
      rows.push_back({cls, verb});
    });
  });
  std::stable_sort(rows.begin(), rows.end(),
                   [](const FileTypeRow& a, const FileTypeRow& b) { return LessNoCase(a.cls, b.cls); });
  return rows;
}

std::string FileTypeUndoSet(std::time_t now) {
  // The stem plus the time as a decimal number: now = 1000 gives "FileTypeEntries-1000".
  return kFileTypeUndoStem + std::to_string(static_cast<long long>(now));
}

bool RemoveFileTypeAction(const Place& classes, const FileTypeRow& row, const UndoKeyDeleter& deleter, int n,
                          const std::string& set) {
  // Returns false without calling anything when there is no deleter or the row is incomplete.
  if (!deleter || row.cls.empty() || row.verb.empty()) return false;
  // No trailing backslash: the registry editor exports nothing for such a key.
  return deleter(classes.root, Join(classes.key, row.cls + "\\shell\\" + row.verb), kFileTypeUndoPrefix, n, set);
}

// ---- screen savers ----------------------------------------------------------------------

std::vector<ScreenSaverRow> ListScreenSavers(const std::vector<std::string>& folders) {
  std::vector<ScreenSaverRow> rows;
  for (const auto& folder : folders) {
    WIN32_FIND_DATAA data;
    FindHandle find((folder + "\\*.scr").c_str(), data);
    for (bool more = static_cast<bool>(find); more; more = find.next(data)) {
      // The mask also matches short names, so "a.scrx" comes too: check the name.
      if (Skippable(data) || !EndsWithNoCase(data.cFileName, ".scr")) continue;
      ScreenSaverRow row;
      row.path = folder + "\\" + data.cFileName;
      char title[MAX_PATH] = {};
      // GetFileTitleA returns 0 on success; otherwise the found file name serves as the title.
      row.title = GetFileTitleA(row.path.c_str(), title, sizeof title) == 0 ? title : data.cFileName;
      // Joins the two 32-bit halves: high 1 and low 5 give 4294967301 bytes.
      row.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      rows.push_back(row);
    }
  }
  // Rows from both folders are sorted together by title; a file name present in both folders gives
  // two rows.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ScreenSaverRow& a, const ScreenSaverRow& b) { return LessNoCase(a.title, b.title); });
  return rows;
}

// The order of folders is the order of the scan, which matters only for equal titles, since the
// sort is stable.
std::vector<std::string> ScreenSaverFolders() { return {WindowsFolder(), SystemFolder()}; }

// ---- shared actions ---------------------------------------------------------------------

bool OpenInItsFolder(const std::string& path, const char* verb) {
  if (path.empty()) return false;
  size_t slash = path.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // "C:\dir\" becomes "C:\dir", while "C:\" keeps its backslash because a drive root needs it; a
  // bare file name gives no working directory.
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();  // "C:\" keeps its backslash
  HINSTANCE rc = ShellExecuteA(nullptr, verb, path.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(),
                               SW_SHOWNORMAL);
  // ShellExecuteA signals success with a value above 32; lower values are error codes.
  return reinterpret_cast<INT_PTR>(rc) > 32;
}

bool OpenScreenSaverSettings() {
  HINSTANCE rc = ShellExecuteA(nullptr, nullptr, "rundll32.exe", "Shell32.dll,Control_RunDLL Desk.cpl @0,1", nullptr,
                               SW_SHOWNORMAL);
  // Same success test as OpenInItsFolder; no working directory is given.
  return reinterpret_cast<INT_PTR>(rc) > 32;
}

bool RecycleListedFile(const std::string& path) {
  if (path.empty()) return false;
  // FOF_ALLOWUNDO sends the file to the Recycle Bin instead of deleting it for good; the other
  // flags keep the operation free of any dialog.
  return FileOp(path.c_str(), FO_DELETE, FOF_ALLOWUNDO | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI);
}

}  // namespace tweaks
