/*
 * Forwards each key or value deletion to scanreg's undo-backed deletions and turns each outcome
 * into a tally and a done-or-not answer. Every deletion gets the next running number, so keys and
 * values share one sequence. With the folder constructor, the own set is created at the first
 * deletion, and record_ switches the file prefix to "Unin" plus the root. The last argument passed
 * to scanreg is true only for a remover that writes into the caller's set.
 */
#include "uninstall/undo_remover.h"

namespace uninstall {

UndoRegistryRemover::UndoRegistryRemover(scanreg::UndoSet& set) : set_(&set) {}

UndoRegistryRemover::UndoRegistryRemover(std::string undoFolder, bool pumpMessages)
    : undoFolder_(std::move(undoFolder)), pump_(pumpMessages), record_(true) {}

UndoRegistryRemover::~UndoRegistryRemover() = default;

scanreg::UndoSet& UndoRegistryRemover::Set(const std::string& tag) {
  if (!set_) {
    // The set is made at the first deletion, so that deletion's tag names it; later tags never
    // rename it.
    ownSet_ = std::make_unique<scanreg::UndoSet>(undoFolder_, tag + "-", true);
    ownSet_->pumpMessages = pump_;
    set_ = ownSet_.get();
  }
  return *set_;
}

std::string UndoRegistryRemover::FilePrefix(HKEY root, const std::string& tag) const {
  return record_ ? scanreg::UndoFilePrefix("Unin", root) : tag;
}

std::string UndoRegistryRemover::setName() const { return set_ && set_->created() ? set_->name() : std::string(); }

bool UndoRegistryRemover::Count(scanreg::RemoveStatus status) {
  counts_.Add(status);
  return scanreg::RemovalCounts::RowDone(status);
}

bool UndoRegistryRemover::DeleteKey(HKEY root, const std::string& path, const std::string& tag) {
  // next_++ gives each undo file its number within the set, in call order.
  return Count(scanreg::DeleteKeyTreeWithUndo(Set(tag), root, path, FilePrefix(root, tag), next_++, !record_));
}

bool UndoRegistryRemover::DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                                      const std::string& tag) {
  return Count(
      scanreg::DeleteValueWithUndo(Set(tag), root, keyPath, valueName, FilePrefix(root, tag), next_++, !record_));
}

}  // namespace uninstall
