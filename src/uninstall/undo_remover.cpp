#include "uninstall/undo_remover.h"

#include <vector>

#include "ui/win32_handles.h"

namespace uninstall {

namespace {

std::string Trimmed(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

bool KeyPresent(HKEY root, const std::string& path) {
  return !path.empty() && static_cast<bool>(win::OpenKey(root, path.c_str(), KEY_QUERY_VALUE));
}

// The existing keys from `path` (itself included when `withSelf`) up to the
// top-level key, innermost first.
std::vector<std::string> ExistingAncestors(HKEY root, std::string path, bool withSelf) {
  std::vector<std::string> out;
  path = Trimmed(path);
  if (!withSelf) {
    size_t cut = path.rfind('\\');
    path = cut == std::string::npos ? std::string() : path.substr(0, cut);
  }
  while (!path.empty()) {
    if (KeyPresent(root, path)) out.push_back(path);
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) break;
    path.resize(cut);
  }
  return out;
}

// Puts back keys that were there before and were pruned as empty, outermost first.
void Restore(HKEY root, const std::vector<std::string>& keys) {
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (KeyPresent(root, *it)) continue;
    HKEY created = nullptr;
    if (RegCreateKeyExA(root, it->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created,
                        nullptr) == ERROR_SUCCESS)
      RegCloseKey(created);
  }
}

}  // namespace

UndoRegistryRemover::UndoRegistryRemover(std::string undoFolder, bool pumpMessages)
    : undoFolder_(std::move(undoFolder)), pump_(pumpMessages) {}

UndoRegistryRemover::~UndoRegistryRemover() = default;

scanreg::UndoSet& UndoRegistryRemover::Set(const std::string& tag) {
  if (!set_) {
    set_ = std::make_unique<scanreg::UndoSet>(undoFolder_, tag + "-", true);
    set_->pumpMessages = pump_;
  }
  return *set_;
}

std::string UndoRegistryRemover::setName() const { return set_ && set_->created() ? set_->name() : std::string(); }

bool UndoRegistryRemover::DeleteKey(HKEY root, const std::string& path, const std::string& tag) {
  std::vector<std::string> before = ExistingAncestors(root, path, false);
  scanreg::RemoveStatus status =
      scanreg::DeleteKeyTreeWithUndo(Set(tag), root, Trimmed(path), scanreg::UndoFilePrefix("Unin", root), ++next_);
  counts_.Add(status);
  Restore(root, before);
  return scanreg::RemovalCounts::RowDone(status);
}

bool UndoRegistryRemover::DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                                      const std::string& tag) {
  std::vector<std::string> before = ExistingAncestors(root, keyPath, true);
  scanreg::RemoveStatus status = scanreg::DeleteValueWithUndo(Set(tag), root, Trimmed(keyPath), valueName,
                                                              scanreg::UndoFilePrefix("Unin", root), ++next_);
  counts_.Add(status);
  Restore(root, before);
  return scanreg::RemovalCounts::RowDone(status);
}

}  // namespace uninstall
