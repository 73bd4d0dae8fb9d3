#pragma once
// The uninstall engines' registry deletion, done through the Scan Registry
// deletion routines: each key or value is exported into the run's undo set and
// the file checked before anything is deleted.
#include "scanreg/regremove.h"
#include "uninstall/remover.h"

namespace srpage {

class UndoRemover : public uninstall::RegistryRemover {
public:
  explicit UndoRemover(scanreg::UndoSet& set) : set_(set) {}

  bool DeleteKey(HKEY root, const std::string& path, const std::string& tag) override {
    return Count(scanreg::DeleteKeyTreeWithUndo(set_, root, path, tag, n_++));
  }
  bool DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                   const std::string& tag) override {
    return Count(scanreg::DeleteValueWithUndo(set_, root, keyPath, valueName, tag, n_++));
  }

  // Outcomes of every deletion asked for so far.
  const scanreg::RemovalCounts& counts() const { return counts_; }

private:
  bool Count(scanreg::RemoveStatus status) {
    counts_.Add(status);
    return scanreg::Succeeded(status);
  }

  scanreg::UndoSet& set_;
  int n_ = 0;
  scanreg::RemovalCounts counts_;
};

}  // namespace srpage
