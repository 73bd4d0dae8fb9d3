/*
 * Starts processes with CreateProcessA or CreateProcessW from one StartOptions record. StartupOf
 * builds the start-up record for either width. InheritsHandles turns on handle inheritance exactly
 * when a standard handle is given. Adopt closes the thread handle and keeps the process handle and
 * its id. A failed start returns a default StartedProcess.
 */
#include "ui/startprocess.h"

#include <vector>

#include "ui/regexact.h"

namespace ui {
namespace {

// The start-up record of `options` (STARTUPINFOA or STARTUPINFOW).
template <class Info>
Info StartupOf(const StartOptions& options) {
  Info startup{};
  startup.cb = sizeof startup;
  // A negative `show` leaves the window state to the started program.
  if (options.show >= 0) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(options.show);
  }
  // Setting any one handle switches to standard handles; the ones not given stay null.
  if (options.input || options.output || options.error) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = options.input;
    startup.hStdOutput = options.output;
    startup.hStdError = options.error;
  }
  return startup;
}

bool InheritsHandles(const StartOptions& options) { return options.input || options.output || options.error; }

StartedProcess Adopt(const PROCESS_INFORMATION& info) {
  // Only the process handle is kept; closing the thread handle here keeps it from staying open.
  CloseHandle(info.hThread);
  StartedProcess started;
  started.process.reset(info.hProcess);
  started.id = info.dwProcessId;
  return started;
}

}  // namespace

StartedProcess StartProcess(const std::string& commandLine, const StartOptions& options) {
  // CreateProcess may write into its command line, so it gets a writable copy with a terminator.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup = StartupOf<STARTUPINFOA>(options);
  PROCESS_INFORMATION info{};
  // An empty program passes null, so the first token of the command line names the program. An
  // empty folder keeps the caller's current folder.
  if (!CreateProcessA(options.program.empty() ? nullptr : options.program.c_str(), line.data(), nullptr, nullptr,
                      InheritsHandles(options), options.flags, nullptr,
                      options.folder.empty() ? nullptr : options.folder.c_str(), &startup, &info))
    return {};
  return Adopt(info);
}

StartedProcess StartProcess(const std::wstring& commandLine, const StartOptions& options) {
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  std::wstring program = wreg::Widen(options.program), folder = wreg::Widen(options.folder);
  STARTUPINFOW startup = StartupOf<STARTUPINFOW>(options);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr,
                      InheritsHandles(options), options.flags, nullptr, folder.empty() ? nullptr : folder.c_str(),
                      &startup, &info))
    return {};
  return Adopt(info);
}

std::string QuotedCommand(const std::string& program, const std::string& arguments) {
  std::string line = "\"" + program + "\"";
  // Only the program is quoted: program C:\\a b\\x.exe with arguments -v gives "C:\\a b\\x.exe"
  // -v. The arguments go in as they are.
  if (!arguments.empty()) line += " " + arguments;
  return line;
}

}  // namespace ui
