#pragma once
// Closing and ending other processes, finding their windows, and the last
// error shown to the user.
#include <windows.h>

#include <vector>

struct ProcessEntry {
  DWORD pid = 0;
  HWND window = nullptr;  // a top-level window of the process
  char title[64] = {};    // that window's title, cut at 63 characters
};

// Posts WM_CLOSE to every top-level window of the process and waits up to
// `waitMs` milliseconds. 1 when it ended by itself, 2 when it had to be
// terminated, 0 when it could not be opened or terminated.
int CloseProcessGently(DWORD pid, DWORD waitMs = 5000);

// When the process opens with full access: closes it gently, then posts
// WM_CLOSE to the entry's window. 1 when the process was ended, 0 otherwise.
int EndProcessEntry(const ProcessEntry& entry);

// Terminates the process with exit code 1 and posts WM_CLOSE to the entry's
// window. True when it was terminated.
bool TerminateProcessEntry(const ProcessEntry& entry);

// For every top-level window, the first entry with the window's process id
// takes the window and, when the window has a title, its title. A later window
// of the same process replaces an earlier one, except that a hidden window
// never replaces a visible one.
void FindProcessWindows(std::vector<ProcessEntry>& entries);

// A message box without owner, captioned "Process Error", with the system's
// text for the calling thread's last error.
void ShowLastError();
