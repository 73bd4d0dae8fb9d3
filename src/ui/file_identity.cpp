#include "ui/file_identity.h"

#include <shlobj.h>

#include <set>

#include "ui/apilookup.h"
#include "ui/win32_handles.h"

namespace {

using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

FinalPathFn FinalPathApi() {
  static const FinalPathFn fn = win::LookupApi<FinalPathFn>("kernel32.dll", "GetFinalPathNameByHandleW");
  return fn;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::string LowerAnsi(std::string text) {
  if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the root part: 3 for "C:\" (2 for a bare "C:"), the length of
// "\\server\share\" for a share, 0 when the text has no root.
size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    size_t server = path.find('\\', 2);
    if (server == std::string::npos || server == 2) return 0;
    size_t share = path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share + 1;
  }
  return 0;
}

// Without trailing backslashes, except the one of "C:\".
std::string Trimmed(const std::string& path) {
  std::string out = path;
  while (out.size() > 1 && out.back() == '\\') {
    if (out.size() == 3 && out[1] == ':') break;
    out.pop_back();
  }
  return out;
}

bool IsRootText(const std::string& trimmed) {
  size_t root = RootLength(trimmed);
  if (root == 0) return false;
  if (root <= 3 && trimmed[1] == ':') return trimmed.size() == root;
  return trimmed.size() <= root;  // "\\server\share" or "\\server\share\"
}

// "C:\" for "C:\a\b", "\\server\share\" for "\\server\share\a".
std::string RootOf(const std::string& path) {
  size_t root = RootLength(path);
  if (root == 2) return path.substr(0, 2) + "\\";
  std::string out = path.substr(0, root);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  std::string parent = path.substr(0, slash);
  if (parent.size() == 2 && parent[1] == ':') parent += '\\';
  return parent;
}

// The ANSI calls strip a trailing dot or space and treat "?" and "*" as
// wildcards: such a name cannot be addressed by its path at all (and its
// trimmed form may name another file).
bool NameCannotBeAddressed(const std::string& name) {
  if (name.empty()) return false;
  if (name.back() == '.' || name.back() == ' ') return name != "." && name != "..";
  return name.find_first_of("?*") != std::string::npos;
}

// The folder's listing holds an entry of exactly this name.
bool FolderListsName(const std::string& folder, const std::string& name) {
  WIN32_FIND_DATAA data;
  std::string pattern = folder;
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  win::FindHandle find(pattern.c_str(), data);
  if (!find) return false;
  do {
    if (lstrcmpiA(data.cFileName, name.c_str()) == 0) return true;
  } while (find.next(data));
  return false;
}

// The final path of an open file, upper case, without "\\?\" (a share as
// "\\SERVER\SHARE\...") and without a trailing backslash ("C:" for a root).
bool FinalPathOf(HANDLE file, std::wstring& out) {
  FinalPathFn fn = FinalPathApi();
  if (!fn) return false;
  std::wstring buffer(MAX_PATH + 1, L'\0');
  DWORD n = fn(file, &buffer[0], static_cast<DWORD>(buffer.size()), 0);
  if (n >= buffer.size()) {
    buffer.assign(n + 1, L'\0');
    n = fn(file, &buffer[0], static_cast<DWORD>(buffer.size()), 0);
  }
  if (n == 0 || n >= buffer.size()) return false;
  buffer.resize(n);
  if (buffer.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    buffer = L"\\\\" + buffer.substr(8);
  else if (buffer.compare(0, 4, L"\\\\?\\") == 0)
    buffer.erase(0, 4);
  while (!buffer.empty() && buffer.back() == L'\\') buffer.pop_back();
  out = Upper(buffer);
  return !out.empty();
}

// Opens the item itself (not what a link points to, where the system can
// tell) for its attributes only, which no sharing mode refuses.
HANDLE OpenItself(const std::string& path) {
  return CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Opens what the path names, links followed.
HANDLE OpenFollowing(const std::string& path) {
  return CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

PathRefusal OpenFailure(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathRefusal::Missing
                                                                        : PathRefusal::CannotOpen;
}

bool InsideText(const std::string& path, const std::string& root) {
  std::string p = LowerAnsi(path), r = LowerAnsi(root);
  if (p.size() < r.size() || p.compare(0, r.size(), r) != 0) return false;
  return p.size() == r.size() || r.back() == '\\' || p[r.size()] == '\\';
}

// The final path of a folder, links followed (a tree's parent).
bool FinalPathFollowing(const std::string& path, std::wstring& final) {
  win::Handle file(OpenFollowing(path));
  return file && FinalPathOf(file.get(), final);
}

}  // namespace

std::string WithoutLongPathPrefix(const std::string& path) {
  if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + path.substr(8);
  if (path.compare(0, 4, "\\\\?\\") == 0 || path.compare(0, 4, "\\\\.\\") == 0) return path.substr(4);
  return path;
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity) {
  std::string plain = WithoutLongPathPrefix(path);
  if (plain.size() == 2 && plain[1] == ':') plain += '\\';  // "C:" alone is a current folder
  win::Handle file(OpenFollowing(plain));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.indexHigh = info.nFileIndexHigh;
  identity.indexLow = info.nFileIndexLow;
  return true;
}

bool FinalPathsAvailable() { return FinalPathApi() != nullptr; }

// ---- PathGuard ------------------------------------------------------------------

PathGuard::PathGuard(std::string tree) : tree_(std::move(tree)) {}

PathRefusal PathGuard::CheckComponent(const std::string& path, const std::wstring& parentFinal, bool isItem,
                                      std::wstring& final) {
  const PathRefusal linked = isItem ? PathRefusal::Link : PathRefusal::OutsideTree;
  final.clear();
  const std::wstring wide = Widen(path);
  // The entry's own attributes: a link that says so is never followed.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return OpenFailure(GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return linked;
  // Without final paths the attribute check is all there is.
  if (parentFinal.empty()) return PathRefusal::None;
  win::Handle file(OpenItself(path));
  if (!file) return OpenFailure(GetLastError());
  if (!FinalPathOf(file.get(), final)) return PathRefusal::None;
  // A link that does not say so (a file link under Wine) ends elsewhere: its
  // final path is not its folder's final path followed by its own name.
  const size_t slash = path.find_last_of('\\');
  const std::wstring expected = parentFinal + L"\\";
  if (final == expected + Upper(Widen(path.substr(slash + 1)))) return PathRefusal::None;
  // The path may give a short name: compare the entry's long name as well.
  WIN32_FIND_DATAW data;
  HANDLE found = FindFirstFileW(wide.c_str(), &data);
  if (found == INVALID_HANDLE_VALUE) return OpenFailure(GetLastError());
  FindClose(found);
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || final != expected + Upper(data.cFileName)) return linked;
  return PathRefusal::None;
}

const PathGuard::Folder& PathGuard::TreeRoot(const std::string& root) {
  std::string key = LowerAnsi(root);
  auto it = roots_.find(key);
  if (it != roots_.end()) return it->second;
  Folder f;
  if (IsRootText(root)) {
    win::Handle file(OpenFollowing(root));
    if (!file) {
      f.why = OpenFailure(GetLastError());
    } else {
      f.ok = true;
      FinalPathOf(file.get(), f.final);
    }
  } else {
    // The tree itself must not be a link: everything below it would lie elsewhere.
    std::wstring parentFinal;
    if (FinalPathsAvailable()) FinalPathFollowing(ParentOf(root), parentFinal);
    f.why = CheckComponent(root, parentFinal, true, f.final);
    if (f.why == PathRefusal::Link) f.why = PathRefusal::OutsideTree;
    f.ok = f.why == PathRefusal::None;
  }
  return roots_.emplace(key, f).first->second;
}

PathRefusal PathGuard::Check(const std::string& input) {
  const std::string path = Trimmed(WithoutLongPathPrefix(input));
  if (RootLength(path) == 0) return PathRefusal::OutsideTree;  // relative: depends on the current folder
  if (IsRootText(path)) return PathRefusal::SystemFolder;
  std::string root = tree_.empty() ? RootOf(path) : Trimmed(WithoutLongPathPrefix(tree_));
  if (root.size() == 2 && root[1] == ':') root += '\\';  // "C:" alone would be a current folder
  if (!InsideText(path, root)) return PathRefusal::OutsideTree;

  // A name the calls cannot address, anywhere on the way: its trimmed form
  // would name another file.
  for (size_t start = RootLength(path); start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (NameCannotBeAddressed(name)) {
      std::string folder = path.substr(0, start);
      return FolderListsName(folder, name) ? PathRefusal::CannotOpen : PathRefusal::Missing;
    }
    start = end + 1;
  }

  const Folder& tree = TreeRoot(root);
  if (!tree.ok) return tree.why;
  if (LowerAnsi(path) == LowerAnsi(root)) return PathRefusal::None;

  if (folders_.size() > 4096) folders_.clear();
  std::wstring parentFinal = tree.final;
  size_t start = root.size() + (root.back() == '\\' ? 0 : 1);
  for (;;) {
    size_t end = path.find('\\', start);
    const bool isItem = end == std::string::npos;
    const std::string component = isItem ? path : path.substr(0, end);
    std::wstring final;
    if (isItem) return CheckComponent(component, parentFinal, true, final);
    const std::string key = LowerAnsi(component);
    auto it = folders_.find(key);
    if (it == folders_.end()) {
      Folder f;
      f.why = CheckComponent(component, parentFinal, false, f.final);
      f.ok = f.why == PathRefusal::None;
      it = folders_.emplace(key, f).first;
    }
    if (!it->second.ok) return it->second.why;
    parentFinal = it->second.final;
    start = end + 1;
  }
}

// ---- system folders ----------------------------------------------------------------

namespace {

std::string ShellFolder(int csidl) {
  using Fn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
  static const Fn fn = win::LookupApi<Fn>("shell32.dll", "SHGetFolderPathA");
  char buffer[MAX_PATH + 1] = {};
  if (!fn || FAILED(fn(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return std::string();
  return buffer;
}

struct SystemSets {
  std::set<FileIdentity> exact;    // the folders themselves
  std::set<FileIdentity> holders;  // they and every folder above them
  bool haveWindows = false;
  FileIdentity windows;
};

const SystemSets& Sets() {
  static const SystemSets sets = [] {
    SystemSets s;
    for (const std::string& folder : SystemFolderPaths()) {
      FileIdentity id;
      if (!GetFileIdentity(folder, id)) continue;
      s.exact.insert(id);
      s.holders.insert(id);
      for (std::string up = ParentOf(Trimmed(folder)); !up.empty(); up = ParentOf(up)) {
        if (GetFileIdentity(up, id)) s.holders.insert(id);
        if (IsRootText(Trimmed(up))) break;
      }
    }
    char buffer[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
    s.haveWindows = n > 0 && n < MAX_PATH && GetFileIdentity(buffer, s.windows);
    return s;
  }();
  return sets;
}

}  // namespace

const std::vector<std::string>& SystemFolderPaths() {
  static const std::vector<std::string> folders = [] {
    std::vector<std::string> out;
    auto add = [&out](const std::string& path) {
      if (!path.empty()) out.push_back(Trimmed(path));
    };
    char buffer[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) add(buffer);
    n = GetSystemDirectoryA(buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) add(buffer);
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_FONTS, CSIDL_PROGRAM_FILES,
                      CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE,
                      CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY, CSIDL_MYPICTURES, CSIDL_MYMUSIC, CSIDL_MYVIDEO,
                      CSIDL_FAVORITES, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_STARTMENU, CSIDL_PROGRAMS,
                      CSIDL_STARTUP, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_APPDATA,
                      CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP})
      add(ShellFolder(csidl));
    // The folder that holds the profiles, and the downloads folder, which has no number of its own.
    const std::string profile = Trimmed(ShellFolder(CSIDL_PROFILE));
    if (!profile.empty()) {
      add(ParentOf(profile));
      DWORD a = GetFileAttributesA((profile + "\\Downloads").c_str());
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) add(profile + "\\Downloads");
    }
    return out;
  }();
  return folders;
}

bool IsDriveRootPath(const std::string& path) {
  const std::string plain = Trimmed(WithoutLongPathPrefix(path));
  if (IsRootText(plain)) return true;
  std::wstring final;
  if (!FinalPathFollowing(plain, final)) return false;
  // "C:" or "\\SERVER\SHARE": a root by its final path.
  if (final.size() == 2 && final[1] == L':') return true;
  if (final.compare(0, 2, L"\\\\") == 0) {
    size_t server = final.find(L'\\', 2);
    return server != std::wstring::npos && final.find(L'\\', server + 1) == std::wstring::npos;
  }
  return false;
}

bool IsSystemFolder(const std::string& path) {
  if (IsDriveRootPath(path)) return true;
  FileIdentity id;
  return GetFileIdentity(path, id) && Sets().exact.count(id) != 0;
}

bool IsOrHoldsSystemFolder(const std::string& path) {
  if (IsDriveRootPath(path)) return true;
  FileIdentity id;
  return GetFileIdentity(path, id) && Sets().holders.count(id) != 0;
}

bool IsInsideWindowsFolder(const std::string& path) { return WindowsFolderTest().Inside(path); }

bool WindowsFolderTest::FolderInside(const std::string& folder) {
  const std::string key = LowerAnsi(folder);
  auto it = folders_.find(key);
  if (it != folders_.end()) return it->second;
  bool inside = false;
  FileIdentity id;
  if (GetFileIdentity(folder, id) && id == Sets().windows) {
    inside = true;
  } else if (!IsRootText(Trimmed(folder))) {
    const std::string parent = ParentOf(Trimmed(folder));
    inside = !parent.empty() && FolderInside(parent);
  }
  if (folders_.size() > 4096) folders_.clear();
  folders_[key] = inside;
  return inside;
}

bool WindowsFolderTest::Inside(const std::string& path) {
  if (!Sets().haveWindows) return false;
  const std::string parent = ParentOf(Trimmed(WithoutLongPathPrefix(path)));
  return !parent.empty() && FolderInside(parent);
}
