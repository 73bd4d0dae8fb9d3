#pragma once
// Command ids of kelvane's menu bar and accelerators, shared by kelvane.rc and
// the code. Every menu command id is also the language key of its status-bar
// help line. Plain defines: the resource compiler reads this file too.
#define IDM_NOTEPAD 1100
#define IDM_OPEN_IN_NOTEPAD 1101
#define IDM_EXIT 1102
#define IDM_EDIT_WININI 1103
#define IDM_EDIT_SYSTEMINI 1104
#define IDM_EDIT_AUTOEXEC 1105
#define IDM_EDIT_CONFIGSYS 1106
#define IDM_EDIT_AUTOEXECNT 1107
#define IDM_EDIT_CONFIGNT 1108
#define IDM_MAININFO 1109
#define IDM_PAGE1 1110 /* 1110..1114: pages 1..5 */
#define IDM_PAGE5 1114
#define IDM_SYSTEM_REPORT 1115
#define IDM_REGEDIT 1116
#define IDM_MSINFO 1117
#define IDM_MSCONFIG 1118
#define IDM_LANGUAGE 1119
#define IDM_RUN 1120
#define IDM_HELP 1121
#define IDM_WEBSITE 1122
#define IDM_ABOUT 1123
#define IDM_SUPPORT_MAIL 1124
#define IDM_HELP_HOWTO 1125
#define IDM_HELP_FAQ 1126
#define IDM_ONTOP 1128
#define IDM_MAGNET 1129
#define IDM_NOSAVER 1130
#define IDM_ADVICES 1133
#define IDM_CLEANMGR 1136
#define IDM_DEFRAG 1137
#define IDM_IMPORT_SETTINGS 1138
#define IDM_EXPORT_SETTINGS 1139
#define IDM_PROTECT 1142
#define IDM_POSITION 1143
#define IDM_SIZE 1144
#define IDM_RESTART 1145
#define IDM_SERVICES 1146
#define IDM_COMPMGMT 1147
#define IDM_SYSTEM_RESTORE 1148
#define IDM_COMMAND_PROMPT 1149
#define IDM_GPEDIT 1150
#define IDM_TRANSPARENCY 1151
#define IDM_CLEARFONT 1152

// The page buttons 1..5 (also reached by Alt+1 to Alt+5).
#define IDC_PAGEBUTTON1 500
#define IDC_PAGEBUTTON2 501
#define IDC_PAGEBUTTON3 502
#define IDC_PAGEBUTTON4 503
#define IDC_PAGEBUTTON5 504
