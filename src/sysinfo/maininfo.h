#pragma once
// kelvane's Main Info page: the list of system facts with live memory rows, the
// uptime in the status bar, the hint box and the page's pictures. The drive
// table and the size text it shares with other pages live in sysfacts.h.
#include <windows.h>

#include "sysinfo/sysfacts.h"

// Control ids of the page (1040 and 1064 are the hint box of the main window).
enum MainInfoIds : int {
  IDC_MAININFO_LIST = 1041,
  IDC_MAININFO_ICON = 1042,
  IDC_MAININFO_TOP1 = 1043,  // 1043..1045: header pictures
  IDC_MAININFO_TOP3 = 1045,
  IDC_MAININFO_SIDE1 = 1051, // 1051..1053: pictures at the right of the list
  IDC_MAININFO_SIDE3 = 1053,
  IDC_MAININFO_HELP = 1054,
};

// Builds the page once: measures and identifies the processor, creates the
// controls (visible) and fills the list.
void BuildMainInfoPage();
// Shows or hides every control of the page; showing also writes the uptime.
void ShowMainInfoControls(bool show);
// Gives the physical, paging-file and virtual memory rows fresh figures.
void RefreshMemoryRows();
// Writes the uptime text (language string "1280") into status part 1.
void ShowUptime();
// The page's commands (the Help button); true when the id was the page's.
bool MainInfoCommand(int id, int code, HWND control);
