// ombrell's entry: the application shell lives in the hub_app library so that
// tests can create the real window in their own process.
#include <windows.h>

#include "hub/hub_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return hubapp::OmbrellMain(instance); }
