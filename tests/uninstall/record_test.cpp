/*
 * Exercises the uninstall record code: filing an analysis result from the data folder's Temp into
 * a named record, loading and rewriting a record's list files, matching rows to folders and
 * registry keys, then each uninstall stage on its own and finally the whole UninstallRecord run.
 * Tests build file trees in a TempDir and keys under a ScratchKey, so little outside them changes,
 * apart from the marked files the system-folder test writes into and deletes from the Windows
 * folders. File removals go through TestRecycler, which deletes at once and logs each path.
 * Registry removals go through a RecordingRemover, whose logged calls show what stage three asked
 * for.
 */
#include "uninstall/record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/child_process.h"
#include "support/testenv.h"
#include "uninstall/textlines.h"
#include "uninstall/uninstall_testutil.h"

using testenv::ReadTextFile;
using testenv::TempDir;
using testenv::WriteTextFile;
using namespace uninstall;
using uttest::Lines;
using uttest::Sorted;

namespace {

// Orders refusal pairs by path, then by reason, so that comparisons ignore the order in which the
// events fired; the vector is taken by value and sorted in place.
std::vector<std::pair<std::string, PathRefusal>> Sorted(std::vector<std::pair<std::string, PathRefusal>> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Deletes plain files for good and records every path it was given.
struct TestRecycler {
  // Every path handed to the recycler, in call order, including the refused ones.
  std::vector<std::string> calls;
  // Paths for which the recycler reports failure without touching the file, so that a file can be
  // made to fail removal.
  std::vector<std::string> refuse;
  // The lambda captures this, so the TestRecycler must outlive every use of the Recycler it
  // returns.
  Recycler fn() {
    return [this](const std::string& path) {
      calls.push_back(path);
      if (std::find(refuse.begin(), refuse.end(), path) != refuse.end()) return false;
      // DeleteFileA fails on folders, so any folder passed here is reported as not removed.
      return DeleteFileA(path.c_str()) != 0;
    };
  }
};

// Starts exe with its quoted path as the command line and returns the process handle, or nullptr
// if creation fails; the caller must close the handle.
HANDLE Start(const std::string& exe) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessA needs a writable command-line buffer, so the string's own storage is passed.
  std::string line = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  // Only the process handle is used, so the thread handle is closed at once.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace

TEST(RecordFiling, RefusesNamesTheFileSystemCannotTake) {
  TempDir dir;
  const std::string data = dir.path();
  struct Case { std::string name; FileOutcome outcome; };
  // Only the last name is valid; every earlier case must be refused and leave the result where it
  // was.
  const Case cases[] = {{"", FileOutcome::EmptyName},          {"a\\b", FileOutcome::BadName},
                        {"a:b", FileOutcome::BadName},         {"what?", FileOutcome::BadName},
                        {"trailing.", FileOutcome::BadName},   {std::string(250, 'n'), FileOutcome::BadName},
                        {"Fixture Setup", FileOutcome::Filed}};
  // A result without the analysis's end marker is cut off: never filed.
  uttest::MakeTree(data + "\\Temp", {"harddisk.dog"});
  // A nullptr record pointer is accepted when the caller does not need the record path.
  EXPECT_EQ(FileAnalysis(data, "Cut off", nullptr), FileOutcome::Incomplete);
  EXPECT_TRUE(ListRecords(data).empty());
  for (const Case& c : cases) {
    // Temp is rebuilt with the end marker each round, so every case starts from the same complete
    // result.
    uttest::MakeTree(data + "\\Temp", {"harddisk.dog", "analysis.end"});
    std::string record;
    EXPECT_EQ(FileAnalysis(data, c.name, &record), c.outcome) << c.name;
    if (c.outcome != FileOutcome::Filed) {
      EXPECT_TRUE(IsPlainFolder(data + "\\Temp")) << "the result stays for another try: " << c.name;
    } else {
      EXPECT_FALSE(uninstall::PathExists(data + "\\Temp"));
      EXPECT_TRUE(uninstall::PathExists(record + "\\harddisk.dog"));
      // The record folder is named with the given name, then " - " and a suffix, so only the
      // prefix is checked.
      EXPECT_EQ(record.rfind(data + "\\Fixture Setup - ", 0), 0u) << record;
    }
  }
  // Once Temp has moved into the record, nothing is left to file, which gives NoResult rather than
  // Incomplete.
  EXPECT_EQ(FileAnalysis(data, "Again", nullptr), FileOutcome::NoResult);
  std::vector<RecordInfo> records = ListRecords(data);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name.rfind("Fixture Setup - ", 0), 0u);

  // This Temp has no end marker, yet DiscardAnalysis still removes it.
  uttest::MakeTree(data + "\\Temp", {"harddisk.dog", "winini.chn"});
  EXPECT_TRUE(DiscardAnalysis(data));
  EXPECT_FALSE(uninstall::PathExists(data + "\\Temp"));
}

TEST(RecordLists, LoadsSortsAndRewritesInReverse) {
  TempDir dir;
  // The last row has no line end and is still loaded.
  WriteTextFile(dir / "harddisk.dog", "C:\\b\r\nC:\\A\r\nC:\\c\r\nC:\\no line end");
  // Both autoexec change files feed lists.autoexec: autobat.chn first, then autont.chn.
  WriteTextFile(dir / "autobat.chn", "SET A=1\r\n");
  WriteTextFile(dir / "autont.chn", "SET B=2\r\n");
  RecordLists lists = LoadRecordLists(dir.path());
  EXPECT_EQ(lists.files, (std::vector<std::string>{"C:\\A", "C:\\b", "C:\\c"}));
  EXPECT_EQ(lists.autoexec, (std::vector<std::string>{"SET A=1", "SET B=2"}));
  EXPECT_TRUE(lists.registry.empty());
  EXPECT_EQ(CountResult(dir.path()).files, 3u);

  // Rows are written in reverse, each followed by CRLF: {A, b} comes out as b, then A.
  ASSERT_TRUE(RewriteListFile(dir / "harddisk.dog", {"C:\\A", "C:\\b"}));
  EXPECT_EQ(ReadTextFile(dir / "harddisk.dog"), "C:\\b\r\nC:\\A\r\n");
  // An empty row list deletes the file instead of leaving it empty.
  ASSERT_TRUE(RewriteListFile(dir / "harddisk.dog", {}));
  EXPECT_FALSE(uninstall::PathExists(dir / "harddisk.dog"));
}

TEST(RecordLists, RowsOfAFolderOrKeyMatchWholeNames) {
  struct Case { const char* row; const char* of; bool inside; };
  // Matching ignores case and goes by whole path parts: "C:\App Data" is not inside "C:\App", and
  // a folder given with a trailing backslash still does not match "C:\Apps".
  const Case folders[] = {{"C:\\App", "C:\\App", true},          {"C:\\App\\x.dll", "C:\\App", true},
                          {"c:\\app\\Sub\\y", "C:\\App", true},  {"C:\\App Data", "C:\\App", false},
                          {"C:\\App Data\\z", "C:\\App", false}, {"C:\\Apps", "C:\\App\\", false}};
  for (const Case& c : folders) EXPECT_EQ(RowInsideFolder(c.row, c.of), c.inside) << c.row;
  // A key row belongs only to the same key or to a value directly in it; subkeys and keys that
  // merely share a prefix do not match.
  const Case keys[] = {{"[HKEY_CURRENT_USER\\Software\\A\\]", "[HKEY_CURRENT_USER\\Software\\A\\]", true},
                       {"[HKEY_CURRENT_USER\\Software\\A\\]Value", "[HKEY_CURRENT_USER\\Software\\A\\]", true},
                       {"[HKEY_CURRENT_USER\\Software\\A\\B\\]", "[HKEY_CURRENT_USER\\Software\\A\\]", false},
                       {"[HKEY_CURRENT_USER\\Software\\AB\\]", "[HKEY_CURRENT_USER\\Software\\A\\]", false}};
  for (const Case& c : keys) EXPECT_EQ(RowOfKey(c.row, c.of), c.inside) << c.row;
  // The editor path is the text between the opening bracket and the closing "\]", so a "]" inside
  // a key name survives; a file row gives an empty string.
  EXPECT_EQ(RegistryRowEditorPath("[HKEY_CURRENT_USER\\Software\\A\\]Value"), "HKEY_CURRENT_USER\\Software\\A");
  EXPECT_EQ(RegistryRowEditorPath("[HKEY_CURRENT_USER\\Software\\A]B\\]"), "HKEY_CURRENT_USER\\Software\\A]B");
  EXPECT_EQ(RegistryRowEditorPath("C:\\file"), "");
}

// Stage two removes what is listed and nothing else, whatever the list order.
TEST(RecordStages, FilesGoFoldersStayWhenTheyHoldMore) {
  TempDir dir;
  const std::string app = dir / "App";
  // An entry ending in a backslash makes an empty folder.
  uttest::MakeTree(dir.path(), {"App\\app.exe", "App\\Sub\\lib.dll", "App\\Empty\\", "App Data\\keep.txt",
                                "Shared\\old.dll", "Shared\\new.dll"});
  // App Data and Shared\old.dll are not listed, so they must survive; folders come before their
  // contents here and after them once reversed.
  const std::vector<std::string> listed = {app, app + "\\app.exe", app + "\\Sub", app + "\\Empty",
                                           app + "\\Sub\\lib.dll", dir / "Shared\\new.dll"};
  // A file the user saved into the installed folder later is not listed.
  WriteTextFile(app + "\\Sub\\user notes.txt", "mine");
  for (bool reversed : {false, true}) {
    std::vector<std::string> order = listed;
    if (reversed) std::reverse(order.begin(), order.end());
    TestRecycler recycler;
    std::vector<std::string> left = DeleteRecordFiles(order, recycler.fn(), {});
    // Sub is kept because the user's file is still in it, and App is kept because Sub is.
    EXPECT_EQ(Sorted(left), Sorted({app, app + "\\Sub"})) << reversed;
    EXPECT_EQ(ReadTextFile(app + "\\Sub\\user notes.txt"), "mine");
    EXPECT_FALSE(uninstall::PathExists(app + "\\app.exe"));
    EXPECT_FALSE(uninstall::PathExists(app + "\\Empty"));
    EXPECT_TRUE(uninstall::PathExists(dir / "Shared\\old.dll"));
    EXPECT_TRUE(uninstall::PathExists(dir / "App Data\\keep.txt"));
    // Only the first round puts the removed items back, so the reversed round starts from the same
    // tree.
    if (!reversed) uttest::MakeTree(dir.path(), {"App\\app.exe", "App\\Sub\\lib.dll", "App\\Empty\\", "Shared\\new.dll"});
  }
  // Once the user's file is gone, the folders go too.
  DeleteFileA((app + "\\Sub\\user notes.txt").c_str());
  // With the user's file gone, both remaining folders are empty and are removed, and nothing stays
  // listed.
  EXPECT_TRUE(DeleteRecordFiles({app, app + "\\Sub"}, TestRecycler().fn(), {}).empty());
  EXPECT_FALSE(uninstall::PathExists(app));
}

TEST(RecordStages, ARealFileGoesToTheRecycleBin) {
  TempDir dir;
  WriteTextFile(dir / "setup.log", "x");
  // A nullptr recycler makes the call use its default, which this test expects to be the recycle
  // bin.
  EXPECT_TRUE(RemoveListedPath(dir / "setup.log", nullptr));
  EXPECT_FALSE(uninstall::PathExists(dir / "setup.log"));
  // A folder row the user confirmed goes whole; a folder link only as a link.
  uttest::MakeTree(dir.path(), {"App\\a.txt", "App\\Sub\\b.txt", "Data\\keep.txt"});
  // Unlike stage two, RemoveFolderRow takes the folder together with everything in it.
  EXPECT_TRUE(RemoveFolderRow(dir / "App", nullptr));
  EXPECT_FALSE(uninstall::PathExists(dir / "App"));
  ASSERT_TRUE(uttest::MakeDirLink(dir / "Data", dir / "Link"));
  // The recycler fails the test if it is called at all, since recycling the link would move the
  // target's contents.
  RemoveFolderRow(dir / "Link", [](const std::string&) {
    ADD_FAILURE() << "a link is never recycled";
    return false;
  });
  // The target's file must still hold its original text after the link row is handled.
  EXPECT_EQ(testenv::ReadTextFile(dir / "Data\\keep.txt"), "Data\\keep.txt");
  // The link is removed here only if RemoveFolderRow left it, so it does not stay behind in the
  // temp tree.
  if (uninstall::PathExists(dir / "Link")) uttest::RemoveDirLink(dir / "Link");
}

// A link the setup made is never recycled (that would move its target), never
// followed and never removed: it stays in the record, refused as a link, and
// so does everything listed through it.
TEST(RecordStages, LinksAreRefusedAndKept) {
  TempDir dir;
  uttest::MakeTree(dir.path(), {"Data\\precious.txt", "Data\\Inner\\more.txt", "App\\app.exe"});
  ASSERT_TRUE(uttest::MakeDirLink(dir / "Data", dir / "App\\DataLink"));
  TestRecycler recycler;
  std::vector<std::pair<std::string, PathRefusal>> refused;
  StageEvents events;
  events.onRefused = [&](const std::string& item, PathRefusal why) { refused.emplace_back(item, why); };
  // precious.txt is listed through the link, so it lies outside the tree and is refused; App stays
  // because the kept link is still inside it.
  std::vector<std::string> left =
      DeleteRecordFiles({dir / "App", dir / "App\\app.exe", dir / "App\\DataLink", dir / "App\\DataLink\\precious.txt"},
                        recycler.fn(), events);
  // app.exe is the only path that reaches the recycler; neither the link nor anything listed
  // through it gets there.
  EXPECT_EQ(recycler.calls, std::vector<std::string>{dir / "App\\app.exe"});
  EXPECT_EQ(uttest::TreeListing(dir / "Data"),
            (std::vector<std::string>{"\\Inner", "\\Inner\\more.txt", "\\precious.txt"}));
  EXPECT_EQ(Sorted(left), Sorted({dir / "App", dir / "App\\DataLink", dir / "App\\DataLink\\precious.txt"}));
  EXPECT_EQ(Sorted(refused),
            Sorted({{dir / "App\\DataLink", PathRefusal::Link}, {dir / "App\\DataLink\\precious.txt", PathRefusal::OutsideTree}}));
  uttest::RemoveDirLink(dir / "App\\DataLink");
}

// Stage two refuses what no setup owns, however a record lists it: the
// Windows folder, its system folders and everything in them, drive roots,
// Program Files itself and the profile folders. Each stays in the record and
// is counted as refused; nothing of it is recycled.
TEST(RecordStages, WhatNoSetupOwnsIsRefusedAndKept) {
  TempDir dir;
  char windows[MAX_PATH] = {}, system[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string win = windows, sys = system;
  // The process id in the names keeps concurrent runs apart in the shared Windows folders.
  const std::string stamp = std::to_string(GetCurrentProcessId());
  const std::string winFile = win + "\\kvtest-" + stamp + ".txt", sysFile = sys + "\\kvtest-" + stamp + ".dll";
  const std::string sysFolder = sys + "\\kvtest-" + stamp;
  WriteTextFile(winFile, "w");
  WriteTextFile(sysFile, "s");
  CreateDirectoryA(sysFolder.c_str(), nullptr);  // empty: it would go if it were not refused
  const std::string data = dir / "data", record = data + "\\Setup - 1";
  uttest::MakeTree(dir / "App", {"app.exe"});
  uttest::MakeTree(data, {"Setup - 1\\"});
  // "C:\" is the drive-root case; each SystemFolderPaths entry that exists is added, so every one
  // of them must be refused.
  std::vector<std::string> refusedRows = {win, sys, winFile, sysFile, sysFolder, "C:\\"};
  for (const std::string& folder : SystemFolderPaths())
    if (IsPlainFolder(folder)) refusedRows.push_back(folder);
  std::vector<std::string> rows = refusedRows;
  rows.push_back(dir / "App");
  rows.push_back(dir / "App\\app.exe");
  WriteLines(record + "\\harddisk.dog", rows);

  uttest::RecordingRemover remover;
  TestRecycler recycler;
  UninstallOptions options;
  options.recycle = recycler.fn();
  RecordRemains remains;
  // The call returns false because refused rows remain in the record.
  EXPECT_FALSE(UninstallRecord(record, remover, options, {}, &remains));
  EXPECT_EQ(recycler.calls, std::vector<std::string>{dir / "App\\app.exe"});
  EXPECT_FALSE(uninstall::PathExists(dir / "App"));
  EXPECT_EQ(ReadTextFile(winFile), "w");
  EXPECT_EQ(ReadTextFile(sysFile), "s");
  EXPECT_TRUE(IsPlainFolder(sysFolder));
  // Only the refused rows are written back to harddisk.dog; the App rows are gone.
  EXPECT_EQ(Sorted(Lines(record + "\\harddisk.dog")), Sorted(refusedRows));
  EXPECT_EQ(remains.refused.size(), refusedRows.size());
  // Every refusal, the drive root included, is reported as SystemFolder.
  for (const auto& [path, why] : remains.refused) EXPECT_EQ(why, PathRefusal::SystemFolder) << path;
  DeleteFileA(winFile.c_str());
  DeleteFileA(sysFile.c_str());
  RemoveDirectoryA(sysFolder.c_str());
}

// Stage three deletes listed keys and values through the remover, in any
// order, and never prunes keys the record does not list.
TEST(RecordStages, RegistryLinesGoThroughTheRemoverAndPruneNothingElse) {
  uttest::ScratchKey key("stage3");
  const std::string k = key.path();
  const std::string h = "[HKEY_CURRENT_USER\\" + k + "\\";
  // The plain text line is the only unreadable line and the only one left; Gone names a key that
  // does not exist and is dropped without a problem.
  const std::vector<std::string> lines = {h + "App\\]", h + "App\\Sub\\]", h + "App\\Sub\\]Setting",
                                          h + "Run\\]App", "not a registry line", h + "Gone\\]"};
  for (bool reversed : {false, true}) {
    // The keys and values are set again at the start of each round, because the previous round
    // removed them.
    testenv::SetText(HKEY_CURRENT_USER, k + "\\App\\Sub", "Setting", "1");
    testenv::SetText(HKEY_CURRENT_USER, k + "\\Run", "App", "app.exe");
    testenv::SetText(HKEY_CURRENT_USER, k + "\\Run", "Other", "other.exe");
    testenv::CreateKey(HKEY_CURRENT_USER, k + "\\RunOnce");  // an empty key that existed before
    std::vector<std::string> order = lines;
    if (reversed) std::reverse(order.begin(), order.end());
    uttest::RecordingRemover remover;
    std::vector<std::pair<std::string, StageProblem>> problems;
    StageEvents events;
    events.onProblem = [&](const std::string& item, StageProblem p) { problems.emplace_back(item, p); };
    std::vector<std::string> left = DeleteRecordRegistry(order, remover, "UninstallRecord", events);
    EXPECT_EQ(left, std::vector<std::string>{"not a registry line"}) << reversed;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].second, StageProblem::LineUnreadable);
    // Sub and its value lie under the listed App key, so a single key call covers them; each call
    // carries HKCU and the name passed as the third argument.
    EXPECT_EQ(remover.calls, (std::vector<std::string>{"key HKCU " + k + "\\App UninstallRecord",
                                                        "value HKCU " + k + "\\Run App UninstallRecord"}))
        << reversed;
    EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, k + "\\App"));
    EXPECT_TRUE(testenv::ValueExists(HKEY_CURRENT_USER, k + "\\Run", "Other"));
    // RunOnce is not listed, so it is not pruned even though it is empty.
    EXPECT_TRUE(testenv::KeyExists(HKEY_CURRENT_USER, k + "\\RunOnce"));
    // A value emptying its key does not take the key along.
    uttest::RecordingRemover again;
    // Run is rebuilt with App as its only value, so removing that value leaves the key empty.
    testenv::DeleteKeyTree(HKEY_CURRENT_USER, k + "\\Run");
    testenv::SetText(HKEY_CURRENT_USER, k + "\\Run", "App", "app.exe");
    EXPECT_TRUE(DeleteRecordRegistry({h + "Run\\]App"}, again, "UninstallRecord", {}).empty());
    EXPECT_TRUE(testenv::KeyExists(HKEY_CURRENT_USER, k + "\\Run"));
  }
}

// Stage four takes out exactly the setup's lines and keeps every later change.
TEST(RecordStages, SystemFileLosesOnlyTheSetupsLines) {
  TempDir dir;
  const std::string ini = dir / "win.ini";
  const std::string before = "[windows]\r\nload=\r\nrun=\r\n";
  // The setup added "[App]" and a second "run=" line; later the user added "beep=yes".
  WriteTextFile(ini, "[windows]\r\nload=\r\nrun=\r\nbeep=yes\r\n[App]\r\nrun=\r\n");
  // Starts at a value other than the expected count, so the check below shows that the call wrote
  // it.
  size_t notFound = 9;
  // Of the two "run=" lines, only the one under [App] is removed; the one under [windows] predates
  // the setup. "gone already" is not in the file and is the one line counted as not found.
  ASSERT_TRUE(RemoveAddedLines(ini, {"[App]", "run=", "gone already"}, dir / "win.ini.before", &notFound));
  EXPECT_EQ(ReadTextFile(ini), "[windows]\r\nload=\r\nrun=\r\nbeep=yes\r\n");
  EXPECT_EQ(notFound, 1u);
  // The backup holds the file as it was before any line was removed.
  EXPECT_EQ(ReadTextFile(dir / "win.ini.before"), "[windows]\r\nload=\r\nrun=\r\nbeep=yes\r\n[App]\r\nrun=\r\n");
  // A file that does not exist makes the call fail.
  EXPECT_FALSE(RemoveAddedLines(dir / "missing.ini", {"x"}, ""));
  (void)before;
}

// The whole uninstall: the record keeps exactly what could not be removed and
// goes only when nothing is left.
TEST(RecordStages, UninstallKeepsTheRecordUntilEverythingIsGone) {
  TempDir dir;
  const std::string data = dir / "data", record = data + "\\Setup - 1", app = dir / "App", sys = dir / "sys";
  uttest::MakeTree(app, {"app.exe", "locked.dat"});
  uttest::MakeTree(sys, {});
  // The system file lives in a test folder given through systemFileFolders, so the real win.ini is
  // not touched.
  WriteTextFile(sys + "\\win.ini", "[windows]\r\n[App]\r\nx=1\r\n");
  uttest::MakeTree(data, {"Setup - 1\\"});
  uttest::ScratchKey key("record");
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\App", "Path", "x");
  WriteLines(record + "\\harddisk.dog", {app, app + "\\app.exe", app + "\\locked.dat"});
  WriteLines(record + "\\registry.dog", {"[HKEY_CURRENT_USER\\" + key.path() + "\\App\\]"});
  WriteLines(record + "\\winini.chn", {"[App]", "x=1"});
  WriteTextFile(record + "\\winini.dog", "[windows]\r\n[App]\r\nx=1\r\n");

  uttest::RecordingRemover remover;
  TestRecycler recycler;
  // locked.dat is refused by the recycler, so one file fails in stage two and the record has to
  // stay.
  recycler.refuse = {app + "\\locked.dat"};
  UninstallOptions options;
  options.systemFileFolders = {sys};
  options.backupFolder = dir / "undo";
  options.recycle = recycler.fn();
  std::vector<std::string> asked;
  // Logs each file name the restore question is asked for, and agrees every time.
  options.confirmRestore = [&](const std::string& name) {
    asked.push_back(name);
    return true;
  };
  std::vector<int> stages;
  options.onStage = [&](int s) { stages.push_back(s); };
  RecordRemains remains;
  EXPECT_FALSE(UninstallRecord(record, remover, options, {}, &remains));
  // Each of the five stages reports once, in order, even though stage two left something behind.
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(asked, std::vector<std::string>{"win.ini"});
  EXPECT_EQ(ReadTextFile(sys + "\\win.ini"), "[windows]\r\n");
  // The undo folder receives the system file as it was before its lines were removed.
  EXPECT_EQ(ReadTextFile(dir / "undo\\win.ini"), "[windows]\r\n[App]\r\nx=1\r\n");
  EXPECT_FALSE(testenv::KeyExists(HKEY_CURRENT_USER, key.path() + "\\App"));
  // Kept, holding exactly what is left.
  EXPECT_EQ(Sorted(Lines(record + "\\harddisk.dog")), Sorted({app, app + "\\locked.dat"}));
  // List files whose rows were all removed are deleted from the record.
  EXPECT_FALSE(uninstall::PathExists(record + "\\registry.dog"));
  EXPECT_FALSE(uninstall::PathExists(record + "\\winini.chn"));

  // The next try removes the rest, and with it the record.
  recycler.refuse.clear();
  // With nothing refused, the second run returns true and the record folder itself goes; the
  // remains pointer is optional.
  EXPECT_TRUE(UninstallRecord(record, remover, options, {}));
  EXPECT_FALSE(uninstall::PathExists(record));
  EXPECT_FALSE(uninstall::PathExists(app));
}

// Stage one ends a process only when its full program path is listed.
TEST(RecordStages, EndsOnlyTheListedProgramNotItsNamesakes) {
  TempDir dir;
  uttest::MakeTree(dir.path(), {"A\\", "B\\"});
  const std::string a = dir / "A\\update.exe", b = dir / "B\\update.exe";
  // Both copies share the file name update.exe but sit in different folders.
  ASSERT_TRUE(CopyFileA((testenv::ExeFolder() + "\\uninstall_child.exe").c_str(), a.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((testenv::ExeFolder() + "\\uninstall_child.exe").c_str(), b.c_str(), FALSE));
  HANDLE pa = Start(a), pb = Start(b);
  ASSERT_TRUE(pa && pb);
  // Gives both children time to start before running processes are matched against the list.
  Sleep(300);
  std::vector<std::string> items;
  StageEvents events;
  events.onItem = [&](const std::string& item) { items.push_back(item); };
  // a is the only listed path that is a running program, so exactly one process is ended and
  // reported through onItem.
  EXPECT_EQ(EndRecordProcesses({dir / "A", a, dir / "A\\readme.txt"}, events), 1u);
  EXPECT_EQ(items, std::vector<std::string>{a});
  EXPECT_EQ(WaitForSingleObject(pa, 3000), WAIT_OBJECT_0);
  // A zero timeout checks at once that the namesake b is still running.
  EXPECT_EQ(WaitForSingleObject(pb, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // A listed path of a program that does not run ends nothing.
  EXPECT_EQ(EndRecordProcesses({dir / "C\\update.exe"}, {}), 0u);
  EXPECT_EQ(WaitForSingleObject(pb, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // The test ends b itself and closes both handles, so no child outlives it.
  TerminateProcess(pb, 0);
  WaitForSingleObject(pb, 3000);
  CloseHandle(pa);
  CloseHandle(pb);
}
