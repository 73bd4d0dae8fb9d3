#pragma once
// What a command hands back and how it reaches the caller: one JSON document
// (field order kept), rendered as JSON, CSV or text, written to standard
// output or atomically to a file.
#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

#include "ui/syserror.h"

namespace cli {

using Json = nlohmann::ordered_json;

// Version of the documents' layout; raised when a field changes meaning or goes.
inline constexpr int kSchemaVersion = 1;

// Exit codes.
enum ExitCode : int {
  kExitNothing = 0,    // nothing found, or everything asked for was done
  kExitFindings = 1,   // a scan found entries
  kExitUsage = 2,      // bad arguments: nothing was done
  kExitPartial = 3,    // partly failed: the output says what
  kExitRefused = 4,    // refused by a safety rule: nothing of it was done
};

enum class Format { Json, Csv, Text };
// "json", "csv", "text"; false for anything else.
bool ParseFormat(const std::string& name, Format& format);

// The system's ANSI text as UTF-8, and back (false when a character has no
// ANSI form: such a name cannot be reached through the ANSI calls).
std::string Utf8(const std::string& ansi);
std::string Utf8(const std::wstring& wide);
bool AnsiFromUtf8(const std::string& utf8, std::string& ansi);
std::wstring Wide(const std::string& utf8);
// The exact wide text of UTF-8 (false when the bytes are not valid UTF-8:
// nothing may then be looked up by that name).
bool WideFromUtf8(const std::string& utf8, std::wstring& wide);

// "2026-12-13T14:08:51Z" (UTC); the local time of a SYSTEMTIME as
// "2026-12-13T15:08:51" (no zone).
std::string IsoUtcNow();
std::string IsoUtc(const FILETIME& time);
std::string IsoLocal(const SYSTEMTIME& time);

// The computer's name ("" when the system does not say).
std::string MachineName();

// The head every document starts with: schemaVersion, program, command,
// machine, time. The command adds its fields and exitCode last.
Json DocumentHead(const std::string& command);

// The document as text in the chosen format:
// - JSON: the document, indented by two blanks;
// - CSV: every part of the document as a section of rows whose first column
//   is the section's name: "document" (the scalar fields), then each list of
//   objects (columns: the union of the objects' fields) and each object
//   (columns "field" and "value"); a header row starts each section;
// - text: "field: value" lines, then each list with one line per row.
std::string Render(const Json& document, Format format);

// Writes `text` to standard output (bytes as they are), or to `file` (UTF-8) through a
// temporary file in the same folder that then replaces `file`: a reader never
// sees half a file. False (with `error` set) when it could not be written.
bool WriteOutput(const std::string& text, const std::string& file, std::string& error);


}  // namespace cli
