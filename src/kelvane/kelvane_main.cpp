// kelvane's entry: the shell and the pages live in libraries so tests can link
// them; this file only hands the page table to the shell.
#include <windows.h>

#include "kelvane/page_table.h"
#include "shell/mainwindow.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  if (!StartKelvane(instance, commandLine, KelvanePages())) return 0;
  return RunMessageLoop();
}
