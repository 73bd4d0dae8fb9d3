#pragma once
// Shell items: the folder browser, shell links and control-panel applet names.
#include <windows.h>

#include <string>

// The shell's folder browser owned by the active window, file-system folders
// only. True when a non-empty path was chosen; `path` is empty otherwise.
bool BrowseFolder(std::string& path, const char* title);

// The result of GetLinkTarget for a link the shell could not resolve.
inline constexpr HRESULT kLinkUnresolved = 31337;

// Loads a shell link and asks the shell to resolve it without any user
// interface. Resolved: 0 with `target` empty. Not resolved (anything but
// S_OK, or a resolved file-system target that does not exist): kLinkUnresolved with the link's stored target (short form, at most
// 260 characters) in `target`. Any earlier failure: its error code, `target`
// empty.
HRESULT GetLinkTarget(const char* linkPath, std::string& target);

// Saves a shell link to `target` with `description` as `linkPath`.
bool CreateLink(const char* target, const char* description, const char* linkPath);

// Loads a control-panel applet file and asks its "CPlApplet" entry for the
// name of each applet; `name` keeps the last one. 1 when the applet's
// initialisation succeeded, 0 otherwise (then `name` is empty).
int ControlPanelAppletName(const char* appletFile, std::string& name);

