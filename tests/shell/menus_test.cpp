// The menu bar, its banner look, the status-bar help lines, the list context
// menus and the menu commands, on kelvane's real main window.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "shell/menus.h"
#include "ui/menulook.h"
#include "shell/settings.h"
#include "support/dialogs.h"

namespace {

// The registry editor's per-user key. Its LastKey value names the key the editor opens at, and
// RegeditLastKey reads it back.
constexpr char kRegeditKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";

class MenusTest : public KelvaneWindowTest {
protected:
  void TearDown() override {
    // The lists from MakeList are children of window_ and are destroyed before the fixture's own
    // teardown runs.
    for (HWND list : lists_) DestroyWindow(list);
    KelvaneWindowTest::TearDown();
  }


  // Every text of the shipped language file's "INTERFACE" section as a menu
  // item shows it ('@' as a line feed, cut where the item record cuts it).
  std::set<std::string> LanguageTexts() const {
    // GetPrivateProfileSectionA fills the 1 MiB buffer with "key=value" strings, each ended by a
    // null, plus one more null after the last. It returns the characters copied without that final
    // null.
    std::vector<char> section(1 << 20);
    DWORD n = GetPrivateProfileSectionA("INTERFACE", section.data(), static_cast<DWORD>(section.size()),
                                        (dir_ / "Lang\\default.lng").c_str());
    std::set<std::string> texts;
    // The loop stops at n or at the empty string that ends the section.
    for (const char* line = section.data(); line < section.data() + n && *line; line += std::strlen(line) + 1) {
      const char* eq = std::strchr(line, '=');
      if (!eq) continue;
      std::string text = eq + 1;
      for (char& ch : text)
        if (ch == '@') ch = '\n';
      // A record's text array keeps at most its size less one characters, so long texts are cut
      // the same way here. If the array had 64 bytes, a 100-character text would be compared on
      // its first 63.
      texts.insert(text.substr(0, sizeof(MenuItemRecord::text) - 1));
    }
    return texts;
  }

  // What a user sees in a popup: every item has a text, taken from the
  // language file or a fixed English literal with its mnemonic; no command
  // twice; separators only between items. Returns the commands in order.
  std::vector<UINT> ExpectUserFacingItems(HMENU popup, const std::string& what) {
    // Static, so the language file is read once and shared by every later call.
    static const std::set<std::string> texts = LanguageTexts();
    std::vector<UINT> commands;
    const int count = GetMenuItemCount(popup);
    EXPECT_GT(count, 0) << what;
    // Starting true makes a separator at position 0 fail the same check as two separators in a
    // row.
    bool afterSeparator = true;  // a leading separator counts as doubled
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(what + " item " + std::to_string(i));
      const MenuItemRecord* record = MenuRecordOf(popup, i);
      if (!record) {
        ADD_FAILURE() << "no item record";
        continue;
      }
      if (record->type & MFT_SEPARATOR) {
        EXPECT_FALSE(afterSeparator) << "separator at the start or after another";
        afterSeparator = true;
        continue;
      }
      afterSeparator = false;
      const std::string text = record->text;
      EXPECT_FALSE(text.empty());
      const size_t mnemonic = text.find('&');
      // A text outside the language file passes only with a mnemonic, an '&' followed by a letter
      // or digit. So "&Open" passes, while "Open" and "Save&" fail.
      const bool literal = mnemonic != std::string::npos && mnemonic + 1 < text.size() &&
                           std::isalnum(static_cast<unsigned char>(text[mnemonic + 1]));
      EXPECT_TRUE(texts.count(text) || literal) << "'" << text << "' is neither a language text nor a literal";
      const UINT id = GetMenuItemID(popup, i);
      // Separators never reach this point, so only real commands are checked for repeats.
      EXPECT_EQ(commands.end(), std::find(commands.begin(), commands.end(), id)) << "command " << id << " twice";
      commands.push_back(id);
    }
    // afterSeparator is still true here only when the last item seen was a separator; count > 0
    // spares an empty popup a second failure.
    EXPECT_FALSE(afterSeparator && count > 0) << what << " ends with a separator";
    return commands;
  }

  // A list view child of the main window with one row per text; `selected`
  // rows (by index) are selected.
  HWND MakeList(int id, const std::vector<std::string>& rows, int selected = -1) {
    // For a child window the menu argument sets its control id, which the handlers use to find the
    // list.
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 120, 40, 300, 200,
                                window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = 280;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (size_t i = 0; i < rows.size(); ++i) {
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(i);
      item.pszText = const_cast<char*>(rows[i].c_str());
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    // LVM_SETITEMSTATE changes only the bits in stateMask, so this selects the row without
    // touching its other states.
    if (selected >= 0) {
      LVITEMA state{};
      state.stateMask = LVIS_SELECTED;
      state.state = LVIS_SELECTED;
      SendMessageA(list, LVM_SETITEMSTATE, selected, reinterpret_cast<LPARAM>(&state));
    }
    lists_.push_back(list);
    return list;
  }

  std::vector<HWND> lists_;
};

// Returns "<no key>" or "<no value>" when the key or value is missing, so an empty LastKey stays
// distinct from a missing one.
std::string RegeditLastKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRegeditKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<no key>";
  char value[600] = {};
  // One byte is held back: the zeroed last byte ends the string even if the stored data has no
  // terminator.
  DWORD size = sizeof value - 1;
  LONG result = RegQueryValueExA(key, "LastKey", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? value : "<no value>";
}

// ---- menu bar ----------------------------------------------------------------------

TEST_F(MenusTest, BarItemsShowLanguageTextsAndEveryCommandHasItsHelpLine) {
  ASSERT_TRUE(Start());
  HMENU bar = GetMenu(window_);
  ASSERT_TRUE(bar);
  // There are seven popups, and the last, index 6, is the only one with MFT_RIGHTJUSTIFY.
  ASSERT_EQ(7, GetMenuItemCount(bar));
  const std::set<std::string> texts = LanguageTexts();
  int commands = 0;
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE("popup " + std::to_string(i));
    char title[128] = {};
    GetMenuStringA(bar, i, title, sizeof title, MF_BYPOSITION);
    // Bar titles are checked more loosely than popup items: any '&' passes.
    EXPECT_TRUE(texts.count(title) || std::strchr(title, '&')) << title;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoA(bar, i, TRUE, &info);
    EXPECT_EQ(i == 6, (info.fType & MFT_RIGHTJUSTIFY) != 0) << "only the help popup stands on the right";

    HMENU popup = GetSubMenu(bar, i);
    for (UINT id : ExpectUserFacingItems(popup, title)) {
      // Hovering the item shows its help line, the language text of its command id.
      const std::string help = Text(std::to_string(id));
      EXPECT_FALSE(help.empty()) << "no help line for command " << id;
      // Clearing first means a help line left over from the previous item cannot pass for this
      // one.
      SetStatus(0, "");
      // MF_OWNERDRAW in the high word matches the flags the system sends for these owner-drawn
      // items. The status text must be the language text keyed by the command id.
      SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(id, MF_OWNERDRAW), reinterpret_cast<LPARAM>(popup));
      EXPECT_EQ(help, StatusText(0)) << id;
      ++commands;
    }
  }
  EXPECT_GT(commands, 40);
  // Wine reports the NT family: transparency is available.
  EXPECT_FALSE(GetMenuState(bar, 1151, MF_BYCOMMAND) & MF_GRAYED);
}

// A shortcut shown after the tab of a menu item: "Ctrl+N", "Alt+0".
struct Shortcut {
  bool ctrl = false, alt = false;
  UINT key = 0;
};
// Reads the text after the first tab and strips "Ctrl+" and "Alt+" prefixes in any order. Then
// exactly one letter or digit must remain: "Ctrl+n" gives ctrl and key 'N', while "Ctrl+F5" and
// "Del" return false and are skipped.
bool ParseShortcut(const std::string& itemText, Shortcut& out) {
  const size_t tab = itemText.find('\t');
  if (tab == std::string::npos) return false;
  std::string rest = itemText.substr(tab + 1);
  out = Shortcut();
  for (;;) {
    if (rest.compare(0, 5, "Ctrl+") == 0) {
      out.ctrl = true;
      rest.erase(0, 5);
    } else if (rest.compare(0, 4, "Alt+") == 0) {
      out.alt = true;
      rest.erase(0, 4);
    } else {
      break;
    }
  }
  if (rest.size() != 1 || !std::isalnum(static_cast<unsigned char>(rest[0]))) return false;
  // Upper-casing turns the character into its virtual-key code, which for letters and digits is
  // the upper-case ASCII value.
  out.key = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(rest[0])));
  return true;
}

// Commands that accelerators send to the main window. Page commands go on to
// the window; every other one is only recorded (nothing is started).
std::vector<UINT> g_acceleratorCommands;
// Holds the window's own procedure while RecordAcceleratorCommands stands in its place.
WNDPROC g_mainProc = nullptr;
bool IsPageCommand(UINT id) {
  // The menu commands for all six pages and the five page button ids both count as page commands.
  return (id >= IDM_MAININFO && id <= IDM_PAGE5) || (id >= IDC_PAGEBUTTON1 && id <= IDC_PAGEBUTTON5);
}
LRESULT CALLBACK RecordAcceleratorCommands(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A WM_COMMAND from an accelerator carries 1 in the high word of wParam, and one from a menu
  // carries 0, so only commands made by shortcuts are recorded. Page commands go on to the window
  // so the page change can be checked; others end here and start nothing.
  if (msg == WM_COMMAND && HIWORD(wParam) == 1) {
    g_acceleratorCommands.push_back(LOWORD(wParam));
    if (!IsPageCommand(LOWORD(wParam))) return 0;
  }
  return CallWindowProcA(g_mainProc, window, msg, wParam, lParam);
}

// Declared here for Press; it is defined below, with the popup watcher.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD);

// Presses the shortcut as the keyboard does: the key goes down with the
// modifiers held, and the message loop's routine gets the key and the
// characters made from it.
void Press(HWND window, const Shortcut& shortcut) {
  BYTE saved[256] = {}, state[256] = {};
  // The whole key state is saved here and put back at the end, so the held modifiers do not leak
  // into later presses or tests.
  GetKeyboardState(saved);
  std::memcpy(state, saved, sizeof state);
  // The high bit 0x80 marks a key as down. Both the generic and the left-hand codes are set, so
  // either kind of check sees the modifier.
  if (shortcut.ctrl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
  if (shortcut.alt) state[VK_MENU] = state[VK_LMENU] = 0x80;
  SetKeyboardState(state);
  // An unmatched Alt key would open the menu bar: close it again.
  UINT_PTR guard = SetTimer(nullptr, 0, 300, CloseMenu);
  // Repeat count 1, the key's scan code in bits 16 to 23, and the context code in bit 29 when Alt
  // is held.
  const LPARAM lParam = 1 | (static_cast<LPARAM>(MapVirtualKeyA(shortcut.key, 0)) << 16) |
                        (shortcut.alt ? (1 << 29) : 0);
  // Alt alone makes a system key-down; with Ctrl also held the key arrives as WM_KEYDOWN, as the
  // keyboard delivers such combinations.
  MSG msg{window, static_cast<UINT>(shortcut.alt && !shortcut.ctrl ? WM_SYSKEYDOWN : WM_KEYDOWN), shortcut.key,
          lParam};
  ProcessMessage(msg);
  while (PeekMessageA(&msg, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) ProcessMessage(msg);
  KillTimer(nullptr, guard);
  SetKeyboardState(saved);
}

TEST_F(MenusTest, ShortcutsShownInTheMenusReachTheirCommands) {
  ASSERT_TRUE(Start());
  HMENU bar = GetMenu(window_);
  ASSERT_TRUE(bar);
  g_mainProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordAcceleratorCommands)));
  int shortcuts = 0;
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      const MenuItemRecord* record = MenuRecordOf(popup, i);
      Shortcut shortcut;
      if (!record || !ParseShortcut(record->text, shortcut)) continue;
      SCOPED_TRACE(record->text);
      ++shortcuts;
      const UINT id = GetMenuItemID(popup, i);
      // -1 marks a command that opens no page. For a page command, sending it first shows which
      // page it opens; then another page is shown so the shortcut's effect is visible, page 1 if
      // the target was page 0 and Main Info otherwise.
      int page = -1;
      if (IsPageCommand(id)) {
        // What choosing the item does, then a different page to start from.
        SendMessageA(window_, WM_COMMAND, id, 0);
        page = Host().currentPage;
        SendMessageA(window_, WM_COMMAND, page == 0 ? IDM_PAGE1 : IDM_MAININFO, 0);
        ASSERT_NE(page, Host().currentPage);
      }
      g_acceleratorCommands.clear();
      Press(window_, shortcut);
      // Each press must produce exactly one accelerator command.
      ASSERT_EQ(1u, g_acceleratorCommands.size()) << "the shortcut sends one command";
      if (page >= 0) EXPECT_EQ(page, Host().currentPage) << "the shortcut does what the item does";
      else EXPECT_EQ(id, g_acceleratorCommands[0]);
    }
  }
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
  EXPECT_GT(shortcuts, 15);
}

TEST_F(MenusTest, CheckMarksFollowTheSettingsAtStart) {
  struct Case {
    const char* ini;
    const char* checked;  // commands expected checked, in this order of the list below
  };
  // The checked string is built in this order, so the expected strings follow it. With an empty
  // file only 1152 is checked, and ClearFont=0 clears it; Magnet=1 alone checks 1129.
  const int commands[] = {1133, 1128, 1129, 1144, 1143, 1130, 1152, 1142};
  const Case cases[] = {
      {"", "1152 "},  // "ClearFont" defaults to on
      {"[OPTIONS]\r\nAdvices=1\r\nOntop=1\r\nMagnet=1\r\nSize=1\r\nPosition=1\r\nNosaver=1\r\nClearFont=0\r\n",
       "1133 1128 1129 1144 1143 1130 "},
      {"[OPTIONS]\r\nMagnet=1\r\nNosaver=0\r\n", "1129 1152 "},
  };
  for (const Case& c : cases) {
    // Written before Start so the window reads it at creation, and deleted after Close so each
    // case starts from its own file only.
    testenv::WriteTextFile(dir_ / "kelvane.ini", c.ini);
    ASSERT_TRUE(Start()) << c.ini;
    std::string checked;
    for (int id : commands)
      if (GetMenuState(GetMenu(window_), id, MF_BYCOMMAND) & MF_CHECKED) checked += std::to_string(id) + " ";
    EXPECT_EQ(c.checked, checked) << c.ini;
    Close();
    DeleteFileA((dir_ / "kelvane.ini").c_str());
  }
}

// ---- banner look ----------------------------------------------------------------------

TEST_F(MenusTest, EveryBarItemCarriesASignedRecordWithItsSliceOfTheBanner) {
  ASSERT_TRUE(Start());
  HMENU bar = GetMenu(window_);
  // Normal items are the menu bar height plus 2, and separators are half that with integer
  // division: 19 + 2 = 21 gives 10.
  const int height = GetSystemMetrics(SM_CYMENU) + 2;
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    // offset is the sum of the record heights above an item. Items of heights 21, 10 and 21 sit at
    // offsets 0, 21 and 31, so each item's banner slice starts where the one above ended.
    int offset = 0, width = -1;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      const MenuItemRecord* record = MenuRecordOf(popup, i);
      ASSERT_TRUE(record) << p << "/" << i;
      EXPECT_EQ(0, std::memcmp(record->signature, kMenuSignature, sizeof kMenuSignature));
      EXPECT_TRUE(record->banner);
      EXPECT_GT(record->bannerWidth, 0);
      EXPECT_EQ(offset, record->offset) << p << "/" << i;
      offset += record->height;

      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE;
      GetMenuItemInfoA(popup, i, TRUE, &info);
      EXPECT_TRUE(info.fType & MFT_OWNERDRAW);

      // itemData carries the record pointer, as the system passes it for the item.
      MEASUREITEMSTRUCT measure{ODT_MENU, 0, GetMenuItemID(popup, i), 0, 0, reinterpret_cast<ULONG_PTR>(record)};
      ASSERT_TRUE(MeasureMenuItem(&measure));
      if (record->type & MFT_SEPARATOR) {
        EXPECT_EQ(height / 2, static_cast<int>(measure.itemHeight));
        EXPECT_EQ(0u, measure.itemWidth);
      } else {
        EXPECT_EQ(height, static_cast<int>(measure.itemHeight));
        // The first normal item fixes the width, and every other normal item must match it. That
        // width must leave room for the banner and two check columns.
        if (width < 0) width = static_cast<int>(measure.itemWidth);
        EXPECT_EQ(width, static_cast<int>(measure.itemWidth)) << "one width per popup";
        EXPECT_GT(width, record->bannerWidth + 2 * (GetSystemMetrics(SM_CXMENUCHECK) + 4));
      }
    }
  }
}

TEST_F(MenusTest, DrawsOwnItemsAndLeavesForeignOnesToTheSystem) {
  // Ontop=1 in the settings makes the on-top item checked. It is index 3 of popup 4, with command
  // 1128.
  ASSERT_TRUE(Start("", "[OPTIONS]\r\nOntop=1\r\n"));
  HMENU options = GetSubMenu(GetMenu(window_), 4);
  const MenuItemRecord* ontop = MenuRecordOf(options, 3);
  ASSERT_TRUE(ontop);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 300, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 300, 40};
  // The black fill lets a pixel the drawing never touched read back as RGB(0, 0, 0).
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  // Drawn as selected and checked, across the full 300-pixel width at the record's own height. For
  // menus, hwndItem holds the menu handle.
  DRAWITEMSTRUCT draw{ODT_MENU, 0, 1128, ODA_DRAWENTIRE, ODS_SELECTED | ODS_CHECKED,
                      reinterpret_cast<HWND>(options), dc, {0, 0, 300, ontop->height},
                      reinterpret_cast<ULONG_PTR>(ontop)};
  ASSERT_TRUE(DrawMenuItem(&draw));
  // The rest of the item is highlighted; the banner slice is not.
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, 298, 1));
  EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, ontop->bannerWidth / 2, 1));
  EXPECT_NE(RGB(0, 0, 0), GetPixel(dc, ontop->bannerWidth / 2, 1));
  // The check mark is drawn in the highlight-text colour in its column.
  int checkColumn = GetSystemMetrics(SM_CXMENUCHECK) + 4, marks = 0;
  for (int x = ontop->bannerWidth + 2; x < ontop->bannerWidth + 2 + checkColumn; ++x)
    for (int y = 0; y < ontop->height; ++y) marks += GetPixel(dc, x, y) == GetSysColor(COLOR_HIGHLIGHTTEXT);
  EXPECT_GT(marks, 5);

  // Foreign items: other controls, no data, a stray pointer, a signed copy
  // that is not one of the program's records.
  MenuItemRecord copy = *ontop;
  // Null data, an arbitrary value and the signed copy must all be refused, so a record is
  // recognised by more than its signature.
  const ULONG_PTR foreign[] = {0, 0x1234, reinterpret_cast<ULONG_PTR>(&copy)};
  for (ULONG_PTR data : foreign) {
    DRAWITEMSTRUCT other = draw;
    other.itemData = data;
    EXPECT_FALSE(DrawMenuItem(&other)) << data;
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, 1128, 0, 0, data};
    EXPECT_FALSE(MeasureMenuItem(&measure)) << data;
  }
  DRAWITEMSTRUCT button = draw;
  button.CtlType = ODT_BUTTON;
  // A button's draw request is refused even when it carries a real record.
  EXPECT_FALSE(DrawMenuItem(&button));

  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// ---- status-bar help -----------------------------------------------------------------------

TEST_F(MenusTest, MenuSelectShowsTheCommandsHelpAndClosingRestoresThePageStatus) {
  ASSERT_TRUE(Start());
  // 501 opens Scan Files, page 2, whose page status is text 1111.
  SendMessageA(window_, WM_COMMAND, 501, 0);  // Scan Files
  ASSERT_EQ(2, Host().currentPage);
  HMENU bar = GetMenu(window_);
  HMENU tools = GetSubMenu(bar, 3);
  struct Case {
    WPARAM wParam;
    HMENU menu;
    std::string key;
  };
  // An item id shows its own help text. The closing signal, 0xFFFF with no menu, a popup title on
  // the bar and a separator all fall back to the page status. A system-menu item and the system
  // popup show text 9801.
  const Case cases[] = {
      {MAKEWPARAM(1117, MF_OWNERDRAW), tools, "1117"},
      {MAKEWPARAM(1145, MF_OWNERDRAW), GetSubMenu(bar, 5), "1145"},
      {MAKEWPARAM(0xFFFF, 0xFFFF), nullptr, "1111"},  // the menu closes
      {MAKEWPARAM(3, MF_POPUP | MF_HILITE), bar, "1111"},
      {MAKEWPARAM(0, MF_SEPARATOR | MF_OWNERDRAW), tools, "1111"},
      {MAKEWPARAM(SC_CLOSE, MF_SYSMENU), GetSystemMenu(window_, FALSE), "9801"},
      {MAKEWPARAM(0, MF_POPUP | MF_SYSMENU), GetSystemMenu(window_, FALSE), "9801"},
  };
  for (const Case& c : cases) {
    SetStatus(0, "");
    SendMessageA(window_, WM_MENUSELECT, c.wParam, reinterpret_cast<LPARAM>(c.menu));
    EXPECT_EQ(Text(c.key), StatusText(0)) << c.key;
    // An empty language text would pass the first check, so the status must also be non-empty.
    EXPECT_FALSE(StatusText(0).empty()) << c.key;
  }
}

// ---- context menus ---------------------------------------------------------------------------

TEST_F(MenusTest, ListMenusShowLanguageTextsWithHelpLinesAndEndWithRefreshAndHelp) {
  ASSERT_TRUE(Start());
  int menus = 0;
  for (int page = 0; page < kPageCount; ++page) {
    for (const ListMenu& def : PageInfoOf(page).listMenus) {
      const std::string what = "list " + std::to_string(def.listId);
      // Each list id in the page table gets its own built menu, which is destroyed at the end of
      // the loop.
      HMENU menu = BuildListMenu(def.listId);
      ASSERT_TRUE(menu) << what;
      ++menus;
      std::vector<UINT> commands = ExpectUserFacingItems(menu, what);
      // Hovering an item shows its command's help line in the status bar.
      for (UINT id : commands) {
        EXPECT_FALSE(Text(std::to_string(id)).empty()) << what << ": no help line for command " << id;
        SetStatus(0, "");
        SendMessageA(window_, WM_MENUSELECT, MAKEWPARAM(id, MF_OWNERDRAW), reinterpret_cast<LPARAM>(menu));
        EXPECT_EQ(Text(std::to_string(id)), StatusText(0)) << what << ": command " << id;
      }
      const int n = GetMenuItemCount(menu);
      ASSERT_GE(n, 3) << what;
      auto text = [&](int i) { return std::string(MenuRecordOf(menu, i)->text); };
      auto separator = [&](int i) { return (MenuRecordOf(menu, i)->type & MFT_SEPARATOR) != 0; };
      // ... item, separator, [refresh, separator,] help.
      EXPECT_EQ(Text("509"), text(n - 1)) << what;
      EXPECT_EQ(static_cast<UINT>(IDM_HELP), GetMenuItemID(menu, n - 1)) << what;
      EXPECT_TRUE(separator(n - 2)) << what;
      if (def.refreshCommand) {
        EXPECT_EQ(Text("1255"), text(n - 3)) << what;
        EXPECT_EQ(static_cast<UINT>(def.refreshCommand), GetMenuItemID(menu, n - 3)) << what;
        EXPECT_TRUE(separator(n - 4)) << what;
      } else {
        // Without a refresh command, no item may carry the refresh text.
        for (int i = 0; i < n; ++i) EXPECT_NE(Text("1255"), text(i)) << what;
      }
      EXPECT_GT(MenuRecordOf(menu, 0)->bannerWidth, 0) << what;
      DestroyListMenu(menu);
    }
  }
  EXPECT_GE(menus, 18);
  // List 1063 has no menu definition, so no menu is built.
  EXPECT_FALSE(BuildListMenu(1063));
}

// Which popup a right click opens: the text of its first item.
std::string g_firstItem;
LRESULT CALLBACK WatchPopups(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<CWPSTRUCT*>(lParam);
  // The hook runs before the window procedure for each message sent on this thread. The first
  // item's record text names the popup, and a popup without the program's records reads "<system
  // look>".
  if (code == HC_ACTION && msg->message == WM_INITMENUPOPUP) {
    const MenuItemRecord* first = MenuRecordOf(reinterpret_cast<HMENU>(msg->wParam), 0);
    g_firstItem = first ? first->text : "<system look>";
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
  // One-shot: the timer is killed first, then EndMenu closes the open menu so its modal loop
  // returns.
  KillTimer(nullptr, id);
  EndMenu();
}

TEST_F(MenusTest, RightClickOpensTheListMenuOnlyOverAListWithASelection) {
  ASSERT_TRUE(Start());
  // List 606, with row 1 selected, opens its own menu, whose first item is text 235. List 609 has
  // no selection and 5063 has no menu definition, so both get the page popup, like the window
  // itself.
  HWND results = MakeList(606, {"HKCU: Software\\A", "HKCU: Software\\B"}, 1);
  HWND unselected = MakeList(609, {"Vendor"});
  HWND unknown = MakeList(1063 + 4000, {"row"}, 0);
  // Hooked on this thread only, where the menus run.
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchPopups, nullptr, GetCurrentThreadId());
  // Elsewhere the menu bar's page popup opens.
  const MenuItemRecord* pagesFirst = MenuRecordOf(GetSubMenu(GetMenu(window_), 2), 0);
  ASSERT_TRUE(pagesFirst);
  const std::string pages = pagesFirst->text;
  // Popup 2 is the page popup, and its first item is the Main Info command.
  EXPECT_EQ(static_cast<UINT>(IDM_MAININFO), GetMenuItemID(GetSubMenu(GetMenu(window_), 2), 0));
  struct Case {
    HWND target;
    std::string first;
  };
  const Case cases[] = {
      {results, Text("235")},
      {unselected, pages},
      {unknown, pages},
      {window_, pages},
  };
  for (const Case& c : cases) {
    g_firstItem.clear();
    // The menu runs its own loop inside the message, so the timer is armed first to end it after
    // 100 ms.
    SetTimer(nullptr, 0, 100, CloseMenu);
    SendMessageA(window_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.target), MAKELPARAM(200, 200));
    EXPECT_EQ(c.first, g_firstItem) << GetDlgCtrlID(c.target);
  }
  UnhookWindowsHookEx(hook);
}

// ---- commands -----------------------------------------------------------------------------------

TEST_F(MenusTest, PageCommandsPressThePageButtons) {
  ASSERT_TRUE(Start());
  for (int i = 0; i < 5; ++i) {
    // Command 1110 + i shows page i + 1, presses button 500 + i and shows the help text keyed by
    // the same command id.
    SendMessageA(window_, WM_COMMAND, 1110 + i, 0);
    EXPECT_EQ(i + 1, Host().currentPage);
    EXPECT_TRUE(Checked(500 + i)) << 500 + i;
    EXPECT_EQ(Text(std::to_string(1110 + i)), StatusText(0));
  }
}

TEST_F(MenusTest, OptionCommandsAreLeftToTheOptions) {
  ASSERT_TRUE(Start());
  // Each of these ids is refused here, so the options code gets to handle it.
  for (int id : {1109, 1127, 1128, 1129, 1130, 1133, 1142, 1143, 1144, 1151, 1152, 1153, 1154, 1099, 1155})
    EXPECT_FALSE(HandleMenuCommand(id)) << id;
}

TEST_F(MenusTest, ToolsThatCannotStartAreNamedToTheUser) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(RunTool("kelvane-no-such-tool.exe"));
  // gpedit.msc has no handler here; language.exe is not in the program folder.
  const struct {
    int id;
    const char* program;
  } cases[] = {{1150, "gpedit.msc"}, {1119, "language.exe"}};
  for (const auto& c : cases) {
    testenv::AnswerOnce box("", IDOK);
    // The command counts as handled even though the start failed: the message box, answered with
    // OK, must name the program that could not start.
    EXPECT_TRUE(HandleMenuCommand(c.id)) << c.id;
    EXPECT_NE(std::string::npos, box.text().find(c.program)) << c.id << ": " << box.text();
  }
  // The data folder stays the current directory.
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  // DataDir ends with a backslash, so one is added before the case-insensitive compare.
  EXPECT_EQ(0, lstrcmpiA((std::string(current) + "\\").c_str(), DataDir()));
}

TEST_F(MenusTest, RegistryEditorOpensAtTheSelectedResultKey) {
  ASSERT_TRUE(Start());
  auto editor = [] { return FindWindowA("RegEdit_RegEdit", nullptr); };

  // No results list: an empty "LastKey" and the editor starts.
  ASSERT_TRUE(HandleMenuCommand(1116));
  EXPECT_EQ("", RegeditLastKey());
  ASSERT_TRUE(testenv::WaitFor([&] { return editor() != nullptr; }, 15000));
  HWND first = editor();

  struct Case {
    const char* entry;
    const char* lastKey;
  };
  // "HKCU: " and "HKLM: " become full hive names under "My computer", and the trailing backslash
  // of the first entry is dropped.
  const Case cases[] = {
      {"HKCU: Software\\Kelvane Test\\Sub\\", "My computer\\HKEY_CURRENT_USER\\Software\\Kelvane Test\\Sub"},
      {"HKLM: Software\\Classes", "My computer\\HKEY_LOCAL_MACHINE\\Software\\Classes"},
  };
  // The rows stand in the Scan Registry page's own found-entries list (606),
  // shown first as a user does to select one.
  SendMessageA(window_, WM_COMMAND, IDC_PAGEBUTTON_FIRST + 2, 0);
  HWND list = GetDlgItem(window_, 606);
  ASSERT_TRUE(list != nullptr);
  for (int i = 0; i < 2; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.lParam = i;
    item.pszText = const_cast<char*>(cases[i].entry);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  HWND previous = first;
  for (int i = 0; i < 2; ++i) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    // Item index -1 applies the state to every row, so all rows are cleared and then row i alone
    // is selected.
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
    SendMessageA(window_, WM_COMMAND, 1116, 0);  // as Ctrl+R does
    EXPECT_EQ(cases[i].lastKey, RegeditLastKey());
    // The running editor is closed and a new one opens at the key: wait for
    // both, in whichever order the two processes get there.
    EXPECT_TRUE(testenv::WaitFor([&] { return !IsWindow(previous); }, 15000)) << "the old editor stays open";
    ASSERT_TRUE(testenv::WaitFor([&] { return editor() && editor() != previous; }, 15000)) << "no new editor";
    EXPECT_FALSE(IsWindow(previous));
    previous = editor();
  }

  // Every editor still open is closed and awaited before the test ends.
  for (HWND window; (window = editor()) != nullptr;) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testenv::WaitFor([&] { return !IsWindow(window); }, 10000));
  }
}

TEST_F(MenusTest, SettingsExportAndImportCopyTheSettingsAndData) {
  ASSERT_TRUE(Start("", "[OPTIONS]\r\nMagnet=1\r\n"));
  testenv::WriteTextFile(dir_ / "data\\kept.txt", "data");
  testenv::TempDir target;
  // Export copies kelvane.ini and the data folder into the target folder.
  ASSERT_TRUE(ExportSettingsTo(target.path().c_str()));
  EXPECT_EQ(testenv::ReadTextFile(dir_ / "kelvane.ini"), testenv::ReadTextFile(target / "kelvane.ini"));
  EXPECT_EQ("data", testenv::ReadTextFile(target / "data\\kept.txt"));

  testenv::TempDir source;
  CreateDirectoryA((source / "Data").c_str(), nullptr);
  // On import, files in the source's "Data" folder are merged into the program's data folder, and
  // the existing kept.txt stays.
  testenv::WriteTextFile(source / "Data\\imported.txt", "new");
  testenv::AnswerOnce mergeQuestion("", IDYES);  // the shell may ask before merging folders
  ASSERT_EQ(ImportOutcome::Done, ImportSettingsFrom(source.path().c_str()));
  EXPECT_EQ("new", testenv::ReadTextFile(dir_ / "data\\imported.txt"));
  EXPECT_EQ("data", testenv::ReadTextFile(dir_ / "data\\kept.txt"));
}

TEST_F(MenusTest, AboutBoxAndRestartQuestion) {
  ASSERT_TRUE(Start());
  {
    testenv::AnswerOnce about("About Kelvane...", IDOK);
    EXPECT_TRUE(HandleMenuCommand(1123));
    ASSERT_TRUE(about.seen());
    // The about box must begin with the product name and version and must include language text
    // 1600.
    EXPECT_EQ(0u, about.text().find("Kelvane 1.0"));
    EXPECT_NE(std::string::npos, about.text().find(Text("1600")));
  }
  {
    // The restart question, titled with text 55, is answered No. Only its first 20 characters are
    // compared with text 532, and the window must still exist afterwards.
    testenv::AnswerOnce question(Text("55"), IDNO);
    EXPECT_TRUE(HandleMenuCommand(1145));
    ASSERT_TRUE(question.seen());
    EXPECT_EQ(Text("532").substr(0, 20), question.text().substr(0, 20));
  }
  EXPECT_TRUE(IsWindow(window_));
}

}  // namespace

// The banner look of the bar is made once the window is up; a popup opened
// before or after that keeps the one look (no second record block per popup).
TEST_F(MenusTest, BarLookIsMadeOnceWhateverOpensItFirst) {
  ASSERT_TRUE(Start());
  HMENU bar = GetMenu(window_);
  ASSERT_TRUE(bar);
  std::vector<const MenuItemRecord*> first;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    // Records the first item's record of each popup; the same pointers afterwards mean no new
    // records were made.
    first.push_back(MenuRecordOf(GetSubMenu(bar, i), 0));
    EXPECT_TRUE(first.back()) << i;
  }
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    SendMessageA(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(bar, i)), i);
  ApplyBarLook();
  for (int i = 0; i < GetMenuItemCount(bar); ++i) EXPECT_EQ(first[i], MenuRecordOf(GetSubMenu(bar, i), 0)) << i;
}
