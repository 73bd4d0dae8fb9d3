#pragma once
// The command line: "kelvanec <command> [<subcommand>] [arguments] [options]".
// Options are "--name value" or "--name=value"; a flag takes no value. Every
// text is UTF-8 (taken from the wide command line).
#include <map>
#include <string>
#include <vector>

namespace cli {

// What one command accepts.
struct CommandInfo {
  const char* name;                    // "scan registry"
  std::vector<std::string> valueOptions;  // "--format", ... (may repeat)
  std::vector<std::string> flags;         // "--yes", ...
  size_t minArguments = 0;
  size_t maxArguments = 0;             // positional arguments after the command words
  const char* usage;                   // the command's --help text
};

struct ParsedArgs {
  const CommandInfo* command = nullptr;
  std::vector<std::string> arguments;
  std::map<std::string, std::vector<std::string>> values;  // option -> values in order
  std::vector<std::string> flags;
  bool help = false;

  bool Has(const std::string& flag) const;
  // The last value of an option, or `fallback`.
  std::string Value(const std::string& option, const std::string& fallback = "") const;
  const std::vector<std::string>& Values(const std::string& option) const;
};

// Every command in the order --help lists them.
const std::vector<CommandInfo>& Commands();

// The program's own --help text.
const char* ProgramUsage();

// Parses `args` (without the program name). False with `error` set on bad
// arguments; `parsed.command` is set whenever the command words were known,
// so that the message can point at the command's --help. A bare "--help"
// (or no arguments at all) gives help with no command.
bool ParseArgs(const std::vector<std::string>& args, ParsedArgs& parsed, std::string& error);

}  // namespace cli
