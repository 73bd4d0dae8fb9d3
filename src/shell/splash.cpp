#include "shell/splash.h"

// Placeholder until the splash exists: start-up goes on without one.
SplashStart StartSplash(HBITMAP) { return SplashStart::NotAvailable; }
void SetSplashText(const char*) {}
void SetSplashTextColor(COLORREF) {}
HWND SplashWindow() { return nullptr; }
void CloseSplash() {}
