// The board as the host drives it, in the host's milliseconds: the kernel a program gets, and
// the boot loader's serial window before the EEPROM boots.
#include "sim/board.h"

#include <gtest/gtest.h>

#include "sim/spin_image.h"

namespace virk::sim::test {
namespace {

TEST(Board, ProgramsOwnKernelNeedsAProgramThatBoots) {
  const auto cog = ProgramFromCogImage(std::vector<std::uint32_t>(496, 0), {});
  ASSERT_TRUE(cog);
  BoardOptions options;
  options.kernel = KernelChoice::Pasm;
  const auto pasm = Board::Running(*cog, options);
  ASSERT_FALSE(pasm);
  EXPECT_NE(pasm.error().find("--kernel pasm needs a program that boots"), std::string::npos);
  const auto native = Board::Running(*cog, {});
  ASSERT_TRUE(native);
  EXPECT_FALSE((*native)->Paced());
}

TEST(Board, EepromBootsWhenNoLoadComesWithinTheSerialWindow) {
  const auto image = MakeSpinImage(std::vector<std::uint32_t>(12, 0));
  const auto board = Board::InBootLoader(image, {});
  EXPECT_EQ(board->WakeInMs(0), 150);
  EXPECT_EQ(board->WakeInMs(100), 50);
  board->Service(149);
  EXPECT_TRUE(board->TakeNotes().empty());
  board->Service(150);
  const auto notes = board->TakeNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("booted the EEPROM: ", 0), 0u) << notes[0];
  EXPECT_FALSE(board->WakeInMs(150));
}

TEST(Board, BootLoaderWithoutAnEepromWaitsForALoad) {
  const auto board = Board::InBootLoader(std::nullopt, {});
  EXPECT_FALSE(board->WakeInMs(0));
  board->Service(10'000);
  EXPECT_TRUE(board->TakeNotes().empty());
  EXPECT_TRUE(board->TakeOutput().empty());
}

}  // namespace
}  // namespace virk::sim::test
