#include "shell/maininfo_hooks.h"

// Placeholders until the Main Info page exists: it has no controls, no memory
// rows, no uptime text and no drive table yet.
void BuildMainInfoPage() {}
void ShowMainInfoControls(bool) {}
void RefreshMemoryRows() {}
void ShowUptime() {}
void BuildDriveTable() {}
