/*
 * Rebuilds the system facts' drive table, snapshots it and turns each record into a list-view row
 * with a type image and four text columns. Fixed drives are checked, and on NT only those whose
 * volume answers the extents query.
 */
#include "scanfiles/drive_list.h"

#include <commctrl.h>

#include <string>

#include "sysinfo/sysfacts.h"

void FillDriveList(HWND list) {
  ListView_DeleteAllItems(list);
  BuildDriveTable();
  DriveTable table = DriveTableSnapshot();
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // Decides whether the extents query gates the check: off NT, every fixed drive is checked.
  bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;

  int row = 0;
  for (const DriveRecord& record : table) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = row;
    item.iImage = DriveImageIndex(record.driveType);
    item.pszText = const_cast<char*>(record.display.c_str());
    int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // A failed insert skips the columns and leaves row unchanged, so the next record tries the
    // same position.
    if (index < 0) continue;
    const std::string* columns[] = {&record.typeName, &record.label, &record.totalText, &record.freeText};
    for (int c = 0; c < 4; ++c) ListView_SetItemText(list, index, c + 1, const_cast<char*>(columns[c]->c_str()));
    if (record.driveType == DRIVE_FIXED && (!nt || VolumeHasDiskExtents(record.display[2])))
      ListView_SetCheckState(list, index, TRUE);
    // Counts only inserted rows, keeping positions contiguous.
    ++row;
  }
}
