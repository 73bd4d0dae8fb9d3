// The safe formatter of language texts, and the uptime text made with it.
#include <gtest/gtest.h>

#include <string>

#include "ui/format.h"
#include "ui/uptime.h"

namespace {

TEST(FormatText, ConversionsTakeOnlyArgumentsOfTheirKind) {
  struct Case {
    const char* pattern;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"Version %d.%d, build %d, platform %d", FormatText("Version %d.%d, build %d, platform %d", {5, 1, 2600, 2}),
       "Version 5.1, build 2600, platform 2"},
      {"%02d:%02d:%02d", FormatText("%02d:%02d:%02d", {7, 5, 9}), "07:05:09"},
      {"%X is %u%%", FormatText("%X is %u%%", {0x409, 3}), "409 is 3%"},
      {"%u of -1", FormatText("%u", {-1}), "4294967295"},
      {"%ld and %lld", FormatText("%ld and %lld", {-4, 12345678901LL}), "-4 and 12345678901"},
      {"%5d|%-5d|%05d", FormatText("%5d|%-5d|%05d", {42, 42, -42}), "   42|42   |-0042"},
      {"%s here %d (number for %s)", FormatText("%s here %d", {1}), "%s here 1"},
      {"%d %d %d", FormatText("%d %d %d", {1}), "1 %d %d"},
      {"no conversion", FormatText("no conversion", {1, 2}), "no conversion"},
      {"50%", FormatText("50%", {}), "50%"},
      {"Window opacity: %d%%", FormatText("Window opacity: %d%%", {80}), "Window opacity: 80%"},
      {"%s saved to %s", FormatText("%s saved to %s", {"kelvane.ini", std::string("C:\\x")}),
       "kelvane.ini saved to C:\\x"},
      {"%d (text for %d)", FormatText("%d and %s", {"a", 1}), "%d and a"},
      {"%n %p %f", FormatText("%n %p %f %s", {"t"}), "%n %p %f t"},
      {"null", FormatText(nullptr, {5}), ""},
      {"%8s|%-4s|", FormatText("%8s|%-4s|", {"ab", "c"}), "      ab|c   |"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.text) << c.pattern;
}

// A translated text may hold any conversion: none of them may read beyond the
// arguments given (under printf "%s%s%s%s" with no arguments reads the stack).
TEST(FormatText, HostileTextsReadNothing) {
  EXPECT_EQ("%s%s%s%s", FormatText("%s%s%s%s", {}));
  EXPECT_EQ("1 %s %d", FormatText("%d %s %d", {1}));
  EXPECT_EQ("%", FormatText("%", {1}));
  EXPECT_EQ("%999999999999d", FormatText("%999999999999d", {}));
  EXPECT_EQ(std::string(99, ' ') + "7", FormatText("%999999999999d", {7}).substr(0, 100));
}

TEST(UptimeText, HoursMinutesSecondsSafely) {
  struct Case { const char* format; uint64_t ms; const char* text; } cases[] = {
      {"%d h %d min %d s", 0, "0 h 0 min 0 s"},
      {"%d h %d min %d s", 3723999, "1 h 2 min 3 s"},
      {"%d:%02d:%02d", 999, "0:00:00"},
      // Hours are not wrapped at a day, nor at the 49.7 days of a 32-bit tick count.
      {"%d h %d min %d s", 4320001000ULL, "1200 h 0 min 1 s"},
      {"%dh %dm %ds", 5000ULL * 3600000ULL + 59999, "5000h 0m 59s"},
      {"Up %s for %d", 3723000, "Up %s for 1"},  // no text argument is ever read
      {"%d %d %d %d%%", 3723000, "1 2 3 %d%"},   // a fourth value is never read
      {"%n%p", 0, "%n%p"},
  };
  for (const Case& c : cases) EXPECT_EQ(UptimeText(c.format, c.ms), c.text) << c.format;
  EXPECT_EQ(UptimeText(nullptr, 0), "");
  EXPECT_GT(MillisecondsSinceStart(), 0u);
}

}  // namespace
