#pragma once
// Shell items: the folder browser, shell links and control-panel applet names.
#include <windows.h>

#include <string>

// The shell's folder browser, file-system folders only, owned by `owner`; with
// no owner given, by the top-level window that owns the active window (never
// a passing message box, which may close while the browser is open). True
// when a non-empty path was chosen; `path` is empty otherwise.
bool BrowseFolder(std::string& path, const char* title, HWND owner = nullptr);

// The window a common dialog is owned by when its caller names none: the root
// owner of the active window (the program's main window, not a message box or
// another passing window it owns).
HWND CommonDialogOwner();

// The result of GetLinkTarget for a link the shell could not resolve.
inline constexpr HRESULT kLinkUnresolved = 31337;

// Loads a shell link and asks the shell to resolve it without any user
// interface. Resolved: 0 with `target` empty. Not resolved (anything but
// S_OK, or a resolved file-system target that does not exist): kLinkUnresolved with the link's stored target (short form, at most
// 260 characters) in `target`. Any earlier failure: its error code, `target`
// empty.
HRESULT GetLinkTarget(const char* linkPath, std::string& target);

// The stored fields of a shell link, read without resolving it.
struct LinkFields {
  std::string target;
  std::string arguments;
  std::string workingFolder;
  std::string description;
  std::string iconPath;
  int iconIndex = 0;
  int showCommand = SW_SHOWNORMAL;
};
bool ReadLinkFields(const char* linkPath, LinkFields& fields);

// Loads the link at `linkPath`, sets only its target and arguments and saves
// it in place: every other field (working folder, icon, show state, hot key,
// description) stays as it was.
bool SetLinkCommand(const char* linkPath, const std::string& target, const std::string& arguments);

// Saves a shell link to `target` with `description` as `linkPath`.
bool CreateLink(const char* target, const char* description, const char* linkPath);

// Loads a control-panel applet file and asks its "CPlApplet" entry for the
// name of each applet; `name` keeps the last one. 1 when the applet's
// initialisation succeeded, 0 otherwise (then `name` is empty).
int ControlPanelAppletName(const char* appletFile, std::string& name);


// How ShowItemProperties reached the item.
enum class PropertiesShown {
  Sheet,     // the shell's properties sheet was asked for
  InFolder,  // the folder holding the item was opened with the item selected
  No,        // neither: `error` tells why
};
// Shows the properties of the file or folder `path` through the item's own
// shell menu, owned by `owner`. When the shell cannot show them, opens the
// folder that holds the item with the item selected. The item itself is
// never started or opened, whatever the shell would do with another verb.
PropertiesShown ShowItemProperties(HWND owner, const std::string& path, DWORD* error = nullptr);

// Starts the control-panel applet `applet` ("appwiz.cpl", or a full path)
// with the system folder's control.exe. False when it could not be started;
// `error` then holds the system's error code.
bool StartControlApplet(const std::string& applet, DWORD* error = nullptr);

