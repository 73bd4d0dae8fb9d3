#pragma once
// The Scan Files page's list of drives, filled from the system facts' table.
#include <windows.h>

// Empties a five-column list (display, type name, label, total, free) and
// fills it from a rebuilt table. Fixed drives are checked: on Windows NT only
// those whose volume answers the disk-extents query, elsewhere all of them.
void FillDriveList(HWND list);
