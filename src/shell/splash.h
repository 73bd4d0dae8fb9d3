#pragma once
// The splash window: a picture with one line of progress text, shown in the
// middle of the screen on a thread of its own while the main window builds its
// pages. The starting thread talks to it only through window messages.
#include <windows.h>

// Messages understood by the splash window besides WM_SETTEXT.
constexpr UINT kSplashClose = WM_USER;              // destroys the window
constexpr UINT kSplashSetTextColor = WM_USER + 1;   // wParam: COLORREF; lParam != 0: repaint

// Copies bitmap resource `resourceId` (a packed device-independent bitmap:
// header, colour table, pixels) into movable global memory. Null when the
// resource is missing or memory runs out. The caller frees the block.
HGLOBAL LoadSplashPicture(HINSTANCE instance, int resourceId);

// Shows `picture` (a packed device-independent bitmap in global memory) in a
// splash window run by a new thread and waits until the window is up. The
// window keeps its own copy of the picture, so the caller may free `picture`
// as soon as this returns. With a non-zero timeout the window closes itself
// after that many milliseconds. Returns the window, or null when the class
// could not be registered, the picture is unusable or the window could not be
// created.
HWND StartSplash(HGLOBAL picture, HINSTANCE instance, DWORD timeoutMs = 0);

// Sets the progress line of the splash when the window still exists.
void SetSplashText(HWND splash, const char* text);
