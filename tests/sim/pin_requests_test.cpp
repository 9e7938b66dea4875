// The pin record's requests on the control channel, against a board as virk-target holds it.
#include "sim/pin_requests.h"

#include <gtest/gtest.h>

#include "link/pin_record_lines.h"
#include "sim/board.h"
#include "sim/sim_test_support.h"

namespace virk::sim::test {
namespace {

// A board whose cog 2 toggles P5 every 16 clocks: 12 MOV DIRA; 13 XOR OUTA; 14..15 NOPs; 16 JMP #13.
std::unique_ptr<Board> BlinkingBoard(std::size_t record) {
  // Zero longs run as NOPs, so this program drives no pin itself, and the toggles in the record
  // come from cog 2 below.
  auto program = ProgramFromCogImage(std::vector<std::uint32_t>(496, 0), {});
  // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in a void
  // function.
  EXPECT_TRUE(program);
  BoardOptions options;
  options.pinRecord = record;
  auto board = Board::Running(*program, options);
  EXPECT_TRUE(board);
  std::vector<std::uint32_t> blink(32, 0);
  blink[0] = Word(MOV, WR, reg::Dira, 20);
  blink[1] = Word(XOR, WR, reg::Outa, 20);
  // The jump to 1 leaves out the MOV, so the loop is XOR, two zero longs as NOPs and this JMP:
  // four instructions of 4 clocks, one toggle every 16 clocks.
  blink[4] = Word(JMPRET, IMM, 0, 1);
  blink[20] = 1u << 5;
  (*board)->Chip().StartCog(2, blink, 0, (*board)->Now());
  return std::move(*board);
}

// The whole held record, read page by page as a peer reads it.
Result<PinRecord, std::string> Fetch(const ControlTable& table, Board& board) {
  auto head = table.Answer(board, "pin-record");
  if (!head) return Failure{head.error()};
  std::vector<std::string> lines = *head;
  for (;;) {
    // Two of the lines are the head, so size() - 2 is the number of changes read so far and the
    // index of the next one: 0 after the head alone, 300 when 302 lines are in. The count asked
    // for is larger than a page, so the answer has to be cut to PinRecordPage.
    auto page = table.Answer(board, "pin-record-changes " + std::to_string(lines.size() - 2) + " 100000");
    if (!page) return Failure{page.error()};
    // A FIRST equal to the number of changes gets an empty page and not an error, which is what
    // ends the loop.
    if (page->empty()) break;
    EXPECT_LE(page->size(), PinRecordPage);
    lines.insert(lines.end(), page->begin(), page->end());
  }
  return ReadPinRecordLines(lines);
}

TEST(PinRecordRequests, APeerReadsTheRecordAsItStoodWhileTheChipRunsOn) {
  const auto board = BlinkingBoard(100'000);
  const ControlTable table = BoardRequests();
  board->RunUntil(board->Now() + 400'000);  // 25000 changes: two pages and a bit
  // Taken before the head is asked for, with no run in between, so both see the same chip state.
  const PinRecord expected = *board->PinRecordNow();
  ASSERT_GT(expected.changes.size(), PinRecordPage);
  auto head = table.Answer(*board, "pin-record");
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ(head->size(), 2u);
  // The chip runs on between two pages; the pages keep to the record held.
  std::vector<std::string> lines = *head;
  while (true) {
    // 1000 clocks add some 62 toggles to the live record. Pages cut from that one instead of the
    // held one would make the lines read here differ from expected.
    board->RunUntil(board->Now() + 1000);
    auto page = table.Answer(*board, "pin-record-changes " + std::to_string(lines.size() - 2) + " 30000");
    ASSERT_TRUE(page) << page.error();
    if (page->empty()) break;
    lines.insert(lines.end(), page->begin(), page->end());
  }
  const auto read = ReadPinRecordLines(lines);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, expected);
  // A new head holds the record as it stands now.
  const auto later = Fetch(table, *board);
  ASSERT_TRUE(later) << later.error();
  EXPECT_GT(later->end, expected.end);
  // Fetch does not run the board, so the live record still equals the one it has just read.
  EXPECT_EQ(*later, *board->PinRecordNow());
}

TEST(PinRecordRequests, TheLimitStartsBoundsAndStopsTheRecord) {
  // A pinRecord of 0 leaves recording off: the limit reads 0 and asking for the record fails until
  // a limit is set.
  const auto board = BlinkingBoard(0);
  const ControlTable table = BoardRequests();
  EXPECT_EQ(*table.Answer(*board, "pin-record-limit"), std::vector<std::string>{"0"});
  EXPECT_FALSE(table.Answer(*board, "pin-record"));
  EXPECT_EQ(*table.Answer(*board, "pin-record-limit 50"), std::vector<std::string>{"50"});
  // 10,000 clocks at 16 a toggle make about 625 changes. With 50 kept, some 575 are dropped, well
  // above the 500 checked below.
  board->RunUntil(board->Now() + 10'000);
  auto record = Fetch(table, *board);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->changes.size(), 50u);
  EXPECT_GT(record->dropped, 500u);
  EXPECT_EQ(*table.Answer(*board, "pin-record-limit $0"), std::vector<std::string>{"0"});
  EXPECT_FALSE(board->PinRecordNow());
}

TEST(PinRecordRequests, BadRequestsSayWhy) {
  const auto board = BlinkingBoard(10);
  const ControlTable table = BoardRequests();
  // This has to come before any "pin-record" request, since that request is what makes a record
  // held.
  EXPECT_EQ(table.Answer(*board, "pin-record-changes 0 1").error(),
            "no pin record is held (ask pin-record first)");
  // Holds a record for the cases below. The board has not run, so it has no changes, and a FIRST
  // of 11 lies beyond its end.
  ASSERT_TRUE(table.Answer(*board, "pin-record"));
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"pin-record now", "pin-record takes no arguments"},
      {"pin-record-changes 0", "pin-record-changes takes FIRST and COUNT"},
      {"pin-record-changes x 1", "pin-record-changes takes a number, not 'x'"},
      {"pin-record-changes 11 1", "the record holds 0 changes"},
      {"pin-record-limit 1 2", "pin-record-limit takes at most one number"},
      {"pin-record-limit -5", "pin-record-limit takes a number, not '-5'"},
  };
  for (const auto& c : cases) {
    const auto answer = table.Answer(*board, c.line);
    ASSERT_FALSE(answer) << c.line;
    EXPECT_EQ(answer.error(), c.error) << c.line;
  }
}

}  // namespace
}  // namespace virk::sim::test
