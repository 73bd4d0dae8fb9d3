#include "shell/language.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/settings.h"
#include "ui/settings_file.h"

namespace {

// The text section of the language file, read in one profile call and kept
// while the file stays the same (same path, size and write time). Start-up
// asks for about a hundred texts, and every profile call opens and checks the
// file again. Keys the section lacks go the ordinary way, so the missing-key
// hook and the empty answer stay as they are.
class SectionCache {
public:
  // Copies the text of `key` into `buffer` and returns true when the cached
  // section holds the key.
  bool Find(const char* file, const char* key, char* buffer) {
    WIN32_FILE_ATTRIBUTE_DATA stamp{};
    if (!GetFileAttributesExA(file, GetFileExInfoStandard, &stamp)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != file || !SameStamp(stamp)) Load(file, stamp);
    auto found = texts_.find(Folded(key));
    if (found == texts_.end()) return false;
    std::memcpy(buffer, found->second.c_str(), found->second.size() + 1);
    return true;
  }

private:
  static std::string Folded(const char* key) {
    std::string folded(key);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
  }

  bool SameStamp(const WIN32_FILE_ATTRIBUTE_DATA& stamp) const {
    return stamp.nFileSizeLow == stamp_.nFileSizeLow && stamp.nFileSizeHigh == stamp_.nFileSizeHigh &&
           CompareFileTime(&stamp.ftLastWriteTime, &stamp_.ftLastWriteTime) == 0;
  }

  void Load(const char* file, const WIN32_FILE_ATTRIBUTE_DATA& stamp) {
    file_ = file;
    stamp_ = stamp;
    texts_.clear();
    const lang::Rules& rules = lang::kKelvane;
    // The section is never longer than the file, so a buffer of the file's
    // size takes it in one read (each read copies the whole section again).
    const size_t firstBuffer = std::max<size_t>(16 * 1024, size_t{stamp.nFileSizeLow} + 16);
    for (auto& [key, value] : SettingsSection(file, rules.section).ReadAll(firstBuffer)) {
      if (value.size() > lang::kTextSize - 1) value.resize(lang::kTextSize - 1);
      std::replace(value.begin(), value.end(), rules.lineBreak, '\n');
      texts_.emplace(Folded(key.c_str()), std::move(value));  // the first of two equal keys wins
    }
  }

  std::mutex mutex_;
  std::string file_;
  WIN32_FILE_ATTRIBUTE_DATA stamp_{};
  std::unordered_map<std::string, std::string> texts_;
};

SectionCache& Cache() {
  static SectionCache cache;
  return cache;
}

}  // namespace

const char* LangText(const char* key) {
  thread_local char buffer[lang::kTextSize];
  const char* file = LanguageFile();
  if (key && file && Cache().Find(file, key, buffer)) return buffer;
  return lang::Lookup(lang::kKelvane, file, key, buffer);
}
