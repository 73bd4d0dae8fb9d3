#include "ui/files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/apilookup.h"
#include "ui/win32_handles.h"

namespace {

using win::FindHandle;
using win::Handle;

// The code page's lower case of every byte, asked of the system once: a call
// per compared character costs far more than the comparison under Wine.
struct LowerTable {
  char map[256];
  LowerTable() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<char>(i);
    CharLowerBuffA(map, 256);  // takes the count as given, the zero byte included
  }
};

char LowerChar(char c) {
  static const LowerTable table;
  return table.map[static_cast<unsigned char>(c)];
}


// Reads the complete lines (ended by LF) of a file one at a time, without their
// CR LF, and tells where each starts. A last line without LF is left out.
class LineReader {
public:
  explicit LineReader(const char* path)
      : file_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  bool ok() const { return bool(file_); }
  HANDLE handle() const { return file_.get(); }

  struct Line {
    std::string text;      // empty when tooLong
    bool tooLong = false;  // longer than kMaxCompareLine: takes no part in comparisons
    uint64_t offset = 0;   // where the line starts in the file
    uint32_t length = 0;   // its characters without CR LF (when not too long)
  };

  // The next complete line; false at the end of the file.
  bool Next(Line& line) {
    std::string current;
    bool tooLong = false;
    uint64_t start = position_;
    for (;;) {
      if (next_ == got_) {
        if (!ReadFile(file_.get(), buf_, sizeof buf_, &got_, nullptr) || got_ == 0) {
          got_ = next_ = 0;
          return false;
        }
        next_ = 0;
      }
      char c = buf_[next_++];
      ++position_;
      if (c != '\n') {
        if (current.size() > kMaxCompareLine) tooLong = true;  // stop growing: it takes no part anyway
        else current.push_back(c);
        continue;
      }
      if (!tooLong && !current.empty() && current.back() == '\r') current.pop_back();
      if (current.size() > kMaxCompareLine) tooLong = true;
      line.tooLong = tooLong;
      line.offset = start;
      line.length = tooLong ? 0 : static_cast<uint32_t>(current.size());
      line.text = tooLong ? std::string() : std::move(current);
      return true;
    }
  }

private:
  Handle file_;
  char buf_[16384];
  DWORD got_ = 0, next_ = 0;
  uint64_t position_ = 0;
};

// 64-bit FNV-1a: the index of a line's text.
uint64_t LineHash(const std::string& text) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// Reads `length` bytes at `offset` of a file.
bool ReadAt(HANDLE file, uint64_t offset, uint32_t length, std::string& out) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  out.resize(length);
  DWORD got = 0;
  return length == 0 || (ReadFile(file, &out[0], length, &got, nullptr) && got == length);
}

bool WriteAll(HANDLE file, const std::string& data) {
  DWORD written = 0;
  return WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}


struct CrcTable {
  uint32_t entry[256];
  constexpr CrcTable() : entry() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[n] = c;
    }
  }
};
constexpr CrcTable kCrcTable;

std::string FolderOfSystem(UINT (WINAPI* query)(LPSTR, UINT)) {
  char path[MAX_PATH] = {};
  UINT length = query(path, MAX_PATH);
  if (!length || length >= MAX_PATH) return std::string();
  std::string folder = path;
  if (folder.back() == '\\') folder.pop_back();
  return folder;
}
}  // namespace

std::string WindowsFolder() { return FolderOfSystem(GetWindowsDirectoryA); }
std::string SystemFolder() { return FolderOfSystem(GetSystemDirectoryA); }

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WithoutTrailingBackslash(const char* path) {
  std::string out = path ? path : "";
  // Not the backslash of a drive root: "C:" alone names the current directory of drive C.
  if (out.size() > 1 && out.back() == '\\' && out[out.size() - 2] != ':') out.pop_back();
  return out;
}

bool FileOp(const char* path, UINT operation, FILEOP_FLAGS flags, const char* destination) {
  if (!path || !*path) return false;
  // The shell takes lists of paths ended by an extra zero.
  std::string from = WithoutTrailingBackslash(path);
  from.append(2, '\0');
  std::string to = destination ? destination : "";
  to.append(2, '\0');

  SHFILEOPSTRUCTA op = {};
  op.hwnd = nullptr;
  op.wFunc = operation;
  op.pFrom = from.c_str();
  op.pTo = destination ? to.c_str() : nullptr;
  op.fFlags = flags;
  // shell32 is loaded on first use, so that programs start without it.
  auto fileOperation = win::LookupApi<decltype(&SHFileOperationA)>("shell32.dll", "SHFileOperationA");
  return fileOperation && fileOperation(&op) == 0 && !op.fAnyOperationsAborted;
}


bool PathMissing(const char* path) {
  if (!path || !*path) return false;
  if (SetCurrentDirectoryA(path)) return false;
  Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool FolderHasEntries(const char* folder, const char* returnTo) {
  bool hasEntries = true;  // a folder that cannot be listed counts as not empty
  if (folder && SetCurrentDirectoryA(folder)) {
    WIN32_FIND_DATAA data;
    FindHandle find("*", data);
    if (find) {
      hasEntries = false;
      do {
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) {
          hasEntries = true;
          break;
        }
      } while (find.next(data));
    }
  }
  if (returnTo) SetCurrentDirectoryA(returnTo);
  return hasEntries;
}

unsigned long long FolderBytes(const char* folder) {
  if (!folder || !SetCurrentDirectoryA(folder)) return 0;
  WIN32_FIND_DATAA data;
  FindHandle find("*", data);
  if (!find) return 0;
  unsigned long long total = 0;
  do {
    total += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  } while (find.next(data));
  return total;
}

bool IsDriveRoot(const char* text) {
  return text && text[0] >= 'A' && text[0] <= 'z' && text[1] == ':' && text[2] == '\\';
}

bool HasOneDriveColon(const char* text) {
  if (!text || !std::strstr(text, ":\\")) return false;
  int colons = 0;
  for (const char* p = text; *p; ++p)
    if (*p == ':') ++colons;
  return colons == 1;
}

void FileNameWithSlash(std::string& out, const char* path) {
  out.clear();
  if (!path) return;
  const char* slash = std::strrchr(path, '\\');
  if (slash)
    out = slash;
  else
    out = std::string("\\") + path;
}

bool ExtensionLengthMatches(const char* name, const char* mask) {
  if (!name || !mask) return false;
  if (mask[0] == '~' && name[0] != '~') return false;
  const char* maskDot = std::strrchr(mask, '.');
  if (!maskDot || std::strchr(maskDot, '*')) return true;
  const char* nameDot = std::strrchr(name, '.');
  size_t nameExtension = nameDot ? std::strlen(nameDot) : 0;
  return std::strlen(maskDot) == nameExtension;
}

const char* FindNoCase(const char* text, const char* pattern) {
  if (!text) return nullptr;
  if (!pattern || !*pattern) return text;
  for (const char* start = text; *start; ++start) {
    const char* t = start;
    const char* p = pattern;
    while (*t && *p && LowerChar(*t) == LowerChar(*p)) ++t, ++p;
    if (!*p) return start;
    if (!*t) break;
  }
  return nullptr;
}

long CountLines(HANDLE file) {
  Handle owned(file);
  if (!owned) return 0;
  long lines = 0;
  char buf[16384];
  DWORD got = 0;
  while (ReadFile(owned.get(), buf, sizeof buf, &got, nullptr) && got > 0)
    for (DWORD i = 0; i < got; ++i)
      if (buf[i] == '\n') ++lines;
  return lines;
}

bool AppendMissingLines(const char* fileA, const char* fileB, const char* output) {
  if (!fileA || !fileB || !output) return false;
  LineReader a(fileA), b(fileB);
  if (!a.ok() || !b.ok()) return false;
  Handle out(CreateFileA(output, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;

  try {
    // B is indexed once: for each line text (by hash) the numbers of the lines
    // that hold it, ascending, and where each line lies in the file. A line of
    // A is then found in B with one look-up instead of a scan of B.
    struct Where {
      uint64_t offset;
      uint32_t length;
    };
    std::vector<Where> linesB;
    std::unordered_map<uint64_t, std::vector<uint32_t>> byHash;
    LineReader::Line line;
    while (b.Next(line)) {
      if (!line.tooLong) byHash[LineHash(line.text)].push_back(static_cast<uint32_t>(linesB.size()));
      linesB.push_back({line.offset, line.length});
    }
    HANDLE readB = b.handle();  // B is read again only to confirm a match

    uint32_t position = 0;  // B is searched from here on
    std::string missing, candidate;
    while (a.Next(line)) {
      if (line.tooLong) continue;
      bool found = false;
      auto hit = byHash.find(LineHash(line.text));
      if (hit != byHash.end()) {
        const std::vector<uint32_t>& numbers = hit->second;
        for (auto n = std::lower_bound(numbers.begin(), numbers.end(), position); n != numbers.end(); ++n) {
          const Where& where = linesB[*n];
          if (where.length != line.text.size()) continue;
          if (!ReadAt(readB, where.offset, where.length, candidate)) return false;
          if (candidate != line.text) continue;  // a different text with the same hash
          position = *n + 1;
          found = true;
          break;
        }
      }
      if (found) continue;
      missing += line.text;
      missing += "\r\n";
      if (missing.size() >= 65536) {
        if (!WriteAll(out.get(), missing)) return false;
        missing.clear();
      }
    }
    return WriteAll(out.get(), missing);
  } catch (const std::bad_alloc&) {
    return false;  // files too large for the memory left: nothing more is written
  }
}

uint32_t Crc32String(const char* text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (text)
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      crc = kCrcTable.entry[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
