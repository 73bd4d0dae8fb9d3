/*
 * Finds the HTML Help viewer's HtmlHelpA entry point once and caches it for later calls. The
 * library path is taken from the registry, with a load by file name as the fallback, and the
 * library stays loaded.
 */
#include "ui/htmlhelp.h"

#include "ui/apilookup.h"
#include "ui/win32_handles.h"

HtmlHelpProc HtmlHelpEntry() {
  static HMODULE library = nullptr;
  static HtmlHelpProc entry = nullptr;
  if (entry) return entry;
  if (!library) {
    // The HTML Help control's registered in-process server.
    win::RegKey key = win::OpenKey(HKEY_CLASSES_ROOT, "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32",
                                   KEY_QUERY_VALUE);
    char server[MAX_PATH] = {};
    // One byte is held back, so the zeroed buffer stays terminated even when the stored value
    // fills it.
    DWORD size = sizeof server - 1;
    if (key &&
        RegQueryValueExA(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(server), &size) ==
            ERROR_SUCCESS && server[0])
      library = LoadLibraryA(server);
    if (!library) library = LoadLibraryA("hhctrl.ocx");
  }
  if (library) entry = win::LookupApi<HtmlHelpProc>(library, "HtmlHelpA");
  return entry;
}
