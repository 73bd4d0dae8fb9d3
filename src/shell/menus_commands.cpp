// The commands of the menu bar and the accelerators: the text editor, the
// system's administrative tools, the registry editor at a key, the help file,
// the web site and mail, the about box, settings import and export, and the
// restart of the computer.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cctype>
#include <string>

#include "shell/commands.h"
#include "shell/language.h"
#include "shell/mainwindow.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/pagehost.h"
#include "shell/resource.h"
#include "shell/settings.h"
#include "ui/files.h"
#include "ui/htmlhelp.h"
#include "ui/format.h"
#include "ui/registry.h"
#include "ui/shellitems.h"
#include "ui/apilookup.h"
#include "ui/win32_handles.h"
#include "ui/regexact.h"
#include "ui/syserror.h"

// The file dialog, the shell and COM are looked up when a command first needs
// them: the program starts without loading comdlg32, shell32 and ole32.

namespace {

constexpr char kWebSite[] = "https://www.farrowgate.example/kelvane/";
constexpr char kSupportMail[] = "mailto:support@farrowgate.example?subject=%22Report%20about%20Kelvane%22";
constexpr char kVersion[] = "1.0";
constexpr char kAcknowledgementsKey[] = "1600";
// Invoke the verb through the item's ID list, keep the process handle, no error UI.
constexpr ULONG kRunToolMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
static_assert(kRunToolMask == 0x44C, "the shell-execute mask of the tools");

using win::Handle;

// Tells the user that `program` could not be started, and why.
void ReportStartFailure(const char* program, DWORD error) {
  std::string text = FormatText(LangText("9002"), {program, SystemErrorText(error)});
  MessageBoxA(Host().window, text.c_str(), LangText("53"), MB_OK | MB_ICONWARNING);
}

// Starts a tool; when it (and every fall-back before it) failed, says so.
bool Launch(const char* file, const char* parameters = "") {
  if (RunTool(file, parameters)) return true;
  ReportStartFailure(file, GetLastError());
  return false;
}

void Notepad(const std::string& file = "") { Launch("notepad.exe", file.c_str()); }

// File-open dialog for a file to show in the text editor.
void OpenInNotepad() {
  char file[MAX_PATH] = {};
  std::string title = LangText("489");
  static const char kFilter[] =
      "All Files (*.*)\0*.*\0EXE Files (*.EXE)\0*.exe\0COM Files (*.COM)\0*.com\0";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Host().window;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = "c:\\";
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  auto openFileName = win::LookupApi<decltype(&GetOpenFileNameA)>("comdlg32.dll", "GetOpenFileNameA");
  if (openFileName && openFileName(&ofn) && file[0]) Notepad(file);
}

// "C:\..." : a folder named in full, as the export needs.
bool IsDriveRootedPath(const std::string& text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && text[2] == '\\';
}

// What the user typed into the folder browser's edit box when OK was pressed.
// Some shells return the folder selected in the tree whatever was typed, so
// the box is read by the dialog itself.
struct TypedFolder {
  std::string text;
  bool seen = false;
  WNDPROC dialogProc = nullptr;
};
constexpr char kTypedFolderProp[] = "KelvaneTypedFolder";

BOOL CALLBACK FindEditBox(HWND child, LPARAM found) {
  char name[16] = {};
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, "Edit") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

LRESULT CALLBACK BrowserDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* typed = static_cast<TypedFolder*>(GetPropA(dialog, kTypedFolderProp));
  if (!typed) return DefWindowProcA(dialog, msg, wParam, lParam);
  WNDPROC own = typed->dialogProc;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    HWND edit = nullptr;
    EnumChildWindows(dialog, FindEditBox, reinterpret_cast<LPARAM>(&edit));
    if (edit) {
      char text[MAX_PATH] = {};
      GetWindowTextA(edit, text, sizeof text);
      typed->text = text;
      typed->seen = true;
    }
  } else if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropA(dialog, kTypedFolderProp);
  }
  return CallWindowProcA(own, dialog, msg, wParam, lParam);
}

int CALLBACK WatchTypedFolder(HWND dialog, UINT msg, LPARAM param, LPARAM data) {
  auto* typed = reinterpret_cast<TypedFolder*>(data);
  if (msg == BFFM_INITIALIZED && !typed->dialogProc) {
    SetPropA(dialog, kTypedFolderProp, typed);
    typed->dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BrowserDialogProc)));
  } else if (msg == BFFM_VALIDATEFAILEDA && param) {
    typed->text = reinterpret_cast<const char*>(param);
    typed->seen = true;
  }
  return 0;  // a name that does not exist yet closes the dialog too
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\\' || text.back() == '/')) text.pop_back();
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

std::string FolderFromBrowser(const std::string& chosen, const std::string& display, const std::string& typedText) {
  std::string typed = Trimmed(typedText);
  if (typed.size() == 2 && typed[1] == ':') typed += "\\";
  if (typed.empty() || lstrcmpiA(typed.c_str(), display.c_str()) == 0 ||
      lstrcmpiA(typed.c_str(), Trimmed(chosen).c_str()) == 0)
    return chosen;
  if (IsDriveRootedPath(typed)) return typed;
  if (typed.size() >= 2 && typed[0] == '\\' && typed[1] == '\\') return typed;  // a network path
  if (chosen.empty()) return "";
  // A name typed below the folder selected in the tree.
  std::string base = chosen;
  if (base.back() != '\\') base += "\\";
  return base + typed;
}

namespace {

// The folder browser of the export: file-system folders, an edit box, the new
// dialog style.
bool BrowseExportFolder(std::string& path) {
  path.clear();
  auto initialize = win::LookupApi<decltype(&CoInitializeEx)>("ole32.dll", "CoInitializeEx");
  auto uninitialize = win::LookupApi<decltype(&CoUninitialize)>("ole32.dll", "CoUninitialize");
  auto release = win::LookupApi<decltype(&CoTaskMemFree)>("ole32.dll", "CoTaskMemFree");
  auto browse = win::LookupApi<decltype(&SHBrowseForFolderA)>("shell32.dll", "SHBrowseForFolderA");
  auto pathOf = win::LookupApi<decltype(&SHGetPathFromIDListA)>("shell32.dll", "SHGetPathFromIDListA");
  if (!initialize || !uninitialize || !release || !browse || !pathOf) return false;
  HRESULT com = initialize(nullptr, COINIT_APARTMENTTHREADED);
  std::string title = LangText("1350");
  char display[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = Host().window;
  info.pszDisplayName = display;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_VALIDATE;
  // The folder typed into the edit box wins over the tree's selection; a
  // folder the dialog does not know comes back through the validation call.
  TypedFolder typed;
  info.lParam = reinterpret_cast<LPARAM>(&typed);
  info.lpfn = WatchTypedFolder;
  LPITEMIDLIST pidl = browse(&info);
  std::string chosen;
  if (pidl) {
    char buffer[MAX_PATH] = {};
    if (pathOf(pidl, buffer)) chosen = buffer;
    release(pidl);
  }
  if (pidl || typed.seen) path = FolderFromBrowser(chosen, display, typed.seen ? typed.text : "");
  if (SUCCEEDED(com)) uninitialize();
  return !path.empty();
}

void ImportSettings() {
  std::string folder;
  if (!BrowseFolder(folder, LangText("1349"), Host().window)) return;
  std::string what;
  ImportOutcome outcome = ImportSettingsFrom(folder.c_str(), &what);
  std::string text;
  switch (outcome) {
    case ImportOutcome::Done: text = FormatText(LangText("9803"), {folder, what}); break;
    case ImportOutcome::NothingThere: text = FormatText(LangText("9804"), {folder}); break;
    case ImportOutcome::Failed: text = FormatText(LangText("9805"), {folder, what}); break;
  }
  MessageBoxA(Host().window, text.c_str(), kProductCaption,
              MB_OK | (outcome == ImportOutcome::Done ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void ExportSettings() {
  std::string folder;
  if (!BrowseExportFolder(folder)) return;
  // Only into a folder where nothing of the user's would be overwritten.
  std::string taken = ExportConflict(folder.c_str());
  if (!taken.empty()) {
    std::string text = FormatText(LangText("9802"), {folder, taken});
    MessageBoxA(Host().window, text.c_str(), kProductCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  CreateDirectoryA(folder.c_str(), nullptr);  // a typed folder may not exist yet
  bool done = ExportSettingsTo(folder.c_str());
  std::string text = FormatText(LangText(done ? "9003" : "9004"), {folder});
  MessageBoxA(Host().window, text.c_str(), kProductCaption, MB_OK | (done ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void ShowAbout() {
  std::string text = kProductCaption;
  text += " ";
  text += kVersion;
  text += "\n\n";
  text += LangText(kAcknowledgementsKey);
  MSGBOXPARAMSA box{};
  box.cbSize = sizeof box;
  box.hwndOwner = Host().window;
  box.hInstance = Host().instance;
  box.lpszText = text.c_str();
  box.lpszCaption = "About Kelvane...";
  box.dwStyle = MB_OK | MB_USERICON | MB_TOPMOST;
  box.lpszIcon = MAKEINTRESOURCEA(IDI_APP);
  MessageBoxIndirectA(&box);
}

bool EnableShutdownPrivilege() {
  Handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) return false;
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
  return GetLastError() == ERROR_SUCCESS;  // not ERROR_NOT_ALL_ASSIGNED
}

void RestartComputer() {
  if (!AskYesNo("532")) return;
  if (EnableShutdownPrivilege()) ExitWindowsEx(EWX_REBOOT, 0);
}

// The language chooser is started from the program folder; the data folder is
// made current again afterwards, since the pages resolve their file names there.
void StartLanguageChooser() {
  SetCurrentDirectoryA(InstallDir());
  Launch("language.exe");
  SetCurrentDirectoryA(DataDir());
}

void ShowRunDialog() {
  if (HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr)) SendMessageA(taskbar, WM_COMMAND, 401, 0);
}

}  // namespace

// ---- external tools -----------------------------------------------------------------

bool RunTool(const char* file, const char* parameters, const char* verb) {
  if (!file || !*file) return false;
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = kRunToolMask;
  info.hwnd = nullptr;
  info.lpVerb = verb && *verb ? verb : nullptr;
  info.lpFile = file;
  info.lpParameters = parameters && *parameters ? parameters : nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  auto execute = win::LookupApi<decltype(&ShellExecuteExA)>("shell32.dll", "ShellExecuteExA");
  if (!execute) return false;
  bool started = execute(&info) != FALSE;
  // Shells that insist on an ID list with the ID-list flags refuse the call
  // as an invalid parameter: ask again through the file name alone.
  if (!started && GetLastError() == ERROR_INVALID_PARAMETER) {
    info.fMask = kRunToolMask & ~SEE_MASK_INVOKEIDLIST;
    info.hProcess = nullptr;
    started = execute(&info) != FALSE;
  }
  Handle process(info.hProcess);  // nobody waits for the tool
  return started;
}

// The system registry editor by its full path: a "regedit.exe" placed beside
// kelvane never runs in its stead.
static std::string RegistryEditor() { return wreg::Shown(wreg::RegistryEditorPath()); }

void RegeditJump(const char* rootName, const char* keyPath) {
  CloseRegistryEditor();
  std::string path = "My computer\\";
  path += rootName ? rootName : "";
  path += "\\";
  path += keyPath ? keyPath : "";
  while (!path.empty() && path.back() == '\\') path.pop_back();
  SetRegeditLastKey(path.c_str());
  RunTool(RegistryEditor().c_str());
}

void RegeditJumpToEntry(const char* entryText) {
  // "HKLM: path": the fourth character names the root, the path starts at the seventh.
  const char* root = nullptr;
  if (entryText && std::string(entryText).size() >= 6) {
    switch (entryText[3]) {
      case 'S': root = "HKEY_USERS"; break;
      case 'U': root = "HKEY_CURRENT_USER"; break;
      case 'M': root = "HKEY_LOCAL_MACHINE"; break;
      case 'R': root = "HKEY_CLASSES_ROOT"; break;
    }
  }
  if (!root) {
    SetRegeditLastKey("");
    RunTool(RegistryEditor().c_str());
    return;
  }
  RegeditJump(root, entryText + 6);
}

void RegeditJumpToPath(const std::string& path) {
  size_t slash = path.find('\\');
  if (path.empty() || slash == std::string::npos) {
    RegeditJumpToEntry(nullptr);
    return;
  }
  RegeditJump(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
}

namespace {

std::string WithBackslash(const char* folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\') path += "\\";
  return path;
}

}  // namespace

ImportOutcome ImportSettingsFrom(const char* folder, std::string* what) {
  if (what) what->clear();
  if (!folder || !*folder) return ImportOutcome::NothingThere;
  const std::string source = WithBackslash(folder);
  const bool hasSettings = FileExists(source + "kelvane.ini");
  const bool hasData = FolderExists(source + "Data");
  if (!hasSettings && !hasData) return ImportOutcome::NothingThere;
  std::string done, failed;
  auto note = [](std::string& list, const char* key) {
    if (!list.empty()) list += ", ";
    list += LangText(key);
  };
  if (hasSettings) {
    // The settings file written by an export replaces the program's own.
    if (CopyFileA((source + "kelvane.ini").c_str(), SettingsFile(), FALSE)) note(done, "9806");
    else note(failed, "9806");
  }
  if (hasData) {
    if (FileOp((source + "Data").c_str(), FO_COPY, FOF_NOCONFIRMMKDIR | FOF_NOERRORUI, InstallDir()))
      note(done, "9807");
    else note(failed, "9807");
  }
  if (what) *what = failed.empty() ? done : failed;
  return failed.empty() ? ImportOutcome::Done : ImportOutcome::Failed;
}

std::string ExportConflict(const char* folder) {
  if (!folder || !*folder) return "";
  const std::string target = WithBackslash(folder);
  std::string taken;
  for (const char* name : {"kelvane.ini", "data"})
    if (PathExists(target + name)) taken += std::string(taken.empty() ? "" : ", ") + name;
  return taken;
}

bool ExportSettingsTo(const char* folder) {
  if (!folder || !*folder) return false;
  std::string target = folder;
  if (target.back() != '\\') target += "\\";
  bool copied = CopyFileA(SettingsFile(), (target + "kelvane.ini").c_str(), FALSE) != FALSE;
  // FileOp drops the data folder's trailing backslash.
  bool data = FileOp(DataDir(), FO_COPY, FOF_NOCONFIRMMKDIR | FOF_NOERRORUI, folder);
  return copied && data;
}

void OpenHelpContext(int context) {
  if (GetFileAttributesA(HelpFile()) == INVALID_FILE_ATTRIBUTES) {
    ReportStartFailure(HelpFile(), GetLastError());
    return;
  }
  HtmlHelpProc htmlHelp = HtmlHelpEntry();
  if (!htmlHelp) {
    ReportStartFailure("hhctrl.ocx", ERROR_MOD_NOT_FOUND);
    return;
  }
  htmlHelp(Host().window, HelpFile(), kHelpContext, static_cast<DWORD_PTR>(context));
}

// The root-prefixed registry key of the row selected on a page, or "".
std::string SelectedRegistryEntry() {
  for (int page = 0; page < kPageCount; ++page)
    if (PageBuilt(page) && PageOpsOf(page).selectedRegistryEntry) {
      std::string entry = PageOpsOf(page).selectedRegistryEntry();
      if (!entry.empty()) return entry;
    }
  return "";
}

// ---- the dispatcher ---------------------------------------------------------------------

bool HandleMenuCommand(int id) {
  switch (id) {
    case IDM_NOTEPAD: Notepad(); break;
    case IDM_OPEN_IN_NOTEPAD: OpenInNotepad(); break;
    case IDM_EXIT: PostMessageA(Host().window, WM_CLOSE, 0, 0); break;
    case IDM_EDIT_WININI: Notepad(WindowsFolder() + "\\win.ini"); break;
    case IDM_EDIT_SYSTEMINI: Notepad(WindowsFolder() + "\\system.ini"); break;
    case IDM_EDIT_AUTOEXEC: Notepad("c:\\autoexec.bat"); break;
    case IDM_EDIT_CONFIGSYS: Notepad("c:\\config.sys"); break;
    case IDM_EDIT_AUTOEXECNT: Notepad(SystemFolder() + "\\autoexec.nt"); break;
    case IDM_EDIT_CONFIGNT: Notepad(SystemFolder() + "\\config.nt"); break;
    case IDM_PAGE1: case 1111: case 1112: case 1113: case IDM_PAGE5:
      ClickPageButton(IDC_PAGEBUTTON_FIRST + (id - IDM_PAGE1));
      break;
    case IDM_REGEDIT: RegeditJumpToEntry(SelectedRegistryEntry().c_str()); break;
    case IDM_MSINFO: Launch("msinfo32.exe"); break;
    case IDM_MSCONFIG: Launch("msconfig.exe"); break;
    case IDM_CLEANMGR: Launch("cleanmgr.exe"); break;
    case IDM_DEFRAG: if (!RunTool("dfrg.msc")) Launch("dfrgui.exe"); break;
    case IDM_SERVICES: Launch("services.msc"); break;
    case IDM_COMPMGMT: Launch("compmgmt.msc"); break;
    case IDM_GPEDIT: Launch("gpedit.msc"); break;
    case IDM_SYSTEM_RESTORE:
      if (!RunTool((SystemFolder() + "\\restore\\rstrui.exe").c_str())) Launch("rstrui.exe");
      break;
    case IDM_COMMAND_PROMPT: Launch("command.com"); break;
    case IDM_LANGUAGE: StartLanguageChooser(); break;
    case IDM_RUN: ShowRunDialog(); break;
    case IDM_HELP: OpenHelpContext(1); break;
    case IDM_HELP_FAQ: OpenHelpContext(19); break;
    case IDM_HELP_HOWTO: OpenHelpContext(18); break;
    case IDM_WEBSITE: Launch(kWebSite); break;
    case IDM_SUPPORT_MAIL: Launch(kSupportMail); break;
    case IDM_ABOUT: ShowAbout(); break;
    case IDM_IMPORT_SETTINGS: ImportSettings(); break;
    case IDM_EXPORT_SETTINGS: ExportSettings(); break;
    case IDM_RESTART: RestartComputer(); break;
    default: return false;
  }
  return true;
}
