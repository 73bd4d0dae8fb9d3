#include "ui/files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/apilookup.h"
#include "ui/win32_handles.h"

namespace {

using win::FindHandle;
using win::Handle;

char LowerChar(char c) {
  // CharLowerA converts a single character passed in the low word.
  return static_cast<char>(reinterpret_cast<UINT_PTR>(
      CharLowerA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<unsigned char>(c))))));
}


// Reads complete lines (ended by LF) of a file, without their CR LF.
class LineReader {
public:
  explicit LineReader(const char* path)
      : file_(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  bool ok() const { return bool(file_); }

  // All complete lines of the file; a line longer than kMaxCompareLine is kept
  // as a marker (`tooLong`) so that it takes no part in comparisons.
  struct Line {
    std::string text;
    bool tooLong = false;
  };
  std::vector<Line> ReadAll() {
    std::vector<Line> lines;
    std::string current;
    char buf[16384];
    DWORD got = 0;
    while (ReadFile(file_.get(), buf, sizeof buf, &got, nullptr) && got > 0) {
      for (DWORD i = 0; i < got; ++i) {
        if (buf[i] != '\n') {
          current.push_back(buf[i]);
          continue;
        }
        if (!current.empty() && current.back() == '\r') current.pop_back();
        Line line;
        line.tooLong = current.size() > kMaxCompareLine;
        if (!line.tooLong) line.text.swap(current);
        lines.push_back(std::move(line));
        current.clear();
      }
    }
    return lines;  // a last line without LF is left out
  }

private:
  Handle file_;
};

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

}  // namespace

bool FileOp(const char* path, UINT operation, FILEOP_FLAGS flags, const char* destination) {
  if (!path || !*path) return false;
  // The shell takes lists of paths ended by an extra zero.
  std::string from = path;
  if (from.back() == '\\') from.pop_back();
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

  std::vector<LineReader::Line> linesA = a.ReadAll();
  std::vector<LineReader::Line> linesB = b.ReadAll();
  size_t position = 0;  // B is searched from here on
  std::string missing;
  for (const LineReader::Line& line : linesA) {
    if (line.tooLong) continue;
    size_t i = position;
    while (i < linesB.size() && (linesB[i].tooLong || linesB[i].text != line.text)) ++i;
    if (i < linesB.size()) {
      position = i + 1;
    } else {
      missing += line.text;
      missing += "\r\n";
    }
  }
  return WriteAll(out.get(), missing);
}

uint32_t Crc32String(const char* text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (text)
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      crc = kCrcTable.entry[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
