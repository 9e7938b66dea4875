// The control channel's requests against a board, as virk-target hands it to them.
#include "sim/control.h"

#include <gtest/gtest.h>

#include "sim/board.h"
#include "sim/cog_states.h"
#include "sim/sim_test_support.h"
#include "sim/spin_image.h"

namespace virk::sim::test {
namespace {

// Builds a running board from a bare cog image. The checks are EXPECT because ASSERT needs a
// function returning void, and the board is moved out because a unique_ptr cannot be copied.
std::unique_ptr<Board> CogBoard(const std::vector<std::uint32_t>& image) {
  auto program = ProgramFromCogImage(image, {});
  EXPECT_TRUE(program);
  auto board = Board::Running(*program, {});
  EXPECT_TRUE(board);
  return std::move(*board);
}

TEST(ControlRequests, CogRamGivesEveryLongOfTheNamedCog) {
  std::vector<std::uint32_t> image(496);
  // Each long carries its own address below a fixed tag, so one given at the wrong place would
  // show: the last, 0x1EF, reads A50001EF.
  for (std::uint32_t a = 0; a < image.size(); ++a) image[a] = 0xA5000000u | a;
  const auto board = CogBoard(image);
  // The board picks the cog, so its number is asked for and not assumed; a negative one could not
  // be used as an index below.
  const int cog = board->Chip().Watched();
  ASSERT_GE(cog, 0);
  // OUTA lies above the 496 longs of the image, so this value shows that the answer covers the
  // special registers too.
  board->Chip().CogAt(cog).Poke(reg::Outa, 0x1234);
  const ControlTable table = BoardRequests();
  // A single digit from 0 to 7 means the same in decimal and in hex, so all three spellings must
  // name the same cog.
  for (const std::string& arg :
       {std::to_string(cog), "$" + std::to_string(cog), "0x" + std::to_string(cog)}) {
    const auto answer = table.Answer(*board, "cog-ram " + arg);
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer->size(), 512u);
    EXPECT_EQ((*answer)[0], "A5000000");
    EXPECT_EQ((*answer)[0x1EF], "A50001EF");
    EXPECT_EQ((*answer)[reg::Outa], "00001234");
  }
  // Another cog that never ran holds zeros.
  const auto other = table.Answer(*board, "cog-ram " + std::to_string((cog + 1) % 8));
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)[5], "00000000");
}

TEST(ControlRequests, BadRequestsSayWhy) {
  const auto board = CogBoard(std::vector<std::uint32_t>(496, 0));
  const ControlTable table = BoardRequests();
  // The texts are compared whole. A wrong number of arguments gets the plain usage, a number out
  // of range is named after it, and what does not parse as a number, a minus sign included, gets a
  // message of its own.
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"", "empty request"},
      {"   ", "empty request"},
      {"nonsense", "unknown request 'nonsense' (try 'requests')"},
      {"cog-ram", "cog-ram takes a cog, 0 to 7"},
      {"cog-ram 1 2", "cog-ram takes a cog, 0 to 7"},
      {"cog-ram 8", "cog-ram takes a cog, 0 to 7, not 8"},
      {"cog-ram -1", "cog-ram takes a number, not '-1'"},
      {"cog-ram 0x", "cog-ram takes a number, not '0x'"},
      {"requests now", "requests takes no arguments"},
  };
  for (const auto& c : cases) {
    const auto answer = table.Answer(*board, c.line);
    ASSERT_FALSE(answer) << c.line;
    EXPECT_EQ(answer.error(), c.error) << c.line;
  }
}

TEST(ControlRequests, RequestsListsEveryHandlerAddedAndALaterOneReplacesItsName) {
  const auto board = CogBoard(std::vector<std::uint32_t>(496, 0));
  ControlTable table = BoardRequests();
  table.Add("echo", "echo WORD...: the words",
            [](Board&, std::span<const std::string> args) -> ControlAnswer {
              // The handler gets only the words after the request's name, so "echo a b" arrives as
              // a and b.
              return std::vector<std::string>(args.begin(), args.end());
            });
  auto list = table.Answer(*board, "requests");
  ASSERT_TRUE(list);
  // The list is one longer than Entries() because `requests` describes itself, in front of the
  // handlers, which is why the newest handler comes last.
  ASSERT_EQ(list->size(), table.Entries().size() + 1);
  EXPECT_EQ(list->front().rfind("requests", 0), 0u);
  EXPECT_EQ(list->back(), "echo WORD...: the words");
  auto echoed = table.Answer(*board, "echo a b");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(*echoed, (std::vector<std::string>{"a", "b"}));

  table.Add("echo", "echo: nothing",
            [](Board&, std::span<const std::string>) -> ControlAnswer { return std::vector<std::string>{}; });
  // An unchanged length shows that the second Add took the old entry's place; the empty answer
  // below shows that its handler runs now.
  EXPECT_EQ(table.Answer(*board, "requests")->size(), list->size());
  EXPECT_TRUE(table.Answer(*board, "echo a b")->empty());
}

}  // namespace
}  // namespace virk::sim::test

namespace virk::sim::test {
namespace {

// Each cog in one of the states a user meets, at the chip's present clock.
TEST(CogStates, EachCogSaysWhatItDoesAndWhatItWaitsFor) {
  Propeller chip;
  // Starts a cog at clock 0 with its code padded to a full image. Longs 10 to 12 are overwritten
  // with shared data, so the code must stay below long 10.
  auto start = [&](int id, std::vector<std::uint32_t> code) {
    code.resize(CogImageLongs);
    // 50000 is $C350 in the expected line. It lies between the two stops, 1000 and 60000, so the
    // cog is seen first waiting and then past its wait.
    code[10] = 50000;  // a WAITCNT's target
    code[11] = 1;      // a pin state and mask: P0
    code[12] = 0;
    chip.StartCog(id, code, 0, 0);
  };
  start(1, {Word(ADD, WR | IMM, 20, 1), Word(JMPRET, IMM, 0, 0)});
  // The wait is at 001 and the jump to itself at 002, which gives the pc before and after the
  // target.
  start(2, {Word(MOV, WR | IMM, 20, 0), Word(WAITCNT, WR | IMM, 10, 0), Word(JMPRET, IMM, 0, 2)});
  start(3, {Word(WAITPEQ, IMM, 11, 1)});                             // P0 high: no one drives it
  start(4, {Word(MOV, WR | IMM, 20, 0), Word(WAITPNE, 0, 12, 11)});  // P0 not low: never
  start(5, {Word(ADD, WR | IMM, 20, 1), Word(JMPRET, IMM, 0, 0)});
  // Held before the chip has run a clock, so its pc must still be 000 although its code is the
  // same as cog 1's.
  chip.Hold(5, true);
  chip.MarkNotEmulated(6);
  ASSERT_EQ(chip.RunUntil(1000), RunStop::Reached);
  // The fields are cog, mode, pc and state, parted by tabs; a dash stands where there is no pc to
  // give.
  const char* expected[] = {
      "0\toff\t-\tstopped",
      nullptr,  // running: its pc is 000 or 001
      "2\tPASM\t001\twaitcnt $0000C350",
      "3\tPASM\t000\twaitpeq $00000001 $00000001",
      "4\tPASM\t001\twaitpne $00000000 $00000001",
      "5\tPASM\t000\theld",
      "6\tROM\t-\trunning",
      "7\toff\t-\tstopped",
  };
  for (int id = 0; id < CogCount; ++id) {
    const std::string line = CogStateLine(chip, id);
    if (expected[id]) {
      EXPECT_EQ(line, expected[id]) << id;
    } else {
      EXPECT_TRUE(line == "1\tPASM\t000\trunning" || line == "1\tPASM\t001\trunning") << line;
    }
  }
  // Past its target the waiting cog runs on; the pins' cogs still wait.
  ASSERT_EQ(chip.RunUntil(60000), RunStop::Reached);
  EXPECT_EQ(CogStateLine(chip, 2), "2\tPASM\t002\trunning");
  EXPECT_EQ(CogStateLine(chip, 3), expected[3]);
}

// A Spin cog: waitcnt(20000 + cnt), then round a loop for ever.
TEST(CogStates, ASpinCogWaitsInWaitcntThenRuns) {
  const std::vector<std::uint8_t> code = {0x39, 0x4E, 0x20, 0x3F, 0x91, 0xEC, 0x23, 0x04, 0x7E};
  const HandImage image = MakeHandImage({{code}});
  LoadOptions options;
  options.cogImage = CogImage::Optional;
  auto loaded = LoadSpinImage(image.bytes, SpinImageKind::Binary, options);
  ASSERT_TRUE(loaded) << loaded.error();
  Propeller chip;
  chip.LoadHub(loaded->hub);
  chip.Boot();
  (void)chip.RunUntil(10000);
  const std::string waiting = CogStateLine(chip, 0);
  ASSERT_EQ(waiting.rfind("0\tSpin\t", 0), 0u) << waiting;
  // The pc's four digits are left open, so only the length is checked here. It also fixes the
  // offsets used below: pc at 7, state at 12, the target's hex digits at 21.
  EXPECT_EQ(waiting.size(), std::string("0\tSpin\tAAAA\twaitcnt $00000000").size()) << waiting;
  const std::uint32_t target = static_cast<std::uint32_t>(std::stoul(waiting.substr(21), nullptr, 16));
  EXPECT_EQ(waiting.substr(12), "waitcnt $" + waiting.substr(21)) << waiting;
  // The target is 20000 plus the CNT read on the way to the wait. The cog got there within the
  // first 10000 clocks, so the sum lies between 20000 and 30000.
  EXPECT_GT(target, 20000u);
  EXPECT_LT(target, 30000u);
  (void)chip.RunUntil(target + 1000);
  const std::string running = CogStateLine(chip, 0);
  // The pc moves round the loop, so the text is compared on both sides of its four digits, up to 7
  // and from 11.
  EXPECT_EQ(running.substr(0, 7), "0\tSpin\t");
  EXPECT_EQ(running.substr(11), "\trunning") << running;
}

TEST(CogStates, TheCogsRequestGivesEveryCog) {
  auto program = ProgramFromCogImage(std::vector<std::uint32_t>(496, 0), {});
  ASSERT_TRUE(program);
  auto board = Board::Running(*program, {});
  ASSERT_TRUE(board);
  const auto answer = BoardRequests().Answer(**board, "cogs");
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(answer->size(), 8u);
  // The chip does not run between the request and this comparison, so both must describe the same
  // moment.
  for (int id = 0; id < 8; ++id) EXPECT_EQ((*answer)[id], CogStateLine((*board)->Chip(), id));
  EXPECT_FALSE(BoardRequests().Answer(**board, "cogs 1"));
}

}  // namespace
}  // namespace virk::sim::test
