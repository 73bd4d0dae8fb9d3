// The removal runs of listed registry entries on the Scan Registry page, and
// the texts about the entries that could not be removed and stay in their list.
#include "scanreg/page_parts.h"
#include "shell/msgbox.h"
#include "ui/format.h"

namespace srpage {

std::string KeptNote(const scanreg::RemovalCounts& counts) {
  const int kept = counts.kept();
  if (kept == 0) return std::string();
  return " " + FormatText(Lang(kept == 1 ? "9507" : "9310").c_str(), {kept});
}

void TellKept(const scanreg::RemovalCounts& counts) {
  const int kept = counts.kept();
  if (kept == 0) return;
  ShowWarningText(FormatText(Lang(kept == 1 ? "9516" : "9311").c_str(),
                             {kept, counts.notExported, counts.accessDenied + counts.unreadable, counts.failed}));
}

void StartRegistryRemoval(PageWorker& removeWorker, RegistryRemoval run) {
  removeWorker.Start(RunState::Removing, [run = std::move(run)](PageWorker& worker) {
    for (const auto& [part, text] : run.statusTexts) StatusIfCurrent(part, text);
    scanreg::UndoSet set(UndoFolder(), run.stem, run.undo);
    const int total = static_cast<int>(run.entries.size());
    worker.SetProgress(0, total);
    scanreg::RemovalCallbacks callbacks;
    callbacks.stopRequested = [&] { return worker.StopRequested(); };  // closing: stop after the current entry
    callbacks.onEntry = [&](size_t n, scanreg::RemoveStatus status) {
      if (scanreg::RemovalCounts::RowDone(status))
        RunOnWindowThread([&] { DeleteIdentityRow(run.list, run.params[n]); });
      worker.SetProgress(static_cast<int>(n) + 1, total);
    };
    const scanreg::RemovalCounts counts = scanreg::RemoveEntries(set, run.entries, callbacks);
    std::string summary;
    RunOnWindowThread([&] {
      RefreshUndoList();
      summary = run.finish(counts);
      StatusIfCurrent(0, Lang("303"));
    });
    worker.FollowWith([counts, followRows = run.followRows] {
      followRows();
      TellKept(counts);
    });
    return summary;
  });
}

}  // namespace srpage
