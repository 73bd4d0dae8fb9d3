// Removal of items that are not what their path says, through both removal
// engines: Scan Files' removal of finds and the uninstaller's removal of a
// record's files. One table: a file link out of the tree, a folder link, a
// file reached through a folder link, a "\\?\" path to a system folder, the
// same folder through a second drive letter, names the system lists but
// cannot open, and a plain file that must go. For each, both engines keep what
// they must keep and count it with its reason. The links and odd names are
// planted from the host (make_tree.sh); the second drive letter is made here.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "scanfiles/remove_engine.h"
#include "scanfiles/scan_engine.h"
#include "support/testenv.h"
#include "ui/file_identity.h"
#include "uninstall/record.h"
#include "uninstall/textlines.h"
#include "uninstall/uninstall_testutil.h"

using scanfiles::Outcome;
using testenv::ReadTextFile;

namespace {

const std::string kBase = "C:\\rmtable";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder lists an entry of exactly this name (names the calls cannot open).
bool Listed(const std::string& folder, const std::string& name) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do found = found || name == data.cFileName;
  while (FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

std::string ShellFolder(int csidl) {
  char buffer[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

// A second drive letter for the prefix's C: drive, made on the host for the
// life of the object (Wine cannot define one itself).
class SecondDrive {
public:
  explicit SecondDrive(char letter) : letter_(letter) {
    std::string drive = uttest::HostPath("C:\\");
    while (!drive.empty() && drive.back() == '/') drive.pop_back();
    if (drive.empty()) return;
    // Wine names C:\ through its drive link, ".../dosdevices/c:": the new
    // letter goes beside it.
    device_ = drive.substr(0, drive.rfind('/')) + "/" + static_cast<char>(letter | 0x20) + ":";
    // -n: a link left over is replaced, never followed. The host's programs
    // may end after Wine says so: the drive is awaited, and the destructor
    // waits until it is gone.
    uttest::RunOnHost("/bin/ln -sfn \"" + drive + "\" \"" + device_ + "\"");
    ok_ = testenv::WaitFor([&] { return Exists(root() + "windows"); }, 10000);
  }
  ~SecondDrive() { Remove(); }
  bool ok() const { return ok_; }
  std::string root() const { return std::string(1, letter_) + ":\\"; }
  // The same path on this drive.
  std::string On(const std::string& path) const { return std::string(1, letter_) + path.substr(1); }

private:
  void Remove() {
    if (device_.empty()) return;
    uttest::RunOnHost("/bin/rm -f \"" + device_ + "\"");
    testenv::WaitFor([&] { return !Exists(root() + "windows"); }, 10000);
  }
  char letter_;
  std::string device_;
  bool ok_ = false;
};

struct Case {
  const char* what;
  std::string row;    // relative to the engine's tree when it starts with "\", else as it is
  bool folder;
  std::string root;   // the tree Scan Files searched; empty: the engine's tree
  PathRefusal why;    // what both engines say (None: the item goes)
  Outcome scan;       // Scan Files' outcome
  std::vector<std::string> kept;  // relative to the engine's tree when they start with "\"
};

std::string Resolve(const std::string& path, const std::string& tree) { return path[0] == '\\' && path[1] != '\\' ? tree + path : path; }

std::vector<Case> Cases(const SecondDrive& k) {
  const std::string documents = ShellFolder(CSIDL_PERSONAL), profile = ShellFolder(CSIDL_PROFILE);
  return {
      {"a file link out of the tree", "\\filelink.tmp", false, "", PathRefusal::Link, Outcome::Refused,
       {"\\filelink.tmp", kBase + "\\outside\\secret.tmp"}},
      {"a folder link", "\\dirlink\\", true, "", PathRefusal::Link, Outcome::Refused,
       {"\\dirlink", kBase + "\\outside\\inner\\keep.txt"}},
      {"a file through a folder link", "\\dirlink\\secret.tmp", false, "", PathRefusal::OutsideTree,
       Outcome::Refused, {kBase + "\\outside\\secret.tmp"}},
      {"a \\\\?\\ path to a system folder", "\\\\?\\" + documents + "\\", true, "\\\\?\\" + profile,
       PathRefusal::SystemFolder, Outcome::Refused, {documents}},
      {"the same folder through a second drive letter", k.On(documents) + "\\", true, k.On(profile),
       PathRefusal::SystemFolder, Outcome::Refused, {documents}},
      {"a trailing-dot name", "\\trail.", false, "", PathRefusal::CannotOpen, Outcome::Skipped, {"\\trail"}},
      {"a trailing-space name", "\\space ", false, "", PathRefusal::CannotOpen, Outcome::Skipped, {}},
      {"a name with a question mark", "\\q?x", false, "", PathRefusal::CannotOpen, Outcome::Skipped, {}},
      {"a plain file", "\\plain.tmp", false, "", PathRefusal::None, Outcome::Removed, {}},
  };
}

// What is left of a case after an engine ran: the kept paths with their
// content, the odd names still listed, the plain file gone.
void ExpectKept(const Case& c, const std::string& tree, const char* engine) {
  for (const std::string& kept : c.kept) EXPECT_TRUE(Exists(Resolve(kept, tree))) << engine << ": " << c.what << ": " << kept;
  if (c.why == PathRefusal::CannotOpen) {
    EXPECT_TRUE(Listed(tree, c.row.substr(1))) << engine << ": " << c.what;
  }
  if (c.why == PathRefusal::None) {
    EXPECT_FALSE(Exists(tree + c.row)) << engine << ": " << c.what;
  }
}

class RemovalTable : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(kBase + "\\scan\\filelink.tmp")) << "make_tree.sh plants the tree";
    ASSERT_TRUE(drive_.ok()) << "the second drive letter";
  }
  SecondDrive drive_{'K'};
};

}  // namespace

TEST_F(RemovalTable, ScanFilesKeepsAndCountsWhatIsNotWhatItsPathSays) {
  const std::string tree = kBase + "\\scan";
  // The search itself takes the file link for a plain file, as Wine shows it.
  scanfiles::SearchSettings search;
  search.junkFolders = true;
  search.junk = {{tree, "junk", true}};
  struct Finds : scanfiles::SearchSink {
    void OnFind(const scanfiles::Find& f) override { paths.push_back(f.path); }
    std::vector<std::string> paths;
  } finds;
  scanfiles::RunSearch(search, finds, nullptr);
  EXPECT_NE(std::find(finds.paths.begin(), finds.paths.end(), tree + "\\filelink.tmp"), finds.paths.end());

  const std::vector<Case> cases = Cases(drive_);
  std::vector<scanfiles::Find> items;
  for (const Case& c : cases) {
    scanfiles::Find item;
    item.path = Resolve(c.row, tree);
    item.isFolder = c.folder;
    item.root = c.root.empty() ? tree + "\\" : c.root;
    item.stage = scanfiles::Stage::JunkFolders;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!c.folder && GetFileAttributesExA(item.path.c_str(), GetFileExInfoStandard, &data)) {
      item.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      item.lastWrite = data.ftLastWriteTime;
    }
    items.push_back(item);
  }
  scanfiles::RemoveSummary r = scanfiles::RemoveFinds(items, scanfiles::RemoveMode::Delete, "", {}, nullptr);
  size_t refused = 0, skipped = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(r.outcomes[i], c.scan) << c.what;
    EXPECT_EQ(r.reasons[i], c.why) << c.what;
    refused += c.scan == Outcome::Refused;
    skipped += c.scan == Outcome::Skipped;
    ExpectKept(c, tree, "Scan Files");
  }
  EXPECT_EQ(r.refused, refused);
  EXPECT_EQ(r.skipped, skipped);
  EXPECT_EQ(r.removed, 1u);
  EXPECT_EQ(ReadTextFile(kBase + "\\outside\\secret.tmp"), "secret\n");
  EXPECT_EQ(ReadTextFile(tree + "\\trail"), "decoy\n");  // "trail." trimmed would have named it
}

TEST_F(RemovalTable, TheUninstallerKeepsAndCountsWhatIsNotWhatItsPathSays) {
  const std::string tree = kBase + "\\uninstall";
  testenv::TempDir dir;
  const std::string record = dir / "Setup - 1";
  CreateDirectoryA(record.c_str(), nullptr);
  const std::vector<Case> cases = Cases(drive_);
  std::vector<std::string> rows;
  for (const Case& c : cases) rows.push_back(Resolve(c.row, tree));
  uninstall::WriteLines(record + "\\harddisk.dog", rows);

  std::vector<std::string> recycled;
  uninstall::UninstallOptions options;
  options.recycle = [&](const std::string& path) {
    recycled.push_back(path);
    return DeleteFileA(path.c_str()) != 0;
  };
  uttest::RecordingRemover remover;
  uninstall::RecordRemains remains;
  EXPECT_FALSE(uninstall::UninstallRecord(record, remover, options, {}, &remains));
  EXPECT_EQ(recycled, std::vector<std::string>{tree + "\\plain.tmp"});

  std::map<std::string, PathRefusal> refused(remains.refused.begin(), remains.refused.end());
  std::vector<std::string> kept;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    auto it = refused.find(rows[i]);
    EXPECT_EQ(it == refused.end() ? PathRefusal::None : it->second, c.why) << c.what;
    if (c.why != PathRefusal::None) kept.push_back(rows[i]);
    ExpectKept(c, tree, "uninstaller");
  }
  // The record keeps exactly the refused rows; nothing was dropped as "already gone".
  std::vector<std::string> left;
  uninstall::ReadLines(record + "\\harddisk.dog", left);
  std::sort(left.begin(), left.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
  EXPECT_EQ(ReadTextFile(kBase + "\\outside\\secret.tmp"), "secret\n");
  EXPECT_EQ(ReadTextFile(tree + "\\trail"), "decoy\n");
}

// The junk-folder refusal compares by identity: "\\?\" and a second drive
// letter do not make the user's documents a junk folder.
TEST_F(RemovalTable, JunkFoldersAreComparedByIdentity) {
  const std::string documents = ShellFolder(CSIDL_PERSONAL);
  const std::string file = documents + "\\letter.txt";
  ASSERT_TRUE(testenv::WriteTextFile(file, "mine"));
  const std::vector<std::string> spellings = {"\\\\?\\" + documents, drive_.On(documents), drive_.On(documents) + "\\",
                                              "\\\\?\\" + drive_.On(documents), drive_.root()};
  for (const std::string& spelling : spellings) {
    EXPECT_NE(scanfiles::CheckJunkFolder(spelling), scanfiles::JunkRefusal::None) << spelling;
    scanfiles::SearchSettings search;
    search.junkFolders = true;
    search.junk = {{spelling, "junk", true}};
    scanfiles::SearchSink none;
    scanfiles::SearchResult r = scanfiles::RunSearch(search, none, nullptr);
    EXPECT_EQ(r.finds, 0u) << spelling;
    EXPECT_EQ(r.skippedJunkFolders.size(), 1u) << spelling;
  }
  EXPECT_TRUE(IsSystemFolder(drive_.On(documents)));
  EXPECT_TRUE(IsOrHoldsSystemFolder("\\\\?\\" + ShellFolder(CSIDL_PROFILE)));
  EXPECT_TRUE(IsInsideWindowsFolder(drive_.On(ShellFolder(CSIDL_SYSTEM)) + "\\x.dll"));
  EXPECT_FALSE(IsOrHoldsSystemFolder(kBase + "\\scan"));
  EXPECT_EQ(ReadTextFile(file), "mine");
  DeleteFileA(file.c_str());
}
