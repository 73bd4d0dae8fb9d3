#pragma once
// Shared test support: paths of the source, build and staging trees (as Windows
// paths under Wine's Z: drive), throwaway folders and message pumping.
#include <windows.h>
#include <string>

namespace testenv {

// "/a/b" -> "Z:\a\b"; a path that already has a drive letter is kept.
std::string UnixToWin(const std::string& path);

// Paths inside the trees, from the environment CTest sets; rel uses '/' or '\'.
std::string SourcePath(const std::string& rel);
std::string StagePath(const std::string& rel);

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
private:
  std::string path_;
};

bool CopyTree(const std::string& from, const std::string& to);
bool RemoveTree(const std::string& path);
bool WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// Dispatches the calling thread's messages for about `ms` milliseconds.
void PumpMessages(DWORD ms = 0);

// Polls `done` while pumping messages until it is true or `ms` pass.
template <class F>
bool WaitFor(F done, DWORD ms = 5000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    PumpMessages(0);
    Sleep(10);
  }
  return true;
}

// The visible top-level window of class `windowClass` owned by process `pid`,
// waited for up to `ms`; null when none appeared.
HWND WaitForProcessWindow(DWORD pid, const char* windowClass, DWORD ms = 15000);

}  // namespace testenv
