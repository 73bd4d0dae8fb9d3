// Resource ids of the tray companion, shared by traylet.rc and the code.
#pragma once

#define IDI_TRAY 3000
#define IDI_TRAY_BUSY 3001
#define IDA_TRAY 10000
#define IDC_RB_GROUP 1100
#define IDC_RB_SIZELABEL 1101
#define IDC_RB_ITEMSLABEL 1102
#define IDC_RB_CONF 1103
#define IDC_RB_NOUI 1104
#define IDC_RB_NOSOUND 1105
#define IDC_RB_SIZE 1106
#define IDC_RB_ITEMS 1107
#define IDC_RB_UNIT 1108
