/*
 * Formats the system report as fixed-width text, so that rows read as aligned columns. Small
 * helpers pad or cut each field to its column. Callers format rows with the line functions, put
 * the rows and a header into Section values, and pass them with a time to BuildReport. BuildReport
 * lays out a framed title, each section with its blank lines, and a footer, in that order.
 */
#include "startup/sysreport.h"

namespace report {

// Each header goes unchanged into Section::header, and BuildReport writes it between two pairs of
// blank lines.
const char kSystemHeader[] =
    "---------------------------------- System Information: ----------------------------------";
const char kDrivesHeader[] =
    "---------------------------------- Drives Information: ----------------------------------";
const char kStartupHeader[] =
    "----------------------------------- Start Up Entries: -----------------------------------";
const char kProcessesHeader[] =
    "----------------------------------- Loaded Processes: -----------------------------------";
const char kServicesHeader[] =
    "------------------------------------ Loaded Services: -----------------------------------";
const char kSoftwareHeader[] =
    "------------------------------------ Software Entries: ----------------------------------";
const char kInstalledHeader[] =
    "----------------------------------- Installed Software: ---------------------------------";

namespace {

// `text` padded with `fill` or cut to exactly `width` characters.
std::string Fit(std::string text, size_t width, char fill) {
  // std::string::resize both pads and truncates, so the result is always exactly `width` long:
  // Fit("abc", 5, '.') gives "abc..", and Fit("abcdef", 5, '.') gives "abcde".
  text.resize(width, fill);
  return text;
}

std::string Part(const std::string& text, size_t from, size_t count) {
  // A start past the end yields an empty part, which is then padded. Part("abcde", 2, 3) is "cde",
  // Part("ab", 2, 3) is three blanks, and Part("abcd", 2, 3) is "cd ".
  std::string part = from < text.size() ? text.substr(from, count) : "";
  part.resize(count, ' ');
  return part;
}

}  // namespace

// Rows cut or padded to kRuleWidth line up with this rule.
std::string Rule() { return std::string(kRuleWidth, '-'); }

std::string LeaderLine(const std::string& label, const std::string& value) {
  constexpr size_t kWidth = 88;
  // Example: a 10-character value gets " " + label dotted out to 78 characters and then the value,
  // 88 in all. A value of 87 or more characters drops the label entirely.
  if (value.size() >= kWidth - 1) return " " + value.substr(0, kWidth - 1);
  std::string line = Fit(" " + label, kWidth - value.size(), '.');
  return line + value;
}

std::string TitleLine(const SYSTEMTIME& time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto two = [](int n, char lead) {
    std::string text = std::to_string(n);
    return text.size() < 2 ? std::string(1, lead) + text : text;
  };
  // wMonth runs 1 to 12, so (wMonth + 11) % 12 maps 1 to 0 ("Jan") and 12 to 11 ("Dec"). The day
  // is padded with a blank and the clock fields with '0', so 5 becomes " 5" or "05".
  std::string stamp = std::string(kDays[time.wDayOfWeek % 7]) + " " + kMonths[(time.wMonth + 11) % 12] + " " +
                      two(time.wDay, ' ') + " " + two(time.wHour, '0') + ":" + two(time.wMinute, '0') + ":" +
                      two(time.wSecond, '0') + " " + std::to_string(time.wYear);
  return Fit("   Kelvane System Report", 62, ' ') + stamp;
}

std::string DriveLine(const std::string& display, const std::string& type, const std::string& label,
                      const std::string& total, const std::string& free) {
  // Each Fit also cuts, so an overlong field is truncated at its column boundary rather than
  // pushing later columns. The label's dots end at 53 and "Size:" text ends at 72.
  std::string line = Fit(display + "  " + type, 18, ' ');
  line = Fit(line + "  [ " + label, 53, '.');
  line = Fit(line + " ]  Size: " + total, 72, ' ');
  return line + " Free: " + free;
}

std::string StartupLine(bool enabled, const std::string& name, const std::string& command) {
  // A command of 70 characters becomes 58 characters plus "!", that is 59. The room is then 89 −
  // 59 = 30, so "[x] name" is dotted or cut to 30, giving an 89-character line.
  std::string shown = command.size() > 59 ? command.substr(0, 58) + "!" : command;
  std::string line = std::string(enabled ? "[x] " : "[ ] ") + name;
  size_t room = kRuleWidth > shown.size() ? kRuleWidth - shown.size() : 0;
  return Fit(line, room, '.') + shown;
}

std::string ProcessLine(const std::string& pid, const std::string& name, const std::string& memory,
                        const std::string& path) {
  // Any memory or path text starting with '[' is replaced as a whole by "[Locked]".
  auto locked = [](const std::string& text) { return !text.empty() && text[0] == '[' ? std::string("[Locked]") : text; };
  std::string line = Fit(pid, 7, ' ');
  line = Fit(line + name, 28, '.');
  line = Fit(line + locked(memory), 40, '.');
  line += locked(path);
  // A line over 88 characters is cut to 88. If the first dropped character is not a dot leader,
  // real text was lost, so column 88 becomes '!' to mark the cut.
  if (line.size() > 88) {
    bool cut = line[88] != '.';
    line.resize(88);
    if (cut) line[87] = '!';
  }
  return line;
}

std::string ServiceLine(const std::string& state, const std::string& startType, const std::string& displayName,
                        const std::string& path) {
  // Example: state "abcde" contributes "cde" and an empty start type contributes four blanks, so
  // the bracket is always 9 characters wide. The display name is padded or cut to 29.
  std::string line = "[" + Part(state, 2, 3) + Part(startType, 1, 4) + "] " + Fit(displayName, 29, ' ') + " " + path;
  if (line.size() > kRuleWidth) line.resize(kRuleWidth);
  return line;
}

std::string BuildReport(const SYSTEMTIME& time, const std::vector<Section>& sections) {
  std::string text;
  auto line = [&text](const std::string& l) { text += l + "\n"; };
  line(Rule());
  line("");
  line(TitleLine(time));
  line("");
  line(Rule());
  for (const Section& section : sections) {
    // Sections with always false vanish when empty, headers included. Sections with always true
    // print their header even with no rows.
    if (!section.always && section.lines.empty()) continue;
    line("");
    line("");
    line(section.header);
    line("");
    line("");
    for (const std::string& l : section.lines) line(l);
  }
  line("");
  line("");
  line(Rule());
  line(" Written by Kelvane");
  line(Rule());
  return text;
}

}  // namespace report
