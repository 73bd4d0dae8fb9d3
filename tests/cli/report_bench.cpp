// Benchmark, run by hand: kelvanec's report (process start included) against
// kelvane's own report command writing its file, alternating in one Wine
// session. Prints both medians and their ratio. RUNS from the environment
// variable KC_BENCH_RUNS (default 7).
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

class ReportBench : public KelvaneWindowTest {};

TEST_F(ReportBench, ConsoleReportAgainstTheWindowsReportCommand) {
  int runs = getenv("KC_BENCH_RUNS") ? atoi(getenv("KC_BENCH_RUNS")) : 7;
  ASSERT_TRUE(Start("3", kAllPlaces));
  std::string program = dir_ / "kelvanec.exe";
  ASSERT_TRUE(CopyFileA(testenv::StagePath("kelv/kelvanec.exe").c_str(), program.c_str(), FALSE));
  std::string out = dir_ / "report.json";
  // One of each first: pages built, caches warm.
  ASSERT_TRUE(WriteSystemReport(false));
  ASSERT_EQ(KcProgram(program, {"report", "--out", out}).code, 0u);
  std::vector<double> window, console, start;
  for (int i = 0; i < runs; ++i) {
    double begin = NowMs();
    ASSERT_EQ(KcProgram(program, {"--help"}).code, 0u);
    start.push_back(NowMs() - begin);
    double start = NowMs();
    ASSERT_TRUE(WriteSystemReport(false));
    window.push_back(NowMs() - start);
    start = NowMs();
    ASSERT_EQ(KcProgram(program, {"report", "--out", out}).code, 0u);
    console.push_back(NowMs() - start);
  }
  double w = Median(window), c = Median(console), s = Median(start);
  printf("report, %d runs: window's report command %.1f ms, kelvanec report %.1f ms (process start included), "
         "ratio %.2f; kelvanec --help (process start alone) %.1f ms, report without it %.1f ms, ratio %.2f\n",
         runs, w, c, w > 0 ? c / w : 0.0, s, c - s, w > 0 ? (c - s) / w : 0.0);
}

}  // namespace
