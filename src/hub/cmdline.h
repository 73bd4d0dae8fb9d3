#pragma once
// The hub's command-line switches.
namespace hub {

enum class Switch {
  None,     // normal start with the main window
  Install,  // "-i": close the tray companion, install the RAM drive, exit
  Remove,   // "-u": remove the RAM drive, exit
  Reboot,   // "-r": ask for a reboot, exit
};

// Looks at the arguments only (never the program's own path, which may lie in
// a folder such as "my-utils"): each argument is a whole token, separated by
// blanks or tabs, with double quotes grouping and removed. "-i", "-u" and "-r"
// match in any case. When several are given, "-i" wins over "-u" and "-u"
// over "-r", wherever they stand. `commandLine` is the whole line as
// GetCommandLineA gives it, program name first.
Switch ParseSwitch(const char* commandLine);

}  // namespace hub
