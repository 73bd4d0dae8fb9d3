#pragma once
// Language files: INI-syntax texts looked up by decimal key through the
// private-profile functions. All four programs share these rules; they differ
// only in the section they read and the character that stands for a line break.
#include <cstddef>

namespace lang {

struct Rules {
  const char* section;  // text section of the language file
  char lineBreak;       // character turned into a line feed
};

inline constexpr Rules kKelvane{"INTERFACE", '@'};
inline constexpr Rules kOmbrell{"INTERFACE", '~'};
inline constexpr Rules kTidemark{"TIDEMARK", '~'};
// The tray companion reads two sections, each with its own buffer.
inline constexpr Rules kTrayTidemark{"TIDEMARK", '~'};
inline constexpr Rules kTrayOmbrell{"OMBRELL", '@'};

// Size of a lookup buffer: longer texts are cut at kTextSize - 1 characters.
inline constexpr std::size_t kTextSize = 1024;

// Reads `key` from `file` by `rules` into `buffer` (kTextSize characters) and
// turns every line-break character into '\n'. A missing key or file gives "",
// and so does a null key (which the profile functions would answer with the
// section's whole key list).
// Returns `buffer`.
char* Lookup(const Rules& rules, const char* file, const char* key, char* buffer);

// Called for every key that the language file lacks (tests use it to prove that
// the shipped file defines every key the code asks for). Null to switch off.
using MissingKeyHook = void (*)(const char* section, const char* key);
void SetMissingKeyHook(MissingKeyHook hook);

// True when the text section of `file` holds at least one key (false for a
// missing, unreadable or empty file).
bool HasTexts(const Rules& rules, const char* file);

// Reads "LANGUAGE"/"4" (the help file name) into a 260-character buffer; "" when missing.
void HelpFileName(const char* file, char (&out)[260]);

}  // namespace lang

