// Ids that name findings and entries exactly.
#include "cli/ids.h"

#include <cstdio>
#include <cstring>

namespace cli {

namespace {

// The value of one hex digit of either case, or -1, which callers treat as a malformed id; 'c' and
// 'C' both give 12.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct RootName {
  const char* name;
  HKEY root;
};
// MakeRegistryId and ParseRegistryId both search this table, so a root that is not listed here has
// no id.
const RootName kRoots[] = {{"HKLM", HKEY_LOCAL_MACHINE}, {"HKCU", HKEY_CURRENT_USER},
                           {"HKCR", HKEY_CLASSES_ROOT}, {"HKUS", HKEY_USERS}};

// Indexed by startup place number, 0 through 10. StartupPlaceCode and StartupPlaceIndex are
// inverse lookups over it, so the order is what ties a code to its place.
const char* const kPlaceCodes[] = {"user-startup", "common-startup", "hkcu-run", "hkcu-runonce",
                                   "hklm-run", "hklm-runonce", "hklm-runonceex", "hklm-runservices",
                                   "hklm-runservicesonce", "winini-run", "winini-load"};

}  // namespace

// Writes '%', '|' and control bytes as %XX, so '|' can only be the key/value separator: "a|b%"
// becomes "a%7Cb%25". Bytes of 0x80 and above pass unchanged, which keeps UTF-8 readable.
std::string EscapeIdPart(const std::string& text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '%' || c == '|' || byte < 0x20 || byte == 0x7F) {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

bool UnescapeIdPart(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two more characters: in "ab%7" (size 4) the '%' at index 2 gives 2+2 >= 4, so
    // the text is rejected.
    if (i + 2 >= text.size()) return false;
    int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    // For "%7C" this gives 7*16+12 = 124, the '|' that EscapeIdPart encoded.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string MakeRegistryId(HKEY root, const std::string& keyPath, bool isValue, const std::string& valueName) {
  // A root not found in kRoots leaves the name empty, giving "reg:\..." which ParseRegistryId
  // rejects.
  const char* name = "";
  for (const RootName& r : kRoots)
    if (r.root == root) name = r.name;
  std::string path = keyPath;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  std::string id = std::string("reg:") + name + "\\" + EscapeIdPart(path);
  if (isValue) id += "|" + EscapeIdPart(valueName);
  return id;
}

bool ParseRegistryId(const std::string& id, RegistryId& out) {
  out = RegistryId();
  if (id.rfind("reg:", 0) != 0) return false;
  std::string rest = id.substr(4);
  // The root ends at the first backslash. Key path and value name are split at the first '|',
  // which is unambiguous because EscapeIdPart never leaves a raw '|'.
  size_t slash = rest.find('\\');
  std::string rootName = rest.substr(0, slash);
  for (const RootName& r : kRoots)
    if (rootName == r.name) out.root = r.root, out.rootName = r.name;
  // Fails when the root is not one of the four, or when no backslash follows it, as in "reg:HKCU".
  if (!out.root || slash == std::string::npos) return false;
  rest = rest.substr(slash + 1);
  size_t bar = rest.find('|');
  out.isValue = bar != std::string::npos;
  if (!UnescapeIdPart(rest.substr(0, bar), out.keyPath)) return false;
  if (out.isValue && !UnescapeIdPart(rest.substr(bar + 1), out.valueName)) return false;
  // The system's calls end a name at a NUL and may read an empty level as no
  // level: such an id could reach another entry than the one it spells.
  if (out.keyPath.find('\0') != std::string::npos || out.valueName.find('\0') != std::string::npos) return false;
  if (!out.keyPath.empty() && (out.keyPath.front() == '\\' || out.keyPath.back() == '\\')) return false;
  return out.keyPath.find("\\\\") == std::string::npos;
}

std::string MakeFileId(const FileId& file) {
  if (file.isFolder) return "dir:" + file.path;
  // Two 8-digit hex halves, high first, make a fixed 16-character field: size 512 with high 1 and
  // low 2 gives "file:512:0000000100000002:C:\x".
  char time[20];
  snprintf(time, sizeof time, "%08lX%08lX", static_cast<unsigned long>(file.lastWrite.dwHighDateTime),
           static_cast<unsigned long>(file.lastWrite.dwLowDateTime));
  return "file:" + std::to_string(file.size) + ":" + time + ":" + file.path;
}

bool ParseFileId(const std::string& id, FileId& out) {
  out = FileId();
  if (id.rfind("dir:", 0) == 0) {
    out.isFolder = true;
    out.path = id.substr(4);
    return !out.path.empty();
  }
  if (id.rfind("file:", 0) != 0) return false;
  // The size ends at the first ':' after "file:". The path is taken last and whole, so its own
  // colons, as in "C:\", do no harm.
  size_t sizeEnd = id.find(':', 5);
  if (sizeEnd == std::string::npos || sizeEnd == 5) return false;
  std::string size = id.substr(5, sizeEnd - 5);
  // At most 19 digits always fits in 64 bits, so stoull cannot throw out_of_range here.
  if (size.find_first_not_of("0123456789") != std::string::npos || size.size() > 19) return false;
  out.size = std::stoull(size);
  std::string time = id.substr(sizeEnd + 1, 16);
  // In the example above the size's ':' sits at index 8 and the time at 9 to 24. A ':' must stand
  // at 25, and the path starts at 26.
  if (time.size() != 16 || id.size() < sizeEnd + 18 || id[sizeEnd + 17] != ':') return false;
  uint64_t value = 0;
  for (char c : time) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  out.lastWrite.dwHighDateTime = static_cast<DWORD>(value >> 32);
  out.lastWrite.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  out.path = id.substr(sizeEnd + 18);
  return !out.path.empty();
}

const char* StartupPlaceCode(int location) {
  return location >= 0 && location < static_cast<int>(sizeof kPlaceCodes / sizeof kPlaceCodes[0])
             ? kPlaceCodes[location]
             : nullptr;
}

int StartupPlaceIndex(const std::string& code) {
  for (int i = 0; i < static_cast<int>(sizeof kPlaceCodes / sizeof kPlaceCodes[0]); ++i)
    if (code == kPlaceCodes[i]) return i;
  return -1;
}

}  // namespace cli
