#pragma once
// Control and resource ids of the Tweak UI page, shared by tweaks.rc and the
// page. Every control is a child of the main window; the ids are unique in
// the whole program.

// Icons drawn by art/tweaks_art.py.
#define IDI_TWEAKS_APPLET 4700       /* row icon of the applet list, 16x16 */
#define IDI_TWEAKS_NEWMENU 4701      /* row icon of the New-menu list */
#define IDI_TWEAKS_FILETYPE 4702     /* row icon of the file-type actions */
#define IDI_TWEAKS_SCREENSAVER 4703  /* row icon of the screen savers */
#define IDI_TWEAKS_DRIVER 4704       /* row icon of the driver packages */
#define IDI_TWEAKS_SECTION1 4710     /* section buttons, 16x16, one per section */
#define IDI_TWEAKS_SECTION2 4711
#define IDI_TWEAKS_SECTION3 4712
#define IDI_TWEAKS_SECTION4 4713
#define IDI_TWEAKS_SECTION5 4714
#define IDI_TWEAKS_SECTION6 4715

// The tab controls of the six sections (the four of several tabs have the
// program's historical ids).
#define IDC_TWEAKS_TAB1 808
#define IDC_TWEAKS_TAB2 866
#define IDC_TWEAKS_TAB3 886
#define IDC_TWEAKS_TAB4 7608
#define IDC_TWEAKS_TAB5 926
#define IDC_TWEAKS_TAB6 7609

#define IDC_TWEAKS_SECTION_FIRST 7600  /* 7600..7605: the section buttons */
#define IDC_TWEAKS_APPLY 7606
#define IDC_TWEAKS_HELP 7607
#define IDC_TWEAKS_BUSY 7610           /* the busy bar of Apply, in the status bar */
#define IDC_TWEAKS_APPLETS_FILLED 7611 /* posted by the applet filler when its rows are ready */
#define IDC_TWEAKS_GROUP_CAPTION 7612  /* heading of the Registration group */

// Check boxes: 7700 + 16 * group + index of the switch in its group.
#define IDC_TWEAKS_SWITCH_FIRST 7700
#define IDC_TWEAKS_SWITCH_LAST 8019

// Edit fields and their captions: Registration 8020.., System folders 8040...
#define IDC_TWEAKS_FIELD_CAPTION_FIRST 8020
#define IDC_TWEAKS_FIELD_FIRST 8060

// The lists.
#define IDC_TWEAKS_APPLETS 8100
#define IDC_TWEAKS_NEWMENU 1205
#define IDC_TWEAKS_FILETYPES 8101
#define IDC_TWEAKS_SCREENSAVERS 1246
#define IDC_TWEAKS_DRIVERS 8102

// The buttons under the lists.
#define IDC_TWEAKS_APPLET_APPLY 8110
#define IDC_TWEAKS_APPLET_OPEN 8111
#define IDC_TWEAKS_APPLET_DELETE 8112
#define IDC_TWEAKS_NEWMENU_ADD 8113
#define IDC_TWEAKS_NEWMENU_REMOVE 8114
#define IDC_TWEAKS_FILETYPE_REFRESH 8115
#define IDC_TWEAKS_FILETYPE_REMOVE 8116
#define IDC_TWEAKS_SCR_DELETE 8117
#define IDC_TWEAKS_SCR_TEST 8118
#define IDC_TWEAKS_SCR_SETTINGS 8119
#define IDC_TWEAKS_DRIVER_DELETE 8120
