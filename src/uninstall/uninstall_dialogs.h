#pragma once
// The Clean Uninstaller page's dialogs: the report of an analysis
// (`CURAPORT`), the uninstall of a record (`CUNINST`) and the registry key to
// add to the monitored keys (`CUADDREG`).
#include <windows.h>

#include <string>

// Shows the counts of the data folder's `Temp` and files it under the name
// the user gives (proposed: the file title of `setupPath`). True when filed;
// `recordName` gets the record's folder name. Cancel discards `Temp`.
bool ShowReportDialog(HWND owner, const std::string& dataDir, const std::string& setupPath, std::string* recordName);

// Uninstalls the record in `recordPath` stage by stage. True when the record
// is gone; false when the dialog was cancelled or the record keeps what could
// not be removed.
bool ShowUninstallDialog(HWND owner, const std::string& recordPath, const std::string& recordName);

// Asks for a registry key (hive name + "\" + key path). True with the key as
// it is stored ("\" after the hive and at the end added) on OK.
bool ShowAddKeyDialog(HWND owner, std::string& stored);

// The registry deletions of the page: a verified undo file for each, one undo
// set per operation, under InstallDir\undo.
inline constexpr char kUninstallUndoTag[] = "UninstallRecord";
