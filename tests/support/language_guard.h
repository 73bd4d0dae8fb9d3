#pragma once
// Collects the keys that code asks for but the language file lacks, so a test
// can fail when the shipped file misses a key.
#include <set>
#include <string>

namespace testenv {

class MissingKeys {
public:
  MissingKeys();   // starts collecting
  ~MissingKeys();  // stops collecting
  // "SECTION/key" entries collected so far, joined by spaces.
  std::string List() const;
  bool Empty() const;
  void Clear();
};

}  // namespace testenv
