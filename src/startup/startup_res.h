#pragma once
// Resource ids of the StartUp Manager page, shared by startup.rc and the code.
#define IDD_SUREGEDIT 4400       /* the add/edit dialog of a startup entry */
#define IDC_SU_NAME 4401
#define IDC_SU_COMMAND 4402
#define IDC_SU_BROWSE 4403
#define IDC_SU_LOCATION 4404
#define IDC_SU_ENABLED 4405
#define IDC_SU_NAME_LABEL 4406
#define IDC_SU_COMMAND_LABEL 4407
#define IDC_SU_LOCATION_LABEL 4408

#define IDI_SU_FOLDER 4410       /* row icons of the startup list, 16x16 */
#define IDI_SU_USERKEY 4411
#define IDI_SU_MACHINEKEY 4412
#define IDI_SU_WININI 4413
