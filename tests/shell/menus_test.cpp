// The menu bar, its banner look, the status-bar help lines, the list context
// menus and the menu commands, on kelvane's real main window.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/kelvane_fixture.h"
#include "shell/mainwindow.h"
#include "shell/menus.h"
#include "ui/menulook.h"
#include "shell/settings.h"

namespace {

constexpr char kRegeditKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";

class MenusTest : public KelvaneWindowTest {
protected:
  void TearDown() override {
    for (HWND list : lists_) DestroyWindow(list);
    KelvaneWindowTest::TearDown();
  }


  // "key=id" tokens ("#key" for language keys, "-" for separators) of a popup,
  // compared against the items' ids and the texts kept in their records.
  void ExpectItems(HMENU popup, const std::vector<std::pair<std::string, int>>& expected, const char* what) {
    ASSERT_EQ(static_cast<int>(expected.size()), GetMenuItemCount(popup)) << what;
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
      const MenuItemRecord* record = MenuRecordOf(popup, i);
      ASSERT_TRUE(record) << what << " item " << i;
      const auto& [text, id] = expected[i];
      if (text == "-") {
        EXPECT_TRUE(record->type & MFT_SEPARATOR) << what << " item " << i;
        continue;
      }
      EXPECT_EQ(static_cast<UINT>(id), GetMenuItemID(popup, i)) << what << " item " << i;
      std::string want = text[0] == '#' ? Text(text.substr(1)) : text;
      EXPECT_FALSE(want.empty()) << what << " item " << i;
      EXPECT_EQ(want, record->text) << what << " item " << i;
    }
  }

  // A list view child of the main window with one row per text; `selected`
  // rows (by index) are selected.
  HWND MakeList(int id, const std::vector<std::string>& rows, int selected = -1) {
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

std::string RegeditLastKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRegeditKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<no key>";
  char value[600] = {};
  DWORD size = sizeof value - 1;
  LONG result = RegQueryValueExA(key, "LastKey", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? value : "<no value>";
}

// Answers the first dialog of this process captioned `caption` (any caption
// when null) with `button`, keeping its text. Watches until asked for the result.
class BoxAnswerer {
public:
  BoxAnswerer(const char* caption, int button)
      : caption_(caption ? caption : ""), any_(!caption), thread_([this, button] {
          while (!stop_) {
            if (HWND box = Find()) {
              char text[1024] = {};
              GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
              text_ = text;
              seen_ = true;
              PostMessageA(box, WM_COMMAND, button, 0);
              return;
            }
            Sleep(10);
          }
        }) {}
  ~BoxAnswerer() { Join(); }
  void Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool seen() { Join(); return seen_; }
  const std::string& text() { Join(); return text_; }

private:
  HWND Find() {
    HWND found = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      char title[256] = {};
      GetWindowTextA(w, title, sizeof title);
      if (pid == GetCurrentProcessId() && IsWindowVisible(w) && (any_ || caption_ == title)) found = w;
    }
    return found;
  }
  std::string caption_;
  bool any_;
  std::string text_;
  std::atomic<bool> seen_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- menu bar ----------------------------------------------------------------------

TEST_F(MenusTest, BarHasSevenPopupsWithTheirItemsAndRightAlignedHelp) {
  ASSERT_TRUE(Start());
  HMENU bar = GetMenu(window_);
  ASSERT_TRUE(bar);
  ASSERT_EQ(7, GetMenuItemCount(bar));

  const char* titles[] = {"#500", "#505", "#504", "&MS Tools", "#516", "#1377", "#508"};
  for (int i = 0; i < 7; ++i) {
    char title[128] = {};
    GetMenuStringA(bar, i, title, sizeof title, MF_BYPOSITION);
    std::string want = titles[i][0] == '#' ? Text(titles[i] + 1) : titles[i];
    EXPECT_EQ(want, title) << i;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoA(bar, i, TRUE, &info);
    EXPECT_EQ(i == 6, (info.fType & MFT_RIGHTJUSTIFY) != 0) << i;
  }

  using Items = std::vector<std::pair<std::string, int>>;
  const Items popups[7] = {
      {{"#501", 1100}, {"#502", 1101}, {"-", 0}, {"#1351", 1138}, {"#1352", 1139}, {"-", 0}, {"#503", 1102}},
      {{"&Win.ini", 1103}, {"&System.ini", 1104}, {"&Autoexec.bat", 1105}, {"&Config.sys", 1106}, {"-", 0},
       {"A&utoexec.nt", 1107}, {"C&onfig.nt", 1108}},
      {{"Main &Info\tAlt+0", 1109}, {"-", 0}, {"&Clean Un\tAlt+1", 1110}, {"&Scan Files\tAlt+2", 1111},
       {"Scan &Reg\tAlt+3", 1112}, {"Start &Up\tAlt+4", 1113}, {"&Tweak UI\tAlt+5", 1114}},
      {{"MS In&fo\tCtrl+I", 1117}, {"MS &Config\tCtrl+C", 1118}, {"MS Clean &Mgr\tCtrl+M", 1136},
       {"MS &Defrag\tCtrl+D", 1137}, {"MS &Regedit\tCtrl+R", 1116}, {"-", 0}, {"MS &Services\tCtrl+S", 1146},
       {"MS &PC Manager\tCtrl+P", 1147}, {"MS &Group Policy\tCtrl+G", 1150}, {"-", 0},
       {"MS System Res&tore\tCtrl+T", 1148}},
      {{"#506", 1119}, {"-", 0}, {"#521", 1133}, {"#517", 1128}, {"#518", 1129}, {"#523", 1144}, {"#522", 1143},
       {"#519", 1130}, {"-", 0}, {"#1515", 1151}, {"#1516", 1152}, {"-", 0}, {"#1356", 1142}},
      {{"#533", 1115}, {"-", 0}, {"#507", 1120}, {"#1379", 1149}, {"-", 0}, {"#1378", 1145}},
      {{"#509", 1121}, {"#510", 1126}, {"#1258", 1125}, {"-", 0}, {"#512", 1122}, {"#515", 1124}, {"-", 0},
       {"#514", 1123}},
  };
  for (int i = 0; i < 7; ++i) ExpectItems(GetSubMenu(bar, i), popups[i], ("popup " + std::to_string(i)).c_str());

  // The shortcuts in the language file reach the menu with their tab.
  EXPECT_NE(std::string::npos, Text("501").find("\tCtrl+N"));
  // Wine reports the NT family: transparency is available.
  EXPECT_FALSE(GetMenuState(bar, 1151, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(MenusTest, CheckMarksFollowTheSettingsAtStart) {
  struct Case {
    const char* ini;
    const char* checked;  // commands expected checked, in this order of the list below
  };
  const int commands[] = {1133, 1128, 1129, 1144, 1143, 1130, 1152, 1142};
  const Case cases[] = {
      {"", "1152 "},  // "ClearFont" defaults to on
      {"[OPTIONS]\r\nAdvices=1\r\nOntop=1\r\nMagnet=1\r\nSize=1\r\nPosition=1\r\nNosaver=1\r\nClearFont=0\r\n",
       "1133 1128 1129 1144 1143 1130 "},
      {"[OPTIONS]\r\nMagnet=1\r\nNosaver=0\r\n", "1129 1152 "},
  };
  for (const Case& c : cases) {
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
  const int height = GetSystemMetrics(SM_CYMENU) + 2;
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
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

      MEASUREITEMSTRUCT measure{ODT_MENU, 0, GetMenuItemID(popup, i), 0, 0, reinterpret_cast<ULONG_PTR>(record)};
      ASSERT_TRUE(MeasureMenuItem(&measure));
      if (record->type & MFT_SEPARATOR) {
        EXPECT_EQ(height / 2, static_cast<int>(measure.itemHeight));
        EXPECT_EQ(0u, measure.itemWidth);
      } else {
        EXPECT_EQ(height, static_cast<int>(measure.itemHeight));
        if (width < 0) width = static_cast<int>(measure.itemWidth);
        EXPECT_EQ(width, static_cast<int>(measure.itemWidth)) << "one width per popup";
        EXPECT_GT(width, record->bannerWidth + 2 * (GetSystemMetrics(SM_CXMENUCHECK) + 4));
      }
    }
  }
}

TEST_F(MenusTest, DrawsOwnItemsAndLeavesForeignOnesToTheSystem) {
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
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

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
  EXPECT_FALSE(DrawMenuItem(&button));

  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// ---- status-bar help -----------------------------------------------------------------------

TEST_F(MenusTest, MenuSelectShowsTheCommandsHelpAndClosingRestoresThePageStatus) {
  ASSERT_TRUE(Start());
  SendMessageA(window_, WM_COMMAND, 501, 0);  // Scan Files
  ASSERT_EQ(2, g_main.currentPage);
  HMENU bar = GetMenu(window_);
  HMENU tools = GetSubMenu(bar, 3);
  struct Case {
    WPARAM wParam;
    HMENU menu;
    std::string key;
  };
  const Case cases[] = {
      {MAKEWPARAM(1117, MF_OWNERDRAW), tools, "1117"},
      {MAKEWPARAM(1145, MF_OWNERDRAW), GetSubMenu(bar, 5), "1145"},
      {MAKEWPARAM(0xFFFF, 0xFFFF), nullptr, "1111"},  // the menu closes
      {MAKEWPARAM(3, MF_POPUP | MF_HILITE), bar, "1111"},
      {MAKEWPARAM(0, MF_SEPARATOR | MF_OWNERDRAW), tools, "1111"},
      {MAKEWPARAM(SC_CLOSE, MF_SYSMENU), GetSystemMenu(window_, FALSE), "203"},
      {MAKEWPARAM(0, MF_POPUP | MF_SYSMENU), GetSystemMenu(window_, FALSE), "203"},
  };
  for (const Case& c : cases) {
    SetStatus(0, "");
    SendMessageA(window_, WM_MENUSELECT, c.wParam, reinterpret_cast<LPARAM>(c.menu));
    EXPECT_EQ(Text(c.key), StatusText(0)) << c.key;
    EXPECT_FALSE(StatusText(0).empty()) << c.key;
  }
}

// ---- context menus ---------------------------------------------------------------------------

TEST_F(MenusTest, ListMenusEndWithRefreshAndHelp) {
  ASSERT_TRUE(Start());
  struct Case {
    int list;
    const char* items;  // "key=command" tokens, "-" for a separator
  };
  const Case cases[] = {
      {993, "16=994 18=995 - 1255=1190 - 509=1121"},
      {1020, "1253=1192 1266=1156 581=1193 - 1255=1191 - 509=1121"},
      {1021, "235=1194 1266=1157 237=1155 - 1255=1191 - 509=1121"},
      {529, "582=1159 583=1158 - 1255=1160 - 509=1121"},
      {532, "1253=1162 - 584=1163 585=1161 - 509=1121"},
      {537, "209=1168 210=1169 - 1255=1165 - 509=1121"},
      {538, "201=1170 203=1171 - 1255=1166 - 509=1121"},
      {543, "201=1172 203=1173 - 1255=1164 - 509=1121"},
      {545, "1248=1174 - 586=1167 587=1175 - 509=1121"},
      {606, "235=603 237=1116 - 509=1121"},
      {609, "235=611 237=613 - 1255=1176 - 509=1121"},
      {610, "17=615 - 272=612 237=614 - 1255=1177 - 509=1121"},
      {1479, "235=1180 237=1181 - 509=1121"},
      {618, "280=620 282=621 284=622 - 1255=1178 - 509=1121"},
      {617, "280=623 282=624 284=625 - 1255=1179 - 509=1121"},
      {708, "29=702 323=703 282=704 - 1255=705 - 509=1121"},
      {1211, "29=1215 496=1212 1447=1182 - 1255=1214 - 509=1121"},
      {1315, "588=1183 589=1184 282=1185 - 1398=1186 1400=1187 1402=1188 - 1255=1189 - 509=1121"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, int>> expected;
    std::istringstream tokens(c.items);
    for (std::string token; tokens >> token;) {
      size_t eq = token.find('=');
      if (eq == std::string::npos) expected.emplace_back("-", 0);
      else expected.emplace_back("#" + token.substr(0, eq), std::stoi(token.substr(eq + 1)));
    }
    HMENU menu = BuildListMenu(c.list);
    ASSERT_TRUE(menu) << c.list;
    ExpectItems(menu, expected, std::to_string(c.list).c_str());
    EXPECT_GT(MenuRecordOf(menu, 0)->bannerWidth, 0);
    DestroyListMenu(menu);
  }
  EXPECT_FALSE(BuildListMenu(1063));
}

// Which popup a right click opens: the text of its first item.
std::string g_firstItem;
LRESULT CALLBACK WatchPopups(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && msg->message == WM_INITMENUPOPUP) {
    const MenuItemRecord* first = MenuRecordOf(reinterpret_cast<HMENU>(msg->wParam), 0);
    g_firstItem = first ? first->text : "<system look>";
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EndMenu();
}

TEST_F(MenusTest, RightClickOpensTheListMenuOnlyOverAListWithASelection) {
  ASSERT_TRUE(Start());
  HWND results = MakeList(606, {"HKCU: Software\\A", "HKCU: Software\\B"}, 1);
  HWND unselected = MakeList(609, {"Vendor"});
  HWND unknown = MakeList(1063 + 4000, {"row"}, 0);
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchPopups, nullptr, GetCurrentThreadId());
  struct Case {
    HWND target;
    std::string first;
  };
  const Case cases[] = {
      {results, Text("235")},
      {unselected, "Main &Info\tAlt+0"},
      {unknown, "Main &Info\tAlt+0"},
      {window_, "Main &Info\tAlt+0"},
  };
  for (const Case& c : cases) {
    g_firstItem.clear();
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
    SendMessageA(window_, WM_COMMAND, 1110 + i, 0);
    EXPECT_EQ(i + 1, g_main.currentPage);
    EXPECT_TRUE(Checked(500 + i)) << 500 + i;
    EXPECT_EQ(Text(std::to_string(1110 + i)), StatusText(0));
  }
}

TEST_F(MenusTest, OptionCommandsAreLeftToTheOptions) {
  ASSERT_TRUE(Start());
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
    BoxAnswerer box(nullptr, IDOK);
    EXPECT_TRUE(HandleMenuCommand(c.id)) << c.id;
    EXPECT_NE(std::string::npos, box.text().find(c.program)) << c.id << ": " << box.text();
  }
  // The data folder stays the current directory.
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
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
  const Case cases[] = {
      {"HKCU: Software\\Kelvane Test\\Sub\\", "My computer\\HKEY_CURRENT_USER\\Software\\Kelvane Test\\Sub"},
      {"HKLM: Software\\Classes", "My computer\\HKEY_LOCAL_MACHINE\\Software\\Classes"},
  };
  HWND list = MakeList(606, {cases[0].entry, cases[1].entry});
  HWND previous = first;
  for (int i = 0; i < 2; ++i) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
    SendMessageA(window_, WM_COMMAND, 1116, 0);  // as Ctrl+R does
    EXPECT_EQ(cases[i].lastKey, RegeditLastKey());
    // The running editor was closed before the new one started.
    ASSERT_TRUE(testenv::WaitFor([&] { return editor() && editor() != previous; }, 15000));
    EXPECT_FALSE(IsWindow(previous));
    previous = editor();
  }

  for (HWND window; (window = editor()) != nullptr;) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testenv::WaitFor([&] { return !IsWindow(window); }, 10000));
  }
}

TEST_F(MenusTest, SettingsExportAndImportCopyTheSettingsAndData) {
  ASSERT_TRUE(Start("", "[OPTIONS]\r\nMagnet=1\r\n"));
  testenv::WriteTextFile(dir_ / "data\\kept.txt", "data");
  testenv::TempDir target;
  ASSERT_TRUE(ExportSettingsTo(target.path().c_str()));
  EXPECT_EQ(testenv::ReadTextFile(dir_ / "kelvane.ini"), testenv::ReadTextFile(target / "kelvane.ini"));
  EXPECT_EQ("data", testenv::ReadTextFile(target / "data\\kept.txt"));

  testenv::TempDir source;
  CreateDirectoryA((source / "Data").c_str(), nullptr);
  testenv::WriteTextFile(source / "Data\\imported.txt", "new");
  BoxAnswerer mergeQuestion(nullptr, IDYES);  // the shell may ask before merging folders
  ASSERT_TRUE(ImportSettingsFrom(source.path().c_str()));
  EXPECT_EQ("new", testenv::ReadTextFile(dir_ / "data\\imported.txt"));
  EXPECT_EQ("data", testenv::ReadTextFile(dir_ / "data\\kept.txt"));
}

TEST_F(MenusTest, AboutBoxAndRestartQuestion) {
  ASSERT_TRUE(Start());
  {
    BoxAnswerer about("About Kelvane...", IDOK);
    EXPECT_TRUE(HandleMenuCommand(1123));
    ASSERT_TRUE(about.seen());
    EXPECT_EQ(0u, about.text().find("Kelvane 1.0"));
    EXPECT_NE(std::string::npos, about.text().find(Text("1600")));
  }
  {
    BoxAnswerer question(Text("55").c_str(), IDNO);
    EXPECT_TRUE(HandleMenuCommand(1145));
    ASSERT_TRUE(question.seen());
    EXPECT_EQ(Text("532").substr(0, 20), question.text().substr(0, 20));
  }
  EXPECT_TRUE(IsWindow(window_));
}

}  // namespace
