#pragma once
// The lines of the system report: fixed column widths with dotted leaders, so
// that the file reads as aligned columns in a monospaced editor. Pure text
// functions; the page gathers the rows from its lists and those of the other
// pages.
#include <windows.h>

#include <string>
#include <vector>

namespace report {

inline constexpr size_t kRuleWidth = 89;

// 89 '-' characters.
std::string Rule();
// " " + label + dots + value, 88 characters with the value ending in the last
// column; a label too long for the room left is cut. A value too long for the
// line keeps its first 87 characters after the leading blank.
std::string LeaderLine(const std::string& label, const std::string& value);
// "   Kelvane System Report" padded to 62, then the time as "Sat Dec 12 21:50:34 2026".
std::string TitleLine(const SYSTEMTIME& time);
// A drive row: display, type, label, total and free size texts.
std::string DriveLine(const std::string& display, const std::string& type, const std::string& label,
                      const std::string& total, const std::string& free);
// "[x] name.....command" (blank instead of x when disabled); a command longer
// than 59 characters is cut to 58 and ends in "!".
std::string StartupLine(bool enabled, const std::string& name, const std::string& command);
// pid, name, memory and path columns; texts beginning with '[' show "[Locked]".
std::string ProcessLine(const std::string& pid, const std::string& name, const std::string& memory,
                        const std::string& path);
// "[" + state[2..4] + startType[1..4] + "] " + display name (29) + " " + path, at most 89.
std::string ServiceLine(const std::string& state, const std::string& startType, const std::string& displayName,
                        const std::string& path);

// One report section: its header line and its rows, already formatted.
struct Section {
  std::string header;            // 89 characters
  std::vector<std::string> lines;
  bool always = true;            // false: left out when it has no lines
};
// The whole text, line ends as "\n" (the file is written in text mode).
std::string BuildReport(const SYSTEMTIME& time, const std::vector<Section>& sections);

// The section headers.
extern const char kSystemHeader[];
extern const char kDrivesHeader[];
extern const char kStartupHeader[];
extern const char kProcessesHeader[];
extern const char kServicesHeader[];
extern const char kSoftwareHeader[];
extern const char kInstalledHeader[];

}  // namespace report
