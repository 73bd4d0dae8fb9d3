#include "ui/language.h"

#include <windows.h>

namespace lang {

namespace {
MissingKeyHook g_missingHook = nullptr;
}

void SetMissingKeyHook(MissingKeyHook hook) { g_missingHook = hook; }

char* Lookup(const Rules& rules, const char* file, const char* key, char* buffer) {
  if (!key || !file) {
    buffer[0] = '\0';
    return buffer;
  }
  DWORD len = GetPrivateProfileStringA(rules.section, key, "", buffer, kTextSize, file);
  if (len == 0 && g_missingHook) {
    // An empty result is either an empty value or a missing key: ask again with
    // a default that no language file holds to tell them apart.
    char probe[4];
    if (GetPrivateProfileStringA(rules.section, key, "\x01", probe, sizeof probe, file) == 1 &&
        probe[0] == '\x01')
      g_missingHook(rules.section, key);
    buffer[0] = '\0';
  }
  for (DWORD i = 0; i < len; ++i)
    if (buffer[i] == rules.lineBreak) buffer[i] = '\n';
  return buffer;
}

bool HasTexts(const Rules& rules, const char* file) {
  if (!file) return false;
  // With a null key the profile functions list the section's keys.
  char keys[4] = {};
  return GetPrivateProfileStringA(rules.section, nullptr, "", keys, sizeof keys, file) > 0;
}

void HelpFileName(const char* file, char (&out)[260]) {
  GetPrivateProfileStringA("LANGUAGE", "4", "", out, sizeof out, file);
}

}  // namespace lang

