// Snapshot, a simulated setup, analysis, filing and uninstall, end to end on
// real folders and keys: everything the setup added goes, nothing else
// changes, and what the user saved later survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "support/testenv.h"
#include "uninstall/monitor.h"
#include "uninstall/record.h"
#include "uninstall/textlines.h"
#include "uninstall/uninstall_testutil.h"

using testenv::ReadTextFile;
using testenv::TempDir;
using testenv::WriteTextFile;
using namespace uninstall;

namespace {

// Every key and named value below a scratch key, with the values' data.
std::vector<std::string> RegistryState(const std::string& path) {
  std::vector<std::string> out;
  WalkRegistry(HKEY_CURRENT_USER, path + "\\", [&](const std::string& t) { out.push_back(t); },
               [&](const std::string& t, const std::string& v) {
                 HKEY key = nullptr;
                 char data[256] = {};
                 DWORD size = sizeof data - 1;
                 std::string keyPath = t.substr(0, t.size() - 1);
                 if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
                   RegQueryValueExA(key, v.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
                   RegCloseKey(key);
                 }
                 out.push_back(t + "]" + v + "=" + data);
               },
               nullptr);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(RoundTrip, UninstallRemovesExactlyWhatTheSetupAdded) {
  TempDir dir;
  const std::string drive = dir / "Drive", data = dir / "Suite\\kelv\\data", sys = dir / "sys";
  uttest::MakeTree(dir.path(), {"Suite\\kelv\\data\\", "Elsewhere\\photos\\p1.jpg"});
  uttest::MakeTree(drive, {"Program Files\\Common\\shared.dll", "Windows\\system32\\kernel.dll", "Users\\me\\doc.txt"});
  uttest::MakeTree(sys, {});
  WriteTextFile(sys + "\\win.ini", "[windows]\r\nload=\r\n");
  uttest::ScratchKey key("roundtrip");
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Run", "Existing", "old.exe");
  testenv::CreateKey(HKEY_CURRENT_USER, key.path() + "\\RunOnce");

  MonitorConfig config;
  config.folders = {drive};
  config.registry = {key.entry()};
  config.systemFiles = true;
  config.systemFileFolders = {sys};
  config.excludedFolders = {dir / "Suite"};
  const std::vector<std::string> treeBefore = uttest::TreeListing(drive);
  const std::vector<std::string> regBefore = RegistryState(key.path());
  const std::string iniBefore = ReadTextFile(sys + "\\win.ini");
  ASSERT_TRUE(TakeSnapshot(data, config, {}));

  // The setup: a new folder, a file in an existing folder, a link to data
  // outside, keys and values, a win.ini section.
  const std::string app = drive + "\\Program Files\\Fixture";
  uttest::MakeTree(drive, {"Program Files\\Fixture\\fixture.exe", "Program Files\\Fixture\\Docs\\readme.txt",
                           "Program Files\\Common\\fixture.dll"});
  ASSERT_TRUE(uttest::MakeDirLink(dir / "Elsewhere", app + "\\Photos"));
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Fixture\\Settings", "Path", app);
  testenv::SetText(HKEY_CURRENT_USER, key.path() + "\\Run", "Fixture", app + "\\fixture.exe");
  WriteTextFile(sys + "\\win.ini", "[windows]\r\nload=\r\n[Fixture]\r\nrun=1\r\n");

  ASSERT_TRUE(Analyse(data, config, {}));
  std::string record;
  ASSERT_EQ(FileAnalysis(data, "fixture-setup", &record), FileOutcome::Filed);
  RecordLists lists = LoadRecordLists(record);
  EXPECT_EQ(lists.files, (std::vector<std::string>{drive + "\\Program Files\\Common\\fixture.dll", app,
                                                   app + "\\Docs", app + "\\Docs\\readme.txt",
                                                   app + "\\fixture.exe", app + "\\Photos"}));
  const std::string k = "[HKEY_CURRENT_USER\\" + key.path() + "\\";
  EXPECT_EQ(lists.registry, (std::vector<std::string>{k + "Fixture\\]", k + "Fixture\\Settings\\]",
                                                      k + "Fixture\\Settings\\]Path", k + "Run\\]Fixture"}));
  EXPECT_EQ(lists.winIni, (std::vector<std::string>{"[Fixture]", "run=1"}));

  // The user saves a file into the installed folder after the analysis.
  WriteTextFile(app + "\\Docs\\my notes.txt", "mine");

  uttest::RecordingRemover remover;
  UninstallOptions options;
  options.systemFileFolders = {sys};
  options.backupFolder = dir / "undo";
  options.confirmRestore = [](const std::string&) { return true; };
  RecordRemains remains;
  EXPECT_FALSE(UninstallRecord(record, remover, options, {}, &remains));

  // What is left: the user's file keeps its folders; the link, when this
  // system cannot remove it as a link, stays as it is.
  std::vector<std::string> expectedLeft = {app, app + "\\Docs"};
  if (uninstall::PathExists(app + "\\Photos")) expectedLeft.push_back(app + "\\Photos");
  std::sort(remains.files.begin(), remains.files.end());
  std::sort(expectedLeft.begin(), expectedLeft.end());
  EXPECT_EQ(remains.files, expectedLeft);
  EXPECT_TRUE(remains.registry.empty());
  EXPECT_EQ(ReadTextFile(app + "\\Docs\\my notes.txt"), "mine");
  EXPECT_EQ(uttest::TreeListing(dir / "Elsewhere"), (std::vector<std::string>{"\\photos", "\\photos\\p1.jpg"}));
  EXPECT_EQ(RegistryState(key.path()), regBefore);
  EXPECT_EQ(ReadTextFile(sys + "\\win.ini"), iniBefore);
  EXPECT_TRUE(uninstall::PathExists(record + "\\harddisk.dog"));

  // Once the user's file and the link are gone, the rest goes with the record.
  DeleteFileA((app + "\\Docs\\my notes.txt").c_str());
  if (uninstall::PathExists(app + "\\Photos")) uttest::RemoveDirLink(app + "\\Photos");
  EXPECT_TRUE(UninstallRecord(record, remover, options, {}));
  EXPECT_FALSE(uninstall::PathExists(record));
  EXPECT_EQ(uttest::TreeListing(drive), treeBefore);
  EXPECT_EQ(uttest::TreeListing(dir / "Elsewhere"), (std::vector<std::string>{"\\photos", "\\photos\\p1.jpg"}));
  // The snapshot stays for another analysis; no record remains.
  EXPECT_TRUE(HasSnapshotListing(data));
  EXPECT_TRUE(ListRecords(data).empty());
}

TEST(RoundTrip, AStoppedSnapshotLeavesNoSnapshot) {
  TempDir dir;
  uttest::MakeTree(dir / "A", {"a.txt"});
  uttest::MakeTree(dir / "B", {"b.txt"});
  MonitorConfig config;
  config.folders = {dir / "A", dir / "B"};
  std::atomic<bool> stop{false};
  MonitorEvents events;
  events.stop = &stop;
  events.onStep = [&](const std::string& item) {
    if (item == dir / "B") stop = true;
  };
  EXPECT_FALSE(TakeSnapshot(dir / "data", config, events));
  EXPECT_FALSE(HasAnySnapshotFile(dir / "data"));
}
