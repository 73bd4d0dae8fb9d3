/*
 * Tests for the uninstall monitor, which records a snapshot of configured drives, folders,
 * registry keys and system files and later analyses what was added since. Most tests follow one
 * order: build a tree or scratch key, call TakeSnapshot into a data folder, change things as a
 * setup would, then call Analyse. The checks then read the result files that Analyse writes under
 * data\Temp (harddisk.dog, registry.dog and the .chn/.dog system-file results) and the
 * AnalysisCounts. Problems are collected through MonitorEvents callbacks, and a shared stop flag
 * can cut a run short. Analyse refuses any snapshot that is not whole.
 */
#include "uninstall/monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "support/testenv.h"
#include "ui/helpers.h"
#include "uninstall/textlines.h"
#include "uninstall/uninstall_testutil.h"

using testenv::ReadTextFile;
using testenv::TempDir;
using testenv::WriteTextFile;
using namespace uninstall;
using uttest::Lines;
using uttest::Sorted;

namespace {

// The buffer starts zeroed, so a failed call gives an empty string rather than stray bytes; the
// result is compared before and after a run to show the current directory is left unchanged.
std::string CurrentDir() {
  char buffer[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

// Keeps every reported problem with the item it names, in the order reported. events() captures
// this, so the Problems object must outlive any run given those events; the size_t argument is
// ignored.
struct Problems {
  std::vector<std::pair<std::string, MonitorProblem>> list;
  MonitorEvents events() {
    MonitorEvents e;
    e.onProblem = [this](const std::string& item, MonitorProblem p, size_t) { list.emplace_back(item, p); };
    return e;
  }
};

// The decimal text of the string's checksum, the form in which registry listings store each key
// and value text, so tests can build expected listings line by line.
std::string Crc(const std::string& text) { return std::to_string(Crc32String(text.c_str())); }

}  // namespace

// Sub\Deep is written as a folder entry; the walk gives five lines, with folders listed without a
// trailing backslash.
TEST(MonitorWalk, ListsEveryEntryBreadthFirstWithCrLf) {
  TempDir dir;
  const std::string root = dir / "Root";
  uttest::MakeTree(root, {"a.txt", "Sub\\b.txt", "Sub\\Deep\\", "Sub\\Deep\\c.txt"});
  const std::string listing = dir / "Folder - 0.pnt";
  ASSERT_TRUE(WriteFolderListing(root, listing, nullptr));
  const std::string text = ReadTextFile(listing);
  // Equal counts of CR and LF show that the listing's lines are ended by CR LF, as far as counting
  // can tell.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
  const std::vector<std::string> lines = Lines(listing);
  // Within one depth the order depends on the file system, so pairs are compared sorted and only
  // the depth order is fixed.
  ASSERT_EQ(lines.size(), 5u);
  // The root's own entries come before anything deeper.
  EXPECT_EQ(Sorted({lines[0], lines[1]}), Sorted({root + "\\a.txt", root + "\\Sub"}));
  EXPECT_EQ(Sorted({lines[2], lines[3]}), Sorted({root + "\\Sub\\b.txt", root + "\\Sub\\Deep"}));
  EXPECT_EQ(lines[4], root + "\\Sub\\Deep\\c.txt");
}

// The stop flag is already set when the walk starts, so it returns false; the listing must then
// not exist at all, not even as a partial file.
TEST(MonitorWalk, StoppedWalkLeavesNoPartialListing) {
  TempDir dir;
  uttest::MakeTree(dir / "Root", {"a\\", "b\\"});
  const std::string listing = dir / "Folder - 0.pnt";
  std::atomic<bool> stop{true};
  EXPECT_FALSE(WriteFolderListing(dir / "Root", listing, &stop));
  EXPECT_FALSE(uninstall::PathExists(listing));
  // The same for a listing that cannot be written at all.
  EXPECT_FALSE(WriteFolderListing(dir / "Root", dir / "missing\\x.pnt", nullptr));
}

TEST(MonitorWalk, RegistryWalkEndsOnKeysThatFailEveryIndex) {
  // Perflib\009 answers every index with an error other than "no more items".
  size_t keys = 0;
  // The walk still succeeds although this key fails every index; keys counts each key text
  // visited, at least the starting one.
  EXPECT_TRUE(WalkRegistry(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\",
                           [&](const std::string&) { ++keys; }, [](const std::string&, const std::string&) {},
                           nullptr));
  EXPECT_GE(keys, 1u);

  // A key deleted while the walk runs is passed over, and the walk ends.
  uttest::ScratchKey scratch("vanish");
  // Three subkeys, each with a value so that it exists as a key holding data.
  for (const char* sub : {"A", "B", "C"}) testenv::SetText(HKEY_CURRENT_USER, scratch.path() + "\\" + sub, "v", "1");
  std::vector<std::string> seen;
  // The first key callback is for the starting key itself, so B is deleted before any subkey is
  // reached. The expected texts are root, A and C, each ending in a backslash; value callbacks are
  // ignored here.
  EXPECT_TRUE(WalkRegistry(
      HKEY_CURRENT_USER, scratch.path() + "\\",
      [&](const std::string& text) {
        seen.push_back(text);
        if (seen.size() == 1) testenv::DeleteKeyTree(HKEY_CURRENT_USER, scratch.path() + "\\B");
      },
      [](const std::string&, const std::string&) {}, nullptr));
  EXPECT_EQ(seen, (std::vector<std::string>{scratch.path() + "\\", scratch.path() + "\\A\\", scratch.path() + "\\C\\"}));
}

// Accepted keys gain a trailing backslash. Root names must be the full upper-case form: a
// lower-case or abbreviated root is rejected and leaves stored empty.
TEST(MonitorConfig, NormalisesTypedKeysAndReadsTheSettings) {
  struct Case { const char* typed; bool ok; const char* stored; };
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\", true, "HKEY_LOCAL_MACHINE\\SOFTWARE\\"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE", true, "HKEY_LOCAL_MACHINE\\SOFTWARE\\"},
      {"HKEY_CURRENT_USER", true, "HKEY_CURRENT_USER\\"},
      {"hkey_current_user\\Software\\", false, ""},
      {"HKLM\\Software\\", false, ""},
  };
  for (const Case& c : cases) {
    std::string stored;
    EXPECT_EQ(NormaliseRegistryEntry(c.typed, stored), c.ok) << c.typed;
    EXPECT_EQ(stored, c.stored) << c.typed;
  }

  TempDir dir;
  const std::string ini = dir / "kelvane.ini";
  // Drives are included by value 1. A folder or registry entry starts with a flag digit before the
  // path, so 1=0C:\Off is skipped. Index 3 is absent and 4 is never read, so numbering stops at
  // the first gap.
  WriteTextFile(ini,
                "[UNINSTALLDRIVES]\r\nC=1\r\nD=0\r\n[UNINSTALLFOLDERS]\r\n0=1C:\\Data\r\n1=0C:\\Off\r\n2=1D:\\Games\r\n"
                "4=1D:\\Unreached\r\n[UNINSTALLREGISTRY]\r\n0=1HKEY_CURRENT_USER\\Software\r\n[SYSFILES]\r\nCheck=1\r\n");
  // The registry entry comes back normalised with its trailing backslash, and Check=1 sets
  // systemFiles.
  MonitorConfig config = LoadMonitorConfig(ini);
  EXPECT_EQ(config.drives, std::vector<char>{'C'});
  EXPECT_EQ(config.folders, (std::vector<std::string>{"C:\\Data", "D:\\Games"}));
  EXPECT_EQ(config.registry, std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\"});
  EXPECT_TRUE(config.systemFiles);
  // C:\Data lies on an included drive: the drive's listing covers it.
  EXPECT_EQ(FoldersToWalk(config), std::vector<std::string>{"D:\\Games"});
  // One step each for drive C, the one folder left to walk, the key, and the system files: 4.
  EXPECT_EQ(ProgressSteps(config), 4);  // drive, folder, key, system files
}

// A simulated setup between snapshot and analysis: exactly its additions are
// reported, in the result formats.
TEST(MonitorAnalysis, ReportsExactlyWhatTheSetupAdded) {
  // The tree holds a file to delete, a file to rewrite and a shared folder that gains a file, so
  // the test can show that only additions are reported.
  TempDir dir;
  const std::string data = dir / "data", root = dir / "Programs", sys = dir / "sys";
  uttest::MakeTree(root, {"Shared\\common.dll", "Old\\keep.txt", "gone.txt"});
  uttest::MakeTree(sys, {});
  WriteTextFile(sys + "\\win.ini", "[windows]\r\nload=\r\n");
  uttest::ScratchKey key("analysis");
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Existing", "Kept", "1");
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Existing", "Changed", "old");

  MonitorConfig config;
  config.folders = {root};
  config.registry = {key.entry()};
  config.systemFiles = true;
  config.systemFileFolders = {sys};
  const std::string cwd = CurrentDir();
  std::vector<std::string> steps;
  MonitorEvents events;
  events.onStep = [&](const std::string& item) { steps.push_back(item); };
  ASSERT_TRUE(TakeSnapshot(data, config, events));
  // onStep fires once for each progress step.
  EXPECT_EQ(steps.size(), static_cast<size_t>(ProgressSteps(config)));
  EXPECT_TRUE(HasSnapshotListing(data));
  EXPECT_TRUE(uninstall::PathExists(data + "\\Folder - 0.pnt"));
  EXPECT_TRUE(uninstall::PathExists(data + "\\winini.pnt"));
  // The registry listing holds checksums of key texts, which end in a backslash, and of value
  // texts, which are the key text, ']' and the value name: four lines here.
  const std::vector<std::string> registryListing = Lines(data + "\\Registry-0.pnt");
  EXPECT_EQ(Sorted(registryListing), Sorted({Crc(key.path() + "\\"), Crc(key.path() + "\\Existing\\"),
                                              Crc(key.path() + "\\Existing\\]Kept"),
                                              Crc(key.path() + "\\Existing\\]Changed")}));

  // The setup.
  uttest::MakeTree(root, {"App\\app.exe", "App\\Help\\", "Shared\\new.dll"});
  // Deleting gone.txt and rewriting keep.txt must not appear in the results; only new entries are
  // additions.
  DeleteFileA((root + "\\gone.txt").c_str());
  WriteTextFile(root + "\\Old\\keep.txt", "rewritten");
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Existing", "Added", "1");
  // Changed keeps its name and only its data changes, so it is not reported; Added is new. The
  // default value is never listed.
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Existing", "Changed", "new");
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Existing", "", "default values are never listed");
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\New\\Sub", "Path", "C:\\App");
  WriteTextFile(sys + "\\win.ini", "[windows]\r\nload=\r\n[App]\r\nrun=1\r\n");

  AnalysisCounts counts;
  ASSERT_TRUE(Analyse(data, config, events, &counts));
  const std::string temp = data + "\\Temp";
  // Four additions: the App folder, Shared\new.dll, App\app.exe and the empty App\Help folder.
  const std::vector<std::string> files = {root + "\\App", root + "\\Shared\\new.dll", root + "\\App\\app.exe",
                                          root + "\\App\\Help"};
  EXPECT_EQ(Sorted(Lines(temp + "\\harddisk.dog")), Sorted(files));
  // Registry result lines start with '[' and the full root name. A new key is written as its path
  // and "\]", a value as its key path, "\]" and its name; New and New\Sub are both new keys.
  const std::string k = "[HKEY_CURRENT_USER\\" + key.path() + "\\";
  EXPECT_EQ(Sorted(Lines(temp + "\\registry.dog")),
            Sorted({k + "Existing\\]Added", k + "New\\]", k + "New\\Sub\\]", k + "New\\Sub\\]Path"}));
  // winini.chn holds only the lines added to win.ini, while winini.dog is a full copy of the
  // current file.
  EXPECT_EQ(Lines(temp + "\\winini.chn"), (std::vector<std::string>{"[App]", "run=1"}));
  EXPECT_EQ(ReadTextFile(temp + "\\winini.dog"), ReadTextFile(sys + "\\win.ini"));
  EXPECT_EQ(counts.files, 4u);
  EXPECT_EQ(counts.registry, 4u);
  EXPECT_EQ(counts.systemLines, 2u);
  // The counts match the four file lines, four registry lines and two system-file lines.
  EXPECT_EQ(CurrentDir(), cwd);  // no stage changes the process's current folder

  // Analysing again against the same snapshot gives the same result.
  const std::string first = ReadTextFile(temp + "\\harddisk.dog") + ReadTextFile(temp + "\\registry.dog");
  // The second run rewrites the result files rather than appending, so the text comes out
  // identical.
  ASSERT_TRUE(Analyse(data, config, events, &counts));
  EXPECT_EQ(ReadTextFile(temp + "\\harddisk.dog") + ReadTextFile(temp + "\\registry.dog"), first);
}

// With nothing configured, the snapshot succeeds but writes no file, and Analyse fails without
// creating Temp.
TEST(MonitorAnalysis, NothingToAnalyseWithoutSnapshotAndSystemFilesAloneAreNoListing) {
  TempDir dir;
  const std::string data = dir / "data";
  CreateDirectoryA(data.c_str(), nullptr);
  MonitorConfig config;
  EXPECT_TRUE(TakeSnapshot(data, config, {}));
  EXPECT_FALSE(HasAnySnapshotFile(data));
  EXPECT_FALSE(Analyse(data, config, {}));
  EXPECT_FALSE(uninstall::PathExists(data + "\\Temp"));

  uttest::MakeTree(dir / "sys", {"config.sys"});
  config.systemFiles = true;
  config.systemFileFolders = {dir / "sys"};
  // System files alone make a snapshot with no listing, yet analysis runs and writes confsys.chn
  // for config.sys.
  EXPECT_TRUE(TakeSnapshot(data, config, {}));
  EXPECT_FALSE(HasSnapshotListing(data));
  EXPECT_TRUE(Analyse(data, config, {}));
  EXPECT_TRUE(uninstall::PathExists(data + "\\Temp\\confsys.chn"));
}

// A snapshot is complete or it is not analysed. Each listing is written under
// a temporary name and renamed when whole, and the index goes last, so a crash
// at any point leaves one of these states; none of them is analysed, and each
// is shown as incomplete.
TEST(MonitorSnapshot, ACutOffSnapshotIsNeverAnalysed) {
  // A complete snapshot is taken first so that real listing and index texts can be planted in each
  // cut-off state.
  TempDir dir;
  const std::string data = dir / "data", a = dir / "A", b = dir / "B";
  uttest::MakeTree(a, {"a1.txt", "a2\\", "a2\\a3.txt"});
  uttest::MakeTree(b, {"b1.txt"});
  MonitorConfig config;
  config.folders = {a, b};
  ASSERT_TRUE(TakeSnapshot(data, config, {}));
  ASSERT_EQ(GetSnapshotState(data), SnapshotState::Complete);
  const std::string index = ReadTextFile(data + "\\listings.idx");
  const std::string listingA = ReadTextFile(data + "\\Folder - 0.pnt");
  // cutA is the first line with its LF, shorter than the whole listing because A holds three
  // entries.
  const std::string cutA = listingA.substr(0, listingA.find('\n') + 1);  // the first line only
  ASSERT_LT(cutA.size(), listingA.size());

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name -> content
  };
  // Each case is a set of files left behind: a .part listing, a finished first listing with a
  // .part second, both listings with a .part index, a cut listing with no index, and an index
  // whose second listing is missing.
  const Case cases[] = {
      {"cut off in the first walk", {{"Folder - 0.pnt.part", cutA}}},
      {"cut off in the second walk", {{"Folder - 0.pnt", listingA}, {"Folder - 1.pnt.part", ""}}},
      {"cut off before the index", {{"Folder - 0.pnt", listingA}, {"Folder - 1.pnt", ""}, {"listings.idx.part", index}}},
      {"a listing cut off, no index (an older snapshot)", {{"Folder - 0.pnt", cutA}}},
      {"an index naming a missing listing", {{"Folder - 0.pnt", listingA}, {"listings.idx", index}}},
  };
  // ClearSnapshot empties the data folder between cases, so each case sees only its own planted
  // files.
  for (const Case& c : cases) {
    ClearSnapshot(data);
    for (const auto& [name, content] : c.files) WriteTextFile(data + "\\" + name, content);
    // The setup adds one file; a cut-off listing would report a2 and a3 as well.
    WriteTextFile(a + "\\new.txt", "x");
    // Each state must be Incomplete, report exactly one SnapshotIncomplete problem, return false
    // from Analyse and create no Temp folder.
    EXPECT_EQ(GetSnapshotState(data), SnapshotState::Incomplete) << c.what;
    EXPECT_FALSE(HasSnapshotListing(data)) << c.what;
    Problems problems;
    EXPECT_FALSE(Analyse(data, config, problems.events())) << c.what;
    ASSERT_EQ(problems.list.size(), 1u) << c.what;
    EXPECT_EQ(problems.list[0].second, MonitorProblem::SnapshotIncomplete) << c.what;
    EXPECT_FALSE(uninstall::PathExists(data + "\\Temp")) << c.what;
    DeleteFileA((a + "\\new.txt").c_str());
  }

  // Taken again, it is complete, and the analysis reports the one addition.
  ASSERT_TRUE(TakeSnapshot(data, config, {}));
  EXPECT_EQ(GetSnapshotState(data), SnapshotState::Complete);
  WriteTextFile(a + "\\new.txt", "x");
  ASSERT_TRUE(Analyse(data, config, {}));
  EXPECT_EQ(Lines(data + "\\Temp\\harddisk.dog"), std::vector<std::string>{a + "\\new.txt"});
  // AnalysisComplete confirms the Temp folder holds a finished analysis.
  EXPECT_TRUE(AnalysisComplete(data + "\\Temp"));
}

// A snapshot or an analysis that is stopped leaves nothing to analyse or file.
TEST(MonitorSnapshot, StoppedRunsLeaveNothingBehind) {
  // A system file is configured so that a step with an empty item exists; the callbacks use that
  // step as the point at which to stop.
  TempDir dir;
  const std::string data = dir / "data", a = dir / "A";
  uttest::MakeTree(a, {"a1.txt", "Sub\\", "Sub\\a2.txt"});
  MonitorConfig config;
  config.folders = {a};
  config.systemFiles = true;
  config.systemFileFolders = {dir / "sys"};
  uttest::MakeTree(dir / "sys", {"win.ini"});

  std::atomic<bool> stop{false};
  MonitorEvents events;
  events.stop = &stop;
  // An empty item marks the system files' step, which comes after the folder listing is written.
  // Stopping there makes the snapshot fail, and its state must go back to None.
  events.onStep = [&](const std::string& item) {
    if (item.empty()) stop = true;  // the system files' step: the folder listing is done
  };
  EXPECT_FALSE(TakeSnapshot(data, config, events));
  EXPECT_EQ(GetSnapshotState(data), SnapshotState::None);

  // The flag is cleared and a whole snapshot taken before the analysis half.
  stop = false;
  ASSERT_TRUE(TakeSnapshot(data, config, {}));
  Problems problems;
  MonitorEvents analysis = problems.events();
  analysis.stop = &stop;
  analysis.onStep = [&](const std::string& item) {
    if (item.empty()) stop = true;
  };
  // The stopped analysis leaves no Temp, reports AnalysisIncomplete last and keeps the complete
  // snapshot.
  EXPECT_FALSE(Analyse(data, config, analysis));
  EXPECT_FALSE(uninstall::PathExists(data + "\\Temp"));
  ASSERT_FALSE(problems.list.empty());
  EXPECT_EQ(problems.list.back().second, MonitorProblem::AnalysisIncomplete);
  EXPECT_EQ(GetSnapshotState(data), SnapshotState::Complete);  // the snapshot stays
}

// Listings are found by their root, not by their number: a folder that
// vanished or left the configuration does not shift the others.
TEST(MonitorAnalysis, EachFolderIsComparedWithItsOwnListing) {
  // The snapshot holds listings for A and B; each case then changes the configuration or the disk
  // without taking a new snapshot.
  TempDir dir;
  const std::string data = dir / "data", a = dir / "A", b = dir / "B";
  uttest::MakeTree(a, {"a1.txt", "a2.txt"});
  uttest::MakeTree(b, {"b1.txt", "b2\\"});
  MonitorConfig config;
  config.folders = {a, b};
  ASSERT_TRUE(TakeSnapshot(data, config, {}));

  struct Case { const char* what; std::vector<std::string> folders; bool removeA; };
  // In the first case A stays on disk, but only B is configured. In the second case A is deleted
  // while still configured, and a vanished folder is not reported as a problem.
  const Case cases[] = {{"A left the list", {b}, false}, {"A vanished", {a, b}, true}};
  for (const Case& c : cases) {
    if (c.removeA) testenv::RemoveTree(a);
    config.folders = c.folders;
    Problems problems;
    EXPECT_TRUE(Analyse(data, config, problems.events())) << c.what;
    EXPECT_TRUE(Lines(data + "\\Temp\\harddisk.dog").empty()) << c.what;
    EXPECT_TRUE(problems.list.empty()) << c.what;
  }

  // A folder that had no listing is reported, not compared with another one.
  const std::string c = dir / "C";
  uttest::MakeTree(c, {"c.txt"});
  // C was never in the snapshot. It gives one ListingMissing problem naming C, and Analyse returns
  // false, while B is still compared and adds nothing.
  config.folders = {c, b};
  Problems problems;
  EXPECT_FALSE(Analyse(data, config, problems.events()));
  ASSERT_EQ(problems.list.size(), 1u);
  EXPECT_EQ(problems.list[0].first, c);
  EXPECT_EQ(problems.list[0].second, MonitorProblem::ListingMissing);
  EXPECT_TRUE(Lines(data + "\\Temp\\harddisk.dog").empty());
}

// The order the system returns entries in never makes an old entry new.
TEST(MonitorCompare, AnyOrderOfTheListingReportsOnlyAdditions) {
  // Six entries, read in the walk's own order and case.
  TempDir dir;
  const std::string root = dir / "Root";
  uttest::MakeTree(root, {"a.txt", "b.txt", "c\\", "c\\d.txt", "c\\e.txt", "f.txt"});
  std::vector<std::string> entries;
  WalkFolderTree(root, [&](const std::string& p) { entries.push_back(p); }, nullptr);
  ASSERT_EQ(entries.size(), 6u);

  // The entry at index 2 is the one removed later; it is expected back in the walk's spelling.
  const std::string added = entries[2];
  std::vector<std::vector<std::string>> orders;
  // Three listing orders: reversed, rotated by three places, and every entry lowered with
  // LowerAscii.
  orders.push_back(std::vector<std::string>(entries.rbegin(), entries.rend()));
  std::vector<std::string> rotated = entries;
  std::rotate(rotated.begin(), rotated.begin() + 3, rotated.end());
  orders.push_back(rotated);
  std::vector<std::string> upper = entries;
  for (std::string& p : upper) p = LowerAscii(p);
  orders.push_back(upper);
  for (size_t i = 0; i < orders.size(); ++i) {
    const std::string listing = dir / ("l" + std::to_string(i) + ".pnt");
    const std::string result = dir / ("r" + std::to_string(i) + ".dog");
    WriteLines(listing, orders[i]);
    CompareResult r = CompareFolderTree(root, listing, result, {}, nullptr);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.added, 0u) << i;
    // Without one entry, exactly that one is new.
    std::vector<std::string> less = orders[i];
    less.erase(std::find_if(less.begin(), less.end(), [&](const std::string& p) { return EqualNoCase(p, added); }));
    WriteLines(listing, less);
    DeleteFileA(result.c_str());
    r = CompareFolderTree(root, listing, result, {}, nullptr);
    EXPECT_EQ(Lines(result), std::vector<std::string>{added}) << i;
  }
}

// Listings are read at LF with or without CR, ignoring case; a last line
// without LF is not a line, and an empty line is counted, never matched.
TEST(MonitorCompare, ListingLinesAreReadWhateverTheirLineEnds) {
  // Three entries: a.txt, Sub and Sub\b.txt.
  TempDir dir;
  const std::string root = dir / "Root";
  uttest::MakeTree(root, {"a.txt", "Sub\\b.txt"});
  std::vector<std::string> entries;
  WalkFolderTree(root, [&](const std::string& p) { entries.push_back(p); }, nullptr);
  ASSERT_EQ(entries.size(), 3u);
  auto join = [&](const char* end, bool upper) {
    std::string text;
    for (const std::string& e : entries) {
      std::string line = e;
      // Upper-cases the bytes in place; the comparison must still match every entry.
      if (upper) CharUpperBuffA(&line[0], static_cast<DWORD>(line.size()));
      text += line + end;
    }
    return text;
  };
  struct Case { const char* what; std::string listing; std::vector<std::string> added; size_t unreadable; };
  // In "empty lines", the leading CR LF and the LF after the final CR LF make two empty lines,
  // both counted as unreadable. Cutting the last CR LF leaves the final entry unread, so it is
  // reported as added. An empty listing makes all three entries additions.
  const Case cases[] = {
      {"CR LF", join("\r\n", false), {}, 0},
      {"LF only", join("\n", false), {}, 0},
      {"upper case", join("\r\n", true), {}, 0},
      {"empty lines", "\r\n" + join("\r\n", false) + "\n", {}, 2},
      {"last line without LF", join("\r\n", false).substr(0, join("\r\n", false).size() - 2), {entries.back()}, 0},
      {"empty listing", "", entries, 0},
  };
  for (const Case& c : cases) {
    const std::string listing = dir / "Folder - 0.pnt", result = dir / "harddisk.dog";
    ASSERT_TRUE(WriteTextFile(listing, c.listing));
    DeleteFileA(result.c_str());
    CompareResult r = CompareFolderTree(root, listing, result, {}, nullptr);
    EXPECT_TRUE(r.ok) << c.what;
    EXPECT_EQ(Lines(result), c.added) << c.what;
    EXPECT_EQ(r.added, c.added.size()) << c.what;
    EXPECT_EQ(r.unreadable, c.unreadable) << c.what;
  }
}

TEST(MonitorCompare, ChecksumsInAnyOrderAndPlantedAheadHideNothing) {
  // Four values under one key, so the walk yields one key text and four value texts.
  uttest::ScratchKey key("order");
  for (const char* name : {"A", "B", "C", "D"}) testenv::SetText(HKEY_CURRENT_USER, key.path(), name, "1");
  std::vector<std::string> texts;
  WalkRegistry(HKEY_CURRENT_USER, key.path() + "\\", [&](const std::string& t) { texts.push_back(t); },
               [&](const std::string& t, const std::string& v) { texts.push_back(t + "]" + v); }, nullptr);
  // texts[0] is the key text; texts[1..4] are value texts, in the order the walk returned them.
  ASSERT_EQ(texts.size(), 5u);
  TempDir dir;
  const std::string listing = dir / "Registry-0.pnt", result = dir / "registry.dog";
  std::vector<std::string> sums;
  for (const std::string& t : texts) sums.push_back(Crc(t));

  // Reversed: nothing new.
  WriteLines(listing, std::vector<std::string>(sums.rbegin(), sums.rend()));
  CompareResult r = CompareRegistry(key.entry(), listing, result, nullptr);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.added, 0u);

  // The last value's checksum planted first, "B" missing: only "B" is new,
  // although a forward search would jump past everything else.
  std::vector<std::string> planted = {sums[4], sums[0], sums[1], sums[3]};
  WriteLines(listing, planted);
  DeleteFileA(result.c_str());
  r = CompareRegistry(key.entry(), listing, result, nullptr);
  EXPECT_EQ(Lines(result), std::vector<std::string>{"[HKEY_CURRENT_USER\\" + texts[2]});

  // A line that is no checksum is skipped and counted.
  planted.push_back("garbage");
  planted.push_back(sums[2]);
  WriteLines(listing, planted);
  DeleteFileA(result.c_str());
  r = CompareRegistry(key.entry(), listing, result, nullptr);
  EXPECT_EQ(r.added, 0u);
  EXPECT_EQ(r.unreadable, 1u);
}

TEST(MonitorCompare, SystemFileLinesAreNewOnlyWhenHeldMoreOftenThanBefore) {
  struct Case { const char* what; const char* before; const char* now; std::vector<std::string> added; };
  // Lines are compared whole and case matters. A line is new only when it appears more often now
  // than before: path=1 appears twice now and once before, so one copy is added. Line ends are
  // ignored, and a final line without a line end is not compared.
  const Case cases[] = {
      {"identical", "a\r\nb\r\n", "a\r\nb\r\n", {}},
      {"reordered", "a\r\nb\r\nc\r\n", "c\r\na\r\nb\r\n", {}},
      {"line ends differ", "a\nb\n", "a\r\nb\r\n", {}},
      {"new line equal to one further down", "x\r\ny\r\nz\r\n", "y\r\nx\r\nz\r\n", {}},
      {"a second copy of a line", "path=1\r\nend\r\n", "path=1\r\nend\r\npath=1\r\n", {"path=1"}},
      {"insertions", "[a]\r\nk=1\r\n", "[a]\r\nnew=2\r\nk=1\r\n[b]\r\n", {"new=2", "[b]"}},
      {"case counts", "Load=\r\n", "load=\r\n", {"load="}},
      {"a last line without line end is not compared", "a\r\n", "a\r\nb", {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteTextFile(dir / "now.ini", c.now);
    WriteTextFile(dir / "before.pnt", c.before);
    DeleteFileA((dir / "out.chn").c_str());
    // The return value is the number of lines appended.
    EXPECT_EQ(AppendNewLines(dir / "now.ini", dir / "before.pnt", dir / "out.chn"), static_cast<long>(c.added.size()))
        << c.what;
    EXPECT_EQ(Lines(dir / "out.chn"), c.added) << c.what;
  }
  // A file the setup created has no snapshot copy: all its lines are new.
  DeleteFileA((dir / "out.chn").c_str());
  // With no snapshot copy, both lines are new and the result is 2.
  WriteTextFile(dir / "created.nt", "dos=high\r\nfiles=40\r\n");
  EXPECT_EQ(AppendNewLines(dir / "created.nt", dir / "none.pnt", dir / "out.chn"), 2);
  // A missing current file gives -1.
  EXPECT_EQ(AppendNewLines(dir / "none.ini", dir / "before.pnt", dir / "out.chn"), -1);
}

// Links are listed but never entered: neither a loop nor data elsewhere.
TEST(MonitorLinks, LinksAreListedButNeverEntered) {
  // One link points from inside the tree back to the root, another to a folder outside it.
  TempDir dir;
  const std::string root = dir / "Root", outside = dir / "Outside";
  uttest::MakeTree(root, {"Sub\\a.txt"});
  uttest::MakeTree(outside, {"Target\\t.txt", "Target\\More\\m.txt"});
  ASSERT_TRUE(uttest::MakeDirLink(root, root + "\\Sub\\loop"));
  ASSERT_TRUE(uttest::MakeDirLink(outside + "\\Target", root + "\\Link"));
  EXPECT_TRUE(Attributes(root + "\\Link") & FILE_ATTRIBUTE_REPARSE_POINT);

  std::vector<std::string> entries;
  // The walk lists the two links as entries but descends into neither: four entries, none from
  // Target or from a second pass through the root.
  EXPECT_TRUE(WalkFolderTree(root, [&](const std::string& p) { entries.push_back(p); }, nullptr));
  EXPECT_EQ(Sorted(entries), Sorted({root + "\\Sub", root + "\\Link", root + "\\Sub\\a.txt", root + "\\Sub\\loop"}));

  // A setup that makes a link to existing data adds the link only.
  const std::string data = dir / "data";
  MonitorConfig config;
  config.folders = {root};
  ASSERT_TRUE(TakeSnapshot(data, config, {}));
  // A link added after the snapshot is the only addition; Outside's contents behind it are not
  // listed.
  ASSERT_TRUE(uttest::MakeDirLink(outside, root + "\\Sub\\ToOutside"));
  ASSERT_TRUE(Analyse(data, config, {}));
  EXPECT_EQ(Lines(data + "\\Temp\\harddisk.dog"), std::vector<std::string>{root + "\\Sub\\ToOutside"});

  // After the links are removed, Outside must still hold exactly what was made, so no walk or
  // analysis changed data behind a link.
  for (const char* link : {"\\Sub\\loop", "\\Link", "\\Sub\\ToOutside"}) EXPECT_TRUE(uttest::RemoveDirLink(root + link));
  EXPECT_EQ(uttest::TreeListing(outside),
            (std::vector<std::string>{"\\Target", "\\Target\\More", "\\Target\\More\\m.txt", "\\Target\\t.txt"}));
}

// The installation folder (with the data folder and its records) is never an
// addition, whatever its name; a second analysis does not take the first
// record into the second.
TEST(MonitorAnalysis, ExcludesTheInstallationFolderByPath) {
  TempDir dir;
  // The data folder lies inside the excluded installation folder, so the snapshot's own files sit
  // in the walked tree.
  const std::string root = dir / "Drive", install = root + "\\Suite", data = install + "\\kelv\\data";
  uttest::MakeTree(root, {"Suite\\kelv\\data\\", "Other\\"});
  MonitorConfig config;
  config.folders = {root};
  config.excludedFolders = {install};
  ASSERT_TRUE(TakeSnapshot(data, config, {}));
  // The additions inside Suite are hidden, while "Suite Data" only shares a prefix of the name and
  // is reported along with its file.
  uttest::MakeTree(root, {"Other\\setup.dat", "Suite\\kelv\\undo\\u.reg", "Suite Data\\kept.txt"});
  ASSERT_TRUE(Analyse(data, config, {}));
  // "Suite Data" is not inside "Suite".
  EXPECT_EQ(Sorted(Lines(data + "\\Temp\\harddisk.dog")),
            Sorted({root + "\\Other\\setup.dat", root + "\\Suite Data", root + "\\Suite Data\\kept.txt"}));
  // The first result is kept as a record inside the data folder; the next analysis must not report
  // it as new.
  ASSERT_TRUE(MoveFileA((data + "\\Temp").c_str(), (data + "\\First - 1").c_str()));
  ASSERT_TRUE(Analyse(data, config, {}));
  for (const std::string& line : Lines(data + "\\Temp\\harddisk.dog")) EXPECT_FALSE(PathInside(line, install)) << line;

  // Besides the installation folder by path, the words of the suite's own
  // program names and the system's index and prefetch data are never
  // reported, in any case; a path merely near them is.
  const std::pair<const char*, bool> words[] = {
      {"C:\\Windows\\Prefetch\\X.pf", true},          {"C:\\Tools\\OMBRELL.ini", true},
      {"C:\\Tools\\Kelvane Data\\a.txt", true},       {"C:\\System Volume\\SystemIndex\\i", true},
      {"C:\\Tools\\kelv\\data\\Temp", false},       {"C:\\Tools\\Umbrella\\u.exe", false},
      {"C:\\Apps\\tool.exe", false}};
  // Each path is checked against an excluded folder that none of them lies in, so any result comes
  // from the name rules alone.
  for (const auto& [path, excluded] : words) EXPECT_EQ(IsExcludedPath(path, {"C:\\App"}), excluded) << path;
  // Excluded folders are matched without regard to case.
  EXPECT_TRUE(IsExcludedPath("C:\\Tools\\kelv\\data\\Temp", {"c:\\tools\\KELV"}));
  EXPECT_TRUE(IsExcludedRegistryText("Software\\Microsoft\\Windows\\ShellNoRoam\\Bags\\1\\"));
}

// Registry lines are never cut, however long the path text grows.
TEST(MonitorAnalysis, LongRegistryLinesStayWhole) {
  // The snapshot is taken while the scratch key is still empty, so everything created below is
  // new.
  TempDir dir;
  const std::string data = dir / "data";
  uttest::ScratchKey key("long");
  MonitorConfig config;
  config.registry = {key.entry()};
  ASSERT_TRUE(TakeSnapshot(data, config, {}));
  const std::string name(240, 'k');
  // Three 240-character key names and a 700-character value name make a value line of over 1400
  // characters.
  const std::string deep = key.path() + "\\" + name + "\\" + name + "\\" + name;
  const std::string valueName(700, 'v');
  // One level at a time, each below the handle of its parent.
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.path().c_str(), 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
  // Each level is created from the handle of the level above, and that parent handle is closed
  // once the call returns.
  for (int level = 0; level < 3; ++level) {
    HKEY child = nullptr;
    LONG r = RegCreateKeyExA(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr);
    RegCloseKey(parent);
    ASSERT_EQ(r, ERROR_SUCCESS) << level;
    parent = child;
  }
  ASSERT_EQ(RegSetValueExA(parent, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
  RegCloseKey(parent);
  ASSERT_TRUE(Analyse(data, config, {}));
  const std::vector<std::string> lines = Lines(data + "\\Temp\\registry.dog");
  // Four lines: three new keys and the one value.
  ASSERT_EQ(lines.size(), 4u);
  const std::string valueLine = "[HKEY_CURRENT_USER\\" + deep + "\\]" + valueName;
  EXPECT_GT(valueLine.size(), 1400u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), valueLine), lines.end());
}

// The host's file system behind Z: is never walked, as a drive or a folder.
TEST(MonitorWalk, NeverWalksTheHostDrive) {
  // Z: is refused both as a drive and as a folder on it.
  TempDir dir;
  MonitorConfig asDrive, asFolder;
  asDrive.drives = {'Z'};
  asFolder.folders = {"Z:\\tmp"};
  for (const MonitorConfig& config : {asDrive, asFolder}) {
    Problems problems;
    // Each refusal fails the snapshot, reports exactly one RefusedRoot problem and leaves no
    // snapshot file.
    EXPECT_FALSE(TakeSnapshot(dir / "data", config, problems.events()));
    ASSERT_EQ(problems.list.size(), 1u);
    EXPECT_EQ(problems.list[0].second, MonitorProblem::RefusedRoot);
    EXPECT_FALSE(HasAnySnapshotFile(dir / "data"));
  }
}
