// The Freeing options and General options tabs: the settings shared with
// the tray, the tray's autostart, the window's on-top and screen-saver
// switches, the hot-key letters and the two Reset buttons.
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <utility>

#include "memopt/panel_parts.h"
#include "memopt/tray_rules.h"
#include "ui/files.h"
#include "ui/format.h"

namespace memopt::cpanel {
namespace {

// The on/off options, in the order of their check boxes.
const char* const kCheckOptions[kChecks] = {"Autostart", "RamStart", "Clipboard", "Beep",   "Percents", "Showstart",
                                            "Show",      "Freestart", "Ontop",    "Magnet", "Nosaver"};
constexpr int kCheckAutostart = 0;
constexpr int kCheckOntop = 8;
constexpr int kCheckNosaver = 10;

std::string TrayProgramPath() {
  std::string old = ExePath("tidemarkpro.exe");
  return PathExists(old) ? old : ExePath("traylet.exe");
}

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunValueExists(HKEY root, const char* name) {
  win::RegKey key = win::OpenKey(root, kRunKey, KEY_QUERY_VALUE);
  return key && RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Whether the tray starts with Windows: by this program's Run value or by the
// hub's ("OmbrellTray"); the two are one switch for the user.
bool TrayStartsWithWindows() {
  return RunValueExists(HKEY_CURRENT_USER, "TidemarkPro") || RunValueExists(HKEY_LOCAL_MACHINE, "TidemarkPro") ||
         RunValueExists(HKEY_CURRENT_USER, "OmbrellTray");
}

// The user switched the tray's autostart off here: the hub's Run value and
// its switch go too, so that the tray does not start with Windows by the
// other program's hand.
void TrayAutostartOffEverywhere() {
  if (win::RegKey key = win::OpenKey(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE)) RegDeleteValueA(key.get(), "OmbrellTray");
  std::string folder = g_panel->config.ownFolder;
  std::string hubIni = folder.substr(0, folder.find_last_of('\\') + 1) + "ombrell.ini";
  if (PathExists(hubIni)) WritePrivateProfileStringA("OPTIONS", "SystemTray", "0", hubIni.c_str());
}

// The three hot-key letters as typed.
std::string TypedHotKeys() {
  return ItemText(kIdHotKey1, 1) + ItemText(kIdHotKey1 + 1, 1) + ItemText(kIdHotKey1 + 2, 1);
}

// Under the hot-key letters: the combinations the tray leaves out because
// they type a character on this keyboard (AltGr).
void UpdateHotKeyNote() {
  HotKeyLetters letters{};
  std::string typed = TypedHotKeys();
  std::string skipped;
  if (ParseHotKeyLetters(typed, letters)) {
    HotKeyStates states{};
    for (int i = 0; i < 3; ++i) {
      unsigned vk = static_cast<unsigned char>(letters[i]);
      unsigned c = g_panel->config.altGr ? g_panel->config.altGr(vk) : ActiveLayoutAltGrCharacter(vk);
      states[i] = c ? HotKeyState::TypesCharacter : HotKeyState::Registered;
    }
    skipped = CombinationsIn(letters, states, HotKeyState::TypesCharacter);
  }
  SetDlgItemTextA(g_panel->window, kIdHotKeyNote, skipped.empty() ? "" : FormatText(Lang("570").c_str(), {skipped}).c_str());
}

void EnableAutoFields() {
  bool user = Options().ReadInt("Auto", 0) == 2;
  for (int id : {kIdInterval, kIdReach, kIdTry}) EnableWindow(Item(id), user);
}

// A Reset button: asks first, then writes the tab's defaults; false when the
// user said no.
bool AskAndReset(std::initializer_list<std::pair<const char*, const char*>> defaults) {
  if (MessageBoxA(g_panel->window, Lang("140").c_str(), Lang("141").c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  SettingsSection options = Options();
  for (const auto& value : defaults) options.WriteText(value.first, value.second);
  return true;
}

}  // namespace

void ApplyOnTop() {
  SetWindowPos(g_panel->window, Options().ReadInt("Ontop", 0) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ApplySaver() {
  g_panel->saver.Apply(Options().ReadInt("Nosaver", 0) != 0);
}

// The tray's Run value, with the path quoted so that a folder with blanks works.
void ApplyAutostart() {
  if (Options().ReadInt("Autostart", 0)) {
    win::RegKey key = win::OpenKey(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
    if (!key) return;
    std::string value = "\"" + TrayProgramPath() + "\"";
    RegSetValueExA(key.get(), "TidemarkPro", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  } else {
    if (win::RegKey key = win::OpenKey(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE)) {
      RegDeleteValueA(key.get(), "Quillmere");
      RegDeleteValueA(key.get(), "TidemarkPro");
    }
    if (win::RegKey key = win::OpenKey(HKEY_LOCAL_MACHINE, kRunKey, KEY_SET_VALUE)) RegDeleteValueA(key.get(), "TidemarkPro");
  }
}

// The Autostart box shows what actually starts the tray with Windows.
void ShowAutostart() {
  CheckDlgButton(g_panel->window, kIdCheckFirst, TrayStartsWithWindows() ? BST_CHECKED : BST_UNCHECKED);
}

void LoadOptions() {
  SettingsSection options = Options();
  for (int i = 0; i < kChecks; ++i)
    CheckDlgButton(g_panel->window, kIdCheckFirst + i, options.ReadInt(kCheckOptions[i], 0) ? BST_CHECKED : BST_UNCHECKED);
  int priority = options.ReadInt("Priority", 0);
  for (int i = 0; i < 4; ++i) CheckDlgButton(g_panel->window, kIdPriority0 + i, priority == i ? BST_CHECKED : BST_UNCHECKED);
  int mode = options.ReadInt("Auto", 0);
  for (int i = 0; i < 3; ++i) CheckDlgButton(g_panel->window, kIdAuto0 + i, mode == i ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(g_panel->window, kIdInterval, options.ReadText("Interval", "15", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdReach, options.ReadText("Reach", "15", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdTry, options.ReadText("Try", "1", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdRefresh, options.ReadText("Refresh", "1", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdPasses, options.ReadText("Passes", "3", 8).c_str());
  std::string letters = SettingsSection(g_panel->ini, "OPTIONS").ReadText("HotKeys", "123", 3);
  for (int i = 0; i < 3; ++i)
    SetDlgItemTextA(g_panel->window, kIdHotKey1 + i, i < static_cast<int>(letters.size()) ? letters.substr(i, 1).c_str() : "");
  int tabsel = options.ReadInt("Tabsel", 0);
  SendMessageA(Item(kIdTabsel), CB_SETCURSEL, tabsel >= 0 && tabsel <= 4 ? tabsel : 0, 0);
  SendMessageA(Item(kIdFreeSlider), TBM_SETPOS, TRUE, options.ReadInt("Free", 1));
  EnableAutoFields();
  UpdateHotKeyNote();
  ShowAutostart();
}

void ResetGeneral() {
  if (!AskAndReset({{"Percents", "1"}, {"Autostart", "1"}, {"Show", "0"}, {"Clipboard", "0"}, {"Ontop", "1"},
                    {"Showstart", "0"}, {"Freestart", "0"}, {"Beep", "0"}, {"Auto", "0"}, {"Refresh", "50"},
                    {"RamStart", "0"}, {"Magnet", "1"}, {"Nosaver", "0"}, {"Tabsel", "0"}}))
    return;
  LoadOptions();
  ApplyAutostart();
  ShowAutostart();
  ApplyOnTop();
  ApplySaver();
  RestartLiveTimer();
}

void ResetFreeing() {
  if (!AskAndReset({{"Auto", "1"}, {"Priority", "1"}, {"Interval", "15"}, {"Reach", "15"}, {"Free", "16"}, {"Try", "1"}}))
    return;
  SettingsSection(g_panel->ini, "OPTIONS").WriteText("HotKeys", "123");
  LoadOptions();
}

bool OptionsCommand(int id, int code) {
  if (id >= kIdCheckFirst && id < kIdCheckFirst + kChecks && code == BN_CLICKED) {
    int i = id - kIdCheckFirst;
    Options().WriteText(kCheckOptions[i], IsDlgButtonChecked(g_panel->window, id) == BST_CHECKED ? "1" : "0");
    if (i == kCheckAutostart) {
      ApplyAutostart();
      if (IsDlgButtonChecked(g_panel->window, id) != BST_CHECKED) TrayAutostartOffEverywhere();
      ShowAutostart();
    }
    if (i == kCheckOntop) ApplyOnTop();
    if (i == kCheckNosaver) ApplySaver();
    return true;
  }
  if (id >= kIdHotKey1 && id < kIdHotKey1 + 3 && code == EN_CHANGE) {
    UpdateHotKeyNote();
    return true;
  }
  if (id >= kIdPriority0 && id < kIdPriority0 + 4 && code == BN_CLICKED) {
    Options().WriteInt("Priority", id - kIdPriority0);
    return true;
  }
  if (id >= kIdAuto0 && id < kIdAuto0 + 3 && code == BN_CLICKED) {
    Options().WriteInt("Auto", id - kIdAuto0);
    EnableAutoFields();
    return true;
  }
  return false;
}

void SaveOptionEdits() {
  SettingsSection options = Options();
  const std::pair<const char*, int> edits[] = {
      {"Interval", kIdInterval}, {"Reach", kIdReach}, {"Refresh", kIdRefresh}, {"Try", kIdTry}, {"Passes", kIdPasses}};
  for (const auto& edit : edits) options.WriteText(edit.first, ItemText(edit.second, 8).c_str());
  options.WriteInt("Tabsel", static_cast<int>(SendMessageA(Item(kIdTabsel), CB_GETCURSEL, 0, 0)));
  // The hot-key letters are stored only when they are three distinct letters
  // or digits; anything else keeps the stored ones.
  HotKeyLetters letters{};
  if (ParseHotKeyLetters(TypedHotKeys(), letters))
    SettingsSection(g_panel->ini, "OPTIONS").WriteText("HotKeys", std::string(letters.begin(), letters.end()).c_str());
}

}  // namespace memopt::cpanel
