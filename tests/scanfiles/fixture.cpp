/*
 * Helpers for the Scan Files tests: Tree makes folders and files under its temporary folder, the
 * long-path helpers reach items through a "\\?\" wide path so lengths past MAX_PATH work, and
 * FindOf and Recorder::Sorted turn paths and finds into data tests can compare.
 */
#include "scanfiles/fixture.h"

#include <algorithm>

namespace sftest {
namespace {

std::wstring LongWide(const std::string& path) {
  int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], n);
  // The -1 length made the count include the terminating null; dropping it keeps that null out of
  // the joined path.
  wide.pop_back();
  return L"\\\\?\\" + wide;
}

}  // namespace

std::string Tree::Dir(const std::string& rel) {
  std::string full = dir_ / rel;
  // Creates each prefix that ends at a backslash, then the full path: "a\b" makes root\a, then
  // root\a\b; a folder already there just fails the call.
  for (size_t i = dir_.path().size() + 1; i <= full.size(); ++i)
    if (i == full.size() || full[i] == '\\') CreateDirectoryA(full.substr(0, i).c_str(), nullptr);
  return full;
}

std::string Tree::File(const std::string& rel, const std::string& content) {
  size_t slash = rel.find_last_of('\\');
  // Parent folders are made first, or the write would fail.
  if (slash != std::string::npos) Dir(rel.substr(0, slash));
  std::string full = dir_ / rel;
  testenv::WriteTextFile(full, content);
  return full;
}

bool MakeLongFile(const std::string& path) {
  HANDLE h = CreateFileW(LongWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(h, "long", 4, &written, nullptr);
  CloseHandle(h);
  return true;
}

bool MakeLongDir(const std::string& path) {
  return CreateDirectoryW(LongWide(path).c_str(), nullptr) != 0;
}

void RemoveLong(const std::string& path, bool folder) {
  if (folder) RemoveDirectoryW(LongWide(path).c_str());
  else DeleteFileW(LongWide(path).c_str());
}

scanfiles::Find FindOf(const std::string& path) {
  scanfiles::Find f;
  f.path = path;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // If the path cannot be read, the find keeps its default fields.
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    f.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    f.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    f.lastWrite = data.ftLastWriteTime;
  }
  return f;
}

Rows SortedRows(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

Rows Recorder::Sorted() const {
  Rows rows;
  for (const auto& f : finds) rows.emplace_back(f.path, f.reason);
  return SortedRows(rows);
}

}  // namespace sftest
