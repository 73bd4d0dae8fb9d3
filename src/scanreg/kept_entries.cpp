// The texts after a removal run of the Scan Registry page about the entries
// that could not be removed and stay in their list.
#include "scanreg/page_parts.h"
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
  Message(FormatText(Lang(kept == 1 ? "9516" : "9311").c_str(),
                     {kept, counts.notExported, counts.accessDenied + counts.unreadable, counts.failed}),
          "53", MB_OK | MB_ICONWARNING);
}

}  // namespace srpage
