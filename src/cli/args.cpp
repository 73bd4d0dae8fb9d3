// Command table and argument parsing.
#include "cli/args.h"

#include <algorithm>

namespace cli {

namespace {

// Every command accepts these value options. With puts them at the front of each command's list,
// so ParseArgs can look up a command's own and common options in one search. --help is not listed
// because ParseArgs handles it before it looks at any list.
const std::vector<std::string> kCommon = {"--format", "--out", "--settings"};

// Takes the extra options by value and inserts the common ones before them. For example,
// With({"--category"}) gives {"--format", "--out", "--settings", "--category"}.
std::vector<std::string> With(std::vector<std::string> extra) {
  extra.insert(extra.begin(), kCommon.begin(), kCommon.end());
  return extra;
}

}  // namespace

const char* ProgramUsage() {
  return "Usage: kelvanec <command> [arguments] [options]\n"
         "\n"
         "Commands:\n"
         "  report                         system facts, drives, startup entries, services and\n"
         "                                 drivers, installed software and processes\n"
         "  startup list                   startup entries with their ids\n"
         "  startup disable <id>...        move entries to their disabled place\n"
         "  startup enable <id>...         move entries back to their place\n"
         "  scan registry [--category N]   invalid registry entries\n"
         "  scan files [--drive X:] [--mask M] [--folder F]\n"
         "                                 junk files and empty folders\n"
         "  remove <id>... --yes           remove scan findings (registry: with an undo set;\n"
         "                                 files: to the Recycle Bin unless --delete)\n"
         "  software list                  installed software and software keys\n"
         "  undo list                      the undo sets of registry removals\n"
         "  undo restore <set>             import an undo set again\n"
         "\n"
         "Options of every command:\n"
         "  --format json|csv|text         output format (default json)\n"
         "  --out FILE                     write the output to FILE (replaced whole, never half)\n"
         "  --settings FILE                settings file (default kelvane.ini beside the program)\n"
         "  --help                         the command's own help\n"
         "\n"
         "Exit codes: 0 nothing found or all done, 1 findings present, 2 bad arguments,\n"
         "3 partly failed (the output says what), 4 refused (nothing of it was done).\n";
}

// The table is built once, on the first call, and lives until the program ends. ParseArgs keeps a
// pointer to the matched entry in parsed.command, so the table must not change after start-up.
// Judging by how ParseArgs reads the entries, each one gives the name, the value options, the
// flags, the least and most argument counts, and the help text. "undo restore" takes exactly one
// argument, while "remove" allows none because --ids-from can supply the ids.
const std::vector<CommandInfo>& Commands() {
  static const std::vector<CommandInfo> commands = {
      {"report", With({}), {}, 0, 0,
       "Usage: kelvanec report [--format F] [--out FILE] [--settings FILE]\n"
       "\n"
       "The facts of the system report: the Main Info rows and the processor, the\n"
       "drives, the startup entries of all eleven places, the services and drivers,\n"
       "the driver packages, the software keys, the installed software and the\n"
       "running processes. Exit code 0.\n"},
      {"startup list", With({}), {}, 0, 0,
       "Usage: kelvanec startup list [--format F] [--out FILE]\n"
       "\n"
       "Startup entries of all eleven places, enabled ones first in each place, each\n"
       "with its id: the place code, \"/\" and the entry's name (for example\n"
       "\"hkcu-run/Updater\"). Exit code 0.\n"},
      {"startup disable", With({}), {}, 1, 1000,
       "Usage: kelvanec startup disable <id>... [--format F] [--out FILE]\n"
       "\n"
       "Moves each enabled entry into its place's disabled twin (the folder, key or\n"
       "win.ini value whose name ends in \"-\"), keeping its value type and data.\n"
       "An entry whose name is taken there is left alone (exit code 4). Exit code 2\n"
       "when an id names no entry.\n"},
      {"startup enable", With({}), {}, 1, 1000,
       "Usage: kelvanec startup enable <id>... [--format F] [--out FILE]\n"
       "\n"
       "Moves each disabled entry back from its place's disabled twin. An entry\n"
       "whose name is taken in the place is left alone (exit code 4). Exit code 2\n"
       "when an id names no entry.\n"},
      {"scan registry", With({"--category"}), {}, 0, 0,
       "Usage: kelvanec scan registry [--category N]... [--format F] [--out FILE]\n"
       "\n"
       "Registry entries that point at things that no longer exist. --category (0-10\n"
       "or a name, repeatable) chooses the checks; without it the checks chosen on\n"
       "the Scan Registry page (settings section SRMETHODS) run:\n"
       "  0 valueNames   1 valueData   2 curVer   3 typeLib   4 progId   5 classClsid\n"
       "  6 emptyVendor  7 extension   8 font     9 uninstall 10 classesRoot\n"
       "The exclusions and the fixed-drive option of the settings apply.\n"
       "Exit code 1 when anything was found, 0 otherwise.\n"},
      {"scan files", With({"--drive", "--mask", "--folder", "--stage"}), {"--no-stages"}, 0, 0,
       "Usage: kelvanec scan files [--drive X:]... [--folder F]... [--mask M]...\n"
       "                           [--stage S]... [--no-stages] [--format F] [--out FILE]\n"
       "\n"
       "Junk files, junk folders' content and empty folders, as the Scan Files page\n"
       "finds them. The masks are searched on the given drives and folders (default:\n"
       "the local fixed drives). --mask (repeatable) replaces the masks of the\n"
       "settings. --stage (logfiles, startmenu, programfiles, windows, junk;\n"
       "repeatable) replaces the stages chosen in the settings; --no-stages runs none.\n"
       "Exit code 1 when anything was found, 0 otherwise.\n"},
      {"remove", With({"--undo-folder", "--ids-from"}), {"--yes", "--delete"}, 0, 100000,
       "Usage: kelvanec remove <id>... --yes [--undo-folder DIR] [--delete]\n"
       "       kelvanec remove --ids-from SCAN.json --yes [...]\n"
       "\n"
       "Removes findings of \"scan registry\" and \"scan files\" by their ids. Nothing\n"
       "is removed without --yes. Registry entries are first exported into a new undo\n"
       "set under --undo-folder (default: the undo folder beside the program) and the\n"
       "export is checked before anything is deleted. Files go to the Recycle Bin\n"
       "unless --delete is given; a file that changed since the scan, a link and a\n"
       "folder that is not empty are refused. --ids-from takes every finding of a\n"
       "scan's JSON output.\n"
       "Exit code 0 all removed, 3 partly failed, 4 refused (nothing removed).\n"},
      {"software list", With({}), {}, 0, 0,
       "Usage: kelvanec software list [--format F] [--out FILE]\n"
       "\n"
       "Installed software (the uninstall entries, with their state) and the software\n"
       "keys (vendor and product under the Software keys). Exit code 0.\n"},
      {"undo list", With({"--undo-folder"}), {}, 0, 0,
       "Usage: kelvanec undo list [--undo-folder DIR] [--format F] [--out FILE]\n"
       "\n"
       "The undo sets of registry removals, oldest name first. Exit code 0.\n"},
      {"undo restore", With({"--undo-folder"}), {}, 1, 1,
       "Usage: kelvanec undo restore <set> [--undo-folder DIR] [--format F] [--out FILE]\n"
       "\n"
       "Imports every file of the undo set and reads each key and value back.\n"
       "Exit code 0 when everything came back, 3 when something did not, 2 when\n"
       "there is no such set.\n"},
  };
  return commands;
}

// This is a linear search. A flag given twice is stored twice, and the answer is still true.
bool ParsedArgs::Has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// When an option was given more than once, the last value wins. "--out=" stores an empty string,
// so this returns "" rather than the fallback.
std::string ParsedArgs::Value(const std::string& option, const std::string& fallback) const {
  auto it = values.find(option);
  return it == values.end() || it->second.empty() ? fallback : it->second.back();
}

// An option that was never given returns a static empty list, so the caller always gets a valid
// reference. The returned reference points into this object's values and lives only as long as
// this object does.
const std::vector<std::string>& ParsedArgs::Values(const std::string& option) const {
  static const std::vector<std::string> none;
  auto it = values.find(option);
  return it == values.end() ? none : it->second;
}

namespace {

// A lone "-" is not an option and is kept as an argument. Any longer token that starts with '-',
// such as "-5", counts as an option.
bool IsOption(const std::string& token) { return token.size() > 1 && token[0] == '-'; }

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// Resolves the command from the first one or two words, then sorts the remaining tokens into
// flags, option values and arguments. Last, it checks the argument count. It returns false with a
// message in error on the first problem it finds.
bool ParseArgs(const std::vector<std::string>& args, ParsedArgs& parsed, std::string& error) {
  // Clears any state left in parsed by an earlier call.
  parsed = ParsedArgs();
  if (args.empty()) {
    parsed.help = true;
    return true;
  }
  // A leading option means global help only when it is the only token. "--help report" is
  // rejected, because the command must come first.
  if (IsOption(args[0])) {
    if ((args[0] == "--help" || args[0] == "-h" || args[0] == "/?") && args.size() == 1) {
      parsed.help = true;
      return true;
    }
    error = "a command comes first, not the option " + args[0];
    return false;
  }
  if (args[0] == "help" && args.size() == 1) {
    parsed.help = true;
    return true;
  }
  // The longest command name that the leading words spell.
  size_t words = 0;
  // The loop does not stop at the first match. An entry that matches later overwrites
  // parsed.command and words. With this table, at most one entry can match, since no one-word name
  // is also the first word of a two-word name.
  for (const CommandInfo& info : Commands()) {
    std::string name = info.name;
    size_t blank = name.find(' ');
    if (blank == std::string::npos) {
      if (args[0] == name) parsed.command = &info, words = 1;
    } else if (args[0] == name.substr(0, blank) && args.size() > 1 && args[1] == name.substr(blank + 1)) {
      parsed.command = &info, words = 2;
    }
  }
  // Chooses the error message. "startup" alone, or "startup --help", needs a subcommand. "startup
  // foo" is an unknown subcommand "foo" of "startup". "frob" is an unknown command.
  if (!parsed.command) {
    bool group = false;
    // A group is any first word that some command name starts with, followed by a blank.
    for (const CommandInfo& info : Commands()) group = group || std::string(info.name).rfind(args[0] + " ", 0) == 0;
    if (group && (args.size() == 1 || args[1] == "--help" || args[1] == "-h")) {
      error = "\"" + args[0] + "\" needs a subcommand";
    } else if (group) {
      error = "unknown subcommand \"" + args[1] + "\" of \"" + args[0] + "\"";
    } else {
      error = "unknown command \"" + args[0] + "\"";
    }
    return false;
  }
  const CommandInfo& info = *parsed.command;
  // Scanning starts after the one or two words that named the command.
  for (size_t i = words; i < args.size(); ++i) {
    const std::string& token = args[i];
    // After "--", every token is taken as an argument, even one that starts with '-'.
    if (token == "--") {
      for (++i; i < args.size(); ++i) parsed.arguments.push_back(args[i]);
      break;
    }
    // Arguments and options may be mixed in any order. Arguments keep their relative order.
    if (!IsOption(token)) {
      parsed.arguments.push_back(token);
      continue;
    }
    // Help does not stop the scan. An unknown option later on still fails.
    if (token == "--help" || token == "-h") {
      parsed.help = true;
      continue;
    }
    // The token is split at its first '='. For example, "--out=a=b" gives the name "--out" and the
    // value "a=b".
    std::string name = token, value;
    size_t equals = token.find('=');
    bool inlineValue = equals != std::string::npos;
    if (inlineValue) name = token.substr(0, equals), value = token.substr(equals + 1);
    // A flag given with a value, such as "--yes=1", is an error rather than being ignored.
    if (Contains(info.flags, name)) {
      if (inlineValue) {
        error = name + " takes no value";
        return false;
      }
      parsed.flags.push_back(name);
    } else if (Contains(info.valueOptions, name)) {
      // Without '=', the next token is taken as the value, even if it looks like an option. "--out
      // --yes" sets --out to "--yes".
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          error = name + " needs a value";
          return false;
        }
        value = args[++i];
      }
      parsed.values[name].push_back(value);
    } else {
      error = "unknown option " + name + " for \"" + info.name + "\"";
      return false;
    }
  }
  // With help, the argument counts are not checked, so "startup disable --help" succeeds without
  // any ids.
  if (parsed.help) return true;
  // The message depends on the limits. "undo restore" (1 to 1) says "needs one argument", while
  // "startup disable" (1 to 1000) says "at least one argument".
  if (parsed.arguments.size() < info.minArguments) {
    error = "\"" + std::string(info.name) + "\" needs " +
            (info.minArguments == 1 && info.maxArguments == 1 ? "one argument" : "at least one argument");
    return false;
  }
  // The message names the first surplus argument. For example, "undo restore a b" reports "b".
  if (parsed.arguments.size() > info.maxArguments) {
    error = "too many arguments for \"" + std::string(info.name) + "\": " + parsed.arguments[info.maxArguments];
    return false;
  }
  return true;
}

}  // namespace cli
