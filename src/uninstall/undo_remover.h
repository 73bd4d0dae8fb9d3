#pragma once
// The uninstall's registry deletions, through the Scan Registry deletion with
// a verified undo file: every key or value removed can be put back from the
// undo tab. One remover is one undo set, "UninstallRecord-" + seconds.
//
// The Scan Registry deletion removes parent keys it leaves empty; an
// installation record lists exactly the keys the setup added, so parents that
// existed before (an empty RunOnce) are put back here.
#include <windows.h>

#include <memory>
#include <string>

#include "scanreg/regremove.h"
#include "uninstall/remover.h"

namespace uninstall {

class UndoRegistryRemover : public RegistryRemover {
public:
  // undoFolder: InstallDir\undo. pumpMessages: the caller is a window's thread.
  explicit UndoRegistryRemover(std::string undoFolder, bool pumpMessages = false);
  ~UndoRegistryRemover() override;

  bool DeleteKey(HKEY root, const std::string& path, const std::string& tag) override;
  bool DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                   const std::string& tag) override;

  // The undo set's folder name ("" before the first deletion).
  std::string setName() const;
  const scanreg::RemovalCounts& counts() const { return counts_; }

private:
  scanreg::UndoSet& Set(const std::string& tag);

  std::string undoFolder_;
  bool pump_;
  std::unique_ptr<scanreg::UndoSet> set_;
  int next_ = 0;
  scanreg::RemovalCounts counts_;
};

}  // namespace uninstall
