// The memory optimizer's control panel: a dialog window of class "Lumbra"
// with nine tabs, the monitor controls, the Free command on the freeing
// engine, the options shared with the tray and its hot-key letters.
#pragma once

#include <windows.h>

#include <string>

#include "memopt/memory.h"
#include "memopt/tray_rules.h"

namespace memopt {

constexpr char kPanelClass[] = "Lumbra";
constexpr char kTrayClass[] = "TidemarkProWndClass";
constexpr UINT kTrayReload = WM_USER + 22;  // 1046: tells the tray to read the settings again
constexpr int kPanelTabs = 9;

// The tabs in their order on the tab strip.
enum PanelTab : int {
  kMonitorTab = 0,
  kFreeTab,
  kSpeedTab,
  kProcessesTab,
  kBoostTab,
  kFreeingOptionsTab,
  kGeneralOptionsTab,
  kSystemTab,
  kAboutTab,
};

// Control ids of the panel (children of the dialog).
enum PanelId : int {
  kIdTab = 1000,
  kIdStatus = 1001,
  kIdGauge1 = 1011,  // ..1015
  kIdEllipse = 1016,
  kIdGraphic = 1017,
  kIdEqua = 1018,
  kIdTotalPhysLabel = 1020,
  kIdAvailPhysLabel = 1021,
  kIdTotalPageLabel = 1022,
  kIdAvailPageLabel = 1023,
  kIdTotalPhys = 1024,
  kIdAvailPhys = 1025,
  kIdTotalPage = 1026,
  kIdAvailPage = 1027,
  kIdRefreshLabel = 1028,
  kIdRefresh = 1029,
  kIdFreeSlider = 1030,
  kIdFreeText = 1031,
  kIdRunStatus = 1032,
  kIdFree = 1033,
  kIdPassesLabel = 1034,
  kIdPasses = 1035,
  kIdPhysicalBarLabel = 1036,
  kIdPageBarLabel = 1037,
  kIdSpeedSize = 1040,
  kIdSpeedReps = 1041,
  kIdSpeedRepsText = 1042,
  kIdSpeedSizeText = 1043,
  kIdSpeedTotalText = 1044,
  kIdSpeedStart = 1045,
  kIdSpeedProgress = 1046,
  kIdSpeedResult1 = 1047,  // ..1052: the first column, then the second
  kIdSpeedColumn1 = 1053,  // the headings of the two result columns
  kIdSpeedColumn2 = 1054,
  kIdSpeedRow1 = 1055,  // ..1057: the names of the three result rows
  kIdProcessList = 1060,
  kIdEndProcess = 1061,
  kIdProcessRefresh = 1062,
  kIdBoostPathLabel = 1070,
  kIdBoostPath = 1071,
  kIdBoostBrowse = 1072,
  kIdBoostNumberLabel = 1073,
  kIdBoostNumber = 1074,
  kIdBoostPlace = 1075,
  kIdBoostPlus = 1076,
  kIdBoostCreate = 1077,
  kIdBoostPlaceLabel = 1078,
  kIdPriority0 = 1080,  // ..1083
  kIdAuto0 = 1084,      // ..1086
  kIdInterval = 1087,
  kIdIntervalLabel = 1088,
  kIdReach = 1089,
  kIdReachLabel = 1090,
  kIdTry = 1091,
  kIdTryLabel = 1092,
  kIdHotKeyLabel = 1093,
  kIdHotKey1 = 1094,  // ..1096
  kIdFreeingReset = 1097,
  kIdPriorityGroup = 1098,
  kIdAutoGroup = 1099,
  kIdCheckFirst = 1100,  // ..1110, one per on/off option
  kIdTabsel = 1111,
  kIdTabselLabel = 1112,
  kIdGeneralReset = 1113,
  kIdHotKeyNote = 1114,
  kIdInfoList = 1120,
  kIdInfoRefresh = 1121,
  kIdAboutText = 1130,
  kIdWebSite = 1131,
  kIdMail = 1132,
};

// Menu commands.
enum PanelCommand : int {
  kCmdNotepad = 4000,
  kCmdOpenFile = 4001,
  kCmdClose = 4002,
  kCmdShowMonitor = 4003,
  kCmdShowFree = 4004,
  kCmdShowProcesses = 4005,
  kCmdShowSpeed = 4006,
  kCmdShowBoost = 4007,
  kCmdLanguage = 4008,
  kCmdShowFreeingOptions = 4009,
  kCmdShowGeneralOptions = 4010,
  kCmdHelpContents = 4011,
  kCmdHelpIndex = 4012,
  kCmdHelpHowTo = 4015,
  kCmdWebSite = 4016,
  kCmdMail = 4017,
  kCmdShowAbout = 4018,
  kCmdToggleSize = 4029,
  kCmdTogglePosition = 4030,
  kCmdTransparency = 4031,
  kCmdShowSystem = 4032,
};

struct PanelConfig {
  HINSTANCE instance = nullptr;  // holds dialog 100, IDD_TRANSPARENT, icon 2999
  std::string ownFolder;         // tdmk\ (no trailing backslash)
  std::string commandLine;       // the text after the program name: a tab number
  SnapshotSource snapshot;       // default: the system's figures
  AltGrCharacter altGr;          // default: the active keyboard layout
  bool startTimers = true;
};


// Whether the control panel may start from `folder`: the tray program stands there.
bool TrayProgramPresent(const std::string& folder);

// The start tab: a command-line number 0 to 8, else "Options"/"Tabsel" (0 to
// 8), else the first tab.
int StartTab(const std::string& commandLine, int tabsel);

// Opens the panel window (modeless; the program runs its own loop). Null when
// it cannot be made.
HWND OpenPanel(const PanelConfig& config);
// The closing path of the window: saves the edits, hot-key letters, start tab
// and placement, tells the tray, and destroys the window.
void ClosePanel();
// Runs the program: start rule, single instance, window, message loop.
int RunPanel(HINSTANCE instance);

// For tests: the tab shown, runs the live-value timer once, the engine state.
int CurrentTab();
void RefreshOnce();
bool PanelEngineIdle();

}  // namespace memopt
