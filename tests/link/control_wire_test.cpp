// The control channel's text: request words, answers out and back in pieces of any size.
#include "link/control_wire.h"

#include <gtest/gtest.h>

namespace virk {
namespace {

// Blank lines give no words, and a trailing carriage return is dropped with the other white space.
// "$1F" stays text here, not a number.
TEST(ControlWire, RequestWords) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"cogs", {"cogs"}},
      {"cog-ram 3", {"cog-ram", "3"}},
      {"\tcog-ram   $1F\t 2 \r", {"cog-ram", "$1F", "2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ControlWords(c.line), c.words) << c.line;
}

// The failure sits between good answers to show that it ends only itself: "last" must still be
// read after it.
TEST(ControlWire, AnswersComeBackWholeHoweverTheBytesArrive) {
  const ControlAnswer answers[] = {
      std::vector<std::string>{"0\tPASM\t012\trunning", "", "1\tSpin\t-\twaitcnt"},
      std::vector<std::string>{},
      ControlAnswer(Failure{std::string("unknown request 'x'")}),
      std::vector<std::string>{"last"},
  };
  std::string wire;
  for (const auto& a : answers) wire += ControlAnswerText(a);
  // Byte by byte, and all at once.
  for (const std::size_t piece : {std::size_t{1}, wire.size()}) {
    // A fresh reader for each piece size, so nothing buffered in one pass reaches the next.
    ControlAnswerReader reader;
    std::vector<ControlAnswer> got;
    for (std::size_t at = 0; at < wire.size(); at += piece) {
      // One feed can complete several answers, all four when the piece is the whole wire, so Take
      // is called until it has none.
      reader.Feed(std::string_view(wire).substr(at, piece));
      while (auto a = reader.Take()) got.push_back(std::move(*a));
    }
    ASSERT_EQ(got.size(), std::size(answers)) << piece;
    // The size check above must stop the test on a mismatch, since got's index is also used on
    // answers.
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].has_value(), answers[i].has_value()) << i;
      if (got[i]) {
        EXPECT_EQ(*got[i], *answers[i]) << i;
      } else {
        EXPECT_EQ(got[i].error(), answers[i].error()) << i;
      }
    }
  }
}

// The head counts lines: a raw break in "a\nb" would make three lines follow "ok 2", and "c" would
// be left over as the next head.
TEST(ControlWire, ALineBreakInsideALineCannotEndTheAnswerEarly) {
  const std::string wire = ControlAnswerText(std::vector<std::string>{"a\nb", "c\rd"});
  EXPECT_EQ(wire, "ok 2\na b\nc d\n");
  EXPECT_EQ(ControlAnswerText(Failure{std::string("bad\nthing")}), "error bad thing\n");
}

TEST(ControlWire, AHeadThatIsNoAnswerFails) {
  for (const char* head : {"ok\n", "ok x\n", "ok 2x\n", "okay 1\n", "hello\n"}) {
    ControlAnswerReader reader;
    reader.Feed(head);
    reader.Feed("more\n");
    const auto answer = reader.Take();
    ASSERT_TRUE(answer) << head;
    ASSERT_FALSE(*answer) << head;
    // rfind from position 0 matches only a prefix.
    EXPECT_EQ(answer->error().rfind("not a control answer", 0), 0u) << head;
    EXPECT_FALSE(reader.Take()) << "nothing after a bad head is read as an answer";
  }
}

}  // namespace
}  // namespace virk
