// A stand-in for the operating system vendor's device console, as the hub uses
// it for the RAM-drive driver: "remove <hardware id>" and
// "install <information file> <hardware id>". It records every call (see
// standin_record.h), for "install" also the DrvLtr that quenvol.inf in its
// folder holds at that moment, prints what the real tool prints on success and
// ends with the configured exit code. It changes nothing on the system.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "standin_record.h"

int main() {
  standin::Self self = standin::Locate();
  std::string arguments = standin::Arguments(GetCommandLineA());
  standin::Record(self, "start", standin::CurrentFolder() + "\t" + arguments);
  standin::Record(self, "cmdline", GetCommandLineA());
  int exitDelay = standin::IntSetting(self, "ExitDelay", 0);
  int exitCode = standin::IntSetting(self, "ExitCode", 0);

  std::printf("Device console stand-in: records its calls and changes nothing.\n");
  if (_strnicmp(arguments.c_str(), "install ", 8) == 0) {
    char letter[64] = {};
    GetPrivateProfileStringA("Strings", "DrvLtr", "", letter, sizeof letter, (self.folder + "\\quenvol.inf").c_str());
    standin::Record(self, "drvltr", letter);
    if (exitCode == 0) std::printf("Drivers installed successfully.\n");
  } else if (_strnicmp(arguments.c_str(), "remove ", 7) == 0) {
    if (exitCode == 0) std::printf("1 device(s) were removed.\n");
  } else {
    std::printf("Unknown command.\n");
  }
  if (exitDelay > 0) Sleep(static_cast<DWORD>(exitDelay));
  standin::Record(self, "exit", std::to_string(exitCode));
  return exitCode;
}
