/*
 * Turns byte counts into short size texts, and fills printf-like patterns from a list of number
 * and text arguments, taking the arguments in order, each only by a conversion of its own kind.
 */
#include "ui/format.h"

#include <algorithm>
#include <cstdio>

int FormatSize(std::string& out, unsigned long long bytes) {
  char buf[64];
  int n;
  if (bytes < 1000ULL) {
    n = std::snprintf(buf, sizeof buf, "%llu bytes", bytes);
  } else if (bytes < 1000000ULL) {
    n = std::snprintf(buf, sizeof buf, "%.4g KB", static_cast<double>(bytes) * 0.0009765625);
  } else if (bytes < 1000000000ULL) {
    // Whole kilobytes split at a thousand: 999,999,999 bytes gives 976 and 976562 % 1000 = 562, so
    // "976,562 KB".
    n = std::snprintf(buf, sizeof buf, "%llu,%03llu KB", bytes / 1024000ULL,
                      (bytes / 1024ULL) % 1000ULL);
  } else {
    n = std::snprintf(buf, sizeof buf, "%.4g GB", static_cast<double>(bytes) * 9.313226e-10);
  }
  if (n < 0) n = 0;
  out.assign(buf, static_cast<size_t>(n));
  return n;
}

std::string FormatText(const char* pattern, std::initializer_list<TextArg> args) {
  std::string out;
  if (!pattern) return out;
  const TextArg* next = args.begin();
  const char* p = pattern;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // %[-|0][width][h|l|ll]conversion
    const char* q = p + 1;
    bool left = false, zero = false;
    if (*q == '-') {
      left = true;
      ++q;
    } else if (*q == '0') {
      zero = true;
      ++q;
    }
    int width = 0;
    while (*q >= '0' && *q <= '9') {
      // Capped at 100 so a long run of digits cannot overflow the int or pad without bound.
      width = std::min(100, width * 10 + (*q - '0'));
      ++q;
    }
    while (*q == 'h' || *q == 'l') ++q;
    const char conversion = *q;
    const bool integer = conversion == 'd' || conversion == 'i' || conversion == 'u' || conversion == 'x' ||
                         conversion == 'X';
    const bool text = conversion == 's';
    if ((!integer && !text) || next == args.end() || next->isText() != text) {
      // Only the '%' is copied and p moves on by one, so the rest of the spec is then copied as
      // ordinary text.
      out += *p++;  // not ours: copied as it stands
      continue;
    }
    std::string piece;
    if (text) {
      piece = next->text();
    } else {
      char digits[32];
      long long value = next->number();
      // The %u, %x and %X cases use these low 32 bits, so -1 shows as 4294967295 with %u.
      unsigned long long low = static_cast<unsigned long long>(value) & 0xFFFFFFFFULL;
      if (conversion == 'd' || conversion == 'i') std::snprintf(digits, sizeof digits, "%lld", value);
      else if (conversion == 'u') std::snprintf(digits, sizeof digits, "%llu", low);
      else std::snprintf(digits, sizeof digits, conversion == 'x' ? "%llx" : "%llX", low);
      piece = digits;
    }
    ++next;
    if (static_cast<int>(piece.size()) < width) {
      size_t pad = static_cast<size_t>(width) - piece.size();
      if (left) piece.append(pad, ' ');
      else if (zero && !text) piece.insert(piece[0] == '-' ? 1 : 0, pad, '0');
      else piece.insert(0, pad, ' ');
    }
    out += piece;
    // Continues after the conversion letter.
    p = q + 1;
  }
  return out;
}
