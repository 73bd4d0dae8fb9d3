#pragma once
// kelvane's StartUp Manager page: a tab control with the startup entries of
// the eleven places, the running processes, the installed services and the
// places shown. It also answers the system-report command.
#include <windows.h>

#include "shell/pagehost.h"
#include "startup/startup.h"

// Control ids of the page (children of the main window).
enum StartUpIds : int {
  IDC_SU_APPLY = 701,
  IDC_SU_ADD = 702,           // also the startup list's menu commands 702..705
  IDC_SU_EDIT = 703,
  IDC_SU_REMOVE = 704,
  IDC_SU_REFRESH = 705,
  IDC_SU_HELP = 706,
  IDC_SU_LIST = 708,
  IDC_SU_TAB = 709,
  IDC_SU_LOCATIONS = 710,
  IDC_SU_PROGRESS = 7711,     // the busy bar of Apply and of removing several rows
  IDC_PROC_OPENFOLDER = 1182, // the process list's menu commands
  IDC_PROC_CLOSE = 1212,
  IDC_PROC_KILL = 1213,
  IDC_PROC_REFRESH = 1214,
  IDC_PROC_RUN = 1215,
  IDC_PROC_DETAIL1 = 1216,    // 1216..1218: detail lines of the selected process
  IDC_PROC_LIST = 1211,
  IDC_SVC_START = 1183,       // the services list's menu commands 1183..1189
  IDC_SVC_STOP = 1184,
  IDC_SVC_DELETE = 1185,
  IDC_SVC_AUTOMATIC = 1186,
  IDC_SVC_MANUAL = 1187,
  IDC_SVC_DISABLE = 1188,
  IDC_SVC_REFRESH = 1189,
  IDC_SVC_LIST = 1315,
  IDC_SVC_INSTALL = 7701,
  IDC_SVC_FILTER0 = 7702,     // 7702..7706: the five filter buttons
  IDC_SVC_LABEL = 7707,
  IDC_SVC_DETAIL1 = 7708,     // 7708..7710: detail lines of the selected service
};

// The report command of the menu bar.
inline constexpr int kSystemReportCommand = 1115;

// The page's operations for the page table.
PageOps StartUpPageOps();

// Where the startup entries are; the system's places until a caller (tests)
// points them elsewhere. Takes effect at the next refresh.
void SetStartupPlaces(const startup::Places& places);

// Reloads the startup list from the places and the location switches.
void RefreshStartupList();
// Reloads the process list; with `status`, status part 1 counts the processes.
void RefreshProcessList(bool status);
// Reloads the services list of the chosen filter.
void RefreshServiceList();

// ---- the system report ------------------------------------------------------------

// Writes InstallDir\sysreport.txt from the lists as they stand (the process list
// refreshed first) and opens it in Notepad. Tells the user when the file cannot
// be written. `open` false leaves Notepad closed (tests). True when written.
bool WriteSystemReport(bool open = true);
