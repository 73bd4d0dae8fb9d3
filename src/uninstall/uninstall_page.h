#pragma once
// kelvane's Clean Uninstaller page: the installation monitor (snapshot, run
// setup, analysis), the installation records with their six result lists and
// the uninstall of a record, and the settings of what the monitor covers.
#include <windows.h>

#include "shell/pagehost.h"

// Control ids of the page (children of the main window).
enum CleanUninstallerIds : int {
  IDC_CU_TAB = 983,            // monitor, results, settings
  IDC_CU_SNAPSHOT_LINE = 984,
  IDC_CU_ANALYSIS_LINE = 985,
  IDC_CU_ITEM_LINE = 986,
  IDC_CU_SNAPSHOT = 987,
  IDC_CU_SETUP_PATH = 988,
  IDC_CU_BROWSE = 989,
  IDC_CU_RUN = 990,
  IDC_CU_ANALYSE = 991,
  IDC_CU_CLEAR = 992,
  IDC_CU_RECORDS = 993,
  IDC_CU_UNINSTALL = 994,
  IDC_CU_DELETE_RECORD = 995,
  IDC_CU_RESULTS_HELP = 996,
  IDC_CU_RESULT_TAB = 997,
  IDC_CU_SNAPSHOT_BAR = 998,
  IDC_CU_ANALYSIS_BAR = 999,
  IDC_CU_MONITOR_HELP = 1000,
  IDC_CU_STEP1 = 1001,         // group boxes of the monitor tab
  IDC_CU_STEP2 = 1002,
  IDC_CU_DRIVES = 1003,
  IDC_CU_FOLDERS = 1004,
  IDC_CU_SYSFILES = 1005,
  IDC_CU_ADD_FOLDER = 1006,
  IDC_CU_REMOVE_FOLDERS = 1007,
  IDC_CU_ADD_KEY = 1008,
  IDC_CU_REGISTRY = 1009,
  IDC_CU_REMOVE_KEYS = 1010,
  IDC_CU_SETTINGS_HELP = 1011,
  IDC_CU_STEP3 = 1012,
  IDC_CU_DRIVES_LABEL = 1013,
  IDC_CU_FOLDERS_LABEL = 1014,
  IDC_CU_REGISTRY_LABEL = 1015,
  IDC_CU_FILES = 1020,         // the six result lists
  IDC_CU_REGISTRY_RESULT = 1021,
  IDC_CU_WININI = 1022,
  IDC_CU_SYSTEMINI = 1023,
  IDC_CU_AUTOEXEC = 1024,
  IDC_CU_CONFIG = 1025,
  // Buttons beside the result lists; the same ids are the commands of the
  // lists' right-click menus.
  IDC_CU_REGEDIT = 1155,
  IDC_CU_DROP_FILES = 1156,
  IDC_CU_DROP_REGISTRY = 1157,
  IDC_CU_REFRESH_RECORDS = 1190,  // menu command only
  IDC_CU_REFRESH_RESULTS = 1191,  // menu command only
  IDC_CU_DELETE_FILES = 1192,
  IDC_CU_PROPERTIES = 1193,
  IDC_CU_DELETE_REGISTRY = 1194,
};

// The page's operations for the page table.
PageOps CleanUninstallerPageOps();

// True while a snapshot or an analysis runs (tests wait for it).
bool CleanUninstallerBusy();
