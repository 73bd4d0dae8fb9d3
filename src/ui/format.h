#pragma once
// Text formatting: byte counts as short texts, and the safe formatter for
// language texts that take values.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <type_traits>

// Writes a byte count as a short text and returns its length:
//   below 1,000          "999 bytes"
//   below 1,000,000      "%.4g KB" of count / 1024          ("0.9766 KB", "976.6 KB")
//   below 1,000,000,000  kilobytes with a thousands comma  ("0,976 KB", "976,562 KB")
//   otherwise            "%.4g GB" of count / 2^30          ("0.9313 GB", "4.657 GB")
// The whole unsigned 64-bit range is converted exactly to floating point.
int FormatSize(std::string& out, unsigned long long bytes);

// One argument of FormatText: a whole number or a text.
class TextArg {
public:
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  TextArg(T value) : number_(static_cast<long long>(value)), isText_(false) {}  // NOLINT: implicit by design
  TextArg(const char* text) : text_(text ? text : ""), isText_(true) {}          // NOLINT
  TextArg(const std::string& text) : text_(text.c_str()), isText_(true) {}       // NOLINT

  bool isText() const { return isText_; }
  long long number() const { return number_; }
  const char* text() const { return text_; }

private:
  long long number_ = 0;
  const char* text_ = "";
  bool isText_;
};

// printf-like formatting of a text that comes from a language file, without
// printf's dangers. Conversions %d %i %u %x %X (optional '-' or '0' flag, a
// width, the length letters h, l, ll) take the next argument when it is a
// number, %s (optional '-' flag and width) when it is a text, and "%%" gives
// '%'. Any other conversion, a conversion whose argument is of the other kind,
// and a conversion beyond the arguments given are copied as they stand, so a
// mistaken or translated text can never read memory that was not passed. %u,
// %x and %X show the low 32 bits, as the 32-bit system's printf does.
// Every language text that takes values is formatted through this.
std::string FormatText(const char* pattern, std::initializer_list<TextArg> args);
