#include "shell/settings.h"

#include <cstdlib>
#include <map>
#include <string>

#include "ui/language.h"
#include "ui/settings_file.h"

namespace {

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

std::string UnsavedName(const char* section, const char* key) {
  std::string name = section;
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  name += "\\";
  for (const char* k = key; *k; ++k) name += static_cast<char>(tolower(static_cast<unsigned char>(*k)));
  return name;
}

}  // namespace

SettingsSection KelvaneSettings(const char* section) { return SettingsSection(g_paths.settings, section); }

namespace {

}  // namespace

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
  SetCurrentDirectoryA(g_paths.data.c_str());
}

void BuildPaths() {
  char module[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  BuildPaths(module);
}

const char* InstallDir() { return g_paths.install.c_str(); }
const char* DataDir() { return g_paths.data.c_str(); }
const char* SettingsFile() { return g_paths.settings.c_str(); }
const char* LanguageFile() { return g_paths.language.c_str(); }
const char* HelpFile() { return g_paths.help.c_str(); }

bool WriteSetting(const char* section, const char* key, const char* text) {
  bool written = SettingsSection(g_paths.settings, section).WriteText(key, text);
  if (written) Unsaved().erase(UnsavedName(section, key));
  else Unsaved()[UnsavedName(section, key)] = text ? text : "";
  return written;
}

int ReadSettingInt(const char* section, const char* key, int defaultValue) {
  auto kept = Unsaved().find(UnsavedName(section, key));
  if (kept != Unsaved().end()) return kept->second.empty() ? defaultValue : std::atoi(kept->second.c_str());
  return SettingsSection(g_paths.settings, section).ReadInt(key, defaultValue);
}

void ForgetUnsavedSettings() { Unsaved().clear(); }

int ReadOption(const char* key, int defaultValue) { return ReadSettingInt(kOptions, key, defaultValue); }

void WriteOption(const char* key, int value) {
  WriteOptionText(key, std::to_string(value).c_str());
}

void WriteOptionText(const char* key, const char* text) { WriteSetting(kOptions, key, text); }

void SetOptionsMenuWindow(HWND window) { g_menuWindow = window; }

void ToggleOption(const char* key, int menuCommand) {
  bool wasOff = ReadOption(key, 0) == 0;
  // A failed write is told once and the value holds until the program closes.
  WriteSetting(kOptions, key, wasOff ? "1" : "0");
  if (HMENU menu = g_menuWindow ? GetMenu(g_menuWindow) : nullptr)
    CheckMenuItem(menu, menuCommand, MF_BYCOMMAND | (wasOff ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleSwitch(const char* section, const char* key) { SettingsSection(g_paths.settings, section).Toggle(key); }
