/*
 * Reads system uptime, using GetTickCount64 when it is found, and formats milliseconds as hours,
 * minutes and seconds.
 */
#include "ui/uptime.h"

#include <windows.h>

#include "ui/apilookup.h"
#include "ui/format.h"

uint64_t MillisecondsSinceStart() {
  using TickCount64 = ULONGLONG(WINAPI*)();
  static const TickCount64 tick64 = win::LookupApi<TickCount64>("kernel32.dll", "GetTickCount64");
  return tick64 ? tick64() : GetTickCount();
}

std::string UptimeText(const char* format, uint64_t ms) {
  uint64_t hours = ms / 3600000ULL;
  // Seconds within the hour: 3,725,000 ms gives 1 hour and 3725 % 3600 = 125 s, so 2 minutes 5
  // seconds.
  uint64_t seconds = (ms / 1000ULL) % 3600ULL;
  return FormatText(format, {static_cast<long long>(hours), static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60)});
}
