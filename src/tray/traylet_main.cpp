// traylet: the tray companion of the memory optimizer.
#include <windows.h>

#include "tray/tray_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return tray::RunTray(instance); }
