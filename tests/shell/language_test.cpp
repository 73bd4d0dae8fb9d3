// Language lookup: sections, line-break characters, buffer rules.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "shell/language.h"
#include "shell/settings.h"
#include "support/testenv.h"

namespace {

class LanguageTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateDirectoryA((dir_ / "Lang").c_str(), nullptr);
    CreateDirectoryA((dir_ / "data").c_str(), nullptr);
    // Key 60 holds a different text in each section, so the expected output shows which section a
    // rule reads; key 62 is present but empty.
    testenv::WriteTextFile(file_,
                           "[LANGUAGE]\r\n4=guide.chm\r\n"
                           "[INTERFACE]\r\n53=Warning\r\n55=Confirm\r\n60=one@two\r\n61=one~two\r\n62=\r\n"
                           "[TIDEMARK]\r\n60=free~memory@now\r\n"
                           "[OMBRELL]\r\n60=hub@menu~item\r\n");
    // Points the lookups at this folder: LangText and HelpFile then resolve against dir_.
    BuildPaths((dir_ / "kelvane.exe").c_str());
  }
  void TearDown() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Moves the current directory out of dir_ so that the folder can be deleted.
    SetCurrentDirectoryA(temp);
  }
  testenv::TempDir dir_;
  std::string file_ = dir_ / "Lang\\default.lng";
};

TEST_F(LanguageTest, EachProgramReadsItsSectionWithItsLineBreak) {
  struct Case {
    lang::Rules rules;
    const char* expected;
  };
  // kOmbrell gives INTERFACE's text unchanged, not OMBRELL's. The Tidemark rules turn '~' into a
  // line feed and leave '@', so "free~memory@now" becomes "free\nmemory@now".
  const Case cases[] = {
      {lang::kKelvane, "one\ntwo"},           {lang::kOmbrell, "one@two"},
      {lang::kTidemark, "free\nmemory@now"},  {lang::kTrayTidemark, "free\nmemory@now"},
      {lang::kTrayOmbrell, "hub\nmenu~item"},
  };
  for (const Case& c : cases) {
    char buffer[lang::kTextSize];
    EXPECT_STREQ(c.expected, lang::Lookup(c.rules, file_.c_str(), "60", buffer)) << c.rules.section;
  }
}

TEST_F(LanguageTest, LineBreakCharacterBecomesLineFeed) {
  EXPECT_STREQ("one\ntwo", LangText("60"));
  EXPECT_STREQ("one~two", LangText("61"));
}

TEST_F(LanguageTest, SecondLookupOverwritesTheFirstText) {
  const char* warning = LangText("53");
  const char* confirm = LangText("55");
  // Both calls return the same buffer, so the pointer from the first call now shows the second
  // text.
  EXPECT_EQ(warning, confirm);
  EXPECT_STREQ("Confirm", warning);
}

TEST_F(LanguageTest, MissingKeyOrFileGivesEmptyText) {
  EXPECT_STREQ("Warning", LangText("53"));
  EXPECT_STREQ("", LangText("9999"));  // right after a lookup that found its key
  EXPECT_STREQ("", LangText("62"));    // present but empty
  // A missing file must clear the buffer too, not leave "stale" in it.
  char buffer[lang::kTextSize] = "stale";
  EXPECT_STREQ("", lang::Lookup(lang::kKelvane, (dir_ / "none.lng").c_str(), "53", buffer));
}

TEST_F(LanguageTest, LongTextIsCutAt1023Characters) {
  std::string text = "[INTERFACE]\r\n70=" + std::string(1500, 'x') + "\r\n";
  testenv::WriteTextFile(file_, text);
  // 1500 characters are written and 1023 come back.
  EXPECT_EQ(1023u, std::string(LangText("70")).size());
}

TEST_F(LanguageTest, EachThreadHasItsOwnBuffer) {
  const char* mine = LangText("53");
  std::string theirs;
  // The other thread's text is copied to a string before the thread ends; mine is unchanged
  // afterwards, so the two threads do not share a buffer.
  std::thread other([&] { theirs = LangText("55"); });
  other.join();
  EXPECT_STREQ("Warning", mine);
  EXPECT_EQ("Confirm", theirs);
}

TEST_F(LanguageTest, MissingKeyHookSeesOnlyMissingKeys) {
  static std::string seen;
  seen.clear();
  // The lambda captures nothing and writes to a static. Key 62 is present but empty and is not
  // reported; only 9999 is.
  lang::SetMissingKeyHook([](const char* section, const char* key) { seen += std::string(section) + "/" + key + " "; });
  LangText("53");
  LangText("62");
  LangText("9999");
  // Cleared so the hook does not outlive this test.
  lang::SetMissingKeyHook(nullptr);
  EXPECT_EQ("INTERFACE/9999 ", seen);
}

// LangText keeps the section it read; its answers must be the profile call's.
TEST_F(LanguageTest, KeptTextsAnswerLikeTheProfileCall) {
  testenv::WriteTextFile(file_,
                         "; comment\r\n[INTERFACE]\r\n1=\"quoted\"\r\n2='single'\r\n3=\"\r\n4=\"open\r\n"
                         "5 =  spaced  \r\n6=a=b\r\n7=first\r\n7=second\r\nAbc=mixed\r\n;8=commented\r\n"
                         "9=x@y\r\n10=''\r\n11=\r\n");
  // These keys cover quotes, an unclosed quote, spaces around the key, '=' inside a value, a
  // duplicated key, key case, a commented-out key, empty values and an absent key 12.
  const char* keys[] = {"1", "2", "3", "4", "5", "6", "7", "abc", "ABC", "8", "9", "10", "11", "12"};
  for (const char* key : keys) {
    char direct[lang::kTextSize];
    lang::Lookup(lang::kKelvane, file_.c_str(), key, direct);
    EXPECT_STREQ(direct, LangText(key)) << key;
  }
}

TEST_F(LanguageTest, RewrittenFileIsReadAgain) {
  EXPECT_STREQ("Warning", LangText("53"));
  // A rewrite between calls must be picked up even though the section is kept.
  testenv::WriteTextFile(file_, "[INTERFACE]\r\n53=Changed\r\n54=New\r\n");
  EXPECT_STREQ("Changed", LangText("53"));
  EXPECT_STREQ("New", LangText("54"));
  DeleteFileA(file_.c_str());
  EXPECT_STREQ("", LangText("53"));
}

TEST_F(LanguageTest, HelpFileComesFromLanguageSection) {
  // Key 4 of the LANGUAGE section, placed under the installation's help folder.
  EXPECT_EQ(dir_ / "help\\guide.chm", HelpFile());
}

}  // namespace
