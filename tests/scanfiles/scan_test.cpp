// The junk-file search over folder trees made by the tests: the exact finds
// each stage must give, and what it must never give.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "scanfiles/fixture.h"
#include "scanfiles/paths.h"
#include "scanfiles/scan_engine.h"
#include "ui/helpers.h"

using namespace scanfiles;
using sftest::Recorder;
using sftest::Rows;
using sftest::SortedRows;
using sftest::Tree;

namespace {

// Only what a test sets: no system folder is looked at.
SearchSettings Bare() {
  SearchSettings s;
  s.folders = SystemFolders();
  s.logFilesLabel = "Log";
  s.startMenuLabel = "StartMenu";
  s.programFilesLabel = "ProgramFiles";
  s.windowsFolderLabel = "Windows";
  return s;
}

size_t Depth(const std::string& path) { return std::count(path.begin(), path.end(), '\\'); }

}  // namespace

TEST(NameMatchesMask, LongNamesOnly) {
  struct Case { const char* name; const char* mask; bool match; };
  const Case cases[] = {
      {"a.tmp", "*.tmp", true},        {"A.TMP", "*.tmp", true},
      {"a.tmpx", "*.tmp", false},      {"report.tmp1", "*.tmp", false},
      {"a.tmp.txt", "*.tmp", false},   {"~x.tmp", "~*.tmp", true},
      {"x.tmp", "~*.tmp", false},      {"a~.tmp", "~*.tmp", false},
      {"x.$$$", "*.$$$", true},        {"help.gid", "*.gid", true},
      {"noext", "*.*", true},          {"x.lnk", "*.lnk", true},
      {"x.lnkx", "*.lnk", false},      {"a1.bak", "a?.bak", true},
      {"a12.bak", "a?.bak", false},    {"thumbs.db", "thumbs.db", true},
      {"file.tmp", "*.t*", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameMatchesMask(c.name, c.mask), c.match) << c.name << " vs " << c.mask;
}

TEST(IsExcluded, LowerCaseSubstringOfCheckedRows) {
  std::vector<ExclusionRow> rows = {{"C:\\Data\\KEEP", true}, {"cache", false}};
  EXPECT_TRUE(IsExcluded("c:\\data\\keep\\a.tmp", rows));
  // A text that is the start of another folder's name covers that folder too.
  EXPECT_TRUE(IsExcluded("C:\\Data\\Keeper\\a.tmp", rows));
  EXPECT_FALSE(IsExcluded("C:\\Data\\Kee\\a.tmp", rows));
  EXPECT_FALSE(IsExcluded("C:\\web\\Cache\\a.tmp", rows));  // unchecked row
  rows[0].checked = false;
  EXPECT_FALSE(IsExcluded("c:\\data\\keep\\a.tmp", rows));
  std::vector<ExclusionRow> withSlash = {{"C:\\Data\\keep\\", true}};
  EXPECT_TRUE(IsExcluded("C:\\Data\\Keep\\a.tmp", withSlash));
  EXPECT_FALSE(IsExcluded("C:\\Data\\Keeper\\a.tmp", withSlash));
}

// The mask walk of one root: long names only, a file taken by two masks once
// with the mask met first, recycle folders and exclusions left out, breadth
// first.
TEST(MaskSearch, GivesExactFinds) {
  Tree t;
  t.File("a.tmp");
  t.File("a.tmpx");
  t.File("report.tmp1");
  t.File("~x.tmp");
  t.File("y.bak");
  t.File("dup1.tmp", "12345");
  t.File("plain.txt");
  t.File("sub1\\c.tmp");
  t.File("sub1\\deep\\d.tmp");
  t.File("sub2\\e.tmp");
  t.File("Recycled\\r.tmp");
  t.File("$RECYCLE.BIN\\r2.tmp");
  t.File("Excl\\x.tmp");
  t.File("folder.tmp\\inner.txt");  // a folder whose name matches is not a find
  // A file another program holds without sharing cannot be opened: not listed.
  std::string lockedPath = t.File("locked.tmp");
  HANDLE locked = CreateFileA(lockedPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);

  SearchSettings s = Bare();
  s.masks = {{"*.tmp", "temp", true}, {"~*.tmp", "tilde", true}, {"*.bak", "backup", false},
             {"dup*.tmp", "dup", true}};
  s.exclusions = {{"\\EXCL\\", true}};
  s.roots = {t.root()};
  Recorder rec;
  SearchResult r = RunSearch(s, rec, nullptr);
  CloseHandle(locked);

  Rows expected = {{t / "a.tmp", "*.tmp"},          {t / "~x.tmp", "~*.tmp"},
                   {t / "dup1.tmp", "dup*.tmp"},    {t / "sub1\\c.tmp", "*.tmp"},
                   {t / "sub1\\deep\\d.tmp", "*.tmp"}, {t / "sub2\\e.tmp", "*.tmp"}};
  EXPECT_EQ(rec.Sorted(), SortedRows(expected));
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.finds, expected.size());
  EXPECT_EQ(r.totalBytes, 5u + 5u);  // dup1.tmp has 5 bytes, the others 1
  // Breadth first: never a shallower folder after a deeper one; in one folder
  // the masks go from the last row to the first.
  for (size_t i = 1; i < rec.finds.size(); ++i)
    EXPECT_LE(Depth(rec.finds[i - 1].path), Depth(rec.finds[i].path)) << rec.finds[i].path;
  std::vector<std::string> rootReasons;
  for (const auto& f : rec.finds)
    if (Depth(f.path) == Depth(t / "a.tmp")) rootReasons.push_back(f.reason);
  EXPECT_EQ(rootReasons, (std::vector<std::string>{"dup*.tmp", "~*.tmp", "*.tmp"}));
}

TEST(MaskSearch, NoCheckedMaskWalksNothing) {
  Tree t;
  t.File("a.tmp");
  SearchSettings s = Bare();
  s.masks = {{"*.tmp", "temp", false}};
  s.roots = {t.root()};
  Recorder rec;
  RunSearch(s, rec, nullptr);
  EXPECT_TRUE(rec.finds.empty());
}

// Links planted by the host: one out of the tree and one back to the tree.
// Nothing behind either is searched, listed or counted.
TEST(ReparsePoints, AreNeitherEnteredNorListed) {
  std::string tree = std::string(sftest::kLinks) + "\\tree";
  ASSERT_NE(GetFileAttributesA((tree + "\\out").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
      << "the host did not plant the links";
  SearchSettings s = Bare();
  s.masks = {{"*.tmp", "temp", true}};
  s.roots = {tree};
  s.junkFolders = true;
  s.junk = {{tree, "junk", true}};
  s.startMenu = true;
  s.folders.userStartMenu = tree;
  s.programFiles = true;
  s.folders.programFiles = tree;
  Recorder rec;
  RunSearch(s, rec, nullptr);
  // The junk listing takes a.tmp first; the mask walk does not list it again.
  EXPECT_EQ(rec.Sorted(), (Rows{{tree + "\\a.tmp", "junk"}}));
  EXPECT_EQ(CheckJunkFolder(tree + "\\out"), JunkRefusal::ReparsePoint);
  EXPECT_EQ(GetFileAttributesA((std::string(sftest::kLinks) + "\\outside\\secret.tmp").c_str()) &
                FILE_ATTRIBUTE_DIRECTORY,
            0u);
}

TEST(JunkFolders, ListedWholeWithDirectoryRows) {
  Tree t;
  t.File("junk\\f1.txt", "abc");
  t.File("junk\\sub\\f2.dat", "abcd");
  t.Dir("junk\\sub\\inner");
  t.File("junk\\keep.tmp");
  t.File("other\\o.txt");
  SearchSettings s = Bare();
  s.junkFolders = true;
  s.junk = {{t / "junk", "* Junk here", true}, {t / "other", "other", false}};
  s.exclusions = {{"keep", true}};  // exclusions do not apply to junk folders
  Recorder rec;
  SearchResult r = RunSearch(s, rec, nullptr);
  Rows expected = {{t / "junk\\f1.txt", "Junk here"},
                   {t / "junk\\keep.tmp", "Junk here"},
                   {t / "junk\\sub\\", "Junk here"},
                   {t / "junk\\sub\\f2.dat", "Junk here"},
                   {t / "junk\\sub\\inner\\", "Junk here"}};
  EXPECT_EQ(rec.Sorted(), SortedRows(expected));
  EXPECT_EQ(r.totalBytes, 3u + 4u + 1u);
  for (const auto& f : rec.finds) EXPECT_EQ(f.isFolder, f.path.back() == '\\') << f.path;
}

TEST(JunkFolders, OverlappingFoldersListEachFileOnce) {
  Tree t;
  t.File("junk\\inner\\a.txt");
  SearchSettings s = Bare();
  s.junkFolders = true;
  s.junk = {{t / "junk", "outer", true}, {t / "junk\\inner", "inner", true}};
  Recorder rec;
  SearchResult r = RunSearch(s, rec, nullptr);
  EXPECT_EQ(rec.Sorted(), SortedRows({{t / "junk\\inner\\", "outer"}, {t / "junk\\inner\\a.txt", "outer"}}));
  EXPECT_EQ(r.totalBytes, 1u);
}

// Folders that would list a drive or a system folder are refused, when added
// and when searched; the search says which it skipped.
TEST(JunkFolders, CoveringFoldersAreRefused) {
  char windows[MAX_PATH], system[MAX_PATH], profile[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  std::string profileParent = std::string(profile).substr(0, std::string(profile).find_last_of('\\'));
  struct Case { std::string path; JunkRefusal why; };
  const Case cases[] = {
      {"C:\\", JunkRefusal::DriveRoot},
      {"c:", JunkRefusal::NotAbsolute},
      {"C:\\.", JunkRefusal::DriveRoot},
      {"\\\\server\\share\\", JunkRefusal::DriveRoot},
      {"temp", JunkRefusal::NotAbsolute},
      {windows, JunkRefusal::CoversSystemFolder},
      {std::string(windows) + "\\", JunkRefusal::CoversSystemFolder},
      {system, JunkRefusal::CoversSystemFolder},
      {profile, JunkRefusal::CoversSystemFolder},
      {profileParent, JunkRefusal::CoversSystemFolder},
      {std::string(profile) + "\\Desktop", JunkRefusal::CoversSystemFolder},
      {std::string(windows) + "\\Temp", JunkRefusal::None},
      {std::string(profile) + "\\Temp", JunkRefusal::None},
      {std::string(windows) + "\\system32x", JunkRefusal::None},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckJunkFolder(c.path), c.why) << c.path;

  SearchSettings s = Bare();
  s.junkFolders = true;
  s.junk = {{"C:\\", "root", true}, {system, "sys", true}};
  Recorder rec;
  SearchResult r = RunSearch(s, rec, nullptr);
  EXPECT_TRUE(rec.finds.empty());
  ASSERT_EQ(r.skippedJunkFolders.size(), 2u);
  EXPECT_EQ(r.skippedJunkFolders[0].why, JunkRefusal::DriveRoot);
  EXPECT_EQ(r.skippedJunkFolders[1].why, JunkRefusal::CoversSystemFolder);
  EXPECT_EQ(rec.skipped.size(), 2u);
}

// Paths of 259 characters are found; 260 and 261 are skipped and counted,
// never cut.
TEST(LongPaths, SkippedAndCounted) {
  Tree t;
  std::string folder = t.Dir(std::string(120, 'f'));
  std::vector<std::string> files;
  for (size_t length : {259u, 260u, 261u}) {
    size_t nameLength = length - folder.size() - 1;
    std::string name = std::string(nameLength - 4, 'n') + ".tmp";
    name[0] = static_cast<char>('a' + files.size());
    files.push_back(folder + "\\" + name);
    ASSERT_TRUE(sftest::MakeLongFile(files.back())) << files.back().size();
  }
  ASSERT_EQ(files[0].size(), 259u);
  SearchSettings s = Bare();
  s.masks = {{"*.tmp", "temp", true}};
  s.roots = {t.root()};
  Recorder rec;
  SearchResult r = RunSearch(s, rec, nullptr);
  EXPECT_EQ(rec.Sorted(), (Rows{{files[0], "*.tmp"}}));
  EXPECT_EQ(r.longPathsSkipped, 2u);

  s.roots.clear();
  s.junkFolders = true;
  s.junk = {{folder, "junk", true}};
  Recorder junk;
  r = RunSearch(s, junk, nullptr);
  EXPECT_EQ(junk.Sorted(), (Rows{{files[0], "junk"}}));
  EXPECT_EQ(r.longPathsSkipped, 2u);
  for (const std::string& f : files) sftest::RemoveLong(f, false);
}

TEST(OptionStages, LogFilesAndEmptyFolders) {
  Tree t;
  // Windows folder: *.log directly in it, long names only.
  t.File("win\\a.log");
  t.File("win\\D.LOG");
  t.File("win\\b.log1");
  t.File("win\\sub\\c.log");
  t.Dir("win\\emptywin");
  t.Dir("win\\Temp");
  // Program Files: empty direct subfolders, "temp" aside.
  t.Dir("pf\\emptyA");
  t.Dir("pf\\TEMP");
  t.File("pf\\full\\x.txt");
  t.Dir("pf\\nest\\child");
  // Start Menus: empty folders of the whole tree, deepest first, Startup folders aside.
  t.Dir("sm\\Programs\\Empty1");
  t.Dir("sm\\Programs\\Outer\\Inner");
  t.Dir("sm\\Programs\\StartUp\\EmptyIn");
  t.File("sm\\Programs\\app.lnk");
  t.Dir("csm\\Programs\\StartUp");
  t.Dir("csm\\Programs\\Gone");

  SearchSettings s = Bare();
  s.logFiles = s.startMenu = s.programFiles = s.windowsFolder = true;
  s.folders.windows = t / "win";
  s.folders.programFiles = t / "pf";
  s.folders.userStartMenu = t / "sm";
  s.folders.commonStartMenu = t / "csm";
  s.folders.userStartup = t / "sm\\Programs\\StartUp";
  s.folders.commonStartup = t / "csm\\Programs\\StartUp";
  Recorder rec;
  RunSearch(s, rec, nullptr);
  Rows expected = {{t / "win\\a.log", "Log"},
                   {t / "win\\D.LOG", "Log"},
                   {t / "sm\\Programs\\Empty1", "StartMenu"},
                   {t / "sm\\Programs\\Outer\\Inner", "StartMenu"},
                   {t / "sm\\Programs\\StartUp\\EmptyIn", "StartMenu"},
                   {t / "csm\\Programs\\Gone", "StartMenu"},
                   {t / "pf\\emptyA", "ProgramFiles"},
                   {t / "win\\emptywin", "Windows"}};
  EXPECT_EQ(rec.Sorted(), SortedRows(expected));
  // Stage order: log files, Start Menu, Program Files, Windows folder.
  std::vector<Stage> stages;
  for (const auto& f : rec.finds)
    if (stages.empty() || stages.back() != f.stage) stages.push_back(f.stage);
  EXPECT_EQ(stages, (std::vector<Stage>{Stage::LogFiles, Stage::StartMenu, Stage::ProgramFiles,
                                        Stage::WindowsFolder}));
}

// Stop in every stage: the option stages finish, a junk listing stops at its
// next entry, the mask walk at its next folder.
TEST(Stop, TakesEffectWhereThePageExpects) {
  Tree t;
  t.File("win\\a.log");
  t.Dir("pf\\empty");
  t.File("junk\\1.txt");
  t.File("junk\\2.txt");
  t.File("junk\\3.txt");
  t.File("drive\\a.tmp");
  t.File("drive\\sub\\b.tmp");

  SearchSettings s = Bare();
  s.logFiles = s.programFiles = s.junkFolders = true;
  s.folders.windows = t / "win";
  s.folders.programFiles = t / "pf";
  s.junk = {{t / "junk", "junk", true}};
  s.masks = {{"*.tmp", "temp", true}};
  s.roots = {t / "drive"};

  // Stops when the given stage reports its first find (or begins, for None).
  struct StopAt : Recorder {
    Stage at;
    std::atomic<bool>* flag;
    void OnStage(Stage stage) override { if (stage == at) flag->store(true); }
  };
  struct Case { Stage stopAt; std::map<Stage, size_t> counts; };
  const Case cases[] = {
      {Stage::LogFiles, {{Stage::LogFiles, 1}, {Stage::ProgramFiles, 1}}},
      {Stage::ProgramFiles, {{Stage::LogFiles, 1}, {Stage::ProgramFiles, 1}}},
      {Stage::JunkFolders, {{Stage::LogFiles, 1}, {Stage::ProgramFiles, 1}}},
      {Stage::Masks, {{Stage::LogFiles, 1}, {Stage::ProgramFiles, 1}, {Stage::JunkFolders, 3}}},
  };
  for (const Case& c : cases) {
    std::atomic<bool> stop{false};
    StopAt rec;
    rec.at = c.stopAt;
    rec.flag = &stop;
    SearchResult r = RunSearch(s, rec, &stop);
    std::map<Stage, size_t> counts;
    for (const auto& f : rec.finds) ++counts[f.stage];
    EXPECT_EQ(counts, c.counts) << static_cast<int>(c.stopAt);
    EXPECT_TRUE(r.stopped);
  }

  // Stop after the first junk entry: that entry only.
  struct StopOnFind : Recorder {
    std::atomic<bool>* flag;
    Stage at;
    void OnFind(const Find& f) override {
      Recorder::OnFind(f);
      if (f.stage == at) flag->store(true);
    }
  };
  for (Stage at : {Stage::JunkFolders, Stage::Masks}) {
    std::atomic<bool> stop{false};
    StopOnFind rec;
    rec.flag = &stop;
    rec.at = at;
    SearchResult r = RunSearch(s, rec, &stop);
    size_t inStage = 0;
    for (const auto& f : rec.finds) inStage += f.stage == at;
    EXPECT_EQ(inStage, 1u) << static_cast<int>(at);
    EXPECT_TRUE(r.stopped);
  }
}

// Broken shortcuts: only links whose stored target is missing on a fixed,
// present drive. Valid, corrupt, removable or absent-drive links are not
// listed, nor ".lnkx" files, nor links in recycle folders.
TEST(Shortcuts, OnlyBrokenOnFixedDrives) {
  Tree t;
  std::string present = t.File("target\\present.exe");
  std::string gone = t.File("target\\gone.exe");
  std::string goneDeep = t.File("target\\gone2.exe");
  ASSERT_TRUE(CreateLink(present.c_str(), "valid", (t / "valid.lnk").c_str()));
  ASSERT_TRUE(CreateLink(gone.c_str(), "broken", (t / "broken.lnk").c_str()));
  ASSERT_TRUE(CreateLink(gone.c_str(), "broken", (t / "broken.lnkx").c_str()));
  t.Dir("sub\\deep");
  t.Dir("Recycled");
  ASSERT_TRUE(CreateLink(goneDeep.c_str(), "broken", (t / "sub\\deep\\broken2.lnk").c_str()));
  ASSERT_TRUE(CreateLink(goneDeep.c_str(), "broken", (t / "Recycled\\broken3.lnk").c_str()));
  t.File("corrupt.lnk", std::string(200, '\x5a'));
  DeleteFileA(gone.c_str());
  DeleteFileA(goneDeep.c_str());
  // A link to a drive letter that is not present here.
  bool absentLink = CreateLink("Q:\\gone\\app.exe", "absent", (t / "absent.lnk").c_str());

  struct Sink : ShortcutSink {
    void OnBroken(const BrokenShortcut& b) override { rows.emplace_back(b.link, b.target); }
    Rows rows;
  } sink;
  ShortcutResult r = RunShortcutSearch({t.root()}, sink, nullptr);
  EXPECT_EQ(SortedRows(sink.rows),
            SortedRows({{t / "broken.lnk", gone}, {t / "sub\\deep\\broken2.lnk", goneDeep}}));
  EXPECT_EQ(r.broken, 2u);
  std::string target;
  EXPECT_FALSE(ShortcutIsBroken(t / "valid.lnk", target));
  EXPECT_EQ(target, present);
  EXPECT_FALSE(ShortcutIsBroken(t / "corrupt.lnk", target));
  if (absentLink) {
    EXPECT_FALSE(ShortcutIsBroken(t / "absent.lnk", target));
  }

  std::atomic<bool> stop{true};
  Sink stopped;
  EXPECT_TRUE(RunShortcutSearch({t.root()}, stopped, &stop).stopped);
  EXPECT_TRUE(stopped.rows.empty());
}

// Under Wine, Z: maps the host's whole file system: the walks never enter it.
// (Nothing here walks it: only the test that says so is run.)
TEST(HostRoot, WineRootDriveIsRecognised) {
  if (!GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"))
    GTEST_SKIP() << "not under Wine";
  EXPECT_TRUE(IsHostRootDrive('Z'));
  EXPECT_FALSE(IsHostRootDrive('C'));
  EXPECT_FALSE(IsHostRootDrive('Q'));
}
