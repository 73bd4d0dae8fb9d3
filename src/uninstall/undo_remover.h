#pragma once
// The uninstall engines' registry deletion, done through the Scan Registry
// deletion: each key or value is exported into an undo set and the file
// checked before anything is deleted, so every removal can be put back from
// the undo tab. Names known as ANSI texts are matched to the exact wide names;
// one that stands for several entries is refused and counted.
#include <windows.h>

#include <memory>
#include <string>

#include "scanreg/regremove.h"
#include "uninstall/remover.h"

namespace uninstall {

class UndoRegistryRemover : public RegistryRemover {
public:
  // Into the caller's set (the software lists): the tag of each deletion is
  // its undo file prefix ("SoftHKLM"); parent keys left empty go as well.
  explicit UndoRegistryRemover(scanreg::UndoSet& set);
  // An installation record's removals: an own set "<tag>-<seconds>" below
  // undoFolder (InstallDir\undo), made at the first deletion, with files
  // "Unin" + root. Every parent key stays: a record lists exactly the keys its
  // setup added, so parents that were there before (an empty RunOnce) are
  // left alone. pumpMessages: the caller is a window's thread.
  explicit UndoRegistryRemover(std::string undoFolder, bool pumpMessages = false);
  ~UndoRegistryRemover() override;

  // True when the key or value is gone (deleted now or already gone).
  bool DeleteKey(HKEY root, const std::string& path, const std::string& tag) override;
  bool DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                   const std::string& tag) override;

  // The undo set's folder name ("" before the first deletion).
  std::string setName() const;
  // Outcomes of every deletion asked for so far.
  const scanreg::RemovalCounts& counts() const { return counts_; }

private:
  scanreg::UndoSet& Set(const std::string& tag);
  std::string FilePrefix(HKEY root, const std::string& tag) const;
  bool Count(scanreg::RemoveStatus status);

  scanreg::UndoSet* set_ = nullptr;
  std::unique_ptr<scanreg::UndoSet> ownSet_;
  std::string undoFolder_;
  bool pump_ = false;
  bool record_ = false;  // the record's removals: own set, "Unin" files, parents kept
  int next_ = 0;
  scanreg::RemovalCounts counts_;
};

}  // namespace uninstall
