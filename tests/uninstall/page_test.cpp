// The Clean Uninstaller page in kelvane's real main window: the settings tab,
// a snapshot, a setup run from the monitor, the analysis with its report, the
// record on the results tab, removals from the record and the uninstall.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/kelvane_fixture.h"
#include "support/child_process.h"
#include "support/dialogs.h"
#include "support/pictures.h"
#include "support/registry.h"
#include "ui/format.h"
#include "uninstall/monitor.h"
#include "uninstall/textlines.h"
#include "uninstall/uninstall_page.h"

namespace {

const char kScratchKey[] = "Software\\KelvaneTest\\uninstall_page";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WinIni() {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\win.ini";
}

using testenv::Press;

// With CU_SHOT_DIR set (a Windows folder), saves what the screen shows of
// `window` there as <name>.bmp, for looking at the page by eye.
void SaveShot(HWND window, const char* name) {
  testenv::SaveShot(window, testenv::PictureFolder("CU_SHOT_DIR"), name);
}

class CleanUninstallerPage : public KelvaneWindowTest {
protected:
  void SetUp() override {
    KelvaneWindowTest::SetUp();
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratchKey);
    CreateDirectoryA((watched_ / "Shared").c_str(), nullptr);
    testenv::WriteTextFile(watched_ / "Shared\\old.dll", "old");
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kScratchKey) + "\\RunOnce").c_str(), 0, nullptr, 0, KEY_WRITE,
                    nullptr, &key, nullptr);
    RegCloseKey(key);
    SetEnvironmentVariableA("KELVANE_PAGE_SETUP_DIR", watched_.path().c_str());
    SetEnvironmentVariableA("KELVANE_PAGE_SETUP_KEY", kScratchKey);
  }
  void TearDown() override {
    KelvaneWindowTest::TearDown();
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, kScratchKey);
    WritePrivateProfileStringA("PageSetupFixture", nullptr, nullptr, WinIni().c_str());
    WritePrivateProfileStringA("PageSetupUser", nullptr, nullptr, WinIni().c_str());
  }

  // The page with the watched folder and the scratch key configured.
  void StartPage(const std::string& extra = "") {
    std::string ini = "[UNINSTALLFOLDERS]\r\n0=1" + watched_.path() + "\r\n1=0C:\\NotWatched\r\n" +
                      "[UNINSTALLREGISTRY]\r\n0=1HKEY_CURRENT_USER\\" + kScratchKey + "\\\r\n" + extra;
    ASSERT_TRUE(Start("0", ini));  // "0" clicks the first page button
    ASSERT_EQ(kCleanUninstallerPage, Host().currentPage);
  }

  void Click(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void WaitIdle() { ASSERT_TRUE(testenv::WaitFor([] { return !CleanUninstallerBusy(); }, 30000)); }

  // The first column's text of a row.
  std::string Row(int id, int row) { return Cell(id, row, 0); }
  std::vector<std::string> AllRows(int id) {
    std::vector<std::string> rows;
    for (int i = 0; i < Rows(id); ++i) rows.push_back(Row(id, i));
    return rows;
  }
  int FindRow(int id, const std::string& text) {
    for (int i = 0; i < Rows(id); ++i)
      if (Row(id, i) == text) return i;
    return -1;
  }
  void SelectOnly(int id, int row) {
    ListView_SetItemState(Control(id), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(Control(id), row, LVIS_SELECTED, LVIS_SELECTED);
  }

  // Snapshot, the setup run from the monitor, the analysis and its report
  // filed under `name`.
  void SnapshotSetupAndAnalyse(const char* name) {
    Click(IDC_CU_SNAPSHOT);
    WaitIdle();
    ASSERT_EQ(0u, ControlText(IDC_CU_SNAPSHOT_LINE).find(Text("50")));
    SaveShot(window_, "monitor");
    SetDlgItemTextA(window_, IDC_CU_SETUP_PATH, (testenv::ExeFolder() + "\\uninstall_page_setup.exe").c_str());
    Click(IDC_CU_RUN);
    ASSERT_TRUE(testenv::WaitFor([&] { return Exists(watched_ / "App\\setup.done"); }, 20000));
    Sleep(300);  // the setup's process ends after its last file

    testenv::AnswerOnce report(Text("162"), [&](HWND dialog) {
      SaveShot(dialog, "report");
      char proposed[256] = {};
      GetDlgItemTextA(dialog, 4229, proposed, sizeof proposed);
      proposedName_ = proposed;
      char files[64] = {};
      GetDlgItemTextA(dialog, 4225, files, sizeof files);
      countsShown_ = files;
      SendMessageA(GetDlgItem(dialog, 4229), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
      Press(dialog, IDOK);
    });
    Click(IDC_CU_ANALYSE);
    WaitIdle();
    testenv::PumpMessages(100);
    ASSERT_TRUE(report.seen());
  }

  testenv::TempDir watched_;
  std::string proposedName_;
  std::string countsShown_;
};

TEST_F(CleanUninstallerPage, SettingsListsShowAndStoreTheConfiguration) {
  StartPage("[SYSFILES]\r\nCheck=0\r\n");
  ShowTab(IDC_CU_TAB, 2);
  EXPECT_TRUE(IsWindowVisible(Control(IDC_CU_FOLDERS)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_CU_SNAPSHOT)));
  ASSERT_EQ(2, Rows(IDC_CU_FOLDERS));
  EXPECT_EQ(watched_.path(), Row(IDC_CU_FOLDERS, 0));
  EXPECT_TRUE(ListView_GetCheckState(Control(IDC_CU_FOLDERS), 0));
  EXPECT_FALSE(ListView_GetCheckState(Control(IDC_CU_FOLDERS), 1));
  EXPECT_EQ("HKEY_CURRENT_USER\\" + std::string(kScratchKey) + "\\", Row(IDC_CU_REGISTRY, 0));
  EXPECT_GE(Rows(IDC_CU_DRIVES), 1);
  SaveShot(window_, "settings");

  // A snapshot, then a check-box change: the snapshot goes, the flag is stored.
  ShowTab(IDC_CU_TAB, 0);
  Click(IDC_CU_SNAPSHOT);
  WaitIdle();
  EXPECT_EQ(0u, ControlText(IDC_CU_SNAPSHOT_LINE).find(Text("50")));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_CU_CLEAR)));
  ShowTab(IDC_CU_TAB, 2);
  {
    testenv::AnswerOnce yes(Text("55"), IDYES);  // the snapshot will be discarded
    ListView_SetCheckState(Control(IDC_CU_FOLDERS), 1, TRUE);
    EXPECT_TRUE(yes.seen());
  }
  testenv::PumpMessages();
  EXPECT_EQ("1C:\\NotWatched", Ini("UNINSTALLFOLDERS", "1"));
  EXPECT_EQ(Text("2"), ControlText(IDC_CU_SNAPSHOT_LINE));
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_CU_CLEAR)));

  Click(IDC_CU_SYSFILES);
  EXPECT_EQ("1", Ini("SYSFILES", "Check"));
  EXPECT_TRUE(Checked(IDC_CU_SYSFILES));

  // A typed key without the trailing "\" is stored with it; an unknown hive is refused.
  {
    testenv::AnswerOnce refusal(Text("53"), IDOK);
    testenv::AnswerOnce dialog(Text("31"), [&](HWND d) {
      SendMessageA(GetDlgItem(d, 4241), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("HKEY_NOWHERE\\Software"));
      Press(d, IDOK);
      for (int i = 0; i < 500 && !refusal.seen(); ++i) Sleep(10);
      Sleep(100);
      SendMessageA(GetDlgItem(d, 4241), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("HKEY_CURRENT_USER\\Software\\X"));
      Press(d, IDOK);
    });
    Click(IDC_CU_ADD_KEY);
    EXPECT_TRUE(refusal.seen());
  }
  EXPECT_EQ("1HKEY_CURRENT_USER\\Software\\X\\", Ini("UNINSTALLREGISTRY", "1"));
  ASSERT_EQ(2, Rows(IDC_CU_REGISTRY));

  // Removing a row renumbers the section from "0".
  SelectOnly(IDC_CU_REGISTRY, 0);
  {
    testenv::AnswerOnce yes(Text("55"), IDYES);
    Click(IDC_CU_REMOVE_KEYS);
    EXPECT_TRUE(yes.seen());
  }
  EXPECT_EQ("1HKEY_CURRENT_USER\\Software\\X\\", Ini("UNINSTALLREGISTRY", "0"));
  EXPECT_EQ("<missing>", Ini("UNINSTALLREGISTRY", "1"));
}

TEST_F(CleanUninstallerPage, RefusalsWithoutSnapshotOrSetup) {
  StartPage();
  EXPECT_EQ(Text("2"), ControlText(IDC_CU_SNAPSHOT_LINE));
  EXPECT_EQ(Text("3"), ControlText(IDC_CU_ANALYSIS_LINE));
  {
    testenv::AnswerOnce warning(Text("2"), IDOK);
    Click(IDC_CU_ANALYSE);
    EXPECT_TRUE(warning.seen());
  }
  EXPECT_FALSE(Exists(dir_ / "data\\Temp"));
  {
    testenv::AnswerOnce warning(Text("1330"), IDOK);
    Click(IDC_CU_RUN);
    EXPECT_TRUE(warning.seen());
  }
  {
    testenv::AnswerOnce warning(Text("55"), IDOK);
    Click(IDC_CU_UNINSTALL);  // no record
    EXPECT_TRUE(warning.seen());
  }
}

// A snapshot cut off by a crash (a listing without the index that is written
// last) is shown as incomplete and is never analysed.
TEST_F(CleanUninstallerPage, ACutOffSnapshotIsShownIncompleteAndNotAnalysed) {
  testenv::WriteTextFile(dir_ / "data\\Folder - 0.pnt", watched_.path() + "\\Shared\r\n");
  StartPage();
  EXPECT_EQ(Text("9282"), ControlText(IDC_CU_SNAPSHOT_LINE));
  EXPECT_EQ(Text("3"), ControlText(IDC_CU_ANALYSIS_LINE));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_CU_CLEAR)));
  {
    testenv::AnswerOnce warning(Text("53"), IDOK);
    Click(IDC_CU_ANALYSE);
    EXPECT_TRUE(warning.seen());
  }
  WaitIdle();
  EXPECT_FALSE(Exists(dir_ / "data\\Temp"));
  // Taken again, it is complete.
  Click(IDC_CU_SNAPSHOT);
  WaitIdle();
  EXPECT_EQ(0u, ControlText(IDC_CU_SNAPSHOT_LINE).find(Text("50")));
}

// Closing the window while a snapshot is taken stops it at once: the cut-off
// snapshot is deleted whole (an incomplete one is never kept), and no box
// about the stopped walk pops up while the window goes.
TEST_F(CleanUninstallerPage, ClosingDuringASnapshotStopsItAndKeepsNothing) {
  for (int i = 0; i < 300; ++i) {
    const std::string folder = watched_ / ("d" + std::to_string(i));
    CreateDirectoryA(folder.c_str(), nullptr);
    testenv::WriteTextFile(folder + "\\f.txt", "x");
  }
  StartPage();
  testenv::BoxAnswerer boxes;
  Click(IDC_CU_SNAPSHOT);
  ASSERT_TRUE(CloseAndRunLoop());
  EXPECT_EQ(nullptr, window_) << "the window is still there";
  boxes.Stop();
  EXPECT_EQ(0, boxes.Count()) << boxes.All();
  EXPECT_EQ(uninstall::SnapshotState::None, uninstall::GetSnapshotState(dir_ / "data"));
}

TEST_F(CleanUninstallerPage, SetupAnalysedFiledRemovedFromAndUninstalled) {
  // win.ini with a section of the user's beside the one the setup adds.
  ASSERT_TRUE(WritePrivateProfileStringA("PageSetupUser", "kept", "yes", WinIni().c_str()));
  const std::string winIniBefore = testenv::ReadTextFile(WinIni());
  StartPage("[SYSFILES]\r\nCheck=1\r\n");
  ASSERT_NO_FATAL_FAILURE(SnapshotSetupAndAnalyse("fixture"));
  EXPECT_EQ("uninstall_page_setup", proposedName_);

  // The record on the results tab, with the counts in the status bar.
  EXPECT_EQ(1, TabCtrl_GetCurSel(Control(IDC_CU_TAB)));
  ASSERT_EQ(1, Rows(IDC_CU_RECORDS));
  EXPECT_EQ(0u, Row(IDC_CU_RECORDS, 0).find("fixture - "));
  const std::string app = watched_ / "App";
  EXPECT_EQ((std::vector<std::string>{app, app + "\\app.exe", app + "\\Docs", app + "\\Docs\\readme.txt",
                                      app + "\\setup.done", watched_ / "Shared\\added.dll"}),
            AllRows(IDC_CU_FILES));
  EXPECT_EQ(std::to_string(6) + Text("47"), countsShown_);
  const std::string hive = "[HKEY_CURRENT_USER\\" + std::string(kScratchKey);
  EXPECT_EQ((std::vector<std::string>{hive + "\\App\\]", hive + "\\App\\Settings\\]", hive + "\\App\\Settings\\]Path",
                                      hive + "\\RunOnce\\]App"}),
            AllRows(IDC_CU_REGISTRY_RESULT));
  EXPECT_EQ(FormatText(Text("1473").c_str(), {6, 4, 2}), StatusText(1));
  SaveShot(window_, "results");
  ShowTab(IDC_CU_RESULT_TAB, 1);
  SaveShot(window_, "results_registry");
  ShowTab(IDC_CU_RESULT_TAB, 2);
  EXPECT_EQ((std::vector<std::string>{"[PageSetupFixture]", "Loaded=1"}), AllRows(IDC_CU_WININI));
  SaveShot(window_, "results_winini");
  ShowTab(IDC_CU_RESULT_TAB, 0);
  ShowTab(IDC_CU_TAB, 0);
  EXPECT_EQ("", StatusText(1));
  ShowTab(IDC_CU_TAB, 1);
  EXPECT_EQ(FormatText(Text("1473").c_str(), {6, 4, 2}), StatusText(1));

  // Dropping a row changes the record only.
  const std::string record = dir_ / ("data\\" + Row(IDC_CU_RECORDS, 0));
  SelectOnly(IDC_CU_FILES, FindRow(IDC_CU_FILES, app + "\\Docs\\readme.txt"));
  {
    testenv::AnswerOnce yes(Text("55"), IDYES);
    Click(IDC_CU_DROP_FILES);
    EXPECT_TRUE(yes.seen());
  }
  EXPECT_EQ(5, Rows(IDC_CU_FILES));
  EXPECT_TRUE(Exists(app + "\\Docs\\readme.txt"));
  std::vector<std::string> lines;
  uninstall::ReadLines(record + "\\harddisk.dog", lines);
  EXPECT_EQ(5u, lines.size());
  EXPECT_EQ(FormatText(Text("1473").c_str(), {5, 4, 2}), StatusText(1));

  // A value deleted from the record: gone, with an undo file, the row gone.
  SelectOnly(IDC_CU_REGISTRY_RESULT, FindRow(IDC_CU_REGISTRY_RESULT, hive + "\\App\\Settings\\]Path"));
  {
    testenv::AnswerOnce yes(Text("55"), IDYES);
    Click(IDC_CU_DELETE_REGISTRY);
    EXPECT_TRUE(yes.seen());
  }
  EXPECT_FALSE(testenv::ValueExists(HKEY_CURRENT_USER, std::string(kScratchKey) + "\\App\\Settings", "Path"));
  EXPECT_EQ(3, Rows(IDC_CU_REGISTRY_RESULT));
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((dir_ / "undo\\UninstallRecord-*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  FindClose(find);
  const std::string undoSet = dir_ / ("undo\\" + std::string(found.cFileName));
  find = FindFirstFileA((undoSet + "\\*.reg").c_str(), &found);
  EXPECT_NE(INVALID_HANDLE_VALUE, find);
  if (find != INVALID_HANDLE_VALUE) FindClose(find);

  // The user saves a file into the installed folder; then the uninstall.
  testenv::WriteTextFile(app + "\\mine.txt", "mine");
  ShowTab(IDC_CU_TAB, 1);
  {
    testenv::AnswerOnce restore(Text("63"), IDYES);
    testenv::AnswerOnce dialog(Text("51"), [](HWND d) {
      SaveShot(d, "uninstall_before");
      Press(d, IDYES);
      for (int i = 0; i < 1500 && !IsWindowVisible(GetDlgItem(d, IDOK)); ++i) Sleep(20);
      SaveShot(d, "uninstall_after");
      Press(d, IDOK);
    });
    Click(IDC_CU_UNINSTALL);
    EXPECT_TRUE(dialog.seen());
    EXPECT_TRUE(restore.seen());
  }
  // win.ini lost the setup's section and nothing else.
  EXPECT_EQ(winIniBefore, testenv::ReadTextFile(WinIni()));
  EXPECT_FALSE(Exists(app + "\\app.exe"));
  EXPECT_FALSE(Exists(app + "\\setup.done"));
  EXPECT_FALSE(Exists(watched_ / "Shared\\added.dll"));
  EXPECT_TRUE(Exists(watched_ / "Shared\\old.dll"));
  EXPECT_TRUE(Exists(app + "\\mine.txt"));
  EXPECT_TRUE(Exists(app + "\\Docs\\readme.txt"));  // dropped from the record before
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, std::string(kScratchKey) + "\\App"));
  EXPECT_FALSE(testenv::ValueExists(HKEY_CURRENT_USER, std::string(kScratchKey) + "\\RunOnce", "App"));
  EXPECT_TRUE(testenv::KeyExists(HKEY_CURRENT_USER, std::string(kScratchKey) + "\\RunOnce"));  // it was there before the setup

  // The record keeps exactly what is left: the folders that still hold files.
  ASSERT_EQ(1, Rows(IDC_CU_RECORDS));
  EXPECT_EQ((std::vector<std::string>{app, app + "\\Docs"}), AllRows(IDC_CU_FILES));
  EXPECT_EQ(0, Rows(IDC_CU_REGISTRY_RESULT));
  EXPECT_EQ(0, Rows(IDC_CU_WININI));
}

TEST_F(CleanUninstallerPage, ReportRefusesNamesTheFileSystemCannotTake) {
  StartPage();
  Click(IDC_CU_SNAPSHOT);
  WaitIdle();
  testenv::WriteTextFile(watched_ / "new.txt", "new");
  {
    testenv::AnswerOnce refusal(Text("49"), IDOK);
    testenv::AnswerOnce report(Text("162"), [&](HWND dialog) {
      SendMessageA(GetDlgItem(dialog, 4229), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a:b?"));
      Press(dialog, IDOK);
      for (int i = 0; i < 500 && !refusal.seen(); ++i) Sleep(10);
      Sleep(100);
      EXPECT_TRUE(IsWindow(dialog));  // the dialog stays
      Press(dialog, IDCANCEL);
    });
    Click(IDC_CU_ANALYSE);
    WaitIdle();
    testenv::PumpMessages(100);
    EXPECT_TRUE(report.seen());
    EXPECT_TRUE(refusal.seen());
  }
  // Cancel leaves no result and no record; the snapshot stays.
  EXPECT_FALSE(Exists(dir_ / "data\\Temp"));
  EXPECT_EQ(0, Rows(IDC_CU_RECORDS));
  EXPECT_EQ(0u, ControlText(IDC_CU_SNAPSHOT_LINE).find(Text("50")));
}

TEST_F(CleanUninstallerPage, TheInstallationAndItsRecordsAreNeverAdditions) {
  // The installation folder itself is monitored: records, undo and backup
  // files written after the snapshot are never reported as added.
  ASSERT_TRUE(Start("0", "[UNINSTALLFOLDERS]\r\n0=1" + dir_.path() + "\r\n"));
  Click(IDC_CU_SNAPSHOT);
  WaitIdle();
  CreateDirectoryA((dir_ / "data\\earlier - 1").c_str(), nullptr);
  testenv::WriteTextFile(dir_ / "data\\earlier - 1\\harddisk.dog", "C:\\x\r\n");
  CreateDirectoryA((dir_ / "bkup").c_str(), nullptr);
  testenv::WriteTextFile(dir_ / "bkup\\saved.txt", "x");
  std::string shown;
  {
    testenv::AnswerOnce report(Text("162"), [&](HWND dialog) {
      char files[64] = {};
      GetDlgItemTextA(dialog, 4225, files, sizeof files);
      shown = files;
      Press(dialog, IDCANCEL);
    });
    Click(IDC_CU_ANALYSE);
    WaitIdle();
    testenv::PumpMessages(100);
  }
  EXPECT_EQ("0" + Text("47"), shown);

  // The record made by hand appears after a refresh and can be deleted.
  Click(IDC_CU_REFRESH_RECORDS);
  ASSERT_EQ(1, Rows(IDC_CU_RECORDS));
  EXPECT_EQ(1, Rows(IDC_CU_FILES));
  SelectOnly(IDC_CU_RECORDS, 0);
  {
    testenv::AnswerOnce yes(Text("55"), IDYES);
    Click(IDC_CU_DELETE_RECORD);
    EXPECT_TRUE(yes.seen());
  }
  EXPECT_FALSE(Exists(dir_ / "data\\earlier - 1"));
  EXPECT_EQ(0, Rows(IDC_CU_RECORDS));
  EXPECT_EQ(0, Rows(IDC_CU_FILES));
}

// Actions that change nothing keep the snapshot taken before a setup; a
// change that would discard it asks first, and No keeps both.
TEST_F(CleanUninstallerPage, NoOpActionsKeepTheSnapshot) {
  StartPage();
  Click(IDC_CU_SNAPSHOT);
  WaitIdle();
  auto snapshotKept = [&] { return ControlText(IDC_CU_SNAPSHOT_LINE).find(Text("50")) == 0; };
  ASSERT_TRUE(snapshotKept());
  const std::string folders = Ini("UNINSTALLFOLDERS", "0") + "|" + Ini("UNINSTALLFOLDERS", "1");
  ShowTab(IDC_CU_TAB, 2);
  {
    testenv::BoxAnswerer cancel(IDCANCEL, IDCANCEL);  // the folder browser
    Click(IDC_CU_ADD_FOLDER);
  }
  EXPECT_TRUE(snapshotKept()) << "Cancel in the folder dialog";
  {
    testenv::AnswerOnce cancel(Text("31"), IDCANCEL);
    Click(IDC_CU_ADD_KEY);
    EXPECT_TRUE(cancel.seen());
  }
  EXPECT_TRUE(snapshotKept()) << "Cancel in the key dialog";
  ListView_SetItemState(Control(IDC_CU_FOLDERS), -1, 0, LVIS_SELECTED);
  {
    testenv::AnswerOnce warning(Text("53"), IDOK);
    Click(IDC_CU_REMOVE_FOLDERS);
    EXPECT_TRUE(warning.seen());
  }
  EXPECT_TRUE(snapshotKept()) << "Remove without a selection";
  SelectOnly(IDC_CU_FOLDERS, 1);
  {
    testenv::AnswerOnce no(Text("55"), IDNO);
    Click(IDC_CU_REMOVE_FOLDERS);
    EXPECT_TRUE(no.seen());
  }
  EXPECT_TRUE(snapshotKept()) << "No to the removal";
  EXPECT_EQ(2, Rows(IDC_CU_FOLDERS));
  {
    testenv::AnswerOnce no(Text("55"), [](HWND box) {
      SaveShot(box, "discard_question");
      Press(box, IDNO);
    });
    ListView_SetCheckState(Control(IDC_CU_FOLDERS), 1, TRUE);
    EXPECT_TRUE(no.seen());
  }
  testenv::PumpMessages();
  EXPECT_TRUE(snapshotKept()) << "No to discarding it for a check";
  EXPECT_FALSE(ListView_GetCheckState(Control(IDC_CU_FOLDERS), 1));
  EXPECT_EQ(folders, Ini("UNINSTALLFOLDERS", "0") + "|" + Ini("UNINSTALLFOLDERS", "1"));
  {
    testenv::AnswerOnce no(Text("55"), IDNO);
    Click(IDC_CU_SYSFILES);
    EXPECT_TRUE(no.seen());
  }
  EXPECT_TRUE(snapshotKept()) << "No for the system files";
  ShowTab(IDC_CU_TAB, 0);
  {
    testenv::AnswerOnce no(Text("55"), IDNO);
    Click(IDC_CU_CLEAR);
    EXPECT_TRUE(no.seen());
  }
  EXPECT_TRUE(snapshotKept()) << "No to the snapshot's own remove";
  {
    testenv::AnswerOnce yes(Text("55"), IDYES);
    Click(IDC_CU_CLEAR);
    EXPECT_TRUE(yes.seen());
  }
  EXPECT_EQ(Text("2"), ControlText(IDC_CU_SNAPSHOT_LINE));
}

// After a snapshot that covers a drive, the folders on it still show their
// stored state, and removing another row writes no other row's state.
TEST_F(CleanUninstallerPage, RowsKeepTheirStoredStateAndRemoveTouchesOnlyTheChosenEntry) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string drive(1, windows[0]);
  const std::string onDrive = drive + ":\\Users";
  ASSERT_TRUE(Start("0", "[UNINSTALLDRIVES]\r\n" + drive + "=1\r\n[UNINSTALLFOLDERS]\r\n0=1" + onDrive +
                             "\r\n1=0Q:\\Other\r\n2=1" + watched_.path() + "\r\n"));
  Click(IDC_CU_SNAPSHOT);
  WaitIdle();
  ASSERT_EQ(0u, ControlText(IDC_CU_SNAPSHOT_LINE).find(Text("50")));
  ShowTab(IDC_CU_TAB, 2);
  EXPECT_TRUE(ListView_GetCheckState(Control(IDC_CU_FOLDERS), FindRow(IDC_CU_FOLDERS, onDrive)));
  EXPECT_TRUE(ListView_GetCheckState(Control(IDC_CU_FOLDERS), FindRow(IDC_CU_FOLDERS, watched_.path())));

  // Sorted, then the middle entry removed: the others keep text and flag.
  NMLISTVIEW click{};
  click.hdr = {Control(IDC_CU_FOLDERS), static_cast<UINT_PTR>(IDC_CU_FOLDERS), static_cast<UINT>(LVN_COLUMNCLICK)};
  click.iItem = -1;
  SendMessageA(window_, WM_NOTIFY, IDC_CU_FOLDERS, reinterpret_cast<LPARAM>(&click));
  SendMessageA(window_, WM_NOTIFY, IDC_CU_FOLDERS, reinterpret_cast<LPARAM>(&click));
  SelectOnly(IDC_CU_FOLDERS, FindRow(IDC_CU_FOLDERS, "Q:\\Other"));
  {
    testenv::AnswerOnce yes(Text("55"), IDYES);
    Click(IDC_CU_REMOVE_FOLDERS);
    EXPECT_TRUE(yes.seen());
  }
  EXPECT_EQ("1" + onDrive, Ini("UNINSTALLFOLDERS", "0"));
  EXPECT_EQ("1" + watched_.path(), Ini("UNINSTALLFOLDERS", "1"));
  EXPECT_EQ("<missing>", Ini("UNINSTALLFOLDERS", "2"));
  EXPECT_EQ(Text("2"), ControlText(IDC_CU_SNAPSHOT_LINE));  // the monitored set changed
}

// Properties of a listed program, by the button or a double click, never
// start it: the properties are shown, or the folder, or a message.
TEST_F(CleanUninstallerPage, PropertiesNeverStartTheItem) {
  StartPage();
  const std::string program = testenv::ExeFolder() + "\\uninstall_page_setup.exe";
  const std::string record = dir_ / "data\\record - 1";
  CreateDirectoryA(record.c_str(), nullptr);
  testenv::WriteTextFile(record + "\\harddisk.dog", program + "\r\n");
  Click(IDC_CU_REFRESH_RECORDS);
  ShowTab(IDC_CU_TAB, 1);
  ASSERT_EQ(1, Rows(IDC_CU_FILES));
  SelectOnly(IDC_CU_FILES, 0);
  {
    testenv::BoxAnswerer cancel(IDCANCEL, IDCANCEL);
    Click(IDC_CU_PROPERTIES);
    NMITEMACTIVATE dbl{};
    dbl.hdr = {Control(IDC_CU_FILES), static_cast<UINT_PTR>(IDC_CU_FILES), static_cast<UINT>(NM_DBLCLK)};
    dbl.iItem = 0;
    SendMessageA(window_, WM_NOTIFY, IDC_CU_FILES, reinterpret_cast<LPARAM>(&dbl));
    Sleep(2000);
    testenv::PumpMessages(200);
  }
  EXPECT_FALSE(Exists(watched_ / "App\\setup.done")) << "the listed program was started";
  EXPECT_FALSE(Exists(watched_ / "App"));
}

}  // namespace
