// The hub's system page: the system facts in a two-column list, labelled by
// the hub's own language keys, with the memory rows refreshed every second.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "hub/hub_internal.h"
#include "hub/hub_res.h"
#include "sysinfo/cpuid.h"
#include "sysinfo/sysfacts.h"
#include "ui/listviews.h"

namespace hubapp {

namespace {

// The rows of the facts in their usual order, with the hub's keys.
constexpr InfoRowSpec kHubInfoRows[] = {
    {InfoItem::Product, "10", 0},
    {InfoItem::Version, "11", 0},
    {InfoItem::ProductId, "12", 0},
    {InfoItem::BuildLab, "13", 0},
    {InfoItem::ProcessorCount, "14", 0},
    {InfoItem::ProcessorIdentifier, "15", 0},
    {InfoItem::Clock, "16", 0},
    {InfoItem::Brand, "17", 0},
    {InfoItem::Vendor, "18", 0},
    {InfoItem::Type, "19", 0},
    {InfoItem::Serial, "20", 0},
    {InfoItem::ProcessorLevel, "21", 0},
    {InfoItem::ProcessorRevision, "22", 0},
    {InfoItem::TotalMemory, "23", 0},
    {InfoItem::PhysicalMemory, "24", 0},
    {InfoItem::PageFile, "25", 0},
    {InfoItem::VirtualMemory, "26", 0},
    {InfoItem::UserName, "27", 0},
    {InfoItem::ComputerName, "28", 0},
    {InfoItem::Language, "29", 0},
    {InfoItem::Keyboard, "30", 0},
    {InfoItem::SystemValue, "31", kSystemIdentifier},
    {InfoItem::SystemValue, "32", kSystemBiosDate},
    {InfoItem::SystemValue, "33", kSystemBiosVersion},
    {InfoItem::SystemValue, "34", kVideoBiosDate},
    {InfoItem::SystemValue, "35", kVideoBiosVersion},
    {InfoItem::PagingFiles, "36", 0},
    {InfoItem::Cache, "37", kL1InstructionCache},
    {InfoItem::Cache, "43", kL1DataCache},
    {InfoItem::Cache, "44", kL2Cache},
    {InfoItem::Cache, "45", kL3Cache},
    {InfoItem::Cache, "46", kTraceCache},
    {InfoItem::Cache, "47", kInstructionTlb},
    {InfoItem::Cache, "48", kDataTlb},
    {InfoItem::Blank, nullptr, 0},
    {InfoItem::Heading, "49", 0},
    {InfoItem::Blank, nullptr, 0},
    {InfoItem::AmdFeature, "50", 29},
    {InfoItem::Feature, "51", 30},
    {InfoItem::Feature, "52", 22},
    {InfoItem::Feature, "53", 9},
    {InfoItem::Feature, "54", 2},
    {InfoItem::Feature, "55", 21},
    {InfoItem::Feature, "56", 28},
    {InfoItem::Feature, "57", 14},
    {InfoItem::Feature, "58", 7},
    {InfoItem::Feature, "59", 23},
    {InfoItem::AmdFeature, "60", 22},
    {InfoItem::Feature, "61", 5},
    {InfoItem::Feature, "62", 12},
    {InfoItem::Feature, "63", 6},
    {InfoItem::Feature, "64", 13},
    {InfoItem::Feature, "65", 3},
    {InfoItem::Feature, "66", 17},
    {InfoItem::Feature, "67", 11},
    {InfoItem::Feature, "68", 25},
    {InfoItem::Feature, "69", 26},
    {InfoItem::Feature, "70", 4},
    {InfoItem::Feature, "71", 16},
    {InfoItem::Feature, "38", 0},
    {InfoItem::Feature, "39", 1},
    {InfoItem::AmdFeature, "40", 31},
    {InfoItem::AmdFeature, "41", 30},
};
// The row count comes from the array size, so rows can be added or removed here with no other
// change.
const InfoRowKeys kHubRowKeys{kHubInfoRows, sizeof kHubInfoRows / sizeof kHubInfoRows[0], "42"};

// These are the only rows that change while the hub runs; RefreshSystemList rewrites them every
// second.
constexpr InfoItem kMemoryItems[3] = {InfoItem::PhysicalMemory, InfoItem::PageFile, InfoItem::VirtualMemory};

}  // namespace

HWND CreateSystemList(HWND parent, HINSTANCE instance, int id, int x, int y, int width, int height) {
  // The list is created without WS_VISIBLE; ShowPage shows it with the main page's controls.
  HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
                              WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, x, y, width,
                              height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!list) return nullptr;
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  // The image list holds one 16 × 16 icon at index 0, shared by every row that has an icon.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  if (HICON rowIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_OMBRELL), IMAGE_ICON, 16, 16, 0))) {
    ImageList_AddIcon(images, rowIcon);
    DestroyIcon(rowIcon);
  }
  ListView_SetImageList(list, images, LVSIL_SMALL);  // destroyed with the list
  AddListColumn(list, 0, "name", 170);
  // The data column fills the rest, minus room for the vertical scroll bar and border. For
  // example, width 400 with a 17 px scroll bar gives 400 − 170 − 17 − 6 = 207 px.
  AddListColumn(list, 1, "data", width - 170 - GetSystemMetrics(SM_CXVSCROLL) - 6);

  CpuInfo cpu{};
  // CPU detection and the clock measurement run once, here; the timer refreshes only the memory
  // rows.
  DetectCpu(cpu);
  InfoSources sources;
  sources.cpu = &cpu;
  sources.clockHz = MeasureCpuClock();
  std::vector<InfoRow> rows =
      BuildInfoRows(kHubRowKeys, [](const char* key) { return Lang(key); }, sources);
  for (const InfoRow& row : rows) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // Each row is appended after the last one.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(row.label.c_str());
    item.iImage = row.icon ? 0 : I_IMAGENONE;
    // The item tells the refresh which rows to rewrite, whatever rows are missing.
    item.lParam = static_cast<LPARAM>(row.item);
    int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // The data column is set only when the insert succeeded; a failed insert returns −1.
    if (index >= 0) ListView_SetItemText(list, index, 1, const_cast<char*>(row.data.c_str()));
  }
  return list;
}

void RefreshSystemList(HWND list) {
  if (!list) return;
  // One reading of the figures serves all three memory rows, so they agree with each other.
  MemoryFigures figures = ReadMemoryFigures();
  for (InfoItem wanted : kMemoryItems) {
    LVFINDINFOA find{};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(wanted);
    // A start of −1 searches from the first item, matching the lParam stored at creation.
    int index = static_cast<int>(
        SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    // A row that BuildInfoRows did not produce is skipped.
    if (index < 0) continue;
    std::string text = MemoryRowData(wanted, figures);
    ListView_SetItemText(list, index, 1, const_cast<char*>(text.c_str()));
  }
}

}  // namespace hubapp
