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

#include "shell/commands.h"
#include "shell/language.h"
#include "shell/pagehost.h"
#include "shell/settings.h"
#include "ui/menulook.h"
#include "ui/win32_handles.h"

namespace {

// ---- menu bar -------------------------------------------------------------------

// One item of a menu table: text (a language key, or a literal when `literal`),
// command and the "OPTIONS" key of its check mark. A null text is a separator.
struct BarItem {
  const char* text;
  int command;
  bool literal = false;
  const char* checkKey = nullptr;
};

// One popup of the menu bar. Its position in BarPopups() is its position on the bar:
// ShowContextMenu takes bar index 2 (Kelvane pages) and kHelpPopup names index 6.
struct BarPopup {
  const char* title;   // language key, or a literal when `literal`
  bool literal;
  const char* banner;  // name down the banner
  std::vector<BarItem> items;
};

// The table is a function-local static, built on the first call and kept for the whole process.
// The banner pointers handed to ApplyMenuLooks therefore stay valid.
const std::vector<BarPopup>& BarPopups() {
  static const std::vector<BarPopup> popups = {
      {"500", false, "File",
       {{"501", IDM_NOTEPAD}, {"502", IDM_OPEN_IN_NOTEPAD}, {nullptr, 0}, {"1351", IDM_IMPORT_SETTINGS}, {"1352", IDM_EXPORT_SETTINGS}, {nullptr, 0}, {"503", IDM_EXIT}}},
      {"505", false, "Edit",
       {{"&Win.ini", IDM_EDIT_WININI, true},
        {"&System.ini", IDM_EDIT_SYSTEMINI, true},
        {"&Autoexec.bat", IDM_EDIT_AUTOEXEC, true},
        {"&Config.sys", IDM_EDIT_CONFIGSYS, true},
        {nullptr, 0},
        {"A&utoexec.nt", IDM_EDIT_AUTOEXECNT, true},
        {"C&onfig.nt", IDM_EDIT_CONFIGNT, true}}},
      {"504", false, "Kelvane",
       {{"Main &Info\tAlt+0", IDM_MAININFO, true},
        {nullptr, 0},
        {"&Clean Un\tAlt+1", IDM_PAGE1, true},
        {"&Scan Files\tAlt+2", 1111, true},
        {"Scan &Reg\tAlt+3", 1112, true},
        {"Start &Up\tAlt+4", 1113, true},
        {"&Tweak UI\tAlt+5", IDM_PAGE5, true}}},
      {"&MS Tools", true, "MS Tools",
       {{"MS In&fo\tCtrl+I", IDM_MSINFO, true},
        {"MS &Config\tCtrl+C", IDM_MSCONFIG, true},
        {"MS Clean &Mgr\tCtrl+M", IDM_CLEANMGR, true},
        {"MS &Defrag\tCtrl+D", IDM_DEFRAG, true},
        {"MS &Regedit\tCtrl+R", IDM_REGEDIT, true},
        {nullptr, 0},
        {"MS &Services\tCtrl+S", IDM_SERVICES, true},
        {"MS &PC Manager\tCtrl+P", IDM_COMPMGMT, true},
        {"MS &Group Policy\tCtrl+G", IDM_GPEDIT, true},
        {nullptr, 0},
        {"MS System Res&tore\tCtrl+T", IDM_SYSTEM_RESTORE, true}}},
      {"516", false, "Options",
       {{"506", IDM_LANGUAGE},
        {nullptr, 0},
        {"521", IDM_ADVICES, false, "Advices"},
        {"517", IDM_ONTOP, false, "Ontop"},
        {"518", IDM_MAGNET, false, "Magnet"},
        {"523", IDM_SIZE, false, "Size"},
        {"522", IDM_POSITION, false, "Position"},
        {"519", IDM_NOSAVER, false, "Nosaver"},
        {nullptr, 0},
        {"1515", IDM_TRANSPARENCY},
        {"1516", IDM_CLEARFONT, false, "ClearFont"},
        {nullptr, 0},
        {"1356", IDM_PROTECT, false, "Protect"}}},
      {"1377", false, "Action",
       {{"533", IDM_SYSTEM_REPORT}, {nullptr, 0}, {"507", IDM_RUN}, {"1379", IDM_COMMAND_PROMPT}, {nullptr, 0}, {"1378", IDM_RESTART}}},
      {"508", false, "Help",
       {{"509", IDM_HELP},
        {"510", IDM_HELP_FAQ},
        {"1258", IDM_HELP_HOWTO},
        {nullptr, 0},
        {"512", IDM_WEBSITE},
        {"515", IDM_SUPPORT_MAIL},
        {nullptr, 0},
        {"514", IDM_ABOUT}}},
  };
  return popups;
}

// This must equal Help's index in BarPopups(): File 0, Edit 1, Kelvane 2, MS Tools 3, Options 4,
// Action 5, Help 6. It is compared with the table index, not the bar position.
constexpr int kHelpPopup = 6;
constexpr int kTransparencyCommand = IDM_TRANSPARENCY;

// The "OPTIONS" keys whose defaults are not 0.
int CheckDefault(const char* key) { return std::strcmp(key, "ClearFont") == 0 ? 1 : 0; }

// Returns false when GetVersionExA fails as well as on the non-NT platform, so either case greys
// the transparency item.
bool IsNtFamily() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Items are appended in table order. The check state is read from the options once, when the popup
// is built.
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
    // For example, "ClearFont" with nothing stored reads its default 1 and is checked, while
    // "Ontop" with nothing stored reads 0 and is not.
    if (item.checkKey && ReadOption(item.checkKey, CheckDefault(item.checkKey)) != 0) flags |= MF_CHECKED;
    if (item.command == kTransparencyCommand && !nt) flags |= MF_GRAYED;
    // Literal items keep their mnemonic and the tab-separated accelerator text as written. Other
    // items take the translated text of their key.
    std::string text = item.literal ? item.text : LangText(item.text);
    AppendMenuA(popup, flags, static_cast<UINT_PTR>(item.command), text.c_str());
  }
  return popup;
}

// ---- context menus ---------------------------------------------------------------

const ListMenu* FindListMenu(int listId) {
  // Pages are searched in order and the first list with a matching id wins. An id used on two
  // pages therefore always gets the lower page's menu.
  for (int page = 0; page < kPageCount; ++page)
    for (const ListMenu& menu : PageInfoOf(page).listMenus)
      if (menu.listId == listId) return &menu;
  return nullptr;
}

void AppendKeyItem(HMENU menu, const char* key, int command) {
  std::string text = LangText(key);
  AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(command), text.c_str());
}

// The list control under a right click that has a selected item, or null.
const ListMenu* MenuForTarget(HWND target) {
  // Only direct children of the main window qualify. A right click on the window itself or on a
  // deeper control returns null, and ShowContextMenu falls back to the pages popup.
  if (!target || target == Host().window || GetParent(target) != Host().window) return nullptr;
  const ListMenu* menu = FindListMenu(GetDlgCtrlID(target));
  if (!menu) return nullptr;
  // A class name longer than the buffer is cut short and then fails the list-view comparison.
  char cls[32] = {};
  GetClassNameA(target, cls, sizeof cls);
  if (lstrcmpiA(cls, WC_LISTVIEWA) != 0) return nullptr;
  // A list with no selected item gets no list menu. The click then falls through to the pages
  // popup.
  return SendMessageA(target, LVM_GETSELECTEDCOUNT, 0, 0) > 0 ? menu : nullptr;
}

}  // namespace


// ---- menu bar ----------------------------------------------------------------------

HMENU BuildMenuBar() {
  HMENU bar = CreateMenu();
  if (!bar) return nullptr;
  const auto& popups = BarPopups();
  for (size_t i = 0; i < popups.size(); ++i) {
    HMENU popup = BuildBarPopup(popups[i]);
    // A popup that cannot be created is left out of the bar entirely.
    if (!popup) continue;
    std::string title = popups[i].literal ? popups[i].title : LangText(popups[i].title);
    UINT flags = MF_POPUP | MF_STRING;
    if (static_cast<int>(i) == kHelpPopup) flags |= MF_RIGHTJUSTIFY;
    AppendMenuA(bar, flags, reinterpret_cast<UINT_PTR>(popup), title.c_str());
  }
  return bar;
}

void ApplyBarLook() {
  HMENU bar = Host().window ? GetMenu(Host().window) : nullptr;
  if (!bar) return;
  const auto& popups = BarPopups();
  // The smaller count keeps bar position i and table entry i both in range, whichever of them is
  // longer.
  const int count = std::min(GetMenuItemCount(bar), static_cast<int>(popups.size()));
  std::vector<HMENU> bare;
  std::vector<const char*> names;
  for (int i = 0; i < count; ++i) {
    HMENU popup = GetSubMenu(bar, i);
    // A popup is skipped when MenuRecordOf already finds a record for its item 0. Only popups
    // without one are passed on, so a second call does not look them again.
    if (!popup || MenuRecordOf(popup, 0)) continue;
    bare.push_back(popup);
    names.push_back(popups[i].banner);
  }
  // bare and names are parallel: entry k of names is the banner for entry k of bare.
  if (!bare.empty()) ApplyMenuLooks(bare.data(), names.data(), static_cast<int>(bare.size()));
}

void FreeMenuLook() {
  HMENU bar = Host().window ? GetMenu(Host().window) : nullptr;
  if (!bar) return;
  // This frees the records of every bar popup. It does not free menus built by BuildListMenu,
  // which DestroyListMenu handles.
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) FreeMenuRecords(GetSubMenu(bar, i));
}

// ---- status-bar help ------------------------------------------------------------------

void MenuHelp(UINT itemOrFlags, HMENU menu) {
  // The parameters follow the WM_MENUSELECT layout: the low word holds the item id or index and
  // the high word holds the menu flags.
  const UINT item = LOWORD(itemOrFlags);
  const UINT flags = HIWORD(itemOrFlags);
  std::string key;
  // Flags 0xFFFF with no menu means the menu has closed. The status line goes back to the current
  // page's text, key IDM_MAININFO + currentPage; for example, page 2 reads key IDM_MAININFO + 2.
  if (flags == 0xFFFF && !menu) {
    key = std::to_string(IDM_MAININFO + Host().currentPage);  // the menu closes
  } else if (flags & MF_SYSMENU) {
    key = "9801";  // the window's own menu
  } else if ((flags & (MF_SEPARATOR | MF_POPUP)) || item == 0) {
    key = std::to_string(IDM_MAININFO + Host().currentPage);
  } else {
    // For any other item, its command id written in decimal is the language key. For example,
    // command 1111 reads key "1111".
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
  // A separator always follows the list's own items. The refresh item (key "1255") and its
  // separator come only when refreshCommand is non-zero, and Help is always last.
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (def->refreshCommand) {
    AppendKeyItem(menu, "1255", def->refreshCommand);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendKeyItem(menu, "509", IDM_HELP);
  // The look is applied after every item has been appended.
  ApplyMenuLook(menu, def->banner);
  return menu;
}

// The menu's records are freed first, while the menu handle is still valid, and then the menu is
// destroyed.
void DestroyListMenu(HMENU menu) {
  if (!menu) return;
  FreeMenuRecords(menu);
  DestroyMenu(menu);
}

// The coordinates passed in are ignored; the menu opens at the cursor position instead.
void ShowContextMenu(HWND target, int, int) {
  // The menu opens at the cursor, also when the keyboard asked for it.
  POINT at{};
  GetCursorPos(&at);
  const UINT flags = TPM_LEFTALIGN | TPM_RIGHTBUTTON;
  if (const ListMenu* def = MenuForTarget(target)) {
    HMENU menu = BuildListMenu(def->listId);
    if (!menu) return;
    // Without TPM_RETURNCMD, a chosen command goes to the main window as WM_COMMAND.
    // TrackPopupMenu returns once the menu closes, so destroying the menu right after is in order.
    TrackPopupMenu(menu, flags, at.x, at.y, 0, Host().window, nullptr);
    DestroyListMenu(menu);
    return;
  }
  HMENU bar = GetMenu(Host().window);
  // This shows the bar's own pages popup rather than a copy, so it is not destroyed afterwards.
  if (HMENU pages = bar ? GetSubMenu(bar, 2) : nullptr) TrackPopupMenu(pages, flags, at.x, at.y, 0, Host().window, nullptr);
}

