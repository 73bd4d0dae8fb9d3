// Removal of finds: each mode, items changed after the search, folders that
// gained content, locked files, links, and the move folder's collisions.
#include <gtest/gtest.h>

#include "scanfiles/fixture.h"
#include "scanfiles/remove_engine.h"
#include "scanfiles/scan_engine.h"

using namespace scanfiles;
using sftest::Recorder;
using sftest::Tree;

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The finds of one junk folder, as the search gives them.
std::vector<Find> SearchJunk(const std::string& folder) {
  SearchSettings s;
  s.junkFolders = true;
  s.junk = {{folder, "junk", true}};
  Recorder rec;
  RunSearch(s, rec, nullptr);
  return rec.finds;
}

size_t IndexOf(const std::vector<Find>& finds, const std::string& path) {
  for (size_t i = 0; i < finds.size(); ++i)
    if (finds[i].path == path) return i;
  return finds.size();
}

}  // namespace

TEST(Remove, EveryModeRemovesWhatWasFound) {
  for (RemoveMode mode : {RemoveMode::RecycleBin, RemoveMode::Delete, RemoveMode::MoveToFolder}) {
    Tree t;
    t.File("junk\\a.tmp", "aa");
    t.File("junk\\sub\\c.tmp", "ccc");
    t.Dir("junk\\empty");
    std::string dest = t.Dir("moved");
    std::vector<Find> finds = SearchJunk(t / "junk");
    ASSERT_EQ(finds.size(), 4u);
    std::vector<size_t> seen;
    RemoveSummary r = RemoveFinds(finds, mode, dest, [&](size_t i, Outcome) { seen.push_back(i); },
                                  nullptr);
    EXPECT_EQ(r.status, RemoveStatus::Done);
    EXPECT_EQ(r.removed, 4u) << static_cast<int>(mode);
    EXPECT_EQ(r.skipped + r.failed, 0u);
    EXPECT_EQ(r.bytesRemoved, 5u);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(Exists(t / "junk"));  // the junk folder itself stays
    EXPECT_FALSE(Exists(t / "junk\\a.tmp"));
    EXPECT_FALSE(Exists(t / "junk\\sub"));
    EXPECT_FALSE(Exists(t / "junk\\empty"));
    if (mode == RemoveMode::MoveToFolder) {
      EXPECT_EQ(testenv::ReadTextFile(dest + "\\a.tmp"), "aa");
      EXPECT_EQ(testenv::ReadTextFile(dest + "\\c.tmp"), "ccc");
      EXPECT_TRUE(Exists(dest + "\\sub"));
      EXPECT_TRUE(Exists(dest + "\\empty"));
    }
  }
}

// A name already in the move folder is kept; the moved file takes a free name.
TEST(Remove, MoveKeepsBothOnNameCollision) {
  Tree t;
  std::string dest = t.Dir("moved");
  t.File("moved\\a.tmp", "old");
  t.File("moved\\a (2).tmp", "older");
  std::string found = t.File("junk\\a.tmp", "new");
  RemoveSummary r = RemoveFinds({sftest::FindOf(found)}, RemoveMode::MoveToFolder, dest, {}, nullptr);
  EXPECT_EQ(r.removed, 1u);
  EXPECT_EQ(testenv::ReadTextFile(dest + "\\a.tmp"), "old");
  EXPECT_EQ(testenv::ReadTextFile(dest + "\\a (2).tmp"), "older");
  EXPECT_EQ(testenv::ReadTextFile(dest + "\\a (3).tmp"), "new");
  EXPECT_FALSE(Exists(found));
}

// Without a move folder, or with one that does not exist, nothing is touched
// and every row stays.
TEST(Remove, MoveWithoutFolderChangesNothing) {
  Tree t;
  std::string found = t.File("junk\\a.tmp");
  for (const std::string& folder : {std::string(), t / "missing", found}) {
    RemoveSummary r = RemoveFinds({sftest::FindOf(found)}, RemoveMode::MoveToFolder, folder, {}, nullptr);
    EXPECT_EQ(r.status, RemoveStatus::NoMoveFolder) << folder;
    EXPECT_EQ(r.removed + r.skipped + r.failed, 0u);
    EXPECT_EQ(r.outcomes[0], Outcome::NotTried);
    EXPECT_TRUE(Exists(found));
    EXPECT_FALSE(Exists(t / "missing"));
  }
  RemoveSummary none = RemoveFinds({sftest::FindOf(found)}, RemoveMode::None, "", {}, nullptr);
  EXPECT_EQ(none.status, RemoveStatus::NoOperation);
  EXPECT_TRUE(Exists(found));
}

// Anything that changed since the search keeps its row and its content:
// a file rewritten, a file with a new time, a file replaced by a folder,
// a folder that gained a file, a file in use.
TEST(Remove, ChangedSinceTheSearchIsKept) {
  for (RemoveMode mode : {RemoveMode::RecycleBin, RemoveMode::Delete}) {
    Tree t;
    t.File("junk\\grown.tmp", "1");
    t.File("junk\\touched.tmp", "1");
    t.File("junk\\replaced.tmp", "1");
    t.File("junk\\locked.tmp", "1");
    t.File("junk\\same.tmp", "1");
    t.Dir("junk\\gained");
    t.Dir("junk\\stays\\empty");
    std::vector<Find> finds = SearchJunk(t / "junk");
    ASSERT_EQ(finds.size(), 8u);

    testenv::WriteTextFile(t / "junk\\grown.tmp", "12");
    {
      HANDLE h = CreateFileA((t / "junk\\touched.tmp").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      FILETIME old = {0x12345678, 0x01c00000};
      SetFileTime(h, nullptr, nullptr, &old);
      CloseHandle(h);
    }
    DeleteFileA((t / "junk\\replaced.tmp").c_str());
    t.File("junk\\replaced.tmp\\inside.txt", "keep me");
    t.File("junk\\gained\\new.txt", "keep me too");
    HANDLE locked = CreateFileA((t / "junk\\locked.tmp").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);

    RemoveSummary r = RemoveFinds(finds, mode, "", {}, nullptr);
    CloseHandle(locked);

    auto outcome = [&](const char* rel) {
      std::string path = t / rel;
      size_t i = IndexOf(finds, path);
      return i < finds.size() ? r.outcomes[i] : Outcome::NotTried;
    };
    EXPECT_EQ(outcome("junk\\grown.tmp"), Outcome::Skipped);
    EXPECT_EQ(outcome("junk\\touched.tmp"), Outcome::Skipped);
    EXPECT_EQ(outcome("junk\\replaced.tmp"), Outcome::Skipped);
    EXPECT_EQ(outcome("junk\\locked.tmp"), Outcome::Failed);
    EXPECT_EQ(outcome("junk\\same.tmp"), Outcome::Removed);
    EXPECT_EQ(outcome("junk\\gained\\"), Outcome::Skipped);
    EXPECT_EQ(outcome("junk\\stays\\empty\\"), Outcome::Removed);
    EXPECT_EQ(outcome("junk\\stays\\"), Outcome::Removed);
    EXPECT_EQ(r.removed, 3u);
    EXPECT_EQ(r.skipped, 4u);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_EQ(testenv::ReadTextFile(t / "junk\\grown.tmp"), "12");
    EXPECT_TRUE(Exists(t / "junk\\touched.tmp"));
    EXPECT_EQ(testenv::ReadTextFile(t / "junk\\replaced.tmp\\inside.txt"), "keep me");
    EXPECT_EQ(testenv::ReadTextFile(t / "junk\\gained\\new.txt"), "keep me too");
    EXPECT_TRUE(Exists(t / "junk\\locked.tmp"));
    EXPECT_FALSE(Exists(t / "junk\\same.tmp"));
  }
}

// Folder rows go after the files, deepest first, so nested empty folders all
// go while a folder listed before its children would not be empty yet.
TEST(Remove, FoldersAfterFilesDeepestFirst) {
  Tree t;
  t.File("junk\\x\\f.tmp");
  t.Dir("junk\\x\\y\\z");
  std::vector<Find> finds = SearchJunk(t / "junk");
  ASSERT_EQ(finds.size(), 4u);
  std::vector<std::string> order;
  RemoveSummary r = RemoveFinds(finds, RemoveMode::Delete, "",
                                [&](size_t i, Outcome) { order.push_back(finds[i].path); }, nullptr);
  EXPECT_EQ(r.removed, 4u);
  EXPECT_EQ(order, (std::vector<std::string>{t / "junk\\x\\f.tmp", t / "junk\\x\\y\\z\\",
                                             t / "junk\\x\\y\\", t / "junk\\x\\"}));
  EXPECT_FALSE(Exists(t / "junk\\x"));
}

// A link handed in as a find is never removed, and what it points at stays.
TEST(Remove, NeverThroughReparsePoints) {
  std::string tree = std::string(sftest::kLinks) + "\\tree";
  ASSERT_TRUE(Exists(tree + "\\out"));
  Find link;
  link.path = tree + "\\out\\";
  link.isFolder = true;
  Find loop = link;
  loop.path = tree + "\\loop";
  Find emptyLink = link;  // a link to an empty folder looks empty through the link
  emptyLink.path = tree + "\\emptylink";
  // A file reached through a link, with its true size and time.
  Find through = sftest::FindOf(tree + "\\out\\secret.tmp");
  ASSERT_FALSE(through.isFolder);
  for (RemoveMode mode : {RemoveMode::RecycleBin, RemoveMode::Delete, RemoveMode::MoveToFolder}) {
    RemoveSummary r = RemoveFinds({link, loop, emptyLink, through}, mode, std::string(sftest::kLinks),
                                  {}, nullptr);
    EXPECT_EQ(r.refused, 4u);
    EXPECT_EQ(r.reasons, (std::vector<PathRefusal>{PathRefusal::Link, PathRefusal::Link, PathRefusal::Link,
                                                    PathRefusal::OutsideTree}));
    EXPECT_TRUE(Exists(tree + "\\out"));
    EXPECT_TRUE(Exists(tree + "\\emptylink"));
    EXPECT_TRUE(Exists(std::string(sftest::kLinks) + "\\outside\\secret.tmp"));
    EXPECT_TRUE(Exists(std::string(sftest::kLinks) + "\\outside\\emptyout"));
  }
}

TEST(Remove, StopLeavesTheRestUntouched) {
  Tree t;
  std::string a = t.File("a.tmp");
  std::string b = t.File("b.tmp");
  std::atomic<bool> stop{false};
  RemoveSummary r = RemoveFinds({sftest::FindOf(a), sftest::FindOf(b)}, RemoveMode::Delete, "",
                                [&](size_t, Outcome) { stop = true; }, &stop);
  EXPECT_EQ(r.status, RemoveStatus::Stopped);
  EXPECT_EQ(r.removed, 1u);
  EXPECT_EQ(r.outcomes[1], Outcome::NotTried);
  EXPECT_TRUE(Exists(b));
}
