// The StartUp Manager page in kelvane's real main window: startup entries on
// scratch places, the process and service tabs, the places tab and the system
// report. Message boxes are answered by a thread that keeps their texts.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "procs/processes.h"
#include "procs/regexport.h"
#include "procs/services.h"
#include "scanreg/regremove.h"
#include "shell/kelvane_fixture.h"
#include "shell/pagehost.h"
#include "startup/startup_page.h"
#include "startup/startup_res.h"
#include "startup/sysreport.h"
#include "support/child_process.h"
#include "support/dialogs.h"
#include "support/registry.h"
#include "ui/format.h"
#include "ui/listviews.h"
#include "ui/shellitems.h"
#include "ui/win32_handles.h"

namespace {

// Every test works under this HKCU key, and SetUp deletes it whole before recreating it, so no
// entry left behind by an earlier run can show up in a list.
const char kScratch[] = "Software\\KelvaneTest\\supage";
// Switches all eleven places, keys 0 to 10, on; every test hands this to Start so each place is
// scanned.
const char kAllPlaces[] = "[SULOCATIONS]\r\n0=1\r\n1=1\r\n2=1\r\n3=1\r\n4=1\r\n5=1\r\n6=1\r\n7=1\r\n8=1\r\n9=1\r\n10=1\r\n";

// Runs the real main window on startup places that live only in the scratch key and the test
// folder, so entries can be added, moved and removed without touching the machine's own startup
// places.
class StartUpPageTest : public KelvaneWindowTest {
protected:
  // The machine root is also created under HKCU, so machine-wide Run entries can be written and
  // checked without administrator rights.
  void SetUp() override {
    KelvaneWindowTest::SetUp();
    // The scratch tree is deleted before the two roots are created, so both start out empty.
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
    user_ = std::string(kScratch) + "\\user\\CV";
    machine_ = std::string(kScratch) + "\\machine\\CV";
    // The handles opened here go into the places structure as they are, so they have to stay open
    // until TearDown has put the default places back.
    RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kScratch) + "\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &userRoot_, nullptr);
    RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kScratch) + "\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &machineRoot_, nullptr);
    startup::Places places;
    places.userRoot = userRoot_;
    places.machineRoot = machineRoot_;
    // With this base, entries are read from <root>\CV\Run, and disabled entries from
    // <root>\CV\Run-, as the user_ and machine_ paths used below show.
    places.runBase = "CV";
    places.userStartup = dir_ / "Startup";
    places.commonStartup = dir_ / "Common Startup";
    places.winIni = dir_ / "kvwin.ini";
    CreateDirectoryA(places.userStartup.c_str(), nullptr);
    CreateDirectoryA(places.commonStartup.c_str(), nullptr);
    // The ini file holds only an empty [windows] section, so this place adds no rows to any list.
    testenv::WriteTextFile(places.winIni, "[windows]\r\n");
    // Installed before any test calls Start, so the page reads these places when it first fills
    // its list.
    SetStartupPlaces(places);
  }
  void TearDown() override {
    // The base teardown runs first; only after it are the default places restored and the two root
    // keys they referred to closed.
    KelvaneWindowTest::TearDown();
    SetStartupPlaces(startup::DefaultPlaces());
    RegCloseKey(userRoot_);
    RegCloseKey(machineRoot_);
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
  }

  // Sends a button click synchronously: the call returns only after the handler has finished, so
  // any message box it opens must be answered by a BoxAnswerer created beforehand.
  void Command(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  HWND List(int id) const { return Control(id); }
  // The compare ignores case and returns the first match, or -1 when no row has that text; callers
  // assert on the result before using it.
  int RowNamed(int listId, int column, const std::string& text) const {
    for (int row = 0; row < Rows(listId); ++row)
      if (lstrcmpiA(Cell(listId, row, column).c_str(), text.c_str()) == 0) return row;
    return -1;
  }
  // Returns the row's item data, which is what the page uses to tell rows apart whatever text they
  // show.
  LPARAM Param(int listId, int row) const {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(List(listId), &item);
    return item.lParam;
  }
  void Select(int listId, int row) {
    // Row -1 clears selection and focus on every row first, so afterwards only the given row is
    // selected.
    ListView_SetItemState(List(listId), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(List(listId), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Every place shows the same name: rows must not be mapped back by their text.
  void SameNameForEveryPlace() {
    // Writes the same text to the eleven keys 76 to 86 of the fixture's language file.
    for (int key = 76; key <= 86; ++key)
      WritePrivateProfileStringA("INTERFACE", std::to_string(key).c_str(), "Place",
                                 (dir_ / "Lang\\default.lng").c_str());
  }

  // Both paths are relative to HKEY_CURRENT_USER and are used with the testenv registry helpers.
  std::string user_, machine_;
  HKEY userRoot_ = nullptr, machineRoot_ = nullptr;
};

// ---- startup entries ---------------------------------------------------------------

TEST_F(StartUpPageTest, ListsEntriesWithTheirPlaceInTheItemData) {
  // This must run before Start so the window loads the language file with the identical names.
  SameNameForEveryPlace();
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "UserTool", "C:\\u.exe");
  testenv::SetText(HKEY_CURRENT_USER, machine_ + "\\Run", "MachineTool", "C:\\m.exe");
  // A value in Run- is a disabled entry: it is listed unchecked and counts toward the entries but
  // not toward the enabled ones.
  testenv::SetText(HKEY_CURRENT_USER, machine_ + "\\Run-", "Resting", "C:\\r.exe");
  ASSERT_TRUE(Start("3", kAllPlaces));
  ASSERT_EQ(Rows(IDC_SU_LIST), 3);
  EXPECT_TRUE(IsWindowVisible(List(IDC_SU_LIST)));
  int user = RowNamed(IDC_SU_LIST, 0, "UserTool"), machine = RowNamed(IDC_SU_LIST, 0, "MachineTool");
  int resting = RowNamed(IDC_SU_LIST, 0, "Resting");
  // The low byte of the item data holds the place: 2 for the user Run key and 4 for the machine
  // Run key.
  EXPECT_EQ(Param(IDC_SU_LIST, user) & 0xFF, 2);
  EXPECT_EQ(Param(IDC_SU_LIST, machine) & 0xFF, 4);
  EXPECT_TRUE(ListView_GetCheckState(List(IDC_SU_LIST), user));
  EXPECT_FALSE(ListView_GetCheckState(List(IDC_SU_LIST), resting));
  EXPECT_EQ(Cell(IDC_SU_LIST, user, 1), "C:\\u.exe");
  // Two checked rows out of three give "Enabled: 2   Entries: 3".
  EXPECT_EQ(StatusText(1), "Enabled: 2   Entries: 3");

  // Sorted by name, then the machine entry disabled and the resting one enabled:
  // each moves within its own place although every place has the same name.
  SortListByColumn(List(IDC_SU_LIST), 0);
  // Rows are looked up again after the sort because sorting changes their indexes.
  ListView_SetCheckState(List(IDC_SU_LIST), RowNamed(IDC_SU_LIST, 0, "MachineTool"), FALSE);
  ListView_SetCheckState(List(IDC_SU_LIST), RowNamed(IDC_SU_LIST, 0, "Resting"), TRUE);
  // Created before the click, because Command blocks until every box it opens has been answered.
  testenv::BoxAnswerer boxes;
  Command(IDC_SU_APPLY);
  auto texts = boxes.Texts();
  // Exactly two boxes appear: the question that comes before applying, then the summary.
  ASSERT_EQ(texts.size(), 2u) << boxes.All();
  EXPECT_EQ(texts[0], Text("137"));
  // One summary names what was applied.
  EXPECT_EQ(0u, texts[1].find(Text("9811"))) << texts[1];
  EXPECT_NE(texts[1].find("MachineTool: " + Text("9815")), std::string::npos) << texts[1];
  EXPECT_NE(texts[1].find("Resting: " + Text("9814")), std::string::npos) << texts[1];
  // Disabling moves the value from Run to Run- with its command unchanged, and enabling moves
  // Resting the other way, while UserTool stays where it was.
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, machine_ + "\\Run-", "MachineTool"), "C:\\m.exe");
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, machine_ + "\\Run", "MachineTool"), "<missing>");
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, machine_ + "\\Run", "Resting"), "C:\\r.exe");
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run", "UserTool"), "C:\\u.exe");
  // One entry was disabled and one enabled, so the counts are the same as before.
  EXPECT_EQ(StatusText(1), "Enabled: 2   Entries: 3");
}

TEST_F(StartUpPageTest, ApplyKeepsBothEntriesOfATakenNameAndSaysSo) {
  // One name is both enabled in Run and disabled in Run-, so moving either value would overwrite
  // the other.
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "Updater", "A");
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run-", "Updater", "B");
  ASSERT_TRUE(Start("3", kAllPlaces));
  ASSERT_EQ(Rows(IDC_SU_LIST), 2);
  {
    // No change: nothing moves, nothing is lost.
    testenv::BoxAnswerer boxes;
    Command(IDC_SU_APPLY);
    // All() ends each box text with "|", so this is two boxes even though no check changed.
    EXPECT_EQ(boxes.All(), Text("137") + "|" + Text("9812") + "|");
  }
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run", "Updater"), "A");
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run-", "Updater"), "B");

  int enabled = -1;
  // The row that is checked is the one from Run; the loop keeps the last checked row it finds.
  for (int row = 0; row < Rows(IDC_SU_LIST); ++row)
    if (ListView_GetCheckState(List(IDC_SU_LIST), row)) enabled = row;
  ASSERT_GE(enabled, 0);
  // Disabling this row would move it into Run-, where a value named Updater already exists.
  ListView_SetCheckState(List(IDC_SU_LIST), enabled, FALSE);
  testenv::BoxAnswerer boxes;
  Command(IDC_SU_APPLY);
  // The question, then one summary that says what was not changed and why.
  ASSERT_EQ(boxes.Texts().size(), 2u) << boxes.All();
  EXPECT_EQ(0u, boxes.Texts()[1].find(Text("9400"))) << boxes.All();
  EXPECT_NE(boxes.All().find("Updater: " + Text("9420")), std::string::npos) << boxes.All();
  // Both values are as they were: the move is refused and neither value is replaced.
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run", "Updater"), "A");
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run-", "Updater"), "B");
}

TEST_F(StartUpPageTest, DeleteKeyAppliesThenRemovesTheSelection) {
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "Keep", "C:\\k.exe");
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "Drop", "C:\\d.exe");
  ASSERT_TRUE(Start("3", kAllPlaces));
  int keep = RowNamed(IDC_SU_LIST, 0, "Keep");
  // The check change on Keep is not applied yet; pressing Delete has to apply it before removing
  // the selected row.
  ListView_SetCheckState(List(IDC_SU_LIST), keep, FALSE);
  Select(IDC_SU_LIST, RowNamed(IDC_SU_LIST, 0, "Drop"));
  testenv::BoxAnswerer boxes;
  NMLVKEYDOWN key{};
  // Builds the LVN_KEYDOWN notification the list itself would send, and delivers it to the main
  // window, which handles the list's notifications.
  key.hdr = {List(IDC_SU_LIST), static_cast<UINT_PTR>(IDC_SU_LIST), static_cast<UINT>(LVN_KEYDOWN)};
  key.wVKey = VK_DELETE;
  SendMessageA(window_, WM_NOTIFY, IDC_SU_LIST, reinterpret_cast<LPARAM>(&key));
  auto texts = boxes.Texts();
  // Only one box appears, the confirmation, and it names the entry in quotes.
  ASSERT_EQ(texts.size(), 1u) << boxes.All();
  EXPECT_NE(texts[0].find("\"Drop\""), std::string::npos) << texts[0];
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run", "Drop"), "<missing>");
  // Keep now sits in Run-, which shows the pending uncheck was applied before Drop was removed.
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run-", "Keep"), "C:\\k.exe");
  EXPECT_EQ(Rows(IDC_SU_LIST), 1);
}

// "Āpp" beside a genuine "App": the row shows a marker; removing it removes
// "Āpp" exactly and leaves "App".
TEST_F(StartUpPageTest, RemovingAMarkedNameRemovesExactlyThatValue) {
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "App", "C:\\app.exe");
  HKEY run = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (user_ + "\\Run").c_str(), 0, KEY_ALL_ACCESS, &run));
  // Both name and data hold characters that the ANSI helpers cannot write, so the wide API is used
  // directly.
  const wchar_t data[] = L"C:\\\x041F\\a.exe";
  RegSetValueExW(run, L"\x0100pp", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data);
  ASSERT_TRUE(Start("3", kAllPlaces));
  // Characters outside the ANSI range are shown as <U+XXXX> markers, so the row is found by its
  // marked text and not by the real name.
  int marked = RowNamed(IDC_SU_LIST, 0, "<U+0100>pp");
  ASSERT_GE(marked, 0);
  EXPECT_EQ(Cell(IDC_SU_LIST, marked, 1), "C:\\<U+041F>\\a.exe");
  Select(IDC_SU_LIST, marked);
  testenv::BoxAnswerer boxes;
  Command(IDC_SU_REMOVE);
  // The wide-character name is gone while the plain App value survives, so the removal used the
  // stored name and not the text shown in the row.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(run, L"\x0100pp", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run", "App"), "C:\\app.exe");
  RegCloseKey(run);
}

TEST_F(StartUpPageTest, AddDialogWritesTheEntryAndRefusesEmptyBoxes) {
  ASSERT_TRUE(Start("3", kAllPlaces));
  int step = 0;
  // The callback receives each window the answerer sees; returning false for windows without the
  // name box leaves them to the answerer's own handling, which records their text.
  testenv::BoxAnswerer boxes([&step](HWND dialog) {
    if (!GetDlgItem(dialog, IDC_SU_NAME)) return false;
    if (step++ == 0) {  // first OK with empty boxes: a warning, the dialog stays
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      return true;
    }
    SetDlgItemTextA(dialog, IDC_SU_NAME, "Fresh");
    SetDlgItemTextA(dialog, IDC_SU_COMMAND, "C:\\fresh.exe /quiet");
    // Location index 2 is the one whose entries are written to the user Run key, as the check
    // below confirms.
    SendDlgItemMessageA(dialog, IDC_SU_LOCATION, CB_SETCURSEL, 2, 0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  Command(IDC_SU_ADD);
  // The answering thread is stopped before its texts are read, so no late box is missed.
  boxes.Stop();
  // The only box recorded is the warning from the first, empty OK.
  EXPECT_EQ(boxes.All(), Text("90") + "|");
  EXPECT_EQ(testenv::GetText(HKEY_CURRENT_USER, user_ + "\\Run", "Fresh"), "C:\\fresh.exe /quiet");
  EXPECT_GE(RowNamed(IDC_SU_LIST, 0, "Fresh"), 0);
}

// ---- the edit dialog on Startup-folder files -------------------------------------------

// A shortcut with every field set, as a setup program leaves it.
bool MakeShortcut(const std::string& path, const LinkFields& fields) {
  // CreateLink sets only the target and the description; the shortcut is then reopened through COM
  // to set the other fields.
  if (!CreateLink(fields.target.c_str(), fields.description.c_str(), path.c_str())) return false;
  // Balanced by the CoUninitialize at the end, which runs whichever step fails.
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      std::wstring wide(path.begin(), path.end());
      // Loaded read-write so that Save can write the changed fields back to the same file.
      if (SUCCEEDED(file->Load(wide.c_str(), STGM_READWRITE))) {
        link->SetArguments(fields.arguments.c_str());
        link->SetWorkingDirectory(fields.workingFolder.c_str());
        link->SetIconLocation(fields.iconPath.c_str(), fields.iconIndex);
        link->SetShowCmd(fields.showCommand);
        // True only when every step reached this save and the save succeeded.
        ok = SUCCEEDED(file->Save(wide.c_str(), TRUE));
      }
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return ok;
}

// Joins the shortcut's fields in the order the table's fieldsAfter strings use, with the icon as
// "path,index"; an unreadable file gives "<unreadable>" so the comparison fails with a readable
// value.
std::string Fields(const std::string& path) {
  LinkFields f;
  if (!ReadLinkFields(path.c_str(), f)) return "<unreadable>";
  return f.target + " | " + f.arguments + " | " + f.workingFolder + " | " + f.iconPath + "," +
         std::to_string(f.iconIndex) + " | " + std::to_string(f.showCommand) + " | " + f.description;
}

TEST_F(StartUpPageTest, EditChangesOnlyWhatWasEdited) {
  const std::string folder = dir_ / "Startup";
  const std::string tool = dir_ / "tool.exe";
  // The target file has to exist for the shortcut to be made.
  testenv::WriteTextFile(tool, "MZ");
  LinkFields link;
  link.target = tool;
  link.arguments = "/min /tray";
  link.workingFolder = dir_.path();
  link.iconPath = tool;
  link.iconIndex = 2;
  link.showCommand = SW_SHOWMAXIMIZED;
  link.description = "Tool";
  struct Row {
    const char* file;        // in the user's Startup folder
    const char* name;        // typed name (null: unchanged)
    const char* command;     // typed command (null: unchanged)
    const char* fileAfter;   // the entry's file afterwards
    const char* fieldsAfter; // the shortcut's fields afterwards ("" not a shortcut); "@" = the tool's path
    bool refused;            // a message and the dialog stays (then Cancel)
  };
  // Only the edited field changes: a new command changes just the arguments, a new name just the
  // file's name, and a batch file keeps its content; a batch file given another command is
  // refused.
  const Row rows[] = {
      {"tool.lnk", nullptr, nullptr, "tool.lnk", "@ | /min /tray | . | @,2 | ^ | Tool", false},
      {"tool.lnk", nullptr, "@ /quiet", "tool.lnk", "@ | /quiet | . | @,2 | ^ | Tool", false},
      {"tool.lnk", "renamed", nullptr, "renamed.lnk", "@ | /min /tray | . | @,2 | ^ | Tool", false},
      {"start.bat", nullptr, nullptr, "start.bat", "", false},
      {"start.bat", "begin.bat", nullptr, "begin.bat", "", false},
      {"start.bat", nullptr, "C:\\other.exe", "start.bat", "", true},
  };
  std::string show;  // the show state as the system keeps it in the fixture's shortcut
  // Example: "@ | /quiet | . | @,2 | ^ | Tool" becomes "<tool> | /quiet | <dir> | <tool>,2 |
  // <show> | Tool"; '^' is replaced once, while '@' and " . " are replaced wherever they occur.
  auto expand = [&](std::string text) {
    if (size_t at = text.find('^'); at != std::string::npos) text.replace(at, 1, show);
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, tool);
    for (size_t at; (at = text.find(" . ")) != std::string::npos;) text.replace(at, 3, " " + dir_.path() + " ");
    return text;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = folder + "\\" + row.file;
    if (std::string(row.file).find(".lnk") != std::string::npos) {
      ASSERT_TRUE(MakeShortcut(path, link));
      LinkFields made;
      ASSERT_TRUE(ReadLinkFields(path.c_str(), made));
      // The show state is read back from the shortcut as made, not taken from the SW_SHOWMAXIMIZED
      // that was asked for.
      show = std::to_string(made.showCommand);
    } else {
      testenv::WriteTextFile(path, "@echo off\r\n");
    }
    // Each row opens a new window on its new file and closes it at the end of the loop.
    ASSERT_TRUE(Start("3", kAllPlaces));
    int entry = RowNamed(IDC_SU_LIST, 0, row.file);
    ASSERT_GE(entry, 0);
    Select(IDC_SU_LIST, entry);
    int step = 0;
    testenv::BoxAnswerer boxes([&](HWND dialog) {
      if (!GetDlgItem(dialog, IDC_SU_NAME)) return false;
      // While the dialog's own message box is open the dialog is disabled; nothing is done here
      // and the box is left to the answerer.
      if (!IsWindowEnabled(dialog)) return true;  // its message box is open
      // Seeing the enabled dialog a second time means it stayed open after OK, so it is cancelled.
      if (step++ > 0) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      if (row.name) SetDlgItemTextA(dialog, IDC_SU_NAME, row.name);
      if (row.command) SetDlgItemTextA(dialog, IDC_SU_COMMAND, expand(row.command).c_str());
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      return true;
    });
    Command(IDC_SU_EDIT);
    boxes.Stop();
    if (row.refused) {
      // A refused edit shows exactly one box, its text formatted with the file's name.
      EXPECT_EQ(boxes.All(), FormatText(Text("9810").c_str(), {std::string(row.file)}) + "|");
    } else {
      // An accepted edit shows no box at all.
      EXPECT_EQ(boxes.All(), "");
    }
    const std::string after = folder + "\\" + row.fileAfter;
    EXPECT_TRUE(GetFileAttributesA(after.c_str()) != INVALID_FILE_ATTRIBUTES) << after;
    if (std::string(row.fieldsAfter).empty()) {
      EXPECT_EQ("@echo off\r\n", testenv::ReadTextFile(after));
    } else {
      EXPECT_EQ(expand(row.fieldsAfter), Fields(after));
    }
    // Nothing else is left in the folder: no shortcut beside a file, no second copy.
    int files = 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      // Skips "." and "..", and any other name that starts with a dot.
      do files += found.cFileName[0] != '.' ? 1 : 0;
      while (FindNextFileA(find, &found));
      FindClose(find);
    }
    EXPECT_EQ(1, files);
    // The window is closed and the file deleted so the next row starts with an empty Startup
    // folder.
    Close();
    DeleteFileA(after.c_str());
  }
}

TEST_F(StartUpPageTest, RemovedStartupFilesGoToTheRecycleBin) {
  const std::string folder = dir_ / "Startup";
  testenv::WriteTextFile(folder + "\\one.bat", "1");
  testenv::WriteTextFile(folder + "\\two.bat", "2");
  ASSERT_TRUE(Start("3", kAllPlaces));
  // Row -1 applies the state to every row, so both files are selected.
  ListView_SetItemState(List(IDC_SU_LIST), -1, LVIS_SELECTED, LVIS_SELECTED);
  testenv::BoxAnswerer boxes;
  Command(IDC_SU_REMOVE);
  boxes.Stop();
  // One confirmation, formatted with the count 2, covers both files.
  EXPECT_EQ(boxes.All(), FormatText(Text("9403").c_str(), {2}) + "|");
  EXPECT_EQ(Rows(IDC_SU_LIST), 0);
  EXPECT_FALSE(IsWindowVisible(Control(IDC_SU_PROGRESS)));
  // The Recycle Bin of the test session lies under XDG_DATA_HOME.
  char trash[MAX_PATH] = {};
  // The Recycle Bin contents are only checked when this variable is set.
  if (GetEnvironmentVariableA("XDG_DATA_HOME", trash, MAX_PATH)) {
    std::string files = testenv::UnixToWin(std::string(trash) + "/Trash/files");
    for (const char* name : {"one.bat", "two.bat"}) {
      bool found = false;
      WIN32_FIND_DATAA data;
      // Matches any file in the bin's files folder that starts with the first three letters of the
      // name.
      HANDLE find = FindFirstFileA((files + "\\" + std::string(name).substr(0, 3) + "*").c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) {
        found = true;
        FindClose(find);
      }
      EXPECT_TRUE(found) << name << " not in " << files;
    }
  }
}

TEST_F(StartUpPageTest, EditWithoutSelectionWarns) {
  ASSERT_TRUE(Start("3", kAllPlaces));
  testenv::BoxAnswerer boxes;
  Command(IDC_SU_EDIT);
  EXPECT_EQ(boxes.All(), Text("350") + "|");
}

TEST_F(StartUpPageTest, PlacesTabWritesAllElevenSwitches) {
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "UserTool", "C:\\u.exe");
  ASSERT_TRUE(Start("3", kAllPlaces));
  // Tab 3 is the places tab: its list is shown and the entries list hidden.
  ShowTab(IDC_SU_TAB, 3);
  EXPECT_TRUE(IsWindowVisible(List(IDC_SU_LOCATIONS)));
  EXPECT_FALSE(IsWindowVisible(List(IDC_SU_LIST)));
  ASSERT_EQ(Rows(IDC_SU_LOCATIONS), 11);
  // Unchecking a place writes its switch at once, with no Apply.
  ListView_SetCheckState(List(IDC_SU_LOCATIONS), 2, FALSE);
  // Only switch 2 becomes "0"; the other ten stay "1".
  for (int key = 0; key < 11; ++key) EXPECT_EQ(Ini("SULOCATIONS", std::to_string(key).c_str()), key == 2 ? "0" : "1");
  ShowTab(IDC_SU_TAB, 0);
  // Place 2 is the one holding the user Run key, matching the item data 2 seen in the first test.
  EXPECT_EQ(Rows(IDC_SU_LIST), 0);  // the user's Run key is no longer listed
}

// ---- processes ---------------------------------------------------------------------

int RowOfPid(HWND list, DWORD pid) {
  // Finds the row whose item data equals the pid; searching from -1 starts at the first row, and
  // -1 comes back when there is none.
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = static_cast<LPARAM>(pid);
  return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

TEST_F(StartUpPageTest, KillEndsTheProcessOfTheSelectedRowAfterASort) {
  // Both children run the same program, so their rows show the same name and only the pid tells
  // them apart.
  testenv::ChildProcess first(testenv::ExeFolder() + "\\helpers_child.exe", "ignore");
  testenv::ChildProcess second(testenv::ExeFolder() + "\\helpers_child.exe", "ignore");
  ASSERT_TRUE(first.running() && second.running());
  ASSERT_TRUE(Start("3", kAllPlaces));
  ShowTab(IDC_SU_TAB, 1);
  ASSERT_GE(RowOfPid(List(IDC_PROC_LIST), second.pid()), 0);
  EXPECT_NE(StatusText(1).find("Processes: "), std::string::npos) << StatusText(1);
  // Sorted by memory then by name: row indexes no longer follow the records.
  SortListByColumn(List(IDC_PROC_LIST), 2);
  SortListByColumn(List(IDC_PROC_LIST), 0);
  int row = RowOfPid(List(IDC_PROC_LIST), second.pid());
  Select(IDC_PROC_LIST, row);
  // Selecting a row fills the detail control next to IDC_PROC_DETAIL1.
  EXPECT_EQ(ControlText(IDC_PROC_DETAIL1 + 1).empty(), false);
  testenv::BoxAnswerer boxes;
  Command(IDC_PROC_KILL);
  auto texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 1u) << boxes.All();
  // The one box shown must start with this text.
  EXPECT_EQ(texts[0].rfind(Text("1444"), 0), 0u) << texts[0];
  // Waits up to 3000 ms for the child to exit.
  EXPECT_TRUE(testenv::WaitFor([&] { return !second.running(); }, 3000));
  // The other process with the same name keeps running, and the ended one loses its row.
  EXPECT_TRUE(first.running());
  EXPECT_LT(RowOfPid(List(IDC_PROC_LIST), second.pid()), 0);
}

TEST_F(StartUpPageTest, CloseAsksBeforeTerminatingAProgramThatStaysOpen) {
  testenv::ChildProcess child(testenv::ExeFolder() + "\\helpers_child.exe", "ignore");
  ASSERT_TRUE(Start("3", kAllPlaces));
  ShowTab(IDC_SU_TAB, 1);
  Select(IDC_PROC_LIST, RowOfPid(List(IDC_PROC_LIST), child.pid()));
  testenv::BoxAnswerer boxes([&](HWND box) {
    // The question after the wait is answered No: the program keeps running.
    char text[1024] = {};
    // Reads the text of the box's message control and answers only the box that reports the
    // program did not close.
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    if (std::string(text).find("did not close") == std::string::npos) return false;
    SendMessageA(box, WM_COMMAND, IDNO, 0);
    return true;
  });
  Command(IDC_PROC_CLOSE);
  boxes.Stop();
  EXPECT_TRUE(child.running());
}

TEST_F(StartUpPageTest, RefusesToEndItselfAndSystemProcesses) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  std::string fake = std::string(system) + "\\csrss.exe";
  // Stops if the system folder already has this file, since the copy below would then fail and the
  // delete at the end would remove a file the test did not make.
  ASSERT_EQ(GetFileAttributesA(fake.c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix has a csrss.exe";
  ASSERT_TRUE(CopyFileA((testenv::ExeFolder() + "\\helpers_child.exe").c_str(), fake.c_str(), TRUE));
  {
    testenv::ChildProcess critical(fake, "ignore");
    ASSERT_TRUE(Start("3", kAllPlaces));
    ShowTab(IDC_SU_TAB, 1);
    // Each of the two protected processes is checked with both commands.
    for (DWORD pid : {GetCurrentProcessId(), critical.pid()}) {
      int row = RowOfPid(List(IDC_PROC_LIST), pid);
      ASSERT_GE(row, 0) << pid;
      Select(IDC_PROC_LIST, row);
      for (int command : {IDC_PROC_CLOSE, IDC_PROC_KILL}) {
        testenv::BoxAnswerer boxes;
        Command(command);
        auto texts = boxes.Texts();
        ASSERT_EQ(texts.size(), 1u) << boxes.All();
        // The test's own process gets one fixed text, while a system process gets a text naming
        // its file.
        if (pid == GetCurrentProcessId())
          EXPECT_EQ(texts[0], Text("9431"));
        else
          EXPECT_EQ(texts[0].find("csrss.exe is a part of Windows"), 0u) << texts[0];
      }
    }
    // Neither command ended the process.
    EXPECT_TRUE(critical.running());
  }
  // Runs after the block, where the child object has already gone out of scope.
  DeleteFileA(fake.c_str());
}

TEST_F(StartUpPageTest, CloseWithoutSelectionWarns) {
  ASSERT_TRUE(Start("3", kAllPlaces));
  ShowTab(IDC_SU_TAB, 1);
  // Deselects every row, so Close has nothing to act on.
  ListView_SetItemState(List(IDC_PROC_LIST), -1, 0, LVIS_SELECTED);
  testenv::BoxAnswerer boxes;
  Command(IDC_PROC_CLOSE);
  EXPECT_EQ(boxes.All(), Text("1227") + "|");
}

// ---- services ------------------------------------------------------------------------

TEST_F(StartUpPageTest, ServicesListAndBootDriverIsNotDeleted) {
  const char kName[] = "KvPageBootDrv";
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_TRUE(manager);
  // The service is only registered, never started, so the driver path does not need to exist.
  SC_HANDLE created = CreateServiceA(manager, kName, "Kelvane page boot driver", SERVICE_ALL_ACCESS,
                                     SERVICE_KERNEL_DRIVER, SERVICE_BOOT_START, SERVICE_ERROR_IGNORE,
                                     "C:\\windows\\system32\\drivers\\kvpage.sys", nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
  ASSERT_TRUE(created);
  CloseServiceHandle(created);
  // Services=1 in the ini makes filter button 1 the checked one and decides which label is shown.
  ASSERT_TRUE(Start("3", std::string(kAllPlaces) + "[OPTIONS]\r\nServices=1\r\n"));
  ShowTab(IDC_SU_TAB, 2);
  EXPECT_TRUE(Checked(IDC_SVC_FILTER0 + 1));
  EXPECT_EQ(ControlText(IDC_SVC_LABEL), Text("1465"));
  int row = RowNamed(IDC_SVC_LIST, 1, kName);
  ASSERT_GE(row, 0);
  // Column 4 shows the start type.
  EXPECT_EQ(Cell(IDC_SVC_LIST, row, 4), Text("1412"));
  EXPECT_NE(StatusText(1).find("Services: "), std::string::npos);
  Select(IDC_SVC_LIST, row);
  EXPECT_NE(ControlText(IDC_SVC_DETAIL1).find(kName), std::string::npos);
  // Delete and Automatic are each refused after their question: two boxes, the second naming the
  // service.
  for (int command : {IDC_SVC_DELETE, IDC_SVC_AUTOMATIC}) {
    Select(IDC_SVC_LIST, RowNamed(IDC_SVC_LIST, 1, kName));
    testenv::BoxAnswerer boxes;
    Command(command);
    auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u) << boxes.All();
    EXPECT_EQ(texts[1].find(std::string(kName) + " starts with Windows itself"), 0u) << texts[1];
  }
  SC_HANDLE service = OpenServiceA(manager, kName, SERVICE_ALL_ACCESS);
  ASSERT_TRUE(service);
  QUERY_SERVICE_CONFIGA* config = nullptr;
  std::vector<BYTE> buffer(8192);
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                                  static_cast<DWORD>(buffer.size()), &needed));
  config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  // The start type is still boot start, so neither command changed it.
  EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_BOOT_START));
  // The service is removed before the filter check, so it never outlives the test.
  DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);

  // Another filter button rereads the list with its label.
  Command(IDC_SVC_FILTER0);
  EXPECT_EQ(Ini("OPTIONS", "Services"), "0");
  EXPECT_EQ(ControlText(IDC_SVC_LABEL), Text("1464"));
}

// A deleted service's key is saved into an undo set that the undo tab of Scan
// Registry lists (not a loose file in the undo folder).
TEST_F(StartUpPageTest, DeletedServiceGoesIntoAListedUndoSet) {
  const char kName[] = "KvPageUndoSvc";
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_TRUE(manager);
  // An ordinary demand-start service, which Delete is allowed to remove.
  SC_HANDLE created = CreateServiceA(manager, kName, kName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "C:\\windows\\kvundo.exe", nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(created);
  CloseServiceHandle(created);
  ASSERT_TRUE(Start("3", kAllPlaces));
  ShowTab(IDC_SU_TAB, 2);
  int row = RowNamed(IDC_SVC_LIST, 1, kName);
  ASSERT_GE(row, 0);
  Select(IDC_SVC_LIST, row);
  {
    testenv::BoxAnswerer boxes;
    Command(IDC_SVC_DELETE);
    auto texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u) << boxes.All();
    // The second box is the result reported after the confirmation.
    EXPECT_EQ(texts[1], Text("1437"));
  }
  SC_HANDLE gone = OpenServiceA(manager, kName, SERVICE_QUERY_STATUS);
  EXPECT_FALSE(gone);
  if (gone) CloseServiceHandle(gone);
  CloseServiceHandle(manager);
  // Exactly one undo set is found in the fixture's undo folder.
  std::vector<scanreg::StoredEntry> sets = scanreg::ListUndoSets(dir_ / "undo");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name.rfind("ServiceEntries-", 0), 0u);
  WIN32_FIND_DATAA data;
  // The set holds a .reg file whose name begins with ServHKLM.
  HANDLE find = FindFirstFileA((dir_ / ("undo\\" + sets[0].name + "\\ServHKLM*.reg")).c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_TRUE(scanreg::ListBackups(dir_ / "undo").empty());  // no loose file beside the sets
}

// ---- system report ---------------------------------------------------------------------

TEST(SystemReportLines, FixedWidthsAndCuts) {
  // The rule is 89 characters wide, while leader lines are 88.
  EXPECT_EQ(report::Rule().size(), 89u);
  std::string leader = report::LeaderLine("Processor", "Pentium");
  EXPECT_EQ(leader.size(), 88u);
  // The label follows one space and is padded with dots; the value is right-aligned, so "Pentium"
  // fills 81 to 87.
  EXPECT_EQ(leader.substr(0, 11), " Processor.");
  EXPECT_EQ(leader.substr(81), "Pentium");
  // An 80-character label is cut so that the 10-character value still fills 78 to 87.
  std::string longLabel = report::LeaderLine(std::string(80, 'L'), "0123456789");
  EXPECT_EQ(longLabel.size(), 88u);
  EXPECT_EQ(longLabel.substr(78), "0123456789");
  // A 120-character value still gives a line of 88.
  EXPECT_EQ(report::LeaderLine("x", std::string(120, 'v')).size(), 88u);
  std::string command(70, 'c');
  std::string disabled = report::StartupLine(false, "Tool", command);
  EXPECT_EQ(disabled.substr(0, 8), "[ ] Tool");
  EXPECT_EQ(disabled.size(), 89u);
  // The 70-character command is cut to 58 characters followed by '!', which keeps the line at 89.
  EXPECT_EQ(disabled.substr(89 - 59), std::string(58, 'c') + "!");
  EXPECT_EQ(report::StartupLine(true, "A", "B").substr(0, 5), "[x] A");
  std::string process = report::ProcessLine(" 12", "app.exe", "[Access denied]", std::string(70, 'p'));
  EXPECT_EQ(process.size(), 88u);
  // "[Access denied]" is shown as "[Locked]" at column 28, and the long last field is cut and ends
  // in '!'.
  EXPECT_EQ(process.substr(28, 8), "[Locked]");
  EXPECT_EQ(process.back(), '!');
  SYSTEMTIME time{};
  time.wYear = 2026; time.wMonth = 12; time.wDayOfWeek = 6; time.wDay = 5; time.wHour = 9; time.wMinute = 4; time.wSecond = 3;
  // The title is three spaces, the name, 38 spaces, then the time in a fixed-width form where a
  // one-digit day is padded with a space.
  EXPECT_EQ(report::TitleLine(time), std::string("   Kelvane System Report") + std::string(38, ' ') + "Sat Dec  5 09:04:03 2026");
  EXPECT_EQ(report::ServiceLine("Running", "Automatic", "Name", "C:\\x.exe"),
            "[nniutom] Name                          C:\\x.exe");
}

TEST_F(StartUpPageTest, ReportHoldsTheListsAsTheyStand) {
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "UserTool", "C:\\u.exe");
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run-", "Resting", "C:\\r.exe");
  ASSERT_TRUE(Start("3", kAllPlaces));
  // Writes sysreport.txt into the fixture's folder, where it is read back below.
  ASSERT_TRUE(WriteSystemReport(false));
  std::string text = testenv::ReadTextFile(dir_ / "sysreport.txt");
  // The file starts with the rule, a blank line, then the title.
  EXPECT_EQ(text.rfind(report::Rule() + "\r\n\r\n   Kelvane System Report", 0), 0u);
  for (const char* header : {report::kSystemHeader, report::kDrivesHeader, report::kStartupHeader,
                             report::kProcessesHeader})
    EXPECT_NE(text.find(std::string("\r\n") + header + "\r\n"), std::string::npos) << header;
  // The services tab was never shown: its list is filled for the report.
  EXPECT_NE(text.find(std::string("\r\n") + report::kServicesHeader + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("[x] UserTool"), std::string::npos);
  EXPECT_NE(text.find("[ ] Resting"), std::string::npos);
  EXPECT_NE(text.find(" Kelvane Path:"), std::string::npos);
  // Our own process is listed, the pseudo entries never.
  EXPECT_NE(text.find(" " + std::to_string(GetCurrentProcessId()) + " "), std::string::npos);
  // No pseudo entry's number appears anywhere in the report.
  EXPECT_EQ(text.find("4294967294"), std::string::npos);
}

TEST_F(StartUpPageTest, ReportFillsTheListsOfPagesNeverShown) {
  // The installed programs come from a page the user never opened.
  const std::string uninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KelvaneReportProbe";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, uninstallKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const char name[] = "Report Probe";
  RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
  RegCloseKey(key);
  testenv::SetText(HKEY_CURRENT_USER, user_ + "\\Run", "UserTool", "C:\\u.exe");
  // An empty first argument starts the window on another page, so the StartUp page is never shown.
  ASSERT_TRUE(Start("", kAllPlaces));  // Main Info
  EXPECT_EQ(0, ListView_GetItemCount(Control(610)));  // Scan Registry's installed programs: not read at start
  const bool written = WriteSystemReport(false);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, uninstallKey.c_str());
  ASSERT_TRUE(written);
  std::string text = testenv::ReadTextFile(dir_ / "sysreport.txt");
  EXPECT_NE(text.find("KelvaneReportProbe"), std::string::npos);
  EXPECT_NE(text.find("Report Probe"), std::string::npos);
  // The StartUp entries and the services, though their page was never shown.
  EXPECT_NE(text.find(std::string("\r\n") + report::kStartupHeader + "\r\n"), std::string::npos);
  // The StartUp entry appears even though its page was never opened.
  EXPECT_NE(text.find("[x] UserTool"), std::string::npos);
  EXPECT_NE(text.find(std::string("\r\n") + report::kServicesHeader + "\r\n"), std::string::npos);
}

TEST_F(StartUpPageTest, ReportThatCannotBeWrittenIsToldToTheUser) {
  ASSERT_TRUE(Start("3", kAllPlaces));
  // A folder in the report's place: the file cannot be created (a read-only
  // file would not do: the tests may run with rights that write it anyway).
  std::string path = dir_ / "sysreport.txt";
  // A folder with the report's name means the file cannot be created.
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  testenv::BoxAnswerer boxes;
  Command(kSystemReportCommand);
  auto texts = boxes.Texts();
  // The folder is removed before any assert, so a failure cannot leave it in the report's place.
  RemoveDirectoryA(path.c_str());
  ASSERT_EQ(texts.size(), 1u) << boxes.All();
  // The box starts with the message and the full path the report was meant to be written to.
  EXPECT_EQ(texts[0].find("The system report could not be written to " + path), 0u) << texts[0];
}

}  // namespace
