#include "memopt/panel.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "memopt/freeing.h"
#include "memopt/monitors.h"
#include "memopt/speedtest.h"
#include "memopt/tray_rules.h"
#include "procs/processes.h"
#include "sysinfo/cpuid.h"
#include "sysinfo/sysfacts.h"
#include "ui/appearance.h"
#include "ui/format.h"
#include "ui/language.h"
#include "ui/menulook.h"
#include "ui/settings_file.h"
#include "ui/syserror.h"
#include "ui/win32_handles.h"

namespace memopt {
namespace {

constexpr UINT_PTR kTimerLive = 1;    // live values, every "Refresh" ms
constexpr UINT_PTR kTimerUptime = 2;  // the uptime, every second
constexpr int kDialogTemplate = 100;
constexpr int kAppIcon = 2999;
constexpr int kTabImages = 3018;   // nine 17-pixel pictures, one per tab
constexpr int kInfoImages = 3021;  // the 25-pixel picture of the system rows
constexpr COLORREF kImageKey = RGB(255, 0, 255);

// One child control: the tab it belongs to (-1: all tabs), its class, its
// text (a language key when it starts with '#'), style and place in dialog units.
struct ControlDef {
  int tab;
  const char* cls;
  const char* text;
  DWORD style;
  int x, y, w, h;
  int id;
};

constexpr DWORD kChild = WS_CHILD | WS_TABSTOP;
constexpr DWORD kLabel = WS_CHILD | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit = WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheck = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kRadio = WS_CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON;

// The on/off options of tab 6, in the order of their check boxes.
const char* const kCheckOptions[] = {"Autostart", "RamStart", "Clipboard", "Beep",   "Percents", "Showstart",
                                     "Show",      "Freestart", "Ontop",    "Magnet", "Nosaver"};
const char* const kCheckKeys[] = {"#548", "#549", "#550", "#551", "#552", "#553",
                                  "#554", "#555", "#556", "#557", "#558"};
constexpr int kChecks = 11;

const ControlDef kControls[] = {
    // tab 0: the monitor
    {0, "STATIC", "#520", kLabel, 105, 34, 92, 9, 1020},
    {0, "STATIC", "--- MB", kLabel, 199, 34, 38, 9, kIdTotalPhys},
    {0, "STATIC", "#521", kLabel, 105, 50, 92, 9, 1021},
    {0, "STATIC", "--- MB", kLabel, 199, 50, 38, 9, kIdAvailPhys},
    {0, "STATIC", "#522", kLabel, 105, 66, 92, 9, 1022},
    {0, "STATIC", "--- MB", kLabel, 199, 66, 38, 9, kIdTotalPage},
    {0, "STATIC", "#523", kLabel, 105, 82, 92, 9, 1023},
    {0, "STATIC", "--- MB", kLabel, 199, 82, 38, 9, kIdAvailPage},
    {0, "STATIC", "#524", kLabel, 105, 100, 92, 9, 1028},
    {0, "EDIT", "", kEdit | ES_NUMBER, 199, 98, 33, 12, kIdRefresh},
    // tab 1: freeing
    {1, TRACKBAR_CLASSA, "", kChild | TBS_HORZ | TBS_AUTOTICKS, 17, 24, 215, 16, kIdFreeSlider},
    {1, "STATIC", "", kLabel | SS_CENTER, 17, 41, 215, 9, kIdFreeText},
    {1, "STATIC", "#525", kLabel, 17, 66, 215, 9, 1036},
    {1, "STATIC", "#526", kLabel, 17, 105, 215, 9, 1037},
    {1, "STATIC", "#173", kLabel, 17, 185, 160, 9, kIdRunStatus},
    {1, "BUTTON", "#527", kChild | BS_DEFPUSHBUTTON, 180, 182, 52, 14, kIdFree},
    {1, "STATIC", "#528", kLabel, 17, 54, 60, 9, 1034},
    {1, "EDIT", "", kEdit | ES_NUMBER, 80, 52, 30, 12, kIdPasses},
    // tab 2: speed test
    {2, TRACKBAR_CLASSA, "", kChild | TBS_HORZ | TBS_AUTOTICKS, 17, 24, 215, 16, kIdSpeedSize},
    {2, "STATIC", "", kLabel, 17, 41, 215, 9, kIdSpeedSizeText},
    {2, TRACKBAR_CLASSA, "", kChild | TBS_HORZ | TBS_AUTOTICKS, 17, 54, 215, 16, kIdSpeedReps},
    {2, "STATIC", "", kLabel, 17, 71, 215, 9, kIdSpeedRepsText},
    {2, "STATIC", "", kLabel, 17, 82, 215, 9, kIdSpeedTotalText},
    {2, PROGRESS_CLASSA, "", WS_CHILD, 17, 100, 155, 10, kIdSpeedProgress},
    {2, "BUTTON", "#529", kChild, 180, 98, 52, 14, kIdSpeedStart},
    {2, "STATIC", "#530", kLabel, 80, 120, 70, 9, 1053},
    {2, "STATIC", "#531", kLabel, 160, 120, 70, 9, 1054},
    {2, "STATIC", "#532", kLabel, 17, 134, 60, 9, 1055},
    {2, "STATIC", "#533", kLabel, 17, 148, 60, 9, 1056},
    {2, "STATIC", "#534", kLabel, 17, 162, 60, 9, 1057},
    {2, "STATIC", "---", kLabel, 80, 134, 70, 9, kIdSpeedResult1},
    {2, "STATIC", "---", kLabel, 80, 148, 70, 9, kIdSpeedResult1 + 1},
    {2, "STATIC", "---", kLabel, 80, 162, 70, 9, kIdSpeedResult1 + 2},
    {2, "STATIC", "---", kLabel, 160, 134, 70, 9, kIdSpeedResult1 + 3},
    {2, "STATIC", "---", kLabel, 160, 148, 70, 9, kIdSpeedResult1 + 4},
    {2, "STATIC", "---", kLabel, 160, 162, 70, 9, kIdSpeedResult1 + 5},
    // tab 3: processes
    {3, WC_LISTVIEWA, "", kChild | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 12, 22, 226, 156, kIdProcessList},
    {3, "BUTTON", "#535", kChild, 122, 182, 55, 14, kIdEndProcess},
    {3, "BUTTON", "#536", kChild, 180, 182, 52, 14, kIdProcessRefresh},
    // tab 4: boost shortcuts
    {4, "STATIC", "#537", kLabel, 17, 28, 200, 9, 1070},
    {4, "EDIT", "", kEdit, 17, 40, 158, 12, kIdBoostPath},
    {4, "BUTTON", "#538", kChild, 180, 39, 52, 14, kIdBoostBrowse},
    {4, "STATIC", "#539", kLabel, 17, 62, 60, 9, 1073},
    {4, "EDIT", "3", kEdit | ES_NUMBER, 80, 60, 30, 12, kIdBoostNumber},
    {4, "STATIC", "#540", kLabel, 17, 80, 60, 9, 1078},
    {4, "COMBOBOX", "", kChild | CBS_DROPDOWNLIST | WS_VSCROLL, 80, 78, 100, 60, kIdBoostPlace},
    {4, "BUTTON", "#541", kCheck, 17, 98, 215, 10, kIdBoostPlus},
    {4, "BUTTON", "#542", kChild, 180, 120, 52, 14, kIdBoostCreate},
    // tab 5: freeing options and hot keys
    {5, "BUTTON", "#543", WS_CHILD | BS_GROUPBOX, 12, 22, 110, 70, 1098},
    {5, "BUTTON", "#544", kRadio | WS_GROUP, 20, 34, 95, 10, kIdPriority0},
    {5, "BUTTON", "#545", kRadio, 20, 48, 95, 10, kIdPriority0 + 1},
    {5, "BUTTON", "#546", kRadio, 20, 62, 95, 10, kIdPriority0 + 2},
    {5, "BUTTON", "#547", kRadio, 20, 76, 95, 10, kIdPriority0 + 3},
    {5, "BUTTON", "#559", WS_CHILD | BS_GROUPBOX, 128, 22, 110, 70, 1099},
    {5, "BUTTON", "#99", kRadio | WS_GROUP, 136, 34, 95, 10, kIdAuto0},
    {5, "BUTTON", "#185", kRadio, 136, 48, 95, 10, kIdAuto0 + 1},
    {5, "BUTTON", "#186", kRadio, 136, 62, 95, 10, kIdAuto0 + 2},
    {5, "STATIC", "#560", kLabel, 17, 102, 110, 9, 1088},
    {5, "EDIT", "", kEdit | ES_NUMBER | WS_GROUP, 130, 100, 40, 12, kIdInterval},
    {5, "STATIC", "#561", kLabel, 17, 118, 110, 9, 1090},
    {5, "EDIT", "", kEdit | ES_NUMBER, 130, 116, 40, 12, kIdReach},
    {5, "STATIC", "#562", kLabel, 17, 134, 110, 9, 1092},
    {5, "EDIT", "", kEdit | ES_NUMBER, 130, 132, 40, 12, kIdTry},
    {5, "STATIC", "Ctrl + Alt +", kLabel, 17, 156, 60, 9, 1093},
    {5, "EDIT", "", kEdit | ES_UPPERCASE, 80, 154, 16, 12, kIdHotKey1},
    {5, "EDIT", "", kEdit | ES_UPPERCASE, 100, 154, 16, 12, kIdHotKey1 + 1},
    {5, "EDIT", "", kEdit | ES_UPPERCASE, 120, 154, 16, 12, kIdHotKey1 + 2},
    {5, "STATIC", "", kLabel, 17, 170, 160, 18, kIdHotKeyNote},
    {5, "BUTTON", "#563", kChild, 180, 182, 52, 14, kIdFreeingReset},
    // tab 6: general options (the check boxes are added from kCheckOptions)
    {6, "STATIC", "#564", kLabel, 17, 166, 60, 9, 1112},
    {6, "COMBOBOX", "", kChild | CBS_DROPDOWNLIST | WS_VSCROLL, 80, 164, 100, 80, kIdTabsel},
    {6, "BUTTON", "#565", kChild, 180, 182, 52, 14, kIdGeneralReset},
    // tab 7: system information
    {7, WC_LISTVIEWA, "", kChild | WS_BORDER | LVS_REPORT | LVS_NOSORTHEADER, 12, 22, 226, 156, kIdInfoList},
    {7, "BUTTON", "#536", kChild, 180, 182, 52, 14, kIdInfoRefresh},
    // tab 8: about
    {8, "STATIC", "#566", kLabel, 17, 30, 215, 100, kIdAboutText},
    {8, "BUTTON", "#135", kChild, 100, 182, 58, 14, kIdWebSite},
    {8, "BUTTON", "#136", kChild, 162, 182, 70, 14, kIdMail},
};

// The monitor controls: class, caption key ("" none, "-" the word "Caption"),
// colour, place.
struct MonitorDef {
  int tab;
  const char* cls;
  const char* caption;
  COLORREF colour;
  int x, y, w, h;
  int id;
};
const MonitorDef kMonitors[] = {
    {1, kGaugeBarClass, "", RGB(0, 119, 0), 17, 76, 215, 18, kIdGauge1},
    {1, kGaugeBarClass, "", RGB(0, 0, 119), 17, 115, 215, 18, kIdGauge1 + 1},
    {1, kGaugeBarClass, "#138", RGB(119, 0, 0), 17, 150, 215, 12, kIdGauge1 + 2},
    {1, kGaugeBarClass, "#139", RGB(0, 119, 0), 17, 164, 215, 12, kIdGauge1 + 3},
    {1, kGaugeBarClass, "", RGB(0, 85, 0), 17, 136, 215, 12, kIdGauge1 + 4},
    {0, kEllipseBarClass, "-", 0, 17, 31, 77, 77, kIdEllipse},
    {0, kGraphicBoxClass, "-", 0, 17, 129, 170, 43, kIdGraphic},
    {0, kEquaBoxClass, "-", 0, 193, 129, 39, 43, kIdEqua},
};

// How a control follows the window when it grows over its smallest size by
// dx, dy: its left and top move and its width and height grow by the given
// twelfths of dx and dy (12: all of it, 6: half, 4: a third, 3: a quarter).
// Controls not named here keep their place and size.
struct Growth {
  int id;
  double moveX, moveY, growW, growH;
};
const Growth kGrowth[] = {
    // tab 0: the figures widen, the graph and the level bars take the lower half
    {kIdTotalPhys, 0, 0, 12, 0}, {kIdAvailPhys, 0, 0, 12, 0}, {kIdTotalPage, 0, 0, 12, 0},
    {kIdAvailPage, 0, 0, 12, 0}, {kIdGraphic, 0, 6, 12, 6}, {kIdEqua, 12, 6, 0, 6},
    // tab 1: the bars widen and spread down, the run line and Free sit at the bottom
    {kIdFreeSlider, 0, 0, 12, 0}, {kIdFreeText, 0, 0, 12, 0}, {1036, 0, 3, 12, 0}, {kIdGauge1, 0, 3, 12, 0},
    {1037, 0, 6, 12, 0}, {kIdGauge1 + 1, 0, 6, 12, 0}, {kIdGauge1 + 4, 0, 9, 12, 0}, {kIdGauge1 + 2, 0, 9, 12, 0},
    {kIdGauge1 + 3, 0, 9, 12, 0}, {kIdRunStatus, 0, 12, 12, 0}, {kIdFree, 12, 12, 0, 0},
    // tab 2: sliders and texts widen, the progress row moves a third, the results half
    {kIdSpeedSize, 0, 0, 12, 0}, {kIdSpeedSizeText, 0, 0, 12, 0}, {kIdSpeedReps, 0, 0, 12, 0},
    {kIdSpeedRepsText, 0, 0, 12, 0}, {kIdSpeedTotalText, 0, 0, 12, 0}, {kIdSpeedProgress, 0, 4, 12, 0},
    {kIdSpeedStart, 12, 4, 0, 0}, {1053, 0, 6, 0, 0}, {1054, 6, 6, 0, 0}, {1055, 0, 6, 0, 0}, {1056, 0, 6, 0, 0},
    {1057, 0, 6, 0, 0}, {kIdSpeedResult1, 0, 6, 0, 0}, {kIdSpeedResult1 + 1, 0, 6, 0, 0},
    {kIdSpeedResult1 + 2, 0, 6, 0, 0}, {kIdSpeedResult1 + 3, 6, 6, 0, 0}, {kIdSpeedResult1 + 4, 6, 6, 0, 0},
    {kIdSpeedResult1 + 5, 6, 6, 0, 0},
    // tab 3: the list takes the room, the buttons keep to the bottom-right corner
    {kIdProcessList, 0, 0, 12, 12}, {kIdEndProcess, 12, 12, 0, 0}, {kIdProcessRefresh, 12, 12, 0, 0},
    // tab 4
    {1070, 0, 0, 12, 0}, {kIdBoostPath, 0, 0, 12, 0}, {kIdBoostBrowse, 12, 0, 0, 0}, {kIdBoostPlus, 0, 0, 12, 0},
    {kIdBoostCreate, 12, 4, 0, 0},
    // tab 5: the two groups share the width; the edit rows move a third, the keys two thirds
    {1098, 0, 0, 6, 4}, {1099, 6, 0, 6, 4}, {kIdAuto0, 6, 0, 0, 0}, {kIdAuto0 + 1, 6, 0, 0, 0},
    {kIdAuto0 + 2, 6, 0, 0, 0}, {1088, 0, 4, 0, 0}, {kIdInterval, 0, 4, 0, 0}, {1090, 0, 4, 0, 0},
    {kIdReach, 0, 4, 0, 0}, {1092, 0, 4, 0, 0}, {kIdTry, 0, 4, 0, 0}, {1093, 0, 8, 0, 0},
    {kIdHotKey1, 0, 8, 0, 0}, {kIdHotKey1 + 1, 0, 8, 0, 0}, {kIdHotKey1 + 2, 0, 8, 0, 0},
    {kIdHotKeyNote, 0, 8, 12, 0}, {kIdFreeingReset, 12, 12, 0, 0},
    // tab 6: the check boxes are spread by CheckGrowth; the start tab row moves three quarters
    {1112, 0, 9, 0, 0}, {kIdTabsel, 0, 9, 0, 0}, {kIdGeneralReset, 12, 12, 0, 0},
    // tab 7
    {kIdInfoList, 0, 0, 12, 12}, {kIdInfoRefresh, 12, 12, 0, 0},
    // tab 8
    {kIdAboutText, 0, 0, 12, 6}, {kIdWebSite, 12, 12, 0, 0}, {kIdMail, 12, 12, 0, 0},
};

// The check boxes of tab 6 spread over the upper half of the growth: the k-th
// of them moves down by k / 20 of dy.
Growth CheckGrowth(int k) { return {kIdCheckFirst + k, 0, k * 12.0 / 20, 12, 0}; }

const char* const kTabKeys[kPanelTabs] = {"142", "29", "143", "30", "144", "31", "145", "294", "32"};
const int kHelpTopics[kPanelTabs] = {7, 8, 9, 10, 15, 11, 12, 4, 14};

struct Panel {
  PanelConfig config;
  HWND window = nullptr;
  bool ownsLoop = false;
  std::string ini;
  std::string lng;
  std::unique_ptr<FreeingEngine> engine;
  std::vector<std::pair<int, HWND>> controls;  // tab, window
  HMENU menuBar = nullptr;
  std::vector<HMENU> looked;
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
  BOOL saverWasActive = TRUE;
  bool saverKnown = false;
  std::vector<procs::ProcessRecord> processes;
};

Panel* g_panel = nullptr;

std::string Lang(const char* key) {
  char buffer[lang::kTextSize];
  return lang::Lookup(lang::kTidemark, g_panel ? g_panel->lng.c_str() : "", key, buffer);
}
const char* LookupForDialogs(const char* key) {
  static char buffer[lang::kTextSize];
  return lang::Lookup(lang::kTidemark, g_panel ? g_panel->lng.c_str() : "", key, buffer);
}
std::string TextOf(const char* text) { return text[0] == '#' ? Lang(text + 1) : std::string(text); }

SettingsSection Options() { return SettingsSection(g_panel->ini, "Options"); }
SettingsSection WindowSettings() { return SettingsSection(g_panel->ini, "WINDOW"); }

MemorySnapshot Snapshot() { return g_panel->config.snapshot ? g_panel->config.snapshot() : TakeSnapshot(); }
// With the largest free block of the address space, for sizing a buffer.
MemorySnapshot SizingSnapshot() {
  return g_panel->config.snapshot ? g_panel->config.snapshot() : TakeSizingSnapshot();
}

HWND Item(int id) { return GetDlgItem(g_panel->window, id); }

void SetStatus(int part, const std::string& text) {
  SendMessageA(Item(kIdStatus), SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string ItemText(int id, int limit = 1023) {
  std::vector<char> text(limit + 1);
  GetDlgItemTextA(g_panel->window, id, text.data(), limit + 1);
  return text.data();
}

std::string Size(uint64_t bytes) {
  std::string text;
  FormatSize(text, bytes);
  return text;
}

std::string ExePath(const char* name) { return g_panel->config.ownFolder + "\\" + name; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Says that `what` could not be started or opened, with the system's reason.
void TellStartFailure(const std::string& what, DWORD error) {
  std::string text = FormatText(Lang("568").c_str(), {what, SystemErrorText(error)});
  MessageBoxA(g_panel->window, text.c_str(), Lang("154").c_str(), MB_OK | MB_ICONWARNING);
}

// Starts a program shown normally; a failure is told once, with its reason.
bool Start(const std::string& exe, const std::string& arguments) {
  // A quoted path: under a folder with blanks an unquoted one is cut at the blank.
  std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    TellStartFailure(exe, GetLastError());
    return false;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

// Opens an address or a mail link with the shell; a failure is told once.
void OpenWithShell(const char* target) {
  if (!ShellOpenQuiet(g_panel->window, target, "", "")) TellStartFailure(target, GetLastError());
}

// ---- options -----------------------------------------------------------------------------

void ApplyOnTop() {
  SetWindowPos(g_panel->window, Options().ReadInt("Ontop", 0) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ApplySaver() {
  if (!g_panel->saverKnown) return;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, Options().ReadInt("Nosaver", 0) ? FALSE : g_panel->saverWasActive,
                        nullptr, 0);
}

std::string TrayProgramPath() {
  std::string old = ExePath("tidemarkpro.exe");
  return Exists(old) ? old : ExePath("traylet.exe");
}

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunValueExists(HKEY root, const char* name) {
  win::RegKey key = win::OpenKey(root, kRunKey, KEY_QUERY_VALUE);
  return key && RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Whether the tray starts with Windows: by this program's Run value or by the
// hub's ("OmbrellTray"); the two are one switch for the user.
bool TrayStartsWithWindows() {
  return RunValueExists(HKEY_CURRENT_USER, "TidemarkPro") || RunValueExists(HKEY_LOCAL_MACHINE, "TidemarkPro") ||
         RunValueExists(HKEY_CURRENT_USER, "OmbrellTray");
}

// The tray's Run value, with the path quoted so that a folder with blanks works.
void ApplyAutostart() {
  if (Options().ReadInt("Autostart", 0)) {
    win::RegKey key = win::OpenKey(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
    if (!key) return;
    std::string value = "\"" + TrayProgramPath() + "\"";
    RegSetValueExA(key.get(), "TidemarkPro", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  } else {
    if (win::RegKey key = win::OpenKey(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE)) {
      RegDeleteValueA(key.get(), "Quillmere");
      RegDeleteValueA(key.get(), "TidemarkPro");
    }
    if (win::RegKey key = win::OpenKey(HKEY_LOCAL_MACHINE, kRunKey, KEY_SET_VALUE)) RegDeleteValueA(key.get(), "TidemarkPro");
  }
}

// The user switched the tray's autostart off here: the hub's Run value and
// its switch go too, so that the tray does not start with Windows by the
// other program's hand.
void TrayAutostartOffEverywhere() {
  if (win::RegKey key = win::OpenKey(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE)) RegDeleteValueA(key.get(), "OmbrellTray");
  std::string folder = g_panel->config.ownFolder;
  std::string hubIni = folder.substr(0, folder.find_last_of('\\') + 1) + "ombrell.ini";
  if (Exists(hubIni)) WritePrivateProfileStringA("OPTIONS", "SystemTray", "0", hubIni.c_str());
}

// The Autostart box shows what actually starts the tray with Windows.
void ShowAutostart() {
  CheckDlgButton(g_panel->window, kIdCheckFirst, TrayStartsWithWindows() ? BST_CHECKED : BST_UNCHECKED);
}

// Under the hot-key letters: the combinations the tray leaves out because
// they type a character on this keyboard (AltGr).
void UpdateHotKeyNote() {
  HotKeyLetters letters{};
  std::string typed = ItemText(kIdHotKey1, 1) + ItemText(kIdHotKey1 + 1, 1) + ItemText(kIdHotKey1 + 2, 1);
  std::string skipped;
  if (ParseHotKeyLetters(typed, letters)) {
    HotKeyStates states{};
    for (int i = 0; i < 3; ++i) {
      unsigned vk = static_cast<unsigned char>(letters[i]);
      unsigned c = g_panel->config.altGr ? g_panel->config.altGr(vk) : ActiveLayoutAltGrCharacter(vk);
      states[i] = c ? HotKeyState::TypesCharacter : HotKeyState::Registered;
    }
    skipped = CombinationsIn(letters, states, HotKeyState::TypesCharacter);
  }
  SetDlgItemTextA(g_panel->window, kIdHotKeyNote, skipped.empty() ? "" : FormatText(Lang("570").c_str(), {skipped}).c_str());
}

void EnableAutoFields() {
  bool user = Options().ReadInt("Auto", 0) == 2;
  for (int id : {kIdInterval, kIdReach, kIdTry}) EnableWindow(Item(id), user);
}

void LoadOptions() {
  SettingsSection options = Options();
  for (int i = 0; i < kChecks; ++i)
    CheckDlgButton(g_panel->window, kIdCheckFirst + i, options.ReadInt(kCheckOptions[i], 0) ? BST_CHECKED : BST_UNCHECKED);
  int priority = options.ReadInt("Priority", 0);
  for (int i = 0; i < 4; ++i) CheckDlgButton(g_panel->window, kIdPriority0 + i, priority == i ? BST_CHECKED : BST_UNCHECKED);
  int mode = options.ReadInt("Auto", 0);
  for (int i = 0; i < 3; ++i) CheckDlgButton(g_panel->window, kIdAuto0 + i, mode == i ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(g_panel->window, kIdInterval, options.ReadText("Interval", "15", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdReach, options.ReadText("Reach", "15", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdTry, options.ReadText("Try", "1", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdRefresh, options.ReadText("Refresh", "1", 8).c_str());
  SetDlgItemTextA(g_panel->window, kIdPasses, options.ReadText("Passes", "3", 8).c_str());
  std::string letters = SettingsSection(g_panel->ini, "OPTIONS").ReadText("HotKeys", "123", 3);
  for (int i = 0; i < 3; ++i)
    SetDlgItemTextA(g_panel->window, kIdHotKey1 + i, i < static_cast<int>(letters.size()) ? letters.substr(i, 1).c_str() : "");
  int tabsel = options.ReadInt("Tabsel", 0);
  SendMessageA(Item(kIdTabsel), CB_SETCURSEL, tabsel >= 0 && tabsel <= 4 ? tabsel : 0, 0);
  SendMessageA(Item(kIdFreeSlider), TBM_SETPOS, TRUE, options.ReadInt("Free", 1));
  EnableAutoFields();
  UpdateHotKeyNote();
  ShowAutostart();
}

UINT RefreshPeriod() {
  int refresh = Options().ReadInt("Refresh", 1);
  return refresh <= 0 ? 1000u : static_cast<UINT>(refresh);
}

void RestartLiveTimer() {
  KillTimer(g_panel->window, kTimerLive);
  if (g_panel->config.startTimers) SetTimer(g_panel->window, kTimerLive, RefreshPeriod(), nullptr);
}

bool AskReset() {
  return MessageBoxA(g_panel->window, Lang("140").c_str(), Lang("141").c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ResetGeneral() {
  if (!AskReset()) return;
  SettingsSection o = Options();
  const std::pair<const char*, const char*> values[] = {
      {"Percents", "1"}, {"Autostart", "1"}, {"Show", "0"},    {"Clipboard", "0"}, {"Ontop", "1"},
      {"Showstart", "0"}, {"Freestart", "0"}, {"Beep", "0"},   {"Auto", "0"},      {"Refresh", "50"},
      {"RamStart", "0"}, {"Magnet", "1"},    {"Nosaver", "0"}, {"Tabsel", "0"}};
  for (const auto& v : values) o.WriteText(v.first, v.second);
  LoadOptions();
  ApplyAutostart();
  ShowAutostart();
  ApplyOnTop();
  ApplySaver();
  RestartLiveTimer();
}

void ResetFreeing() {
  if (!AskReset()) return;
  SettingsSection o = Options();
  const std::pair<const char*, const char*> values[] = {{"Auto", "1"},     {"Priority", "1"}, {"Interval", "15"},
                                                        {"Reach", "15"},   {"Free", "16"},    {"Try", "1"}};
  for (const auto& v : values) o.WriteText(v.first, v.second);
  SettingsSection(g_panel->ini, "OPTIONS").WriteText("HotKeys", "123");
  LoadOptions();
}

// ---- live values -----------------------------------------------------------------------------

void Refresh() {
  MemorySnapshot snap = Snapshot();
  uint64_t totalMb = BytesToMb(snap.totalPhys), availMb = BytesToMb(snap.availPhys);
  unsigned percent = FreePercent(snap);
  SendMessageA(Item(kIdGraphic), kGraphicSetValue, static_cast<WPARAM>(availMb), static_cast<LPARAM>(totalMb));
  SendMessageA(Item(kIdEqua), kEquaSetValue, percent, 0);
  bool first = !g_panel->shown;
  if (first || percent != g_panel->lastPercent) {
    SendMessageA(Item(kIdGauge1 + 3), kGaugeSetValue, percent, 0);
    SendMessageA(Item(kIdEllipse), kEllipseSetValue, 100, percent);
    g_panel->lastPercent = percent;
  }
  if (first || snap.availPhys != g_panel->lastAvailPhys) {
    SetDlgItemTextA(g_panel->window, kIdTotalPhys, Size(snap.totalPhys).c_str());
    SetDlgItemTextA(g_panel->window, kIdAvailPhys, Size(snap.availPhys).c_str());
    uint64_t used = snap.totalPhys > snap.availPhys ? snap.totalPhys - snap.availPhys : 0;
    std::string caption = FormatText(Lang("22").c_str(), {Size(snap.availPhys), Size(used)});
    unsigned usedPercent = snap.totalPhys ? static_cast<unsigned>(used * 100 / snap.totalPhys) : 0;
    for (int id : {static_cast<int>(kIdGauge1), kIdGauge1 + 4}) {
      SetWindowTextA(Item(id), caption.c_str());
      SendMessageA(Item(id), kGaugeSetValue, usedPercent, 0);
    }
    g_panel->lastAvailPhys = snap.availPhys;
  }
  if (first || snap.availPageFile != g_panel->lastAvailPage) {
    SetDlgItemTextA(g_panel->window, kIdTotalPage, Size(snap.totalPageFile).c_str());
    SetDlgItemTextA(g_panel->window, kIdAvailPage, Size(snap.availPageFile).c_str());
    uint64_t used = snap.totalPageFile > snap.availPageFile ? snap.totalPageFile - snap.availPageFile : 0;
    SetWindowTextA(Item(kIdGauge1 + 1), FormatText(Lang("22").c_str(), {Size(snap.availPageFile), Size(used)}).c_str());
    SendMessageA(Item(kIdGauge1 + 1), kGaugeSetValue,
                 snap.totalPageFile ? static_cast<unsigned>(used * 100 / snap.totalPageFile) : 0, 0);
    g_panel->lastAvailPage = snap.availPageFile;
  }
  if (first || availMb != g_panel->lastAvailMb) {
    SetWindowTextA(g_panel->window, FormatText(Lang("24").c_str(), {availMb, percent, "%"}).c_str());
    int position = static_cast<int>(SendMessageA(Item(kIdFreeSlider), TBM_GETPOS, 0, 0));
    SetDlgItemTextA(g_panel->window, kIdFreeText, FormatText(Lang("21").c_str(), {position}).c_str());
    g_panel->lastAvailMb = availMb;
  }
  g_panel->shown = true;
}

void Uptime() {
  DWORD ms = GetTickCount();
  DWORD hours = ms / 3600000, rest = (ms / 1000) % 3600;
  auto two = [](DWORD v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  SetStatus(1, " Uptime - " + two(hours) + ":" + two(rest / 60) + ":" + two(rest % 60));
}

// ---- tabs -------------------------------------------------------------------------------------

void FillProcesses();

void ShowTab(int tab) {
  if (tab < 0 || tab >= kPanelTabs) tab = 0;
  g_panel->tab = tab;
  TabCtrl_SetCurSel(Item(kIdTab), tab);
  for (const auto& control : g_panel->controls) ShowWindow(control.second, control.first == tab ? SW_SHOW : SW_HIDE);
  if (tab == 3) {
    FillProcesses();
    SetStatus(0, FormatText(Lang("281").c_str(), {static_cast<int>(g_panel->processes.size())}));
  } else {
    SetStatus(0, Lang("115"));
  }
}

// ---- free -------------------------------------------------------------------------------------

void FreeCommand() {
  if (!g_panel->engine->Idle()) return;
  MemorySnapshot snap = Snapshot();
  EnableWindow(Item(kIdFree), FALSE);
  if (Options().ReadInt("Clipboard", 0) && OpenClipboard(g_panel->window)) {
    EmptyClipboard();
    CloseClipboard();
  }
  SendMessageA(Item(kIdGauge1 + 2), kGaugeSetValue, FreePercent(snap), 0);
  if (g_panel->engine->Start(FreeCommandAmount(g_panel->ini)) != StartResult::Started)
    EnableWindow(Item(kIdFree), TRUE);
}

void FreeToPercent(unsigned percent) {
  if (!g_panel->engine->Idle()) return;
  EnableWindow(Item(kIdFree), FALSE);
  if (g_panel->engine->Start(PercentAmount(Snapshot(), percent)) != StartResult::Started)
    EnableWindow(Item(kIdFree), TRUE);
}

// ---- processes and system information -----------------------------------------------------------

void AddRow(HWND list, int row, const std::vector<std::string>& cells) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<char*>(cells[0].c_str());
  int at = ListView_InsertItem(list, &item);
  for (size_t c = 1; c < cells.size(); ++c) ListView_SetItemText(list, at, static_cast<int>(c), const_cast<char*>(cells[c].c_str()));
}

void FillProcesses() {
  HWND list = Item(kIdProcessList);
  ListView_DeleteAllItems(list);
  g_panel->processes.clear();
  procs::EnableDebugPrivilege();
  procs::EnumerateProcesses(g_panel->processes);
  int row = 0;
  for (const procs::ProcessRecord& p : g_panel->processes) {
    if (p.pid == procs::kPseudoPid) continue;
    procs::ProcessDetails details = procs::QueryProcessDetails(p.pid);
    std::string path = details.opened ? details.path : Lang("1385");
    std::string memory = details.opened ? Size(details.workingSet) : Lang("1385");
    AddRow(list, row++, {" " + std::to_string(p.pid), p.name, p.title, path, memory});
  }
}

void EndSelectedProcess() {
  HWND list = Item(kIdProcessList);
  int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (row < 0) {
    MessageBoxA(g_panel->window, Lang("26").c_str(), Lang("27").c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  char pidText[32] = {};
  ListView_GetItemText(list, row, 0, pidText, sizeof pidText);
  const procs::ProcessRecord* record = procs::FindRecordByPid(g_panel->processes, static_cast<DWORD>(strtoul(pidText, nullptr, 10)));
  if (!record || procs::KillProcess(*record) != procs::EndResult::Terminated)
    MessageBoxA(g_panel->window, Lang("28").c_str(), "Quillmere", MB_OK | MB_ICONWARNING);
  Sleep(1000);
  FillProcesses();
}

// The system tab's rows: the facts of the suite's system pages without the
// processor identification, labelled with this program's keys ("476" is the
// format of the version row).
constexpr InfoRowSpec kPanelInfoRows[] = {
    {InfoItem::Product, "477", 0},
    {InfoItem::Version, "478", 0},
    {InfoItem::ProductId, "370", 0},
    {InfoItem::BuildLab, "1334", 0},
    {InfoItem::TotalMemory, "486", 0},
    {InfoItem::PhysicalMemory, "487", 0},
    {InfoItem::PageFile, "488", 0},
    {InfoItem::VirtualMemory, "1238", 0},
    {InfoItem::ProcessorCount, "479", 0},
    {InfoItem::ProcessorIdentifier, "480", 0},
    {InfoItem::Clock, "494", 0},
    {InfoItem::ProcessorLevel, "481", 0},
    {InfoItem::ProcessorRevision, "482", 0},
    {InfoItem::UserName, "483", 0},
    {InfoItem::ComputerName, "484", 0},
    {InfoItem::Language, "485", 0},
    {InfoItem::Keyboard, "1449", 0},
    {InfoItem::SystemValue, "1450", kSystemIdentifier},
    {InfoItem::SystemValue, "1451", kSystemBiosDate},
    {InfoItem::SystemValue, "1452", kSystemBiosVersion},
    {InfoItem::SystemValue, "1453", kVideoBiosDate},
    {InfoItem::SystemValue, "1454", kVideoBiosVersion},
    {InfoItem::PagingFiles, "1455", 0},
};

void FillSystemInfo() {
  HWND list = Item(kIdInfoList);
  ListView_DeleteAllItems(list);
  static const InfoRowKeys keys{kPanelInfoRows, sizeof kPanelInfoRows / sizeof kPanelInfoRows[0], "476"};
  InfoSources sources;  // no processor record: this program shows no processor features
  sources.clockHz = MeasureCpuClock();
  std::vector<InfoRow> rows = BuildInfoRows(keys, [](const char* key) { return Lang(key); }, sources);
  int row = 0;
  for (const InfoRow& r : rows) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = row++;
    item.pszText = const_cast<char*>(r.label.c_str());
    item.iImage = r.icon ? 0 : I_IMAGENONE;
    int at = ListView_InsertItem(list, &item);
    if (at >= 0) ListView_SetItemText(list, at, 1, const_cast<char*>(r.data.c_str()));
  }
}

// ---- boost shortcuts ---------------------------------------------------------------------------

void CreateBoost() {
  std::string path = ItemText(kIdBoostPath, MAX_PATH);
  if (path.empty()) {
    MessageBoxA(g_panel->window, Lang("153").c_str(), Lang("154").c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  char title[MAX_PATH] = {};
  GetFileTitleA(path.c_str(), title, sizeof title);
  int place = static_cast<int>(SendMessageA(Item(kIdBoostPlace), CB_GETCURSEL, 0, 0));
  char folder[MAX_PATH] = {};
  bool plus = IsDlgButtonChecked(g_panel->window, kIdBoostPlus) == BST_CHECKED;
  bool ok = SHGetSpecialFolderPathA(g_panel->window, folder, place == 1 ? CSIDL_STARTUP : CSIDL_DESKTOP, TRUE) != FALSE;
  std::string link = std::string(folder) + "\\" + title + (plus ? " [Boosted+].lnk" : " [Boosted].lnk");
  std::string arguments = "\"" + ItemText(kIdBoostNumber, 8) + " " + (plus ? "1" : "") + path + "\"";
  if (ok) {
    OleInitialize(nullptr);
    IShellLinkA* shellLink = nullptr;
    ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&shellLink)));
    if (ok) {
      shellLink->SetPath(ExePath("brissel.exe").c_str());
      shellLink->SetArguments(arguments.c_str());
      shellLink->SetDescription((std::string(title) + " - Boosted!").c_str());
      shellLink->SetIconLocation(path.c_str(), 0);
      IPersistFile* file = nullptr;
      ok = SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
      if (ok) {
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
  SetDlgItemTextA(g_panel->window, kIdBoostPath, "");
  SetDlgItemTextA(g_panel->window, kIdBoostNumber, "3");
  SendMessageA(Item(kIdBoostPlace), CB_SETCURSEL, 0, 0);
  MessageBoxA(g_panel->window, Lang("155").c_str(), Lang("156").c_str(), MB_OK | MB_ICONINFORMATION);
}

void BrowseBoost() {
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_panel->window;
  ofn.lpstrFilter = "All Files (*.*)\0*.*\0EXE Files (*.EXE)\0*.EXE\0COM Files (*.COM)\0*.COM\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(g_panel->window, kIdBoostPath, file);
}

// ---- speed test ---------------------------------------------------------------------------------

void UpdateSpeedTexts() {
  MemorySnapshot snap = SizingSnapshot();
  int percent = static_cast<int>(SendMessageA(Item(kIdSpeedSize), TBM_GETPOS, 0, 0));
  int reps = static_cast<int>(SendMessageA(Item(kIdSpeedReps), TBM_GETPOS, 0, 0));
  // The size the test will really use: a share too large for this process's
  // address space is cut to what one block can hold.
  long long mb = static_cast<long long>(SpeedTestSizeMb(snap, static_cast<unsigned>(percent)));
  if (uint64_t bytes = SpeedTestBufferBytes(snap, static_cast<unsigned>(percent)))
    mb = std::min<long long>(mb, static_cast<long long>(BytesToMb(bytes)));
  SetDlgItemTextA(g_panel->window, kIdSpeedRepsText, FormatText(Lang("58").c_str(), {reps}).c_str());
  SetDlgItemTextA(g_panel->window, kIdSpeedSizeText, FormatText(Lang("59").c_str(), {mb, percent, "%"}).c_str());
  SetDlgItemTextA(g_panel->window, kIdSpeedTotalText, FormatText(Lang("60").c_str(), {mb * reps}).c_str());
}

std::string TwoDecimals(double value) {
  long long hundredths = static_cast<long long>(value * 100 + 0.5);
  std::string fraction = std::to_string(hundredths % 100);
  return std::to_string(hundredths / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

void RunSpeed() {
  unsigned percent = static_cast<unsigned>(SendMessageA(Item(kIdSpeedSize), TBM_GETPOS, 0, 0));
  unsigned reps = static_cast<unsigned>(SendMessageA(Item(kIdSpeedReps), TBM_GETPOS, 0, 0));
  uint64_t bytes = SpeedTestBufferBytes(SizingSnapshot(), percent);
  if (!bytes) {
    MessageBoxA(g_panel->window, Lang("163").c_str(), Lang("156").c_str(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (MessageBoxA(g_panel->window, Lang("164").c_str(), Lang("154").c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  HWND progress = Item(kIdSpeedProgress);
  SendMessageA(progress, PBM_SETRANGE32, 0, 6 * reps + 1);
  SendMessageA(progress, PBM_SETPOS, 1, 0);
  for (int i = 0; i < kSpeedTests; ++i) SetDlgItemTextA(g_panel->window, kIdSpeedResult1 + i, "---");
  for (const auto& control : g_panel->controls)
    if (control.first == 2) EnableWindow(control.second, FALSE);
  SpeedTestHooks hooks;
  static const char* const testKeys[] = {"157", "158", "159", "160", "161", "162"};
  hooks.onTest = [](int test) { SetStatus(0, Lang(testKeys[test])); };
  hooks.onStep = [progress](int, unsigned) { SendMessageA(progress, PBM_DELTAPOS, 1, 0); };
  SpeedTestResult result = RunSpeedTest(bytes, reps, hooks);
  for (const auto& control : g_panel->controls)
    if (control.first == 2) EnableWindow(control.second, TRUE);
  if (result.outcome == SpeedOutcome::NoMemory) {
    SendMessageA(progress, PBM_SETPOS, 0, 0);
    SetStatus(0, Lang("115"));
    MessageBoxA(g_panel->window, Lang("166").c_str(), Lang("171").c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  for (int i = 0; i < kSpeedTests; ++i)
    SetDlgItemTextA(g_panel->window, kIdSpeedResult1 + i, TwoDecimals(result.rates[i]).c_str());
  SetStatus(0, FormatText(Lang("61").c_str(), {TwoDecimals(result.score)}));
}

// ---- menus ---------------------------------------------------------------------------------------

void BuildMenus() {
  HMENU bar = CreateMenu();
  auto popup = [&](const char* key, const char* banner, std::initializer_list<std::pair<int, std::string>> items,
                   UINT extra = 0) {
    HMENU menu = CreatePopupMenu();
    for (const auto& item : items) {
      if (item.first == 0) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      else AppendMenuA(menu, MF_STRING, item.first, item.second.c_str());
    }
    AppendMenuA(bar, MF_POPUP | MF_STRING | extra, reinterpret_cast<UINT_PTR>(menu), Lang(key).c_str());
    if (ApplyMenuLook(menu, banner)) g_panel->looked.push_back(menu);
    return menu;
  };
  popup("116", "File", {{kCmdNotepad, Lang("117")}, {kCmdOpenFile, Lang("118")}, {kCmdClose, Lang("119")}});
  popup("120", "Tools", {{4003, Lang("121")}, {4004, Lang("122")}, {4006, Lang("123")}, {4005, Lang("124")},
                            {4007, Lang("125")}, {4032, Lang("295")}});
  MemorySnapshot snap = Snapshot();
  HMENU optimize = CreatePopupMenu();
  for (unsigned i = 0; i < 10; ++i)
    AppendMenuA(optimize, MF_STRING, kPanelPercentFirstId + i, PercentMenuLabel(snap, (i + 1) * 10).c_str());
  AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(optimize), Lang("126").c_str());
  if (ApplyMenuLook(optimize, "Optimize")) g_panel->looked.push_back(optimize);
  HMENU options = popup("127", "Options",
                        {{kCmdLanguage, "&Language\tCtrl+L"}, {0, ""}, {4009, Lang("128")}, {4010, Lang("129")},
                         {kCmdToggleSize, Lang("291")}, {kCmdTogglePosition, Lang("292")}, {0, ""},
                         {kCmdTransparency, Lang("293")}});
  CheckMenuItem(options, kCmdToggleSize, WindowSettings().ReadInt("Size", 0) ? MF_CHECKED : MF_UNCHECKED);
  CheckMenuItem(options, kCmdTogglePosition, WindowSettings().ReadInt("Position", 0) ? MF_CHECKED : MF_UNCHECKED);
  popup("130", "Help", {{4011, Lang("131")}, {4012, Lang("132")}, {4015, Lang("134")}, {4016, Lang("135")},
                           {4017, Lang("136")}, {4018, Lang("137")}},
        MF_RIGHTJUSTIFY);
  g_panel->menuBar = bar;
  SetMenu(g_panel->window, bar);
}

void ShowHelp(int topic) {
  char name[260];
  lang::HelpFileName(g_panel->lng.c_str(), name);
  std::string path = g_panel->config.ownFolder + "\\help\\" + name;
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  static win::Library library("hhctrl.ocx");
  DWORD error = ERROR_SUCCESS;
  if (!name[0] || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) error = ERROR_FILE_NOT_FOUND;
  else if (!library) error = ERROR_MOD_NOT_FOUND;
  auto help = library ? library.proc<HtmlHelpFn>("HtmlHelpA") : nullptr;
  if (error == ERROR_SUCCESS && !help) error = ERROR_PROC_NOT_FOUND;
  if (error == ERROR_SUCCESS && help(g_panel->window, path.c_str(), 15, static_cast<DWORD_PTR>(topic))) return;
  if (error == ERROR_SUCCESS) error = ERROR_NOT_FOUND;  // the file lacks the topic
  TellStartFailure(path, error);
}

void ToggleWindowKey(const char* key, int command) {
  bool on = WindowSettings().Toggle(key);
  CheckMenuItem(g_panel->menuBar, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void Command(int id, int code) {
  if (unsigned p = PercentOfCommand(id, kPanelPercentFirstId)) return FreeToPercent(p);
  if (id >= kIdCheckFirst && id < kIdCheckFirst + kChecks && code == BN_CLICKED) {
    int i = id - kIdCheckFirst;
    Options().WriteText(kCheckOptions[i], IsDlgButtonChecked(g_panel->window, id) == BST_CHECKED ? "1" : "0");
    if (i == 0) {
      ApplyAutostart();
      if (IsDlgButtonChecked(g_panel->window, id) != BST_CHECKED) TrayAutostartOffEverywhere();
      ShowAutostart();
    }
    if (i == 8) ApplyOnTop();
    if (i == 10) ApplySaver();
    return;
  }
  if (id >= kIdHotKey1 && id < kIdHotKey1 + 3 && code == EN_CHANGE) {
    UpdateHotKeyNote();
    return;
  }
  if (id >= kIdPriority0 && id < kIdPriority0 + 4 && code == BN_CLICKED) {
    Options().WriteInt("Priority", id - kIdPriority0);
    return;
  }
  if (id >= kIdAuto0 && id < kIdAuto0 + 3 && code == BN_CLICKED) {
    Options().WriteInt("Auto", id - kIdAuto0);
    EnableAutoFields();
    return;
  }
  switch (id) {
    case IDOK:
    case IDCANCEL:
    case kCmdClose: ClosePanel(); return;
    case kIdFree: FreeCommand(); return;
    case kIdSpeedStart: RunSpeed(); return;
    case kIdEndProcess: EndSelectedProcess(); return;
    case kIdProcessRefresh: FillProcesses(); return;
    case kIdInfoRefresh: FillSystemInfo(); return;
    case kIdBoostCreate: CreateBoost(); return;
    case kIdBoostBrowse: BrowseBoost(); return;
    case kIdFreeingReset: ResetFreeing(); return;
    case kIdGeneralReset: ResetGeneral(); return;
    case kIdWebSite:
    case 4016: OpenWithShell("https://tidemark.example.org/"); return;
    case kIdMail:
    case 4017: OpenWithShell("mailto:support@tidemark.example.org"); return;
    case kCmdNotepad: Start("notepad.exe", ""); return;
    case kCmdOpenFile: {
      char file[MAX_PATH] = {};
      OPENFILENAMEA ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.hwndOwner = g_panel->window;
      ofn.lpstrFilter = "All Files (*.*)\0*.*\0";
      ofn.lpstrFile = file;
      ofn.nMaxFile = sizeof file;
      if (GetOpenFileNameA(&ofn)) Start("notepad.exe", "\"" + std::string(file) + "\"");
      return;
    }
    case kCmdLanguage: Start(ExePath("language.exe"), ""); return;
    case 4003: ShowTab(0); return;
    case 4004: ShowTab(1); return;
    case 4006: ShowTab(2); return;
    case 4005: ShowTab(3); return;
    case 4007: ShowTab(4); return;
    case 4032: ShowTab(7); return;
    case 4009: ShowTab(5); return;
    case 4010: ShowTab(6); return;
    case 4018: ShowTab(8); return;
    case 4011: ShowHelp(1); return;
    case 4012: ShowHelp(4); return;
    case 4015: ShowHelp(3); return;
    case kCmdToggleSize: ToggleWindowKey("Size", kCmdToggleSize); return;
    case kCmdTogglePosition: ToggleWindowKey("Position", kCmdTogglePosition); return;
    case kCmdTransparency: {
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
      return;
    }
  }
}

// ---- building the window ---------------------------------------------------------------------------

// Group boxes draw their frame and caption only, and the dialog does not paint
// below its children: their inside is filled here with the tab page's colour,
// around the controls that stand inside them.
WNDPROC g_buttonProc = nullptr;
LRESULT CALLBACK GroupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND && g_buttonProc) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    RECT inside, self;
    GetClientRect(box, &inside);
    GetWindowRect(box, &self);
    int saved = SaveDC(dc);
    for (HWND other = GetWindow(GetParent(box), GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
      RECT rc, common;
      if (other == box || !IsWindowVisible(other)) continue;
      GetWindowRect(other, &rc);
      if (!IntersectRect(&common, &rc, &self) || !EqualRect(&common, &rc)) continue;  // only what stands inside
      MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rc), 2);
      ExcludeClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
    }
    FillRect(dc, &inside, GetSysColorBrush(COLOR_WINDOW));
    RestoreDC(dc, saved);
    return 1;
  }
  return CallWindowProcA(g_buttonProc, box, message, wParam, lParam);
}

Growth GrowthOf(int id) {
  if (id >= kIdCheckFirst && id < kIdCheckFirst + kChecks) return CheckGrowth(id - kIdCheckFirst);
  for (const Growth& growth : kGrowth)
    if (growth.id == id) return growth;
  return Growth{};
}

RECT DialogRect(int x, int y, int w, int h) {
  RECT rc{x, y, x + w, y + h};
  MapDialogRect(g_panel->window, &rc);
  return rc;
}

HWND AddControl(int tab, const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id) {
  RECT rc = DialogRect(x, y, w, h);
  bool group = lstrcmpiA(cls, "BUTTON") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX;
  HWND control = CreateWindowExA(0, cls, text.c_str(), style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                 g_panel->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 g_panel->config.instance, nullptr);
  if (!control) return nullptr;
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_panel->fonts.normal()), FALSE);
  if (tab >= 0) g_panel->controls.push_back({tab, control});
  if (group) {
    WNDPROC previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc)));
    if (!g_buttonProc) g_buttonProc = previous;
  }
  Growth growth = GrowthOf(id);
  if (growth.id) g_panel->placed.push_back({control, rc, growth});
  return control;
}

void BuildControls() {
  HWND tabs = AddControl(-1, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 4, 4, 242, 206, kIdTab);
  // The tab control does not own its image list: the panel destroys it after the window.
  g_panel->tabImages = ImageList_LoadImageA(g_panel->config.instance, MAKEINTRESOURCEA(kTabImages), 17, 0, kImageKey,
                                            IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (g_panel->tabImages) TabCtrl_SetImageList(tabs, g_panel->tabImages);
  for (int i = 0; i < kPanelTabs; ++i) {
    std::string label = Lang(kTabKeys[i]);
    TCITEMA item{};
    item.mask = TCIF_TEXT | (g_panel->tabImages ? TCIF_IMAGE : 0);
    item.pszText = const_cast<char*>(label.c_str());
    item.iImage = i;
    TabCtrl_InsertItem(tabs, i, &item);
  }
  for (const ControlDef& def : kControls) AddControl(def.tab, def.cls, TextOf(def.text), def.style, def.x, def.y, def.w, def.h, def.id);
  for (int i = 0; i < kChecks; ++i) AddControl(6, "BUTTON", TextOf(kCheckKeys[i]), kCheck, 17, 26 + 12 * i, 215, 10, kIdCheckFirst + i);
  for (int id : {1098, 1099}) SendMessageA(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(g_panel->fonts.bold()), FALSE);
  if (RegisterMonitorClasses(g_panel->config.instance)) {
    for (const MonitorDef& def : kMonitors) {
      std::string caption = def.caption[0] == '-' ? "Caption" : TextOf(def.caption);
      HWND control = AddControl(def.tab, def.cls, caption, WS_CHILD, def.x, def.y, def.w, def.h, def.id);
      if (control && def.cls == kGaugeBarClass) SendMessageA(control, kGaugeSetColour, 0, static_cast<LPARAM>(def.colour));
    }
  }
  SendMessageA(Item(kIdFreeSlider), TBM_SETRANGE, TRUE, MAKELPARAM(0, 128));
  SendMessageA(Item(kIdFreeSlider), TBM_SETPAGESIZE, 0, 10);
  SendMessageA(Item(kIdSpeedSize), TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(Item(kIdSpeedSize), TBM_SETPAGESIZE, 0, 10);
  SendMessageA(Item(kIdSpeedSize), TBM_SETPOS, TRUE, 30);
  SendMessageA(Item(kIdSpeedReps), TBM_SETRANGE, TRUE, MAKELPARAM(1, 10));
  SendMessageA(Item(kIdSpeedReps), TBM_SETPAGESIZE, 0, 1);
  SendMessageA(Item(kIdSpeedReps), TBM_SETPOS, TRUE, 4);
  for (int id : {static_cast<int>(kIdHotKey1), kIdHotKey1 + 1, kIdHotKey1 + 2}) SendMessageA(Item(id), EM_LIMITTEXT, 1, 0);
  for (const char* key : {"146", "147"}) SendMessageA(Item(kIdBoostPlace), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Lang(key).c_str()));
  SendMessageA(Item(kIdBoostPlace), CB_SETCURSEL, 0, 0);
  for (const char* key : {"148", "149", "150", "151", "152"}) SendMessageA(Item(kIdTabsel), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Lang(key).c_str()));

  HWND processes = Item(kIdProcessList);
  ListView_SetExtendedListViewStyle(processes, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const std::pair<const char*, int> columns[] = {{"33", 50}, {"34", 90}, {"23", 90}, {"400", 150}, {"35", 70}};
  int c = 0;
  for (const auto& column : columns) {
    std::string text = Lang(column.first);
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = column.second;
    col.pszText = const_cast<char*>(text.c_str());
    ListView_InsertColumn(processes, c++, &col);
  }
  HWND info = Item(kIdInfoList);
  ListView_SetExtendedListViewStyle(info, LVS_EX_FULLROWSELECT);
  // The list owns its image list and destroys it with itself.
  if (HIMAGELIST rowImages = ImageList_LoadImageA(g_panel->config.instance, MAKEINTRESOURCEA(kInfoImages), 25, 0,
                                                  kImageKey, IMAGE_BITMAP, LR_CREATEDIBSECTION))
    ListView_SetImageList(info, rowImages, LVSIL_SMALL);
  const std::pair<const char*, int> infoColumns[] = {{"name", 170}, {"data", 300}};
  c = 0;
  for (const auto& column : infoColumns) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = column.second;
    col.pszText = const_cast<char*>(column.first);
    ListView_InsertColumn(info, c++, &col);
  }
  // The controls stand where the smallest window puts them; Layout moves them from there.
  RECT client;
  GetClientRect(g_panel->window, &client);
  g_panel->baseClient = SIZE{client.right, client.bottom};
  g_panel->based = true;
}

void Layout() {
  RECT client;
  GetClientRect(g_panel->window, &client);
  HWND status = Item(kIdStatus);
  SendMessageA(status, WM_SIZE, 0, 0);
  RECT bar;
  GetWindowRect(status, &bar);
  int statusHeight = bar.bottom - bar.top;
  SetWindowPos(Item(kIdTab), HWND_BOTTOM, 6, 6, client.right - 12, client.bottom - statusHeight - 12, SWP_NOACTIVATE);
  if (!g_panel->based || g_panel->placed.empty()) return;
  int dx = std::max<int>(0, client.right - g_panel->baseClient.cx);
  int dy = std::max<int>(0, client.bottom - g_panel->baseClient.cy);
  auto share = [](int growth, double twelfths) { return static_cast<int>(growth * twelfths / 12.0); };
  HDWP batch = BeginDeferWindowPos(static_cast<int>(g_panel->placed.size()));
  for (const Panel::Placed& p : g_panel->placed) {
    const Growth& g = p.growth;
    int x = p.base.left + share(dx, g.moveX), y = p.base.top + share(dy, g.moveY);
    int w = p.base.right - p.base.left + share(dx, g.growW), h = p.base.bottom - p.base.top + share(dy, g.growH);
    if (batch) batch = DeferWindowPos(batch, p.window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    else SetWindowPos(p.window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) EndDeferWindowPos(batch);
  RedrawWindow(g_panel->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void PlaceWindow() {
  RECT rc;
  GetWindowRect(g_panel->window, &rc);
  g_panel->minimum = SIZE{rc.right - rc.left, rc.bottom - rc.top};
  SettingsSection window = WindowSettings();
  int width = g_panel->minimum.cx, height = g_panel->minimum.cy;
  if (window.ReadInt("Size", 0)) {
    width = std::max<int>(width, window.ReadInt("Right", width));
    height = std::max<int>(height, window.ReadInt("Bottom", height));
  }
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int left = work.left + (work.right - work.left - width) / 2;
  int top = work.top + (work.bottom - work.top - height) / 2;
  if (window.ReadInt("Position", 0)) {
    left = window.ReadInt("Left", left);
    top = window.ReadInt("Top", top);
  }
  SetWindowPos(g_panel->window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Initialise() {
  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                g_panel->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdStatus)),
                                g_panel->config.instance, nullptr);
  int parts[] = {250, 500};
  SendMessageA(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  SetStatus(0, Lang("115"));
  TransparencyDialogConfig opacity;
  opacity.target = g_panel->window;
  opacity.settingsFile = g_panel->ini.c_str();
  opacity.section = "WINDOW";
  opacity.startDefault = 93;
  ApplyStoredTransparency(opacity);
  FontRuleConfig fontRule;
  fontRule.settingsFile = g_panel->ini.c_str();
  g_panel->fonts = MakeUiFonts(status, fontRule);
  BuildMenus();
  BuildControls();
  PlaceWindow();
  Layout();
  LoadOptions();
  FillSystemInfo();
  ApplyOnTop();
  SettingsSection options = Options();
  if (options.ReadInt("Free", 0) == 0) options.WriteText("Free", "1");
  SendMessageA(Item(kIdFreeSlider), TBM_SETPOS, TRUE, options.ReadInt("Free", 1));
  RestartLiveTimer();
  if (g_panel->config.startTimers) SetTimer(g_panel->window, kTimerUptime, 1000, nullptr);
  Uptime();
  ApplyAutostart();
  ShowAutostart();
  BOOL active = TRUE;
  if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) {
    g_panel->saverWasActive = active;
    g_panel->saverKnown = true;
  }
  ApplySaver();
  Refresh();
  UpdateSpeedTexts();
  SendMessageA(Item(kIdGauge1 + 2), kGaugeSetValue, FreePercent(Snapshot()), 0);
  if (options.ReadInt("Freestart", 0)) {
    EnableWindow(Item(kIdFree), FALSE);
    if (g_panel->engine->Start(kFreeAtStartAmount) != StartResult::Started) EnableWindow(Item(kIdFree), TRUE);
  }
  ShowTab(StartTab(g_panel->config.commandLine, options.ReadInt("Tabsel", 0)));
}

void SavePlacement() {
  SettingsSection window = WindowSettings();
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(g_panel->window, &placement);
  if (IsZoomed(g_panel->window)) {
    window.WriteText("ShowMaximized", "1");
    window.WriteText("Right", "460");
    window.WriteText("Bottom", "512");
    window.WriteText("Left", "");
    window.WriteText("Top", "");
    return;
  }
  RECT rc;
  GetWindowRect(g_panel->window, &rc);
  window.WriteText("ShowMaximized", "0");
  window.WriteInt("Left", rc.left);
  window.WriteInt("Top", rc.top);
  window.WriteInt("Right", rc.right - rc.left);
  window.WriteInt("Bottom", rc.bottom - rc.top);
}

// Reads the colour of the tab control's body from a picture of the control
// itself (a theme or the classic look decide it), just inside the body's
// lower left corner, where no tab and no border is drawn.
void MeasureTabBody() {
  COLORREF colour = CLR_INVALID;
  HWND tabs = GetDlgItem(g_panel->window, kIdTab);
  RECT client{};
  if (tabs && GetClientRect(tabs, &client) && client.right > 8 && client.bottom > 8) {
    RECT body = client;
    TabCtrl_AdjustRect(tabs, FALSE, &body);
    win::ScreenDc screen;
    win::MemoryDc dc(screen.get());
    win::GdiObject<HBITMAP> picture(CreateCompatibleBitmap(screen.get(), client.right, client.bottom));
    if (dc.get() && picture.get()) {
      win::Selection into(dc.get(), picture.get());
      FillRect(dc.get(), &client, GetSysColorBrush(COLOR_BTNFACE));
      SendMessageA(tabs, WM_PRINT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT | PRF_ERASEBKGND | PRF_NONCLIENT);
      colour = GetPixel(dc.get(), body.left + 2, body.bottom - 3);
    }
  }
  if (colour == CLR_INVALID) colour = GetSysColor(COLOR_WINDOW);
  g_panel->bodyColour = colour;
  g_panel->bodyBrush = win::GdiObject<HBRUSH>(CreateSolidBrush(colour));
}

INT_PTR CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_panel->window = window;
    Initialise();
    return TRUE;
  }
  if (!g_panel || g_panel->window != window) return FALSE;
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      ClosePanel();
      return TRUE;
    case WM_TIMER:
      if (wParam == kTimerLive) Refresh();
      else if (wParam == kTimerUptime) Uptime();
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->idFrom == kIdTab && header->code == TCN_SELCHANGE) ShowTab(TabCtrl_GetCurSel(Item(kIdTab)));
      return TRUE;
    }
    case WM_HSCROLL: {
      HWND bar = reinterpret_cast<HWND>(lParam);
      if (bar == Item(kIdFreeSlider)) {
        int position = static_cast<int>(SendMessageA(bar, TBM_GETPOS, 0, 0));
        Options().WriteInt("Free", position);
        SetDlgItemTextA(window, kIdFreeText, FormatText(Lang("21").c_str(), {position}).c_str());
      } else if (bar == Item(kIdSpeedSize) || bar == Item(kIdSpeedReps)) {
        UpdateSpeedTexts();
      }
      return TRUE;
    }
    case WM_MENUSELECT: {
      UINT id = LOWORD(wParam), flags = HIWORD(wParam);
      bool command = !(flags & (MF_POPUP | MF_SEPARATOR)) && !(flags == 0xFFFF && !lParam) && id;
      if (flags & MF_SYSMENU) SetStatus(0, flags == 0xFFFF ? Lang("115") : Lang("10072"));
      else SetStatus(0, command ? Lang(std::to_string(id).c_str()) : Lang("115"));
      return TRUE;
    }
    case WM_MEASUREITEM:
      SetWindowLongPtrA(window, DWLP_MSGRESULT, MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)));
      return TRUE;
    case WM_DRAWITEM:
      SetWindowLongPtrA(window, DWLP_MSGRESULT, DrawMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Labels, check boxes and radio buttons stand on the tab's body.
      char cls[16] = {};
      GetClassNameA(reinterpret_cast<HWND>(lParam), cls, sizeof cls);
      if (lstrcmpiA(cls, "Edit") == 0) return FALSE;
      if (!g_panel->bodyBrush) MeasureTabBody();
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, g_panel->bodyColour);
      return reinterpret_cast<INT_PTR>(g_panel->bodyBrush.get());
    }
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      g_panel->bodyBrush = win::GdiObject<HBRUSH>();  // measured again at the next paint
      break;
    case WM_HELP:
      ShowHelp(kHelpTopics[g_panel->tab]);
      return TRUE;
    case WM_SIZE:
      Layout();
      return TRUE;
    case WM_ENTERSIZEMOVE:
      // A drag starts from where the window stands.
      GetWindowRect(window, &g_panel->lastMove);
      return FALSE;
    case WM_MOVING: {
      if (!Options().ReadInt("Magnet", 0)) return FALSE;
      auto* proposed = reinterpret_cast<RECT*>(lParam);
      RECT work;
      if (!proposed || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return FALSE;
      *proposed = SnapRect(work, g_panel->lastMove, *proposed);
      g_panel->lastMove = *proposed;
      SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (g_panel->minimum.cx) {
        info->ptMinTrackSize.x = g_panel->minimum.cx;
        info->ptMinTrackSize.y = g_panel->minimum.cy;
      }
      return TRUE;
    }
  }
  return FALSE;
}

// The engine's hooks run on the worker: the status line and the Free button
// are set through messages the window's thread handles.
EngineHooks PanelHooks() {
  EngineHooks hooks;
  if (g_panel->config.snapshot) hooks.snapshot = g_panel->config.snapshot;
  hooks.onStart = [] { SetDlgItemTextA(g_panel->window, kIdRunStatus, Lang("172").c_str()); };
  hooks.onFinished = [](bool) {
    // What the run really claimed and gave back, on the tab and in the status
    // bar (a run from the Optimize menu may start on any tab).
    std::string done = FormatText(Lang("571").c_str(), {Size(g_panel->engine->LastRunTaken())});
    SetDlgItemTextA(g_panel->window, kIdRunStatus, done.c_str());
    SetStatus(0, done);
    EnableWindow(Item(kIdFree), TRUE);
  };
  return hooks;
}

}  // namespace

bool TrayProgramPresent(const std::string& folder) {
  return Exists(folder + "\\traylet.exe") || Exists(folder + "\\tidemarkpro.exe");
}

int StartTab(const std::string& commandLine, int tabsel) {
  size_t start = commandLine.find_first_not_of(" \t");
  if (start != std::string::npos) {
    size_t end = commandLine.find_last_not_of(" \t");
    std::string text = commandLine.substr(start, end - start + 1);
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '8') return text[0] - '0';
    return 0;  // a number outside 0 to 8 (or no number): the first tab
  }
  return tabsel >= 0 && tabsel < kPanelTabs ? tabsel : 0;
}

HWND OpenPanel(const PanelConfig& config) {
  ClosePanel();
  auto panel = std::make_unique<Panel>();
  panel->config = config;
  panel->ini = SettingsPathIn(config.ownFolder);
  panel->lng = config.ownFolder + "\\Lang\\default.lng";
  g_panel = panel.release();
  g_panel->engine = std::make_unique<FreeingEngine>(g_panel->ini, EngineCopy::ControlPanel, PanelHooks());
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefDlgProcA;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = config.instance;
  wc.hIcon = LoadIconA(config.instance, MAKEINTRESOURCEA(kAppIcon));
  wc.hIconSm = static_cast<HICON>(LoadImageA(config.instance, MAKEINTRESOURCEA(kAppIcon), IMAGE_ICON, 16, 16, 0));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kPanelClass;
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (!RegisterClassExA(&wc) && !GetClassInfoExA(config.instance, kPanelClass, &existing)) {
    ClosePanel();
    return nullptr;
  }
  HWND window = CreateDialogParamA(config.instance, MAKEINTRESOURCEA(kDialogTemplate), nullptr, PanelProc, 0);
  if (!window) {
    ClosePanel();
    return nullptr;
  }
  ShowWindow(window, WindowSettings().ReadInt("ShowMaximized", 0) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return window;
}

void ClosePanel() {
  if (!g_panel) return;
  HWND window = g_panel->window;
  if (window && IsWindow(window)) {
    SettingsSection options = Options();
    const std::pair<const char*, int> edits[] = {
        {"Interval", kIdInterval}, {"Reach", kIdReach}, {"Refresh", kIdRefresh}, {"Try", kIdTry}, {"Passes", kIdPasses}};
    for (const auto& edit : edits) options.WriteText(edit.first, ItemText(edit.second, 8).c_str());
    options.WriteInt("Tabsel", static_cast<int>(SendMessageA(Item(kIdTabsel), CB_GETCURSEL, 0, 0)));
    // The hot-key letters are stored only when they are three distinct letters
    // or digits; anything else keeps the stored ones.
    HotKeyLetters letters{};
    std::string typed = ItemText(kIdHotKey1, 1) + ItemText(kIdHotKey1 + 1, 1) + ItemText(kIdHotKey1 + 2, 1);
    if (ParseHotKeyLetters(typed, letters))
      SettingsSection(g_panel->ini, "OPTIONS").WriteText("HotKeys", std::string(letters.begin(), letters.end()).c_str());
    KillTimer(window, kTimerLive);
    KillTimer(window, kTimerUptime);
    if (HWND tray = FindWindowA(kTrayClass, nullptr)) PostMessageA(tray, kTrayReload, 0, 0);
    SavePlacement();
    if (g_panel->saverKnown) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, g_panel->saverWasActive, nullptr, 0);
    // The worker sets the window's controls: let it end while this thread still
    // answers its messages.
    // A WM_QUIT met meanwhile (the hub posts one to a panel it replaces) is
    // kept and posted again afterwards, so the program's own loop ends.
    g_panel->engine->RequestStop();
    bool quit = false;
    int quitCode = 0;
    while (!g_panel->engine->Idle()) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          quit = true;
          quitCode = static_cast<int>(message.wParam);
          continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      Sleep(5);
    }
    if (quit) PostQuitMessage(quitCode);
    SetMenu(window, nullptr);
    DestroyWindow(window);
  }
  if (g_panel->tabImages) ImageList_Destroy(g_panel->tabImages);
  for (HMENU menu : g_panel->looked) FreeMenuRecords(menu);
  if (g_panel->menuBar) DestroyMenu(g_panel->menuBar);
  bool quit = g_panel->ownsLoop;
  delete g_panel;
  g_panel = nullptr;
  if (quit) PostQuitMessage(0);
}

int RunPanel(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, 0x42FF};
  InitCommonControlsEx(&controls);
  char path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string exe(path, n < sizeof path ? n : 0);
  PanelConfig config;
  config.instance = instance;
  config.ownFolder = exe.substr(0, exe.find_last_of('\\'));
  if (!TrayProgramPresent(config.ownFolder)) return 0;
  if (HWND running = FindWindowA(kPanelClass, nullptr)) {
    SetForegroundWindow(running);
    return 0;
  }
  const char* line = GetCommandLineA();
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  config.commandLine = line;
  HWND window = OpenPanel(config);
  if (!window) return 0;
  g_panel->ownsLoop = true;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (g_panel && IsDialogMessageA(g_panel->window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

int CurrentTab() { return g_panel ? g_panel->tab : -1; }
void RefreshOnce() {
  if (g_panel) Refresh();
}
bool PanelEngineIdle() { return !g_panel || g_panel->engine->Idle(); }

}  // namespace memopt
