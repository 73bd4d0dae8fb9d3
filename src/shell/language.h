#pragma once
// kelvane's language texts, by the rules every program of the suite shares.
#include "ui/language.h"

// kelvane's lookup: section "INTERFACE" of LanguageFile(), '@' as line break.
// The text lives in one buffer per thread that the next lookup on the same
// thread overwrites: copy it before asking for a second text.
const char* LangText(const char* key);
