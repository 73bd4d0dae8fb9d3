/*
 * Turns host paths into Windows paths under Z:, builds paths inside the source and staging trees
 * from environment variables, and offers file helpers: a uniquely named temporary folder removed
 * with its contents, recursive copy and removal, and whole-file reads and writes in binary mode.
 * PumpMessages dispatches the calling thread's queue for a while, and WaitForProcessWindow polls
 * for a visible window through WaitFor.
 */
#include "support/testenv.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testenv {

std::string UnixToWin(const std::string& path) {
  std::string out = path;
  for (char& c : out) if (c == '/') c = '\\';
  // A second character ':' counts as a drive letter: "C:/x" becomes "C:\x" unchanged otherwise.
  if (out.size() >= 2 && out[1] == ':') return out;
  return "Z:" + out;
}

static std::string FromEnv(const char* var, const std::string& rel) {
  const char* base = std::getenv(var);
  std::string out = UnixToWin(base ? base : ".");
  // UnixToWin adds "Z:" to a relative path, which substr(2) drops again. Worked: "tests/x" becomes
  // "Z:tests\x", then "tests\x".
  if (!rel.empty()) out += "\\" + UnixToWin(rel).substr(2);  // drop the added "Z:"
  while (out.find("\\\\") != std::string::npos) out.erase(out.find("\\\\"), 1);
  return out;
}

std::string SourcePath(const std::string& rel) { return FromEnv("SUITE_SOURCE_DIR", rel); }
std::string StagePath(const std::string& rel) { return FromEnv("SUITE_STAGE_DIR", rel); }

TempDir::TempDir() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  // The counter, process id and tick count make the name unique; the loop retries with the next
  // counter value until creation succeeds.
  static unsigned counter = 0;
  for (;;) {
    std::ostringstream name;
    name << base << "suitetest_" << GetCurrentProcessId() << "_" << GetTickCount() << "_" << ++counter;
    if (CreateDirectoryA(name.str().c_str(), nullptr)) { path_ = name.str(); break; }
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

bool CopyTree(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    std::string src = from + "\\" + name, dst = to + "\\" + name;
    // ok accumulates across entries, so one failed copy does not stop the rest from being copied.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ok = CopyTree(src, dst) && ok;
    else ok = CopyFileA(src.c_str(), dst.c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ok;
}

bool RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(child);
      else {
        // Read-only files cannot be deleted until this attribute is cleared.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return RemoveDirectoryA(path.c_str()) != 0;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void PumpMessages(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is dropped rather than dispatched, so a stray quit message does not end the test's
      // pumping.
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // With ms 0 the loop makes one pass without sleeping; unsigned tick subtraction stays right
    // across a wrap.
    if (ms) Sleep(5);
  } while (GetTickCount() - start < ms);
}

HWND WaitForProcessWindow(DWORD pid, const char* windowClass, DWORD ms) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND w = FindWindowExA(nullptr, nullptr, windowClass, nullptr); w && !found;
             w = FindWindowExA(nullptr, w, windowClass, nullptr)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == pid && IsWindowVisible(w)) found = w;
        }
        return found != nullptr;
      },
      ms);
  return found;
}

}  // namespace testenv
