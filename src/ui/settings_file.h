#pragma once
// One section of a program's settings file, read and written through the
// private-profile functions. Every read goes to the file and every write goes
// straight to disk: settings are read where they are used, never cached.
// On/off settings are "0"/"1" texts, numbers decimal texts.
#include <string>
#include <utility>
#include <vector>

class SettingsSection {
public:
  SettingsSection() = default;
  SettingsSection(std::string file, std::string section) : file_(std::move(file)), section_(std::move(section)) {}

  const char* file() const { return file_.c_str(); }
  const char* section() const { return section_.c_str(); }

  // The key as a number (GetPrivateProfileInt's rules); `defaultValue` when missing.
  int ReadInt(const char* key, int defaultValue) const;
  // The key's text, cut at `maxLength` characters; `defaultValue` when missing.
  std::string ReadText(const char* key, const char* defaultValue = "", size_t maxLength = 1023) const;
  // True when the key exists (even with an empty value).
  bool Has(const char* key) const;
  // Every "key=value" line of the section in one read, in the file's order,
  // each value as the single-value call answers it (one pair of matching
  // quotes around it dropped); lines without '=' are left out. The first read
  // takes `firstBuffer` bytes and the buffer doubles while the section does not
  // fit (up to 16 MB).
  std::vector<std::pair<std::string, std::string>> ReadAll(size_t firstBuffer = 4096) const;

  // Writes a number or a text; null text removes the key. False when the file
  // could not be written (the failure hook has then been told).
  bool WriteInt(const char* key, int value) const;
  bool WriteText(const char* key, const char* text) const;

  // Flips an on/off key: "1" becomes "0", anything else (missing too) "1".
  // Returns the new state.
  bool Toggle(const char* key) const;

private:
  std::string file_;
  std::string section_;
};

// Called with the file's path whenever a settings write fails (a read-only
// installation folder, a read-only file). Each program decides how to tell the
// user; null to switch off.
using SettingsWriteFailureHook = void (*)(const char* file);
void SetSettingsWriteFailureHook(SettingsWriteFailureHook hook);
