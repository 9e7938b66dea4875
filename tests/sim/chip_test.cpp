// The whole chip: cogs meeting at the hub in the order of their slots, cog starts and stops, locks
// and the pins as the OR of the cogs' outputs.
#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace virk::sim::test {
namespace {

constexpr std::uint32_t Shared = 0x100;
constexpr std::uint32_t Idle[] = {Word(JMPRET, IMM, 0, 0)};

// Cog `id` starts at `start` with `word` at 12, then reads CNT into 30 and spins.
void StartOne(Propeller& chip, int id, std::uint32_t word, std::uint64_t start) {
  std::array<std::uint32_t, CogImageLongs> image{};
  image[12] = word;
  image[13] = Word(MOV, WR, 30, reg::Cnt);
  image[14] = Word(JMPRET, IMM, 0, 14);
  image[20] = 0x5A5A5A5A;
  image[21] = Shared;
  image[22] = 2;  // lock 2
  chip.StartCog(id, image, 0, start);
  chip.CogAt(id).pc = 12;
}

// The clocks the instruction at 12 took (13 reads CNT in its third clock).
std::uint64_t Clocks(Propeller& chip, int id, std::uint64_t start) {
  return chip.CogAt(id).ram[30] - 2 - start;
}

// The hub serves cog n at the clocks 2n modulo 16, from the fourth clock of the instruction on;
// of two cogs the one whose slot comes first gets there first, whatever their start times.
TEST(Chip, HubAccessesOfTwoCogsHappenInSlotOrder) {
  struct SlotCase {
    const char* name;
    std::uint32_t word1, word2;  // cog 1's and cog 2's instruction
    std::uint64_t start1, start2;
    std::uint64_t clocks1, clocks2;
    std::uint32_t read2;  // what cog 2 holds in 23
    bool carry1, carry2;
  };
  const std::uint32_t write = Word(WRLONG, 0, 20, 21);
  const std::uint32_t read = Word(RDLONG, WR, 23, 21);
  const std::uint32_t lockset = Word(HUBOP, WC | IMM, 22, 6);
  const SlotCase cases[] = {
      {"same start: cog 2's slot (4) comes before cog 1's (18)", write, read, 0, 0, 23, 9, 0, false, false},
      {"cog 2 later: its slot 20 follows cog 1's 18", write, read, 0, 14, 23, 11, 0x5A5A5A5A, false, false},
      {"cog 1 meets its slot at once", write, read, 15, 0, 8, 9, 0, false, false},
      {"one clock apart, two slots apart", write, read, 15, 14, 8, 11, 0x5A5A5A5A, false, false},
      {"LOCKSET: cog 2's slot first, it gets the lock", lockset, lockset, 0, 0, 23, 9, 0, true, false},
      {"LOCKSET: cog 1's slot first", lockset, lockset, 14, 14, 9, 11, 0, false, true},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    Propeller chip;
    StartOne(chip, 1, c.word1, c.start1);
    StartOne(chip, 2, c.word2, c.start2);
    chip.RunUntil(200);
    EXPECT_EQ(Clocks(chip, 1, c.start1), c.clocks1);
    EXPECT_EQ(Clocks(chip, 2, c.start2), c.clocks2);
    EXPECT_EQ(chip.CogAt(2).ram[23], c.read2);
    EXPECT_EQ((chip.CogAt(1).flags & FlagC) != 0, c.carry1);
    EXPECT_EQ((chip.CogAt(2).flags & FlagC) != 0, c.carry2);
  }
}

// A cog may run past another's waiting hub access, but never so that the two would meet out of
// the order of their slots: cog 2 waits for its slot 20 while cog 1 comes to an access at a later
// slot (34 or 50). Each case gives the value the slot order leaves in the reader's 23.
TEST(Chip, AccessesPassAWaitingOneOnlyWhereTheOrderCannotShow) {
  constexpr std::uint32_t X = 0x100, Y = 0x200, Old = 0x11111111, New = 0x5A5A5A5A;
  const std::uint32_t mov = Word(MOV, WR, 25, 25);
  const std::uint32_t writeX = Word(WRLONG, 0, 20, 21);
  const std::uint32_t readX = Word(RDLONG, WR, 23, 21);
  struct PassCase {
    const char* name;
    std::vector<std::uint32_t> cog1, cog2;  // from 12 on; each ends in a jump to itself
    int reader;
    std::uint32_t read;
  };
  const auto spin = [](std::uint32_t at) { return Word(JMPRET, IMM, 0, at); };
  const PassCase cases[] = {
      {"a write waits for an earlier read of its long",
       {mov, mov, writeX, spin(15)},
       {mov, mov, mov, mov, readX, spin(17)},
       2,
       Old},
      {"and for one of a long it writes a byte of",
       {mov, mov, Word(WRBYTE, 0, 20, 22), spin(15)},
       {mov, mov, mov, mov, readX, spin(17)},
       2,
       Old},
      {"a write to another long goes first",
       {mov, mov, Word(WRLONG, 0, 20, 24), spin(15)},
       {mov, mov, mov, mov, readX, spin(17)},
       2,
       Old},
      {"a read waits for an earlier write of its long",
       {mov, mov, readX, spin(15)},
       {mov, mov, mov, mov, writeX, spin(17)},
       1,
       New},
      {"a read waits for the write that follows an earlier read",
       {mov, mov, mov, mov, mov, mov, readX, spin(19)},
       {mov, mov, mov, mov, Word(RDLONG, WR, 23, 24), writeX, spin(18)},
       1,
       New},
      {"and for one the earlier read makes of the code after it",
       {mov, mov, mov, mov, mov, mov, readX, spin(19)},
       {mov, mov, mov, mov, Word(RDLONG, WR, 18, 24), mov, spin(18), spin(19)},
       1,
       New},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    Propeller chip;
    (void)chip.HubWrite(X, HubWidth::Long, Old);
    (void)chip.HubWrite(Y, HubWidth::Long, writeX);  // what the last case loads as code
    for (const auto& [id, code, start] : {std::tuple{1, &c.cog1, 10u}, std::tuple{2, &c.cog2, 0u}}) {
      std::array<std::uint32_t, CogImageLongs> image{};
      std::copy(code->begin(), code->end(), image.begin() + 12);
      image[20] = New;
      image[21] = X;
      image[22] = X + 3;
      image[24] = Y;
      chip.StartCog(id, image, 0, start);
      chip.CogAt(id).pc = 12;
    }
    chip.RunUntil(200);
    EXPECT_EQ(chip.CogAt(c.reader).ram[23], c.read);
  }
}

// COGINIT/COGSTOP/COGID from cog 1, with the cogs of `running` busy: the answer in D, C, and which
// cogs run afterwards.
TEST(Chip, CogStartsAndStops) {
  struct CogCase {
    const char* name;
    std::uint8_t running;  // besides cog 1
    std::uint32_t op, d;
    std::uint32_t answer;
    bool carry;
    std::uint8_t after;
  };
  constexpr std::uint32_t New = 8u | (0x200u >> 2) << 4;  // any free cog, code at $200
  constexpr std::uint32_t CogInit = 2, CogStop = 3, CogId = 1;
  const CogCase cases[] = {
      {"COGNEW takes the lowest free cog", 0b00000000, CogInit, New, 0, false, 0b00000011},
      {"COGNEW past the running ones", 0b00011101, CogInit, New, 5, false, 0b00111111},
      {"COGNEW with all cogs busy: 7 and C, nothing started", 0b11111101, CogInit, New, 7, true, 0xFF},
      {"COGINIT of a given cog", 0b00000000, CogInit, (New & ~8u) | 6, 6, false, 0b01000010},
      {"COGINIT restarts a running cog", 0b00001000, CogInit, (New & ~8u) | 3, 3, false, 0b00001010},
      {"COGSTOP of another cog", 0b00010001, CogStop, 4, 4, false, 0b00000011},
      {"COGSTOP with all cogs busy sets C", 0b11111101, CogStop, 7, 7, true, 0b01111111},
      {"COGSTOP of a stopped cog", 0b00000000, CogStop, 5, 5, false, 0b00000010},
      {"COGID", 0b00000100, CogId, 0, 1, false, 0b00000110},
      {"COGID with all cogs busy sets C", 0b11111101, CogId, 0, 1, true, 0xFF},
  };
  for (const CogCase& c : cases) {
    SCOPED_TRACE(c.name);
    Propeller chip;
    for (int id = 0; id < CogCount; ++id) {
      if ((c.running >> id) & 1u) chip.StartCog(id, Idle, 0, 0);
    }
    StartOne(chip, 1, Word(HUBOP, WR | WC | IMM, 25, c.op), 0);
    chip.CogAt(1).ram[25] = c.d;
    chip.CogAt(1).Step();
    EXPECT_EQ(chip.CogAt(1).ram[25], c.answer);
    EXPECT_EQ((chip.CogAt(1).flags & FlagC) != 0, c.carry);
    std::uint8_t after = 0;
    for (int id = 0; id < CogCount; ++id) {
      if (chip.Mode(id) != CogMode::Off) after |= static_cast<std::uint8_t>(1u << id);
    }
    EXPECT_EQ(after, c.after);
  }
}

// Hub $200: MOV 10, PAR; WRLONG 10, 10 (writes PAR to the address PAR), then spins.
void PutParWriter(Propeller& chip) {
  const std::uint32_t image[] = {Word(MOV, WR, 10, reg::Par), Word(WRLONG, 0, 10, 10),
                                 Word(JMPRET, IMM, 0, 2)};
  for (std::uint32_t i = 0; i < std::size(image); ++i)
    (void)chip.HubWrite(0x200 + 4 * i, HubWidth::Long, image[i]);
}

TEST(Chip, StartedCogRunsItsHubImageWithParAfterTheLoad) {
  Propeller chip;
  PutParWriter(chip);
  StartOne(chip, 1, Word(HUBOP, WR | IMM, 25, 2), 0);
  chip.CogAt(1).ram[25] = (0x300u >> 2) << 18 | (0x200u >> 2) << 4 | 8;
  chip.RunUntil(CogLoadClocks);
  EXPECT_EQ(chip.Mode(0), CogMode::Pasm);
  EXPECT_EQ(chip.PeekHubLong(0x300), 0u);  // still loading
  chip.RunUntil(CogLoadClocks + 100);
  EXPECT_EQ(chip.PeekHubLong(0x300), 0x300u);
}

// A cog that starts another one meets it at the hub in slot order from then on, even in one run.
TEST(Chip, StarterSeesTheStartedCogsWriteInTime) {
  Propeller chip;
  PutParWriter(chip);
  StartOne(chip, 1, Word(HUBOP, WR | IMM, 25, 2), 0);
  Cog& starter = chip.CogAt(1);
  starter.ram[25] = (0x300u >> 2) << 18 | (0x200u >> 2) << 4 | 8;
  starter.ram[26] = 0x300;
  starter.ram[13] = Word(RDLONG, WR | WZ, 23, 26);   // wait for the new cog's long
  starter.ram[14] = Word(JMPRET, IMM, 0, 13, 0xAu);  // IF_Z
  starter.ram[15] = Word(MOV, WR, 30, reg::Cnt);     // when it came
  starter.ram[16] = Word(JMPRET, IMM, 0, 16);
  chip.RunUntil(4 * CogLoadClocks);
  EXPECT_EQ(starter.ram[23], 0x300u);
  EXPECT_LT(starter.ram[30], CogLoadClocks + 100);
}

TEST(Chip, LocksAreCheckedOutReturnedSetAndCleared) {
  struct LockStep {
    const char* name;
    std::uint32_t op, d;
    std::uint32_t answer;
    bool carry;
  };
  constexpr std::uint32_t New = 4, Ret = 5, Set = 6, Clr = 7;
  const LockStep steps[] = {
      {"LOCKNEW", New, 0, 0, false},
      {"LOCKNEW", New, 0, 1, false},
      {"LOCKNEW", New, 0, 2, false},
      {"LOCKNEW", New, 0, 3, false},
      {"LOCKNEW", New, 0, 4, false},
      {"LOCKNEW", New, 0, 5, false},
      {"LOCKNEW", New, 0, 6, false},
      {"LOCKNEW: the last one", New, 0, 7, false},
      {"LOCKNEW with none free: 7 and C", New, 0, 7, true},
      {"LOCKRET with all out sets C", Ret, 3, 3, true},
      {"LOCKNEW gets the returned one", New, 0, 3, false},
      {"LOCKSET: was clear", Set, 5, 5, false},
      {"LOCKSET: was set", Set, 5, 5, true},
      {"LOCKCLR: was set", Clr, 5, 5, true},
      {"LOCKCLR: was clear", Clr, 5, 5, false},
      {"LOCKSET works on a lock nobody checked out", Set, 6 | 0x100, 6, false},
      {"LOCKRET with all out again", Ret, 0, 0, true},
      {"LOCKSET keeps its state after LOCKRET", Set, 6, 6, true},
  };
  Bench b;
  b.cog.ram[12] = Word(HUBOP, WR | WC, 25, 26);
  b.cog.ram[13] = Word(JMPRET, IMM, 0, 12);
  for (const LockStep& s : steps) {
    SCOPED_TRACE(s.name);
    b.cog.ram[25] = s.d;
    b.cog.ram[26] = s.op;
    b.RunTo(13);
    b.cog.Step();
    EXPECT_EQ(b.cog.ram[25], s.answer);
    EXPECT_EQ((b.cog.flags & FlagC) != 0, s.carry);
  }
}

// While cog 1 waits for its read at clock 18, cog 2 may run past that slot but not past its write at
// 34 with a write to the same long at 52: the long ends with cog 2's value. A write elsewhere goes
// by it.
TEST(Chip, AWaitingCogsLaterAccessesKeepTheirOrder) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0x300, 0x2222}, {0x380, 0x1111}};
  for (const auto& [other, expected] : cases) {
    SCOPED_TRACE(other);
    const std::uint32_t first[] = {
        Word(RDLONG, WR, 20, 30),  // 0 slot 18
        Word(WRLONG, 0, 21, 31),   // 1 slot 34
        Word(JMPRET, IMM, 0, 2),   // 2
    };
    std::array<std::uint32_t, 32> waiter{};
    std::copy(std::begin(first), std::end(first), waiter.begin());
    waiter[21] = 0x1111;
    waiter[30] = 0x200;
    waiter[31] = 0x300;
    std::array<std::uint32_t, 32> passer{};  // nine NOPs
    passer[9] = Word(WRLONG, 0, 21, 31);     // slot 52
    passer[10] = Word(JMPRET, IMM, 0, 10);
    passer[21] = 0x2222;
    passer[31] = other;
    Propeller chip;
    chip.StartCog(1, waiter, 0, 0);
    chip.StartCog(2, passer, 0, 0);
    chip.RunUntil(200);
    EXPECT_EQ(chip.PeekHubLong(0x300), expected);
  }
}

TEST(Chip, PinsAreTheOrOfTheCogsOutputs) {
  Propeller chip;
  const std::uint32_t low[] = {Word(MOV, WR | IMM, reg::Dira, 0b011), Word(JMPRET, IMM, 0, 1)};
  const std::uint32_t high[] = {Word(MOV, WR | IMM, reg::Dira, 0b110), Word(MOV, WR | IMM, reg::Outa, 0b110),
                                Word(JMPRET, IMM, 0, 2)};
  // Waits for pin 1 high, then drives pin 4.
  const std::uint32_t waiter[] = {Word(WAITPEQ, 0, 5, 5),
                                  Word(MOV, WR | IMM, reg::Dira, 0b10000),
                                  Word(MOV, WR | IMM, reg::Outa, 0b10000),
                                  Word(JMPRET, IMM, 0, 3),
                                  0,
                                  0b10};
  chip.StartCog(3, waiter, 0, 0);
  chip.StartCog(1, low, 0, 0);
  chip.RunUntil(100);
  EXPECT_EQ(chip.Pins(), 0u);
  EXPECT_EQ(chip.CogAt(3).Waiting(), CogWait::Pins);
  chip.StartCog(2, high, 0, chip.Now());
  chip.RunUntil(200);
  EXPECT_EQ(chip.Pins(), 0b10110u);  // cog 1 drives pins 0 and 1 low, cog 2 drives 1 and 2 high
  chip.HubOperation(1, HubOp::CogStop, 2, chip.Now());
  EXPECT_EQ(chip.Pins(), 0b10000u);
}

// Counters run every clock, also while their cog waits in WAITCNT. Cog 1 drives P0 from an NCO of
// 1024 clocks a period (FRQA = 2^22): it starts at clock 12, so P0 rises at 524 + 1024k and falls
// 512 clocks later, while the cog spends nearly all its time in waits of 30000 clocks.
constexpr std::uint32_t Tone[] = {
    Word(MOV, WR | IMM, reg::Dira, 1),  // 0
    Word(MOV, WR, reg::Frqa, 8),        // 1
    Word(MOV, WR, reg::Ctra, 9),        // 2 NCO from the end of this instruction, clock 12
    Word(MOV, WR, 11, reg::Cnt),        // 3
    Word(ADD, WR | IMM, 11, 100),       // 4
    Word(WAITCNT, WR, 11, 10),          // 5
    Word(JMPRET, IMM, 0, 5),            // 6
    0,                                  // 7
    1u << 22,                           // 8 FRQA
    0b00100u << 26,                     // 9 NCO on P0
    30000,                              // 10 the wait
    0,                                  // 11
};

TEST(Chip, CounterDrivesItsPinWhileItsCogWaits) {
  Propeller chip;
  std::vector<std::uint64_t> changes;
  chip.WatchPins([&](std::uint32_t pins, std::uint64_t now) {
    if (((pins & 1u) != 0) != (changes.size() % 2 == 1)) changes.push_back(now);
  });
  chip.StartCog(1, Tone, 0, 0);
  chip.RunUntil(80000);
  std::vector<std::uint64_t> expected;
  for (std::uint64_t t = 524; t < 80000; t += 512) expected.push_back(t);
  EXPECT_EQ(changes, expected);
}

// Cog 2 counts P0 in a window of 20480 clocks while it waits: a rising edge detector (mode 01010)
// sees the 20 edges in it, a level detector (01000) its 20 times 512 clocks high. Its PHSA is
// cleared at clock 20 and read at 20500; P0 rises at 524 + 1024k up to 19980 and falls at 20492.
TEST(Chip, CountersSeeThePinsWhileTheirCogWaits) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0b01010u, 20}, {0b01000u, 20 * 512}};
  for (const auto& [mode, count] : cases) {
    SCOPED_TRACE(mode);
    Propeller chip;
    const std::uint32_t counter[] = {
        Word(MOV, WR, reg::Ctra, 9),        // 0 on P0
        Word(MOV, WR | IMM, reg::Frqa, 1),  // 1
        Word(MOV, WR, 11, reg::Cnt),        // 2 CNT 10
        Word(ADD, WR, 11, 10),              // 3
        Word(MOV, WR | IMM, reg::Phsa, 0),  // 4 cleared from clock 20 on
        Word(WAITCNT, WR | IMM, 11, 0),     // 5 until 20497, over at 20500
        Word(MOV, WR, 12, reg::Phsa),       // 6
        Word(JMPRET, IMM, 0, 7),            // 7
        0,                                  // 8
        mode << 26,                         // 9
        20480 + 7,                          // 10
    };
    chip.StartCog(1, Tone, 0, 0);
    chip.StartCog(2, counter, 0, 0);
    // Both cogs are under way before either waits, as a program sets up its counters first.
    chip.RunUntil(16);
    chip.RunUntil(40000);
    EXPECT_EQ(chip.CogAt(2).pc, 7u);
    EXPECT_EQ(chip.CogAt(2).ram[12], count);
  }
}

// The same while the cog waits for pins that do not come: P5 never rises, so neither a WAITPEQ for
// it high nor a WAITPNE for it low ends.
TEST(Chip, CounterDrivesItsPinWhileItsCogWaitsForPins) {
  const std::uint32_t waits[] = {Word(WAITPEQ, 0, 10, 10), Word(WAITPNE, 0, 7, 10)};
  for (const std::uint32_t wait : waits) {
    SCOPED_TRACE(wait >> 26);
    std::array<std::uint32_t, std::size(Tone)> tone{};
    std::copy(std::begin(Tone), std::end(Tone), tone.begin());
    tone[5] = wait;
    tone[10] = 1u << 5;
    Propeller chip;
    std::vector<std::uint64_t> changes;
    chip.WatchPins([&](std::uint32_t pins, std::uint64_t now) {
      if (((pins & 1u) != 0) != (changes.size() % 2 == 1)) changes.push_back(now);
    });
    chip.StartCog(1, tone, 0, 0);
    chip.RunUntil(20000);
    std::vector<std::uint64_t> expected;
    for (std::uint64_t t = 524; t < 20000; t += 512) expected.push_back(t);
    EXPECT_EQ(changes, expected);
  }
}

// Cog 2 counts P0 while it waits for P1, which cog 3 raises at clock 19700, in a low phase of P0:
// by then P0 has risen 19 times (524 + 1024k) and been high 19 times 512 clocks. The wait ends 3
// clocks after the change, as it does without counters, and PHSA is read after it.
TEST(Chip, CountersSeeThePinsWhileTheirCogWaitsForPins) {
  const std::uint32_t release[] = {
      Word(MOV, WR | IMM, reg::Dira, 2),  // 0
      Word(MOV, WR, 11, reg::Cnt),        // 1 CNT 6
      Word(ADD, WR, 11, 10),              // 2
      Word(WAITCNT, WR | IMM, 11, 0),     // 3 over at 19700
      Word(MOV, WR | IMM, reg::Outa, 2),  // 4 P1 high at 19700
      Word(JMPRET, IMM, 0, 5),            // 5
      0,                                  // 6
      0,                                  // 7
      0,                                  // 8
      0,                                  // 9
      19700 - 9,                          // 10
  };
  struct PinCase {
    std::uint32_t wait;  // for P1 high
    std::uint32_t mode;
    std::uint32_t count;
  };
  const PinCase cases[] = {
      {Word(WAITPEQ, 0, 8, 8), 0b01010u, 19},        // rising edges
      {Word(WAITPNE, 0, 10, 8), 0b01010u, 19},       //
      {Word(WAITPEQ, 0, 8, 8), 0b01000u, 19 * 512},  // clocks high
      {Word(WAITPNE, 0, 10, 8), 0b01000u, 19 * 512},
  };
  for (const PinCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.wait >> 26) << " mode " << c.mode);
    const std::uint32_t counter[] = {
        Word(MOV, WR, reg::Ctra, 9),        // 0 on P0
        Word(MOV, WR | IMM, reg::Frqa, 1),  // 1
        Word(MOV, WR | IMM, reg::Phsa, 0),  // 2 cleared from clock 12 on
        c.wait,                             // 3 over at 19703
        Word(MOV, WR, 12, reg::Phsa),       // 4
        Word(MOV, WR, 13, reg::Cnt),        // 5 CNT 19709
        Word(JMPRET, IMM, 0, 6),            // 6
        0,                                  // 7
        2,                                  // 8 P1
        c.mode << 26,                       // 9
        0,                                  // 10
    };
    Propeller chip;
    chip.StartCog(1, Tone, 0, 0);
    chip.StartCog(2, counter, 0, 0);
    chip.StartCog(3, release, 0, 0);
    chip.RunUntil(16);
    chip.RunUntil(40000);
    EXPECT_EQ(chip.CogAt(2).pc, 6u);
    EXPECT_EQ(chip.CogAt(2).ram[12], c.count);
    EXPECT_EQ(chip.CogAt(2).ram[13], 19709u);
  }
}
}  // namespace
}  // namespace virk::sim::test
