#include "shell/language.h"

#include "shell/settings.h"

const char* LangText(const char* key) {
  thread_local char buffer[lang::kTextSize];
  return lang::Lookup(lang::kKelvane, LanguageFile(), key, buffer);
}
