// Launching the suite's programs from a copy of the staged installation
// folder: the windowed stand-ins run for real and record how they were
// started and asked to end.
#include "hub/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hub/hub_fixture.h"
#include "support/testenv.h"

namespace {

using hubtest::ReadRecord;
using hubtest::RecordLine;

// Index of the first line with `event` (and `pid` when non-zero), or -1.
int Find(const std::vector<RecordLine>& lines, const std::string& event, DWORD pid = 0,
         const std::string& field = std::string()) {
  // A zero pid and an empty field each match any line, so Find(lines, "message", 1234, "WM_CLOSE")
  // returns the first message line from process 1234 whose fields include exactly "WM_CLOSE".
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].event == event && (!pid || lines[i].pid == pid) &&
        (field.empty() || std::find(lines[i].fields.begin(), lines[i].fields.end(), field) != lines[i].fields.end()))
      return static_cast<int>(i);
  // Returning -1 lets the tests assert that an event is absent with EXPECT_LT(..., 0).
  return -1;
}

// Pids are kept in record order, so [0] is the first instance started and [1] the one that
// replaced it.
std::vector<DWORD> StartedPids(const std::vector<RecordLine>& lines) {
  std::vector<DWORD> pids;
  for (const RecordLine& line : lines)
    if (line.event == "start") pids.push_back(line.pid);
  return pids;
}

class LaunchTest : public ::testing::Test {
protected:
  // An ASSERT in SetUp ends the test before its body runs if the staged copy could not be made.
  void SetUp() override { ASSERT_TRUE(suite_.ok()); }
  void TearDown() override {
    // Closes windows of the classes of programs 0 to 4 so that an instance left running cannot be
    // found as the previous instance by the next test.
    for (int i = 0; i < 5; ++i) hubtest::CloseAll(hub::ProgramAt(i)->windowClass);
  }
  hubtest::StagedSuite suite_;
};

TEST(SuitePrograms, TableOfPathsClassesAndPages) {
  // Indices outside 0 to 4 give nullptr rather than reading past the table.
  ASSERT_EQ(hub::ProgramAt(5), nullptr);
  ASSERT_EQ(hub::ProgramAt(-1), nullptr);
  EXPECT_STREQ(hub::ProgramAt(0)->relativePath, "kelv\\kelvane.exe");
  EXPECT_TRUE(hub::ProgramAt(0)->ownProgram);
  EXPECT_STREQ(hub::ProgramAt(3)->windowClass, "Lumbra");
  EXPECT_STREQ(hub::ProgramAt(3)->pages[4], "6");
  EXPECT_STREQ(hub::ProgramAt(4)->pages[0], "1");
  for (int i : {1, 2, 4}) EXPECT_FALSE(hub::ProgramAt(i)->ownProgram);
  EXPECT_STREQ(hub::TrayProgram().relativePath, "tdmk\\traylet.exe");
}

// Each outside stand-in is staged where the hub looks for it and opens a
// window of the class the hub recognises it by.
TEST_F(LaunchTest, OutsideStandInsStartOnTheirPages) {
  for (int i : {1, 2, 4}) {
    const hub::SuiteProgram& program = *hub::ProgramAt(i);
    hub::LaunchOutcome outcome = hub::LaunchProgram(program, suite_.dir(), program.pages[2]);
    EXPECT_TRUE(outcome.started) << program.relativePath;
    EXPECT_EQ(outcome.previous, hub::PreviousInstance::None);
    EXPECT_TRUE(testenv::WaitFor([&] { return FindWindowA(program.windowClass, nullptr) != nullptr; }, 10000))
        << program.windowClass;
    std::string exe = suite_ / program.relativePath;
    // Drops the four characters of ".exe" and appends the record suffix, so
    // "...\hrwb\harrowby.exe" gives "...\hrwb\harrowby.standin.txt".
    std::string record = exe.substr(0, exe.size() - 4) + ".standin.txt";
    auto lines = ReadRecord(record);
    int start = Find(lines, "start");
    ASSERT_GE(start, 0) << record;
    ASSERT_EQ(lines[start].fields.size(), 2u);
    // The first recorded field is the working folder, compared case-insensitively with the exe's
    // folder; the second is the page argument.
    EXPECT_EQ(_stricmp(lines[start].fields[0].c_str(), exe.substr(0, exe.find_last_of('\\')).c_str()), 0);
    EXPECT_EQ(lines[start].fields[1], program.pages[2]);
  }
}

TEST_F(LaunchTest, OutsideProgramIsSignalledTheWayItExpects) {
  const hub::SuiteProgram& harrowby = *hub::ProgramAt(1);
  std::string record = suite_ / "hrwb\\harrowby.standin.txt";
  ASSERT_TRUE(hub::LaunchProgram(harrowby, suite_.dir(), "3").started);
  // Waiting for the window makes sure the second launch finds a running instance to signal.
  ASSERT_TRUE(testenv::WaitFor([&] { return FindWindowA(harrowby.windowClass, nullptr) != nullptr; }, 10000));

  hub::LaunchOutcome outcome = hub::LaunchProgram(harrowby, suite_.dir(), "1");
  EXPECT_EQ(outcome.previous, hub::PreviousInstance::Signalled);
  EXPECT_TRUE(outcome.started);
  ASSERT_TRUE(hubtest::WaitForEvents(record, "start", 2));
  ASSERT_TRUE(hubtest::WaitForEvents(record, "exit", 1));
  auto lines = ReadRecord(record);
  DWORD first = StartedPids(lines)[0];
  // The outside program's old instance got WM_DESTROY and WM_QUIT but no WM_CLOSE, which is how it
  // expects to be asked to end.
  EXPECT_GE(Find(lines, "message", first, "WM_DESTROY"), 0);
  EXPECT_GE(Find(lines, "message", first, "WM_QUIT"), 0);
  EXPECT_LT(Find(lines, "message", first, "WM_CLOSE"), 0);
  // The replacement instance was started on the page given to the second launch.
  EXPECT_EQ(lines[Find(lines, "start", StartedPids(lines)[1])].fields[1], "1");
}

// A suite program is asked to close and has ended before the new instance
// starts, even when it takes its time.
TEST_F(LaunchTest, SuiteProgramIsClosedAndAwaitedBeforeTheNewOneStarts) {
  ASSERT_TRUE(suite_.PlaceWindowStandIn("kelv\\kelvane.exe", "KelvaneWndClass", 1500));
  const hub::SuiteProgram& kelvane = *hub::ProgramAt(0);
  std::string record = suite_ / "kelv\\kelvane.standin.txt";
  ASSERT_TRUE(hub::LaunchProgram(kelvane, suite_.dir(), "1").started);
  ASSERT_TRUE(testenv::WaitFor([&] { return FindWindowA(kelvane.windowClass, nullptr) != nullptr; }, 10000));

  hub::LaunchOutcome outcome = hub::LaunchProgram(kelvane, suite_.dir(), "4");
  EXPECT_EQ(outcome.previous, hub::PreviousInstance::Ended);
  EXPECT_TRUE(outcome.started);
  ASSERT_TRUE(hubtest::WaitForEvents(record, "start", 2));
  auto lines = ReadRecord(record);
  std::vector<DWORD> pids = StartedPids(lines);
  ASSERT_EQ(pids.size(), 2u);
  // Indices into the record give the order of events: the close and exit of the first pid must
  // come before the start of the second.
  int closed = Find(lines, "message", pids[0], "WM_CLOSE");
  int ended = Find(lines, "exit", pids[0]);
  int restarted = Find(lines, "start", pids[1]);
  EXPECT_GE(closed, 0);
  // Unlike the outside program, a suite program is sent WM_CLOSE and must not be destroyed
  // directly.
  EXPECT_LT(Find(lines, "message", pids[0], "WM_DESTROY"), 0) << "destroyed instead of closed";
  ASSERT_GE(ended, 0);
  EXPECT_LT(ended, restarted);
  EXPECT_EQ(lines[restarted].fields[1], "4");
}

TEST_F(LaunchTest, ASuiteProgramThatDoesNotEndInTimeIsReported) {
  ASSERT_TRUE(suite_.PlaceWindowStandIn("tdmk\\tidemarkcp.exe", "Lumbra", 2000));
  const hub::SuiteProgram& tidemark = *hub::ProgramAt(3);
  ASSERT_TRUE(hub::LaunchProgram(tidemark, suite_.dir(), nullptr).started);
  ASSERT_TRUE(testenv::WaitFor([&] { return FindWindowA(tidemark.windowClass, nullptr) != nullptr; }, 10000));
  hub::LaunchSeams seams;
  seams.closeWaitMs = 100;
  std::vector<std::string> opened;
  // The open seam records the file, arguments and folder instead of starting a process, so the
  // call can be checked without a second instance.
  seams.open = [&](const std::string& file, const std::string& arguments, const std::string& folder) {
    opened.push_back(file + "|" + arguments + "|" + folder);
    return true;
  };
  // The trailing backslash on the folder still yields the single-separator paths expected below.
  hub::LaunchOutcome outcome = hub::LaunchProgram(tidemark, suite_.dir() + "\\", "6", seams);
  // Even when the old instance is still running, the new one is still opened, as the recorded call
  // shows.
  EXPECT_EQ(outcome.previous, hub::PreviousInstance::StillRunning);
  EXPECT_EQ(opened, std::vector<std::string>{suite_ / "tdmk\\tidemarkcp.exe|6|" + suite_ / "tdmk"});
  ASSERT_TRUE(hubtest::WaitForEvents(suite_ / "tdmk\\tidemarkcp.standin.txt", "exit", 1));
}

}  // namespace

namespace {

// Returns 0 when no window of the class exists.
DWORD PidOfWindow(const char* windowClass) {
  HWND w = FindWindowA(windowClass, nullptr);
  DWORD pid = 0;
  if (w) GetWindowThreadProcessId(w, &pid);
  return pid;
}

// The real kelvane allows one instance: it must have ended before the new one
// starts, or the new one would quit at once.
TEST_F(LaunchTest, RealKelvaneIsRestartedOnAnotherPage) {
  const hub::SuiteProgram& kelvane = *hub::ProgramAt(0);
  // The real program allows one instance, so none may be running before the first launch.
  ASSERT_EQ(FindWindowA(kelvane.windowClass, nullptr), nullptr);
  ASSERT_TRUE(hub::LaunchProgram(kelvane, suite_.dir(), "1").started);
  ASSERT_TRUE(testenv::WaitFor([&] { return PidOfWindow(kelvane.windowClass) != 0; }, 20000));
  DWORD first = PidOfWindow(kelvane.windowClass);

  hub::LaunchOutcome outcome = hub::LaunchProgram(kelvane, suite_.dir(), "3");
  EXPECT_EQ(outcome.previous, hub::PreviousInstance::Ended);
  EXPECT_TRUE(outcome.started);
  EXPECT_TRUE(testenv::WaitFor(
      [&] {
        DWORD pid = PidOfWindow(kelvane.windowClass);
        // A nonzero pid different from the first shows a new process owns the window, not the old
        // one still open.
        return pid != 0 && pid != first;
      },
      20000));
}

}  // namespace
