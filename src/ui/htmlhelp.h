#pragma once
// The HTML help viewer (hhctrl.ocx), which every program opens its compiled
// help file with.
#include <windows.h>

using HtmlHelpProc = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
inline constexpr UINT kHelpDisplayToc = 0x0001;  // HH_DISPLAY_TOC
inline constexpr UINT kHelpContext = 0x000F;     // HH_HELP_CONTEXT

// The viewer's entry point: the registered in-process server, else
// hhctrl.ocx by name, loaded once and kept for the life of the process (its
// help windows run inside that library). Null when the system has none.
HtmlHelpProc HtmlHelpEntry();
