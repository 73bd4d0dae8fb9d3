/*
 * Collects "section/key" strings reported through the language module's missing-key hook into a
 * global set guarded by one mutex; constructing MissingKeys empties the set and installs the hook,
 * and destroying it removes the hook.
 */
#include "support/language_guard.h"

#include <mutex>

#include "shell/language.h"

namespace testenv {

namespace {
std::mutex g_mutex;
std::set<std::string> g_missing;

void Record(const char* section, const char* key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_missing.insert(std::string(section) + "/" + key);
}
}  // namespace

MissingKeys::MissingKeys() {
  // Emptied before the hook goes in, so keys recorded under an earlier guard never show up in this
  // one.
  Clear();
  lang::SetMissingKeyHook(Record);
}

MissingKeys::~MissingKeys() { lang::SetMissingKeyHook(nullptr); }

std::string MissingKeys::List() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string out;
  for (const auto& k : g_missing) out += k + " ";
  return out;
}

bool MissingKeys::Empty() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_missing.empty();
}

void MissingKeys::Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_missing.clear();
}

}  // namespace testenv
