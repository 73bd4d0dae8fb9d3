#pragma once
// What the files of the control panel share: the window's state, the
// language and settings lookups, the small control helpers, and what each
// file offers the window procedure and the others. One file a tab or concern:
// live_tabs (Monitor and Free), speed_tab, system_tabs (Processes and System
// information), boost_tab, options_tabs (Freeing and General options),
// panel_menus (menu bar and its commands), panel_controls (the controls, their
// places and the layout) and panel (window procedure, tabs, opening and closing).
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "memopt/freeing.h"
#include "memopt/panel.h"
#include "memopt/screensaver.h"
#include "procs/processes.h"
#include "ui/appearance.h"
#include "ui/settings_file.h"
#include "ui/win32_handles.h"

namespace memopt::cpanel {

constexpr UINT_PTR kTimerLive = 1;    // live values, every "Refresh" ms
constexpr UINT_PTR kTimerUptime = 2;  // the uptime, every second

// The on/off options of the General options tab, one check box each.
constexpr int kChecks = 11;

// How a control follows the window when it grows over its smallest size by
// dx, dy: its left and top move and its width and height grow by the given
// twelfths of dx and dy (12: all of it, 6: half, 4: a third, 3: a quarter).
// Controls not named in the layout table keep their place and size.
struct Growth {
  int id;
  double moveX, moveY, growW, growH;
};

struct Panel {
  PanelConfig config;
  HWND window = nullptr;
  bool ownsLoop = false;
  std::string ini;
  std::string lng;
  std::unique_ptr<FreeingEngine> engine;
  std::vector<std::pair<int, HWND>> controls;  // tab, window
  HMENU menuBar = nullptr;
  int tab = 0;
  // The colour of the tab control's body and a brush of it: labels, check
  // boxes and radio buttons are the main window's children over that body and
  // paint their background with it.
  COLORREF bodyColour = CLR_INVALID;
  win::GdiObject<HBRUSH> bodyBrush;
  UiFonts fonts;
  SIZE minimum{};
  // Where the controls stand at the smallest window, and how they follow it.
  struct Placed {
    HWND window;
    RECT base;
    Growth growth;
  };
  std::vector<Placed> placed;
  SIZE baseClient{};
  bool based = false;
  HIMAGELIST tabImages = nullptr;
  RECT lastMove{};  // the previous rectangle of a drag, for snapping
  // Last figures shown: labels change only when their value does.
  bool shown = false;
  unsigned lastPercent = 0;
  uint64_t lastAvailPhys = 0, lastAvailPage = 0, lastAvailMb = 0;
  ScreenSaverSwitch saver;  // the user's setting found at start, put back at the end
  std::vector<procs::ProcessRecord> processes;
};

extern Panel* g_panel;

// ---- shared helpers (panel.cpp) ---------------------------------------------------------------

std::string Lang(const char* key);
// The same in a buffer that lives on, for the shared dialogs' lookups.
const char* LookupForDialogs(const char* key);
// A control text: a language key when it starts with '#', else the text itself.
std::string TextOf(const char* text);

SettingsSection Options();
SettingsSection WindowSettings();

MemorySnapshot Snapshot();
// With the largest free block of the address space, for sizing a buffer.
MemorySnapshot SizingSnapshot();

HWND Item(int id);
void SetStatus(int part, const std::string& text);
std::string ItemText(int id, int limit = 1023);
std::string Size(uint64_t bytes);
// A file beside the control panel.
std::string ExePath(const char* name);

// Says that `what` could not be started or opened, with the system's reason.
void TellStartFailure(const std::string& what, DWORD error);
// Starts a program shown normally; a failure is told once, with its reason.
bool Start(const std::string& exe, const std::string& arguments);
// Opens an address or a mail link with the shell; a failure is told once.
void OpenWithShell(const char* target);
// The file the user picks in the open-file dialog (`filter` as the dialog
// takes it, OFN_* `flags`); "" when none is picked.
std::string AskFileToOpen(const char* filter, DWORD flags);

// Enables or disables every control of `tab`.
void EnableTab(int tab, bool enable);
void ShowTab(int tab);

// ---- live_tabs.cpp: the Monitor and Free tabs ----------------------------------------------------

void Refresh();
void Uptime();
void RestartLiveTimer();
void FreeCommand();
void FreeToPercent(unsigned percent);
// The run the "Freestart" option asks for when the window opens.
void FreeAtStart();
// The Free tab's slider moved: the amount is stored and shown.
void FreeSliderMoved();
// The engine's hooks: the run status and the Free button, set on the window's thread.
EngineHooks PanelHooks();

// ---- speed_tab.cpp ------------------------------------------------------------------------------

void PrepareSpeedSliders();
void UpdateSpeedTexts();
void RunSpeed();

// ---- system_tabs.cpp: Processes and System information ---------------------------------------

void PrepareSystemLists();
void FillProcesses();
void EndSelectedProcess();
void FillSystemInfo();

// ---- boost_tab.cpp --------------------------------------------------------------------------------

void CreateBoost();
void BrowseBoost();

// ---- options_tabs.cpp: Freeing options and General options ---------------------------------

void ApplyOnTop();
void ApplySaver();
void ApplyAutostart();
void ShowAutostart();
void LoadOptions();
// The on/off boxes, priority and automatic-mode buttons and hot-key letters;
// true when `id` was one of them.
bool OptionsCommand(int id, int code);
void ResetGeneral();
void ResetFreeing();
// The closing window's edits, start tab and hot-key letters, into the settings.
void SaveOptionEdits();

// ---- panel_menus.cpp ---------------------------------------------------------------------------

void BuildMenus();
void ShowHelp(int topic);
// A command of the menu bar; true when `id` was one.
bool MenuCommand(int id);

// ---- panel_controls.cpp: the controls, their places and the layout ---------------------------

void BuildControls();
void Layout();
void PlaceWindow();
void SavePlacement();
// Measures the tab control's body colour and makes its brush.
void MeasureTabBody();

}  // namespace memopt::cpanel
