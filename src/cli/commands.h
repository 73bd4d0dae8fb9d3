#pragma once
// The commands of kelvanec over the engines. Each fills the document it is
// given and returns its exit code; on bad arguments it returns kExitUsage with
// `error` set and the document is not written.
#include <atomic>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/output.h"

namespace cli {

struct Context {
  std::string installDir;    // the program's folder, no trailing backslash (ANSI)
  std::string settingsFile;  // kelvane.ini beside the program, or --settings
  std::string languageFile;  // Lang\default.lng beside the program
  std::string undoFolder;    // undo beside the program, or --undo-folder
  const std::atomic<bool>* stop = nullptr;  // set by Ctrl+C / Ctrl+Break
};

// The text of a language key of kelvane's language file, as UTF-8.
std::string LangText(const Context& context, const char* key);

using CommandHandler = int (*)(const Context&, const ParsedArgs&, Json& doc, std::string& error);
// The handler of a command by its name ("scan registry"); null when unknown.
CommandHandler HandlerOf(const std::string& name);

// The exit code of an action over several items.
int ActionExitCode(int done, int refused, int failed);

// The whole program: arguments in UTF-8 without the program name. Writes the
// output and messages itself and returns the exit code.
int RunMain(const std::vector<std::string>& args);

// Every startup entry of the eleven places as the list commands show them.
Json StartupEntriesJson(const Context& context, int* enabledCount = nullptr);

// report.cpp
int RunReport(const Context& context, const ParsedArgs& args, Json& doc, std::string& error);
int RunSoftwareList(const Context& context, const ParsedArgs& args, Json& doc, std::string& error);

}  // namespace cli
