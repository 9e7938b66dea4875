// The simulated board's answers as the windows and virk-cli read them: the cogs, a cog's RAM and
// the profile, and answers of another shape refused with what was wrong.
#include <gtest/gtest.h>

#include "viewers/cogs_table.h"
#include "viewers/profile_table.h"

namespace virk {
namespace {

TEST(BoardTables, CogRowsRoundTripAndOnlyPasmHasCogRam) {
  const std::vector<std::string> lines = {"0\tSpin\t0018\twaitcnt $00001000", "1\tPASM\t00C\theld",
                                          "2\toff\t-\tstopped", "3\tROM\t-\trunning"};
  const auto rows = ParseCogRows(lines);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(CogRowLine((*rows)[i]), lines[i]);
  EXPECT_EQ((*rows)[0].state, "waitcnt $00001000");
  // The Spin row has a number in its third field too, so the decision cannot rest on that field
  // being filled.
  const bool ram[] = {false, true, false, false};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(HasCogRam((*rows)[i]), ram[i]) << i;
}

TEST(BoardTables, AnswersOfAnotherShapeAreRefused) {
  // In turn: an empty line, three fields, five fields, a cog past 7, a cog that is no number, an
  // empty second field and a negative cog.
  for (const char* line : {"", "1\tPASM\t00C", "1\tPASM\t00C\theld\tmore", "8\tPASM\t00C\theld",
                           "x\tPASM\t00C\theld", "1\t\t00C\theld", "-1\toff\t-\tstopped"}) {
    const auto rows = ParseCogRows({line});
    ASSERT_FALSE(rows) << line;
    EXPECT_EQ(rows.error(), "the board's cogs are not as expected: '" + std::string(line) + "'");
  }
  // A long is exactly eight hex digits. The last text has eight characters, but one is a blank, so
  // checking the length alone would let it through.
  for (const char* line : {"", "ABC", "0000000G", "123456789", " 1234567"}) {
    std::vector<std::string> ram(512, "00000000");
    ram[7] = line;
    const auto longs = ParseCogRam(ram);
    ASSERT_FALSE(longs) << line;
    EXPECT_EQ(longs.error(), "the board's COG RAM is not as expected: '" + std::string(line) + "'");
  }
  // The one long here is well formed, so only the count can refuse it.
  EXPECT_EQ(ParseCogRam({"00000000"}).error(), "the board sent 1 longs of COG RAM, not 512");
  // A line needs three fields, with the address in bare hex: 200 is one past the last long, 1FF,
  // and a 0x prefix is refused.
  for (const char* line : {"00C\t1", "200\t1\t4", "00C\t-1\t4", "00C\t1\t4\t5", "0xC\t1\t4", "00C\t1\tx"}) {
    const auto profile = ParseProfile({line});
    ASSERT_FALSE(profile) << line;
    EXPECT_EQ(profile.error(), "the board's profile is not as expected: '" + std::string(line) + "'");
  }
}

TEST(BoardTables, CogRamAndProfileTexts) {
  std::vector<std::string> ram(512, "00000000");
  ram[12] = "A0BFEC01";  // MOV $1F6, #1
  const auto longs = ParseCogRam(ram);
  ASSERT_TRUE(longs);
  const std::vector<std::string> lines = CogRamLines(*longs);
  ASSERT_EQ(lines.size(), 512u);
  EXPECT_EQ(lines[12].substr(0, 14), "00C A0BFEC01  ");
  EXPECT_NE(lines[12].find("MOV"), std::string::npos) << lines[12];

  // The second count is 2^64 - 1, which a signed or narrower type could not hold.
  const auto profile = ParseProfile({"00C\t3\t12", "1FF\t18446744073709551615\t7"});
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ((*profile)[12], (ProfileCount{3, 12}));
  EXPECT_EQ((*profile)[0x1FF].count, 18446744073709551615u);
  EXPECT_EQ(ProfileCellText((*profile)[12]), "3x 12 clk");
  // No line names address 13: a profile may leave addresses out, and their cells stay blank.
  EXPECT_EQ(ProfileCellText((*profile)[13]), "");
}

}  // namespace
}  // namespace virk
