#pragma once
// The splash window shown on its own thread while the pages are built.
#include <windows.h>

enum class SplashStart { Running, Failed, NotAvailable };

SplashStart StartSplash(HBITMAP picture);
void SetSplashText(const char* key);
void SetSplashTextColor(COLORREF color);
HWND SplashWindow();
void CloseSplash();
