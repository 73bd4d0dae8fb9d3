#pragma once
// Reading and applying the switch groups and the edit-field groups of the
// Tweak UI page.
//
// Reading never changes anything: a missing value, key or INI key reads as
// unchecked (or as the number a missing boot key means) and is not created.
// Apply writes only the switches whose box changed since the group was read or
// last applied; bit-mask values change only the bits of changed boxes; a value
// that Apply would delete or overwrite while it holds someone else's data is
// kept aside under its name followed by "-" and put back when the box returns
// to its former state.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tweaks/catalogue.h"

namespace tweaks {

class ChangeGate;

// Where a group's places are really read and written. By default the places
// named in the catalogue; with a scratch root every registry place R\path
// becomes scratchRoot\scratchPath\<HKCR|HKCU|HKLM>\path, so tests never touch
// real policy keys. The boot file can be pointed elsewhere too.
struct Target {
  HKEY scratchRoot = nullptr;
  std::string scratchPath;
  std::string bootFile = kBootFile;
};

// A registry place after the redirection of a Target.
struct Place {
  HKEY root;
  std::string key;
};
Place Resolve(const Target& target, HKEY root, const std::string& key);

// Deletes a key with its subkeys. Production code passes the registry-scan
// deletion that first saves the key into an undo set; true on success.
using KeyTreeDeleter = std::function<bool(HKEY root, const std::string& key)>;

// The undo set that keeps the keys Apply changes: "TweakEntries-" and the
// seconds since 1970 when Apply started; files named by root ("TweakHKLM",
// "TweakHKCU", "TweakHKCR", "TweakHKUS").
std::string TweakUndoSet(long long secondsSince1970);
std::string TweakUndoPrefix(HKEY root);

// What Apply may call besides the registry.
struct ApplyHooks {
  // Called once for every existing key before Apply first changes something
  // in it (the page exports it into an undo set); false leaves the switches
  // of that key unwritten.
  std::function<bool(HKEY root, const std::string& key)> beforeChange;
  // Key deletions; when empty the key tree is deleted directly.
  KeyTreeDeleter deleteKeyTree;
};

struct ApplyResult {
  int written = 0;                     // switches or fields written
  std::vector<std::string> failed;     // labels (or value names of unlabelled fields) not written
  bool ok() const { return failed.empty(); }
};

// The check boxes of one switch group.
class SwitchGroup {
public:
  explicit SwitchGroup(GroupId id, Target target = Target());

  GroupId id() const { return id_; }
  size_t size() const { return checked_.size(); }
  const SwitchDef& def(size_t i) const { return defs_[i]; }
  // Index of the box with this label, or size() when there is none.
  size_t find(const char* label) const;

  // Reads every box from the system; creates nothing. The state read becomes
  // the state Apply compares with.
  void Read();

  bool checked(size_t i) const { return checked_[i]; }
  void set(size_t i, bool checked) { checked_[i] = checked; }
  bool changed(size_t i) const { return checked_[i] != base_[i]; }
  bool anyChanged() const;

  // Writes the boxes that changed; boxes written successfully become the new
  // base, boxes that failed stay changed and are listed in the result.
  ApplyResult Apply(const ApplyHooks& hooks = ApplyHooks());

private:
  bool ReadOne(size_t i) const;
  bool ApplyOne(size_t i, ChangeGate& gate);
  bool ApplyBits(size_t first, ChangeGate& gate, std::vector<size_t>& boxes);
  void ApplyBoot(ApplyResult& result);

  GroupId id_;
  Target target_;
  const SwitchDef* defs_;
  std::vector<bool> checked_;
  std::vector<bool> base_;
};

// The edit fields of the Registration or System folders group.
class FieldGroup {
public:
  explicit FieldGroup(GroupId id, Target target = Target());

  size_t size() const { return text_.size(); }
  const FieldDef& def(size_t i) const { return defs_[i]; }

  // Reads every field; creates nothing. Fields marked kFieldOnlyWhenSet are
  // enabled only when their value is non-empty.
  void Read();

  const std::string& text(size_t i) const { return text_[i]; }
  void set(size_t i, std::string text) { text_[i] = std::move(text); }
  bool enabled(size_t i) const { return enabled_[i]; }
  bool changed(size_t i) const { return text_[i] != base_[i]; }

  // The key the Registration fields live in (after redirection).
  const Place& registrationPlace() const { return registration_; }

  // Writes only the fields the user changed; a kFieldOnlyWhenSet field only
  // when it is enabled and non-empty. Text values keep their type
  // (REG_EXPAND_SZ stays expandable); new ones are REG_SZ.
  ApplyResult Apply(const ApplyHooks& hooks = ApplyHooks());

private:
  Place PlaceOf(size_t i) const;

  GroupId id_;
  Target target_;
  const FieldDef* defs_;
  Place registration_;
  std::vector<std::string> text_;
  std::vector<std::string> base_;
  std::vector<bool> enabled_;
};

// ---- small registry routines shared with the list tools -------------------

// The raw data and type of a value; false when it cannot be read.
bool QueryRaw(HKEY key, const char* name, DWORD& type, std::vector<BYTE>& data);
// A text value without its terminating zero; false when missing or not text.
bool QueryText(HKEY key, const char* name, std::string& text);
// Copies a value (raw type and data, all of it) to a new name and deletes the
// old name. Refuses (false) when `to` exists or `from` cannot be read.
bool RenameValue(HKEY key, const char* from, const char* to);
// Deletes a key with all its subkeys; false when it still exists afterwards.
bool DeleteKeyTree(HKEY root, const std::string& key);

}  // namespace tweaks
