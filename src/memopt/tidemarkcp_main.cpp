// tidemarkcp: the memory optimizer's control panel.
#include <windows.h>

#include "memopt/panel.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return memopt::RunPanel(instance); }
