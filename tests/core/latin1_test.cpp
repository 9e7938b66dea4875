#include "core/latin1.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace virk {
namespace {

TEST(Latin1, Utf8BecomesLatin1ByCodePoint) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc", "abc"},
      {"caf\xC3\xA9", "caf\xE9"},
      {"\xC3\xBF\xC4\x80", "\xFF?"},  // the last Latin-1 character, the first beyond
      {"\xE2\x82\xAC"
       "5",
       "?5"},
      {"\xF0\x9F\x98\x80x", "?x"},
      {"a\xE9z", "a?z"},      // a Latin-1 byte that is not UTF-8
      {"\xC3", "?"},          // cut short
      {"\xC0\x81!", "?\?!"},  // a longer form than the code point needs
      {"", ""},
  };
  for (const auto& [utf8, latin1] : cases) EXPECT_EQ(Utf8ToLatin1(utf8), latin1) << utf8;
}

// Settings files take a value only when all of it is Latin-1.
TEST(Latin1, ExactlyRefusesWhatWouldBecomeAQuestionMark) {
  EXPECT_EQ(Utf8ToLatin1Exactly("caf\xC3\xA9?"), "caf\xE9?");
  EXPECT_EQ(Utf8ToLatin1Exactly(""), "");
  for (const char* text : {"\xE2\x82\xAC", "a\xE9", "\xC3", "\xC1\xBF"})
    EXPECT_FALSE(Utf8ToLatin1Exactly(text)) << text;
}

}  // namespace
}  // namespace virk
