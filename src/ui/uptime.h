#pragma once
// How long the system has been running, and the status bars' text of it.
#include <cstdint>
#include <string>

// Milliseconds since the system started (GetTickCount64 where the system has
// it, so the count does not wrap after 49.7 days).
uint64_t MillisecondsSinceStart();

// `format` (a language text) with hours (ms / 3,600,000), minutes and seconds
// (from (ms / 1000) modulo 3,600), through FormatText.
std::string UptimeText(const char* format, uint64_t ms);
