#pragma once
// What every stand-in shares: where it lives, its settings and its record.
//
// A stand-in takes the place of an outside program that the suite only starts.
// It records how it was started and how it was asked to end, and does nothing
// else.
//
// Settings: "standin.ini" in the stand-in's own folder, in the section named
// after the executable's base name (e.g. [harrowby], [devcon]):
//   Class=<window class>   replaces the built-in window class (window stand-ins)
//   ExitDelay=<ms>         pause before the process ends (default 0): after the
//                          message loop for window stand-ins, before exiting for
//                          the console tool
//   ExitCode=<n>           the process's exit code (default 0)
//
// Record: "<base name>.standin.txt" in the stand-in's own folder, appended one
// line per event, fields separated by a tab:
//   start   <pid>  <current folder>  <arguments after the program name>
//   cmdline <pid>  <the whole command line as received>
//   message <pid>  WM_CLOSE | WM_DESTROY | WM_QUIT
//   drvltr  <pid>  <value of Strings/DrvLtr in quenvol.inf beside it>   (device console only)
//   exit    <pid>  <exit code>
#include <windows.h>

#include <string>

namespace standin {

struct Self {
  std::string folder;    // own folder, no trailing backslash
  std::string baseName;  // executable name without extension
  std::string iniFile;   // folder\standin.ini
  std::string record;    // folder\<base>.standin.txt
};

inline Self Locate() {
  Self self;
  char path[MAX_PATH * 2] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string full(path, n < sizeof path ? n : 0);
  size_t slash = full.find_last_of('\\');
  self.folder = slash == std::string::npos ? "." : full.substr(0, slash);
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  self.baseName = dot == std::string::npos ? name : name.substr(0, dot);
  self.iniFile = self.folder + "\\standin.ini";
  self.record = self.folder + "\\" + self.baseName + ".standin.txt";
  return self;
}

inline std::string Setting(const Self& self, const char* key, const char* fallback) {
  std::string value(1024, '\0');
  DWORD n = GetPrivateProfileStringA(self.baseName.c_str(), key, fallback, &value[0],
                                     static_cast<DWORD>(value.size()), self.iniFile.c_str());
  value.resize(n);
  return value;
}

inline int IntSetting(const Self& self, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA(self.baseName.c_str(), key, fallback, self.iniFile.c_str()));
}

// The command line without the program name (quoted or not) and the blanks after it.
inline std::string Arguments(const char* commandLine) {
  const char* p = commandLine ? commandLine : "";
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

inline void Record(const Self& self, const char* event, const std::string& text) {
  std::string line = std::string(event) + "\t" + std::to_string(GetCurrentProcessId()) + "\t" + text + "\r\n";
  // Several instances may write at once: append with every sharing mode.
  HANDLE file = CreateFileA(self.record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

inline std::string CurrentFolder() {
  char folder[MAX_PATH * 2] = {};
  DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  return std::string(folder, n < sizeof folder ? n : 0);
}

}  // namespace standin
