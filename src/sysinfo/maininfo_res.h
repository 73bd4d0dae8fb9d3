#pragma once
// Resource ids of the Main Info page's pictures, shared by maininfo.rc and the code.
#define IDI_MAININFO 4100        /* page icon, 48x48 */
#define IDI_MAININFO_ROW 4101    /* row icon of the list, 16x16 */
#define IDB_MAININFO_TOP1 4102   /* header band: left, middle (stretched), right */
#define IDB_MAININFO_TOP2 4103
#define IDB_MAININFO_TOP3 4104
#define IDB_MAININFO_SIDE1 4105  /* column at the right of the list */
#define IDB_MAININFO_SIDE2 4106
#define IDB_MAININFO_SIDE3 4107
