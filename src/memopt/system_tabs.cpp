// The Processes and System information tabs: the running processes with
// their ending, and the system facts without the processor identification.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "memopt/panel_parts.h"
#include "sysinfo/cpuid.h"
#include "sysinfo/sysfacts.h"
#include "ui/format.h"
#include "ui/listviews.h"

namespace memopt::cpanel {

namespace {
constexpr int kInfoImages = 3021;  // the 25-pixel picture of the system rows
constexpr COLORREF kImageKey = RGB(255, 0, 255);

// The system tab's rows: the facts of the suite's system pages without the
// processor identification, labelled with this program's keys ("476" is the
// format of the version row).
constexpr InfoRowSpec kPanelInfoRows[] = {
    {InfoItem::Product, "477", 0},
    {InfoItem::Version, "478", 0},
    {InfoItem::ProductId, "370", 0},
    {InfoItem::BuildLab, "1334", 0},
    {InfoItem::TotalMemory, "486", 0},
    {InfoItem::PhysicalMemory, "487", 0},
    {InfoItem::PageFile, "488", 0},
    {InfoItem::VirtualMemory, "1238", 0},
    {InfoItem::ProcessorCount, "479", 0},
    {InfoItem::ProcessorIdentifier, "480", 0},
    {InfoItem::Clock, "494", 0},
    {InfoItem::ProcessorLevel, "481", 0},
    {InfoItem::ProcessorRevision, "482", 0},
    {InfoItem::UserName, "483", 0},
    {InfoItem::ComputerName, "484", 0},
    {InfoItem::Language, "485", 0},
    {InfoItem::Keyboard, "1449", 0},
    {InfoItem::SystemValue, "1450", kSystemIdentifier},
    {InfoItem::SystemValue, "1451", kSystemBiosDate},
    {InfoItem::SystemValue, "1452", kSystemBiosVersion},
    {InfoItem::SystemValue, "1453", kVideoBiosDate},
    {InfoItem::SystemValue, "1454", kVideoBiosVersion},
    {InfoItem::PagingFiles, "1455", 0},
};

}  // namespace

void PrepareSystemLists() {
  HWND processes = Item(kIdProcessList);
  ListView_SetExtendedListViewStyle(processes, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const std::pair<const char*, int> columns[] = {{"33", 50}, {"34", 90}, {"23", 90}, {"400", 150}, {"35", 70}};
  int c = 0;
  for (const auto& column : columns) AddListColumn(processes, c++, Lang(column.first).c_str(), column.second);
  HWND info = Item(kIdInfoList);
  ListView_SetExtendedListViewStyle(info, LVS_EX_FULLROWSELECT);
  // The list owns its image list and destroys it with itself.
  if (HIMAGELIST rowImages = ImageList_LoadImageA(g_panel->config.instance, MAKEINTRESOURCEA(kInfoImages), 25, 0,
                                                  kImageKey, IMAGE_BITMAP, LR_CREATEDIBSECTION))
    ListView_SetImageList(info, rowImages, LVSIL_SMALL);
  AddListColumn(info, 0, "name", 170);
  AddListColumn(info, 1, "data", 300);
}

void FillProcesses() {
  HWND list = Item(kIdProcessList);
  ListView_DeleteAllItems(list);
  g_panel->processes.clear();
  procs::EnableDebugPrivilege();
  procs::EnumerateProcesses(g_panel->processes);
  for (const procs::ProcessRecord& p : g_panel->processes) {
    if (p.pid == procs::kPseudoPid) continue;
    procs::ProcessDetails details = procs::QueryProcessDetails(p.pid);
    std::string path = details.opened ? details.path : Lang("1385");
    std::string memory = details.opened ? Size(details.workingSet) : Lang("1385");
    // The row keeps its process id: ending a process never reads the row's text.
    AddIdentityRow(list, static_cast<LPARAM>(p.pid), {" " + std::to_string(p.pid), p.name, p.title, path, memory});
  }
}

void EndSelectedProcess() {
  HWND list = Item(kIdProcessList);
  std::vector<LPARAM> selected = SelectedIdentities(list);
  if (selected.empty()) {
    MessageBoxA(g_panel->window, Lang("26").c_str(), Lang("27").c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  const procs::ProcessRecord* record = procs::FindRecordByPid(g_panel->processes, static_cast<DWORD>(selected.front()));
  if (!record || procs::KillProcess(*record) != procs::EndResult::Terminated)
    MessageBoxA(g_panel->window, Lang("28").c_str(), "Quillmere", MB_OK | MB_ICONWARNING);
  Sleep(1000);
  FillProcesses();
}

void FillSystemInfo() {
  HWND list = Item(kIdInfoList);
  ListView_DeleteAllItems(list);
  static const InfoRowKeys keys{kPanelInfoRows, sizeof kPanelInfoRows / sizeof kPanelInfoRows[0], "476"};
  InfoSources sources;  // no processor record: this program shows no processor features
  sources.clockHz = MeasureCpuClock();
  std::vector<InfoRow> rows = BuildInfoRows(keys, [](const char* key) { return Lang(key); }, sources);
  LPARAM row = 0;
  for (const InfoRow& r : rows) AddIdentityRow(list, row++, {r.label, r.data}, r.icon ? 0 : I_IMAGENONE);
}

}  // namespace memopt::cpanel
