#pragma once
// kelvane's Scan Files page: six tabs (search, masks, junk folders,
// exclusions, options, shortcuts) over the window-free search and removal of
// this folder. The page turns the engine's finds into list rows and status
// texts; its runs go through the shell's PageWorker.
#include <windows.h>

#include <string>
#include <vector>

#include "scanfiles/scan_engine.h"
#include "shell/pagehost.h"

// Control ids of the page (children of the main window, unique in the program).
enum ScanFilesIds : int {
  IDC_SF_TAB = 528,
  IDC_SF_DRIVES = 529,
  IDC_SF_START = 530,
  IDC_SF_STOP = 531,
  IDC_SF_RESULTS = 532,
  IDC_SF_REMOVEALL = 533,
  IDC_SF_DELETE = 534,
  IDC_SF_VIEW = 535,
  IDC_SF_HELP = 536,
  IDC_SF_MASKS = 537,
  IDC_SF_JUNK = 538,
  IDC_SF_SEARCHGROUP = 539,
  IDC_SF_PROGRESS = 540,
  IDC_SF_MASKGROUP = 541,
  IDC_SF_MASKADD = 542,
  IDC_SF_EXCLUSIONS = 543,
  IDC_SF_MASKEDIT = 544,
  IDC_SF_SHORTCUTS = 545,
  IDC_SF_MASKREMOVE = 546,
  IDC_SF_MASKDEFAULTS = 547,
  IDC_SF_JUNKGROUP = 548,
  IDC_SF_JUNKADD = 549,
  IDC_SF_JUNKEDIT = 550,
  IDC_SF_JUNKREMOVE = 551,
  IDC_SF_JUNKDEFAULTS = 552,
  IDC_SF_EXCLGROUP = 553,
  IDC_SF_EXCLADD = 554,
  IDC_SF_EXCLEDIT = 555,
  IDC_SF_EXCLREMOVE = 556,
  IDC_SF_EXCLDEFAULTS = 557,
  IDC_SF_OPT_RECYCLE = 558,
  IDC_SF_OPT_DELETE = 559,
  IDC_SF_OPT_MOVE = 560,
  IDC_SF_OPT_CONFIRM = 561,
  IDC_SF_OPT_LOGFILES = 562,
  IDC_SF_OPT_STARTMENU = 563,
  IDC_SF_OPT_PROGRAMFILES = 564,
  IDC_SF_OPT_WINSYSTEM = 565,
  IDC_SF_OPT_CLEANDIR = 566,
  IDC_SF_OPT_REMOVEGROUP = 567,
  IDC_SF_OPT_SEARCHGROUP = 568,
  IDC_SF_LNKGROUP = 569,
  IDC_SF_LNKDESKTOP = 570,
  IDC_SF_LNKSTART = 571,
  IDC_SF_LNKSTOP = 572,
  IDC_SF_LNKREMOVEALL = 573,
  IDC_SF_LNKDELETE = 574,
  IDC_SF_LNKPROPERTIES = 575,
  IDC_SF_LNKHELP = 576,
  IDC_SF_LNKPROGRESS = 577,
};

// Commands of the page's list menus.
enum ScanFilesCommands : int {
  IDM_SF_UNCHECKDRIVES = 1158,
  IDM_SF_CHECKDRIVES = 1159,
  IDM_SF_REFRESHDRIVES = 1160,
  IDM_SF_UNSELECTFILES = 1161,
  IDM_SF_DELETEFILES = 1162,
  IDM_SF_SELECTFILES = 1163,
  IDM_SF_REFRESHEXCL = 1164,
  IDM_SF_REFRESHMASKS = 1165,
  IDM_SF_REFRESHJUNK = 1166,
  IDM_SF_SELECTLNK = 1167,
  IDM_SF_EDITMASK = 1168,
  IDM_SF_REMOVEMASK = 1169,
  IDM_SF_EDITJUNK = 1170,
  IDM_SF_REMOVEJUNK = 1171,
  IDM_SF_EDITEXCL = 1172,
  IDM_SF_REMOVEEXCL = 1173,
  IDM_SF_DELETELNK = 1174,
  IDM_SF_UNSELECTLNK = 1175,
};

// The page's operations for the page table.
PageOps ScanFilesPageOps();

// Where the searches look instead of the checked drives and the system's
// folders (tests: a planted tree, never a whole drive). `roots` empty and
// `folders` null go back to the drives list and the system.
void SetScanFilesSearchPlaces(const std::vector<std::string>& roots, const scanfiles::SystemFolders* folders);

// The six built-in junk folders in their fixed order, an empty path for one
// the system does not report (tests); null goes back to the system's folders.
void SetScanFilesBuiltInJunkFolders(const std::vector<std::string>* paths);

// True while the page's file search or removal runs, and while its shortcut
// search or removal runs.
bool ScanFilesBusy();
bool ScanFilesShortcutsBusy();
