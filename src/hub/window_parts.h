#pragma once
// What the files of the hub's main window share: its state, the pages and
// their texts, and what each file offers the window procedure. One file a
// concern: hub_pages (the program column, the main and program pages, the
// launches), hub_optpage (the options page: toggles, tray, window size),
// hub_menus (the menu bar and its commands) and hub_window (window procedure,
// placement, opening and the message loop).
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "hub/hub_internal.h"
#include "hub/hub_res.h"
#include "hub/options.h"
#include "ui/appearance.h"
#include "ui/win32_handles.h"

namespace hubapp {

inline constexpr int kColumnWidth = 225;
inline constexpr int kPaneX = 232;
inline constexpr int kPaneWidth = 560;
inline constexpr int kPageButtons = 5;

inline constexpr COLORREF kText = RGB(0, 50, 50);
inline constexpr COLORREF kPane = RGB(227, 235, 248);
inline constexpr COLORREF kTitle = RGB(0, 70, 213);
inline constexpr COLORREF kNote = RGB(189, 224, 255);
inline constexpr COLORREF kPicture = RGB(236, 233, 216);
inline constexpr COLORREF kFrame = RGB(0, 126, 230);

// Pages: 0 main, 1..5 the programs in the order of the program table, 6 options.
inline constexpr int kMainPage = 0;
inline constexpr int kOptionsPage = 6;
inline bool IsProgramPage(int page) { return page >= 1 && page <= 5; }

// The toggles: menu command and check box text, in the order of hub::kToggleKeys.
inline constexpr int kToggleCommands[6] = {IDM_TOGGLE_ONTOP, IDM_TOGGLE_MAGNET, IDM_TOGGLE_SOUNDS,
                                           IDM_TOGGLE_POSITIONS, IDM_TOGGLE_SAVER, IDM_TOGGLE_CLOSE};
inline constexpr int kToggleTextKeys[6] = {509, 510, 528, 511, 512, 529};

// The window's system menu offers the two window sizes too (the compact
// window's menu bar is short); ids of the system menu are multiples of 16.
inline constexpr UINT kSysFull = 0x0E00;
inline constexpr UINT kSysCompact = 0x0E10;

// Posted after a launch when the hub closes itself (CloseWindow).
inline constexpr UINT kCloseAfterLaunch = WM_APP + 1;

struct HubWindow {
  HWND window = nullptr;
  HINSTANCE instance = nullptr;
  HWND status = nullptr;
  HWND list = nullptr;
  HMENU menu = nullptr;
  int page = kMainPage;
  int highlighted = -1;  // page button under the frame, -1 none
  bool playSounds = false;
  bool closeWindow = false;
  bool compact = false;
  bool busy = false;  // a RAM-drive action runs: no second one
  bool captionRestored = false;  // the mouse left the buttons since the page changed
  RECT lastMove{};  // the previous rectangle of a drag, for snapping
  UiFonts fonts;
  win::GdiObject<HFONT> titleFont;
  win::GdiObject<HBRUSH> paneBrush, titleBrush, noteBrush, pictureBrush;
  std::unique_ptr<hub::ScreenSaverState> saver;
  std::vector<HICON> icons;
  std::vector<HBITMAP> bitmaps;
  std::vector<HWND> mainControls, programControls, optionControls;
  std::array<HWND, kPageButtons> pageButtons{};
};
extern HubWindow* g_hub;

// ---- hub_window.cpp ----------------------------------------------------------------------------

HWND Item(int id);
void SetStatus(int part, const std::string& text);
// Says that `what` could not be started, with the system's reason.
void TellStartFailure(const std::string& what, DWORD error);
// Plays a sound of the hub when PlaySounds is on.
void Sound(int id);
// A child control in the hub's font.
HWND Child(const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id,
           DWORD exStyle = 0);
// An icon of the resources at `size` pixels, destroyed with the window.
HICON LoadIconSized(int id, int size);
// A picture control showing bitmap `bitmapId`.
HWND Picture(int bitmapId, int x, int y, int id);
// Compact (the program column only) or full window, at the saved or the
// centred position.
void PlaceWindow(bool compact);

// ---- hub_pages.cpp: the program column, the main and program pages, launches -----------------

void ShowControls(const std::vector<HWND>& controls, bool show);
void ShowPage(int page);
void CreateProgramColumn();
void CreatePages();
// The program and page buttons start their programs; true when `id` was one.
bool LaunchCommand(int id);

// ---- hub_optpage.cpp: the options page -------------------------------------------------------

// The options page's controls (hidden until the page shows).
void CreateOptionsPage();
// Applies a toggle's new state at once and mirrors it into the menu and the box.
void ApplyToggle(int index, bool on);
hub::TraySetup TraySetupNow();
void UpdateTrayButtons();
// The options page's buttons and the toggles of the menu; true when `id` was one.
bool OptionsCommand(int id);

// ---- hub_menus.cpp --------------------------------------------------------------------------------

// The menu bar: all seven popups in the full window, File, Options and Help in
// the compact one.
void BuildMenu();
void SetToggleChecks();
void SetSystemMenuSizes();
// Context help through the HTML help control, when the help file exists.
void OpenHelp(int topic);
void Transparency();
void About();
// A command of the menu bar; true when `id` was one.
bool MenuCommand(int id);

}  // namespace hubapp
