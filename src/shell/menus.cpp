// The menu bar, the banner look of every popup, the status-bar help lines and
// the right-click menus of the page lists. The menu commands themselves are in
// menus_commands.cpp.
#include "shell/menus.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "shell/language.h"
#include "shell/mainwindow.h"
#include "shell/settings.h"
#include "ui/helpers.h"
#include "ui/win32_handles.h"

namespace {

// ---- small GDI owners ----------------------------------------------------------

using win::GdiObject;
using win::MemoryDc;
using win::ScreenDc;
using win::Selection;

// ---- record blocks -------------------------------------------------------------

// One popup's records and its banner. Every live block is listed here, so that
// an item's data is only read as a record when it points into one of them: a
// foreign owner-drawn item may carry any value as its data.
struct RecordBlock {
  std::unique_ptr<MenuItemRecord[]> records;
  int count = 0;
  HBITMAP banner = nullptr;
};
std::vector<std::unique_ptr<RecordBlock>> g_blocks;

const MenuItemRecord* RecordFromData(ULONG_PTR data) {
  if (!data) return nullptr;
  for (const auto& block : g_blocks) {
    auto first = reinterpret_cast<ULONG_PTR>(block->records.get());
    auto end = reinterpret_cast<ULONG_PTR>(block->records.get() + block->count);
    if (data < first || data >= end || (data - first) % sizeof(MenuItemRecord) != 0) continue;
    const auto* record = reinterpret_cast<const MenuItemRecord*>(data);
    return std::memcmp(record->signature, kMenuSignature, sizeof kMenuSignature) == 0 ? record : nullptr;
  }
  return nullptr;
}

ULONG_PTR ItemData(HMENU menu, int position) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  return GetMenuItemInfoA(menu, position, TRUE, &info) ? info.dwItemData : 0;
}

int CheckColumnWidth() { return GetSystemMetrics(SM_CXMENUCHECK) + 4; }

// The banner: a vertical gradient with `name` written bottom to top. Null when
// both the gradient and the text failed.
HBITMAP MakeBanner(const char* name, int& width, int height) {
  ScreenDc screen;
  int fontHeight = MulDiv(16, GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
  width = fontHeight + 4;
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  GdiObject<HFONT> font(CreateBannerFont(-fontHeight));
  MemoryDc dc(screen.get());
  if (!bitmap.get() || !dc.get()) return nullptr;
  bool drawn;
  {
    Selection into(dc.get(), bitmap.get());
    bool filled = FillGradient(dc.get(), width, height) != 0;
    bool written = font.get() && DrawBannerText(dc.get(), font.get(), height, name);
    drawn = filled || written;
  }
  return drawn ? bitmap.release() : nullptr;
}

// ---- menu bar -------------------------------------------------------------------

// One item of a menu table: text (a language key, or a literal when `literal`),
// command and the "OPTIONS" key of its check mark. A null text is a separator.
struct BarItem {
  const char* text;
  int command;
  bool literal = false;
  const char* checkKey = nullptr;
};

struct BarPopup {
  const char* title;   // language key, or a literal when `literal`
  bool literal;
  const char* banner;  // name down the banner
  std::vector<BarItem> items;
};

const std::vector<BarPopup>& BarPopups() {
  static const std::vector<BarPopup> popups = {
      {"500", false, "File",
       {{"501", 1100}, {"502", 1101}, {nullptr, 0}, {"1351", 1138}, {"1352", 1139}, {nullptr, 0}, {"503", 1102}}},
      {"505", false, "Edit",
       {{"&Win.ini", 1103, true},
        {"&System.ini", 1104, true},
        {"&Autoexec.bat", 1105, true},
        {"&Config.sys", 1106, true},
        {nullptr, 0},
        {"A&utoexec.nt", 1107, true},
        {"C&onfig.nt", 1108, true}}},
      {"504", false, "Kelvane",
       {{"Main &Info\tAlt+0", 1109, true},
        {nullptr, 0},
        {"&Clean Un\tAlt+1", 1110, true},
        {"&Scan Files\tAlt+2", 1111, true},
        {"Scan &Reg\tAlt+3", 1112, true},
        {"Start &Up\tAlt+4", 1113, true},
        {"&Tweak UI\tAlt+5", 1114, true}}},
      {"&MS Tools", true, "MS Tools",
       {{"MS In&fo\tCtrl+I", 1117, true},
        {"MS &Config\tCtrl+C", 1118, true},
        {"MS Clean &Mgr\tCtrl+M", 1136, true},
        {"MS &Defrag\tCtrl+D", 1137, true},
        {"MS &Regedit\tCtrl+R", 1116, true},
        {nullptr, 0},
        {"MS &Services\tCtrl+S", 1146, true},
        {"MS &PC Manager\tCtrl+P", 1147, true},
        {"MS &Group Policy\tCtrl+G", 1150, true},
        {nullptr, 0},
        {"MS System Res&tore\tCtrl+T", 1148, true}}},
      {"516", false, "Options",
       {{"506", 1119},
        {nullptr, 0},
        {"521", 1133, false, "Advices"},
        {"517", 1128, false, "Ontop"},
        {"518", 1129, false, "Magnet"},
        {"523", 1144, false, "Size"},
        {"522", 1143, false, "Position"},
        {"519", 1130, false, "Nosaver"},
        {nullptr, 0},
        {"1515", 1151},
        {"1516", 1152, false, "ClearFont"},
        {nullptr, 0},
        {"1356", 1142, false, "Protect"}}},
      {"1377", false, "Action",
       {{"533", 1115}, {nullptr, 0}, {"507", 1120}, {"1379", 1149}, {nullptr, 0}, {"1378", 1145}}},
      {"508", false, "Help",
       {{"509", 1121},
        {"510", 1126},
        {"1258", 1125},
        {nullptr, 0},
        {"512", 1122},
        {"515", 1124},
        {nullptr, 0},
        {"514", 1123}}},
  };
  return popups;
}

constexpr int kHelpPopup = 6;
constexpr int kTransparencyCommand = 1151;

// The "OPTIONS" keys whose defaults are not 0.
int CheckDefault(const char* key) { return std::strcmp(key, "ClearFont") == 0 ? 1 : 0; }

bool IsNtFamily() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

HMENU BuildBarPopup(const BarPopup& def) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  bool nt = IsNtFamily();
  for (const BarItem& item : def.items) {
    if (!item.text) {
      AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (item.checkKey && ReadOption(item.checkKey, CheckDefault(item.checkKey)) != 0) flags |= MF_CHECKED;
    if (item.command == kTransparencyCommand && !nt) flags |= MF_GRAYED;
    std::string text = item.literal ? item.text : LangText(item.text);
    AppendMenuA(popup, flags, static_cast<UINT_PTR>(item.command), text.c_str());
  }
  return popup;
}

// ---- context menus ---------------------------------------------------------------

struct ListMenuItem {
  const char* key;  // language key; null: separator
  int command;
};

struct ListMenu {
  int listId;
  std::vector<ListMenuItem> items;
  int refreshCommand;  // command of the "1255" item; 0: none
  const char* banner;
};

const std::vector<ListMenu>& ListMenus() {
  static const std::vector<ListMenu> menus = {
      {993, {{"16", 994}, {"18", 995}}, 1190, "Uninstall"},
      {1020, {{"1253", 1192}, {"1266", 1156}, {"581", 1193}}, 1191, "Files"},
      {1021, {{"235", 1194}, {"1266", 1157}, {"237", 1155}}, 1191, "Registry"},
      {529, {{"582", 1159}, {"583", 1158}}, 1160, "Drives"},
      {532, {{"1253", 1162}, {nullptr, 0}, {"584", 1163}, {"585", 1161}}, 0, "Files"},
      {537, {{"209", 1168}, {"210", 1169}}, 1165, "Masks"},
      {538, {{"201", 1170}, {"203", 1171}}, 1166, "Folders"},
      {543, {{"201", 1172}, {"203", 1173}}, 1164, "Excludes"},
      {545, {{"1248", 1174}, {nullptr, 0}, {"586", 1167}, {"587", 1175}}, 0, "Shortcuts"},
      {606, {{"235", 603}, {"237", 1116}}, 0, "Keys"},
      {609, {{"235", 611}, {"237", 613}}, 1176, "Software"},
      {610, {{"17", 615}, {nullptr, 0}, {"272", 612}, {"237", 614}}, 1177, "Uninstall"},
      {1479, {{"235", 1180}, {"237", 1181}}, 0, "Keys"},
      {618, {{"280", 620}, {"282", 621}, {"284", 622}}, 1178, "Backup"},
      {617, {{"280", 623}, {"282", 624}, {"284", 625}}, 1179, "Undo"},
      {708, {{"29", 702}, {"323", 703}, {"282", 704}}, 705, "Startup"},
      {1211, {{"29", 1215}, {"496", 1212}, {"1447", 1182}}, 1214, "Processes"},
      {1315,
       {{"588", 1183}, {"589", 1184}, {"282", 1185}, {nullptr, 0}, {"1398", 1186}, {"1400", 1187}, {"1402", 1188}},
       1189,
       "Services"},
  };
  return menus;
}

const ListMenu* FindListMenu(int listId) {
  for (const ListMenu& menu : ListMenus())
    if (menu.listId == listId) return &menu;
  return nullptr;
}

void AppendKeyItem(HMENU menu, const char* key, int command) {
  std::string text = LangText(key);
  AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(command), text.c_str());
}

// The list control under a right click that has a selected item, or null.
const ListMenu* MenuForTarget(HWND target) {
  if (!target || target == g_main.window || GetParent(target) != g_main.window) return nullptr;
  const ListMenu* menu = FindListMenu(GetDlgCtrlID(target));
  if (!menu) return nullptr;
  char cls[32] = {};
  GetClassNameA(target, cls, sizeof cls);
  if (lstrcmpiA(cls, WC_LISTVIEWA) != 0) return nullptr;
  return SendMessageA(target, LVM_GETSELECTEDCOUNT, 0, 0) > 0 ? menu : nullptr;
}

}  // namespace

// ---- menu look -------------------------------------------------------------------

bool ApplyMenuLook(HMENU popup, const char* name) {
  int count = popup ? GetMenuItemCount(popup) : 0;
  if (count <= 0) return false;

  const int check = CheckColumnWidth();
  const int height = GetSystemMetrics(SM_CYMENU) + 2;

  std::unique_ptr<MenuItemRecord[]> records(new (std::nothrow) MenuItemRecord[count]);
  if (!records) return false;

  // Read every item and measure its text with the default GUI font.
  ScreenDc screen;
  MemoryDc measure(screen.get());
  Selection font(measure.get(), GetStockObject(DEFAULT_GUI_FONT));
  auto widthOf = [&](const char* text, int length) {
    SIZE size{};
    GetTextExtentPoint32A(measure.get(), text, length, &size);
    return static_cast<int>(size.cx);
  };
  int widestWhole = 0, widestLeft = 0, widestRight = 0, total = 0;
  for (int i = 0; i < count; ++i) {
    MenuItemRecord& record = records[i];
    record = MenuItemRecord{};
    std::memcpy(record.signature, kMenuSignature, sizeof kMenuSignature);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = record.text;
    info.cch = sizeof record.text;
    if (!GetMenuItemInfoA(popup, i, TRUE, &info)) info.fType = MFT_SEPARATOR;
    record.text[sizeof record.text - 1] = '\0';
    record.type = info.fType;
    bool separator = (info.fType & MFT_SEPARATOR) != 0;
    if (separator) record.text[0] = '\0';
    record.height = separator ? height / 2 : height;
    record.offset = total;
    total += record.height;
    if (separator) continue;
    int length = static_cast<int>(std::strlen(record.text));
    if (const char* tab = std::strchr(record.text, '\t')) {
      int left = static_cast<int>(tab - record.text);
      widestLeft = std::max(widestLeft, widthOf(record.text, left));
      widestRight = std::max(widestRight, widthOf(tab + 1, length - left - 1));
      widestWhole = std::max(widestWhole, widthOf(record.text, length));
    } else {
      widestLeft = std::max(widestLeft, widthOf(record.text, length));
    }
  }
  const int textWidth = std::max(widestWhole, widestLeft + widestRight);

  int bannerWidth = 0;
  HBITMAP banner = MakeBanner(name ? name : "", bannerWidth, total);
  if (!banner) bannerWidth = 0;

  for (int i = 0; i < count; ++i) {
    MenuItemRecord& record = records[i];
    record.banner = banner;
    record.bannerWidth = bannerWidth;
    record.width = (record.type & MFT_SEPARATOR) ? 0 : bannerWidth + 2 * check + textWidth + 1;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    info.fType = record.type | MFT_OWNERDRAW;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(&record);
    SetMenuItemInfoA(popup, i, TRUE, &info);
  }

  auto block = std::make_unique<RecordBlock>();
  block->records = std::move(records);
  block->count = count;
  block->banner = banner;
  g_blocks.push_back(std::move(block));
  return true;
}

void FreeMenuRecords(HMENU popup) {
  if (!popup) return;
  ULONG_PTR first = ItemData(popup, 0);
  auto it = std::find_if(g_blocks.begin(), g_blocks.end(), [first](const std::unique_ptr<RecordBlock>& block) {
    return reinterpret_cast<ULONG_PTR>(block->records.get()) == first;
  });
  if (it == g_blocks.end()) return;
  // The items keep pointing at the block: take the look off them first.
  for (int i = 0; i < (*it)->count && i < GetMenuItemCount(popup); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    info.dwItemData = 0;
    SetMenuItemInfoA(popup, i, TRUE, &info);
  }
  if ((*it)->banner) DeleteObject((*it)->banner);
  g_blocks.erase(it);
}

const MenuItemRecord* MenuRecordOf(HMENU menu, int position) { return RecordFromData(ItemData(menu, position)); }

bool MeasureMenuItem(MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU) return false;
  const MenuItemRecord* record = RecordFromData(item->itemData);
  if (!record) return false;
  item->itemWidth = static_cast<UINT>(record->width);
  item->itemHeight = static_cast<UINT>(record->height);
  return true;
}

bool DrawMenuItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU) return false;
  const MenuItemRecord* record = RecordFromData(item->itemData);
  if (!record) return false;

  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const int check = CheckColumnWidth();
  const int banner = record->bannerWidth;
  const int height = r.bottom - r.top;

  // The item's slice of the banner.
  if (record->banner && banner > 0) {
    MemoryDc source(dc);
    Selection picture(source.get(), record->banner);
    BitBlt(dc, r.left, r.top, banner, std::min(height, record->height), source.get(), 0, record->offset, SRCCOPY);
  }
  RECT rest = r;
  rest.left += banner;

  if (record->type & MFT_SEPARATOR) {
    FillRect(dc, &rest, GetSysColorBrush(COLOR_MENU));
    RECT line = rest;
    line.top = r.top + height / 2 - 1;
    line.bottom = line.top + 2;
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return true;
  }

  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool greyed = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const int background = selected ? COLOR_HIGHLIGHT : COLOR_MENU;
  FillRect(dc, &rest, GetSysColorBrush(background));

  Selection font(dc, GetStockObject(DEFAULT_GUI_FONT));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = GetTextColor(dc);

  std::string text = record->text, shortcut;
  if (size_t tab = text.find('\t'); tab != std::string::npos) {
    shortcut = text.substr(tab + 1);
    text.erase(tab);
  }
  RECT textRect = rest;
  textRect.left = r.left + banner + check + 3;
  textRect.right = r.right - check;
  auto drawTexts = [&](int offset) {
    RECT left = textRect, right = textRect;
    OffsetRect(&left, offset, offset);
    OffsetRect(&right, offset, offset);
    DrawTextA(dc, text.c_str(), -1, &left, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!shortcut.empty()) DrawTextA(dc, shortcut.c_str(), -1, &right, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  };
  if (selected && greyed) {
    SetTextColor(dc, GetSysColor(COLOR_MENU));
    drawTexts(0);
  } else if (selected) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    drawTexts(0);
  } else if (greyed) {
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    drawTexts(1);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    drawTexts(0);
  } else {
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    drawTexts(0);
  }

  if (item->itemState & ODS_CHECKED) {
    // The system's monochrome check mark: its black bits take the text colour
    // and its white bits the item's background.
    if (HBITMAP mark = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32760 /* OBM_CHECK */))) {
      BITMAP info{};
      GetObjectA(mark, sizeof info, &info);
      MemoryDc source(dc);
      Selection picture(source.get(), mark);
      int x = r.left + banner + 2 + (check - info.bmWidth) / 2;
      int y = r.top + (height - info.bmHeight) / 2;
      SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
      COLORREF oldBk = SetBkColor(dc, GetSysColor(background));
      BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
      SetBkColor(dc, oldBk);
      DeleteObject(mark);
    }
  }
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  return true;
}

// ---- menu bar ----------------------------------------------------------------------

void BuildMenuBar() {
  HMENU bar = CreateMenu();
  if (!bar) return;
  const auto& popups = BarPopups();
  std::vector<HMENU> built;
  for (size_t i = 0; i < popups.size(); ++i) {
    HMENU popup = BuildBarPopup(popups[i]);
    if (!popup) continue;
    std::string title = popups[i].literal ? popups[i].title : LangText(popups[i].title);
    UINT flags = MF_POPUP | MF_STRING;
    if (static_cast<int>(i) == kHelpPopup) flags |= MF_RIGHTJUSTIFY;
    AppendMenuA(bar, flags, reinterpret_cast<UINT_PTR>(popup), title.c_str());
    built.push_back(popup);
  }
  SetMenu(g_main.window, bar);
  for (size_t i = 0; i < built.size(); ++i) ApplyMenuLook(built[i], popups[i].banner);
}

void FreeMenuLook() {
  HMENU bar = g_main.window ? GetMenu(g_main.window) : nullptr;
  if (!bar) return;
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) FreeMenuRecords(GetSubMenu(bar, i));
}

// ---- status-bar help ------------------------------------------------------------------

void MenuHelp(UINT itemOrFlags, HMENU menu) {
  const UINT item = LOWORD(itemOrFlags);
  const UINT flags = HIWORD(itemOrFlags);
  std::string key;
  if (flags == 0xFFFF && !menu) {
    key = std::to_string(1109 + g_main.currentPage);  // the menu closes
  } else if (flags & MF_SYSMENU) {
    key = "203";
  } else if ((flags & (MF_SEPARATOR | MF_POPUP)) || item == 0) {
    key = std::to_string(1109 + g_main.currentPage);
  } else {
    key = std::to_string(item);
  }
  SetStatus(0, LangText(key.c_str()));
}

// ---- context menus ------------------------------------------------------------------------

HMENU BuildListMenu(int listId) {
  const ListMenu* def = FindListMenu(listId);
  if (!def) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const ListMenuItem& item : def->items) {
    if (item.key) AppendKeyItem(menu, item.key, item.command);
    else AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (def->refreshCommand) {
    AppendKeyItem(menu, "1255", def->refreshCommand);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendKeyItem(menu, "509", 1121);
  ApplyMenuLook(menu, def->banner);
  return menu;
}

void DestroyListMenu(HMENU menu) {
  if (!menu) return;
  FreeMenuRecords(menu);
  DestroyMenu(menu);
}

void ShowContextMenu(HWND target, int, int) {
  // The menu opens at the cursor, also when the keyboard asked for it.
  POINT at{};
  GetCursorPos(&at);
  const UINT flags = TPM_LEFTALIGN | TPM_RIGHTBUTTON;
  if (const ListMenu* def = MenuForTarget(target)) {
    HMENU menu = BuildListMenu(def->listId);
    if (!menu) return;
    TrackPopupMenu(menu, flags, at.x, at.y, 0, g_main.window, nullptr);
    DestroyListMenu(menu);
    return;
  }
  HMENU bar = GetMenu(g_main.window);
  if (HMENU pages = bar ? GetSubMenu(bar, 2) : nullptr) TrackPopupMenu(pages, flags, at.x, at.y, 0, g_main.window, nullptr);
}
