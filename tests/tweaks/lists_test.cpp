/*
 * Exercises the list-backed pages of the tweaks engine against scratch registry keys, temporary
 * folders and fixture applets: control-panel applets gathered from control.ini's MMCPL section and
 * the system folder and named by a helper process, "New" menu entries kept under ShellNew keys,
 * extra file-type verbs, screen savers and the shared open and recycle actions. Each test seeds
 * the state it needs through the scratch helpers, calls the engine, then checks both the returned
 * rows and what was written or left in place. Several checks compare a snapshot or the current
 * directory before and after a call, to show that a call meant only to read created nothing and
 * moved nothing.
 */
#include "tweaks/lists.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/testenv.h"
#include "ui/helpers.h"
#include "tweaks/scratch.h"

using namespace tweaks;
using namespace tweaktest;

namespace {

// The fixture folder and the helper path are build-time macros given as Unix paths, so they go
// through testenv::UnixToWin before any Win32 call sees them.
std::string FixtureApplet(int variant) {
  return testenv::UnixToWin(TWEAKS_FIXTURE_DIR) + "\\cplfix" + std::to_string(variant) + ".cpl";
}
std::string HelperExe() { return testenv::UnixToWin(KELVCPL_EXE); }

// Used to check that filling and opening leave the process in the same working directory; if
// GetCurrentDirectoryA fails, the zeroed buffer makes this return an empty string.
std::string CurrentDir() {
  char buf[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buf);
  return buf;
}

// ---------------------------------------------------------------------------
// Control-panel applets

class Applets : public ::testing::Test {
protected:
  // Lays out five fixture variants in the system folder under names that describe their behaviour,
  // a second copy of variant 1 in another folder that only the MMCPL section lists, and a .cplx
  // copy that must not count as an applet. names[0] is never read because the variants start at 1.
  void SetUp() override {
    CreateDirectoryA(system.c_str(), nullptr);
    CreateDirectoryA(other.c_str(), nullptr);
    const char* names[] = {nullptr, "two.cpl", "noentry.cpl", "initfail.cpl", "crash.cpl", "hang.cpl"};
    // FALSE as the last argument lets CopyFileA overwrite, so a leftover copy does not fail the
    // setup.
    for (int v = 1; v <= 5; ++v) ASSERT_TRUE(CopyFileA(FixtureApplet(v).c_str(), (system + "\\" + names[v]).c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(FixtureApplet(1).c_str(), (other + "\\two.cpl").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(FixtureApplet(1).c_str(), (system + "\\short.cplx").c_str(), FALSE));
    // foreign.cpl is listed under "don't load" but is not among the files, so Apply tests can show
    // that an entry for an unlisted applet survives.
    testenv::WriteTextFile(ini, "[MMCPL]\r\nTwo=" + other + "\\two.cpl\r\n[don't load]\r\nforeign.cpl=yes\r\n");
    sources.controlIni = ini;
    sources.systemDir = system;
    // The "don't load" registry list is redirected to a scratch key, so the real list is never
    // read or written here.
    sources.dontLoad = {HKEY_CURRENT_USER, dontLoad.path()};
  }
  // The paths below are built from dir when the fixture is constructed, which works only because
  // dir is declared before them; SetUp then creates the folders.
  testenv::TempDir dir;
  std::string system = dir / "system32";
  std::string other = dir / "other";
  std::string ini = dir / "control.ini";
  ScratchKey dontLoad{"dontload"};
  AppletSources sources;
};

// Compares paths case-insensitively and returns the first match or null, so an applet missing from
// the rows fails the ASSERT_NE in the loop instead of dereferencing null.
const AppletRow* FindRow(const std::vector<AppletRow>& rows, const std::string& path) {
  for (const auto& r : rows)
    if (lstrcmpiA(r.path.c_str(), path.c_str()) == 0) return &r;
  return nullptr;
}

// Faulting and hanging applets end only the helper; their rows keep the file
// name and get no display name.
TEST_F(Applets, NamesComeFromTheHelperAndBadAppletsOnlyLoseTheirName) {
  // The expectations below show that the value "no" makes a row unloaded while "yes" leaves it
  // loaded.
  PutText(dontLoad.path(), "initfail.cpl", "no");
  PutText(dontLoad.path(), "noentry.cpl", "yes");
  const std::string cwd = CurrentDir();
  AppletList list;
  std::vector<AppletRow> rows;
  // The namer is given the helper path and 1500; hang.cpl must not keep Fill from returning.
  ASSERT_TRUE(list.Fill(sources, HelperAppletNamer(HelperExe(), 1500), rows));
  EXPECT_EQ(CurrentDir(), cwd);
  // Six rows: both copies of two.cpl plus the four other .cpl files, while short.cplx is left out
  // because its extension differs.
  ASSERT_EQ(rows.size(), 6u);  // short.cplx is not an applet
  struct Case { std::string path; const char* file; const char* name; bool loaded; };
  const Case cases[] = {
      {other + "\\two.cpl", "two.cpl", "Second Applet", true},  // from MMCPL, and again below
      {system + "\\two.cpl", "two.cpl", "Second Applet", true},
      {system + "\\noentry.cpl", "noentry.cpl", "", true},
      {system + "\\initfail.cpl", "initfail.cpl", "", false},
      {system + "\\crash.cpl", "crash.cpl", "", true},
      {system + "\\hang.cpl", "hang.cpl", "", true},
  };
  // The same file name in two folders gives two rows, told apart only by their full paths.
  for (const auto& c : cases) {
    const AppletRow* row = FindRow(rows, c.path);
    ASSERT_NE(row, nullptr) << c.path;
    EXPECT_EQ(row->file, c.file);
    EXPECT_EQ(row->name, c.name) << c.path;
    EXPECT_EQ(row->loaded, c.loaded) << c.path;
  }
  // Sorted by display name: the nameless rows first, the named ones last.
  EXPECT_EQ(rows[4].name, "Second Applet");
  EXPECT_EQ(rows[5].name, "Second Applet");
  // Filling created nothing under "don't load".
  EXPECT_EQ(Snap(HKEY_CURRENT_USER, dontLoad.path()).size(), 3u);
}

// The refusal checks run only if the filler thread is still busy when filling() is first seen, so
// a fill that finishes very fast skips them instead of failing.
TEST_F(Applets, OneFillAtATimeAndNoApplyDuringAFill) {
  AppletList list;
  std::vector<AppletRow> first, second;
  std::atomic<bool> done{false};
  bool firstOk = false;
  std::thread filler([&] {
    firstOk = list.Fill(sources, HelperAppletNamer(HelperExe(), 1500), first);
    done = true;
  });
  // Waits until either the fill is seen running or the thread has already finished.
  ASSERT_TRUE(testenv::WaitFor([&] { return list.filling() || done.load(); }));
  if (!done) {
    EXPECT_FALSE(list.Fill(sources, HelperAppletNamer(HelperExe(), 1500), second));
    // A row with loaded false would write a "don't load" entry for x.cpl if it were applied, so
    // the Exists check below shows that the refused Apply wrote nothing.
    std::vector<AppletRow> rows{{"x.cpl", "", "c:\\x.cpl", false}};
    std::vector<std::string> failed;
    EXPECT_FALSE(list.Apply(sources, rows, failed));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, dontLoad.path(), "x.cpl"));
  }
  filler.join();
  EXPECT_TRUE(firstOk);
  // The refused second Fill must not have touched its output vector.
  EXPECT_TRUE(second.empty());
  EXPECT_FALSE(list.filling());
}

// Apply writes or deletes the entries of the listed applets only.
TEST_F(Applets, ApplyTouchesOnlyListedApplets) {
  // foreign.cpl and two.cpl are seeded in both the registry and the INI, but only two.cpl and
  // hang.cpl are listed, so foreign.cpl must come through unchanged in both places.
  PutText(dontLoad.path(), "foreign.cpl", "No");
  PutText(dontLoad.path(), "two.cpl", "No");
  testenv::WriteTextFile(ini, "[don't load]\r\nforeign.cpl=yes\r\ntwo.cpl=yes\r\n");
  std::vector<AppletRow> rows = {{"two.cpl", "Second Applet", system + "\\two.cpl", true},
                                 {"hang.cpl", "", system + "\\hang.cpl", false}};
  AppletList list;
  std::vector<std::string> failed;
  // A loaded row removes its entry from the registry and from the INI; an unloaded row writes "No"
  // to the registry and "yes" to the INI.
  ASSERT_TRUE(list.Apply(sources, rows, failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, dontLoad.path(), "foreign.cpl"), "No");
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, dontLoad.path(), "two.cpl"));
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, dontLoad.path(), "hang.cpl"), "No");
  char text[64];
  GetPrivateProfileStringA("don't load", "foreign.cpl", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "yes");
  GetPrivateProfileStringA("don't load", "two.cpl", "<none>", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "<none>");
  GetPrivateProfileStringA("don't load", "hang.cpl", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "yes");
}

// ---------------------------------------------------------------------------
// "New" menu items

class NewMenu : public ::testing::Test {
protected:
  ScratchKey classes{"classes"};
  // Points the engine at the scratch key, which stands where a classes root would be.
  Place place() const { return {HKEY_CURRENT_USER, classes.path()}; }
};

TEST_F(NewMenu, RowsDescriptionsAndDoubleListing) {
  // .aaa has both an enabled value and a disabled one with a trailing '-', and it is listed once
  // for each, checked and unchecked.
  PutText(classes / ".aaa\\ShellNew", "FileName", "tmpl.aaa");
  PutText(classes / ".aaa\\ShellNew", "NullFile-", "");
  // .bbb keeps its ShellNew under .bbb\bbbfile and takes its description from the bbbfile key's
  // default; .ccc has no such key and falls back to its command; .eee has no ShellNew and gives no
  // row.
  PutText(classes / ".bbb", "", "bbbfile");
  PutText(classes / ".bbb\\bbbfile\\ShellNew", "Command", "make.exe");
  PutText(classes / "bbbfile", "", "BBB Document");
  PutText(classes / ".ccc", "", "cccfile");
  PutText(classes / ".ccc\\cccfile\\ShellNew", "Command", "run.exe");
  PutText(classes / ".ddd\\ShellNew", "NullFile", "");
  PutText(classes / ".eee\\Other", "x", "y");
  std::vector<NewMenuRow> rows = ListNewMenuItems(place());
  struct Expect { const char* ext; bool checked; bool underClass; const char* description; };
  const Expect expected[] = {
      {".aaa", true, false, ""},   {".aaa", false, false, ""},
      {".bbb", true, true, "BBB Document"}, {".ccc", true, true, "run.exe"},
      {".ddd", true, false, ""},
  };
  // Five rows in extension order; any extra or missing row fails here before the loop indexes
  // expected.
  ASSERT_EQ(rows.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ext, expected[i].ext);
    EXPECT_EQ(rows[i].checked, expected[i].checked) << i;
    EXPECT_EQ(rows[i].underClass, expected[i].underClass) << i;
    EXPECT_EQ(rows[i].description, expected[i].description) << i;
  }
}

// Binary data without a terminator moves whole; an existing target refuses.
TEST_F(NewMenu, ToggleCopiesTheQueriedSizeAndRefusesExistingTargets) {
  // Five bytes with no terminator, so the move must copy the size the query reports instead of
  // measuring a string.
  const BYTE binary[] = {'a', 'b', 'c', 'd', 'e'};
  Put(classes / ".bin\\ShellNew", "Command", REG_BINARY, binary, sizeof binary);
  Value before;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, classes / ".bin\\ShellNew", "Command", before));
  // Unchecking renames Command to Command- with its type and bytes intact; checking again renames
  // it back.
  ASSERT_TRUE(SetNewMenuItem(place(), ".bin", false));
  Value moved;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, classes / ".bin\\ShellNew", "Command-", moved));
  EXPECT_EQ(moved, before);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, classes / ".bin\\ShellNew", "Command"));
  ASSERT_TRUE(SetNewMenuItem(place(), ".bin", true));
  Value back;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, classes / ".bin\\ShellNew", "Command", back));
  EXPECT_EQ(back, before);

  // Both forms present: unchecking must not overwrite the disabled one.
  PutText(classes / ".two\\ShellNew", "FileName", "new.two");
  PutText(classes / ".two\\ShellNew", "FileName-", "old.two");
  EXPECT_FALSE(SetNewMenuItem(place(), ".two", false));
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, classes / ".two\\ShellNew", "FileName"), "new.two");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, classes / ".two\\ShellNew", "FileName-"), "old.two");

  // The class's own ShellNew key moves too.
  PutText(classes / ".cls", "", "clsfile");
  PutText(classes / ".cls\\clsfile\\ShellNew", "NullFile", "");
  ASSERT_TRUE(SetNewMenuItem(place(), ".cls", false));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, classes / ".cls\\clsfile\\ShellNew", "NullFile-"));
}

TEST_F(NewMenu, AddTakesTheExtensionFromTheFileName) {
  struct Case { const char* file; AddResult result; const char* ext; };
  // Only the part after the last backslash gives the extension: a dot in a folder name does not
  // count, a trailing dot gives none, and a double extension yields only its last part.
  const Case cases[] = {
      {"C:\\my.dir\\file", AddResult::NoExtension, ""},
      {"C:\\dir\\file.", AddResult::NoExtension, ""},
      {"C:\\my.dir\\note.xyz", AddResult::Added, ".xyz"},
      {"C:\\archive.tar.gz", AddResult::Added, ".gz"},
  };
  for (const auto& c : cases) {
    std::string ext;
    EXPECT_EQ(AddNewMenuItem(place(), c.file, &ext), c.result) << c.file;
    EXPECT_EQ(ext, c.ext);
    if (c.result == AddResult::Added) {
      // An added item stores the whole file path as FileName under the new extension's ShellNew
      // key.
      EXPECT_EQ(GetText(HKEY_CURRENT_USER, classes / (std::string(c.ext) + "\\ShellNew"), "FileName"), c.file);
    }
  }
  // Reading the dot in "my.dir" as the extension would have created keys like these.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, classes / ".dir\\file"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, classes / ".dir\\file\\ShellNew"));
}

TEST_F(NewMenu, RemoveDeletesTheSixValuesOfBothKeys) {
  // Seeds NullFile and Command- under the extension's key and FileName under the class's key, so
  // removal has to clear names in both keys, enabled and disabled alike.
  PutText(classes / ".rem", "", "remfile");
  PutText(classes / ".rem\\ShellNew", "NullFile", "");
  PutText(classes / ".rem\\ShellNew", "Command-", "x");
  PutText(classes / ".rem\\ShellNew", "Data", "kept");
  PutText(classes / ".rem\\remfile\\ShellNew", "FileName", "t.rem");
  ASSERT_TRUE(RemoveNewMenuItem(place(), ".rem"));
  EXPECT_TRUE(ListNewMenuItems(place()).empty());
  // Data is not one of the menu names and must survive the removal.
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, classes / ".rem\\ShellNew", "Data"), "kept");
}

// The values move through the wide calls: a path outside the code page comes
// back byte for byte.
TEST_F(NewMenu, ToggleKeepsDataOutsideTheCodePage) {
  // The characters are given as UTF-16 escapes and written with RegSetValueExW, terminator
  // included.
  const std::wstring path = L"C:\\\x041F\x0440\x043E\x0433\\t.uni";
  const BYTE* bytes = reinterpret_cast<const BYTE*>(path.c_str());
  std::vector<BYTE> data(bytes, bytes + (path.size() + 1) * sizeof(wchar_t));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (classes / ".uni\\ShellNew").c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"FileName", 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())));
  ASSERT_TRUE(SetNewMenuItem(place(), ".uni", false));
  ASSERT_TRUE(SetNewMenuItem(place(), ".uni", true));
  // The spare 16 bytes let a longer value read back in full and show up as a mismatch instead of
  // as ERROR_MORE_DATA.
  std::vector<BYTE> back(data.size() + 16);
  DWORD size = static_cast<DWORD>(back.size()), type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"FileName", nullptr, &type, back.data(), &size));
  back.resize(size);
  EXPECT_EQ(data, back);
  RegCloseKey(key);
}

TEST_F(NewMenu, RemoveGoesThroughTheUndoDeleterPerKey) {
  PutText(classes / ".und", "", "undfile");
  PutText(classes / ".und\\ShellNew", "NullFile", "");
  PutText(classes / ".und\\ShellNew", "Data", "kept");
  PutText(classes / ".und\\undfile\\ShellNew", "FileName-", "t.und");
  std::vector<std::string> calls;
  // An undo file that cannot be made: nothing is deleted, the removal fails.
  UndoValuesDeleter refuse = [&](HKEY, const std::string& key, const std::vector<std::string>& names) {
    // Cutting off the scratch prefix keeps the recorded call the same whatever the scratch path
    // is.
    std::string call = key.substr(key.find(".und"));
    for (const std::string& name : names) call += " " + name;
    calls.push_back(call);
    return false;
  };
  EXPECT_FALSE(RemoveNewMenuItem(place(), ".und", refuse));
  EXPECT_EQ(calls, (std::vector<std::string>{".und\\ShellNew NullFile", ".und\\undfile\\ShellNew FileName-"}));
  // Both rows survive: NullFile under the extension's key and FileName- under the class's key.
  EXPECT_EQ(ListNewMenuItems(place()).size(), 2u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, classes / ".und\\ShellNew", "Data"), "kept");
}

TEST(ListEvents, OnlyCheckChangesOutsideAFillCount) {
  // Only a change between the two state values labelled checked and unchecked counts, and only
  // while no fill is running; a change from 0 is the insert done by a refill.
  struct Case { UINT was, now; bool filling; bool toggle; };
  const Case cases[] = {
      {0x1000, 0x2000, false, true},   // checked
      {0x2000, 0x1000, false, true},   // unchecked
      {0x2000, 0x2002, false, false},  // selected
      {0x1000, 0x1001, false, false},  // focused
      {0x0000, 0x2000, false, false},  // inserted by a refill
      {0x1000, 0x2000, true, false},   // during a fill
  };
  for (const auto& c : cases) EXPECT_EQ(IsCheckToggle(c.was, c.now, c.filling), c.toggle) << std::hex << c.was << " " << c.now;
}

// ---------------------------------------------------------------------------
// File-type actions

TEST(FileTypes, ListsExtraVerbsAndRemovesThroughTheUndoDeletion) {
  ScratchKey classes("types");
  // Eight verbs are seeded, with the shell key spelled in both cases and class names in mixed
  // case; only two of them are listed, and the class keeps the case it was written with.
  const char* keys[] = {"zipfile\\Shell\\extract", "zipfile\\Shell\\open", "zipfile\\Shell\\openwith",
                        "txtfile\\shell\\printto", "txtfile\\shell\\Add to list", "some.file\\shell\\x",
                        "Folder\\shell\\explore", "ZIPFILE2\\shell\\Encrypt"};
  for (const char* k : keys) PutText(classes / k, "", "x");
  Place place{HKEY_CURRENT_USER, classes.path()};
  std::vector<FileTypeRow> rows = ListFileTypeActions(place);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cls, "zipfile");
  EXPECT_EQ(rows[0].verb, "extract");
  EXPECT_EQ(rows[1].cls, "ZIPFILE2");

  struct Call { std::string key, prefix, set; int n; };
  std::vector<Call> calls;
  bool answer = false;
  // Records each call and deletes the tree only when answer is true, so one deleter serves both
  // the refusing and the accepting case.
  UndoKeyDeleter deleter = [&](HKEY root, const std::string& key, const std::string& prefix, int n,
                               const std::string& set) {
    EXPECT_EQ(root, HKEY_CURRENT_USER);
    calls.push_back({key, prefix, set, n});
    return answer && DeleteKeyTree(root, key);
  };
  const std::string set = FileTypeUndoSet(1234567890);
  // The undo set name is built from the number passed in.
  EXPECT_EQ(set, "FileTypeEntries-1234567890");
  // A refusing deleter makes the removal fail and leaves the verb's key in place.
  EXPECT_FALSE(RemoveFileTypeAction(place, rows[0], deleter, 0, set));  // the row stays
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, classes / "zipfile\\Shell\\extract"));
  answer = true;
  EXPECT_TRUE(RemoveFileTypeAction(place, rows[0], deleter, 1, set));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, classes / "zipfile\\Shell\\extract"));
  ASSERT_EQ(calls.size(), 2u);
  // The engine passes its own lowercase "shell" spelling; the key, stored as "Shell", is still
  // deleted because registry names are case-insensitive.
  EXPECT_EQ(calls[1].key, classes / "zipfile\\shell\\extract");
  // The undo prefix names HKCR even though the scratch place lives under HKCU.
  EXPECT_EQ(calls[1].prefix, "TypeHKCR");
  EXPECT_EQ(calls[1].set, set);
  EXPECT_EQ(calls[1].n, 1);
}

// The real classes of the prefix: the walks end and skip what they must.
TEST(RealClasses, WalksFinish) {
  // Every listed verb on the real classes must avoid "open", and every listed class must contain
  // "file".
  for (const auto& row : ListFileTypeActions()) {
    EXPECT_EQ(FindNoCase(row.verb.c_str(), "open"), nullptr);
    EXPECT_NE(FindNoCase(row.cls.c_str(), "file"), nullptr);
  }
  std::vector<NewMenuRow> rows = ListNewMenuItems({HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"});
  for (const auto& row : rows) EXPECT_FALSE(row.ext.empty());
  // A stop flag that is already set ends the walk at once, so the listing comes back empty.
  std::atomic<bool> stop{true};
  EXPECT_TRUE(ListNewMenuItems({HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"}, &stop).empty());
}

// ---------------------------------------------------------------------------
// Screen savers and shared actions

TEST(ScreenSavers, OnlyRealScrFilesSortedByTitle) {
  testenv::TempDir a, b;
  // Only files ending in .scr, in any case, are listed; beta.scrx and the folder named folder.scr
  // are left out.
  testenv::WriteTextFile(a / "zeta.scr", "12345");
  testenv::WriteTextFile(b / "Alpha.SCR", "1");
  testenv::WriteTextFile(b / "beta.scrx", "1");
  CreateDirectoryA((b / "folder.scr").c_str(), nullptr);
  std::vector<ScreenSaverRow> rows = ListScreenSavers({a.path(), b.path()});
  ASSERT_EQ(rows.size(), 2u);
  // Sorting is by title regardless of case, so Alpha from the second folder comes before zeta;
  // zeta's size is the five bytes written to it.
  EXPECT_EQ(rows[0].path, b / "Alpha.SCR");
  EXPECT_EQ(rows[0].title.substr(0, 5), "Alpha");
  EXPECT_EQ(rows[1].path, a / "zeta.scr");
  EXPECT_EQ(rows[1].size, 5u);
  EXPECT_EQ(ScreenSaverFolders().size(), 2u);
}

// Starting a file runs it in its own folder and leaves the current directory.
TEST(SharedActions, OpenRunsInTheFilesFolder) {
  testenv::TempDir dir;
  // The batch file writes made.txt by a relative name, so the file only appears in dir if the
  // batch ran with dir as its working directory.
  testenv::WriteTextFile(dir / "make.bat", "@echo made> made.txt\r\n");
  const std::string cwd = CurrentDir();
  ASSERT_TRUE(OpenInItsFolder(dir / "make.bat"));
  EXPECT_TRUE(testenv::WaitFor([&] { return GetFileAttributesA((dir / "made.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000));
  EXPECT_EQ(CurrentDir(), cwd);
  // An empty path must fail for both actions.
  EXPECT_FALSE(OpenInItsFolder(""));
  EXPECT_FALSE(RecycleListedFile(""));
  Sleep(300);  // let the batch file's console let go of the folder
  ASSERT_TRUE(RecycleListedFile(dir / "make.bat"));
  EXPECT_EQ(GetFileAttributesA((dir / "make.bat").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
