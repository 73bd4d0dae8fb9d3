/*
 * Lists and removes driver INF packages on disk. ListDriverPackages scans the inf folder for INF
 * files whose names contain "oem", then every INF file of its "Other" sub-folder. For each file it
 * reads the [Version] class and provider, resolving a provider token through [Strings], and
 * returns the list sorted by name. DeleteDriverPackage sends one file to the Recycle Bin through
 * FileOp.
 */
#include "procs/drivers.h"

#include <windows.h>

#include <algorithm>

#include "ui/helpers.h"
#include "ui/win32_handles.h"

namespace procs {
namespace {

// A truncated read returns the buffer size minus 1 or 2, so `n + 2 < size` proves the text is
// whole. Otherwise the buffer grows fourfold: 1024, 4096, 16384, 65536, 262144, 1048576. At that
// size the text is accepted as read.
std::string ProfileText(const std::string& file, const char* section, const char* key, const char* fallback) {
  std::string buffer(1024, '\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section, key, fallback, &buffer[0], static_cast<DWORD>(buffer.size()),
                                       file.c_str());
    if (n + 2 < buffer.size() || buffer.size() >= (1u << 20)) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(buffer.size() * 4, '\0');
  }
}

bool EndsWithInf(const std::string& name) {
  return name.size() >= 4 && lstrcmpiA(name.c_str() + name.size() - 4, ".inf") == 0;
}

void AddFolder(const std::string& folder, bool oemOnly, std::vector<DriverPackage>& out) {
  WIN32_FIND_DATAA data;
  win::FindHandle find((folder + "\\*.inf").c_str(), data);
  if (!find) return;
  do {
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    std::string name = data.cFileName;
    if (!EndsWithInf(name)) continue;  // the mask also matches short names
    if (oemOnly && !FindNoCase(name.c_str(), "oem")) continue;
    DriverPackage package;
    package.fileName = name;
    package.path = folder + "\\" + name;
    package.className = ProfileText(package.path, "Version", "Class", "[Unknown]");
    std::string provider = ProfileText(package.path, "Version", "Provider", "[Unknown]");
    package.provider = provider;
    // The first and last characters are stripped without checking them, so "%Name%" looks up
    // "Name", and the fallback "[Unknown]" looks up "Unknown". The "\x01" fallback tells a missing
    // [Strings] key apart from an empty value, and in that case the raw provider text is kept.
    if (provider.size() >= 2) {
      std::string key = provider.substr(1, provider.size() - 2);
      std::string resolved = ProfileText(package.path, "Strings", key.c_str(), "\x01");
      if (resolved != "\x01") package.provider = resolved;
    }
    out.push_back(std::move(package));
  } while (find.next(data));
}

}  // namespace

std::string DefaultInfFolder() {
  char windows[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  // A result of MAX_PATH or more means the buffer was too small. The empty string makes
  // ListDriverPackages return nothing.
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string folder = windows;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder + "\\inf";
}

std::vector<DriverPackage> ListDriverPackages(const std::string& infFolder) {
  std::vector<DriverPackage> out;
  if (infFolder.empty()) return out;
  AddFolder(infFolder, true, out);
  std::string other = infFolder + "\\Other";
  DWORD attributes = GetFileAttributesA(other.c_str());
  // "Other" is scanned only when it is a real directory; a reparse point is skipped.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    AddFolder(other, false, out);
  // stable_sort keeps entries from the inf folder ahead of same-named entries from "Other".
  std::stable_sort(out.begin(), out.end(), [](const DriverPackage& a, const DriverPackage& b) {
    return lstrcmpiA(a.fileName.c_str(), b.fileName.c_str()) < 0;
  });
  return out;
}

bool DeleteDriverPackage(const std::string& path) {
  return FileOp(path.c_str(), FO_DELETE, FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT);
}

}  // namespace procs
