// kelvanec's report against the system report file that kelvane's own
// report command writes on the same machine from the same installation
// folder: the same facts, line for line where they do not change between
// two runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "runner.h"
#include "shell/kelvane_fixture.h"
#include "startup/startup_page.h"
#include "startup/sysreport.h"
#include "support/registry.h"

using namespace kctest;

namespace {

const char kAllPlaces[] =
    "[SULOCATIONS]\r\n0=1\r\n1=1\r\n2=1\r\n3=1\r\n4=1\r\n5=1\r\n6=1\r\n7=1\r\n8=1\r\n9=1\r\n10=1\r\n";
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunTwin[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run-";

void DeleteValue(const char* path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

class ReportAgainstGui : public KelvaneWindowTest {};

TEST_F(ReportAgainstGui, SameFactsAsTheSystemReportFile) {
  testenv::SetText(HKEY_CURRENT_USER, kRun, "KcReportOn", "C:\\kc\\report-on.exe /tray");
  testenv::SetText(HKEY_CURRENT_USER, kRunTwin, "KcReportOff", "C:\\kc\\report-off.exe");
  // Opened on the StartUp Manager: the window's report reads that page's list
  // as it stands, and the page fills it when it is first shown.
  ASSERT_TRUE(Start("3", kAllPlaces));
  // The console program beside the window's own installation folder reads
  // the same settings and language file.
  std::string program = dir_ / "kelvanec.exe";
  ASSERT_TRUE(CopyFileA(testenv::StagePath("kelv/kelvanec.exe").c_str(), program.c_str(), FALSE));

  DWORD start = GetTickCount();
  ASSERT_TRUE(WriteSystemReport(false));
  DWORD guiMs = GetTickCount() - start;
  std::string text = testenv::ReadTextFile(dir_ / "sysreport.txt");
  start = GetTickCount();
  RunResult r = KcProgram(program, {"report"});
  DWORD cliMs = GetTickCount() - start;
  DeleteValue(kRun, "KcReportOn");
  DeleteValue(kRunTwin, "KcReportOff");
  ASSERT_EQ(r.code, 0u) << r.err;
  Json doc = r.json();
  // For the record (not a timed test): the window's report command, and the
  // console program including its process start.
  printf("report: window %lu ms, kelvanec %lu ms\n", static_cast<unsigned long>(guiMs),
         static_cast<unsigned long>(cliMs));

  auto expectLine = [&text](const std::string& line, const std::string& what) {
    EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << what << ": " << line;
  };
  int rows = 0;
  for (const Json& row : doc["system"]) {
    std::string item = row["item"];
    // The memory rows and the clock change between two readings.
    if (item == "physicalMemory" || item == "pageFile" || item == "virtualMemory" || item == "clock") continue;
    expectLine(report::LeaderLine(Ansi(row["label"]), Ansi(row["data"])), "Main Info row");
    ++rows;
  }
  EXPECT_GT(rows, 40);
  expectLine(report::LeaderLine("Kelvane Path:", Ansi(doc["installDir"])), "path");
  for (const Json& d : doc["drives"]) {
    std::string root = d["root"];
    std::string line = report::DriveLine(" [" + root.substr(0, 2) + "]", d["typeName"], Ansi(d["label"]),
                                         d["totalText"], d["freeText"]);
    // The free space may move between the two readings.
    std::string fixedPart = line.substr(0, line.find(" Free: "));
    EXPECT_NE(text.find("\r\n" + fixedPart), std::string::npos) << fixedPart;
  }
  int startup = 0;
  for (const Json& e : doc["startup"]) {
    expectLine(report::StartupLine(e["enabled"], Ansi(e["name"]), Ansi(e["command"])), "startup entry");
    ++startup;
  }
  EXPECT_GE(startup, 2);

  for (const Json& k : doc["softwareKeys"])
    expectLine(report::LeaderLine(Ansi(k["vendor"]), Ansi(k["product"])), "software key");
  for (const Json& e : doc["installed"])
    expectLine(report::LeaderLine(Ansi(e["subkey"]), Ansi(e["displayName"])), "installed software");
}

}  // namespace
