#pragma once
// kelvane's Scan Registry page: the invalid-entry scan with removal and undo
// sets, the software-key and uninstall lists, the registry search, the backups
// and undo sets, and the exclusions and options, on one tab control.
#include "shell/pagehost.h"

// The page's operations for the page table.
PageOps ScanRegistryPageOps();

// No scan, search, removal or restore of the page is running (tests).
bool ScanRegistryPageIdle();
