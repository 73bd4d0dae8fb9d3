#pragma once
// kelvane's Tweak UI page: the six sections of switch groups, edit fields and
// list tools over the tweaks engines.
#include <string>
#include <vector>

#include "shell/pagehost.h"
#include "tweaks/lists.h"
#include "tweaks/switches.h"

PageOps TweaksPageOps();

// Where the page reads and writes. The defaults are the system's own places;
// a test points them at scratch keys and folders before the page is built.
struct TweakPageSources {
  tweaks::Target target;                          // switch and field groups
  tweaks::AppletSources applets = tweaks::SystemAppletSources();
  std::string appletHelper;                       // "" = InstallDir() + "\kelvcpl.exe"
  DWORD appletTimeoutMs = 5000;
  tweaks::Place newMenuClasses{HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"};
  tweaks::Place fileTypeClasses{HKEY_CLASSES_ROOT, ""};
  std::vector<std::string> screenSaverFolders = tweaks::ScreenSaverFolders();
  std::string infFolder;                          // "" = the Windows inf folder
};
void SetTweakPageSources(const TweakPageSources& sources);

// True while the applet list is being filled (tests wait for the end).
bool TweakAppletFillRunning();
