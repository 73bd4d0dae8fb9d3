#pragma once
// The registry text search: key paths, value names and string value data that
// contain a text, ignoring case. Each hit goes to a callback; the stop flag is
// polled before each key.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "scanreg/regcommon.h"

namespace scanreg {

enum class HitKind { SubKey, Value, Data };

struct SearchHit {
  HitKind kind = HitKind::SubKey;
  int icon = 0;  // 0 key, 1 value name, 2 value data
  // What removal acts on: the exact root, key path (no trailing backslash) and
  // value name (value and data hits), as the wide calls enumerated them.
  HKEY root = nullptr;
  std::wstring keyPath;
  std::wstring valueName;
  // The texts shown: " SubKey", " Value" or " Data"; root prefix + path (with
  // its trailing backslash); value name; value data (first string of a
  // multi-string). Characters outside the code page show as "<U+XXXX>".
  std::string kindText;
  std::string keyText;
  std::string nameText;
  std::string dataText;
};

struct SearchSettings {
  std::string text;
  // Roots in search order: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
  // HKEY_LOCAL_MACHINE, HKEY_USERS.
  bool roots[4] = {true, true, true, true};
  bool matchKeys = true;
  bool matchNames = true;
  bool matchData = true;
};

enum class SearchOutcome { Finished, Stopped, EmptyText };

struct SearchCallbacks {
  // Before each root, checked or not: its index 0 to 3 in search order.
  std::function<void(int rootIndex)> onRoot;
  std::function<void(const SearchHit&)> onHit;
};

// The roots of the search, in order.
HKEY SearchRoot(int index);

SearchOutcome SearchRegistry(const SearchSettings& settings, const SearchCallbacks& callbacks, StopFlag stop);

// Searches one root breadth first below `startPath` (empty: the whole root).
SearchOutcome SearchRoot(HKEY root, const std::string& startPath, const SearchSettings& settings,
                         const SearchCallbacks& callbacks, StopFlag stop);

// Mark by text over the rows of a checked list (two texts per row): a row is
// checked when either text contains `text` (ignoring case), unchecked
// otherwise. An empty text changes nothing and returns false.
struct MarkRow {
  std::string column0;
  std::string column1;
  bool checked = false;
};
bool MarkByText(const std::string& text, std::vector<MarkRow>& rows);

}  // namespace scanreg
