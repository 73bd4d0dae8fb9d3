// Benchmark, run by hand (scripts/bench-cli.sh): kelvanec's report against
// kelvane's own report command writing its file, alternating in one Wine
// session. Like is compared with like: the window's command is timed on a
// window started afresh for each run, whose lists are not filled yet, so it
// gathers every section as the console program does; the console program's
// figure is taken less its process start (the median time of
// "kelvanec --help"), which the window's figure does not include. The
// window's command on lists it already filled, and the console program with
// its process start, are printed beside. RUNS from the environment variable
// KC_BENCH_RUNS (default 7).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runner.h"
#include "shell/kelvane_fixture.h"
#include "startup/startup_page.h"

using namespace kctest;

namespace {

const char kAllPlaces[] =
    "[SULOCATIONS]\r\n0=1\r\n1=1\r\n2=1\r\n3=1\r\n4=1\r\n5=1\r\n6=1\r\n7=1\r\n8=1\r\n9=1\r\n10=1\r\n";

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double NowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

class ReportBench : public KelvaneWindowTest {
protected:
  // The window's report command on a window started afresh (its pages not
  // built, its lists empty), then once more on the lists it has just filled.
  void TimeWindowReport(double& fresh, double& filled) {
    Close();
    ASSERT_TRUE(Start("", kAllPlaces));
    double begin = NowMs();
    ASSERT_TRUE(WriteSystemReport(false));
    fresh = NowMs() - begin;
    begin = NowMs();
    ASSERT_TRUE(WriteSystemReport(false));
    filled = NowMs() - begin;
  }
};

TEST_F(ReportBench, ConsoleReportAgainstTheWindowsReportCommand) {
  int runs = getenv("KC_BENCH_RUNS") ? std::max(1, atoi(getenv("KC_BENCH_RUNS"))) : 7;
  ASSERT_TRUE(Start("", kAllPlaces));
  std::string program = dir_ / "kelvanec.exe";
  ASSERT_TRUE(CopyFileA(testenv::StagePath("kelv/kelvanec.exe").c_str(), program.c_str(), FALSE));
  std::string out = dir_ / "report.json";
  // One of each first: files cached, libraries loaded.
  ASSERT_TRUE(WriteSystemReport(false));
  ASSERT_EQ(KcProgram(program, {"report", "--out", out}).code, 0u);
  std::vector<double> fresh, filled, console, start;
  for (int i = 0; i < runs; ++i) {
    double f = 0, w = 0, c = 0, s = 0;
    auto timeConsole = [&] {
      double begin = NowMs();
      ASSERT_EQ(KcProgram(program, {"--help"}).code, 0u);
      s = NowMs() - begin;
      begin = NowMs();
      ASSERT_EQ(KcProgram(program, {"report", "--out", out}).code, 0u);
      c = NowMs() - begin;
    };
    // Alternate which side goes first.
    if (i % 2 == 0) {
      TimeWindowReport(f, w);
      timeConsole();
    } else {
      timeConsole();
      TimeWindowReport(f, w);
    }
    if (HasFatalFailure()) return;
    fresh.push_back(f);
    filled.push_back(w);
    console.push_back(c);
    start.push_back(s);
  }
  double f = Median(fresh), w = Median(filled), c = Median(console), s = Median(start);
  double work = c - s;
  printf("report, %d runs (medians, alternating):\n", runs);
  printf("  window's report command, lists filled by it    %8.1f ms\n", f);
  printf("  kelvanec report less its process start         %8.1f ms  ratio %.2f\n", work, f > 0 ? work / f : 0.0);
  printf("  window's report command, lists already filled  %8.1f ms\n", w);
  printf("  kelvanec report, process start included        %8.1f ms  (kelvanec --help alone %.1f ms)\n", c, s);
}

}  // namespace
