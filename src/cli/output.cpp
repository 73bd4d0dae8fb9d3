// Rendering and writing of the documents.
#include "cli/output.h"
#include "ui/syserror.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

namespace cli {

// On an unknown name `format` is left as it was.
bool ParseFormat(const std::string& name, Format& format) {
  if (name == "json") format = Format::Json;
  else if (name == "csv") format = Format::Csv;
  else if (name == "text") format = Format::Text;
  else return false;
  return true;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  // The first call only measures the UTF-8 length, and the second fills a buffer of exactly that
  // size. A size of 0 from a failed conversion yields an empty text.
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], size, nullptr, nullptr);
  return out;
}

// CP_ACP bytes go through UTF-16 because the Win32 calls convert only to and from wide text. The
// result depends on the machine's ANSI code page.
std::string Utf8(const std::string& ansi) {
  if (ansi.empty()) return {};
  int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], size);
  return Utf8(wide);
}

// Without MB_ERR_INVALID_CHARS, invalid bytes do not make this fail. WideFromUtf8 is the strict
// form for names that must be exact.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
  return wide;
}

bool WideFromUtf8(const std::string& utf8, std::wstring& wide) {
  wide.clear();
  if (utf8.empty()) return true;
  // With MB_ERR_INVALID_CHARS any invalid sequence makes the measuring call return 0, so false is
  // returned with `wide` left empty.
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) return false;
  wide.assign(size, L'\0');
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                             size) == size;
}

bool AnsiFromUtf8(const std::string& utf8, std::string& ansi) {
  ansi.clear();
  if (utf8.empty()) return true;
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
  BOOL lossy = FALSE;
  // WC_NO_BEST_FIT_CHARS together with the lossy flag reports any character that would become a
  // look-alike or the default character. A name that would turn into a different ANSI name is
  // refused rather than approximated.
  int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lossy);
  if (bytes <= 0 || lossy) return false;
  ansi.assign(bytes, '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, &ansi[0], bytes, nullptr, &lossy);
  return !lossy;
}

namespace {

// Two digits with a leading zero: 5 becomes "05".
std::string Two(int value) {
  char text[8];
  snprintf(text, sizeof text, "%02d", value);
  return text;
}

// The year is not padded: 2026-12-13 14:08:51 gives "2026-12-13T14:08:51".
std::string Iso(const SYSTEMTIME& t) {
  return std::to_string(t.wYear) + "-" + Two(t.wMonth) + "-" + Two(t.wDay) + "T" + Two(t.wHour) + ":" +
         Two(t.wMinute) + ":" + Two(t.wSecond);
}

}  // namespace

std::string IsoUtcNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return Iso(now) + "Z";
}

// Returns an empty text when the system cannot convert the FILETIME.
std::string IsoUtc(const FILETIME& time) {
  SYSTEMTIME t{};
  if (!FileTimeToSystemTime(&time, &t)) return {};
  return Iso(t) + "Z";
}

// There is no "Z" because the SYSTEMTIME is local and carries no zone.
std::string IsoLocal(const SYSTEMTIME& time) { return Iso(time); }

std::string MachineName() {
  // `size` is in characters. On success it becomes the name's length without the terminator, so
  // only the name is converted; a failure gives "".
  char name[MAX_COMPUTERNAME_LENGTH + 2] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? Utf8(std::string(name, size)) : std::string();
}

// ordered_json keeps insertion order, so these five fields lead every document and whatever the
// command adds follows them.
Json DocumentHead(const std::string& command) {
  Json doc;
  doc["schemaVersion"] = kSchemaVersion;
  doc["program"] = "kelvanec";
  doc["command"] = command;
  doc["machine"] = MachineName();
  doc["time"] = IsoUtcNow();
  return doc;
}

// ---- rendering -------------------------------------------------------------------

namespace {

// CSV and text lines end with CRLF; JSON output ends with a lone LF.
const char kLineEnd[] = "\r\n";

// A JSON value as one cell: texts as they are, numbers and booleans as JSON
// writes them, null as nothing, lists of scalars joined with ";", anything
// else as compact JSON.
std::string Cell(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  if (value.is_array()) {
    bool scalars = true;
    for (const Json& item : value) scalars = scalars && !item.is_structured();
    if (scalars) {
      std::string joined;
      // The list ["a","b",1] gives "a;b;1", and an empty list gives "".
      for (const Json& item : value) joined += (joined.empty() ? "" : ";") + Cell(item);
      return joined;
    }
  }
  // Objects and nested lists become one-line JSON. The replace handler substitutes invalid UTF-8
  // instead of letting dump throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An empty array counts as a table. RenderCsv skips it before this test, and RenderText prints
// only its heading.
bool IsTable(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& item : value)
    if (!item.is_object()) return false;
  return true;
}

std::string CsvField(const std::string& text) {
  // The field is quoted only when it holds a comma, quote, CR or LF, and inner quotes are doubled:
  // a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string CsvRow(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + CsvField(cells[i]);
  return line + kLineEnd;
}

// Columns appear in order of first appearance: rows {a,b} and {b,c} give a, b, c. Each key is
// found by a linear search of the list so far.
std::vector<std::string> Columns(const Json& table) {
  std::vector<std::string> columns;
  for (const Json& row : table)
    for (auto it = row.begin(); it != row.end(); ++it) {
      bool known = false;
      for (const std::string& c : columns) known = known || c == it.key();
      if (!known) columns.push_back(it.key());
    }
  return columns;
}

std::string RenderCsv(const Json& doc) {
  // This first pass writes every scalar field under the "document" section before any structured
  // section, whatever their order in the document.
  std::string out = CsvRow({"section", "field", "value"});
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!it.value().is_structured()) out += CsvRow({"document", it.key(), Cell(it.value())});
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const Json& value = it.value();
    if (value.empty()) continue;  // no rows, and no fields to name in a header
    if (IsTable(value)) {
      std::vector<std::string> columns = Columns(value);
      std::vector<std::string> header{"section"};
      header.insert(header.end(), columns.begin(), columns.end());
      out += CsvRow(header);
      for (const Json& row : value) {
        std::vector<std::string> cells{it.key()};
        // A row lacking a column gets an empty cell, so every row has as many cells as its header.
        for (const std::string& c : columns) cells.push_back(row.contains(c) ? Cell(row[c]) : std::string());
        out += CsvRow(cells);
      }
    } else if (value.is_object()) {
      // Each object section repeats the three-column header, so the file can be read section by
      // section.
      out += CsvRow({"section", "field", "value"});
      for (auto field = value.begin(); field != value.end(); ++field)
        out += CsvRow({it.key(), field.key(), Cell(field.value())});
    } else if (value.is_array()) {
      out += CsvRow({"section", "value"});
      for (const Json& item : value) out += CsvRow({it.key(), Cell(item)});
    }
  }
  return out;
}

// Like RenderCsv, it writes the scalars first as "key: value". Each structured field follows after
// a blank line, under a heading with its element count, such as "drives (3):".
std::string RenderText(const Json& doc) {
  std::string out;
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!it.value().is_structured()) out += it.key() + ": " + Cell(it.value()) + kLineEnd;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const Json& value = it.value();
    if (!value.is_structured()) continue;
    out += kLineEnd + it.key() + " (" + std::to_string(value.size()) + "):" + kLineEnd;
    if (IsTable(value)) {
      for (const Json& row : value) {
        std::string line = " ";
        for (auto field = row.begin(); field != row.end(); ++field) {
          std::string cell = Cell(field.value());
          // Empty cells, nulls included, are left out of the line.
          if (cell.empty()) continue;
          // The line starts as one blank. The first field adds another blank and later fields add
          // " | ", giving "  pid=4 | name=x".
          line += std::string(line.size() > 1 ? " | " : " ") + field.key() + "=" + cell;
        }
        out += line + kLineEnd;
      }
    } else if (value.is_object()) {
      for (auto field = value.begin(); field != value.end(); ++field)
        out += "  " + field.key() + ": " + Cell(field.value()) + kLineEnd;
    } else {
      for (const Json& item : value) out += "  " + Cell(item) + kLineEnd;
    }
  }
  return out;
}

}  // namespace

std::string Render(const Json& document, Format format) {
  switch (format) {
    case Format::Csv: return RenderCsv(document);
    case Format::Text: return RenderText(document);
    case Format::Json: break;
  }
  // The JSON is indented by two blanks and ends with LF. Invalid UTF-8 is replaced rather than
  // thrown on.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteOutput(const std::string& text, const std::string& file, std::string& error) {
  if (file.empty()) {
    // Binary mode stops the C runtime from turning each LF into CRLF. Text mode would double the
    // CRLF that the CSV and text renderers already write.
    _setmode(_fileno(stdout), _O_BINARY);
    bool ok = fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0;
    if (!ok) error = "standard output could not be written";
    return ok;
  }
  // The temporary file lies beside the target, so the rename stays on one volume.
  std::wstring target = Wide(file);
  // The process id in the name keeps two concurrent runs that write the same file from sharing one
  // temporary file.
  std::wstring temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
  HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = file + ": " + SystemErrorText(GetLastError());
    return false;
  }
  DWORD written = 0;
  bool ok = WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size() && FlushFileBuffers(handle);
  // The error code is taken before CloseHandle, which may change it.
  DWORD code = GetLastError();
  CloseHandle(handle);
  // The rename happens only after a complete, flushed write. MOVEFILE_REPLACE_EXISTING lets it
  // overwrite an earlier output.
  if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    code = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    // A short write without a system error leaves `code` at 0, so ERROR_WRITE_FAULT is reported in
    // that case.
    error = file + ": " + SystemErrorText(code ? code : ERROR_WRITE_FAULT);
  }
  return ok;
}

}  // namespace cli
