// The Main Info page in kelvane's real main window, and the system facts it is
// built from (size texts, memory and uptime texts, rows, drive table).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanfiles/drive_list.h"
#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "shell/pagehost.h"
#include "sysinfo/maininfo.h"
#include "sysinfo/sysfacts.h"
#include "ui/helpers.h"

namespace {

// ---------------------------------------------------------------------------
// Texts

TEST(SizeText, TenthsOfTheUnitTruncated) {
  struct Case {
    uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {5, "0.0 KB"},
      {500, "0.4 KB"},
      {1536, "1.5 KB"},
      {1048575, "1028.0 KB"},           // the last kilobyte value: 10,280 tenths
      {1048576, "1.0 MB"},              // exactly one megabyte
      {1153426, "1.0 MB"},              // 10.99999 tenths: truncated, not rounded
      {3000000, "2.8 MB"},
      {1073741823, "1024.0 MB"},        // the last megabyte value: 10,240 tenths
      {1073741824ULL, "1.0 GB"},
      {4294967296ULL, "4.0 GB"},        // beyond 32 bits
      {25769803776ULL, "24.0 GB"},     // 24 GiB: 240 tenths
      {18446744073709551615ULL, "17179869248.0 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, SizeText(c.value)) << c.value;
}

std::string Formatted(uint64_t bytes) {
  std::string text;
  FormatSize(text, bytes);
  return text;
}

TEST(MemoryTexts, UseAndTotalWithSixtyFourBitFigures) {
  constexpr uint64_t GiB = 1073741824ULL;
  EXPECT_EQ("Avail: " + Formatted(6 * GiB) + "  Used: " + Formatted(18 * GiB), MemoryUseText(6 * GiB, 24 * GiB));
  EXPECT_EQ("Avail: 999 bytes  Used: 1 bytes", MemoryUseText(999, 1000));
  // A total below the available figure gives no wrapped-around use.
  EXPECT_EQ("Avail: 999 bytes  Used: 0 bytes", MemoryUseText(999, 500));
  // Divisors 1,047,168 and 1,073,184,768 as the memory programs of the suite use them.
  EXPECT_EQ("25769803776 bytes, 24609 MB, 24.01 GB", TotalMemoryText(24 * GiB));
  EXPECT_EQ("0 bytes, 0 MB, 0.00 GB", TotalMemoryText(0));

  MemoryFigures figures = ReadMemoryFigures();
  EXPECT_GT(figures.totalPhysical, 0u);
  EXPECT_LE(figures.availablePhysical, figures.totalPhysical);
  EXPECT_EQ(MemoryUseText(figures.availableVirtual, figures.totalVirtual),
            MemoryRowData(InfoItem::VirtualMemory, figures));
  EXPECT_EQ("", MemoryRowData(InfoItem::TotalMemory, figures));
}

TEST(FindEnvironmentEntry, FirstEntryContainingTheNameInAnyCase) {
  const char block[] = "=C:=C:\\\0PATH=C:\\windows\0my_processor_identifier_x=first\0"
                       "PROCESSOR_IDENTIFIER=x86 Family 6\0";
  std::string value;
  EXPECT_TRUE(FindEnvironmentEntry(block, "PROCESSOR_IDENTIFIER", value));
  EXPECT_EQ("first", value);
  EXPECT_FALSE(FindEnvironmentEntry(block, "NOT_THERE", value));
  EXPECT_EQ("", value);
  EXPECT_FALSE(FindEnvironmentEntry("\0", "PATH", value));
}

// ---------------------------------------------------------------------------
// Drive table of the Wine machine: C: and Z: are fixed drives.

TEST(DriveTable, WineDrivesWithTypesAndTexts) {
  BuildDriveTable();
  DriveTable table = DriveTableSnapshot();
  ASSERT_GE(table.size(), 2u);
  for (const char letter : {'C', 'Z'}) {
    SCOPED_TRACE(letter);
    const DriveRecord* found = nullptr;
    for (const DriveRecord& record : table)
      if (toupper(record.root[0]) == letter) found = &record;
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(1, letter) + ":\\", std::string(1, static_cast<char>(toupper(found->root[0]))) +
                                                  found->root.substr(1));
    EXPECT_EQ(std::string(" [") + letter + ":]", found->display);
    EXPECT_EQ(static_cast<UINT>(DRIVE_FIXED), found->driveType);
    EXPECT_EQ("Drive Fixed", found->typeName);
    EXPECT_GT(found->totalBytes, 0u);
    EXPECT_LE(found->freeBytes, found->totalBytes);
    EXPECT_EQ(SizeText(found->totalBytes), found->totalText);
    EXPECT_EQ(SizeText(found->freeBytes), found->freeText);
    EXPECT_LE(found->label.size(), 19u);
    EXPECT_TRUE(IsFixedDrivePath((std::string(1, static_cast<char>(tolower(letter))) + ":\\x").c_str()));
  }
  EXPECT_FALSE(IsFixedDrivePath(""));

  // Type names and list images by drive type, unknown types included.
  const char* names[] = {"Undetermined", "Not Exist", "Removable", "Drive Fixed", "Drive Remote", "CD-ROM", "RAM Disk", ""};
  const int images[] = {5, 6, 0, 1, 2, 3, 4};
  for (UINT type = 0; type < 8; ++type) EXPECT_STREQ(names[type], DriveTypeName(type)) << type;
  for (UINT type = 0; type < 7; ++type) EXPECT_EQ(images[type], DriveImageIndex(type)) << type;
}

TEST(DriveTable, FillDriveListGivesOneCheckedRowPerDrive) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, nullptr, WS_POPUP | LVS_REPORT, 0, 0, 400, 200, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(list);
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
  for (int c = 0; c < 5; ++c) {
    LVCOLUMNA column{LVCF_WIDTH, 0, 60};
    SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
  }
  LVITEMA stale{LVIF_TEXT, 0, 0, 0, 0, const_cast<char*>("stale")};
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&stale));

  FillDriveList(list);
  DriveTable table = DriveTableSnapshot();
  ASSERT_EQ(static_cast<int>(table.size()), ListView_GetItemCount(list));
  for (int i = 0; i < ListView_GetItemCount(list); ++i) {
    const DriveRecord& record = table[i];
    SCOPED_TRACE(record.root);
    const std::string* texts[] = {&record.display, &record.typeName, &record.label, &record.totalText,
                                  &record.freeText};
    for (int c = 0; c < 5; ++c) {
      char text[64] = {};
      ListView_GetItemText(list, i, c, text, sizeof text);
      EXPECT_EQ(*texts[c], text) << c;
    }
    LVITEMA item{LVIF_IMAGE, i};
    ListView_GetItem(list, &item);
    EXPECT_EQ(DriveImageIndex(record.driveType), item.iImage);
    // Windows NT: a fixed drive is checked when its volume answers the disk-extents query.
    bool checked = record.driveType == DRIVE_FIXED && VolumeHasDiskExtents(record.display[2]);
    EXPECT_EQ(checked, ListView_GetCheckState(list, i) != 0);
  }
  DestroyWindow(list);
}

// ---------------------------------------------------------------------------
// The page

// Changes one registry value for the life of the object and puts the old
// state back afterwards.
class RegistryValueChange {
public:
  RegistryValueChange(const char* path, const char* name) : path_(path), name_(name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
      data_.resize(size);
      had_ = RegQueryValueExA(key, name, nullptr, &type_, data_.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
  }
  ~RegistryValueChange() {
    if (had_) Write(type_, data_);
    else Delete();
  }
  bool Delete() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path_, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    LONG result = RegDeleteValueA(key, name_);
    RegCloseKey(key);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  bool SetText(const char* text) {
    return Write(REG_SZ, std::vector<BYTE>(text, text + strlen(text) + 1));
  }

private:
  bool Write(DWORD type, const std::vector<BYTE>& data) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path_, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    LONG result = RegSetValueExA(key, name_, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
  }
  const char* path_;
  const char* name_;
  bool had_ = false;
  DWORD type_ = REG_SZ;
  std::vector<BYTE> data_;
};

constexpr char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kWindowsNtKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";

class MainInfoTest : public KelvaneWindowTest {
protected:
  HWND List() const { return Control(IDC_MAININFO_LIST); }
  std::string Cell(int row, int column) const {
    char text[1024] = {};
    ListView_GetItemText(List(), row, column, text, sizeof text);
    return text;
  }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> out;
    for (int i = 0; i < ListView_GetItemCount(List()); ++i) out.push_back(Cell(i, column));
    return out;
  }
  int RowOf(const std::string& label) const {
    for (int i = 0; i < ListView_GetItemCount(List()); ++i)
      if (Cell(i, 0) == label) return i;
    return -1;
  }
  void Tick() {
    SendMessageA(window_, WM_TIMER, kSecondTimer, 0);
  }
};

// The report reads the clock row from Main Info's list whichever page the
// window opened on, so the measurement runs after every start.
TEST_F(MainInfoTest, ClockIsMeasuredWhenTheCommandLineOpensAnotherPage) {
  ASSERT_TRUE(Start("3"));
  EXPECT_TRUE(WaitForClockRow(5000));
}

TEST_F(MainInfoTest, ListShowsEveryFactWithItsLabel) {
  ASSERT_TRUE(Start());
  // The clock row is filled by its own thread once the measurement is done.
  ASSERT_TRUE(WaitForClockRow(5000));
  HWND list = List();
  ASSERT_TRUE(list);
  EXPECT_TRUE(IsWindowVisible(list));
  char header[16] = {};
  LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 0, header, sizeof header};
  ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ("name", header);
  EXPECT_EQ(140, column.cx);
  ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ("data", header);
  EXPECT_GE(column.cx, 240);

  // The XP-like prefix has every product row; the processor identifier comes
  // from the environment Wine gives every process.
  const char* keys[] = {"477", "478", "370", "1334", "479", "480", "494", "541", "542", "543", "546", "481",
                        "482", "486", "487", "488", "1238", "483", "484", "485", "1449"};
  std::vector<std::string> labels = Column(0);
  ASSERT_GE(labels.size(), std::size(keys));
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(Text(keys[i]), labels[i]) << keys[i];
  EXPECT_EQ(0u, Cell(0, 1).find("Microsoft Windows XP")) << Cell(0, 1);
  EXPECT_EQ("Version 5.1, build 2600, platform 2", Cell(1, 1));
  EXPECT_EQ("12345-oem-0000001-54321", Cell(2, 1));
  EXPECT_EQ("Unknown", Cell(3, 1));

  // Every row but the blank ones has a label and data, the heading only a
  // label; the features close the list as "True"/"False".
  int heading = RowOf(Text("554"));
  ASSERT_GT(heading, 0);
  EXPECT_EQ("", Cell(heading - 1, 0));
  EXPECT_EQ("", Cell(heading + 1, 0));
  EXPECT_EQ(heading + 2 + 26, ListView_GetItemCount(list));
  for (int i = 0; i < ListView_GetItemCount(list); ++i) {
    // A labelled row shows the row icon; the blank rows and the heading none.
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    ASSERT_TRUE(ListView_GetItem(list, &item));
    EXPECT_EQ(i >= heading - 1 && i <= heading + 1 ? I_IMAGENONE : 0, item.iImage) << Cell(i, 0);
    if (i >= heading - 1 && i <= heading + 1) continue;
    EXPECT_NE("", Cell(i, 0)) << i;
    // The label fits its column beside the row icon (16 pixels) and the margins.
    std::string label = Cell(i, 0);
    EXPECT_LE(ListView_GetStringWidth(list, label.c_str()) + 16 + 12, 140) << label;
    EXPECT_NE("", Cell(i, 1)) << Cell(i, 0);
    if (i > heading + 1) {
      EXPECT_TRUE(Cell(i, 1) == "True" || Cell(i, 1) == "False") << Cell(i, 1);
    }
  }
  EXPECT_EQ(Text("577"), Cell(ListView_GetItemCount(list) - 4, 0));  // the FPU, bit 0
  EXPECT_EQ("True", Cell(ListView_GetItemCount(list) - 4, 1));

  // Hint box, Help button, uptime.
  EXPECT_EQ(Text("152"), ControlText(IDC_HINT_TITLE));
  EXPECT_EQ(" \n" + Text("490"), ControlText(IDC_HINT_TEXT));
  EXPECT_EQ(Text("10"), ControlText(IDC_MAININFO_HELP));
  std::string uptime = StatusText(1);
  EXPECT_EQ(0u, uptime.find("Up time: ")) << uptime;
}

TEST_F(MainInfoTest, ProductRowsFollowTheVersionKey) {
  struct Case {
    const char* what;
    const char* path;
    const char* name;
    const char* text;  // null: delete the value (no name: leave the registry alone)
    bool productRows;
  } cases[] = {
      {"as installed", kWindowsKey, nullptr, nullptr, true},
      {"no product name", kWindowsNtKey, "ProductName", nullptr, false},
      // An owner under the Windows 9x key selects that key, which has no product name.
      {"9x key chosen", kWindowsKey, "RegisteredOwner", "Tester", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      RegistryValueChange change(c.path, c.name ? c.name : "RegisteredOwner");
      if (c.name) {
        ASSERT_TRUE(c.text ? change.SetText(c.text) : change.Delete());
      }
      ASSERT_TRUE(Start());
    }
    const int shift = c.productRows ? 0 : 4;
    EXPECT_EQ(c.productRows, RowOf(Text("477")) == 0);
    for (const char* key : {"478", "370", "1334"}) EXPECT_EQ(c.productRows, RowOf(Text(key)) >= 0) << key;
    EXPECT_EQ(4 - shift, RowOf(Text("479")));
    // The memory rows are found where they are, whatever is missing before them.
    const char* memoryKeys[] = {"487", "488", "1238"};
    for (int k = 0; k < 3; ++k) {
      int row = 14 - shift + k;
      EXPECT_EQ(Text(memoryKeys[k]), Cell(row, 0));
      ListView_SetItemText(List(), row, 1, const_cast<char*>("old"));
    }
    Tick();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(0u, Cell(14 - shift + k, 1).find("Avail: ")) << memoryKeys[k];
    Close();
  }
}

TEST_F(MainInfoTest, TimerRefreshesOnlyTheMemoryRows) {
  ASSERT_TRUE(Start());
  HWND list = List();
  const int count = ListView_GetItemCount(list);
  const int memoryRows[] = {RowOf(Text("487")), RowOf(Text("488")), RowOf(Text("1238"))};
  for (int row : memoryRows) {
    ASSERT_GE(row, 0);
    ListView_SetItemText(list, row, 1, const_cast<char*>("old"));
  }
  std::vector<std::string> before = Column(1);
  SetStatus(1, "");

  Tick();
  EXPECT_EQ(count, ListView_GetItemCount(list));
  std::vector<std::string> after = Column(1);
  for (int i = 0; i < count; ++i) {
    bool memory = i == memoryRows[0] || i == memoryRows[1] || i == memoryRows[2];
    if (memory) EXPECT_EQ(0u, after[i].find("Avail: ")) << after[i];
    else EXPECT_EQ(before[i], after[i]) << i;
  }
  EXPECT_NE("", StatusText(1));  // Main Info is current: the uptime is written

  // Sorted by a header click, the rows move; the refresh follows them.
  NMLISTVIEW click{};
  click.hdr = {list, IDC_MAININFO_LIST, LVN_COLUMNCLICK};
  click.iSubItem = 0;
  SendMessageA(window_, WM_NOTIFY, IDC_MAININFO_LIST, reinterpret_cast<LPARAM>(&click));
  for (const char* key : {"487", "488", "1238"}) ListView_SetItemText(list, RowOf(Text(key)), 1, const_cast<char*>("old"));
  Tick();
  for (int i = 0; i < count; ++i) EXPECT_NE("old", Cell(i, 1)) << Cell(i, 0);
  EXPECT_EQ(0u, Cell(RowOf(Text("1238")), 1).find("Avail: "));

  // Another page: the page is hidden, the rows still refresh, the uptime is not written.
  SwitchToPage(kScanFilesPage);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_MAININFO_HELP)));
  ListView_SetItemText(list, RowOf(Text("487")), 1, const_cast<char*>("old"));
  SetStatus(1, "other");
  Tick();
  EXPECT_EQ(0u, Cell(RowOf(Text("487")), 1).find("Avail: "));
  EXPECT_EQ("other", StatusText(1));
  ShowFirstPage();
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(0u, StatusText(1).find("Up time: "));
}

}  // namespace
