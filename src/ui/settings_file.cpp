/*
 * Reads and writes one section of a settings file through the private-profile calls, with one
 * process-wide hook that is told of failed writes. WriteInt and Toggle both go through WriteText,
 * so every write reports failure the same way. Toggle reads the key back as text of at most two
 * characters. ReadAll fetches the whole section in one call and splits it into key/value pairs
 * itself.
 */
#include "ui/settings_file.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {
// Shared by every SettingsSection: set by SetSettingsWriteFailureHook and read on each failed
// write.
SettingsWriteFailureHook g_writeFailure = nullptr;
}

void SetSettingsWriteFailureHook(SettingsWriteFailureHook hook) { g_writeFailure = hook; }

int SettingsSection::ReadInt(const char* key, int defaultValue) const {
  return static_cast<int>(GetPrivateProfileIntA(section(), key, defaultValue, file()));
}

std::string SettingsSection::ReadText(const char* key, const char* defaultValue, size_t maxLength) const {
  std::vector<char> buffer(maxLength + 1, '\0');
  DWORD length = GetPrivateProfileStringA(section(), key, defaultValue ? defaultValue : "", buffer.data(),
                                          static_cast<DWORD>(buffer.size()), file());
  // The returned length excludes the terminator, so the text is cut at maxLength characters: with
  // maxLength 3, "abcdef" gives "abc".
  return std::string(buffer.data(), length);
}

bool SettingsSection::Has(const char* key) const {
  char probe[4] = {};
  // A default that no settings file holds tells a missing key from an empty one.
  return !(GetPrivateProfileStringA(section(), key, "\x01", probe, sizeof probe, file()) == 1 &&
           probe[0] == '\x01');
}

bool SettingsSection::WriteInt(const char* key, int value) const {
  return WriteText(key, std::to_string(value).c_str());
}

bool SettingsSection::WriteText(const char* key, const char* text) const {
  if (WritePrivateProfileStringA(section(), key, text, file())) return true;
  if (g_writeFailure) g_writeFailure(file());
  return false;
}

bool SettingsSection::Toggle(const char* key) const {
  // Only the exact text "1" counts as on. Reading two characters keeps "10" from matching. With
  // "1" stored, `on` is false, "0" is written and false is returned. The result of the write is
  // not checked.
  bool on = ReadText(key, "", 2) != "1";
  WriteText(key, on ? "1" : "0");
  return on;
}

std::vector<std::pair<std::string, std::string>> SettingsSection::ReadAll(size_t firstBuffer) const {
  // The whole section as "key=value\0...\0\0"; a full buffer answers size - 2.
  std::vector<char> text(firstBuffer < 16 ? 16 : firstBuffer);
  DWORD length = 0;
  for (;;) {
    length = GetPrivateProfileSectionA(section_.c_str(), text.data(), static_cast<DWORD>(text.size()), file_.c_str());
    // A 4096-byte buffer that comes back with 4094 was too small and becomes 8192. The 1 << 24 cap
    // ends the loop even when the section still does not fit.
    if (length < text.size() - 2 || text.size() >= (1u << 24)) break;
    text.resize(text.size() * 2);
  }
  std::vector<std::pair<std::string, std::string>> entries;
  const char* end = text.data() + length;
  // The walk stops at the length read or at the empty string that closes the list.
  for (const char* entry = text.data(); entry < end && *entry; entry += std::strlen(entry) + 1) {
    const char* equals = std::strchr(entry, '=');
    if (!equals) continue;
    std::string value(equals + 1);
    // Only a value of two or more characters with the same quote at both ends loses those quotes:
    // name="a b" gives a b, while a lone " stays.
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    entries.emplace_back(std::string(entry, equals), std::move(value));
  }
  return entries;
}
