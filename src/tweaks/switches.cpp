/*
 * Reads and writes the Tweak UI switch and field groups in the registry and the boot INI file, and
 * provides small registry helpers used by other code. SwitchGroup and FieldGroup each keep the
 * current state (checked_ or text_) beside a base_ copy. That copy is taken by Read or by a
 * successful Apply, and changed() compares the two so Apply writes only the entries that differ.
 * Every registry place first goes through Resolve, which can redirect it under a scratch key.
 * Before Apply changes an existing key, a ChangeGate calls the beforeChange hook once for that key
 * and remembers the answer, so a key whose save failed stays unwritten for the rest of that Apply.
 * Until Read runs, base holds the constructor's unchecked or empty state.
 */
#include "tweaks/switches.h"

#include <shlwapi.h>

#include <cstring>
#include <string>
#include <utility>

#include "ui/regexact.h"
#include "ui/win32_handles.h"

namespace tweaks {
namespace {

using win::OpenKey;
using win::RegKey;

// Short root names used both in scratch paths and in undo file prefixes; any other root gives
// "HK".
const char* RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return "HKCR";
  if (root == HKEY_CURRENT_USER) return "HKCU";
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_USERS) return "HKUS";
  return "HK";
}

// Opens the key with read and write access, creating it and any missing parent keys; a failed call
// yields an empty RegKey that tests false.
RegKey CreateKey(const Place& place) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(place.root, place.key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    key = nullptr;
  return RegKey(key);
}

// Tests only whether the key exists and opens for reading; ChangeGate uses it to skip saving keys
// that are not there yet.
bool KeyOpens(const Place& place) { return static_cast<bool>(OpenKey(place.root, place.key.c_str(), KEY_READ)); }

// Asks for no data, so any existing value counts, whatever its type or size.
bool ValueExists(HKEY key, const char* name) {
  return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const char* name, DWORD value, DWORD type = REG_DWORD) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

// The size passed counts the terminating zero, so "abc" is stored as 4 bytes.
bool SetText(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// A value that is already missing counts as deleted, so turning off a box whose value is absent
// succeeds.
bool DeleteValueIfPresent(HKEY key, const char* name) {
  LONG rc = RegDeleteValueA(key, name);
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// The first four bytes of a value as a little-endian number (shorter data is
// padded with zeros); false when the value cannot be read.
bool QueryNumber(HKEY key, const char* name, DWORD& number, DWORD* type = nullptr) {
  DWORD t = 0;
  std::vector<BYTE> data;
  if (!QueryRaw(key, name, t, data)) return false;
  number = 0;
  // Copies at most four bytes: a 2-byte value 0x34 0x12 gives 0x1234, and a 6-byte value keeps
  // only its first four bytes.
  std::memcpy(&number, data.data(), data.size() < 4 ? data.size() : 4);
  if (type) *type = t;
  return true;
}

// The name under which Apply keeps a value aside: "Run" is kept as "Run-".
std::string Aside(const char* name) { return std::string(name) + "-"; }

// True only when type, length and bytes all match; a zero-length value matches zero-length data
// without comparing bytes.
bool SameData(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  DWORD t = 0;
  std::vector<BYTE> have;
  return QueryRaw(key, name, t, have) && t == type && have.size() == size &&
         (size == 0 || std::memcmp(have.data(), data, size) == 0);
}

}  // namespace

// Lets Apply save each existing key once before its first change in it.
class ChangeGate {
public:
  // Keeps a reference to the hooks, so the ApplyHooks object must outlive the gate; each Apply
  // builds its own gate, so the memory of keys lasts for one Apply.
  explicit ChangeGate(const ApplyHooks& hooks) : hooks_(hooks) {}
  bool Allow(const Place& place) {
    // With no hook, or for a key that does not exist yet, there is nothing to save, and the change
    // is allowed without being recorded.
    if (!hooks_.beforeChange || !KeyOpens(place)) return true;
    // Keys are matched by root and case-insensitive path, so "Software\X" and "SOFTWARE\x" count
    // as one key; the stored answer is reused, so a key whose save failed stays refused.
    for (const auto& seen : seen_)
      if (seen.first.root == place.root && lstrcmpiA(seen.first.key.c_str(), place.key.c_str()) == 0)
        return seen.second;
    bool ok = hooks_.beforeChange(place.root, place.key);
    seen_.push_back({place, ok});
    return ok;
  }
  // Deleting a missing key succeeds at once; an existing key must first pass Allow, then goes
  // through the hook's deleter when one is set, else through DeleteKeyTree.
  bool DeleteTree(const Place& place) {
    if (!KeyOpens(place)) return true;
    if (!Allow(place)) return false;
    return hooks_.deleteKeyTree ? hooks_.deleteKeyTree(place.root, place.key) : DeleteKeyTree(place.root, place.key);
  }

private:
  const ApplyHooks& hooks_;
  // Each place asked about so far, with the hook's answer; searched linearly.
  std::vector<std::pair<Place, bool>> seen_;
};

// ---- shared registry routines ----------------------------------------------

bool QueryRaw(HKEY key, const char* name, DWORD& type, std::vector<BYTE>& data) {
  // Most values fit a first guess: one query instead of a size query and a read.
  DWORD size = 256;
  // Up to eight reads. Each ERROR_MORE_DATA grows the buffer to the size the call reported when
  // that is larger, else to twice the size. A 1000-byte value fails at 256 and succeeds at 1000; a
  // value that keeps growing gives false after eight tries.
  for (int tries = 0; tries < 8; ++tries) {
    data.assign(size + 2, 0);  // room for terminators a writer left out
    DWORD got = size;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      // Trims to the bytes actually returned.
      data.resize(got);
      return true;
    }
    // Any other error, including a missing value, ends at once with false.
    if (rc != ERROR_MORE_DATA) return false;
    size = got > size ? got : size * 2;
  }
  return false;
}

// Only REG_SZ and REG_EXPAND_SZ count as text, and an expandable string comes back unexpanded;
// cutting at the first zero drops the terminator and anything after an embedded zero, so "ab\0cd"
// gives "ab".
bool QueryText(HKEY key, const char* name, std::string& text) {
  text.clear();
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!QueryRaw(key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  text.assign(reinterpret_cast<const char*>(data.data()), data.size());
  text.resize(std::strlen(text.c_str()));
  return true;
}

// Through the wide calls: the ANSI ones would hand over the data converted
// to the code page (a path outside it would come back as "?").
bool RenameValue(HKEY key, const char* from, const char* to) {
  // The target must not exist and the source must be readable. The copy is written before the
  // source is deleted, so a failed write leaves the source untouched, while a failed delete leaves
  // both names and returns false.
  const std::wstring source = wreg::Widen(from), target = wreg::Widen(to);
  wreg::Data data;
  if (wreg::ValueExists(key, target) || !wreg::ReadValue(key, source, data)) return false;
  if (!wreg::WriteValue(key, target, data)) return false;
  return wreg::DeleteValue(key, source) == ERROR_SUCCESS;
}

bool DeleteKeyTree(HKEY root, const std::string& key) {
  if (key.empty()) return false;  // never a whole root
  // The deletion's own result is ignored; success is judged by whether the key still opens
  // afterwards.
  SHDeleteKeyA(root, key.c_str());
  return !OpenKey(root, key.c_str(), KEY_READ);
}

// Example: 12345 gives "TweakEntries-12345".
std::string TweakUndoSet(long long secondsSince1970) { return "TweakEntries-" + std::to_string(secondsSince1970); }

// HKLM gives "TweakHKLM"; an unknown root gives "TweakHK".
std::string TweakUndoPrefix(HKEY root) { return std::string("Tweak") + RootName(root); }

// Without a scratch root the place is returned unchanged. With one, HKCU "Software\X" under
// scratch path "Test" becomes scratchRoot "Test\HKCU\Software\X"; an empty key stops at
// "Test\HKCU".
Place Resolve(const Target& target, HKEY root, const std::string& key) {
  if (!target.scratchRoot) return {root, key};
  std::string path = target.scratchPath + "\\" + RootName(root);
  if (!key.empty()) path += "\\" + key;
  return {target.scratchRoot, path};
}

// ---- switch groups ------------------------------------------------------------

SwitchGroup::SwitchGroup(GroupId id, Target target)
    : id_(id), target_(std::move(target)), defs_(Group(id).switches) {
  // Every box starts unchecked and equal to its base, so nothing counts as changed before Read or
  // set.
  checked_.assign(Group(id).switchCount, false);
  base_ = checked_;
}

// Linear search with exact label comparison; size() means not found.
size_t SwitchGroup::find(const char* label) const {
  for (size_t i = 0; i < size(); ++i)
    if (std::strcmp(defs_[i].label, label) == 0) return i;
  return size();
}

bool SwitchGroup::anyChanged() const {
  for (size_t i = 0; i < size(); ++i)
    if (changed(i)) return true;
  return false;
}

void SwitchGroup::Read() {
  // Reads every box, then makes that the base, so right after Read changed() is false everywhere.
  for (size_t i = 0; i < size(); ++i) checked_[i] = ReadOne(i);
  base_ = checked_;
}

bool SwitchGroup::ReadOne(size_t i) const {
  const SwitchDef& d = defs_[i];
  // Boot switches read the INI key d.value in section d.key; a missing key yields d.off, so the
  // box reads checked whenever d.off is nonzero.
  if (d.kind == SwitchKind::IniSwitch)
    return GetPrivateProfileIntA(d.key, d.value, static_cast<int>(d.off), target_.bootFile.c_str()) != 0;
  Place place = Resolve(target_, d.root, d.key);
  RegKey key = OpenKey(place.root, place.key.c_str(), KEY_QUERY_VALUE);
  // These two kinds depend only on whether the key opens, never on a value.
  if (d.kind == SwitchKind::KeyAbsent) return !key;
  if (d.kind == SwitchKind::KeyPresent) return static_cast<bool>(key);
  // For all value kinds, a missing key reads as unchecked.
  if (!key) return false;

  DWORD type = 0;
  std::vector<BYTE> data;
  std::string text;
  DWORD number = 0;
  switch (d.kind) {
    case SwitchKind::Flag:
      // Compares only the first data byte with the low byte of d.on: with d.on 0x101, a value
      // starting with 0x01 is checked.
      return QueryRaw(key.get(), d.value, type, data) && !data.empty() && data[0] == static_cast<BYTE>(d.on);
    case SwitchKind::NonZeroFlag:
      return QueryRaw(key.get(), d.value, type, data) && !data.empty() && data[0] != 0;
    case SwitchKind::ZeroOrAbsent:
      // Empty data or a missing value reads as unchecked; only a first byte of zero checks the
      // box.
      return QueryRaw(key.get(), d.value, type, data) && !data.empty() && data[0] == 0;
    case SwitchKind::ExactDword:
      // Needs at least four bytes, and the whole first DWORD must equal d.on.
      return QueryRaw(key.get(), d.value, type, data) && data.size() >= 4 && QueryNumber(key.get(), d.value, number) &&
             number == d.on;
    case SwitchKind::StringFlag:
      // Only the first character is compared: with onText "1", both "1" and "10" check the box.
      return QueryText(key.get(), d.value, text) && !text.empty() && text[0] == d.onText[0];
    case SwitchKind::Presence:
      return ValueExists(key.get(), d.value);
    case SwitchKind::ExpandedName:
      // Checked for any text beginning with '%', not only for d.onText.
      return QueryText(key.get(), d.value, text) && !text.empty() && text[0] == '%';
    case SwitchKind::AttributeBit:
      // Only the known attribute sets tick a box; anything else ticks none.
      return QueryNumber(key.get(), d.value, number) && (number & ~0x30u) == d.off && (number & d.on) != 0;
    case SwitchKind::MaskBit:
      // Checked when any bit of d.on is set.
      return QueryNumber(key.get(), d.value, number) && (number & d.on) != 0;
    case SwitchKind::DefaultIsPlay:
      // Compared case-insensitively with the whole of onText.
      return QueryText(key.get(), d.value, text) && lstrcmpiA(text.c_str(), d.onText) == 0;
    default:
      return false;
  }
}

ApplyResult SwitchGroup::Apply(const ApplyHooks& hooks) {
  ApplyResult result;
  // Marks boxes already written as part of a shared bit-mask value, so the loop does not write
  // them again.
  std::vector<bool> done(size(), false);
  ChangeGate gate(hooks);
  bool boot = false;
  for (size_t i = 0; i < size(); ++i) {
    if (!changed(i) || done[i]) continue;
    const SwitchDef& d = defs_[i];
    // Boot switches are only noted here; ApplyBoot writes them together after every registry
    // switch.
    if (d.kind == SwitchKind::IniSwitch) {
      boot = true;
      continue;
    }
    std::vector<size_t> boxes{i};
    bool ok;
    // ApplyBits may widen boxes to every changed box sharing the value; other kinds write only box
    // i.
    if (d.kind == SwitchKind::AttributeBit || d.kind == SwitchKind::MaskBit) {
      ok = ApplyBits(i, gate, boxes);
    } else {
      // The key, and the second key when the switch has one, must both pass the gate before
      // ApplyOne runs, so a refused save leaves the switch unwritten and listed as failed.
      ok = gate.Allow(Resolve(target_, d.root, d.key)) &&
           (!d.root2 || gate.Allow(Resolve(target_, d.root2, d.key2))) && ApplyOne(i, gate);
    }
    // Every box covered gets the same outcome: on success it becomes its own base and is counted,
    // on failure it stays changed and its label is listed.
    for (size_t b : boxes) {
      done[b] = true;
      if (ok) {
        base_[b] = checked_[b];
        ++result.written;
      } else {
        result.failed.push_back(defs_[b].label);
      }
    }
  }
  if (boot) ApplyBoot(result);
  return result;
}

// Writes the current state of box i and returns true on success; the gate is used here only to
// delete key trees.
bool SwitchGroup::ApplyOne(size_t i, ChangeGate& gate) {
  const SwitchDef& d = defs_[i];
  const bool on = checked_[i];
  Place place = Resolve(target_, d.root, d.key);

  if (d.kind == SwitchKind::KeyAbsent || d.kind == SwitchKind::KeyPresent) {
    // KeyPresent checked or KeyAbsent unchecked creates the key; the other two cases delete it
    // with its subkeys.
    bool wantKey = (d.kind == SwitchKind::KeyPresent) == on;
    if (wantKey) return static_cast<bool>(CreateKey(place));
    return gate.DeleteTree(place);
  }

  if (d.kind == SwitchKind::DefaultIsPlay) {
    // The value is set or cleared under both places; each place is tried even when the other
    // failed, and ok ends false if either failed.
    Place places[2] = {place, Resolve(target_, d.root2, d.key2)};
    bool ok = true;
    for (const Place& p : places) {
      if (on) {
        RegKey key = CreateKey(p);
        ok = key && SetText(key.get(), d.value, d.onText) && ok;
      } else {
        // Only our own "play" goes; another default action stays.
        RegKey key = OpenKey(p.root, p.key.c_str(), KEY_READ | KEY_WRITE);
        std::string text;
        if (key && QueryText(key.get(), d.value, text) && lstrcmpiA(text.c_str(), d.onText) == 0)
          ok = DeleteValueIfPresent(key.get(), d.value) && ok;
      }
    }
    return ok;
  }

  // Every remaining kind opens or creates the key, even when the box is being turned off.
  RegKey key = CreateKey(place);
  if (!key) return false;
  HKEY k = key.get();
  switch (d.kind) {
    case SwitchKind::Flag:
    case SwitchKind::NonZeroFlag:
    case SwitchKind::ExactDword:
      // Writes d.on or d.off as REG_DWORD, whatever the value's former type.
      return SetDword(k, d.value, on ? d.on : d.off);
    case SwitchKind::ZeroOrAbsent:
      // Checked writes zero; unchecked deletes the value.
      return on ? SetDword(k, d.value, 0) : DeleteValueIfPresent(k, d.value);
    case SwitchKind::StringFlag:
      return SetText(k, d.value, on ? d.onText : d.offText);
    case SwitchKind::Presence: {
      const std::string aside = Aside(d.value);
      if (on) {
        // Turning on leaves a present value as it is, restores a value kept aside, or otherwise
        // writes the catalogue's data and type.
        if (ValueExists(k, d.value)) return true;
        if (ValueExists(k, aside.c_str())) return RenameValue(k, aside.c_str(), d.value);
        return RegSetValueExA(k, d.value, 0, d.dataType, d.data, d.dataSize) == ERROR_SUCCESS;
      }
      // Turning off deletes only data identical to the catalogue's; other data is renamed aside,
      // which fails when an aside value already exists.
      if (!ValueExists(k, d.value)) return true;
      if (SameData(k, d.value, d.dataType, d.data, d.dataSize)) return DeleteValueIfPresent(k, d.value);
      return RenameValue(k, d.value, aside.c_str());  // someone else's data: keep it aside
    }
    case SwitchKind::ExpandedName: {
      const std::string aside = Aside(d.value);
      if (on) {
        // Moves any current value aside first and gives up if that fails, then writes onText as
        // REG_EXPAND_SZ.
        if (ValueExists(k, d.value) && !RenameValue(k, d.value, aside.c_str())) return false;
        return SetText(k, d.value, d.onText, REG_EXPAND_SZ);
      }
      // Turning off deletes the value and brings back the aside value when there is one.
      if (ValueExists(k, aside.c_str()))
        return DeleteValueIfPresent(k, d.value) && RenameValue(k, aside.c_str(), d.value);
      return DeleteValueIfPresent(k, d.value);
    }
    default:
      return false;
  }
}

// Boxes that share one bit-mask value are written together; only the bits of
// boxes that changed are touched.
bool SwitchGroup::ApplyBits(size_t first, ChangeGate& gate, std::vector<size_t>& boxes) {
  const SwitchDef& d = defs_[first];
  boxes.clear();
  DWORD changedMask = 0, checkedBits = 0;
  // From first onward, collects every changed box with the same kind, root, key and value; this
  // one call writes all of them and reports them through boxes.
  for (size_t j = first; j < size(); ++j) {
    const SwitchDef& e = defs_[j];
    if (e.kind != d.kind || e.root != d.root || std::strcmp(e.key, d.key) != 0 || std::strcmp(e.value, d.value) != 0)
      continue;
    if (!changed(j)) continue;
    boxes.push_back(j);
    changedMask |= e.on;
    if (checked_[j]) checkedBits |= e.on;
  }
  // Only this key passes the gate; every gathered box shares it.
  Place place = Resolve(target_, d.root, d.key);
  if (!gate.Allow(place)) return false;
  RegKey key = CreateKey(place);
  if (!key) return false;

  DWORD type = 0;
  std::vector<BYTE> data;
  DWORD number = d.off;
  // An existing REG_DWORD or REG_BINARY of at least four bytes is the starting point; anything
  // else is replaced by four bytes holding d.off, typed REG_BINARY for AttributeBit and REG_DWORD
  // for MaskBit.
  if (QueryRaw(key.get(), d.value, type, data) && (type == REG_DWORD || type == REG_BINARY) && data.size() >= 4) {
    std::memcpy(&number, data.data(), 4);
  } else {
    type = d.kind == SwitchKind::AttributeBit ? REG_BINARY : REG_DWORD;
    data.assign(4, 0);
  }
  // Example: value 0x05, box 0x1 now unchecked, box 0x8 now checked, box 0x4 unchanged: mask 0x9,
  // set bits 0x8, result (0x05 & ~0x9) | 0x8 = 0x0C.
  number = (number & ~changedMask) | (checkedBits & changedMask);
  std::memcpy(data.data(), &number, 4);  // longer binary data keeps its tail
  return RegSetValueExA(key.get(), d.value, 0, type, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// Boot switches: only changed keys are written; the file keeps the attributes
// it had (a new file gets hidden, system, read-only and archive).
void SwitchGroup::ApplyBoot(ApplyResult& result) {
  const char* file = target_.bootFile.c_str();
  DWORD attributes = GetFileAttributesA(file);
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  // Attributes are reset to normal so that a read-only or hidden file accepts the writes;
  // INVALID_FILE_ATTRIBUTES means the file does not exist yet.
  if (existed) SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
  for (size_t i = 0; i < size(); ++i) {
    const SwitchDef& d = defs_[i];
    if (d.kind != SwitchKind::IniSwitch || !changed(i)) continue;
    // Only keys written successfully become base; the others stay changed and are listed.
    if (WritePrivateProfileStringA(d.key, d.value, checked_[i] ? "1" : "0", file)) {
      base_[i] = checked_[i];
      ++result.written;
    } else {
      result.failed.push_back(d.label);
    }
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);  // flush the profile cache
  if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesA(file, existed ? attributes
                                     : FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                           FILE_ATTRIBUTE_ARCHIVE);
}

// ---- field groups -------------------------------------------------------------

FieldGroup::FieldGroup(GroupId id, Target target)
    : id_(id), target_(std::move(target)), defs_(Group(id).fields) {
  // Every field starts empty and enabled, with base equal to it, until Read.
  text_.assign(Group(id).fieldCount, std::string());
  base_ = text_;
  enabled_.assign(text_.size(), true);
  // Starts at kRegistrationKey; Read may switch it to kRegistrationKeyNt.
  registration_ = Resolve(target_, HKEY_LOCAL_MACHINE, kRegistrationKey);
}

Place FieldGroup::PlaceOf(size_t i) const {
  // Fields flagged kFieldRegistrationKey follow whichever registration key Read chose; the others
  // resolve their own root and key.
  if (defs_[i].flags & kFieldRegistrationKey) return registration_;
  return Resolve(target_, defs_[i].root, defs_[i].key);
}

void FieldGroup::Read() {
  if (id_ == GroupId::Registration) {
    // The first key is used only when it opens and holds RegisteredOwner; otherwise the NT key is
    // used, even when that one is missing too.
    registration_ = Resolve(target_, HKEY_LOCAL_MACHINE, kRegistrationKey);
    RegKey key = OpenKey(registration_.root, registration_.key.c_str(), KEY_QUERY_VALUE);
    if (!key || !ValueExists(key.get(), "RegisteredOwner"))
      registration_ = Resolve(target_, HKEY_LOCAL_MACHINE, kRegistrationKeyNt);
  }
  for (size_t i = 0; i < size(); ++i) {
    Place place = PlaceOf(i);
    RegKey key = OpenKey(place.root, place.key.c_str(), KEY_QUERY_VALUE);
    // A missing key, a missing value or a non-text value reads as empty.
    text_[i].clear();
    if (key) QueryText(key.get(), defs_[i].value, text_[i]);
    // kFieldOnlyWhenSet fields are enabled only when non-empty; every other field is always
    // enabled.
    enabled_[i] = !(defs_[i].flags & kFieldOnlyWhenSet) || !text_[i].empty();
  }
  base_ = text_;
}

ApplyResult FieldGroup::Apply(const ApplyHooks& hooks) {
  ApplyResult result;
  ChangeGate gate(hooks);
  for (size_t i = 0; i < size(); ++i) {
    if (!changed(i)) continue;
    const FieldDef& d = defs_[i];
    // Such a field, when empty or disabled, is skipped without being counted or listed, so it
    // stays changed.
    if ((d.flags & kFieldOnlyWhenSet) && (!enabled_[i] || text_[i].empty())) continue;
    Place place = PlaceOf(i);
    bool ok = gate.Allow(place);
    if (ok) {
      RegKey key = CreateKey(place);
      DWORD type = 0;
      std::vector<BYTE> old;
      // Keeps REG_EXPAND_SZ when the value already has it; a missing value or any other type, even
      // binary, becomes REG_SZ.
      if (!key || !QueryRaw(key.get(), d.value, type, old) || type != REG_EXPAND_SZ) type = REG_SZ;
      ok = key && SetText(key.get(), d.value, text_[i], type);
    }
    if (ok) {
      base_[i] = text_[i];
      ++result.written;
    } else {
      // A failure is named by caption key, or by value name for a field without a caption.
      result.failed.push_back(d.caption ? d.caption : d.value);
    }
  }
  return result;
}

}  // namespace tweaks
