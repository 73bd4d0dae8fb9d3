// The control panel's menu bar: File, Tools (one command a tab), Optimize
// (free to a share of memory), Options and Help, with their commands.
#include <windows.h>

#include "memopt/panel_parts.h"
#include "ui/files.h"
#include "ui/htmlhelp.h"
#include "ui/language.h"
#include "ui/menulook.h"

namespace memopt::cpanel {
namespace {

// The menu commands that show a tab.
constexpr std::pair<int, int> kTabCommands[] = {
    {kCmdShowMonitor, kMonitorTab},        {kCmdShowFree, kFreeTab},
    {kCmdShowSpeed, kSpeedTab},            {kCmdShowProcesses, kProcessesTab},
    {kCmdShowBoost, kBoostTab},            {kCmdShowSystem, kSystemTab},
    {kCmdShowFreeingOptions, kFreeingOptionsTab}, {kCmdShowGeneralOptions, kGeneralOptionsTab},
    {kCmdShowAbout, kAboutTab},
};

// Appends a popup with the banner look.
HMENU Popup(HMENU bar, const char* key, const char* banner, const std::vector<MenuEntry>& items, UINT extra = 0) {
  // The title comes from the language file under `key`, while `banner` is passed as a literal to
  // the menu look. The handle is returned so the caller can set check marks on the popup's items.
  HMENU menu = AppendPopup(bar, Lang(key), items, extra);
  ApplyMenuLook(menu, banner);
  return menu;
}

// Flips the setting in the window settings, then sets the bar's check mark from the value Toggle
// returns, so the menu and the settings file stay in step. This needs g_panel->menuBar, so
// BuildMenus must have run first.
void ToggleWindowKey(const char* key, int command) {
  bool on = WindowSettings().Toggle(key);
  CheckMenuItem(g_panel->menuBar, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void OpenInNotepad() {
  // The filter literal ends in "\0" and the literal adds one more, which gives the doubled
  // terminator the dialog needs. An empty result means nothing was picked, and then nothing is
  // started.
  std::string file = AskFileToOpen("All Files (*.*)\0*.*\0", 0);
  // The path is quoted so a name with spaces reaches Notepad as one argument.
  if (!file.empty()) Start("notepad.exe", "\"" + file + "\"");
}

// The dialog reads and writes its value in the panel's settings file under WINDOW and starts from
// 93 when nothing is stored there. Its caption key goes through LookupForDialogs, whose buffer
// outlives the call.
void Transparency() {
  TransparencyDialogConfig config;
  config.instance = g_panel->config.instance;
  config.target = g_panel->window;
  config.settingsFile = g_panel->ini.c_str();
  config.section = "WINDOW";
  config.startDefault = 93;
  config.captionKey = "290";
  config.lookup = LookupForDialogs;
  config.trackBarId = 101;
  config.progressBarId = 102;
  TransparencyDialog(g_panel->window, config);
}

}  // namespace

void BuildMenus() {
  // The bar is stored before the popups are added, so later check-mark updates in ToggleWindowKey
  // can reach it by command id.
  HMENU bar = CreateMenu();
  g_panel->menuBar = bar;
  Popup(bar, "116", "File", {{kCmdNotepad, Lang("117")}, {kCmdOpenFile, Lang("118")}, {kCmdClose, Lang("119")}});
  Popup(bar, "120", "Tools",
        {{kCmdShowMonitor, Lang("121")}, {kCmdShowFree, Lang("122")}, {kCmdShowSpeed, Lang("123")},
         {kCmdShowProcesses, Lang("124")}, {kCmdShowBoost, Lang("125")}, {kCmdShowSystem, Lang("295")}});
  // All ten labels use this one snapshot, so they show the figures from when the menu was built.
  // For example, i = 0 gives id kPanelPercentFirstId at 10%, and i = 9 gives that id + 9 at 100%.
  MemorySnapshot snap = Snapshot();
  std::vector<MenuEntry> percents;
  for (unsigned i = 0; i < 10; ++i)
    percents.push_back({static_cast<UINT>(kPanelPercentFirstId + i), PercentMenuLabel(snap, (i + 1) * 10)});
  Popup(bar, "126", "Optimize", percents);
  HMENU options = Popup(bar, "127", "Options",
                        {{kCmdLanguage, "&Language\tCtrl+L"}, {0, ""}, {kCmdShowFreeingOptions, Lang("128")},
                         {kCmdShowGeneralOptions, Lang("129")}, {kCmdToggleSize, Lang("291")},
                         {kCmdTogglePosition, Lang("292")}, {0, ""}, {kCmdTransparency, Lang("293")}});
  // The check marks start from the stored Size and Position values, read with a default of 0
  // (unchecked).
  CheckMenuItem(options, kCmdToggleSize, WindowSettings().ReadInt("Size", 0) ? MF_CHECKED : MF_UNCHECKED);
  CheckMenuItem(options, kCmdTogglePosition, WindowSettings().ReadInt("Position", 0) ? MF_CHECKED : MF_UNCHECKED);
  // MF_RIGHTJUSTIFY places Help at the right end of the menu bar.
  Popup(bar, "130", "Help",
        {{kCmdHelpContents, Lang("131")}, {kCmdHelpIndex, Lang("132")}, {kCmdHelpHowTo, Lang("134")},
         {kCmdWebSite, Lang("135")}, {kCmdMail, Lang("136")}, {kCmdShowAbout, Lang("137")}},
        MF_RIGHTJUSTIFY);
  SetMenu(g_panel->window, bar);
}

void ShowHelp(int topic) {
  char name[260];
  lang::HelpFileName(g_panel->lng.c_str(), name);
  std::string path = g_panel->config.ownFolder + "\\help\\" + name;
  DWORD error = ERROR_SUCCESS;
  HtmlHelpProc help = nullptr;
  // The error is chosen in order: an empty name or a missing file gives ERROR_FILE_NOT_FOUND, and
  // a missing viewer entry gives ERROR_MOD_NOT_FOUND. Only a successful viewer call returns
  // without a message.
  if (!name[0] || !PathExists(path)) error = ERROR_FILE_NOT_FOUND;
  else if (!(help = HtmlHelpEntry())) error = ERROR_MOD_NOT_FOUND;
  if (error == ERROR_SUCCESS && help(g_panel->window, path.c_str(), kHelpContext, static_cast<DWORD_PTR>(topic)))
    return;
  if (error == ERROR_SUCCESS) error = ERROR_NOT_FOUND;  // the file lacks the topic
  TellStartFailure(path, error);
}

bool MenuCommand(int id) {
  // Percent commands are tried first: a zero result means `id` is not one of the ten. Next come
  // the tab table and then the switch. False lets the caller try its other handlers.
  if (unsigned p = PercentOfCommand(id, kPanelPercentFirstId)) {
    FreeToPercent(p);
    return true;
  }
  // The table also covers the Options and Help commands that open tabs (the freeing options,
  // general options and About), not just the Tools items.
  for (const auto& command : kTabCommands)
    if (command.first == id) {
      ShowTab(command.second);
      return true;
    }
  switch (id) {
    case kCmdClose: ClosePanel(); return true;
    case kCmdHelpContents: ShowHelp(1); return true;
    case kCmdHelpIndex: ShowHelp(4); return true;
    case kCmdHelpHowTo: ShowHelp(3); return true;
    case kCmdNotepad: Start("notepad.exe", ""); return true;
    case kCmdOpenFile: OpenInNotepad(); return true;
    case kCmdLanguage: Start(ExePath("language.exe"), ""); return true;
    case kCmdToggleSize: ToggleWindowKey("Size", kCmdToggleSize); return true;
    case kCmdTogglePosition: ToggleWindowKey("Position", kCmdTogglePosition); return true;
    case kCmdTransparency: Transparency(); return true;
  }
  return false;
}

}  // namespace memopt::cpanel
