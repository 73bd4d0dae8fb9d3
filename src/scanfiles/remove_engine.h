#pragma once
// Removal of the Scan Files finds: to the Recycle Bin, for good, or moved into
// a folder. Each item is checked again just before it is touched, so that only
// what the user was shown goes:
//   - a file must still be a file (not a folder, not a reparse point) with the
//     size and last-write time it had when it was found, and must not be in use;
//   - no folder on the way to the item may be a reparse point;
//   - a folder must still be a folder, not a reparse point, and empty. Folders
//     go after all files, deepest first, and are never removed with content;
//   - the item must be what its path says: opened and resolved to its final
//     path, it must be neither a link of any kind nor lie outside the folder
//     tree it was found in, and a folder must not be a drive root, a system or
//     profile folder or one that holds such a folder (compared by identity).
// Items that fail the check are skipped (changed or gone) or refused (a link,
// outside the tree, a system folder) and items whose removal fails are
// counted as failed; all of them keep their rows. Nothing is ever cut or
// followed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scanfiles/scan_engine.h"
#include "ui/file_identity.h"

namespace scanfiles {

enum class RemoveMode { None = 0, RecycleBin = 1, Delete = 2, MoveToFolder = 3 };

enum class Outcome {
  Removed,   // gone from its place: the row goes
  Skipped,   // changed since the search, gone already, a folder no longer
             // empty, or a name the system lists but cannot open
  Refused,   // a link, outside the searched tree, or a system folder
  Failed,    // in use, denied, or the operation did not remove it
  NotTried,  // the removal was stopped before this item
};

enum class RemoveStatus {
  Done,
  Stopped,
  NoOperation,   // mode None: nothing was touched
  NoMoveFolder,  // mode MoveToFolder without an existing destination folder: nothing was touched
};

struct RemoveSummary {
  RemoveStatus status = RemoveStatus::Done;
  size_t removed = 0, skipped = 0, failed = 0, refused = 0;
  uint64_t bytesRemoved = 0;
  std::vector<Outcome> outcomes;  // one per item, in the items' order
  // Why an item was refused or could not be opened (None for the others),
  // one per item.
  std::vector<PathRefusal> reasons;
};

// Called once per item as it is dealt with (files first, then folders deepest
// first), with the item's index in `items`.
using RemoveCallback = std::function<void(size_t index, Outcome outcome)>;

// Removes `items` by `mode`; `moveFolder` is the destination of MoveToFolder,
// where a name already present makes the moved item take "name (2).ext" and so
// on. `stop` may be null.
RemoveSummary RemoveFinds(const std::vector<Find>& items, RemoveMode mode,
                          const std::string& moveFolder, const RemoveCallback& onItem,
                          const std::atomic<bool>* stop);

// The free name for `name` in `folder`: the name itself, else "stem (2).ext",
// "stem (3).ext", ... Empty when no free name fits the ANSI path limit.
std::string FreeNameIn(const std::string& folder, const std::string& name);

}  // namespace scanfiles
