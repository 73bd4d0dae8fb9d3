#pragma once
// Resource ids of the Scan Files page, shared by scanfiles.rc and the code.
// Plain defines: the resource compiler reads this file too.
#define IDC_FILETYPE_LABEL1 4301 /* "FILETYPE" dialog: first label and edit box */
#define IDC_FILETYPE_FIRST 4302
#define IDC_FILETYPE_LABEL2 4303 /* second label and edit box */
#define IDC_FILETYPE_SECOND 4304
#define IDI_SF_DRIVE_REMOVABLE 4310 /* drive images in the order of DriveImageIndex */
#define IDI_SF_DRIVE_FIXED 4311
#define IDI_SF_DRIVE_REMOTE 4312
#define IDI_SF_DRIVE_CDROM 4313
#define IDI_SF_DRIVE_RAMDISK 4314
#define IDI_SF_DRIVE_UNKNOWN 4315
#define IDI_SF_DRIVE_NOROOT 4316
