#pragma once
// Text-file and path helpers shared by the Clean Uninstaller engines.
// Listings and result files are lines ended by CR LF on disk; readers split at
// LF and drop a CR before it. No line is ever cut.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace uninstall {

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// The lines of `bytes`, split at LF, each without a CR before its LF. A last
// line without LF is left out when `completeOnly` is set.
std::vector<std::string> SplitLines(const std::string& bytes, bool completeOnly);

// The complete lines of a file (a last line without LF is left out). A
// missing file gives no lines and false.
bool ReadLines(const std::string& path, std::vector<std::string>& lines);

// Writes the lines, each followed by CR LF, replacing the file. False when
// the file cannot be written completely.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

// A buffered writer of CR LF lines. Any failed write sticks: close() reports it.
class LineWriter {
public:
  LineWriter() = default;
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // Creates or truncates the file, or with `append` opens it at its end.
  bool open(const std::string& path, bool append);
  void line(const std::string& text) { line(std::string_view(text)); }
  void line(std::string_view text);
  // One line made of two parts, without building it first.
  void line(std::string_view head, std::string_view tail);
  // Flushes and closes; true when every line reached the file.
  bool close();
  bool failed() const { return failed_; }

private:
  static constexpr size_t kFlushAt = 1 << 16;
  bool flush();
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string buffer_;
  bool failed_ = false;
};

// ASCII lower case (paths are compared ignoring case).
std::string LowerAscii(std::string text);
bool EqualNoCase(const std::string& a, const std::string& b);
bool ContainsNoCase(const std::string& text, const std::string& pattern);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// True when `path` is `folder` itself or lies inside it: matched as
// folder + "\" so that "C:\App Data" is not inside "C:\App". Ignores case and
// a trailing "\" of either.
bool PathInside(const std::string& path, const std::string& folder);

// Attributes of a path, INVALID_FILE_ATTRIBUTES when it is missing.
DWORD Attributes(const std::string& path);
bool PathExists(const std::string& path);
// A folder that is not a reparse point.
bool IsPlainFolder(const std::string& path);

// Deletes every plain file directly in `folder` (subfolders stay). False when
// one of them could not be deleted.
bool DeletePlainFiles(const std::string& folder);

// Opens `path` below `root`. Where the whole path does not open at once (the
// registry refuses very long paths), opens it one name at a time, each below
// its parent. Null when a part is missing.
HKEY OpenRegistryPath(HKEY root, const std::string& path, REGSAM access);

// Seconds since 1970-01-01 00:00 UTC as a signed 32-bit decimal text.
std::string UnixSecondsText();

}  // namespace uninstall
