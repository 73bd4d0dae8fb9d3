// kelvanec: the console program of the suite for scripts and fleets.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"

int main() {
  // The wide command line keeps names that the ANSI code page cannot carry.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(cli::Utf8(std::wstring(wide[i])));
  if (wide) LocalFree(wide);
  return cli::RunMain(args);
}
