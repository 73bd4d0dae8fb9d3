#pragma once
// Starts the staged kelvanec.exe with arguments and collects what it wrote.
#include <windows.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kctest {

using Json = nlohmann::ordered_json;

struct RunResult {
  DWORD code = 0xFFFFFFFF;
  std::string out, err;
  // The standard output parsed as JSON (a test failure when it is not JSON).
  Json json() const;
};

// Runs <stage>\kelv\kelvanec.exe with `args` and waits for it (two minutes at most).
RunResult Kc(const std::vector<std::string>& args);
// The same with another copy of the program.
RunResult KcProgram(const std::string& program, const std::vector<std::string>& args);

// Keeps a copy of an output in <build>\cli-reports for the fleet summary's test.
void KeepReport(const std::string& name, const std::string& text);

// The system's ANSI text as UTF-8, as the program writes it, and back.
std::string U8(const std::string& ansi);
std::string Ansi(const std::string& utf8);

}  // namespace kctest
