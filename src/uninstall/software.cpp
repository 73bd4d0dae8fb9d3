/*
 * Reads the machine's registered uninstall entries and the vendor and product keys below Software
 * for display, and removes either kind only through a RegistryRemover. The uninstall key is the
 * Windows NT path when that key opens under HKEY_LOCAL_MACHINE, else the classic path. Each entry
 * carries its subkey's last-write time, a display name and a state judged from its uninstall
 * command. Software rows are gathered from three roots, merged ignoring case and sorted by vendor.
 * Removal calls the remover only for keys that open at that moment, with one tag per root.
 */
#include "uninstall/software.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "ui/win32_handles.h"
#include "uninstall/textlines.h"

namespace uninstall {

namespace {

// Both paths end in a backslash so a subkey name can be appended directly; lookups that need one
// entry try this NT path before the classic one.
const char kNtUninstall[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Uninstall\\";
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Existence is tested by opening for reading, so a key that exists but refuses KEY_READ counts as
// absent here.
bool OpensUnder(HKEY root, const std::string& path) {
  return static_cast<bool>(win::OpenKey(root, path.c_str(), KEY_READ));
}

// A value's text, whole; false when the value is missing.
bool ReadText(HKEY key, const char* name, std::string& text) {
  text.clear();
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return false;
  // The two extra zero bytes terminate a string that was stored without its own terminator.
  std::vector<char> data(size + 2, 0);
  size = static_cast<DWORD>(data.size() - 2);
  r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  // A value that grew between the two queries still counts as present, with empty text.
  if (r != ERROR_SUCCESS) return r == ERROR_MORE_DATA;
  // Other value types count as present with empty text; text stops at the first zero, so a
  // REG_MULTI_SZ gives only its first string.
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) text = data.data();
  return true;
}

// Subkey names with their last-write times; stops at any answer other than
// success or "more data".
std::vector<std::pair<std::string, FILETIME>> Subkeys(HKEY key) {
  std::vector<std::pair<std::string, FILETIME>> out;
  std::vector<char> name(256);
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(name.size());
    FILETIME written = {};
    LONG r = RegEnumKeyExA(key, index, name.data(), &length, nullptr, nullptr, nullptr, &written);
    // The same index is retried once with the largest buffer; if that still reports "more data",
    // the index is skipped without an entry.
    if (r == ERROR_MORE_DATA && name.size() < 32768) {
      name.resize(32768);
      continue;
    }
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) break;
    if (r == ERROR_SUCCESS) out.emplace_back(std::string(name.data(), length), written);
    ++index;
  }
  return out;
}

bool LessNoCase(const std::string& a, const std::string& b) { return LowerAscii(a) < LowerAscii(b); }

}  // namespace

std::string UninstallKeyPath() { return OpensUnder(HKEY_LOCAL_MACHINE, kNtUninstall) ? kNtUninstall : kUninstall; }

// The FILETIME is converted as it is, without a change to local time; fields are year.month.day -
// hour:minute, zero-padded to two digits.
std::string KeyTimeText(const FILETIME& written) {
  SYSTEMTIME t = {};
  FileTimeToSystemTime(&written, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%d.%.2d.%.2d - %.2d:%.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

std::string CommandProgramPath(const std::string& command) {
  size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  if (command[start] == '"') {
    size_t end = command.find('"', start + 1);
    return command.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
  }
  std::string lower = LowerAscii(command);
  size_t exe = lower.find(".exe", start);
  if (exe != std::string::npos) return command.substr(start, exe + 4 - start);
  size_t blank = command.find(' ', start);
  return command.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
}

EntryState UninstallEntryState(const std::string& uninstallKey, const std::string& subkey) {
  win::RegKey key = win::OpenKey(HKEY_LOCAL_MACHINE, (uninstallKey + subkey).c_str(), KEY_READ);
  // An entry that cannot be opened has nothing to report and counts as in order.
  if (!key) return EntryState::InOrder;
  std::string command, ignored;
  if (!ReadText(key.get(), "UninstallString", command) && !ReadText(key.get(), "QuietUninstallString", command))
    return ReadText(key.get(), "WindowsInstaller", ignored) ? EntryState::Installer : EntryState::NoCommand;
  // Only commands naming a drive path and not run through rundll32 are checked, so a bare program
  // name is never reported missing.
  if (!ContainsNoCase(command, "rundll32") && command.find(":\\") != std::string::npos &&
      !PathExists(CommandProgramPath(command)))
    return EntryState::UninstallerMissing;
  return EntryState::InOrder;
}

std::vector<UninstallEntry> ReadUninstallEntries() {
  std::vector<UninstallEntry> entries;
  const std::string path = UninstallKeyPath();
  win::RegKey root = win::OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ);
  if (!root) return entries;
  // The display name falls back to the subkey name when DisplayName is missing or empty.
  for (auto& [name, written] : Subkeys(root.get())) {
    UninstallEntry entry;
    entry.subkey = name;
    entry.written = written;
    entry.displayName = name;
    win::RegKey key = win::OpenKey(root.get(), name.c_str(), KEY_READ);
    std::string display;
    if (key && ReadText(key.get(), "DisplayName", display) && !display.empty()) entry.displayName = display;
    entry.state = UninstallEntryState(path, name);
    entries.push_back(std::move(entry));
  }
  // The sort is stable, so subkeys equal ignoring case keep their enumeration order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const UninstallEntry& a, const UninstallEntry& b) { return LessNoCase(a.subkey, b.subkey); });
  return entries;
}

std::vector<SoftwareKeyRow> ReadSoftwareKeys() {
  std::vector<SoftwareKeyRow> rows;
  std::set<std::string> seen;
  const struct { HKEY root; const char* path; } roots[] = {
      {HKEY_LOCAL_MACHINE, "Software"}, {HKEY_CURRENT_USER, "Software"}, {HKEY_USERS, ".DEFAULT\\Software"}};
  for (const auto& r : roots) {
    win::RegKey software = win::OpenKey(r.root, r.path, KEY_READ);
    if (!software) continue;
    for (auto& [vendor, vendorTime] : Subkeys(software.get())) {
      std::string lower = LowerAscii(vendor);
      // These vendor keys are never offered for removal.
      if (lower == "microsoft" || lower == "classes" || lower == "odbc" || lower == "policies") continue;
      win::RegKey vendorKey = win::OpenKey(software.get(), vendor.c_str(), KEY_READ);
      if (!vendorKey) continue;
      auto products = Subkeys(vendorKey.get());
      // A vendor without subkeys becomes one row whose product is the vendor itself;
      // RemoveSoftwareKey and SoftwareKeyEditorPath treat that row as the vendor key.
      if (products.empty()) products.emplace_back(vendor, vendorTime);
      for (auto& [product, written] : products) {
        // The same vendor and product under a later root is dropped, so the first root's spelling
        // and time win.
        if (!seen.insert(lower + "\\" + LowerAscii(product)).second) continue;
        rows.push_back({vendor, product, written});
      }
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SoftwareKeyRow& a, const SoftwareKeyRow& b) { return LessNoCase(a.vendor, b.vendor); });
  return rows;
}

bool ReadUninstallCommand(const std::string& subkey, std::string& command) {
  command.clear();
  win::RegKey key = win::OpenKey(HKEY_LOCAL_MACHINE, (std::string(kNtUninstall) + subkey).c_str(), KEY_READ);
  if (!key) key = win::OpenKey(HKEY_LOCAL_MACHINE, (std::string(kUninstall) + subkey).c_str(), KEY_READ);
  if (!key) return false;
  // True only with non-empty text; a non-text UninstallString ends the lookup with false without
  // trying QuietUninstallString.
  return (ReadText(key.get(), "UninstallString", command) ||
          ReadText(key.get(), "QuietUninstallString", command)) &&
         !command.empty();
}

std::string UninstallEntryEditorPath(const std::string& subkey) {
  if (OpensUnder(HKEY_LOCAL_MACHINE, std::string(kNtUninstall) + subkey))
    return "HKEY_LOCAL_MACHINE\\" + std::string(kNtUninstall) + subkey;
  // The classic path is returned without checking that it opens.
  return "HKEY_LOCAL_MACHINE\\" + std::string(kUninstall) + subkey;
}

std::string SoftwareKeyEditorPath(const SoftwareKeyRow& row) {
  std::string rel = row.vendor;
  if (row.product != row.vendor) rel += "\\" + row.product;
  if (OpensUnder(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + rel)) return "HKEY_LOCAL_MACHINE\\Software\\" + rel;
  if (OpensUnder(HKEY_CURRENT_USER, "SOFTWARE\\" + rel)) return "HKEY_CURRENT_USER\\Software\\" + rel;
  if (OpensUnder(HKEY_USERS, ".DEFAULT\\Software\\" + rel)) return "HKEY_USERS\\.DEFAULT\\Software\\" + rel;
  // Empty when the key opens under none of the three roots.
  return std::string();
}

// Deletes through the remover only a key that is there, so no empty undo
// files are written for keys that never existed.
static bool DeleteIfPresent(RegistryRemover& remover, HKEY root, const std::string& path, const char* tag) {
  if (!OpensUnder(root, path)) return false;
  return remover.DeleteKey(root, path, tag);
}

static bool DeleteIfEmptyVendor(RegistryRemover& remover, HKEY root, const std::string& path, const char* tag) {
  win::RegKey key = win::OpenKey(root, path.c_str(), KEY_READ);
  if (!key) return false;
  DWORD subkeys = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS || subkeys != 0)
    return false;
  // The handle is closed before the remover deletes the key.
  key.reset();
  return remover.DeleteKey(root, path, tag);
}

bool RemoveUninstallEntry(const std::string& subkey, RegistryRemover& remover) {
  if (subkey.empty()) return false;
  // Both calls run before the results are combined, since the same subkey may exist under both
  // paths.
  bool nt = DeleteIfPresent(remover, HKEY_LOCAL_MACHINE, std::string(kNtUninstall) + subkey, "UninHKLM");
  bool classic = DeleteIfPresent(remover, HKEY_LOCAL_MACHINE, std::string(kUninstall) + subkey, "UninHKLM");
  return nt || classic;
}

bool RemoveSoftwareKey(const SoftwareKeyRow& row, RegistryRemover& remover) {
  if (row.vendor.empty() || row.product.empty()) return false;
  const std::string rel = row.vendor + "\\" + row.product;
  bool any = DeleteIfPresent(remover, HKEY_LOCAL_MACHINE, "software\\" + rel, "SoftHKLM");
  // Each call stands left of || so it runs even when an earlier root already succeeded.
  any = DeleteIfPresent(remover, HKEY_CURRENT_USER, "software\\" + rel, "SoftHKCU") || any;
  any = DeleteIfPresent(remover, HKEY_USERS, ".default\\software\\" + rel, "SoftHKUS") || any;
  // Only the vendor-only row reaches this, and only when no vendor\product key was deleted.
  if (!any && EqualNoCase(row.vendor, row.product)) {
    // A vendor key without products; where the same vendor has products
    // (under another root) it stays.
    any = DeleteIfEmptyVendor(remover, HKEY_LOCAL_MACHINE, "software\\" + row.vendor, "SoftHKLM");
    any = DeleteIfEmptyVendor(remover, HKEY_CURRENT_USER, "software\\" + row.vendor, "SoftHKCU") || any;
    any = DeleteIfEmptyVendor(remover, HKEY_USERS, ".default\\software\\" + row.vendor, "SoftHKUS") || any;
  }
  return any;
}

}  // namespace uninstall
