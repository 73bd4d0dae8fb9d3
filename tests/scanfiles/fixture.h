#pragma once
// Folder trees for the Scan Files engine tests, made in the prefix's temporary
// folder, and a sink that records what a search reports.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "scanfiles/scan_engine.h"
#include "support/testenv.h"

namespace sftest {

// A temporary folder with helpers that make files and folders by relative path.
class Tree {
public:
  const std::string& root() const { return dir_.path(); }
  std::string operator/(const std::string& rel) const { return dir_ / rel; }
  // Makes the file (and its folders) with `content`; returns its full path.
  std::string File(const std::string& rel, const std::string& content = "x");
  // Makes the folder and its parents; returns its full path.
  std::string Dir(const std::string& rel);

private:
  testenv::TempDir dir_;
};

// Makes a file or folder whose path may exceed MAX_PATH; false on failure.
bool MakeLongFile(const std::string& path);
bool MakeLongDir(const std::string& path);
// Removes a file or an empty folder whose path may exceed MAX_PATH.
void RemoveLong(const std::string& path, bool folder);

// A find for an existing path with its current size and time, as the search
// would have made it.
scanfiles::Find FindOf(const std::string& path);

// The folder the host planted links in (see make_links.sh).
inline const char kLinks[] = "C:\\sflinks";

// Records every find, in order.
class Recorder : public scanfiles::SearchSink {
public:
  void OnFind(const scanfiles::Find& find) override { finds.push_back(find); }
  void OnJunkFolderSkipped(const scanfiles::SkippedJunkFolder& s) override { skipped.push_back(s); }
  // (path, reason) pairs, sorted, for comparison with an expected list.
  std::vector<std::pair<std::string, std::string>> Sorted() const;
  std::vector<scanfiles::Find> finds;
  std::vector<scanfiles::SkippedJunkFolder> skipped;
};

using Rows = std::vector<std::pair<std::string, std::string>>;
Rows SortedRows(Rows rows);

}  // namespace sftest
