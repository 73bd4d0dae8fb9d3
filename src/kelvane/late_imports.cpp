// Functions of the common-dialog, COM, shell and shell-utility libraries,
// bound on their first call instead of at load time. Start-up needs none of
// these libraries; loading them with the program (and everything they pull in)
// cost about a tenth of a bare window's start before the first window showed.
//
// Every call site keeps calling the plain function: the import slot the
// compiler calls through (`__imp__Name@bytes`) is defined here, pointing at a
// stand-in that looks the real function up by name once and calls it. Because
// this object defines the slot, the linker takes no import for it, and a
// library none of whose functions are imported is not loaded at start.
// A function not listed here is imported as usual, so the program still links
// and works when new calls are added; the start-up test of the import table
// tells when one of these libraries comes back.
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "ui/apilookup.h"

// LATE_IMPORT(library, result, name, argument bytes, result when the library
// or the function is missing, (parameters), (arguments))
#define LATE_IMPORT(library, result, name, bytes, failure, params, args)                  \
  namespace {                                                                             \
  result WINAPI Late##name params {                                                       \
    static const auto real = win::LookupApi<decltype(&::name)>(library, #name);           \
    return real ? real args : failure;                                                    \
  }                                                                                       \
  }                                                                                       \
  extern "C" const void* const lateSlot##name __asm__("__imp__" #name "@" #bytes);        \
  const void* const lateSlot##name = reinterpret_cast<const void*>(&Late##name);

LATE_IMPORT("comdlg32.dll", BOOL, GetOpenFileNameA, 4, FALSE, (LPOPENFILENAMEA dialog), (dialog))
LATE_IMPORT("comdlg32.dll", short, GetFileTitleA, 12, static_cast<short>(-1),
            (LPCSTR file, LPSTR title, WORD size), (file, title, size))

LATE_IMPORT("ole32.dll", HRESULT, CoInitialize, 4, E_FAIL, (LPVOID reserved), (reserved))
LATE_IMPORT("ole32.dll", HRESULT, CoInitializeEx, 8, E_FAIL, (LPVOID reserved, DWORD model), (reserved, model))
LATE_IMPORT("ole32.dll", void, CoUninitialize, 0, void(), (), ())
LATE_IMPORT("ole32.dll", HRESULT, CoCreateInstance, 20, REGDB_E_CLASSNOTREG,
            (REFCLSID cls, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object),
            (cls, outer, context, iid, object))

LATE_IMPORT("shell32.dll", int, SHFileOperationA, 4, ERROR_CALL_NOT_IMPLEMENTED, (LPSHFILEOPSTRUCTA op), (op))
LATE_IMPORT("shell32.dll", HRESULT, SHGetFolderPathA, 20, E_FAIL,
            (HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path), (owner, folder, token, flags, path))
LATE_IMPORT("shell32.dll", BOOL, SHGetSpecialFolderPathA, 16, FALSE,
            (HWND owner, LPSTR path, int folder, BOOL create), (owner, path, folder, create))
LATE_IMPORT("shell32.dll", HINSTANCE, ShellExecuteA, 24, reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND),
            (HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show),
            (owner, verb, file, parameters, folder, show))

LATE_IMPORT("shlwapi.dll", LSTATUS, SHDeleteKeyA, 8, ERROR_CALL_NOT_IMPLEMENTED, (HKEY root, LPCSTR key),
            (root, key))
