#pragma once
// Resource ids of the Clean Uninstaller page: its dialogs, their controls and
// its pictures, shared by uninstall.rc and the code. Plain defines: the
// resource compiler reads this file too.

// Dialogs are named templates: "CURAPORT" (the report of an analysis),
// "CUNINST" (the uninstall of a record) and "CUADDREG" (a registry key to add).

// Controls of the report dialog.
#define IDC_REPORT_GROUP1 4220
#define IDC_REPORT_GROUP2 4221
#define IDC_REPORT_FILES_LABEL 4222
#define IDC_REPORT_REGISTRY_LABEL 4223
#define IDC_REPORT_SYSTEM_LABEL 4224
#define IDC_REPORT_FILES 4225
#define IDC_REPORT_REGISTRY 4226
#define IDC_REPORT_SYSTEM 4227
#define IDC_REPORT_NAME_LABEL 4228
#define IDC_REPORT_NAME 4229

// Controls of the uninstall dialog (Yes, Cancel and OK are IDYES, IDCANCEL, IDOK).
#define IDC_UNINST_GROUP 4230
#define IDC_UNINST_NAME 4231
#define IDC_UNINST_STAGE 4232
#define IDC_UNINST_ITEM 4233
#define IDC_UNINST_PROGRESS 4234

// Controls of the add-key dialog.
#define IDC_ADDREG_LABEL 4240
#define IDC_ADDREG_KEY 4241

// Drive images of the settings tab, in image-list order: removable, fixed,
// remote, CD-ROM, RAM disk, unknown, no root.
#define IDI_CU_DRIVE_FIRST 4250
#define IDI_CU_DRIVE_REMOVABLE 4250
#define IDI_CU_DRIVE_FIXED 4251
#define IDI_CU_DRIVE_REMOTE 4252
#define IDI_CU_DRIVE_CDROM 4253
#define IDI_CU_DRIVE_RAM 4254
#define IDI_CU_DRIVE_UNKNOWN 4255
#define IDI_CU_DRIVE_NOROOT 4256
#define IDI_CU_DRIVE_LAST 4256
// Icons of the buttons beside the result lists.
#define IDI_CU_DELETE 4257
#define IDI_CU_DROP 4258
#define IDI_CU_PROPERTIES 4259
#define IDI_CU_REGEDIT 4260
