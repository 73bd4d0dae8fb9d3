// End-to-end: the staged ombrell.exe, copied under "my-utils dir\Ombrell
// Suite", started as its own process with and without switches; the device
// console stand-in records what it was asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/hub_fixture.h"
#include "hub/ramdrive.h"
#include "support/testenv.h"

namespace {

using hubtest::ReadRecord;
using hubtest::RecordLine;

// Starts `exe` with `arguments` and waits for it; the exit code, or -1.
int RunHub(const std::string& exe, const std::string& arguments, HANDLE* keep = nullptr) {
  std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  CloseHandle(pi.hThread);
  if (keep) {
    *keep = pi.hProcess;
    return 0;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

class OmbrellEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(suite_.ok());
    exe_ = suite_ / "ombrell.exe";
    driver_ = suite_ / "dlvt\\drvrs\\i386";
    ASSERT_NE(GetFileAttributesA(exe_.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  std::vector<RecordLine> Record() const { return ReadRecord(driver_ + "\\devcon.standin.txt"); }
  std::vector<std::string> Verbs() const {
    std::vector<std::string> verbs;
    for (const RecordLine& line : Record())
      if (line.event == "start" && line.fields.size() == 2) verbs.push_back(line.fields[1]);
    return verbs;
  }
  hubtest::StagedSuite suite_;
  std::string exe_, driver_;
};

TEST_F(OmbrellEndToEnd, InstallAndRemoveRunTheDeviceConsole) {
  ASSERT_EQ(RunHub(exe_, "-i"), 0);
  EXPECT_EQ(Verbs(), (std::vector<std::string>{"remove quenvol", "remove dalvdrv", "install quenvol.inf quenvol",
                                               "install dalvdrv.inf dalvdrv"}));
  // Every step ran in the driver folder; the letter is the last free one.
  // (the profile functions read the quoted "Y:" back without its quotes)
  std::string letter = std::string(1, hub::FreeDriveLetter(GetLogicalDrives())) + ":";
  bool sawLetter = false;
  for (const RecordLine& line : Record()) {
    if (line.event == "start") {
      EXPECT_EQ(_stricmp(line.fields[0].c_str(), driver_.c_str()), 0) << line.fields[0];
    }
    if (line.event == "drvltr" && !line.fields.empty()) {
      EXPECT_EQ(line.fields[0], letter);
      sawLetter = true;
    }
  }
  EXPECT_TRUE(sawLetter);
  EXPECT_NE(testenv::ReadTextFile(driver_ + "\\quenvol.inf").find("DrvLtr=\"" + letter + "\""), std::string::npos);

  ASSERT_EQ(RunHub(exe_, "-u"), 0);
  std::vector<std::string> verbs = Verbs();
  ASSERT_EQ(verbs.size(), 6u);
  EXPECT_EQ(verbs[4], "remove quenvol");
  EXPECT_EQ(verbs[5], "remove dalvdrv");
}

TEST_F(OmbrellEndToEnd, AMissingToolChangesNothingAndFails) {
  ASSERT_TRUE(DeleteFileA((driver_ + "\\devcon.exe").c_str()));
  EXPECT_NE(RunHub(exe_, "-i"), 0);
  EXPECT_NE(RunHub(exe_, "-u"), 0);
  EXPECT_TRUE(Record().empty());
}

// The installation folder's name holds "-u": a plain start opens the window
// and removes nothing.
TEST_F(OmbrellEndToEnd, APlainStartFromAFolderWithDashUOpensTheWindow) {
  HANDLE process = nullptr;
  ASSERT_EQ(RunHub(exe_, "", &process), 0);
  HWND window = nullptr;
  EXPECT_TRUE(testenv::WaitFor([&] { return (window = FindWindowA("OMBRELLClass", nullptr)) != nullptr; }, 15000));
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  CloseHandle(process);
  EXPECT_TRUE(Record().empty());
}

}  // namespace
