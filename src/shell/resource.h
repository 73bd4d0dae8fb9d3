#pragma once
// Resource ids of kelvane, shared by kelvane.rc and the code.
#define IDI_APP 71
#define IDI_PAGE_TWEAK 158
#define IDI_PAGE_CLEAN 159
#define IDI_PAGE_FILES 160
#define IDI_PAGE_STARTUP 161
#define IDI_PAGE_REGISTRY 162
#define IDB_SPLASH 414
#define IDA_MAIN 10000
