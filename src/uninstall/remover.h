#pragma once
// Registry deletion as the uninstall engines need it. UndoRegistryRemover
// (undo_remover.h) implements it with the Scan Registry deletion and a
// verified undo file; the engines never delete registry keys or values by
// themselves, so every removal can be restored from the undo tab.
#include <windows.h>

#include <string>

namespace uninstall {

class RegistryRemover {
public:
  virtual ~RegistryRemover() = default;
  // Saves `path` below `root` for undo (tagged `tag`), then deletes it with
  // all its subkeys. True when the key was deleted.
  virtual bool DeleteKey(HKEY root, const std::string& path, const std::string& tag) = 0;
  // Saves the value for undo, then deletes it. True when it was deleted.
  virtual bool DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                           const std::string& tag) = 0;
};

}  // namespace uninstall
