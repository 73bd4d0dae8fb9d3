/*
 * Builds the program's path strings from the module path and routes reads and writes of the
 * settings file through two in-memory layers. A value whose write failed is kept in an unsaved
 * map, keyed by upper-cased section and lower-cased key, and ReadSettingInt answers from that map
 * first. Between BeginSettingsSnapshot and EndSettingsSnapshot each section is read whole once and
 * cached. Every write or toggle made here empties that cache, so the next read goes back to the
 * file.
 */
#include "shell/settings.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ui/language.h"
#include "ui/settings_file.h"

namespace {

// Filled by BuildPaths; until then every path accessor returns an empty string.
struct Paths {
  std::string install, data, settings, language, help;
};
Paths g_paths;
HWND g_menuWindow = nullptr;

constexpr char kOptions[] = "OPTIONS";


// Values whose write failed, by "SECTION\key" (upper-cased section).
std::map<std::string, std::string>& Unsaved() {
  static std::map<std::string, std::string> values;
  return values;
}

// The section is upper-cased and the key lower-cased, so "Options"/"Sound" and "OPTIONS"/"sound"
// share the entry "OPTIONS\sound".
std::string UnsavedName(const char* section, const char* key) {
  std::string name = section;
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  name += "\\";
  for (const char* k = key; *k; ++k) name += static_cast<char>(tolower(static_cast<unsigned char>(*k)));
  return name;
}

// Sections read once while a snapshot is on, by upper-cased section name:
// lower-cased key -> value as the single-value call would answer it.
bool g_snapshotOn = false;
std::map<std::string, std::map<std::string, std::string>>& Snapshot() {
  static std::map<std::string, std::map<std::string, std::string>> sections;
  return sections;
}

std::string Upper(const char* text) {
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string Lower(const char* text, size_t length) {
  std::string lower(text, length);
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The file is read only on a section's first use while the snapshot is on. Later calls return the
// cached map, and a section with no keys is cached empty.
const std::map<std::string, std::string>& SnapshotSection(const char* section) {
  auto& sections = Snapshot();
  const std::string name = Upper(section);
  auto found = sections.find(name);
  if (found != sections.end()) return found->second;
  std::map<std::string, std::string>& values = sections[name];
  for (auto& [key, value] : SettingsSection(g_paths.settings, section).ReadAll())
    values.emplace(Lower(key.data(), key.size()), std::move(value));  // the first of two wins
  return values;
}

// A plain decimal number (an optional minus sign and up to nine digits): the
// only texts the snapshot turns into numbers itself.
bool PlainNumber(const std::string& text) {
  // Digits are counted after an optional leading minus. "-" alone has 0 digits and fails,
  // "-123456789" has 9 and passes, and ten digits fail, which keeps atoi within int range.
  size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 9) return false;
  for (size_t i = text.size() - digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

// Clears first, so a snapshot never starts with sections read during an earlier one.
void BeginSettingsSnapshot() {
  Snapshot().clear();
  g_snapshotOn = true;
}

void EndSettingsSnapshot() {
  g_snapshotOn = false;
  Snapshot().clear();
}

SettingsSection KelvaneSettings(const char* section) { return SettingsSection(g_paths.settings, section); }

// With a null path or no backslash, install is empty and every other path starts with a backslash.
// For example, X:\App\k.exe gives install X:\App and data X:\App\data\.
void BuildPaths(const char* modulePath) {
  std::string path = modulePath ? modulePath : "";
  std::string::size_type cut = path.rfind('\\');
  g_paths.install = cut == std::string::npos ? std::string() : path.substr(0, cut);
  g_paths.data = g_paths.install + "\\data\\";
  g_paths.settings = g_paths.install + "\\kelvane.ini";
  g_paths.language = g_paths.install + "\\Lang\\default.lng";
  char helpName[260];
  lang::HelpFileName(g_paths.language.c_str(), helpName);
  g_paths.help = g_paths.install + "\\help\\" + helpName;
  // Relative file names resolve in the data folder from here on.
  SetCurrentDirectoryA(g_paths.data.c_str());
}

void BuildPaths() {
  // The buffer has one byte beyond the size passed and is zeroed, so a truncated module path still
  // ends in a NUL.
  char module[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  BuildPaths(module);
}

const char* InstallDir() { return g_paths.install.c_str(); }
const char* DataDir() { return g_paths.data.c_str(); }
const char* SettingsFile() { return g_paths.settings.c_str(); }
const char* LanguageFile() { return g_paths.language.c_str(); }
const char* HelpFile() { return g_paths.help.c_str(); }

// Empties the whole snapshot, not only this section. On success any kept value for the key is
// dropped; on failure the text is kept, with null stored as empty, so that reads still see it.
bool WriteSetting(const char* section, const char* key, const char* text) {
  Snapshot().clear();
  bool written = SettingsSection(g_paths.settings, section).WriteText(key, text);
  if (written) Unsaved().erase(UnsavedName(section, key));
  else Unsaved()[UnsavedName(section, key)] = text ? text : "";
  return written;
}

// Answers come from the unsaved value first, then the snapshot, then the file. A kept empty text
// gives the default, and any other kept text goes through atoi, so "abc" gives 0. In the snapshot,
// a missing or empty key gives the default and a plain number such as "-42" gives -42. Anything
// else, such as " 7", falls through to the file read.
int ReadSettingInt(const char* section, const char* key, int defaultValue) {
  auto kept = Unsaved().find(UnsavedName(section, key));
  if (kept != Unsaved().end()) return kept->second.empty() ? defaultValue : std::atoi(kept->second.c_str());
  if (g_snapshotOn) {
    const auto& values = SnapshotSection(section);
    auto value = values.find(Lower(key, std::strlen(key)));
    if (value == values.end() || value->second.empty()) return defaultValue;
    if (PlainNumber(value->second)) return std::atoi(value->second.c_str());
    // Anything else is read the ordinary way, by the profile call's own rules.
  }
  return SettingsSection(g_paths.settings, section).ReadInt(key, defaultValue);
}

void ForgetUnsavedSettings() { Unsaved().clear(); }

int ReadOption(const char* key, int defaultValue) { return ReadSettingInt(kOptions, key, defaultValue); }

void WriteOption(const char* key, int value) {
  WriteOptionText(key, std::to_string(value).c_str());
}

void WriteOptionText(const char* key, const char* text) { WriteSetting(kOptions, key, text); }

void SetOptionsMenuWindow(HWND window) { g_menuWindow = window; }

// Any nonzero value counts as on, so a stored 5 becomes "0". The menu mark is set to the new value
// even when the write failed, because the kept value then answers reads. Nothing is marked when no
// menu window is set or it has no menu.
void ToggleOption(const char* key, int menuCommand) {
  bool wasOff = ReadOption(key, 0) == 0;
  // A failed write is told once and the value holds until the program closes.
  WriteSetting(kOptions, key, wasOff ? "1" : "0");
  if (HMENU menu = g_menuWindow ? GetMenu(g_menuWindow) : nullptr)
    CheckMenuItem(menu, menuCommand, MF_BYCOMMAND | (wasOff ? MF_CHECKED : MF_UNCHECKED));
}

// Clears the snapshot before the section's own Toggle writes the file. This write bypasses the
// unsaved map.
void ToggleSwitch(const char* section, const char* key) {
  Snapshot().clear();
  SettingsSection(g_paths.settings, section).Toggle(key);
}
