#include "hub/cmdline.h"

#include <string>
#include <vector>

namespace hub {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program name ends at its closing quote when it starts with one, else at
// the first blank (the rule the system uses for the first token).
const char* SkipProgramName(const char* p) {
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && !IsBlank(*p)) ++p;
  }
  return p;
}

std::vector<std::string> Arguments(const char* commandLine) {
  std::vector<std::string> tokens;
  const char* p = SkipProgramName(commandLine);
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) break;
    std::string token;
    bool quoted = false;
    while (*p && (quoted || !IsBlank(*p))) {
      if (*p == '"') quoted = !quoted;
      else token += *p;
      ++p;
    }
    tokens.push_back(token);
  }
  return tokens;
}

bool IsSwitch(const std::string& token, char letter) {
  return token.size() == 2 && token[0] == '-' && (token[1] == letter || token[1] == letter - 'a' + 'A');
}

}  // namespace

Switch ParseSwitch(const char* commandLine) {
  if (!commandLine) return Switch::None;
  bool install = false, remove = false, reboot = false;
  for (const std::string& token : Arguments(commandLine)) {
    install = install || IsSwitch(token, 'i');
    remove = remove || IsSwitch(token, 'u');
    reboot = reboot || IsSwitch(token, 'r');
  }
  if (install) return Switch::Install;
  if (remove) return Switch::Remove;
  if (reboot) return Switch::Reboot;
  return Switch::None;
}

}  // namespace hub
