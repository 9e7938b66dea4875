// step-back, run-back and history on the control channel, against a board as virk-target runs it.
#include <gtest/gtest.h>

#include "sim/board.h"
#include "sim/control.h"
#include "sim/sim_test_support.h"
#include "support/wire_frames.h"

namespace virk::sim::test {
namespace {

using virk::test::Frame;

// 12 ADD 30,#1  13 ADD 30,#1 WZ ... counting from $FFFFFFFE, so that the second step sets Z.
std::unique_ptr<Board> CountingBoard(std::size_t history) {
  // 496 longs fill the registers below the special ones, which start at $1F0.
  std::vector<std::uint32_t> image(496, 0);
  image[12] = Word(ADD, WR | IMM, 30, 1);
  image[13] = Word(ADD, WR | WZ | WC | IMM, 30, 1);
  // Without WR this is a plain jump back to 12, so the count never runs off into the empty
  // registers.
  image[14] = Word(JMPRET, IMM, 0, 12);
  // 12 makes it $FFFFFFFF and leaves the flags alone; 13 adds 1 more, which gives 0 with a carry,
  // so both Z and C are set there.
  image[30] = 0xFFFFFFFEu;
  auto program = ProgramFromCogImage(image, {});
  EXPECT_TRUE(program);
  BoardOptions options;
  // A limit of 0 turns the history off, which the bad-request test needs for its second board.
  options.history.limit = history;
  auto board = Board::Running(*program, options);
  EXPECT_TRUE(board);
  return std::move(*board);
}

// Steps the instruction at the given address and runs the board in slices of 100 clocks until it
// reports. The report is taken here, so output found later is new. FAIL only leaves this helper;
// the calling test goes on.
void Await(Board& board, std::uint32_t step) {
  board.Receive(Frame(KernelLetter::Step, step), 0);
  for (int i = 0; i < 100; ++i) {
    (void)board.RunUntil(board.Now() + 100);
    board.Service(0);
    if (!board.TakeOutput().empty()) return;
  }
  FAIL() << "no report";
}

// The steps leave the cog at 13, 14 and then 12 again. Going back therefore meets 14 with Z and C
// set, 13 before the wrap with both clear, and 12 as the start.
TEST(HistoryRequests, StepBackAndRunBackAnswerWhereTheCogStandsWithItsFlags) {
  const auto board = CountingBoard(64);
  const ControlTable table = BoardRequests();
  Await(*board, 12);
  Await(*board, 13);  // 30 wraps to 0: Z and C
  Await(*board, 14);
  auto back = table.Answer(*board, "step-back");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, (std::vector<std::string>{"00E 1 1"}));
  back = table.Answer(*board, "step-back");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, (std::vector<std::string>{"00D 0 0"}));
  back = table.Answer(*board, "run-back $C");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, (std::vector<std::string>{"00C 0 0"}));
  // The kernel's line says nothing of it.
  EXPECT_TRUE(board->TakeOutput().empty());
  const auto kept = table.Answer(*board, "history");
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1u);
  // rfind from position 0 tests for a prefix: one state is left, the one the cog now stands at.
  EXPECT_EQ(kept->front().rfind("1 ", 0), 0u) << kept->front();
  back = table.Answer(*board, "run-back");
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error(), "no earlier instruction is kept");
}

TEST(HistoryRequests, BadRequestsSayWhy) {
  const auto board = CountingBoard(64);
  const auto off = CountingBoard(0);
  const ControlTable table = BoardRequests();
  // Neither board has stepped, so the same step-back fails for two different reasons: nothing kept
  // yet, or keeping turned off.
  const struct {
    Board* board;
    const char* line;
    const char* error;
  } cases[] = {
      {board.get(), "step-back now", "step-back takes no arguments"},
      {board.get(), "run-back 512", "run-back takes cog addresses, 0 to $1FF, not 512"},
      {board.get(), "run-back twelve", "run-back takes a number, not 'twelve'"},
      {board.get(), "history 1", "history takes no arguments"},
      {board.get(), "step-back", "no earlier instruction is kept"},
      {off.get(), "step-back", "no history is kept (--history 0)"},
  };
  for (const auto& c : cases) {
    const auto answer = table.Answer(*c.board, c.line);
    ASSERT_FALSE(answer) << c.line;
    EXPECT_EQ(answer.error(), c.error) << c.line;
  }
}

}  // namespace
}  // namespace virk::sim::test
