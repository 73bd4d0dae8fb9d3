// The commands of the menu bar and the accelerators: the text editor, the
// system's administrative tools, the registry editor at a key, the help file,
// the web site and mail, the about box, settings import and export, and the
// restart of the computer.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "shell/language.h"
#include "shell/mainwindow.h"
#include "shell/menus.h"
#include "shell/msgbox.h"
#include "shell/settings.h"
#include "ui/helpers.h"
#include "ui/win32_handles.h"

namespace {

constexpr char kWebSite[] = "https://www.farrowgate.example/kelvane/";
constexpr char kSupportMail[] = "mailto:support@farrowgate.example?subject=%22Report%20about%20Kelvane%22";
constexpr char kVersion[] = "1.0";
constexpr char kAcknowledgementsKey[] = "1600";
constexpr int kListScanRegResults = 606;
// Invoke the verb through the item's ID list, keep the process handle, no error UI.
constexpr ULONG kRunToolMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
static_assert(kRunToolMask == 0x44C, "the shell-execute mask of the tools");

using win::Handle;

std::string WindowsFolder() {
  char path[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryA(path, MAX_PATH);
  return length && length < MAX_PATH ? path : "";
}

std::string SystemFolder() {
  char path[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  return length && length < MAX_PATH ? path : "";
}

void Notepad(const std::string& file = "") { RunTool("notepad.exe", file.c_str()); }

// File-open dialog for a file to show in the text editor.
void OpenInNotepad() {
  char file[MAX_PATH] = {};
  std::string title = LangText("489");
  static const char kFilter[] =
      "All Files (*.*)\0*.*\0EXE Files (*.EXE)\0*.exe\0COM Files (*.COM)\0*.com\0";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_main.window;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = "c:\\";
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn) && file[0]) Notepad(file);
}

// The selected entry of the Scan Registry results, or "" (no list, no selection).
std::string SelectedScanRegEntry() {
  HWND list = GetDlgItem(g_main.window, kListScanRegResults);
  if (!list) return "";
  int selected = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (selected < 0) return "";
  char text[600] = {};
  LVITEMA item{};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item));
  text[sizeof text - 1] = '\0';
  return text;
}

// The folder browser of the export: file-system folders, an edit box, the new
// dialog style.
bool BrowseExportFolder(std::string& path) {
  path.clear();
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string title = LangText("1350");
  char display[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = g_main.window;
  info.pszDisplayName = display;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  if (LPITEMIDLIST pidl = SHBrowseForFolderA(&info)) {
    char chosen[MAX_PATH] = {};
    if (SHGetPathFromIDListA(pidl, chosen)) path = chosen;
    CoTaskMemFree(pidl);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return !path.empty();
}

void ImportSettings() {
  std::string folder;
  if (BrowseFolder(folder, LangText("1349"))) ImportSettingsFrom(folder.c_str());
}

void ExportSettings() {
  std::string folder;
  if (BrowseExportFolder(folder)) ExportSettingsTo(folder.c_str());
}

void ShowAbout() {
  std::string text = kProductCaption;
  text += " ";
  text += kVersion;
  text += "\n\n";
  text += LangText(kAcknowledgementsKey);
  MSGBOXPARAMSA box{};
  box.cbSize = sizeof box;
  box.hwndOwner = g_main.window;
  box.hInstance = g_main.instance;
  box.lpszText = text.c_str();
  box.lpszCaption = "About Kelvane...";
  box.dwStyle = MB_OK | MB_USERICON | MB_TOPMOST;
  box.lpszIcon = MAKEINTRESOURCEA(kAppIcon);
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
  RunTool("language.exe");
  SetCurrentDirectoryA(DataDir());
}

void ShowRunDialog() {
  if (HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr)) SendMessageA(taskbar, WM_COMMAND, 401, 0);
}

// The HTML help viewer's entry point, loaded once and kept for the life of the
// process: its help windows run inside that library.
using HtmlHelpProc = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
HtmlHelpProc HtmlHelpEntry() {
  static HMODULE library = nullptr;
  static HtmlHelpProc entry = nullptr;
  if (entry) return entry;
  if (!library) {
    // The HTML Help control's registered in-process server.
    win::RegKey key = win::OpenKey(HKEY_CLASSES_ROOT, "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32",
                                   KEY_QUERY_VALUE);
    char server[MAX_PATH] = {};
    DWORD size = sizeof server - 1;
    if (key &&
        RegQueryValueExA(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(server), &size) ==
            ERROR_SUCCESS && server[0])
      library = LoadLibraryA(server);
    if (!library) library = LoadLibraryA("hhctrl.ocx");
  }
  if (library) entry = reinterpret_cast<HtmlHelpProc>(reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpA")));
  return entry;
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
  bool started = ShellExecuteExA(&info) != FALSE;
  // Shells that insist on an ID list with the ID-list flags refuse the call
  // as an invalid parameter: ask again through the file name alone.
  if (!started && GetLastError() == ERROR_INVALID_PARAMETER) {
    info.fMask = kRunToolMask & ~SEE_MASK_INVOKEIDLIST;
    info.hProcess = nullptr;
    started = ShellExecuteExA(&info) != FALSE;
  }
  Handle process(info.hProcess);  // nobody waits for the tool
  return started;
}

void RegeditJump(const char* rootName, const char* keyPath) {
  CloseRegistryEditor();
  std::string path = "My computer\\";
  path += rootName ? rootName : "";
  path += "\\";
  path += keyPath ? keyPath : "";
  while (!path.empty() && path.back() == '\\') path.pop_back();
  SetRegeditLastKey(path.c_str());
  RunTool("regedit.exe");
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
    RunTool("regedit.exe");
    return;
  }
  RegeditJump(root, entryText + 6);
}

bool ImportSettingsFrom(const char* folder) {
  if (!folder || !*folder) return false;
  std::string source = folder;
  if (source.back() != '\\') source += "\\";
  source += "Data";
  return FileOp(source.c_str(), FO_COPY, FOF_NOCONFIRMMKDIR | FOF_NOERRORUI, InstallDir());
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

// The system report is not available yet: the command does nothing.
void WriteSystemReport() {}

void OpenHelpContext(int context) {
  if (HtmlHelpProc htmlHelp = HtmlHelpEntry())
    htmlHelp(g_main.window, HelpFile(), 15 /* HH_HELP_CONTEXT */, static_cast<DWORD_PTR>(context));
}

// ---- the dispatcher ---------------------------------------------------------------------

bool HandleMenuCommand(int id) {
  switch (id) {
    case 1100: Notepad(); break;
    case 1101: OpenInNotepad(); break;
    case 1102: PostMessageA(g_main.window, WM_CLOSE, 0, 0); break;
    case 1103: Notepad(WindowsFolder() + "\\win.ini"); break;
    case 1104: Notepad(WindowsFolder() + "\\system.ini"); break;
    case 1105: Notepad("c:\\autoexec.bat"); break;
    case 1106: Notepad("c:\\config.sys"); break;
    case 1107: Notepad(SystemFolder() + "\\autoexec.nt"); break;
    case 1108: Notepad(SystemFolder() + "\\config.nt"); break;
    case 1110: case 1111: case 1112: case 1113: case 1114:
      ClickPageButton(IDC_PAGEBUTTON_FIRST + (id - 1110));
      break;
    case 1115: WriteSystemReport(); break;
    case 1116: RegeditJumpToEntry(SelectedScanRegEntry().c_str()); break;
    case 1117: RunTool("msinfo32.exe"); break;
    case 1118: RunTool("msconfig.exe"); break;
    case 1136: RunTool("cleanmgr.exe"); break;
    case 1137: if (!RunTool("dfrg.msc")) RunTool("dfrgui.exe"); break;
    case 1146: RunTool("services.msc"); break;
    case 1147: RunTool("compmgmt.msc"); break;
    case 1150: RunTool("gpedit.msc"); break;
    case 1148:
      if (!RunTool((SystemFolder() + "\\restore\\rstrui.exe").c_str())) RunTool("rstrui.exe");
      break;
    case 1149: RunTool("command.com"); break;
    case 1119: StartLanguageChooser(); break;
    case 1120: ShowRunDialog(); break;
    case 1121: OpenHelpContext(1); break;
    case 1126: OpenHelpContext(19); break;
    case 1125: OpenHelpContext(18); break;
    case 1122: RunTool(kWebSite); break;
    case 1124: RunTool(kSupportMail); break;
    case 1123: ShowAbout(); break;
    case 1138: ImportSettings(); break;
    case 1139: ExportSettings(); break;
    case 1145: RestartComputer(); break;
    default: return false;
  }
  return true;
}
