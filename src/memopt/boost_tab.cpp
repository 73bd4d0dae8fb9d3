// The Boost shortcuts tab: a shortcut that starts a program through the
// booster, on the desktop or in the Startup folder.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "memopt/panel_parts.h"

namespace memopt::cpanel {

void CreateBoost() {
  std::string path = ItemText(kIdBoostPath, MAX_PATH);
  // Without a path the user is warned and nothing is written.
  if (path.empty()) {
    MessageBoxA(g_panel->window, Lang("153").c_str(), Lang("154").c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  char title[MAX_PATH] = {};
  // The shortcut's name and description start with the file title of the chosen path.
  GetFileTitleA(path.c_str(), title, sizeof title);
  int place = static_cast<int>(SendMessageA(Item(kIdBoostPlace), CB_GETCURSEL, 0, 0));
  char folder[MAX_PATH] = {};
  bool plus = IsDlgButtonChecked(g_panel->window, kIdBoostPlus) == BST_CHECKED;
  // Combo entry 1 means the Startup folder; any other selection, CB_ERR included, means the
  // desktop. TRUE creates the folder when it is missing.
  bool ok = SHGetSpecialFolderPathA(g_panel->window, folder, place == 1 ? CSIDL_STARTUP : CSIDL_DESKTOP, TRUE) != FALSE;
  std::string link = std::string(folder) + "\\" + title + (plus ? " [Boosted+].lnk" : " [Boosted].lnk");
  // The whole argument is one quoted string: with number "3", Plus checked and path C:\a.exe it is
  // "3 1C:\a.exe"; with Plus clear it is "3 C:\a.exe".
  std::string arguments = "\"" + ItemText(kIdBoostNumber, 8) + " " + (plus ? "1" : "") + path + "\"";
  if (ok) {
    // COM is set up only for this call and torn down at the end, whether or not the shortcut was
    // made.
    OleInitialize(nullptr);
    IShellLinkA* shellLink = nullptr;
    ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&shellLink)));
    if (ok) {
      shellLink->SetPath(ExePath("brissel.exe").c_str());
      shellLink->SetArguments(arguments.c_str());
      shellLink->SetDescription((std::string(title) + " - Boosted!").c_str());
      // The shortcut shows the chosen program's first icon, while it starts the booster.
      shellLink->SetIconLocation(path.c_str(), 0);
      IPersistFile* file = nullptr;
      ok = SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
      if (ok) {
        // One wide unit per ANSI byte plus the terminator is always enough room for the converted
        // name.
        std::wstring wide(link.size() + 1, L'\0');
        MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
        ok = SUCCEEDED(file->Save(wide.c_str(), TRUE));
        file->Release();
      }
      shellLink->Release();
    }
    OleUninitialize();
  }
  if (!ok) {
    // A shortcut that was not written is reported as such.
    MessageBoxA(g_panel->window, Lang("567").c_str(), Lang("154").c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // Only after a written shortcut is the form reset: path cleared, count back to 3, first place
  // selected.
  SetDlgItemTextA(g_panel->window, kIdBoostPath, "");
  SetDlgItemTextA(g_panel->window, kIdBoostNumber, "3");
  SendMessageA(Item(kIdBoostPlace), CB_SETCURSEL, 0, 0);
  MessageBoxA(g_panel->window, Lang("155").c_str(), Lang("156").c_str(), MB_OK | MB_ICONINFORMATION);
}

void BrowseBoost() {
  // The filter pairs are separated by embedded NULs; the literal's own terminator gives the
  // closing double NUL.
  std::string file = AskFileToOpen("All Files (*.*)\0*.*\0EXE Files (*.EXE)\0*.EXE\0COM Files (*.COM)\0*.COM\0",
                                   OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  // An empty result, as on Cancel, leaves the path field as it was.
  if (!file.empty()) SetDlgItemTextA(g_panel->window, kIdBoostPath, file.c_str());
}

}  // namespace memopt::cpanel
