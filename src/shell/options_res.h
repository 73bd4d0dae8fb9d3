#pragma once
// Control ids of the option dialogs, shared by options.rc and the code. The
// dialog templates themselves are named by string: "DLGADVICE",
// "IDD_TRANSPARENT", "PASSWORD" and "PASSWORD_1".

// Page tip ("DLGADVICE").
#define IDC_TIP_ICON 1241
#define IDC_TIP_SHOWAGAIN 1242
#define IDC_TIP_TEXT 1243
#define IDC_TIP_HELP 1287

// Transparency ("IDD_TRANSPARENT").
#define IDC_OPACITY_TRACK 1492
#define IDC_OPACITY_PROGRESS 1493

// Start-up password prompt ("PASSWORD").
#define IDC_PROMPT_LABEL 1237
#define IDC_PROMPT_ENTRY 1016
#define IDC_PROMPT_KEEP 1242
#define IDC_PROMPT_ICON 1238

// Set-password dialog ("PASSWORD_1").
#define IDC_NEWPASS_LABEL1 715
#define IDC_NEWPASS_LABEL2 716
#define IDC_NEWPASS_ENTRY1 717
#define IDC_NEWPASS_ENTRY2 718
