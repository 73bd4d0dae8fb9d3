// Process enumeration and the close/kill commands on child processes of our
// own (the helpers_child program next to this test: "close" ends on WM_CLOSE,
// "ignore" refuses it).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "procs/processes.h"
#include "support/child_process.h"
#include "support/testenv.h"
#include "ui/win32_handles.h"

namespace {

// The child program is expected in the same folder as the running test executable.
std::string ChildExe() { return testenv::ExeFolder() + "\\helpers_child.exe"; }

using Child = testenv::ChildProcess;

// The child's record, found by pid in a fresh enumeration.
procs::ProcessRecord RecordOf(const Child& child) {
  // Enumeration is repeated on each try because a record's window and title come from the
  // enumeration that made it; if the wait gives up, the default-constructed record is returned.
  std::vector<procs::ProcessRecord> records;
  procs::ProcessRecord found;
  testenv::WaitFor([&] {
    procs::EnumerateProcesses(records);
    const procs::ProcessRecord* r = procs::FindRecordByPid(records, child.pid());
    // Until the child's own window shows, only its hidden input-method
    // window may be there, with another title.
    if (!r || !r->window || !IsWindowVisible(r->window)) return false;
    // A copy is needed because r points into records, which is refilled on the next try and gone
    // once the function returns.
    found = *r;
    return true;
  }, 15000);
  return found;
}

TEST(Processes, ToolHelpFallbackListsOwnAndChildProcessWithWindow) {
  Child child(ChildExe(), "close");
  ASSERT_NE(child.pid(), 0u);
  std::vector<procs::ProcessRecord> records;
  // The returned value says which source filled the list, performance data or tool-help.
  procs::ProcessSource source = procs::EnumerateProcesses(records);
  // Without a process object in the performance data, tool-help fills the list.
  if (procs::ProcessesFromPerformanceData(procs::kProcessCapacity).empty()) {
    // When performance data does list processes, either source may have been used, so the source
    // is only checked in the fallback case.
    EXPECT_EQ(source, procs::ProcessSource::ToolHelp);
  }
  EXPECT_FALSE(records.empty());
  // The list never grows past kProcessCapacity rows.
  EXPECT_LE(records.size(), procs::kProcessCapacity);

  const procs::ProcessRecord* self = procs::FindRecordByPid(records, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  // Names are compared without case because the listed name need not keep the file's case.
  EXPECT_EQ(lstrcmpiA(self->name.c_str(), "procs_tests.exe"), 0);

  procs::ProcessRecord record = RecordOf(child);
  EXPECT_EQ(record.pid, child.pid());
  EXPECT_EQ(lstrcmpiA(record.name.c_str(), "helpers_child.exe"), 0);
  EXPECT_NE(record.window, nullptr);
  EXPECT_EQ(record.title.size(), 63u);  // the child's title is longer: cut at 63
}

// Pseudo entries sit in the list but are neither counted nor found: five rows with two kPseudoPid
// entries count as 3.
TEST(Processes, RecordsAreFoundAndCountedByPidNotPosition) {
  std::vector<procs::ProcessRecord> records(5);
  const DWORD pids[] = {procs::kPseudoPid, 8, 12, 16, procs::kPseudoPid};
  for (size_t i = 0; i < records.size(); ++i) records[i].pid = pids[i];
  EXPECT_EQ(procs::CountRealProcesses(records), 3u);
  // FindRecordByPid returns a pointer into the vector itself, so the match is the address of the
  // third row, not a copy.
  EXPECT_EQ(procs::FindRecordByPid(records, 12), &records[2]);
  EXPECT_EQ(procs::FindRecordByPid(records, 99), nullptr);

  // A tool-help list has no pseudo entries: every row is a real process.
  auto toolHelp = procs::ProcessesFromToolHelp(procs::kProcessCapacity);
  EXPECT_EQ(procs::CountRealProcesses(toolHelp), toolHelp.size());
}

TEST(Processes, DetailsOfOwnProcess) {
  // The own process can always be opened, so its path, working set and the opened flag must all be
  // filled; a pseudo pid has no process to open.
  procs::ProcessDetails details = procs::QueryProcessDetails(GetCurrentProcessId());
  EXPECT_TRUE(details.opened);
  EXPECT_NE(details.path.find("procs_tests.exe"), std::string::npos);
  EXPECT_GT(details.workingSet, 0u);
  EXPECT_FALSE(procs::QueryProcessDetails(procs::kPseudoPid).opened);
}

TEST(Processes, RefusalRule) {
  const std::string sys = "C:\\windows\\system32";
  struct Case {
    DWORD pid;
    const char* name;
    const char* path;
    procs::Refusal expected;
  };
  const Case cases[] = {
      {procs::kPseudoPid, "Idle.exe", "", procs::Refusal::IdleEntry},
      {0, "System Idle Process", "", procs::Refusal::IdleEntry},
      {500, "kelvane.exe", "C:\\k\\kelvane.exe", procs::Refusal::OwnProcess},
      {600, "csrss.exe", "C:\\windows\\system32\\csrss.exe", procs::Refusal::SystemProcess},
      {601, "WINLOGON.EXE", "C:\\WINDOWS\\SYSTEM32\\winlogon.exe", procs::Refusal::SystemProcess},
      {602, "lsass.exe", "\\??\\C:\\windows\\system32\\lsass.exe", procs::Refusal::SystemProcess},
      {603, "smss.exe", "\\SystemRoot\\System32\\smss.exe", procs::Refusal::SystemProcess},
      {604, "csrss.exe", "", procs::Refusal::SystemProcess},  // path unknown: not shown to be elsewhere
      {605, "csrss.exe", "C:\\games\\csrss.exe", procs::Refusal::None},
      {606, "notepad.exe", "C:\\windows\\system32\\notepad.exe", procs::Refusal::None},
      {607, "System", "", procs::Refusal::SystemProcess},
  };
  char windows[MAX_PATH] = {};
  // The Windows folder is read only for the "\SystemRoot" row, whose path has no drive letter.
  GetWindowsDirectoryA(windows, MAX_PATH);
  for (const auto& c : cases) {
    std::string path = c.path;
    // "\SystemRoot\" stands for the live Windows folder.
    std::string system = path.rfind("\\SystemRoot", 0) == 0 ? std::string(windows) + "\\System32" : sys;
    // The streamed name and path identify the failing row in the test output.
    EXPECT_EQ(procs::CheckEndRefusal(c.pid, c.name, path, 500, system), c.expected) << c.name << " " << c.path;
  }
}

// A child that ends on WM_CLOSE never reaches the question callback.
TEST(Processes, CloseEndsAProgramThatCloses) {
  Child child(ChildExe(), "close");
  procs::ProcessRecord record = RecordOf(child);
  bool asked = false;
  // The assignment both records a call and answers yes, so any call would allow termination.
  auto result = procs::CloseProcess(record, [&](const procs::ProcessRecord&) { return asked = true; });
  EXPECT_EQ(result, procs::EndResult::Closed);
  EXPECT_FALSE(asked);
  EXPECT_TRUE(child.ended());
}

TEST(Processes, CloseAsksBeforeTerminatingAProgramThatDidNotClose) {
  Child child(ChildExe(), "ignore");
  procs::ProcessRecord record = RecordOf(child);
  int asked = 0;
  // The callback checks that it is asked about this child and answers no.
  auto result = procs::CloseProcess(
      record, [&](const procs::ProcessRecord& r) { ++asked; EXPECT_EQ(r.pid, child.pid()); return false; }, nullptr,
      300);
  // A "no" leaves the child running and reports StillRunning rather than a failure.
  EXPECT_EQ(result, procs::EndResult::StillRunning);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(child.running());  // its unsaved work is still there

  // The same record is used again; this time the answer is yes, so the child that ignores WM_CLOSE
  // is terminated.
  result = procs::CloseProcess(record, [](const procs::ProcessRecord&) { return true; }, nullptr, 300);
  EXPECT_EQ(result, procs::EndResult::Terminated);
  EXPECT_TRUE(child.ended());
}

TEST(Processes, KillEndsAProgramThatIgnoresClose) {
  Child child(ChildExe(), "ignore");
  procs::ProcessRecord record = RecordOf(child);
  // KillProcess does not ask first and ends even a child that refuses WM_CLOSE.
  EXPECT_EQ(procs::KillProcess(record), procs::EndResult::Terminated);
  EXPECT_TRUE(child.ended());
}

TEST(Processes, SystemProcessIdleEntryAndSelfAreRefused) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  std::string fake = std::string(system) + "\\csrss.exe";
  // The copy must not replace an existing csrss.exe in the system folder; CopyFileA with TRUE also
  // fails rather than overwrite.
  ASSERT_EQ(GetFileAttributesA(fake.c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix has a csrss.exe";
  ASSERT_TRUE(CopyFileA(ChildExe().c_str(), fake.c_str(), TRUE));
  {
    // The block ends the Child object before the copied file is deleted below.
    Child child(fake, "close");
    procs::ProcessRecord record = RecordOf(child);
    EXPECT_EQ(lstrcmpiA(record.name.c_str(), "csrss.exe"), 0);
    procs::Refusal why = procs::Refusal::None;
    // The refusal reason is written through the pointer as well as the Refused result.
    EXPECT_EQ(procs::KillProcess(record, &why), procs::EndResult::Refused);
    EXPECT_EQ(why, procs::Refusal::SystemProcess);
    // Closing is refused too, even though the callback would allow termination.
    EXPECT_EQ(procs::CloseProcess(record, [](const procs::ProcessRecord&) { return true; }, &why, 300),
              procs::EndResult::Refused);
    EXPECT_TRUE(child.running());
  }
  DeleteFileA(fake.c_str());

  // The same program under that name outside the system folder is not protected.
  testenv::TempDir temp;
  // FALSE lets the copy overwrite a file of that name in the temporary folder.
  ASSERT_TRUE(CopyFileA(ChildExe().c_str(), (temp / "csrss.exe").c_str(), FALSE));
  {
    Child child(temp / "csrss.exe", "ignore");
    procs::ProcessRecord record = RecordOf(child);
    EXPECT_EQ(procs::KillProcess(record), procs::EndResult::Terminated);
    EXPECT_TRUE(child.ended());
  }

  // A hand-built record with just pid and name is enough for the own-process refusal; no
  // enumeration is needed.
  procs::ProcessRecord self;
  self.pid = GetCurrentProcessId();
  self.name = "procs_tests.exe";
  procs::Refusal why = procs::Refusal::None;
  EXPECT_EQ(procs::KillProcess(self, &why), procs::EndResult::Refused);
  EXPECT_EQ(why, procs::Refusal::OwnProcess);
  procs::ProcessRecord idle;
  // kPseudoPid alone makes the record the idle entry.
  idle.pid = procs::kPseudoPid;
  EXPECT_EQ(procs::KillProcess(idle, &why), procs::EndResult::Refused);
  EXPECT_EQ(why, procs::Refusal::IdleEntry);
}

}  // namespace
