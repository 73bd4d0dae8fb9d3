#pragma once
// Control and resource ids of the Scan Registry page, shared by scanreg.rc and
// the code. Plain defines: the resource compiler reads this file too. Every
// control is a child of the main window with a program-wide unique id.

/* The tab control and its progress bars */
#define IDC_SR_TABS 600
#define IDC_SR_SCAN_PROGRESS 626
#define IDC_SR_REMOVE_PROGRESS 627
#define IDC_SR_SEARCH_PROGRESS 628
#define IDC_SR_STORE_PROGRESS 629
#define IDC_SR_SEARCH_REMOVE_PROGRESS 653

/* Tab 0: invalid-entry scan */
#define IDC_SR_SCAN 601
#define IDC_SR_STOP 602
#define IDC_SR_REMOVE_SELECTED 603
#define IDC_SR_REMOVE_ALL 604
#define IDC_SR_OPEN_REGEDIT 605
#define IDC_SR_FOUND 606
#define IDC_SR_HELP0 607
#define IDC_SR_CATEGORIES 608
#define IDC_SR_GROUP0 616

/* Tab 1: software keys; tab 2: uninstall entries */
#define IDC_SR_SOFTWARE 609
#define IDC_SR_UNINSTALL 610
#define IDC_SR_SOFT_REMOVE 611
#define IDC_SR_UNIN_REMOVE 612
#define IDC_SR_SOFT_OPEN 613
#define IDC_SR_UNIN_OPEN 614
#define IDC_SR_UNIN_RUN 615
#define IDC_SR_SOFT_MARK 630
#define IDC_SR_SOFT_REFRESH_BUTTON 631
#define IDC_SR_UNIN_REFRESH_BUTTON 632
#define IDC_SR_UNIN_APPWIZ 633
#define IDC_SR_HELP1 634
#define IDC_SR_HELP2 635
#define IDC_SR_SOFT_REFRESH 1176
#define IDC_SR_UNIN_REFRESH 1177

/* Tab 3: registry search */
#define IDC_SR_SEARCH_GROUP 640
#define IDC_SR_SEARCH_TEXT 641
#define IDC_SR_SEARCH_ROOT1 642 /* 642..645: HKCR, HKCU, HKLM, HKU */
#define IDC_SR_SEARCH_MATCH1 646 /* 646..648: key paths, value names, value data */
#define IDC_SR_SEARCH 649
#define IDC_SR_SEARCH_STOP 650
#define IDC_SR_SEARCH_REMOVE_ALL 651
#define IDC_SR_HELP3 652
#define IDC_SR_SEARCH_RESULTS 1479
#define IDC_SR_SEARCH_REMOVE_SELECTED 1180
#define IDC_SR_SEARCH_OPEN 1181

/* Tab 4: backups and undo sets */
#define IDC_SR_UNDO_LIST 617
#define IDC_SR_BACKUP_LIST 618
#define IDC_SR_BACKUP_MAKE 619
#define IDC_SR_BACKUP_RESTORE 620
#define IDC_SR_BACKUP_DELETE 621
#define IDC_SR_BACKUP_VIEW 622
#define IDC_SR_UNDO_RESTORE 623
#define IDC_SR_UNDO_DELETE 624
#define IDC_SR_UNDO_OPEN 625
#define IDC_SR_UNDO_DELETE_ALL 660
#define IDC_SR_HELP4 661
#define IDC_SR_BACKUP_LABEL 662
#define IDC_SR_UNDO_LABEL 663
#define IDC_SR_BACKUP_REFRESH 1178
#define IDC_SR_UNDO_REFRESH 1179

/* Tab 5: exclusions and options */
#define IDC_SR_EXCLUDE_GROUP 670
#define IDC_SR_EXCLUSIONS 1201
#define IDC_SR_EXCLUDE_ADD 671
#define IDC_SR_EXCLUDE_REMOVE 672
#define IDC_SR_OPTIONS_GROUP 673
#define IDC_SR_OPT_CONFIRM 674
#define IDC_SR_OPT_UNDO 675
#define IDC_SR_OPT_EXCLUDE 676
#define IDC_SR_HELP5 677

/* Resources */
#define IDI_SR_TAB 4600
#define IDI_SR_CATEGORY0 4601 /* 4601..4611: icons 0 to 10 of the found entries */
#define IDI_SR_HIT0 4620      /* 4620..4622: search hits in keys, names, data */
#define IDI_SR_CATEGORY1 4602
#define IDI_SR_CATEGORY2 4603
#define IDI_SR_CATEGORY3 4604
#define IDI_SR_CATEGORY4 4605
#define IDI_SR_CATEGORY5 4606
#define IDI_SR_CATEGORY6 4607
#define IDI_SR_CATEGORY7 4608
#define IDI_SR_CATEGORY8 4609
#define IDI_SR_CATEGORY9 4610
#define IDI_SR_CATEGORY10 4611
#define IDI_SR_HIT1 4621
#define IDI_SR_HIT2 4622
#define IDC_SR_DIALOG_LABEL 4632
#define IDC_SR_DIALOG_EDIT 4633
