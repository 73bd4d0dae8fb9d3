// Fixture control-panel applets; CPL_VARIANT picks the behaviour:
// 1 two applets with names, 2 no "CPlApplet" entry, 3 initialisation fails,
// 4 faults in initialisation, 5 never returns from initialisation.
#include <windows.h>
#include <cpl.h>

#define CPL_NAME_FIRST 101

#if CPL_VARIANT == 2
extern "C" __declspec(dllexport) LONG APIENTRY NotAnApplet(HWND, UINT, LPARAM, LPARAM) { return 1; }
#else
extern "C" __declspec(dllexport) LONG APIENTRY CPlApplet(HWND, UINT message, LPARAM index, LPARAM info) {
  switch (message) {
    case CPL_INIT:
#if CPL_VARIANT == 3
      return 0;
#elif CPL_VARIANT == 4
      *static_cast<volatile int*>(nullptr) = 1;
      return 1;
#elif CPL_VARIANT == 5
      for (;;) Sleep(1000);
#else
      return 1;
#endif
    case CPL_GETCOUNT:
      return 2;
    case CPL_INQUIRE: {
      CPLINFO* cpl = reinterpret_cast<CPLINFO*>(info);
      cpl->idIcon = 0;
      cpl->idName = CPL_NAME_FIRST + static_cast<int>(index);
      cpl->idInfo = CPL_NAME_FIRST + static_cast<int>(index);
      cpl->lData = 0;
      return 0;
    }
    default:
      return 0;
  }
}
#endif
