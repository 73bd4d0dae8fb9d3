#pragma once
// What the main window asks of the Main Info page: building it, showing its
// controls, its one-second refresh, the uptime text and the drive table.
void BuildMainInfoPage();
void ShowMainInfoControls(bool show);
void RefreshMemoryRows();
void ShowUptime();
void BuildDriveTable();
