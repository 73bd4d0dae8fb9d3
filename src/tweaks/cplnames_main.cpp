// The applet-name helper: loads control-panel applets on behalf of kelvane so
// that a faulting or hanging applet ends only this process.
#include <windows.h>

#include "tweaks/lists.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return tweaks::RunAppletNameHelper(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
}
