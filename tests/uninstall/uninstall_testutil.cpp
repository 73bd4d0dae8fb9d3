/*
 * Builds and inspects test fixtures for the uninstall tests: folder trees on disk, a registry
 * remover that logs each request before acting on it, directory links made by running host
 * `ln`/`rm` through Wine, and sorted listings of trees and text lines. MakeDirLink and
 * RemoveDirLink turn prefix paths into host paths with HostPath, start the host command with
 * RunOnHost, then poll the Windows view until the change appears. The only state is each
 * RecordingRemover's `calls` list.
 */
#include "uninstall/uninstall_testutil.h"

#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>

#include "support/testenv.h"
#include "uninstall/textlines.h"

namespace uttest {

void MakeTree(const std::string& root, const std::vector<std::string>& paths) {
  CreateDirectoryA(root.c_str(), nullptr);
  for (const std::string& rel : paths) {
    // The search for parents starts after root and its separator and stops before a trailing
    // backslash. For example, root "C:\t" and rel "a\b\f.txt" create "C:\t\a" and then "C:\t\a\b".
    std::string full = root + "\\" + rel;
    // Parents first.
    for (size_t p = full.find('\\', root.size() + 1); p != std::string::npos && p + 1 < full.size();
         p = full.find('\\', p + 1))
      CreateDirectoryA(full.substr(0, p).c_str(), nullptr);
    // A trailing backslash marks a folder; it is dropped so CreateDirectoryA gets the bare name.
    if (full.back() == '\\') {
      full.pop_back();
      CreateDirectoryA(full.c_str(), nullptr);
    } else {
      // The file's content is its relative path.
      testenv::WriteTextFile(full, rel);
    }
  }
}

std::string HiveName(HKEY root) {
  if (root == HKEY_CURRENT_USER) return "HKCU";
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_USERS) return "HKU";
  // Any other hive still gets a recordable name.
  return "?";
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  uninstall::ReadLines(path, lines);
  return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> SortedNoCase(std::vector<std::string> v) {
  // Compares lowercased copies, so "a" sorts before "B", whereas a plain sort puts "B" first.
  std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return v;
}

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

bool RecordingRemover::DeleteKey(HKEY root, const std::string& path, const std::string& tag) {
  // The call is logged before deleting, so failed deletions are recorded too.
  calls.push_back("key " + HiveName(root) + " " + path + " " + tag);
  return testenv::DeleteKeyTree(root, path);
}

bool RecordingRemover::DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                                   const std::string& tag) {
  calls.push_back("value " + HiveName(root) + " " + keyPath + " " + valueName + " " + tag);
  HKEY key = nullptr;
  // If the key cannot be opened, the result is false but the call stays logged.
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
  bool ok = RegDeleteValueA(key, valueName.c_str()) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::string HostPath(const std::string& path) {
  using Fn = char*(CDECL*)(LPCWSTR);
  // The export is looked up at run time; outside Wine it is absent and the result is empty.
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return std::string();
  std::wstring wide(path.begin(), path.end());
  char* unix = fn(wide.c_str());
  if (!unix) return std::string();
  std::string out = unix;
  // The host path is copied out before its buffer is freed on the process heap.
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

bool RunOnHost(const std::string& commandLine) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  // CreateProcessA may write into its command-line buffer, hence the local copy.
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  // Waits at most 10 seconds and ignores the exit code; true means only that the process started.
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool MakeDirLink(const std::string& target, const std::string& link) {
  std::string t = HostPath(target), l = HostPath(link);
  if (t.empty() || l.empty()) return false;
  // RunOnHost's result is ignored; success means the link is visible from Windows within 3
  // seconds.
  RunOnHost("/bin/ln -s \"" + t + "\" \"" + l + "\"");
  // The host's new entry shows up after a moment.
  return testenv::WaitFor([&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; }, 3000);
}

bool RemoveDirLink(const std::string& link) {
  std::string l = HostPath(link);
  if (l.empty()) return false;
  RunOnHost("/bin/rm -f \"" + l + "\"");
  return testenv::WaitFor([&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; }, 3000);
}

std::vector<std::string> TreeListing(const std::string& root) {
  std::vector<std::string> out;
  // The empty string stands for root itself, so every listed path starts with "\", e.g. "\a\x".
  std::deque<std::string> queue{""};
  while (!queue.empty()) {
    std::string rel = queue.front();
    queue.pop_front();
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((root + rel + "\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      std::string name = d.cFileName;
      if (name == "." || name == "..") continue;
      out.push_back(rel + "\\" + name);
      // Reparse points are listed but not entered, so a directory link's target contents are not
      // listed under the link.
      if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        queue.push_back(rel + "\\" + name);
    } while (FindNextFileA(h, &d));
    FindClose(h);
  }
  // Sorting makes the result independent of the order in which the directory entries are found.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace uttest
