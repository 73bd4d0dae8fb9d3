#pragma once
// Resource and control ids of ombrell, shared by its .rc file and its code.

// String resources, icon, dialogs, sounds, accelerators.
#define IDS_OMBRELL_CAPTION 103
#define IDS_OMBRELL_CLASS 109
#define IDI_OMBRELL 107
#define IDD_OMBRELL_ABOUT 103
#define IDA_OMBRELL 109
#define IDW_PAGE_CLICK 417
#define IDW_LAUNCH 418

// Pictures: the five program pictures (icons), the page-button pictures
// (program i, page j: IDI_PAGE_BASE + i * 10 + j), the main banner and the
// highlight frame of a page button.
#define IDI_PROGRAM_BASE 2001
#define IDI_PAGE_BASE 2100
#define IDB_MAIN_BANNER 2201
#define IDB_PAGE_FRAME 2202
#define IDB_OPTIONS_BANNER 2203

// Controls of the main window.
#define IDC_HUB_STATUS 300
#define IDC_PROGRAM_KELVANE 301
#define IDC_PROGRAM_HARROWBY 302
#define IDC_PROGRAM_DALVENT 303
#define IDC_PROGRAM_TIDEMARK 304
#define IDC_HUB_OPTIONS 305
#define IDC_PROGRAM_CINDRAL 443

#define IDC_PAGE_TITLE 310
#define IDC_PAGE_TEXT 311
#define IDC_PAGE_FRAME 312
#define IDC_PAGE_NOTE 313
#define IDC_PAGE_BUTTON1 320  // 320..324: the five page buttons
#define IDC_MAIN_BANNER 330
#define IDC_SYSTEM_LIST 331

#define IDC_OPT_ALWAYSONTOP 374  // 374..379: the six toggles
#define IDC_OPT_APPLY 380
#define IDC_OPT_PROGRESS 381
#define IDC_OPT_TRANSPARENCY 382
#define IDC_OPT_TRAYLABEL 383
#define IDC_OPT_WINDOWLABEL 384
#define IDC_OPT_TEXT 385
#define IDC_TRAY_ON 431
#define IDC_TRAY_OFF 432
#define IDC_WINDOW_COMPACT 457
#define IDC_WINDOW_FULL 458

// About box.
#define IDC_ABOUT_TEXT 1001

// Transparency dialog (same ids as the other programs' templates).
#define IDC_HUB_OPACITY_TRACK 1010
#define IDC_HUB_OPACITY_PROGRESS 1011

// Menu commands.
#define IDM_NOTEPAD 1100
#define IDM_OPEN_IN_NOTEPAD 1101
#define IDM_EXIT 1102
#define IDM_WIN_INI 1103
#define IDM_SYSTEM_INI 1104
#define IDM_AUTOEXEC_BAT 1105
#define IDM_CONFIG_SYS 1106
#define IDM_AUTOEXEC_NT 1107
#define IDM_CONFIG_NT 1108
#define IDM_MAIN_PAGE 1109
#define IDM_PAGE_KELVANE 1110
#define IDM_PAGE_HARROWBY 1111
#define IDM_PAGE_DALVENT 1112
#define IDM_PAGE_TIDEMARK 1113
#define IDM_PAGE_OPTIONS 1114
#define IDM_CMD 1115
#define IDM_REGEDIT 1116
#define IDM_MSINFO 1117
#define IDM_MSCONFIG 1118
#define IDM_LANGUAGE 1119
#define IDM_RUN 1120
#define IDM_HELP_TOPIC1 1121
#define IDM_WEBSITE 1122
#define IDM_ABOUT 1123
#define IDM_MAIL 1124
#define IDM_HELP_TOPIC2 1125
#define IDM_HELP_TOPIC4 1126
#define IDM_TOGGLE_ONTOP 1128
#define IDM_TOGGLE_MAGNET 1129
#define IDM_TOGGLE_SAVER 1130
#define IDM_RAMDRIVE_INSTALL 1131
#define IDM_RAMDRIVE_REMOVE 1132
#define IDM_TOGGLE_SOUNDS 1133
#define IDM_CLEANMGR 1136
#define IDM_DEFRAG 1137
#define IDM_TOGGLE_CLOSE 1138
#define IDM_SERVICES 1140
#define IDM_COMPMGMT 1141
#define IDM_TOGGLE_POSITIONS 1143
#define IDM_REBOOT 1145
#define IDM_SYSTEM_RESTORE 1146
#define IDM_COMMAND 1147
#define IDM_TRANSPARENCY 1148
#define IDM_PAGE_CINDRAL 1149
