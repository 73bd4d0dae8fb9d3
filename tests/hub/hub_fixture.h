#pragma once
// A copy of the staged installation folder under a path with blanks and "-u"
// in it ("...\my-utils dir\Ombrell Suite"), the records the stand-ins write,
// and a scratch registry key.
#include <windows.h>

#include <string>
#include <vector>

#include "support/testenv.h"

namespace hubtest {

// One line of a stand-in's record: event, process id and the fields after them.
struct RecordLine {
  std::string event;
  DWORD pid = 0;
  std::vector<std::string> fields;
};

std::vector<RecordLine> ReadRecord(const std::string& path);

inline constexpr const char* kScratchKey = "Software\\KelvaneTest\\hub";

class StagedSuite {
public:
  StagedSuite();
  ~StagedSuite();
  const std::string& dir() const { return dir_; }  // no trailing backslash
  std::string operator/(const std::string& rel) const { return dir_ + "\\" + rel; }
  bool ok() const { return ok_; }
  // Copies the windowed stand-in hrwb\harrowby.exe to `rel` and makes it use
  // `windowClass`, with the given exit delay.
  bool PlaceWindowStandIn(const std::string& rel, const char* windowClass, int exitDelayMs = 0);
  // Sets a key of the stand-in `baseName` in the standin.ini of folder `relFolder`.
  void SetStandIn(const std::string& relFolder, const char* baseName, const char* key, const std::string& value);

private:
  testenv::TempDir temp_;
  std::string dir_;
  bool ok_ = false;
};

// Asks every window of the class to close and waits up to 5 s for its process.
void CloseAll(const char* windowClass);

// Waits until `path` holds at least `count` lines with `event` (up to `ms`).
bool WaitForEvents(const std::string& path, const char* event, size_t count, DWORD ms = 10000);

// Deletes the scratch key with everything below it.
void DeleteScratchKey();

}  // namespace hubtest
