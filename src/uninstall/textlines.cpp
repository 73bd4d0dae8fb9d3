/*
 * Reads whole files (refusing any over 1 GiB) and splits them into lines at LF, writes CR LF lines
 * through a buffered writer whose failure flag stays set until the next open, and supplies ASCII
 * case-insensitive text and path comparisons, attribute checks, a flat file delete and a registry
 * opener. ReadLines runs ReadWholeFile and then SplitLines, and WriteLines drives a LineWriter
 * from open through line to close. A LineWriter must be opened before line() is called. Lines
 * given to an unopened or closed writer are dropped and make close() report failure.
 */
#include "uninstall/textlines.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "ui/win32_handles.h"

namespace uninstall {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  win::Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  // Files over 0x40000000 bytes (1 GiB) are refused, and `bytes` stays empty.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x40000000) return false;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    // Each ReadFile call asks for at most 1 MiB, so the request always fits a DWORD whatever the
    // file size.
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!ReadFile(file.get(), &bytes[done], want, &got, nullptr)) return false;
    // A read that returns zero bytes ends the loop early, and the resize below keeps only the
    // bytes actually read.
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return true;
}

std::vector<std::string> SplitLines(const std::string& bytes, bool completeOnly) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    // Example: "a\r\nb\n\nc" gives "a", "b" and "", plus "c" only when completeOnly is false.
    size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos) {
      if (!completeOnly) lines.push_back(bytes.substr(start));
      break;
    }
    size_t end = lf;
    // `end > start` keeps an empty line from looking at the previous line's LF, and keeps a LF at
    // offset 0 from reading before the buffer.
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.push_back(bytes.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  bool ok = ReadWholeFile(path, bytes);
  // The split runs on whatever the read produced; a file that does not open leaves `bytes` empty
  // and so gives no lines.
  lines = SplitLines(bytes, true);
  return ok;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  LineWriter out;
  if (!out.open(path, false)) return false;
  for (const std::string& line : lines) out.line(line);
  // Because failed_ sticks, close() also reports a write that failed during an earlier flush.
  return out.close();
}

LineWriter::~LineWriter() { close(); }

bool LineWriter::open(const std::string& path, bool append) {
  // Closing first flushes and releases a file that is already open, so one writer can be reused;
  // failed_ is reset so the new file starts clean.
  close();
  failed_ = false;
  file_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    failed_ = true;
    return false;
  }
  // INVALID_SET_FILE_POINTER can also be a valid low offset, so it counts as a failure only when
  // the last error is set.
  if (append && SetFilePointer(file_, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    failed_ = true;
  return !failed_;
}

void LineWriter::line(std::string_view text) { line(text, std::string_view()); }

void LineWriter::line(std::string_view head, std::string_view tail) {
  if (file_ == INVALID_HANDLE_VALUE) {
    failed_ = true;
    return;
  }
  // The buffer reserves 64 KiB plus 64 bytes once; a longer line can still grow it.
  if (buffer_.capacity() < kFlushAt + 64) buffer_.reserve(kFlushAt + 64);
  buffer_.append(head.data(), head.size());
  buffer_.append(tail.data(), tail.size());
  buffer_.append("\r\n", 2);
  // A line is never split across writes, because flush always writes the whole buffer.
  if (buffer_.size() >= kFlushAt) flush();
}

bool LineWriter::flush() {
  size_t done = 0;
  // The loop continues after partial writes. A zero-byte write counts as a failure, so the loop
  // cannot spin forever. After a failure the rest of the buffer is discarded.
  while (done < buffer_.size() && !failed_) {
    DWORD wrote = 0;
    if (!WriteFile(file_, buffer_.data() + done, static_cast<DWORD>(buffer_.size() - done), &wrote, nullptr) ||
        wrote == 0)
      failed_ = true;
    done += wrote;
  }
  buffer_.clear();
  return !failed_;
}

bool LineWriter::close() {
  if (file_ != INVALID_HANDLE_VALUE) {
    flush();
    if (!CloseHandle(file_)) failed_ = true;
    file_ = INVALID_HANDLE_VALUE;
  }
  return !failed_;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  // Comparing sizes first avoids lowering two copies when the lengths differ. Only A–Z are folded,
  // so any other bytes must match exactly.
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

bool ContainsNoCase(const std::string& text, const std::string& pattern) {
  return LowerAscii(text).find(LowerAscii(pattern)) != std::string::npos;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

static std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  return path;
}

bool PathInside(const std::string& path, const std::string& folder) {
  // Example: the folder "C:\App\" becomes "C:\App". "C:\App\bin" starts with "C:\App\" and so is
  // inside, while "C:\App Data" is not.
  std::string p = WithoutTrailingSlash(path), f = WithoutTrailingSlash(folder);
  // An empty folder contains nothing, not even an empty path.
  if (f.empty()) return false;
  if (EqualNoCase(p, f)) return true;
  return StartsWithNoCase(p, f + "\\");
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsPlainFolder(const std::string& path) {
  DWORD a = Attributes(path);
  // Junctions and symbolic links are excluded by the reparse-point bit.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool DeletePlainFiles(const std::string& folder) {
  WIN32_FIND_DATAA data;
  std::vector<std::string> names;
  {
    // Names are collected first, and the find handle goes out of scope before any deletion. A
    // folder that cannot be listed counts as success.
    win::FindHandle find((folder + "\\*").c_str(), data);
    if (!find) return true;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (find.next(data));
  }
  bool ok = true;
  for (const std::string& name : names) {
    std::string path = folder + "\\" + name;
    // Clearing the attributes first lets read-only files be deleted.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(path.c_str())) ok = false;
  }
  return ok;
}

HKEY OpenRegistryPath(HKEY root, const std::string& path, REGSAM access) {
  std::string whole = path;
  while (!whole.empty() && whole.back() == '\\') whole.pop_back();
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, whole.c_str(), 0, access, &key) == ERROR_SUCCESS) return key;
  // Only paths of 256 characters or more are retried part by part. A shorter path that fails is
  // reported as not opening.
  if (whole.size() < 256) return nullptr;
  win::RegKey parent;
  HKEY at = root;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('\\', start);
    if (end == std::string::npos) end = whole.size();
    const bool last = end == whole.size();
    // Intermediate parts are opened with only KEY_ENUMERATE_SUB_KEYS. Only the last part gets the
    // requested access, and that handle goes to the caller.
    HKEY next = nullptr;
    if (RegOpenKeyExA(at, whole.substr(start, end - start).c_str(), 0, last ? access : KEY_ENUMERATE_SUB_KEYS,
                      &next) != ERROR_SUCCESS)
      return nullptr;
    if (last) return next;
    // `parent` takes each intermediate handle in turn while the next part is opened below it.
    parent.reset(next);
    at = next;
    start = end + 1;
  }
  return nullptr;
}

std::string UnixSecondsText() {
  // The seconds are cast to int32_t before the decimal text is made.
  return std::to_string(static_cast<int32_t>(std::time(nullptr)));
}

}  // namespace uninstall
