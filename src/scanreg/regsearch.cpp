/*
 * Searches registry roots for a text in key paths, value names and string value data, ignoring
 * case, and reports each match through onHit. SearchRegistry goes through the four roots in fixed
 * order and hands each checked one to SearchRoot, which walks its keys breadth first. The stop
 * flag is polled before each root and each key. MarkByText applies the same case-insensitive test
 * to the rows of a checked list.
 */
#include "scanreg/regsearch.h"

#include "ui/regexact.h"
#include "ui/win32_handles.h"

namespace scanreg {

// Any index outside 0 to 3 gives nullptr.
HKEY SearchRoot(int index) {
  static const HKEY kRoots[4] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
  return index >= 0 && index < 4 ? kRoots[index] : nullptr;
}

SearchOutcome SearchRoot(HKEY root, const std::string& startPath, const SearchSettings& settings,
                         const SearchCallbacks& callbacks, StopFlag stop) {
  const std::string prefix = RootPrefix(root);
  const std::string& text = settings.text;
  auto emit = [&](SearchHit hit) {
    if (callbacks.onHit) callbacks.onHit(hit);
  };
  // The queue is one wide string of NUL-terminated paths, and `next` is the offset of the first
  // unread one. Paths taken from subkeys end in a backslash: starting from "", subkey Software is
  // queued as "Software\".
  std::wstring queue = wreg::Widen(startPath);
  queue.push_back(L'\0');
  size_t next = 0;
  // Opening a key and storing keyPath need the path without its trailing backslash, but the shown
  // key text keeps it.
  auto trimmed = [](std::wstring path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
  };
  while (next < queue.size()) {
    if (StopRequested(stop)) return SearchOutcome::Stopped;
    std::wstring path(queue.c_str() + next);
    next += path.size() + 1;
    win::RegKey key = wreg::OpenKey(root, trimmed(path), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
    // A key that cannot be opened is skipped together with its whole subtree.
    if (!key) continue;
    const std::string shownPath = wreg::Shown(path);
    const std::string keyText = prefix + shownPath;
    // The whole shown path is tested, so every key below a matching key also matches.
    if (settings.matchKeys && ContainsNoCase(shownPath, text)) {
      SearchHit hit;
      hit.kind = HitKind::SubKey;
      hit.icon = 0;
      hit.root = root;
      hit.keyPath = trimmed(path);
      hit.kindText = " SubKey";
      hit.keyText = keyText;
      emit(std::move(hit));
    }
    if (settings.matchNames || settings.matchData) {
      wreg::ForEachValue(key.get(), [&](const std::wstring& wideName, const wreg::Data& data) {
        if (data.type != REG_SZ && data.type != REG_EXPAND_SZ && data.type != REG_MULTI_SZ) return true;
        std::wstring wideValue;  // a multi-string's first string
        // The data is read as little-endian UTF-16 units until the first NUL. An odd last byte is
        // ignored.
        for (size_t i = 0; i + 1 < data.bytes.size(); i += 2) {
          wchar_t c = static_cast<wchar_t>(data.bytes[i] | (data.bytes[i + 1] << 8));
          if (!c) break;
          wideValue += c;
        }
        const std::string name = wreg::Shown(wideName);
        const std::string value = wreg::Shown(wideValue);
        // Row 0 tests the name and row 1 the data, so one value can give two hits.
        for (int row = 0; row < 2; ++row) {
          bool match = row == 0 ? settings.matchNames && ContainsNoCase(name, text)
                                : settings.matchData && ContainsNoCase(value, text);
          if (!match) continue;
          SearchHit hit;
          hit.kind = row == 0 ? HitKind::Value : HitKind::Data;
          hit.icon = row == 0 ? 1 : 2;
          hit.root = root;
          hit.keyPath = trimmed(path);
          hit.valueName = wideName;
          hit.kindText = row == 0 ? " Value" : " Data";
          hit.keyText = keyText;
          hit.nameText = name;
          hit.dataText = value;
          emit(std::move(hit));
        }
        return true;
      });
    }
    for (const std::wstring& sub : wreg::SubkeyNames(key.get())) {
      queue += path;
      queue += sub;
      queue += L"\\";
      queue.push_back(L'\0');
    }
  }
  return SearchOutcome::Finished;
}

SearchOutcome SearchRegistry(const SearchSettings& settings, const SearchCallbacks& callbacks, StopFlag stop) {
  if (settings.text.empty()) return SearchOutcome::EmptyText;
  for (int i = 0; i < 4; ++i) {
    if (StopRequested(stop)) return SearchOutcome::Stopped;
    if (callbacks.onRoot) callbacks.onRoot(i);
    // onRoot runs before the check, so unchecked roots still advance progress.
    if (!settings.roots[i]) continue;
    if (SearchRoot(SearchRoot(i), "", settings, callbacks, stop) == SearchOutcome::Stopped)
      return SearchOutcome::Stopped;
  }
  return SearchOutcome::Finished;
}

bool MarkByText(const std::string& text, std::vector<MarkRow>& rows) {
  if (text.empty()) return false;
  // Every row is rewritten, so rows that do not match become unchecked.
  for (MarkRow& row : rows) row.checked = ContainsNoCase(row.column0, text) || ContainsNoCase(row.column1, text);
  return true;
}

}  // namespace scanreg
