#pragma once
// The invalid-entry scan: registry entries that point at things that no longer
// exist. Each finding goes to a callback; the stop flag is polled between keys
// and values. Nothing here writes to the registry or knows a window.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "scanreg/regcommon.h"

namespace scanreg {

// The eleven scan categories (rows of the category list), in scan order.
enum Category {
  kValueNames = 0,      // value names naming missing files (tree walks)
  kValueData = 1,       // value data naming missing files (tree walks)
  kCurVer = 2,          // CurVer references to missing classes
  kTypeLib = 3,         // CLSID TypeLib references
  kProgId = 4,          // CLSID ProgID / VersionIndependentProgID references
  kClassClsid = 5,      // class CLSID back-references
  kEmptyVendor = 6,     // empty vendor keys under Software
  kExtension = 7,       // file extensions without file type
  kFont = 8,            // font entries without font file
  kUninstall = 9,       // uninstall entries without uninstall command
  kClassesRootWalk = 10 // names and data in the walk of HKEY_CLASSES_ROOT
};

// The icon of a category's findings (0 to 10).
int CategoryIcon(int category);

// What a finding removes: the whole key, or one value of it.
enum class EntryKind { Key, Value };

struct Finding {
  int category = 0;
  int icon = 0;
  // What removal acts on: exact root, key path (no trailing backslash) and,
  // for value findings, the exact value name, as the wide calls enumerated
  // them.
  EntryKind kind = EntryKind::Value;
  HKEY root = nullptr;
  std::wstring keyPath;
  std::wstring valueName;
  // The three texts shown: root-prefixed key text, value name or "Invalid",
  // tested path / data or "Invalid". Characters outside the code page show
  // as "<U+XXXX>" (wreg::Shown).
  std::string keyText;
  std::string nameText;
  std::string dataText;
};

struct ScanSettings {
  std::vector<bool> categories = std::vector<bool>(kCategoryCount, false);
  // "Exclude": only paths on fixed drives are reported.
  bool fixedDrivesOnly = true;
  ExclusionList exclusions;
  // Null: the system's drive type decides.
  std::function<bool(const std::string&)> isFixedDrivePath;
  // The fonts folder; empty: the shell's "Fonts" folder.
  std::string fontsFolder;
};

enum class ScanOutcome { Finished, Stopped };

// The checks of a scan in the order they run; each of the three walks of rows
// 0 and 1 is a step of its own.
enum class ScanStep {
  UsersWalk,         // HKEY_USERS
  CurrentUserWalk,   // HKEY_CURRENT_USER\Software
  LocalMachineWalk,  // HKEY_LOCAL_MACHINE\Software
  CurVer,
  TypeLib,
  ProgId,
  ClassClsid,
  EmptyVendor,
  Extension,
  Font,
  Uninstall,
  ClassesRootWalk
};

struct ScanCallbacks {
  // Before each check that runs.
  std::function<void(ScanStep step)> onStep;
  // Each finding that is not excluded, in scan order.
  std::function<void(const Finding&)> onFinding;
};

// Vendor keys under "Software" that Windows creates and expects (Policies,
// Classes, Microsoft, ...): the empty-vendor check never reports them, in
// any root. Compared ignoring case.
bool IsSystemSoftwareKey(const std::string& name);

// The number of progress steps of a scan: one per check that runs (the three
// walks of rows 0/1 together count as one more than the others) plus one.
int ScanStepCount(const std::vector<bool>& categories);

// Runs the checked categories in order.
ScanOutcome ScanRegistry(const ScanSettings& settings, const ScanCallbacks& callbacks, StopFlag stop);

// One breadth-first walk below root\startPath (empty: the whole root), testing
// REG_SZ values of at most 260 bytes: their data (testData) and their names
// (testNames). Exposed for the tests and the benchmark.
ScanOutcome KeyTreeWalk(HKEY root, const std::string& startPath, bool testNames, bool testData,
                        const ScanSettings& settings, const ScanCallbacks& callbacks, StopFlag stop);

}  // namespace scanreg
