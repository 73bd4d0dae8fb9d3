#include "scanreg/regscan.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <unordered_map>

#include "ui/regexact.h"
#include "ui/win32_handles.h"

namespace scanreg {
namespace {

const char kInvalid[] = "Invalid";

std::wstring TrimW(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// The default value's text (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ; up to its
// first zero). False when there is none or it is not a text.
bool DefaultText(HKEY key, std::wstring& text) {
  text.clear();
  wreg::Data data;
  if (!wreg::ReadValue(key, L"", data)) return false;
  if (data.type != REG_SZ && data.type != REG_EXPAND_SZ && data.type != REG_MULTI_SZ) return false;
  for (size_t i = 0; i + 1 < data.bytes.size(); i += 2) {
    wchar_t c = static_cast<wchar_t>(data.bytes[i] | (data.bytes[i + 1] << 8));
    if (!c) break;
    text += c;
  }
  return true;
}

// State of one scan: the settings, the callbacks and a cache of file probes
// (the same path is often named by many values).
class Scan {
public:
  Scan(const ScanSettings& settings, const ScanCallbacks& callbacks, StopFlag stop)
      : settings_(settings), callbacks_(callbacks), stop_(stop) {
    options_.fixedDrivesOnly = settings.fixedDrivesOnly;
    options_.isFixedDrivePath = [this](const std::string& path) { return Fixed(path); };
    options_.isMissingFile = [this](const std::string& path) { return Missing(path); };
  }

  bool Stopped() const { return StopRequested(stop_); }

  void Step(ScanStep step) {
    if (callbacks_.onStep) callbacks_.onStep(step);
  }

  bool Missing(const std::string& path) {
    // '<' cannot stand in a file name: such a path comes from a text holding
    // characters the code page cannot carry (shown as "<U+XXXX>").
    if (stored_ && path.find('<') != std::string::npos) return MissingAsStored(path);
    return Probed(probes_, path, [&] { return IsMissingFile(path); });
  }

  // The drive type of each letter is asked once per scan.
  bool Fixed(const std::string& path) {
    if (settings_.isFixedDrivePath) return settings_.isFixedDrivePath(path);
    unsigned char letter = path.empty() ? 0 : static_cast<unsigned char>(path[0]);
    if (letter >= 'a' && letter <= 'z') letter = static_cast<unsigned char>(letter - 'a' + 'A');
    int& known = fixed_[letter];
    if (known == 0) known = IsFixedDrivePathBySystem(path) ? 1 : 2;
    return known == 1;
  }

  // `s` is the shown form (wreg::Shown) of `stored`, the text as the registry
  // holds it.
  bool Test(std::string& s, const std::wstring& stored) {
    stored_ = &stored;
    bool hit = StringTest(s, options_);
    stored_ = nullptr;
    return hit;
  }

  // Reports a finding unless an exclusion matches the check's text or the
  // shown key text.
  void Report(Finding finding, const std::string& checkText, bool excludable = true) {
    if (excludable && IsExcludedFinding(settings_.exclusions, checkText, finding.keyText)) return;
    if (callbacks_.onFinding) callbacks_.onFinding(finding);
  }

  void ReportKey(int category, HKEY root, const std::wstring& path, const std::string& checkText) {
    Finding f;
    f.category = category;
    f.icon = CategoryIcon(category);
    f.kind = EntryKind::Key;
    f.root = root;
    f.keyPath = TrimW(path);
    f.keyText = RootPrefix(root) + wreg::Shown(path);
    f.nameText = kInvalid;
    f.dataText = kInvalid;
    Report(std::move(f), checkText);
  }

  const ScanSettings& settings() const { return settings_; }

private:
  // A path cut from the shown form of stored_ that holds "<U+XXXX>" marks.
  // The ANSI probe cannot answer for it ("invalid name"), so the marks are
  // turned back into their characters and that path is probed with the wide
  // call, provided it is a piece of the stored text whose shown form is the
  // tested path. A path whose marks are written out in the stored text is not
  // probed: with '<' in it, it cannot exist, and it is never reported.
  bool MissingAsStored(const std::string& path) {
    // Checked every time: the same shown path may stand for the characters
    // in one text and be written out in another.
    std::wstring wide;
    if (!FromShown(path, wide) || stored_->find(wide) == std::wstring::npos || wreg::Shown(wide) != path)
      return false;
    return Probed(storedProbes_, path, [&] { return IsMissingFile(wide); });
  }

  // The answer for `path` from `probes` (any case), or from `probe` once.
  template <class Probe>
  static bool Probed(std::unordered_map<std::string, bool>& probes, const std::string& path, Probe probe) {
    std::string key = path;
    CharLowerBuffA(&key[0], static_cast<DWORD>(key.size()));
    auto it = probes.find(key);
    if (it != probes.end()) return it->second;
    const bool missing = probe();
    probes.emplace(std::move(key), missing);
    return missing;
  }

  // The inverse of wreg::Shown: "<U+XXXX>" marks become their characters, the
  // rest is converted from the code page. False for a malformed mark.
  static bool FromShown(const std::string& shown, std::wstring& wide) {
    wide.clear();
    size_t plain = 0;
    for (size_t at = shown.find("<U+"); at != std::string::npos; at = shown.find("<U+", plain)) {
      if (at + 8 > shown.size() || shown[at + 7] != '>') return false;
      unsigned code = 0;
      for (size_t i = at + 3; i < at + 7; ++i) {
        char c = shown[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        code = code * 16 + static_cast<unsigned>(digit);
      }
      wide += wreg::Widen(shown.substr(plain, at - plain));
      wide += static_cast<wchar_t>(code);
      plain = at + 8;
    }
    wide += wreg::Widen(shown.substr(plain));
    return true;
  }

  const ScanSettings& settings_;
  const ScanCallbacks& callbacks_;
  StopFlag stop_;
  PathTestOptions options_;
  std::unordered_map<std::string, bool> probes_;
  // The text under test as stored, while Test runs.
  const std::wstring* stored_ = nullptr;
  // Wide probes of such paths, by their shown form.
  std::unordered_map<std::string, bool> storedProbes_;
  int fixed_[256] = {};  // 0 unknown, 1 fixed, 2 other
};

// A finding on one value of `path`: what removal acts on and the three shown texts.
Finding ValueFinding(int category, int icon, HKEY root, const std::wstring& path, const std::wstring& valueName,
                     const std::string& keyText, const std::string& dataText) {
  Finding f;
  f.category = category;
  f.icon = icon;
  f.kind = EntryKind::Value;
  f.root = root;
  f.keyPath = TrimW(path);
  f.valueName = valueName;
  f.keyText = keyText;
  f.nameText = wreg::Shown(valueName);
  f.dataText = dataText;
  return f;
}

ScanOutcome Walk(Scan& scan, HKEY root, const std::string& startPath, bool testNames, bool testData,
                 int category) {
  const std::string prefix = RootPrefix(root);
  // One growing buffer of zero-terminated paths, taken in order: breadth
  // first. Names are the wide ones, so that every key is reached and every
  // finding names exactly what it was found on.
  std::wstring queue = wreg::Widen(startPath);
  queue.push_back(L'\0');
  size_t next = 0;
  std::vector<wchar_t> name(16384);
  alignas(wchar_t) BYTE data[520];  // 260 characters
  while (next < queue.size()) {
    if (scan.Stopped()) return ScanOutcome::Stopped;
    std::wstring path(queue.c_str() + next);
    next += path.size() + 1;
    win::RegKey key = wreg::OpenKey(root, TrimW(path), KEY_READ);
    if (!key) continue;
    const std::string keyText = prefix + wreg::Shown(path);
    for (DWORD index = 0;; ++index) {
      if (scan.Stopped()) return ScanOutcome::Stopped;
      DWORD nameSize = static_cast<DWORD>(name.size()), type = 0, size = sizeof data;
      LONG rc = RegEnumValueW(key.get(), index, name.data(), &nameSize, nullptr, &type, data, &size);
      if (rc == ERROR_MORE_DATA) continue;  // data longer than 260 characters: skipped
      if (rc != ERROR_SUCCESS) break;
      if (type != REG_SZ) continue;
      std::wstring valueName(name.data(), nameSize);
      const wchar_t* text = reinterpret_cast<const wchar_t*>(data);
      const std::wstring stored(text, wcsnlen(text, size / sizeof(wchar_t)));
      std::string value = wreg::Shown(stored);
      if (testData) {
        std::string tested = value;
        if (scan.Test(tested, stored))
          scan.Report(ValueFinding(category == kClassesRootWalk ? kClassesRootWalk : kValueData, 1, root, path,
                                   valueName, keyText, tested),
                      keyText);
      }
      if (testNames) {
        std::string tested = wreg::Shown(valueName);
        if (scan.Test(tested, valueName))
          scan.Report(ValueFinding(category == kClassesRootWalk ? kClassesRootWalk : kValueNames, 0, root, path,
                                   valueName, keyText, value),
                      keyText);
      }
    }
    for (const std::wstring& sub : wreg::SubkeyNames(key.get())) {
      queue += path;
      queue += sub;
      queue += L"\\";
      queue.push_back(L'\0');
    }
  }
  return ScanOutcome::Finished;
}

// The subkey names of root\path as path + name, polling the stop flag before
// each. False when stopped.
bool CollectNames(Scan& scan, HKEY root, const std::wstring& path, std::vector<std::wstring>& out,
                  bool dotOnly = false) {
  out.clear();
  win::RegKey key = wreg::OpenKey(root, TrimW(path), KEY_READ);
  if (!key) return true;
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    if (scan.Stopped()) return false;
    DWORD size = sizeof name / sizeof name[0];
    LONG rc = RegEnumKeyExW(key.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    if (dotOnly && name[0] != L'.') continue;
    out.push_back(path + std::wstring(name, size));
  }
  return true;
}

// A class name is present when it exists under HKLM or HKCU Software\Classes
// (Windows merges both into HKEY_CLASSES_ROOT; some systems do not).
bool ClassKeyExists(const std::wstring& relative) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    if (wreg::OpenKey(root, relative, KEY_READ)) return true;
  return false;
}

// For each key listed under `listPath`: each of the `suffixes` that opens is a
// reference whose default text must name an existing key under `targetBase`.
// A reference key without a default text is left alone.
ScanOutcome ReferenceCheck(Scan& scan, int category, const std::wstring& listPath,
                           std::initializer_list<const wchar_t*> suffixes, const std::wstring& targetBase) {
  std::vector<std::wstring> work;
  if (!CollectNames(scan, HKEY_LOCAL_MACHINE, listPath, work)) return ScanOutcome::Stopped;
  for (const std::wstring& entry : work) {
    if (scan.Stopped()) return ScanOutcome::Stopped;
    for (const wchar_t* suffix : suffixes) {
      std::wstring k = entry + suffix;
      win::RegKey key = wreg::OpenKey(HKEY_LOCAL_MACHINE, k, KEY_READ);
      if (!key) continue;
      std::wstring target;
      if (!DefaultText(key.get(), target)) continue;
      if (ClassKeyExists(targetBase + target)) continue;
      scan.ReportKey(category, HKEY_LOCAL_MACHINE, k, wreg::Shown(k));
    }
  }
  return ScanOutcome::Finished;
}

ScanOutcome EmptyVendorCheck(Scan& scan) {
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    win::RegKey software = wreg::OpenKey(root, L"Software", KEY_READ);
    if (!software) continue;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
      if (scan.Stopped()) return ScanOutcome::Stopped;
      DWORD size = sizeof name / sizeof name[0];
      LONG rc = RegEnumKeyExW(software.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr);
      if (rc != ERROR_SUCCESS) break;
      std::wstring vendor(name, size);
      const std::string shown = wreg::Shown(vendor);
      if (IsSystemSoftwareKey(shown)) continue;
      win::RegKey key = wreg::OpenKey(software.get(), vendor, KEY_ALL_ACCESS);
      if (!key || !wreg::IsEmptyKey(key.get())) continue;
      scan.ReportKey(kEmptyVendor, root, L"Software\\" + vendor, shown);
    }
  }
  return ScanOutcome::Finished;
}

// An extension key is reported only when its default value is an empty text
// and it holds nothing else (no other value, no subkey such as ShellNew).
ScanOutcome ExtensionCheck(Scan& scan) {
  std::vector<std::wstring> work;
  if (!CollectNames(scan, HKEY_LOCAL_MACHINE, L"Software\\Classes\\", work, true)) return ScanOutcome::Stopped;
  for (const std::wstring& k : work) {
    if (scan.Stopped()) return ScanOutcome::Stopped;
    win::RegKey key = wreg::OpenKey(HKEY_LOCAL_MACHINE, k, KEY_READ);
    if (!key) continue;
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      continue;
    if (subkeys != 0 || values != 1) continue;
    std::wstring text;
    if (!DefaultText(key.get(), text) || !text.empty()) continue;
    scan.ReportKey(kExtension, HKEY_LOCAL_MACHINE, k, wreg::Shown(k));
  }
  return ScanOutcome::Finished;
}

std::string FontsFolder(const ScanSettings& settings) {
  if (!settings.fontsFolder.empty()) return settings.fontsFolder;
  char path[MAX_PATH] = "";
  if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_FONTS, FALSE)) return std::string();
  return path;
}

// Font registrations whose file is missing. Not subject to the exclusions or
// the fixed-drive option; a file on an absent drive, or one that is locked or
// denied, is not missing.
ScanOutcome FontCheck(Scan& scan) {
  std::string folder = FontsFolder(scan.settings());
  if (folder.empty()) return ScanOutcome::Finished;
  folder = TrimBackslashes(folder) + "\\";
  for (const wchar_t* path : {L"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts",
                              L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"}) {
    win::RegKey key = wreg::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ);
    if (!key) continue;
    bool stopped = false;
    wreg::ForEachValue(key.get(), [&](const std::wstring& name, const wreg::Data& data) {
      if (scan.Stopped()) {
        stopped = true;
        return false;
      }
      std::wstring wide;
      for (size_t i = 0; i + 1 < data.bytes.size() && i < 1200; i += 2) {
        wchar_t c = static_cast<wchar_t>(data.bytes[i] | (data.bytes[i + 1] << 8));
        if (!c) break;
        wide += c;
      }
      std::string file = wreg::Shown(wide);
      std::string full = file.find(":\\") == std::string::npos ? folder + file : file;
      if (!scan.Missing(full)) return true;
      Finding f = ValueFinding(kFont, CategoryIcon(kFont), HKEY_LOCAL_MACHINE, path, name,
                               "HKLM: " + wreg::Shown(path), file);
      scan.Report(std::move(f), std::string(), false);
      return true;
    });
    if (stopped) return ScanOutcome::Stopped;
  }
  return ScanOutcome::Finished;
}

// Uninstall entries with none of the three uninstall values.
ScanOutcome UninstallCheck(Scan& scan) {
  std::wstring base = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Uninstall\\";
  if (!wreg::OpenKey(HKEY_LOCAL_MACHINE, base, KEY_READ))
    base = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  std::vector<std::wstring> work;
  if (!CollectNames(scan, HKEY_LOCAL_MACHINE, base, work)) return ScanOutcome::Stopped;
  for (const std::wstring& k : work) {
    if (scan.Stopped()) return ScanOutcome::Stopped;
    win::RegKey key = wreg::OpenKey(HKEY_LOCAL_MACHINE, k, KEY_READ);
    if (!key) continue;
    bool hasCommand = false;
    for (const wchar_t* value : {L"UninstallString", L"QuietUninstallString", L"WindowsInstaller"}) {
      // Present in any length counts: a long command is still a command.
      if (wreg::ValueExists(key.get(), value)) {
        hasCommand = true;
        break;
      }
    }
    if (!hasCommand) scan.ReportKey(kUninstall, HKEY_LOCAL_MACHINE, k, wreg::Shown(k));
  }
  return ScanOutcome::Finished;
}

}  // namespace

bool IsSystemSoftwareKey(const std::string& name) {
  static const char* const kSystemKeys[] = {
      "AppDataLow", "Classes",     "Clients", "Description",            "Microsoft",
      "ODBC",       "Policies",    "Program Groups", "Registered Applications", "RegisteredApplications",
      "Secure",     "Wow6432Node", "Windows"};
  for (const char* key : kSystemKeys)
    if (lstrcmpiA(name.c_str(), key) == 0) return true;
  return false;
}

int CategoryIcon(int category) {
  static const int kIcons[kCategoryCount] = {0, 1, 2, 3, 4, 5, 10, 6, 7, 8, 9};
  return category >= 0 && category < kCategoryCount ? kIcons[category] : 0;
}

int ScanStepCount(const std::vector<bool>& categories) {
  int steps = 1;
  for (size_t i = 0; i < categories.size() && i < kCategoryCount; ++i)
    if (categories[i]) ++steps;
  if ((categories.size() > 0 && categories[0]) || (categories.size() > 1 && categories[1])) ++steps;
  return steps;
}

ScanOutcome KeyTreeWalk(HKEY root, const std::string& startPath, bool testNames, bool testData,
                        const ScanSettings& settings, const ScanCallbacks& callbacks, StopFlag stop) {
  Scan scan(settings, callbacks, stop);
  return Walk(scan, root, startPath, testNames, testData, testData ? kValueData : kValueNames);
}

ScanOutcome ScanRegistry(const ScanSettings& settings, const ScanCallbacks& callbacks, StopFlag stop) {
  Scan scan(settings, callbacks, stop);
  auto on = [&](int category) {
    return static_cast<size_t>(category) < settings.categories.size() && settings.categories[category];
  };
  auto run = [&](ScanStep step, auto check) {
    if (scan.Stopped()) return false;
    scan.Step(step);
    return check() == ScanOutcome::Finished;
  };
  const std::wstring classes = L"Software\\CLASSES\\";
  if (on(kValueNames) || on(kValueData)) {
    bool names = on(kValueNames), data = on(kValueData);
    int category = data ? kValueData : kValueNames;
    if (!run(ScanStep::UsersWalk, [&] { return Walk(scan, HKEY_USERS, "", names, data, category); })) return ScanOutcome::Stopped;
    if (!run(ScanStep::CurrentUserWalk, [&] { return Walk(scan, HKEY_CURRENT_USER, "Software\\", names, data, category); }))
      return ScanOutcome::Stopped;
    if (!run(ScanStep::LocalMachineWalk, [&] { return Walk(scan, HKEY_LOCAL_MACHINE, "Software\\", names, data, category); }))
      return ScanOutcome::Stopped;
  }
  if (on(kCurVer) &&
      !run(ScanStep::CurVer, [&] { return ReferenceCheck(scan, kCurVer, classes, {L"\\CurVer"}, classes); }))
    return ScanOutcome::Stopped;
  if (on(kTypeLib) && !run(ScanStep::TypeLib, [&] {
        return ReferenceCheck(scan, kTypeLib, classes + L"CLSID\\", {L"\\TypeLib"}, classes + L"TypeLib\\");
      }))
    return ScanOutcome::Stopped;
  if (on(kProgId) && !run(ScanStep::ProgId, [&] {
        return ReferenceCheck(scan, kProgId, classes + L"CLSID\\", {L"\\ProgID", L"\\VersionIndependentProgID"},
                              classes);
      }))
    return ScanOutcome::Stopped;
  if (on(kClassClsid) &&
      !run(ScanStep::ClassClsid, [&] { return ReferenceCheck(scan, kClassClsid, classes, {L"\\CLSID"}, classes + L"CLSID\\"); }))
    return ScanOutcome::Stopped;
  if (on(kEmptyVendor) && !run(ScanStep::EmptyVendor, [&] { return EmptyVendorCheck(scan); })) return ScanOutcome::Stopped;
  if (on(kExtension) && !run(ScanStep::Extension, [&] { return ExtensionCheck(scan); })) return ScanOutcome::Stopped;
  if (on(kFont) && !run(ScanStep::Font, [&] { return FontCheck(scan); })) return ScanOutcome::Stopped;
  if (on(kUninstall) && !run(ScanStep::Uninstall, [&] { return UninstallCheck(scan); })) return ScanOutcome::Stopped;
  if (on(kClassesRootWalk) &&
      !run(ScanStep::ClassesRootWalk, [&] { return Walk(scan, HKEY_CLASSES_ROOT, "", true, true, kClassesRootWalk); }))
    return ScanOutcome::Stopped;
  return ScanOutcome::Finished;
}

}  // namespace scanreg
