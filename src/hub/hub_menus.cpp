// The hub's menu bar and the window's system menu, and the commands of the
// menu bar: pages, system tools and files, the RAM drive, help and about.
#include <windows.h>
#include <commdlg.h>
#include <windowsx.h>

#include <string>
#include <utility>
#include <vector>

#include "hub/actions.h"
#include "hub/launch.h"
#include "hub/window_parts.h"
#include "ui/files.h"
#include "ui/htmlhelp.h"
#include "ui/language.h"
#include "ui/menulook.h"
#include "ui/regexact.h"

namespace hubapp {
namespace {

// Menu command -> page.
constexpr int kPageCommands[7] = {IDM_MAIN_PAGE,     IDM_PAGE_KELVANE,  IDM_PAGE_HARROWBY, IDM_PAGE_DALVENT,
                                  IDM_PAGE_TIDEMARK, IDM_PAGE_CINDRAL,  IDM_PAGE_OPTIONS};

// A popup of the bar from its commands and their text keys; {0, 0} is a separator.
HMENU Popup(HMENU bar, int textKey, const std::vector<std::pair<int, int>>& items, UINT extraFlags = 0) {
  std::vector<MenuEntry> entries;
  for (const auto& item : items)
    entries.push_back({static_cast<UINT>(item.first), item.first ? MenuText(item.second) : std::string()});
  return AppendPopup(bar, MenuText(textKey), entries, extraFlags);
}

// The path is built afresh on each call. The menu uses it to grey the item, and the command checks
// it again before opening.
std::string RestorePath() { return SystemFolder() + "\\restore\\rstrui.exe"; }

// A system tool or file; a failure is told once, with the system's reason.
void OpenTool(const std::string& file, const std::string& arguments = std::string(),
              const std::string& folder = std::string()) {
  // The error is cleared first so that a failed open which sets no error reports ERROR_SUCCESS
  // rather than an older code.
  SetLastError(ERROR_SUCCESS);
  if (!OpenWithShell(file, arguments, folder)) TellStartFailure(file, GetLastError());
}

// The path is quoted so that one with spaces reaches Notepad as a single argument.
void OpenInNotepad(const std::string& path) { OpenTool("notepad.exe", hub::QuotedPath(path)); }

void OpenFileInNotepad() {
  std::string filter = Lang("199");
  // The filter is a display text and a pattern, each ended by a NUL, with one more NUL ending the
  // list. std::string keeps the embedded NULs, and c_str adds the final terminator.
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  filter += '\0';
  std::string title = Lang("489");
  // The zeroed buffer means there is no initial file name. nMaxFile limits the chosen path to
  // MAX_PATH characters.
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_hub->window;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = "C:\\";
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancel or a dialog error returns false and opens nothing.
  if (GetOpenFileNameA(&ofn)) OpenInNotepad(file);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, Lang("171").c_str());
      SetDlgItemTextA(dialog, IDC_ABOUT_TEXT, Lang("179").c_str());
      return TRUE;
    case WM_COMMAND:
      // OK and Cancel both close the box, returning the pressed id. Every other command is still
      // reported as handled.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

const char* TextOf(const char* key) {
  // One static buffer serves every call, so each returned text stays valid only until the next
  // TextOf call.
  static char buffer[lang::kTextSize];
  return lang::Lookup(lang::kOmbrell, Paths().languageFile.c_str(), key, buffer);
}

void RamDrive(bool install) {
  // A RAM-drive command arriving while one is running is ignored. The busy flag is set before
  // anything else, so re-entry during the run stops here.
  if (g_hub->busy) return;
  g_hub->busy = true;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  EnableWindow(g_hub->window, FALSE);
  // The callback asks for confirmation. It enables the window only while the question is up, so
  // the box has an enabled owner, then disables it again until the tool finishes.
  hub::RamDriveResult result = hub::RamDriveFromMenu(install, RamDriveSetupNow(), [install] {
    EnableWindow(g_hub->window, TRUE);
    bool yes = HubMessage(g_hub->window, install ? 194 : 195, 75, MB_YESNO | MB_ICONQUESTION) == IDYES;
    EnableWindow(g_hub->window, FALSE);
    return yes;
  });
  // The window, cursor and busy flag are restored before any result box, so that box has an
  // enabled owner and a new command can run afterwards.
  EnableWindow(g_hub->window, TRUE);
  SetCursor(previous);
  g_hub->busy = false;
  // Each result shows its own box except Cancelled, which shows nothing. SettingsNotSaved names
  // the settings file through TellSettingsNotSaved.
  switch (result) {
    case hub::RamDriveResult::Done: HubMessage(g_hub->window, install ? 196 : 197, 198, MB_OK | MB_ICONINFORMATION); break;
    case hub::RamDriveResult::ToolMissing: HubMessage(g_hub->window, 190, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::InfMissing: HubMessage(g_hub->window, 191, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::ToolNotStarted: HubMessage(g_hub->window, 192, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::ToolFailed: HubMessage(g_hub->window, 193, 198, MB_OK | MB_ICONWARNING); break;
    case hub::RamDriveResult::SettingsNotSaved: TellSettingsNotSaved(g_hub->window); break;
    case hub::RamDriveResult::Cancelled: break;
  }
}

void AskReboot() {
  // Reboot's result is ignored here, so a refused or failed reboot shows nothing.
  if (HubMessage(g_hub->window, 74, 75, MB_YESNO | MB_ICONQUESTION) == IDYES) hub::Reboot(Seams().exitWindows);
}

}  // namespace

void SetToggleChecks() {
  // Each of the six toggles is read from the settings file and mirrored in the menu and on the
  // options page. Check box i has the id IDC_OPT_ALWAYSONTOP plus i, so those ids must stay
  // consecutive.
  for (int i = 0; i < 6; ++i) {
    bool on = hub::ReadFlag(Paths().settingsFile, hub::kToggleKeys[i]);
    // Until BuildMenu has stored a menu, only the check boxes change.
    if (g_hub->menu) CheckMenuItem(g_hub->menu, kToggleCommands[i], MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    Button_SetCheck(Item(IDC_OPT_ALWAYSONTOP + i), on ? BST_CHECKED : BST_UNCHECKED);
  }
}

void BuildMenu() {
  // The old bar is kept until the new one is attached and only then destroyed, so the window never
  // holds a destroyed menu.
  HMENU old = g_hub->menu;
  HMENU bar = CreateMenu();
  // Each popup is paired with the language key of its banner name. The looks are applied only
  // after every popup exists.
  std::vector<std::pair<HMENU, int>> looks;  // popup, key of its banner name

  looks.emplace_back(Popup(bar, 500, {{IDM_NOTEPAD, 501}, {IDM_OPEN_IN_NOTEPAD, 502}, {0, 0}, {IDM_EXIT, 505}}), 570);
  // The compact window gets only the file, options and help menus.
  if (!g_hub->compact) {
    looks.emplace_back(Popup(bar, 506, {{IDM_WIN_INI, 540}, {IDM_SYSTEM_INI, 541}, {IDM_AUTOEXEC_BAT, 542},
                                        {IDM_CONFIG_SYS, 543}, {0, 0}, {IDM_AUTOEXEC_NT, 544}, {IDM_CONFIG_NT, 545}}),
                       571);
    looks.emplace_back(Popup(bar, 546, {{IDM_MAIN_PAGE, 547}, {0, 0}, {IDM_PAGE_KELVANE, 548}, {IDM_PAGE_HARROWBY, 549},
                                        {IDM_PAGE_DALVENT, 550}, {IDM_PAGE_TIDEMARK, 551}, {IDM_PAGE_CINDRAL, 552},
                                        {IDM_PAGE_OPTIONS, 553}}),
                       572);
    HMENU tools = Popup(bar, 554, {{IDM_MSINFO, 555}, {IDM_MSCONFIG, 556}, {IDM_CLEANMGR, 557}, {IDM_DEFRAG, 558},
                                   {IDM_REGEDIT, 559}, {0, 0}, {IDM_SERVICES, 560}, {IDM_COMPMGMT, 561}, {0, 0},
                                   {IDM_SYSTEM_RESTORE, 562}});
    // The item is greyed when the System Restore program is missing; the command checks the file
    // again anyway.
    if (!FileExists(RestorePath())) EnableMenuItem(tools, IDM_SYSTEM_RESTORE, MF_BYCOMMAND | MF_GRAYED);
    looks.emplace_back(tools, 573);
  }
  // The toggles, then the way between the two window sizes, in both of them.
  std::vector<std::pair<int, int>> optionItems = {{IDM_LANGUAGE, 563}, {0, 0}};
  for (int i = 0; i < 6; ++i) optionItems.emplace_back(kToggleCommands[i], kToggleTextKeys[i]);
  optionItems.insert(optionItems.end(), {{IDM_TRANSPARENCY, 532}, {0, 0}, {IDC_WINDOW_FULL, 177}, {IDC_WINDOW_COMPACT, 176}});
  HMENU options = Popup(bar, 507, optionItems);
  // The current window size gets a radio bullet, and the other size item is cleared.
  CheckMenuRadioItem(options, IDC_WINDOW_COMPACT, IDC_WINDOW_FULL,
                     g_hub->compact ? IDC_WINDOW_COMPACT : IDC_WINDOW_FULL, MF_BYCOMMAND);
  looks.emplace_back(options, 574);
  if (!g_hub->compact)
    looks.emplace_back(Popup(bar, 514, {{IDM_RUN, 516}, {IDM_COMMAND, 527}, {IDM_CMD, 517}, {0, 0},
                                        {IDM_RAMDRIVE_INSTALL, 530}, {IDM_RAMDRIVE_REMOVE, 531}, {0, 0},
                                        {IDM_REBOOT, 518}}),
                       575);
  // MF_RIGHTJUSTIFY places the help menu at the right end of the bar.
  looks.emplace_back(Popup(bar, 519, {{IDM_HELP_TOPIC1, 520}, {IDM_HELP_TOPIC4, 521}, {IDM_HELP_TOPIC2, 523}, {0, 0},
                                      {IDM_WEBSITE, 524}, {IDM_MAIL, 525}, {0, 0}, {IDM_ABOUT, 526}},
                           MF_RIGHTJUSTIFY),
                     576);

  for (auto& [popup, key] : looks) ApplyMenuLook(popup, Lang(key).c_str());
  g_hub->menu = bar;
  SetMenu(g_hub->window, bar);
  DestroyMenuBar(old);
  // This runs after SetMenu, so the checks land on the new bar rather than the destroyed one.
  SetToggleChecks();
  // The replaced bar is drawn at once instead of at the next frame repaint.
  DrawMenuBar(g_hub->window);
}

void SetSystemMenuSizes() {
  HMENU system = GetSystemMenu(g_hub->window, FALSE);
  if (!system) return;
  // GetMenuState returns -1 when the item is absent. The size items are therefore appended only
  // once, however often this runs; the radio check below is renewed every time.
  if (GetMenuState(system, kSysFull, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, kSysFull, MenuText(177).c_str());
    AppendMenuA(system, MF_STRING, kSysCompact, MenuText(176).c_str());
  }
  CheckMenuRadioItem(system, kSysFull, kSysCompact, g_hub->compact ? kSysCompact : kSysFull, MF_BYCOMMAND);
}

void OpenHelp(int topic) {
  char name[260];
  lang::HelpFileName(Paths().languageFile.c_str(), name);
  std::string path = Paths().installDir + "help\\" + name;
  // An empty help file name or a missing file opens nothing, and so does a missing HTML Help entry
  // point.
  if (!name[0] || !FileExists(path)) return;
  if (HtmlHelpProc htmlHelp = HtmlHelpEntry())
    htmlHelp(g_hub->window, path.c_str(), kHelpContext, static_cast<DWORD_PTR>(topic));
}

void About() { DialogBoxParamA(g_hub->instance, MAKEINTRESOURCEA(IDD_OMBRELL_ABOUT), g_hub->window, AboutProc, 0); }

void Transparency() {
  TransparencyDialogConfig config;
  config.instance = g_hub->instance;
  config.target = g_hub->window;
  config.settingsFile = Paths().settingsFile.c_str();
  config.section = hub::kOptionsSection;
  config.key = "Transparent";
  config.startDefault = 93;
  config.dialogDefault = 93;
  config.captionKey = "153";
  config.trackBarId = IDC_HUB_OPACITY_TRACK;
  config.progressBarId = IDC_HUB_OPACITY_PROGRESS;
  // The dialog's lookups share TextOf's single static buffer.
  config.lookup = TextOf;
  TransparencyDialog(g_hub->window, config);
}

bool MenuCommand(int id) {
  // The loop indexes kPageCommands from 0 to kOptionsPage, so that constant must stay below the
  // array's seven entries. A page command returns before the system folder is read.
  for (int page = 0; page <= kOptionsPage; ++page)
    if (id == kPageCommands[page]) {
      ShowPage(page);
      return true;
    }
  // The system folder is read once per command, for the entries that build paths in it.
  const std::string system = SystemFolder();
  switch (id) {
    case IDM_TRANSPARENCY: Transparency(); return true;
    case IDM_NOTEPAD: OpenTool("notepad.exe"); return true;
    case IDM_OPEN_IN_NOTEPAD: OpenFileInNotepad(); return true;
    case IDM_EXIT: DestroyWindow(g_hub->window); return true;
    case IDM_WIN_INI: OpenInNotepad(WindowsFolder() + "\\win.ini"); return true;
    case IDM_SYSTEM_INI: OpenInNotepad(WindowsFolder() + "\\system.ini"); return true;
    case IDM_AUTOEXEC_BAT: OpenInNotepad("c:\\autoexec.bat"); return true;
    case IDM_CONFIG_SYS: OpenInNotepad("c:\\config.sys"); return true;
    case IDM_AUTOEXEC_NT: OpenInNotepad(system + "\\autoexec.nt"); return true;
    case IDM_CONFIG_NT: OpenInNotepad(system + "\\config.nt"); return true;
    case IDM_MSINFO: OpenTool("msinfo32.exe"); return true;
    case IDM_MSCONFIG: OpenTool("msconfig.exe"); return true;
    case IDM_CLEANMGR: OpenTool("cleanmgr.exe"); return true;
    // The defragmenter snap-in opens when it exists in the system folder; otherwise the console
    // defrag.exe opens.
    case IDM_DEFRAG: OpenTool(FileExists(system + "\\dfrg.msc") ? "dfrg.msc" : "defrag.exe"); return true;
    case IDM_REGEDIT: OpenTool(wreg::Shown(wreg::RegistryEditorPath())); return true;  // never one beside the hub
    case IDM_SERVICES: OpenTool("services.msc"); return true;
    case IDM_COMPMGMT: OpenTool("compmgmt.msc"); return true;
    case IDM_SYSTEM_RESTORE:
      // The file is checked again, since the menu was greyed only when it was built.
      if (FileExists(RestorePath())) OpenTool(RestorePath());
      return true;
    // The language tool starts with the install folder as its working folder.
    case IDM_LANGUAGE: OpenTool(Paths().installDir + "language.exe", "", Paths().installDir); return true;
    case IDM_RUN:
      // Command 401 is posted to the taskbar window. When no taskbar window is found, nothing
      // happens.
      if (HWND tray = FindWindowA("Shell_TrayWnd", nullptr)) PostMessageA(tray, WM_COMMAND, 401, 0);
      return true;
    // Both command prompts start in C:\.
    case IDM_COMMAND: OpenTool("command", "", "C:\\"); return true;
    case IDM_CMD: OpenTool("cmd", "", "C:\\"); return true;
    case IDM_RAMDRIVE_INSTALL: RamDrive(true); return true;
    case IDM_RAMDRIVE_REMOVE: RamDrive(false); return true;
    case IDM_REBOOT: AskReboot(); return true;
    case IDM_HELP_TOPIC1: OpenHelp(1); return true;
    case IDM_HELP_TOPIC4: OpenHelp(4); return true;
    case IDM_HELP_TOPIC2: OpenHelp(2); return true;
    case IDM_WEBSITE: OpenTool("http://www.farrowgate.example/ombrell/"); return true;
    case IDM_MAIL: OpenTool("mailto:support@farrowgate.example?subject=Report%20about%20Ombrell%202008"); return true;
    case IDM_ABOUT: About(); return true;
  }
  // False leaves an unknown command to the caller.
  return false;
}

}  // namespace hubapp
