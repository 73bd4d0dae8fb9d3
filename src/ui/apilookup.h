#pragma once
// Functions that not every system has (or that live in a library a program
// does not link), looked up by name at run time. The library is taken from
// the loaded modules, or loaded once and kept for the life of the process, so
// the pointer stays valid.
#include <windows.h>

namespace win {

inline FARPROC LookupApi(const char* library, const char* name) {
  HMODULE module = GetModuleHandleA(library);
  if (!module) module = LoadLibraryA(library);  // kept: the pointer must stay valid
  return module ? GetProcAddress(module, name) : nullptr;
}

// The function `name` of `library` as a pointer of type Fn, or null.
template <class Fn>
Fn LookupApi(const char* library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(LookupApi(library, name)));
}

// The same from a library the caller loaded itself.
template <class Fn>
Fn LookupApi(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace win
