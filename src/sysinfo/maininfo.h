#pragma once
// kelvane's Main Info page: the list of system facts with live memory rows, the
// uptime in the status bar, the hint box and the page's pictures. The drive
// table and the size text it shares with other pages live in sysfacts.h.
#include <windows.h>

#include "shell/pagehost.h"
#include "sysinfo/sysfacts.h"

// Control ids of the page.
enum MainInfoIds : int {
  IDC_HINT_TEXT = 1040,      // the hint box: text and title (a group box)
  IDC_MAININFO_LIST = 1041,
  IDC_MAININFO_ICON = 1042,
  IDC_MAININFO_TOP1 = 1043,  // 1043..1045: header pictures
  IDC_MAININFO_TOP3 = 1045,
  IDC_MAININFO_SIDE1 = 1051, // 1051..1053: pictures at the right of the list
  IDC_MAININFO_SIDE3 = 1053,
  IDC_MAININFO_HELP = 1054,
  IDC_HINT_TITLE = 1064,
};

// The page's operations for the page table.
PageOps MainInfoPageOps();

// Builds the page once: identifies the processor, creates the controls
// (visible) and fills the list. The clock is measured on a thread of its own
// and its row filled when the measurement is done.
void BuildMainInfoPage();
// Waits until the clock row has its figure (tests); false after `timeoutMs`.
bool WaitForClockRow(DWORD timeoutMs);
// Gives the physical, paging-file and virtual memory rows fresh figures.
void RefreshMemoryRows();
// Writes the uptime text (language string "1280") into status part 1.
void ShowUptime();
