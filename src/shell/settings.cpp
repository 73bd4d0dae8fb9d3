#include "shell/settings.h"

#include <string>

#include "shell/language.h"
#include "ui/settings_file.h"

namespace {

struct Paths {
  std::string install, data, settings, language, help;
};
Paths g_paths;
HWND g_menuWindow = nullptr;

constexpr char kOptions[] = "OPTIONS";

SettingsSection Options() { return SettingsSection(g_paths.settings, kOptions); }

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

int ReadOption(const char* key, int defaultValue) {
  return Options().ReadInt(key, defaultValue);
}

void WriteOption(const char* key, int value) {
  WriteOptionText(key, std::to_string(value).c_str());
}

void WriteOptionText(const char* key, const char* text) { Options().WriteText(key, text); }

void SetOptionsMenuWindow(HWND window) { g_menuWindow = window; }

void ToggleOption(const char* key, int menuCommand) {
  bool wasOff = ReadOption(key, 0) == 0;
  // The check mark shows what is stored: it stays when the write failed.
  if (!Options().WriteText(key, wasOff ? "1" : "0")) return;
  if (HMENU menu = g_menuWindow ? GetMenu(g_menuWindow) : nullptr)
    CheckMenuItem(menu, menuCommand, MF_BYCOMMAND | (wasOff ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleSwitch(const char* section, const char* key) { SettingsSection(g_paths.settings, section).Toggle(key); }
