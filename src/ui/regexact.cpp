/*
 * Wide-character registry access, an export-file reader and two comparisons between such a file
 * and the live registry. Texts go through the ANSI code page with WC_NO_BEST_FIT_CHARS and a
 * round-trip check, so Shown can mark what the code page cannot carry. ParseExportFile turns a
 * file into FileKey records whose Data match what the registry stores. NotInFile walks the
 * registry side breadth-first and NotInRegistry walks the file side; both match data with SameData
 * and report through EntryText. Key and value names compare without case by upper-casing through
 * CharUpperBuffW.
 */
#include "ui/regexact.h"

#include <algorithm>
#include <cwchar>
#include <map>

namespace wreg {

// ---- texts -------------------------------------------------------------------

std::wstring Widen(const std::string& ansi) {
  // An empty text returns at once, since a zero length would make the conversion fail.
  if (ansi.empty()) return std::wstring();
  // The first call only measures; the second fills a buffer of exactly that length.
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], n);
  return wide;
}

namespace {

// The code page's text without best-fit look-alikes; `lossy` tells whether a
// character had no exact counterpart.
std::string NarrowStrict(const wchar_t* text, int count, bool* lossy) {
  if (lossy) *lossy = false;
  if (count <= 0) return std::string();
  BOOL usedDefault = FALSE;
  // With WC_NO_BEST_FIT_CHARS a character without an exact counterpart becomes "?" and sets
  // usedDefault instead of turning into a look-alike; the flag of this measuring call is reset
  // before the real conversion.
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, count, nullptr, 0, "?", &usedDefault);
  // A failed measurement counts as lossy, so callers never take the empty result for a faithful
  // one.
  if (n <= 0) {
    if (lossy) *lossy = true;
    return std::string();
  }
  std::string out(static_cast<size_t>(n), '\0');
  usedDefault = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, count, &out[0], n, "?", &usedDefault);
  if (lossy) *lossy = usedDefault != FALSE;
  return out;
}

bool CharSurvives(wchar_t c) {
  bool lossy = false;
  std::string narrow = NarrowStrict(&c, 1, &lossy);
  // The round trip also catches a character that narrows without the default yet widens back to
  // another character.
  return !lossy && Widen(narrow) == std::wstring(1, c);
}

std::wstring Upper(std::wstring text) {
  // The upper-casing works in place on the copy taken by value.
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// Comparing sizes first spares upper-casing texts that cannot match.
bool SameNoCase(const std::wstring& a, const std::wstring& b) { return a.size() == b.size() && Upper(a) == Upper(b); }

}  // namespace

bool SurvivesAnsi(const std::wstring& text) {
  bool lossy = false;
  std::string narrow = NarrowStrict(text.data(), static_cast<int>(text.size()), &lossy);
  return !lossy && Widen(narrow) == text;
}

std::string Shown(const std::wstring& text) {
  std::string out(text.size(), '\0');
  size_t i = 0;
  // The ASCII prefix is copied as it is; a text that is ASCII throughout needs no conversion call.
  for (; i < text.size() && text[i] < 0x80; ++i) out[i] = static_cast<char>(text[i]);
  if (i == text.size()) return out;  // plain ASCII: the same in every code page
  bool lossy = false;
  std::string narrow = NarrowStrict(text.data(), static_cast<int>(text.size()), &lossy);
  // When the whole text survives, the code page's text is returned in one piece.
  if (!lossy && Widen(narrow) == text) return narrow;
  out.clear();
  // Otherwise each character is judged alone: with "Āpp" and Ā outside the code page, Ā becomes
  // "<U+0100>" and "pp" stays.
  for (wchar_t c : text) {
    if (CharSurvives(c)) {
      out += NarrowStrict(&c, 1, nullptr);
    } else {
      char code[16];
      // %04X pads to at least four hex digits; a 16-bit wchar_t gives at most 8 characters plus
      // the zero, well within code.
      wsprintfA(code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

// ---- registry ------------------------------------------------------------------

win::RegKey OpenKey(HKEY root, const std::wstring& path, REGSAM access) {
  HKEY key = nullptr;
  // On failure the handle is forced to null, so callers get an empty key they can test.
  if (RegOpenKeyExW(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) key = nullptr;
  return win::RegKey(key);
}

win::RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM access) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr) != ERROR_SUCCESS)
    key = nullptr;
  return win::RegKey(key);
}

bool ReadValue(HKEY key, const std::wstring& name, Data& data) {
  DWORD size = 0;
  // This query passes no buffer: it learns the type and size, and fails here for a missing value.
  LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &data.type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return false;
  // The value may change between queries; each ERROR_MORE_DATA grows the buffer and retries, up to
  // 8 attempts. With size 10 and got 10 again, the next size is 10 * 2 + 64 = 84; on success got
  // trims the bytes to what was written.
  for (int attempt = 0; attempt < 8; ++attempt) {
    data.bytes.assign(size, 0);
    DWORD got = size;
    // A zero size passes a null buffer, so an empty value reads as empty bytes.
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &data.type, data.bytes.empty() ? nullptr : data.bytes.data(),
                          &got);
    if (rc == ERROR_SUCCESS) {
      data.bytes.resize(got);
      return true;
    }
    if (rc != ERROR_MORE_DATA) return false;
    size = got > size ? got : size * 2 + 64;  // the value grew meanwhile
  }
  return false;
}

bool ValueExists(HKEY key, const std::wstring& name) {
  // Null type, data and size pointers make this a pure existence test.
  return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool WriteValue(HKEY key, const std::wstring& name, const Data& data) {
  // Empty bytes pass a null pointer with size 0, writing a value with no data.
  return RegSetValueExW(key, name.c_str(), 0, data.type, data.bytes.empty() ? nullptr : data.bytes.data(),
                        static_cast<DWORD>(data.bytes.size())) == ERROR_SUCCESS;
}

LONG DeleteValue(HKEY key, const std::wstring& name) { return RegDeleteValueW(key, name.c_str()); }

LONG DeleteKey(HKEY root, const std::wstring& path) { return RegDeleteKeyW(root, path.c_str()); }

std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  wchar_t name[256];  // key names have at most 255 characters
  for (DWORD index = 0;; ++index) {
    // The size is reset each pass because the call overwrites it with the name's length.
    DWORD size = sizeof name / sizeof name[0];
    LONG rc = RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    // Any answer other than success ends the listing, ERROR_NO_MORE_ITEMS at the end included.
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

void ForEachValue(HKEY key, const std::function<bool(const std::wstring&, const Data&)>& fn) {
  // The name buffer holds the longest name and its terminator, so only the data buffer ever needs
  // to grow.
  std::vector<wchar_t> name(16384);  // value names have at most 16,383 characters
  Data data;
  std::vector<BYTE> buffer(4096);
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = 0, size = 0;
    LONG rc = ERROR_MORE_DATA;
    // Each index gets up to 6 tries; ERROR_MORE_DATA grows the buffer to double or the reported
    // size plus 2, whichever is larger, e.g. 4096 with a 10000-byte value becomes 10002.
    for (int attempt = 0; attempt < 6 && rc == ERROR_MORE_DATA; ++attempt) {
      nameSize = static_cast<DWORD>(name.size());
      size = static_cast<DWORD>(buffer.size());
      rc = RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &data.type, buffer.data(), &size);
      if (rc == ERROR_MORE_DATA) buffer.resize(std::max<size_t>(buffer.size() * 2, size + 2));
    }
    // A value that still does not fit after 6 tries is skipped and the walk goes on with the next
    // index.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) return;
    // The buffer is reused across values, so only its first size bytes belong to this one.
    data.bytes.assign(buffer.begin(), buffer.begin() + size);
    if (!fn(std::wstring(name.data(), nameSize), data)) return;
  }
}

bool IsEmptyKey(HKEY key) {
  DWORD subkeys = 0, values = 0;
  // Only the subkey and value counts are asked for; a failing query reports the key as not empty.
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return subkeys == 0 && values == 0;
}

namespace {
struct RootEntry {
  HKEY root;
  const wchar_t* name;
};
// RootName and RootByName both search this table in order.
const RootEntry kRoots[] = {{HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},
                            {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
                            {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"},
                            {HKEY_USERS, L"HKEY_USERS"},
                            {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG"}};
}  // namespace

std::wstring RootName(HKEY root) {
  for (const RootEntry& entry : kRoots)
    if (entry.root == root) return entry.name;
  return std::wstring();
}

HKEY RootByName(const std::wstring& name) {
  for (const RootEntry& entry : kRoots)
    if (SameNoCase(name, entry.name)) return entry.root;
  return nullptr;
}

std::wstring FullKeyName(HKEY root, const std::wstring& keyPath) {
  std::wstring path = keyPath;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  std::wstring name = RootName(root);
  if (!path.empty()) name += L"\\" + path;
  return name;
}

std::wstring RegistryEditorPath() {
  wchar_t folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  // A result of 0 or of MAX_PATH or more means no usable folder, and the fixed default is used
  // instead.
  std::wstring path = n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring(L"C:\\Windows");
  if (path.back() != L'\\') path += L'\\';
  return path + L"regedit.exe";
}

// ---- export files ----------------------------------------------------------------

namespace {

bool ReadFileBytes(const std::string& file, std::string& bytes) {
  win::Handle handle(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return false;
  LARGE_INTEGER size = {};
  // Files over 512 MiB are refused, which also keeps the size within one ReadFile's DWORD count.
  if (!GetFileSizeEx(handle.get(), &size) || size.QuadPart > (512LL << 20)) return false;
  bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  // An empty file succeeds without reading; otherwise the read must return every byte.
  return bytes.empty() ||
         (ReadFile(handle.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  // The <= yields a last empty line after a final newline and one empty line for empty text:
  // "a\r\nb\n" gives "a", "b" and "".
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::wstring TrimRight(std::wstring s) {
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) s.pop_back();
  return s;
}

// A quoted text from `pos` (just after the opening quote) to its closing quote,
// escapes resolved. False when it is not closed.
bool QuotedText(const std::wstring& line, size_t& pos, std::wstring& out) {
  out.clear();
  // Escapes \n, \r and \0 become control characters, and any other escaped character, such as \"
  // or \\, stands for itself; a backslash at the very end is kept. pos ends just after the closing
  // quote.
  while (pos < line.size()) {
    wchar_t c = line[pos++];
    if (c == L'"') return true;
    if (c == L'\\' && pos < line.size()) {
      wchar_t e = line[pos++];
      out += e == L'n' ? L'\n' : e == L'r' ? L'\r' : e == L'0' ? L'\0' : e;
    } else {
      out += c;
    }
  }
  return false;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// "xx,xx,..." with blanks allowed around the commas. False on anything else.
bool HexBytes(const std::wstring& text, std::vector<BYTE>& bytes) {
  bytes.clear();
  size_t pos = 0;
  auto skip = [&] {
    while (pos < text.size() && (text[pos] == L' ' || text[pos] == L'\t')) ++pos;
  };
  skip();
  // Blank or empty text is a valid empty byte list.
  if (pos == text.size()) return true;
  for (;;) {
    skip();
    // Each byte needs exactly two hex digits: "0a, ff" gives 0x0A and 0xFF, while "a" or "abc"
    // fails.
    int high = pos < text.size() ? HexDigit(text[pos]) : -1;
    int low = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
    pos += 2;
    skip();
    if (pos == text.size()) return true;
    if (text[pos] != L',') return false;
    ++pos;
  }
}

std::vector<BYTE> WideBytes(const std::wstring& text, bool terminated) {
  const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
  // The raw UTF-16 bytes in memory order; terminated appends one zero character, as a stored
  // REG_SZ holds.
  std::vector<BYTE> bytes(p, p + text.size() * sizeof(wchar_t));
  if (terminated) bytes.insert(bytes.end(), sizeof(wchar_t), 0);
  return bytes;
}

// Parses the data part of a value line. False when it cannot be read.
bool ValueData(const std::wstring& text, bool ansiFile, Data& data) {
  // A quoted text becomes a REG_SZ with its terminating zero.
  if (!text.empty() && text[0] == L'"') {
    size_t pos = 1;
    std::wstring value;
    if (!QuotedText(text, pos, value)) return false;
    data.type = REG_SZ;
    data.bytes = WideBytes(value, true);
    return true;
  }
  // At most 8 hex digits with trailing blanks allowed, stored as 4 bytes in memory order:
  // "dword:0000000a" gives 0A 00 00 00 on little-endian Windows.
  if (text.compare(0, 6, L"dword:") == 0) {
    std::wstring digits = TrimRight(text.substr(6));
    if (digits.empty() || digits.size() > 8) return false;
    DWORD value = 0;
    for (wchar_t c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + static_cast<DWORD>(d);
    }
    data.type = REG_DWORD;
    data.bytes.assign(reinterpret_cast<const BYTE*>(&value), reinterpret_cast<const BYTE*>(&value) + 4);
    return true;
  }
  if (text.compare(0, 3, L"hex") != 0) return false;
  size_t pos = 3;
  DWORD type = REG_BINARY;
  // "hex(n):" carries the type number in hex, e.g. hex(2) is REG_EXPAND_SZ and hex(7)
  // REG_MULTI_SZ; plain "hex:" means REG_BINARY, and an empty "hex()" is refused.
  if (pos < text.size() && text[pos] == L'(') {
    size_t close = text.find(L')', pos);
    if (close == std::wstring::npos || close == pos + 1) return false;
    type = 0;
    for (size_t i = pos + 1; i < close; ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) return false;
      type = type * 16 + static_cast<DWORD>(d);
    }
    pos = close + 1;
  }
  if (pos >= text.size() || text[pos] != L':') return false;
  if (!HexBytes(text.substr(pos + 1), data.bytes)) return false;
  data.type = type;
  // In an ANSI file the string types hold code-page bytes; widening them makes them compare to the
  // stored UTF-16. Embedded zeros convert too, since the whole length is passed.
  if (ansiFile && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && !data.bytes.empty()) {
    std::string narrow(data.bytes.begin(), data.bytes.end());
    data.bytes = WideBytes(Widen(narrow), false);
  }
  return true;
}

const FileKey* FindKey(const std::map<std::wstring, const FileKey*>& index, const std::wstring& name) {
  // Index entries are upper-cased, so lookups ignore case as key names do.
  auto it = index.find(Upper(name));
  return it == index.end() ? nullptr : it->second;
}

const FileValue* FindValue(const FileKey& key, const std::wstring& name) {
  for (const FileValue& value : key.values)
    if (SameNoCase(value.name, name)) return &value;
  return nullptr;
}

std::map<std::wstring, const FileKey*> IndexKeys(const std::vector<FileKey>& keys) {
  std::map<std::wstring, const FileKey*> index;
  // emplace keeps the first key of a name, so a later section of the same name in any case is not
  // indexed. The pointers point into keys, which must not change while the index is used.
  for (const FileKey& key : keys) index.emplace(Upper(key.name), &key);
  return index;
}

}  // namespace

bool ParseExportFile(const std::string& file, std::vector<FileKey>& keys) {
  keys.clear();
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) return false;
  std::wstring text;
  bool ansiFile = true;
  // FF FE at the start marks a UTF-16 file; the rest is read as wide characters and an odd last
  // byte is dropped. Any other start is read as code-page text.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    ansiFile = false;
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
  } else {
    text = Widen(bytes);
  }
  std::vector<std::wstring> lines = Lines(text);
  if (lines.empty()) return false;
  std::wstring header = TrimRight(lines[0]);
  // The header is compared after trimming blanks at the line end; any other first line rejects the
  // file.
  if (header != L"REGEDIT4" && header != L"Windows Registry Editor Version 5.00") return false;
  FileKey* current = nullptr;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::wstring& line = lines[i];
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      // A section line always ends the previous key, so values under a deleted or malformed
      // section attach to nothing.
      current = nullptr;
      size_t close = line.rfind(L']');
      // rfind takes the last ']', so a key name may itself hold ']'.
      if (close == std::wstring::npos || line.compare(0, 2, L"[-") == 0) continue;
      keys.push_back(FileKey{line.substr(1, close - 1), {}});
      // current points into keys; every section line resets it before push_back can move the
      // vector.
      current = &keys.back();
      continue;
    }
    if (!current) continue;
    FileValue value;
    size_t pos;
    if (line[0] == L'@') {
      // "@" is the default value, whose name stays empty.
      pos = 1;
    } else if (line[0] == L'"') {
      pos = 1;
      if (!QuotedText(line, pos, value.name)) continue;
    } else {
      continue;
    }
    if (pos >= line.size() || line[pos] != L'=') continue;
    std::wstring dataText = line.substr(pos + 1);
    // Hex data go on over lines that end with a backslash; a file cut in such
    // a run leaves the value unread.
    bool complete = true;
    if (dataText.compare(0, 3, L"hex") == 0) {
      for (;;) {
        std::wstring trimmed = TrimRight(dataText);
        if (trimmed.empty() || trimmed.back() != L'\\') {
          dataText = trimmed;
          break;
        }
        trimmed.pop_back();
        if (i + 1 >= lines.size()) {
          complete = false;
          break;
        }
        // i advances past each continuation line, so it is not read again. Its leading blanks are
        // dropped and it joins the text without the backslash: "hex:01,\" then "  02" gives
        // "hex:01,02".
        std::wstring next = lines[++i];
        size_t start = next.find_first_not_of(L" \t");
        dataText = trimmed + (start == std::wstring::npos ? std::wstring() : next.substr(start));
      }
    }
    if (!complete) {
      current->unreadable.push_back(value.name);
      continue;
    }
    // "=-" deletes the value in the file's terms, so it is left out.
    if (dataText == L"-") continue;
    if (!ValueData(dataText, ansiFile, value.data)) {
      current->unreadable.push_back(value.name);
      continue;
    }
    current->values.push_back(std::move(value));
  }
  return true;
}

bool SameData(const Data& registry, const Data& file) {
  if (registry.type != file.type) return false;
  // Non-string types compare byte for byte.
  if (registry.type != REG_SZ) return registry.bytes == file.bytes;
  auto text = [](const std::vector<BYTE>& bytes) {
    std::wstring s;
    // Each byte pair is one little-endian UTF-16 unit and the text stops at the first zero, so a
    // REG_SZ with or without its terminator, or with bytes after it, compares equal.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      wchar_t c = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
      if (c == 0) return s;
      s += c;
    }
    // Reached only when no zero was found.
    if (bytes.size() % 2) s += L'\xFFFF';  // a lone last byte: no text the file can hold
    return s;
  };
  return text(registry.bytes) == text(file.bytes);
}

std::string EntryText(const std::wstring& fullKey) { return "[" + Shown(fullKey) + "]"; }

std::string EntryText(const std::wstring& fullKey, const std::wstring& valueName) {
  return EntryText(fullKey) + (valueName.empty() ? std::string(" @") : " \"" + Shown(valueName) + "\"");
}

std::vector<std::string> NotInFile(const std::vector<FileKey>& keys, HKEY root, const std::wstring& path,
                                   const std::vector<std::wstring>* values) {
  std::vector<std::string> missing;
  // Built once, so each key of the walk is found without a linear search.
  std::map<std::wstring, const FileKey*> index = IndexKeys(keys);
  auto checkValue = [&](const FileKey* fileKey, const std::wstring& full, const std::wstring& name,
                        const Data& data) {
    const FileValue* held = fileKey ? FindValue(*fileKey, name) : nullptr;
    if (!held || !SameData(data, held->data)) missing.push_back(EntryText(full, name));
  };
  // Trailing backslashes are dropped so names match those of FullKeyName.
  std::wstring start = path;
  while (!start.empty() && start.back() == L'\\') start.pop_back();
  if (values) {
    const std::wstring full = FullKeyName(root, start);
    const FileKey* fileKey = FindKey(index, full);
    // A key missing from the file is reported once, and its values are not checked one by one.
    if (!fileKey) missing.push_back(EntryText(full));
    win::RegKey key = OpenKey(root, start, KEY_QUERY_VALUE);
    for (const std::wstring& name : *values) {
      Data data;
      // A listed value the registry does not hold has nothing to lose, so it is skipped.
      if (!key || !ReadValue(key.get(), name, data)) continue;  // nothing there to keep
      if (fileKey) checkValue(fileKey, full, name, data);
    }
    return missing;
  }
  // The list grows while it is walked: each key's subkeys are appended, giving breadth-first order
  // without recursion; indices, not iterators, survive push_back.
  std::vector<std::wstring> tree{start};
  for (size_t i = 0; i < tree.size(); ++i) {
    const std::wstring full = FullKeyName(root, tree[i]);
    const FileKey* fileKey = FindKey(index, full);
    win::RegKey key = OpenKey(root, tree[i], KEY_READ);
    // A key the file lacks or the registry cannot open is listed; a readable key the file lacks
    // still has each value reported, because checkValue gets a null fileKey.
    if (!fileKey || !key) {
      missing.push_back(EntryText(full));
      // An unopened key yields no values or subkeys, so its subtree is not walked.
      if (!key) continue;
    }
    ForEachValue(key.get(), [&](const std::wstring& name, const Data& data) {
      checkValue(fileKey, full, name, data);
      return true;
    });
    for (const std::wstring& sub : SubkeyNames(key.get())) tree.push_back(tree[i] + L"\\" + sub);
  }
  return missing;
}

std::vector<std::string> NotInRegistry(const std::vector<FileKey>& keys) {
  std::vector<std::string> missing;
  for (const FileKey& fileKey : keys) {
    // The part before the first backslash names the root; a name without one is the root with an
    // empty path, and an unknown root name is listed as missing.
    size_t slash = fileKey.name.find(L'\\');
    HKEY root = RootByName(fileKey.name.substr(0, slash));
    std::wstring path = slash == std::wstring::npos ? std::wstring() : fileKey.name.substr(slash + 1);
    win::RegKey key = root ? OpenKey(root, path, KEY_QUERY_VALUE) : win::RegKey();
    if (!key) {
      missing.push_back(EntryText(fileKey.name));
      continue;
    }
    for (const FileValue& value : fileKey.values) {
      Data data;
      // A value missing from the registry or holding other data is listed.
      if (!ReadValue(key.get(), value.name, data) || !SameData(data, value.data))
        missing.push_back(EntryText(fileKey.name, value.name));
    }
    // Unreadable lines are always listed, since their data cannot be confirmed.
    for (const std::wstring& name : fileKey.unreadable) missing.push_back(EntryText(fileKey.name, name));
  }
  return missing;
}

}  // namespace wreg
