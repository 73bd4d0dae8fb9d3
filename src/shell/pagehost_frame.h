#pragma once
// What the shell's own parts do to the page host: the main window fills the
// host's record and drives the build and the progress slots; the options set
// the fonts. Pages do not include this header: they read the host through
// pagehost.h.
#include <windows.h>
#include <commctrl.h>

#include <vector>

struct HostInfo;
struct Page;

// The host's record (see pagehost.h), for writing.
HostInfo& EditHost();

// Starts the host's bookkeeping afresh for `pages` (a new start of the window).
void ResetPageHost(const std::vector<Page>& pages);
// While true, layout rules are recorded without placing and pages are not filled.
void SetPagesBuilding(bool building);
// Runs the page's build operation once, as the start-up build does (the caller
// sets the building state and lays the window out afterwards).
void BuildPageAtStart(int page);
void PlaceProgressBars();
void HideProgressBars();

// The window was closed while something ran (CloseRequested turns true).
void NoteCloseRequested();

// A tab strip's TCN_SELCHANGE: shows the chosen tab and calls the page's
// tabChanged. False for any other notification.
bool HandleTabChange(const NMHDR* header);
