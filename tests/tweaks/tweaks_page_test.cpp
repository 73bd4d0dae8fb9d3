// The Tweak UI page in kelvane's real main window, over scratch keys and
// folders: reading writes nothing, Apply writes only what the user changed
// (with an undo file), failures are named, and the list tools act only on
// what their rows show.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scanreg/regremove.h"
#include "shell/kelvane_fixture.h"
#include "support/dialogs.h"
#include "support/pictures.h"
#include "tweaks/catalogue.h"
#include "tweaks/scratch.h"
#include "tweaks/tweaks_page.h"
#include "tweaks/tweaks_res.h"

using tweaks::GroupId;
using namespace tweaktest;

namespace {

// The page's policy values sit under this subkey, both in the tests' setup and in their checks;
// At() places it under the scratch "HKCU" or "HKLM" branch.
const char* kPE = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// Works out the control id of a switch from its group and its position in the catalogue. Each
// group gets a block of 16 ids, so ids stay distinct only while no group has more than 16
// switches. For example, the fourth switch (i = 3) of group 2 is IDC_TWEAKS_SWITCH_FIRST + 32 + 3.
int SwitchId(GroupId group, const char* label) {
  const auto& def = tweaks::Group(group);
  for (size_t i = 0; i < def.switchCount; ++i)
    if (std::string(def.switches[i].label) == label)
      return IDC_TWEAKS_SWITCH_FIRST + 16 * static_cast<int>(group) + static_cast<int>(i);
  // A label missing from the group fails the test without stopping it. The 0 that follows then
  // makes the caller's control lookup fail as well.
  ADD_FAILURE() << "no switch " << label;
  return 0;
}
// Fields use blocks of 20 ids per group, counted from IDC_TWEAKS_FIELD_FIRST. Field 0 of group 1
// is therefore IDC_TWEAKS_FIELD_FIRST + 20.
int FieldId(GroupId group, size_t i) { return IDC_TWEAKS_FIELD_FIRST + 20 * static_cast<int>(group) + static_cast<int>(i); }

// Returns bare names, without folders, of the entries matching a wildcard pattern. An unmatched
// pattern or a missing folder gives an empty list.
std::vector<std::string> Files(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // Skips "." and "..", and any other name that starts with a dot.
    if (data.cFileName[0] != '.') names.push_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// Text longer than the 600-byte buffer comes back cut short, and a row or column that does not
// exist gives an empty string.
std::string ItemText(HWND list, int row, int column) {
  char text[600] = {};
  ListView_GetItemText(list, row, column, text, sizeof text);
  return text;
}

// Matches only the first column and returns the first matching row, or -1 when none matches.
int FindItem(HWND list, const std::string& text) {
  for (int i = 0; i < ListView_GetItemCount(list); ++i)
    if (ItemText(list, i, 0) == text) return i;
  return -1;
}

// Starts kelvane's window with the Tweak UI page pointed at a scratch registry key and at folders
// under the test directory. Tests change `sources` before StartPage, because StartPage is what
// hands the sources to the page.
class TweaksPageTest : public KelvaneWindowTest {
protected:
  void SetUp() override {
    KelvaneWindowTest::SetUp();
    // The folders must exist before the sources name them, so that the screen saver, driver and
    // applet lists read empty places rather than missing ones.
    CreateDirectoryA((dir_ / "sys").c_str(), nullptr);
    CreateDirectoryA((dir_ / "scr").c_str(), nullptr);
    CreateDirectoryA((dir_ / "inf").c_str(), nullptr);
    // The page's registry target is redirected under HKEY_CURRENT_USER at the scratch path. That
    // is why the tests write "HKLM" values through At() and read every result back through
    // HKEY_CURRENT_USER.
    sources.target.scratchRoot = HKEY_CURRENT_USER;
    sources.target.scratchPath = scratch.path();
    sources.target.bootFile = dir_ / "msdos.sys";
    sources.applets.controlIni = dir_ / "control.ini";
    sources.applets.systemDir = dir_ / "sys";
    sources.applets.dontLoad = {HKEY_CURRENT_USER, scratch / "dontload"};
    sources.appletHelper = testenv::UnixToWin(KELVCPL_EXE);
    // This bounds how long the helper process may take over the applets.
    sources.appletTimeoutMs = 1500;
    sources.newMenuClasses = {HKEY_CURRENT_USER, scratch / "Classes"};
    sources.fileTypeClasses = {HKEY_CURRENT_USER, scratch / "CR"};
    sources.screenSaverFolders = {dir_ / "scr"};
    sources.infFolder = dir_ / "inf";
  }
  void TearDown() override {
    // Waits up to 10 s for the out-of-process applet fill to end before the base class tears down
    // the window and folders.
    testenv::WaitFor([] { return !TweakAppletFillRunning(); }, 10000);
    KelvaneWindowTest::TearDown();
  }

  // Installs the sources and then opens the page; swapping these two calls would open the page
  // over its default places.
  HWND StartPage() {
    SetTweakPageSources(sources);
    return Start("4");  // the digit of the Tweak UI page button
  }
  // Builds a path under the scratch key. For example, At("HKLM", "A\\B") gives the scratch path
  // followed by "\\HKLM\\A\\B".
  std::string At(const char* root, const std::string& key) const { return scratch / (std::string(root) + "\\" + key); }

  // Opens section `section` (0-5) on tab `tab`.
  void Open(int section, int tab) {
    // There is one tab control per section, in section order. The section button has to be clicked
    // first, because that is what shows the tab control that ShowTab then switches.
    const int tabs[] = {IDC_TWEAKS_TAB1, IDC_TWEAKS_TAB2, IDC_TWEAKS_TAB3,
                        IDC_TWEAKS_TAB4, IDC_TWEAKS_TAB5, IDC_TWEAKS_TAB6};
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_TWEAKS_SECTION_FIRST + section, BN_CLICKED), 0);
    ShowTab(tabs[section], tab);
  }
  void Press(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void Tick(int id, bool checked) { CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED); }
  // Every message box raised while Apply is pressed is answered with `answer`. The box texts are
  // returned in the order the boxes were shown.
  std::vector<std::string> ApplyAnswering(int answer = IDYES) {
    testenv::BoxAnswerer boxes(answer);
    Press(IDC_TWEAKS_APPLY);
    return boxes.Texts();
  }

  // Every registry write the page makes lands under this key. The test snapshots the key to show
  // that nothing else changed.
  ScratchKey scratch{"page"};
  TweakPageSources sources;
};

// ---------------------------------------------------------------------------
// Building and reading

TEST_F(TweaksPageTest, SectionsTabsAndBoxesShowTheirTextsAndReadingWritesNothing) {
  // 0x95 has bit 0x01 set and bit 0x04 clear; the AutoRun checks below read exactly these two
  // bits.
  PutDword(At("HKCU", kPE), "NoDesktop", 1);
  PutDword(At("HKCU", kPE), "NoDriveTypeAutoRun", 0x95);
  PutText(At("HKLM", tweaks::kRegistrationKey), "RegisteredOwner", "Ann");
  testenv::WriteTextFile(dir_ / "msdos.sys", "[Options]\r\nBootGUI=1\r\n");
  // The hidden and read-only attributes are recorded so that the end of the test can show that
  // reading the page did not change them.
  SetFileAttributesA((dir_ / "msdos.sys").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  const DWORD attributes = GetFileAttributesA((dir_ / "msdos.sys").c_str());
  // The snapshot is taken before the page starts, so building the page counts as part of
  // "reading".
  const Snapshot before = Snap(HKEY_CURRENT_USER, scratch.path());

  ASSERT_TRUE(StartPage());
  EXPECT_EQ(Caption(), Text("138"));
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(ControlText(IDC_TWEAKS_SECTION_FIRST + s), Text(tweaks::kSections[s].label));
    EXPECT_TRUE(IsWindowVisible(Control(IDC_TWEAKS_SECTION_FIRST + s)));
  }
  // The second section's tab control holds five tabs.
  EXPECT_EQ(TabCtrl_GetItemCount(Control(IDC_TWEAKS_TAB2)), 5);
  EXPECT_TRUE(IsWindowVisible(Control(FieldId(GroupId::Registration, 0))));
  EXPECT_EQ(ControlText(FieldId(GroupId::Registration, 0)), "Ann");
  EXPECT_FALSE(IsWindowEnabled(Control(FieldId(GroupId::Registration, 4))));  // no product key

  // Every switch of every group is a check box with its language text.
  for (int g = 0; g <= static_cast<int>(GroupId::Applets); ++g) {
    const auto& def = tweaks::Group(static_cast<GroupId>(g));
    for (size_t i = 0; i < def.switchCount; ++i)
      EXPECT_EQ(ControlText(SwitchId(static_cast<GroupId>(g), def.switches[i].label)), Text(def.switches[i].label));
  }
  EXPECT_TRUE(Checked(SwitchId(GroupId::Desktop, "387")));   // NoDesktop 1
  EXPECT_FALSE(Checked(SwitchId(GroupId::Desktop, "389")));  // ShowInfoTip missing: unchecked, not created
  EXPECT_TRUE(Checked(SwitchId(GroupId::AutoRun, "404")));   // 0x01 of 0x95
  EXPECT_FALSE(Checked(SwitchId(GroupId::AutoRun, "405")));
  EXPECT_TRUE(Checked(SwitchId(GroupId::BootOptions, "414")));   // BootGUI=1
  EXPECT_TRUE(Checked(SwitchId(GroupId::BootOptions, "419")));   // DrvSpace missing means 1

  // Opening a section shows its group and nothing of the others.
  Open(2, 0);
  EXPECT_TRUE(IsWindowVisible(Control(SwitchId(GroupId::System, "400"))));
  EXPECT_FALSE(IsWindowVisible(Control(FieldId(GroupId::Registration, 0))));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_TWEAKS_APPLY)));
  // Tab 3 of section 2 is the drivers list, where Apply is disabled.
  Open(2, 3);  // Drivers: no Apply
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_TWEAKS_APPLY)));

  // The registry, the boot file's text and its attributes all match what was written before the
  // page started.
  EXPECT_TRUE(Snap(HKEY_CURRENT_USER, scratch.path()) == before);
  EXPECT_EQ(testenv::ReadTextFile(dir_ / "msdos.sys"), "[Options]\r\nBootGUI=1\r\n");
  EXPECT_EQ(GetFileAttributesA((dir_ / "msdos.sys").c_str()), attributes);
}

// ---------------------------------------------------------------------------
// Apply

TEST_F(TweaksPageTest, ApplyWritesOnlyTheChangedBoxesOfTheShownGroupAfterSavingTheKey) {
  PutDword(At("HKLM", "Software\\Policies\\Microsoft\\Windows\\Installer"), "DisableMSI", 1);
  PutDword(At("HKCU", kPE), "NoDriveTypeAutoRun", 0xFF);
  PutDword(At("HKCU", kPE), "NoRun", 7);
  ASSERT_TRUE(StartPage());
  // The snapshot is taken after startup, so it only has to cover what Apply writes.
  const Snapshot before = Snap(HKEY_CURRENT_USER, scratch.path());

  Open(2, 0);  // System
  Tick(SwitchId(GroupId::System, "400"), true);   // NoLowDiskSpaceChecks
  {
    // Moving away from a group that has an unapplied tick raises a single question. Answering No
    // unticks the box and writes nothing.
    testenv::BoxAnswerer boxes(IDNO);  // leaving System: No puts the box back, nothing is written
    Open(2, 1);         // AutoRun
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Text("7651"));
  }
  EXPECT_FALSE(Checked(SwitchId(GroupId::System, "400")));
  // Unticking the switch for bit 0x04 of 0xFF should leave 0xFB after Apply. The other bits of the
  // value are expected to stay as they were.
  Tick(SwitchId(GroupId::AutoRun, "406"), false);  // clear bit 0x04 only

  // No: nothing happens.
  std::vector<std::string> texts = ApplyAnswering(IDNO);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], Text("475"));
  EXPECT_TRUE(Snap(HKEY_CURRENT_USER, scratch.path()) == before);

  // With Yes there are two boxes: the question, then text 273, which the failure test later tells
  // apart from a failed write.
  texts = ApplyAnswering();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], Text("273"));
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, At("HKCU", kPE), "NoDriveTypeAutoRun"), 0xFBu);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, At("HKCU", kPE), "NoLowDiskSpaceChecks"));
  Snapshot after = Snap(HKEY_CURRENT_USER, scratch.path());
  // Snapshot entries are keyed as "\\HKCU\\<path>|<value name>". Dropping the one value that was
  // meant to change lets the remaining comparison prove that nothing else moved.
  after.erase("\\HKCU\\" + std::string(kPE) + "|NoDriveTypeAutoRun");
  Snapshot expected = before;
  expected.erase("\\HKCU\\" + std::string(kPE) + "|NoDriveTypeAutoRun");
  EXPECT_TRUE(after == expected) << "a value nobody touched changed";

  // The key was saved into an undo set before it changed.
  std::vector<std::string> sets = Files(dir_ / "undo\\TweakEntries-*");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(Files(dir_ / ("undo\\" + sets[0] + "\\TweakHKCU*.reg")).size(), 1u);

  // Back on System: its box, ticked again, is written now, and DisableMSI 1 stays as it was.
  Open(2, 0);
  EXPECT_FALSE(Checked(SwitchId(GroupId::System, "400")));
  Tick(SwitchId(GroupId::System, "400"), true);
  ApplyAnswering();
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, At("HKCU", kPE), "NoLowDiskSpaceChecks"), 1u);
  // DisableMSI and NoRun were seeded before startup and never touched. They must keep their values
  // through both Applies.
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, At("HKLM", "Software\\Policies\\Microsoft\\Windows\\Installer"), "DisableMSI"),
            1u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, At("HKCU", kPE), "NoRun"), 7u);
}

TEST_F(TweaksPageTest, WithoutAnUndoFileNothingChangesAndTheUserIsTold) {
  PutDword(At("HKCU", kPE), "NoRun", 0);
  ASSERT_TRUE(StartPage());
  Open(4, 0);  // Restrictions
  Tick(SwitchId(GroupId::Restrictions, "439"), true);
  // The registry editor command is swapped for one that runs and exports nothing, so no undo file
  // can be made. It is reset to "" straight after Apply so that later tests use the default again.
  scanreg::SetRegistryEditorCommand("cmd.exe /c rem");  // an "editor" that exports nothing
  std::vector<std::string> texts = ApplyAnswering();
  scanreg::SetRegistryEditorCommand("");
  ASSERT_EQ(texts.size(), 2u);
  // Text 7637 contains a placeholder. Only its fixed start, up to the first '%', is compared, and
  // the filled-in part must contain the switch's label text.
  const std::string told = Text("7637");
  EXPECT_EQ(texts[1].substr(0, told.find('%')), told.substr(0, told.find('%')));
  EXPECT_NE(texts[1].find(Text("439")), std::string::npos) << texts[1];
  // The undo export failed, so NoRun keeps its seeded 0.
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, At("HKCU", kPE), "NoRun"), 0u);
}

TEST_F(TweaksPageTest, FieldsWriteOnlyWhatTheUserChanged) {
  const std::string version = At("HKLM", tweaks::kRegistrationKey);
  PutText(version, "RegisteredOwner", "Ann");
  PutText(version, "RegisteredOrganization", "Firm");
  ASSERT_TRUE(StartPage());
  // Only the owner field is edited. The organisation keeps "Firm", and fields that started empty
  // must stay unwritten.
  SetDlgItemTextA(window_, FieldId(GroupId::Registration, 0), "Bea");
  ApplyAnswering();
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, version, "RegisteredOwner"), "Bea");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, version, "RegisteredOrganization"), "Firm");
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, version, "ProductName"));  // empty field, never written
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, version, "ProductId"));
}

TEST_F(TweaksPageTest, AWriteThatFailsIsNamedInsteadOfTheSuccessMessage) {
  // Sends the boot file into a folder that does not exist, so writing the Logo key fails.
  sources.target.bootFile = dir_ / "no such folder\\msdos.sys";
  ASSERT_TRUE(StartPage());
  Open(2, 2);  // Boot options
  Tick(SwitchId(GroupId::BootOptions, "417"), true);
  std::vector<std::string> texts = ApplyAnswering();
  ASSERT_EQ(texts.size(), 2u);
  // The second box is not text 273, and it contains the label of the switch that could not be
  // written.
  EXPECT_NE(texts[1], Text("273"));
  EXPECT_NE(texts[1].find(Text("417")), std::string::npos) << texts[1];
}

TEST_F(TweaksPageTest, BootOptionsWriteOnlyTheChangedKeyAndKeepTheAttributes) {
  testenv::WriteTextFile(dir_ / "msdos.sys", "[Options]\r\nBootGUI=1\r\n");
  // Only FILE_ATTRIBUTE_HIDDEN is set here, and the value read back becomes the baseline for the
  // check at the end.
  SetFileAttributesA((dir_ / "msdos.sys").c_str(), FILE_ATTRIBUTE_HIDDEN);
  const DWORD attributes = GetFileAttributesA((dir_ / "msdos.sys").c_str());
  ASSERT_TRUE(StartPage());
  Open(2, 2);
  Tick(SwitchId(GroupId::BootOptions, "417"), true);  // Logo
  ApplyAnswering();
  char value[16] = {};
  // Reading with GetPrivateProfileStringA shows that Logo was written as "1".
  GetPrivateProfileStringA("Options", "Logo", "", value, sizeof value, (dir_ / "msdos.sys").c_str());
  EXPECT_STREQ(value, "1");
  GetPrivateProfileStringA("Options", "DrvSpace", "<none>", value, sizeof value, (dir_ / "msdos.sys").c_str());
  EXPECT_STREQ(value, "<none>");
  EXPECT_EQ(GetFileAttributesA((dir_ / "msdos.sys").c_str()), attributes);
}

// Apply where nothing differs from the system writes nothing at all (no
// undo set, no key made) and says so.
TEST_F(TweaksPageTest, ApplyWithNothingChangedWritesNothing) {
  // A single copied applet fixture gives the applet tab one row to compare against the system.
  const std::string fixtures = testenv::UnixToWin(TWEAKS_FIXTURE_DIR);
  ASSERT_TRUE(CopyFileA((fixtures + "\\cplfix1.cpl").c_str(), (dir_ / "sys\\two.cpl").c_str(), FALSE));
  PutDword(At("HKCU", kPE), "NoDesktop", 1);
  ASSERT_TRUE(StartPage());
  const Snapshot before = Snap(HKEY_CURRENT_USER, scratch.path());
  // These are the first tab of sections 0 and 1 and the AutoRun tab of section 2. Each Apply must
  // show text 7652 alone, with no question before it.
  for (const auto& tab : {std::pair<int, int>{0, 0}, {1, 0}, {2, 1}}) {
    Open(tab.first, tab.second);
    std::vector<std::string> texts = ApplyAnswering();
    ASSERT_EQ(texts.size(), 1u) << tab.first << " " << tab.second;
    EXPECT_EQ(texts[0], Text("7652"));
  }
  Open(5, 0);
  // The applet Apply is only meaningful once the fill has ended, the row is in the list and the
  // Apply button is enabled again.
  ASSERT_TRUE(testenv::WaitFor([] { return !TweakAppletFillRunning(); }, 15000));
  ASSERT_TRUE(testenv::WaitFor([this] { return ListView_GetItemCount(Control(IDC_TWEAKS_APPLETS)) == 1; }));
  ASSERT_TRUE(testenv::WaitFor([this] { return IsWindowEnabled(Control(IDC_TWEAKS_APPLY)) != FALSE; }, 3000));
  std::vector<std::string> texts = ApplyAnswering();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], Text("7652"));
  // An unchanged applet list must not create the dontload key, must not write control.ini and must
  // not produce any undo set.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, scratch / "dontload")) << "an empty key was made";
  EXPECT_TRUE(Snap(HKEY_CURRENT_USER, scratch.path()) == before);
  EXPECT_TRUE(Files(dir_ / "undo\\TweakEntries-*").empty());
  EXPECT_EQ(GetFileAttributesA((dir_ / "control.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Leaving a group (or the page) whose boxes were changed but not applied
// asks: Yes applies them, No puts them back.
TEST_F(TweaksPageTest, LeavingAChangedGroupAppliesOrRevertsIt) {
  // NoRun starts at 0, so ticking the Restrictions switch is a change the page asks about when the
  // test leaves the tab.
  PutDword(At("HKCU", kPE), "NoRun", 0);
  ASSERT_TRUE(StartPage());
  Open(4, 0);  // Restrictions
  Tick(SwitchId(GroupId::Restrictions, "439"), true);
  {
    // Answering Yes applies the change. Two boxes follow: the leave question, then text 273.
    testenv::BoxAnswerer boxes(IDYES);
    Open(4, 1);
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], Text("7651"));
    EXPECT_EQ(texts[1], Text("273"));
  }
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, At("HKCU", kPE), "NoRun"), 1u);
  EXPECT_TRUE(Checked(SwitchId(GroupId::Restrictions, "439")));

  Open(4, 0);
  // The untick is not applied, and this time the test leaves the whole page rather than just the
  // tab.
  Tick(SwitchId(GroupId::Restrictions, "439"), false);
  {
    testenv::BoxAnswerer boxes(IDNO);
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(501, BN_CLICKED), 0);  // another page
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Text("7651"));
  }
  // No puts the box back to ticked and leaves NoRun at the 1 written by the earlier Yes.
  EXPECT_TRUE(Checked(SwitchId(GroupId::Restrictions, "439")));
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, At("HKCU", kPE), "NoRun"), 1u);
}

// Open starts the applet with the system's control.exe; a failure is told
// with the system's reason.
TEST_F(TweaksPageTest, AppletOpenThatFailsSaysWhy) {
  const std::string fixtures = testenv::UnixToWin(TWEAKS_FIXTURE_DIR);
  // The applet is listed and selected first, and its file is deleted only afterwards, so Open is
  // pressed for a row whose file is gone.
  ASSERT_TRUE(CopyFileA((fixtures + "\\cplfix1.cpl").c_str(), (dir_ / "sys\\two.cpl").c_str(), FALSE));
  ASSERT_TRUE(StartPage());
  Open(5, 0);
  ASSERT_TRUE(testenv::WaitFor([] { return !TweakAppletFillRunning(); }, 15000));
  HWND list = Control(IDC_TWEAKS_APPLETS);
  ASSERT_TRUE(testenv::WaitFor([list] { return ListView_GetItemCount(list) == 1; }));
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  ASSERT_TRUE(DeleteFileA((dir_ / "sys\\two.cpl").c_str()));
  testenv::BoxAnswerer boxes;
  Press(IDC_TWEAKS_APPLET_OPEN);
  std::vector<std::string> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 1u);
  const std::string pattern = Text("9002");
  // The message starts with the applet's full path. It must also contain the 10 characters of text
  // 9002 that follow its "%s".
  EXPECT_EQ(texts[0].find(dir_ / "sys\\two.cpl"), 0u) << texts[0];
  EXPECT_NE(texts[0].find(pattern.substr(pattern.find("%s") + 2, 10)), std::string::npos) << texts[0];
}

// ---------------------------------------------------------------------------
// List tools

TEST_F(TweaksPageTest, AppletsFillOutOfProcessAndApplyWaitsForTheFill) {
  const std::string fixtures = testenv::UnixToWin(TWEAKS_FIXTURE_DIR);
  ASSERT_TRUE(CopyFileA((fixtures + "\\cplfix1.cpl").c_str(), (dir_ / "sys\\two.cpl").c_str(), FALSE));
  // Three fixtures are copied under different names; the list is expected to hold three rows.
  ASSERT_TRUE(CopyFileA((fixtures + "\\cplfix4.cpl").c_str(), (dir_ / "sys\\crash.cpl").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((fixtures + "\\cplfix5.cpl").c_str(), (dir_ / "sys\\hang.cpl").c_str(), FALSE));
  // foreign.cpl is not in the system folder, so it gets no row. Its existing dontload value must
  // survive Apply.
  PutText(scratch / "dontload", "foreign.cpl", "No");
  ASSERT_TRUE(StartPage());

  Open(5, 0);
  // The fill is checked straight after opening the tab, while the helper still runs, and the
  // page's Apply is disabled during that time.
  ASSERT_TRUE(TweakAppletFillRunning());
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_TWEAKS_APPLY)));
  {
    testenv::BoxAnswerer boxes;
    Press(IDC_TWEAKS_APPLET_APPLY);  // during the fill: refused, nothing written
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Text("7639"));
  }
  // Opening the tab again while the fill runs must not start a second filler.
  Open(5, 0);  // a second opening starts no second filler
  ASSERT_TRUE(testenv::WaitFor([] { return !TweakAppletFillRunning(); }, 15000));
  HWND list = Control(IDC_TWEAKS_APPLETS);
  ASSERT_TRUE(testenv::WaitFor([list] { return ListView_GetItemCount(list) == 3; }));
  int two = FindItem(list, "two.cpl"), crash = FindItem(list, "crash.cpl");
  ASSERT_GE(two, 0);
  ASSERT_GE(crash, 0);
  EXPECT_EQ(ItemText(list, two, 1), "Second Applet");
  // The crash.cpl row is listed, but with an empty second column.
  EXPECT_EQ(ItemText(list, crash, 1), "");
  // Apply comes back with the end of the fill (at the latest with the next second's tick).
  EXPECT_TRUE(testenv::WaitFor([this] { return IsWindowEnabled(Control(IDC_TWEAKS_APPLY)) != FALSE; }, 3000));

  // Only two.cpl is unchecked. After Apply it has "No" under dontload, and crash.cpl, left
  // checked, gets no value.
  ListView_SetCheckState(list, two, FALSE);
  ApplyAnswering();
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, scratch / "dontload", "two.cpl"), "No");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, scratch / "dontload", "foreign.cpl"), "No");  // not listed: kept
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, scratch / "dontload", "crash.cpl"));
}

TEST_F(TweaksPageTest, NewMenuBoxesMoveValuesOnlyWhenTheCheckBoxChanges) {
  // The zero byte in the middle shows that the rename copies the raw data at its full length and
  // type.
  const BYTE data[] = {0x41, 0x00, 0x42};  // binary data with a zero inside
  // A trailing "-" on the value name marks the row unchecked; .abc's NullFile is the second row.
  Put(scratch / "Classes\\.xyz\\ShellNew", "Command-", REG_BINARY, data, sizeof data);
  PutText(scratch / "Classes\\.abc\\ShellNew", "NullFile", "");
  ASSERT_TRUE(StartPage());
  Open(1, 4);
  HWND list = Control(IDC_TWEAKS_NEWMENU);
  ASSERT_EQ(ListView_GetItemCount(list), 2);
  int xyz = FindItem(list, ".xyz");
  ASSERT_GE(xyz, 0);
  EXPECT_FALSE(ListView_GetCheckState(list, xyz));

  // Selecting a row is no toggle.
  ListView_SetItemState(list, xyz, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, scratch / "Classes\\.xyz\\ShellNew", "Command-"));

  // Checking the box renames "Command-" to "Command" at once, without Apply, keeping type
  // REG_BINARY and all three bytes.
  ListView_SetCheckState(list, xyz, TRUE);
  Value moved;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, scratch / "Classes\\.xyz\\ShellNew", "Command", moved));
  EXPECT_EQ(moved.type, DWORD(REG_BINARY));
  EXPECT_EQ(moved.data, std::vector<BYTE>(data, data + sizeof data));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, scratch / "Classes\\.xyz\\ShellNew", "Command-"));

  // Remove asks with the extension and deletes the values.
  {
    testenv::BoxAnswerer boxes;
    Press(IDC_TWEAKS_NEWMENU_REMOVE);
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The question is text 300 followed by the extension and a closing quote mark and question
    // mark.
    EXPECT_EQ(texts[0], Text("300") + ".xyz\"?");
  }
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, scratch / "Classes\\.xyz\\ShellNew", "Command"));
  EXPECT_EQ(ListView_GetItemCount(list), 1);
  // ... into an undo set that the undo tab lists.
  std::vector<std::string> sets = Files(dir_ / "undo\\NewMenuEntries-*");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(Files(dir_ / ("undo\\" + sets[0] + "\\NewMHKCU*.reg")).size(), 1u);
}

TEST_F(TweaksPageTest, FileTypeActionRemovalKeepsAnUndoFileAndDropsTheRow) {
  // Two verbs are seeded under zipfile, but only "extract" becomes a row, as the count of 1 below
  // shows.
  PutText(scratch / "CR\\zipfile\\shell\\extract\\command", "", "unzip.exe");
  PutText(scratch / "CR\\zipfile\\shell\\open\\command", "", "zip.exe");
  ASSERT_TRUE(StartPage());
  Open(1, 3);
  HWND list = Control(IDC_TWEAKS_FILETYPES);
  ASSERT_EQ(ListView_GetItemCount(list), 1);
  EXPECT_EQ(ItemText(list, 0, 1), "extract");
  {
    testenv::BoxAnswerer boxes;
    // With no row selected, Remove shows text 52 and removes nothing.
    Press(IDC_TWEAKS_FILETYPE_REMOVE);  // nothing selected
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Text("52"));
  }
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  {
    testenv::BoxAnswerer boxes;
    Press(IDC_TWEAKS_FILETYPE_REMOVE);
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], Text("1329") + "extract\"?");
  }
  // Only the extract verb key goes; the open verb stays, and the single row is removed from the
  // list.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, scratch / "CR\\zipfile\\shell\\extract"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, scratch / "CR\\zipfile\\shell\\open"));
  EXPECT_EQ(ListView_GetItemCount(list), 0);
  std::vector<std::string> sets = Files(dir_ / "undo\\FileTypeEntries-*");
  ASSERT_EQ(sets.size(), 1u);
  // The undo set for this removal is FileTypeEntries-* with one TypeHKCR*.reg inside.
  EXPECT_EQ(Files(dir_ / ("undo\\" + sets[0] + "\\TypeHKCR*.reg")).size(), 1u);
}

// The window answers while the question is shown and the undo file is
// written: a selection that moves meanwhile does not take another row away.
TEST_F(TweaksPageTest, FileTypeActionRemovalDropsTheRowOfTheRemovedAction) {
  PutText(scratch / "CR\\zipfile\\shell\\extract\\command", "", "unzip.exe");
  PutText(scratch / "CR\\txtfile\\shell\\convert\\command", "", "convert.exe");
  ASSERT_TRUE(StartPage());
  Open(1, 3);
  HWND list = Control(IDC_TWEAKS_FILETYPES);
  ASSERT_EQ(ListView_GetItemCount(list), 2);
  const int extract = FindItem(list, "zipfile"), convert = FindItem(list, "txtfile");
  ASSERT_GE(extract, 0);
  ASSERT_GE(convert, 0);
  ListView_SetItemState(list, extract, LVIS_SELECTED, LVIS_SELECTED);
  // Handled by the question's message loop: the other row becomes the selected one.
  static LVITEMA select{};
  select.stateMask = LVIS_SELECTED;
  select.state = LVIS_SELECTED;
  // Posting selects the convert row only once the question box's message loop runs, after Remove
  // has read the selection.
  PostMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(convert), reinterpret_cast<LPARAM>(&select));
  {
    testenv::BoxAnswerer boxes;
    Press(IDC_TWEAKS_FILETYPE_REMOVE);
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], Text("1329") + "extract\"?");
  }
  // The removed key and the row that was dropped are both zipfile's extract, even though convert
  // was selected by then.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, scratch / "CR\\zipfile\\shell\\extract"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, scratch / "CR\\txtfile\\shell\\convert"));
  ASSERT_EQ(ListView_GetItemCount(list), 1);
  EXPECT_EQ(ItemText(list, 0, 0), "txtfile");
  EXPECT_EQ(ItemText(list, 0, 1), "convert");
}

TEST_F(TweaksPageTest, ScreenSaversAndDriversAreListed) {
  // The file's contents do not matter here; only its .scr name inside the saver folder does.
  testenv::WriteTextFile(dir_ / "scr\\stars.scr", "0123456789");
  // The INF gives the Net class that the second column must show.
  testenv::WriteTextFile(dir_ / "inf\\oem7.inf", "[Version]\r\nClass=Net\r\nProvider=%Maker%\r\n[Strings]\r\nMaker=\"Ours\"\r\n");
  ASSERT_TRUE(StartPage());
  Open(1, 2);
  HWND savers = Control(IDC_TWEAKS_SCREENSAVERS);
  ASSERT_EQ(ListView_GetItemCount(savers), 1);
  // Column 2 holds the full path of the saver file.
  EXPECT_EQ(ItemText(savers, 0, 2), dir_ / "scr\\stars.scr");
  // Delete is disabled while no row is selected and becomes enabled with a selection, as the next
  // checks show.
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_TWEAKS_SCR_DELETE)));
  ListView_SetItemState(savers, 0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_TWEAKS_SCR_DELETE)));
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_TWEAKS_SCR_TEST)));
  {
    // The question names the file as a value of its text, with its blank.
    testenv::BoxAnswerer boxes(IDNO);
    Press(IDC_TWEAKS_SCR_DELETE);
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The question is this fixed English text around the row's first-column text.
    EXPECT_EQ(texts[0], "Do you really want to remove " + ItemText(savers, 0, 0) + "?");
    EXPECT_EQ(ListView_GetItemCount(savers), 1) << "No keeps the file";
  }

  Open(2, 3);
  HWND drivers = Control(IDC_TWEAKS_DRIVERS);
  ASSERT_EQ(ListView_GetItemCount(drivers), 1);
  EXPECT_EQ(ItemText(drivers, 0, 0), "oem7.inf");
  EXPECT_EQ(ItemText(drivers, 0, 1), "Net");
}

// Pictures of every tab over the prefix's own places, for a person to look
// at: runs only when TWEAKS_SHOTS names a folder (reading writes nothing).
TEST_F(TweaksPageTest, PicturesOfEveryTab) {
  char folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("TWEAKS_SHOTS", folder, MAX_PATH)) GTEST_SKIP() << "TWEAKS_SHOTS not set";
  // A default-constructed TweakPageSources keeps only the applet helper from the scratch setup, so
  // the pictures show the real places.
  TweakPageSources real;
  real.appletHelper = sources.appletHelper;
  sources = real;
  ASSERT_TRUE(StartPage());
  // This is the list of section and tab pairs; it also sets the order and the names of the files
  // saved.
  const int tabs[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 0}, {2, 1}, {2, 2},
                         {2, 3}, {2, 4}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 0}};
  for (const auto& tab : tabs) {
    Open(tab[0], tab[1]);
    // The applet section waits up to 60 s for the fill before its picture is taken.
    if (tab[0] == 5) testenv::WaitFor([] { return !TweakAppletFillRunning(); }, 60000);
    // Messages are pumped for 300 ms so the tab can finish painting before the picture.
    testenv::PumpMessages(300);
    // Section and tab numbers are 1-based in the file name. For example, {2, 3} is saved as
    // tweaks_3_4.bmp.
    testenv::SavePicture(window_, std::string(folder) + "\\tweaks_" + std::to_string(tab[0] + 1) + "_" +
                                   std::to_string(tab[1] + 1) + ".bmp");
  }
}

}  // namespace
