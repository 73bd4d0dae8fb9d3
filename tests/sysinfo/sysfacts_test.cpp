// Texts of the Main Info rows that are built from registry values.
#include "sysinfo/sysfacts.h"

#include <gtest/gtest.h>

TEST(SysFacts, PagingFileSizesCarryTheirUnit) {
  const struct {
    const char* entry;
    const char* shown;
  } cases[] = {
      {"C:\\pagefile.sys 1024 2048", "C:\\pagefile.sys, 1024 MB - 2048 MB"},
      {"D:\\swap dir\\pagefile.sys  384 768", "D:\\swap dir\\pagefile.sys, 384 MB - 768 MB"},
      {"C:\\pagefile.sys 0 0", "C:\\pagefile.sys 0 0"},  // the system sizes it
      {"?:\\pagefile.sys", "?:\\pagefile.sys"},
      {"C:\\pagefile.sys 1024", "C:\\pagefile.sys 1024"},
      {"C:\\pagefile.sys x 2048", "C:\\pagefile.sys x 2048"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PagingFileText(c.entry), c.shown) << c.entry;
}
