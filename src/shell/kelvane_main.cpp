// kelvane's entry: everything lives in the shell library so tests can link it.
#include <windows.h>

#include "shell/mainwindow.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  if (!StartKelvane(instance, commandLine)) return 0;
  return RunMessageLoop();
}
