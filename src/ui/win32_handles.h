// Owners of Win32 handles: each one closes its handle when it goes out of
// scope. They are move-only; get() lends the handle, release() gives it up
// unclosed, reset() closes it and takes another one, and put() lends the empty
// slot to a function that returns a handle through a pointer.
#pragma once

#include <windows.h>

#include "ui/apilookup.h"

#include <utility>

namespace win {

// The owner every handle kind shares. `Traits` gives the handle `Type`, how a
// handle received from the system is adopted (`Adopt`: a failure value other
// than null becomes null, which means "no handle") and how it is closed
// (`Close`). Traits may carry what closing needs besides the handle, such as
// the window a DC belongs to; they move along with the handle.
template <class Traits>
class Unique : private Traits {
public:
  using Type = typename Traits::Type;

  Unique() noexcept = default;
  explicit Unique(Type handle, const Traits& traits = Traits()) noexcept
      : Traits(traits), handle_(Traits::Adopt(handle)) {}
  ~Unique() { reset(); }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : Traits(other), handle_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) {
      reset(other.release());  // the old handle is closed with the old traits
      Traits::operator=(other);
    }
    return *this;
  }

  Type get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  Type release() noexcept { return std::exchange(handle_, nullptr); }
  void reset(Type handle = nullptr) noexcept {
    Type old = std::exchange(handle_, Traits::Adopt(handle));
    if (old) Traits::Close(old);
  }
  // For functions that give null or a valid handle through a pointer.
  Type* put() noexcept {
    reset();
    return &handle_;
  }

private:
  Type handle_ = nullptr;
};

// Adopt rules for Traits: most functions fail with null, the file functions
// with INVALID_HANDLE_VALUE.
template <class T>
struct NullIsNone {
  using Type = T;
  static T Adopt(T handle) noexcept { return handle; }
};
struct InvalidIsNone {
  using Type = HANDLE;
  static HANDLE Adopt(HANDLE handle) noexcept { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }
};

namespace detail {
struct KernelTraits : InvalidIsNone { static void Close(HANDLE h) noexcept { CloseHandle(h); } };
struct FindTraits : InvalidIsNone { static void Close(HANDLE h) noexcept { FindClose(h); } };
struct RegKeyTraits : NullIsNone<HKEY> { static void Close(HKEY key) noexcept { RegCloseKey(key); } };
struct LibraryTraits : NullIsNone<HMODULE> { static void Close(HMODULE m) noexcept { FreeLibrary(m); } };
struct MemoryDcTraits : NullIsNone<HDC> { static void Close(HDC dc) noexcept { DeleteDC(dc); } };
template <class T>
struct GdiTraits : NullIsNone<T> { static void Close(T object) noexcept { DeleteObject(object); } };
struct WindowDcTraits : NullIsNone<HDC> {
  explicit WindowDcTraits(HWND owner = nullptr) noexcept : window(owner) {}
  void Close(HDC dc) const noexcept { ReleaseDC(window, dc); }
  HWND window;
};
struct SelectionTraits : NullIsNone<HGDIOBJ> {
  explicit SelectionTraits(HDC target = nullptr) noexcept : dc(target) {}
  void Close(HGDIOBJ replaced) const noexcept { SelectObject(dc, replaced); }
  HDC dc;
};
}  // namespace detail

// ---- kernel and registry ----------------------------------------------------

// A kernel object (file, process, thread, event, token); INVALID_HANDLE_VALUE
// counts as no handle.
using Handle = Unique<detail::KernelTraits>;

// An open registry key.
using RegKey = Unique<detail::RegKeyTraits>;

// `path` below `root` opened with `access`; empty when it cannot be opened.
inline RegKey OpenKey(HKEY root, const char* path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, access, &key) != ERROR_SUCCESS) key = nullptr;
  return RegKey(key);
}

// A file search started with FindFirstFileA; empty when nothing matched.
class FindHandle : public Unique<detail::FindTraits> {
public:
  FindHandle(const char* pattern, WIN32_FIND_DATAA& data) noexcept : Unique(FindFirstFileA(pattern, &data)) {}
  bool next(WIN32_FIND_DATAA& data) noexcept { return FindNextFileA(get(), &data) != 0; }
};

// A library loaded by name, freed again at scope exit.
class Library : public Unique<detail::LibraryTraits> {
public:
  explicit Library(const char* name) noexcept : Unique(LoadLibraryA(name)) {}
  // An exported function by name, as the given function type; null when missing.
  template <class Fn>
  Fn proc(const char* name) const noexcept {
    return LookupApi<Fn>(get(), name);
  }
};

// ---- GDI --------------------------------------------------------------------

// A pen, brush, bitmap, font, region or palette, deleted at scope exit.
template <class T>
using GdiObject = Unique<detail::GdiTraits<T>>;

// A memory DC compatible with `like` (null: with the screen).
class MemoryDc : public Unique<detail::MemoryDcTraits> {
public:
  explicit MemoryDc(HDC like) noexcept : Unique(CreateCompatibleDC(like)) {}
};

// The DC of a window's client area (GetDC), released at scope exit.
class WindowDc : public Unique<detail::WindowDcTraits> {
public:
  explicit WindowDc(HWND window) noexcept : Unique(GetDC(window), detail::WindowDcTraits(window)) {}
};

// The DC of the whole screen.
class ScreenDc : public WindowDc {
public:
  ScreenDc() noexcept : WindowDc(nullptr) {}
};

// Selects a GDI object into a DC and selects the previous one back at scope
// exit. A null object selects nothing; the guard is true when the object went
// in, get() is the object it replaced, and release() leaves the object there.
class Selection : public Unique<detail::SelectionTraits> {
public:
  Selection(HDC dc, HGDIOBJ object) noexcept
      : Unique(object ? SelectObject(dc, object) : nullptr, detail::SelectionTraits(dc)) {}
};

}  // namespace win
